// AsciiToKanji with the growth checks batched. Nothing of this function's own text passes
// unchanged (every printable byte widens), so the gain is a plain table store per byte into a
// local batch that goes into the work buffer at once.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "kanji/byte_classes.h"
#include "width/width.h"
#include "width/width_fast.h"
#include "width/width_tables.h"

namespace zed {

bool AsciiToKanjiFast(ByteView in, WorkBuffer& out) {
  const uint8_t* const p = in.data();
  const size_t n = in.size();
  uint8_t batch[kWidthBatchSize + kWidthBatchSlack];
  size_t i = 0;
  while (i < n) {
    // The growth check of the next character, exactly as the plain loop makes it.
    if (!out.Reserve(kWidthReserve)) return false;
    // Every later check passes while no more than Room() - reserve bytes were written before
    // its character, so those characters run without one (debug builds: the whole room is
    // reserved).
    out.UnitsThatFit(kWidthReserve);
    const uint32_t last_start = std::min(out.Room() - kWidthReserve, kWidthBatchSize);
    uint32_t w = 0;
    while (i < n && w <= last_start) {
      const uint8_t b = p[i];
      if (IsPrintableAscii(b)) {
        std::memcpy(batch + w, &FullWidthTable[b - kFirstPrintable], 2);
        w += 2;
        i += 1;
      } else if (IsSjisLead(b) && HasBytes(in, i, 2)) {
        // The byte after a lead byte is its second byte, even one that looks like ASCII.
        batch[w] = b;
        batch[w + 1] = p[i + 1];
        w += 2;
        i += 2;
      } else {
        batch[w] = b;
        w += 1;
        i += 1;
      }
    }
    out.Put(batch, w);
  }
  return true;
}

}  // namespace zed
