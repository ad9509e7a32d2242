/*
 * Widens the printable ASCII of Shift_JIS text to two-byte full-width forms and copies all other
 * bytes unchanged; AsciiToKanji runs the plain loop or a SIMD twin, by the level Simd() reports.
 */
#include <cstddef>
#include <cstdint>

#include "frame/cpu.h"
#include "kanji/byte_classes.h"
#include "width/twins.h"
#include "width/width.h"
#include "width/width_tables.h"

namespace zed {

bool AsciiToKanjiPlain(ByteView in, WorkBuffer& out) {
  size_t i = 0;
  while (i < in.size()) {
    // Comes before every character, as one pass puts up to two bytes.
    if (!out.Reserve(kWidthReserve)) return false;
    const uint8_t b = in[i];
    if (IsSjisLead(b)) {
      // The byte after a lead byte is its second byte, even one that looks like ASCII.
      if (HasBytes(in, i, 2)) {
        out.Put(b, in[i + 1]);
        i += 2;
      } else {
        // A lead byte that ends the input has no second byte to read, so it is copied alone.
        out.Put(b);
        i += 1;
      }
    } else if (IsPrintableAscii(b)) {
      // The table starts at the space: 0x20 takes entry 0 and becomes 0x81 0x40.
      const FullWidthForm f = FullWidthTable[b - kFirstPrintable];
      out.Put(f.lead, f.trail);
      i += 1;
    } else {
      out.Put(b);
      i += 1;
    }
  }
  return true;
}

bool AsciiToKanji(ByteView in, WorkBuffer& out) {
  switch (Simd()) {
    case SimdLevel::kAvx2: return AsciiToKanjiAvx2(in, out);
    case SimdLevel::kSsse3: return AsciiToKanjiSsse3(in, out);
    case SimdLevel::kSse2: return AsciiToKanjiSse2(in, out);
    case SimdLevel::kPlain: break;
  }
  return AsciiToKanjiPlain(in, out);
}

}  // namespace zed
