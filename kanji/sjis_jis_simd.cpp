// Shift_JIS <-> JIS, fast: the loops of jis_reader.h and jis_writer.h with Shift_JIS on the
// other side.
#include "kanji/jis_reader.h"
#include "kanji/jis_writer.h"
#include "kanji/twins.h"

namespace zed {

ZED_SSE2 bool SjisToJisSse2(ByteView in, WorkBuffer& out) {
  return jis_writer::WriteSse2<jis_writer::FromSjis>(in, out);
}

ZED_SSE2 bool JisToSjisSse2(ByteView in, WorkBuffer& out) {
  return jis_reader::ReadSse2<jis_reader::ToSjis>(in, out);
}

}  // namespace zed
