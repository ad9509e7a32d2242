// Detection, fast: the ASCII at the start of the text stepped over 16 bytes at a time.
#include <cstddef>

#include "kanji/ascii_run.h"
#include "kanji/twins.h"

namespace zed {

ZED_SSE2 int32_t CheckKanjiCodeExSse2(ByteView in, bool hkana_sjis, bool hkana_euc, bool priority_euc) {
  // An ASCII byte other than ESC decides nothing and begins no character: the plain loop would
  // step over each of them by one, and it looks at no byte before the one it reads.
  const size_t ascii = AsciiScanner(AsciiStops::kAtEsc).RunLength(in);
  return CheckKanjiCodeExPlain(in.subspan(ascii), hkana_sjis, hkana_euc, priority_euc);
}

}  // namespace zed
