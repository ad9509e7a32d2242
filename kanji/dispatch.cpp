#include "kanji/dispatch.h"

#include "kanji/converters.h"
#include "kanji/detect.h"
#include "kanji/encoding.h"

namespace zed {

const Converter ConverterTable[9] = {
    // to:    Shift_JIS   JIS        EUC-JP
    /* SJIS */ nullptr,   SjisToJis, SjisToEuc,
    /* JIS  */ JisToSjis, nullptr,   JisToEuc,
    /* EUC  */ EucToSjis, EucToJis,  nullptr,
};

int32_t SettleSource(ByteView in, int32_t before) {
  if (before >= 0) return before;
  if (before == -1) return CheckKanjiCode(in);
  // The negation in unsigned arithmetic, so that -2147483648 gives 0x80000000 without overflow.
  const uint32_t n = 0u - static_cast<uint32_t>(before);
  const bool priority_euc = (n & 8) != 0;
  const int32_t answer = CheckKanjiCodeEx(in, (n & 2) != 0, (n & 4) != 0, priority_euc);
  if (answer != kUndecided) return answer;
  return priority_euc ? kEuc : kSjis;
}

}  // namespace zed
