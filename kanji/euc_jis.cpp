// EUC-JP <-> JIS: every kind of character, JIS X 0212 included, goes both ways.
#include "frame/cpu.h"
#include "kanji/converters.h"
#include "kanji/jis_reader.h"
#include "kanji/jis_writer.h"
#include "kanji/twins.h"

namespace zed {

bool JisToEucPlain(ByteView in, WorkBuffer& out) {
  return jis_reader::ReadPlain<jis_reader::ToEuc>(in, out);
}

bool EucToJisPlain(ByteView in, WorkBuffer& out) {
  return jis_writer::WritePlain<jis_writer::FromEuc>(in, out);
}

bool JisToEuc(ByteView in, WorkBuffer& out) {
  switch (Simd()) {
    case SimdLevel::kAvx2:   // no twin of its own: the one below
    case SimdLevel::kSsse3:  // likewise
    case SimdLevel::kSse2: return JisToEucSse2(in, out);
    case SimdLevel::kPlain: break;
  }
  return JisToEucPlain(in, out);
}

bool EucToJis(ByteView in, WorkBuffer& out) {
  switch (Simd()) {
    case SimdLevel::kAvx2:
    case SimdLevel::kSsse3:
    case SimdLevel::kSse2: return EucToJisSse2(in, out);
    case SimdLevel::kPlain: break;
  }
  return EucToJisPlain(in, out);
}

}  // namespace zed
