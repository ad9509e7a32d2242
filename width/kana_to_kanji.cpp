#include <cstddef>
#include <cstdint>

#include "frame/cpu.h"
#include "kanji/byte_classes.h"
#include "width/twins.h"
#include "width/width.h"
#include "width/width_tables.h"

namespace zed {

bool KanaToKanjiPlain(ByteView in, WorkBuffer& out) {
  size_t i = 0;
  while (i < in.size()) {
    if (!out.Reserve(kWidthReserve)) return false;
    const uint8_t b = in[i];
    if (IsSjisLead(b)) {
      // The byte after a lead byte is its second byte, even one that looks like katakana.
      if (HasBytes(in, i, 2)) {
        out.Put(b, in[i + 1]);
        i += 2;
      } else {
        out.Put(b);
        i += 1;
      }
      continue;
    }
    if (!IsHalfWidthKana(b)) {
      out.Put(b);
      i += 1;
      continue;
    }
    // Only a base looks at the byte after it, for its mark, and only when there is one; 0 stands
    // for "no mark" otherwise. Every semi-voiced base is also a voiced base.
    const uint8_t n = IsVoicedBase(b) && HasBytes(in, i, 2) ? in[i + 1] : 0;
    FullWidthForm f = KanaTable[b - kFirstKana];
    size_t used = 1;
    if (n == kVoicedMark && VoicedKanaTable[b - kFirstVoicedBase] != kNoForm) {
      f = VoicedKanaTable[b - kFirstVoicedBase];
      used = 2;
    } else if (n == kSemiVoicedMark && IsSemiVoicedBase(b)) {
      f = SemiVoicedKanaTable[b - kFirstSemiVoicedBase];
      used = 2;
    }
    out.Put(f.lead, f.trail);
    i += used;
  }
  return true;
}

bool KanaToKanji(ByteView in, WorkBuffer& out) {
  switch (Simd()) {
    case SimdLevel::kAvx2: return KanaToKanjiAvx2(in, out);
    case SimdLevel::kSsse3: return KanaToKanjiSsse3(in, out);
    case SimdLevel::kSse2: return KanaToKanjiSse2(in, out);
    case SimdLevel::kPlain: break;
  }
  return KanaToKanjiPlain(in, out);
}

}  // namespace zed
