#include "kanji/detect.h"

#include "frame/cpu.h"
#include "kanji/twins.h"

namespace zed {
namespace {
// ESC followed by $, ( or ) marks JIS text, whether or not a complete shift follows.
constexpr bool OpensJisShift(uint8_t b) { return b == 0x24 || b == 0x28 || b == 0x29; }
}  // namespace

int32_t CheckKanjiCodeExPlain(ByteView in, bool hkana_sjis, bool hkana_euc, bool priority_euc) {
  bool ambiguous = false;
  size_t i = 0;
  while (i < in.size()) {
    if (in[i] == kEsc && HasBytes(in, i, 2) && OpensJisShift(in[i + 1])) return kJis;
    const bool sjis = IsSjisChar(in, i, hkana_sjis);
    const bool euc = IsEucChar(in, i, hkana_euc);
    if (sjis && euc) {
      // SS2 and a katakana byte reads as either, but is no reason to doubt EUC-JP. The pair is
      // stepped over whole, even when it began with SS3; an EUC-JP character is at least two
      // bytes, so both are there.
      if (in[i] != kSs2) ambiguous = true;
      i += 2;
    } else if (euc) {
      return kEuc;
    } else if (sjis) {
      return kSjis;
    } else {
      ++i;
    }
  }
  if (ambiguous) return kUndecided;
  return priority_euc ? kEuc : kUndecided;
}

int32_t CheckKanjiCodeEx(ByteView in, bool hkana_sjis, bool hkana_euc, bool priority_euc) {
  switch (Simd()) {
    case SimdLevel::kAvx2:   // no twin of its own: the one below
    case SimdLevel::kSsse3:  // likewise
    case SimdLevel::kSse2: return CheckKanjiCodeExSse2(in, hkana_sjis, hkana_euc, priority_euc);
    case SimdLevel::kPlain: break;
  }
  return CheckKanjiCodeExPlain(in, hkana_sjis, hkana_euc, priority_euc);
}

int32_t CheckKanjiCode(ByteView in) {
  const int32_t answer = CheckKanjiCodeEx(in, /*hkana_sjis=*/false, /*hkana_euc=*/true,
                                          /*priority_euc=*/true);
  return answer == kUndecided ? kEuc : answer;
}

}  // namespace zed
