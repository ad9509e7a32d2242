// KanjiToAscii with runs of bytes below 0x80, which pass unchanged, copied sixteen at a time,
// blocks of eight two-byte characters found at once, and the growth checks batched. Output is
// built in a local batch and put into the work buffer at once.
#include <emmintrin.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "frame/cpu.h"
#include "kanji/byte_classes.h"
#include "width/full_width_lookup.h"
#include "width/sjis_blocks.h"
#include "width/width.h"
#include "width/width_fast.h"

namespace zed {
namespace {

// Copies bytes below 0x80 from `from` to `to`, sixteen at a time, looking at no more than
// `limit` bytes; returns how many bytes before the first other byte were copied. Only whole
// blocks of 16 within `limit` are read and written: a block that holds another byte is written
// whole, and fewer than 16 bytes left are left to the caller.
__attribute__((target("sse2"))) size_t CopyAsciiSse2(const uint8_t* from, size_t limit,
                                                     uint8_t* to) {
  size_t k = 0;
  while (limit - k >= 16) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + k));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + k), x);
    // The top bit of each byte: set for 0x80 and above.
    const auto high = static_cast<unsigned>(_mm_movemask_epi8(x));
    if (high != 0) return k + static_cast<size_t>(__builtin_ctz(high));
    k += 16;
  }
  return k;
}

// One two-byte character as the plain loop takes it: a held pair narrows to its ASCII byte, any
// other is copied. Writes two bytes at `to`; returns how many count.
inline uint32_t NarrowPair(uint8_t lead, uint8_t trail, uint8_t* to) {
  const uint8_t c = AsciiOfFullWidth(lead, trail);
  to[0] = c != 0 ? c : lead;
  to[1] = trail;
  return c != 0 ? 1 : 2;
}

struct Run {
  size_t read;
  uint32_t written;
};

// Narrows the two-byte characters at `from` into `to`, looking at `count` blocks of sixteen
// bytes and stopping at the first byte at an even place that is no lead byte: a block whose
// bytes at even places all are lead bytes holds exactly eight characters, whatever its other
// bytes are.
__attribute__((target("sse2"))) Run NarrowPairsSse2(const uint8_t* from, size_t count,
                                                    uint8_t* to) {
  Run run{0, 0};
  for (size_t k = 0; k < count; ++k) {
    const uint8_t* const block = from + 16 * k;
    const uint32_t leads = LeadBytesSse2(_mm_loadu_si128(reinterpret_cast<const __m128i*>(block)));
    const uint32_t other = ~leads & 0x5555;
    const size_t pairs = other == 0 ? 8 : static_cast<size_t>(__builtin_ctz(other)) / 2;
    for (size_t j = 0; j < pairs; ++j)
      run.written += NarrowPair(block[2 * j], block[2 * j + 1], to + run.written);
    run.read += 2 * pairs;
    if (pairs != 8) break;
  }
  return run;
}

}  // namespace

bool KanjiToAsciiFast(ByteView in, WorkBuffer& out) {
  const uint8_t* const p = in.data();
  const size_t n = in.size();
  const bool sse2 = WidthUsesSse2();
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
      // Whole blocks where their last character still starts within last_start: a block's
      // eight characters start no later than w + 14.
      if (sse2 && n - i >= 16 && last_start - w >= 14) {
        const size_t count = std::min<size_t>((n - i) / 16, (last_start - w - 14) / 16 + 1);
        const Run run = NarrowPairsSse2(p + i, count, batch + w);
        w += run.written;
        i += run.read;
        continue;
      }
      w += NarrowPair(b, p[i + 1], batch + w);
      i += 2;
    }
    out.Put(batch, w);
  }
  return true;
}

}  // namespace zed
