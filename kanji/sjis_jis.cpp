// Shift_JIS <-> JIS. The JIS side carries a shift state; the writer ends in ASCII.
#include "frame/cpu.h"
#include "kanji/converters.h"
#include "kanji/jis_reader.h"
#include "kanji/jis_writer.h"
#include "kanji/twins.h"

namespace zed {

bool SjisToJisPlain(ByteView in, WorkBuffer& out) {
  return jis_writer::WritePlain<jis_writer::FromSjis>(in, out);
}

bool JisToSjisPlain(ByteView in, WorkBuffer& out) {
  return jis_reader::ReadPlain<jis_reader::ToSjis>(in, out);
}

bool SjisToJis(ByteView in, WorkBuffer& out) {
  switch (Simd()) {
    case SimdLevel::kAvx2:   // no twin of its own: the one below
    case SimdLevel::kSsse3:  // likewise
    case SimdLevel::kSse2: return SjisToJisSse2(in, out);
    case SimdLevel::kPlain: break;
  }
  return SjisToJisPlain(in, out);
}

bool JisToSjis(ByteView in, WorkBuffer& out) {
  switch (Simd()) {
    case SimdLevel::kAvx2:
    case SimdLevel::kSsse3:
    case SimdLevel::kSse2: return JisToSjisSse2(in, out);
    case SimdLevel::kPlain: break;
  }
  return JisToSjisPlain(in, out);
}

}  // namespace zed
