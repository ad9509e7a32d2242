// ConvertLineEnds with the bytes between breaks copied sixteen at a time and the growth checks
// batched. Output is built in a small local batch and put into the work buffer at once.
#include "lineend/line_ends_fast.h"

#include <emmintrin.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "frame/cpu.h"

namespace zed {
namespace {

constexpr uint8_t kCr = 0x0D;
constexpr uint8_t kLf = 0x0A;

// The most output one batch holds; a step of the work buffer fills about one batch.
constexpr uint32_t kBatchSize = 1024;

// Copies bytes from `from` to `to`, sixteen at a time, while none of them is CR or LF, looking
// at no more than `limit` bytes; returns how many bytes before the first break were copied. Only
// whole blocks of 16 within `limit` are read and written, so a block with a break in it is
// written whole (the bytes after the break are overwritten later) and fewer than 16 bytes left
// are left to the caller.
__attribute__((target("sse2"))) size_t CopyUntilBreakSse2(const uint8_t* from, size_t limit,
                                                          uint8_t* to) {
  const __m128i cr = _mm_set1_epi8(static_cast<char>(kCr));
  const __m128i lf = _mm_set1_epi8(static_cast<char>(kLf));
  size_t k = 0;
  while (limit - k >= 16) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + k));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + k), x);
    const __m128i breaks = _mm_or_si128(_mm_cmpeq_epi8(x, cr), _mm_cmpeq_epi8(x, lf));
    const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(breaks));
    if (mask != 0) return k + static_cast<size_t>(__builtin_ctz(mask));
    k += 16;
  }
  return k;
}

}  // namespace

bool ConvertLineEndsFast(ByteView in, LineBreakStyle style, WorkBuffer& out) {
  const uint8_t* const p = in.data();
  const size_t n = in.size();
  const bool sse2 = LineEndsUseSse2();
  const uint8_t brk[2] = {style == LineBreakStyle::kLf ? kLf : kCr, kLf};
  const uint32_t brk_size = style == LineBreakStyle::kCrLf ? 2 : 1;
  uint8_t batch[kBatchSize + kLineEndReserve];
  size_t i = 0;
  while (i < n) {
    // The growth check of the next unit, exactly as the plain loop makes it.
    if (!out.Reserve(kLineEndReserve)) return false;
    // Every later check passes while no more than Room() - reserve bytes were written before
    // its unit, so those units run without one (debug builds: the whole room is reserved).
    out.UnitsThatFit(kLineEndReserve);
    const uint32_t last_start = std::min(out.Room() - kLineEndReserve, kBatchSize);
    uint32_t w = 0;
    while (i < n && w <= last_start) {
      const uint8_t x = p[i];
      if (x != kCr && x != kLf) {
        // Each byte is a unit of its own, so at most last_start - w + 1 of them may run.
        const size_t limit = std::min<size_t>(n - i, last_start - w + 1);
        if (sse2 && limit >= 16) {
          const size_t run = CopyUntilBreakSse2(p + i, limit, batch + w);
          w += static_cast<uint32_t>(run);
          i += run;
          continue;
        }
        batch[w++] = x;
        ++i;
        continue;
      }
      batch[w] = brk[0];
      batch[w + 1] = brk[1];
      w += brk_size;
      i += (x == kCr && HasBytes(in, i + 1, 1) && p[i + 1] == kLf) ? 2 : 1;
    }
    out.Put(batch, w);
  }
  return true;
}

namespace {
std::atomic<bool> g_sse2_allowed{true};
}  // namespace

bool LineEndsUseSse2() noexcept {
  return Cpu().sse2 && g_sse2_allowed.load(std::memory_order_relaxed);
}
void SetLineEndsSse2ForTesting(bool enabled) noexcept {
  g_sse2_allowed.store(enabled, std::memory_order_relaxed);
}

}  // namespace zed
