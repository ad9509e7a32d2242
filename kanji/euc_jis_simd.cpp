// EUC-JP <-> JIS, fast: the loops of jis_reader.h and jis_writer.h with EUC-JP on the other
// side.
#include "kanji/jis_reader.h"
#include "kanji/jis_writer.h"
#include "kanji/twins.h"

namespace zed {

ZED_SSE2 bool JisToEucSse2(ByteView in, WorkBuffer& out) {
  return jis_reader::ReadSse2<jis_reader::ToEuc>(in, out);
}

ZED_SSE2 bool EucToJisSse2(ByteView in, WorkBuffer& out) {
  return jis_writer::WriteSse2<jis_writer::FromEuc>(in, out);
}

}  // namespace zed
