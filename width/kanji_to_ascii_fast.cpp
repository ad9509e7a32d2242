// KanjiToAscii with runs of bytes below 0x80, which pass unchanged, copied sixteen at a time and
// the growth checks batched. Output is built in a local batch and put into the work buffer at
// once.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "frame/cpu.h"
#include "kanji/byte_classes.h"
#include "width/full_width_lookup.h"
#include "width/width.h"
#include "width/width_fast.h"

namespace zed {

bool KanjiToAsciiFast(ByteView in, WorkBuffer& out) {
  const uint8_t* const p = in.data();
  const size_t n = in.size();
  const bool sse2 = Cpu().sse2;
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
      if (b < 0x80) {
        // Each byte is a character of its own, so at most last_start - w + 1 of them may run.
        const size_t limit = std::min<size_t>(n - i, last_start - w + 1);
        if (sse2 && limit >= 16) {
          const size_t run = CopyAsciiSse2(p + i, limit, batch + w);
          w += static_cast<uint32_t>(run);
          i += run;
          continue;
        }
      }
      if (!IsSjisLead(b) || !HasBytes(in, i, 2)) {
        batch[w] = b;
        w += 1;
        i += 1;
        continue;
      }
      // A held pair narrows to its ASCII byte; any other pair is copied.
      const uint8_t t = p[i + 1];
      const uint8_t c = AsciiOfFullWidth(b, t);
      batch[w] = c != 0 ? c : b;
      batch[w + 1] = t;
      w += c != 0 ? 1 : 2;
      i += 2;
    }
    out.Put(batch, w);
  }
  return true;
}

}  // namespace zed
