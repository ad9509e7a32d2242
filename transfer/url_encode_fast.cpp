// UrlEncode with blocks of sixteen safe bytes copied at once, every other byte written from a
// table of the units the plain loop writes, and the growth checks batched. Output is built in a
// local batch and put into the work buffer at once.
#include <emmintrin.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "frame/cpu.h"
#include "transfer/url.h"
#include "transfer/url_fast.h"

namespace zed {
namespace {

// The most one byte writes: its escape.
constexpr uint32_t kEscapeSize = 3;

// What each byte becomes, as the plain loop writes it: itself when it is safe, else "%" and the
// HexDigits of its two halves. Four bytes an entry, so that one copy writes any of them; only the
// first `size` count, and the rest is written over by the next unit.
struct Unit {
  uint8_t bytes[kEscapeSize];
  uint8_t size;
};
static_assert(sizeof(Unit) == 4);

using Units = std::array<Unit, 256>;
constexpr Units MakeUnitTable() {
  Units units{};
  for (unsigned x = 0; x < 256; ++x) {
    const auto byte = static_cast<uint8_t>(x);
    units[x] = UrlSafeBytes[x]
                   ? Unit{{byte, 0, 0}, 1}
                   : Unit{{kPercent, HexDigits[x >> 4], HexDigits[x & 0x0F]}, kEscapeSize};
  }
  return units;
}
constexpr Units UnitTable = MakeUnitTable();

// Writes the unit of `x` at `to`, four bytes; returns how many count.
inline uint32_t WriteUnit(uint8_t x, uint8_t* to) {
  std::memcpy(to, &UnitTable[x], sizeof(Unit));
  return UnitTable[x].size;
}

// The bytes of UrlSafeBytes, sixteen at a time: letters of either case (x | 0x20 in "a"-"z"),
// digits, "-" and "." (0x2D-0x2E), and "*", "@", "_". A range test lo <= x <= hi on unsigned
// bytes is min(x - lo, hi - lo) == x - lo.
__attribute__((target("sse2"))) __m128i InRange(__m128i x, char lo, char hi) {
  const __m128i d = _mm_sub_epi8(x, _mm_set1_epi8(lo));
  return _mm_cmpeq_epi8(_mm_min_epu8(d, _mm_set1_epi8(static_cast<char>(hi - lo))), d);
}
__attribute__((target("sse2"))) __m128i SafeBytes(__m128i x) {
  const __m128i letters = InRange(_mm_or_si128(x, _mm_set1_epi8(0x20)), 'a', 'z');
  const __m128i digits = InRange(x, '0', '9');
  const __m128i dash_dot = InRange(x, '-', '.');
  const __m128i star = _mm_cmpeq_epi8(x, _mm_set1_epi8('*'));
  const __m128i at = _mm_cmpeq_epi8(x, _mm_set1_epi8('@'));
  const __m128i low_line = _mm_cmpeq_epi8(x, _mm_set1_epi8('_'));
  return _mm_or_si128(_mm_or_si128(_mm_or_si128(letters, digits), _mm_or_si128(dash_dot, star)),
                      _mm_or_si128(at, low_line));
}

// Copies blocks of sixteen bytes from `from` to `to` while every byte of the block is safe,
// looking at no more than `limit` bytes; returns how many bytes it copied, a multiple of 16.
__attribute__((target("sse2"))) size_t CopySafeBlocksSse2(const uint8_t* from, size_t limit,
                                                          uint8_t* to) {
  size_t k = 0;
  while (limit - k >= 16) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + k));
    if (_mm_movemask_epi8(SafeBytes(x)) != 0xFFFF) break;
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + k), x);
    k += 16;
  }
  return k;
}

}  // namespace

bool UrlEncodeFast(ByteView in, WorkBuffer& out) {
  const uint8_t* const p = in.data();
  const size_t n = in.size();
  const bool sse2 = UrlUsesSse2();
  uint8_t batch[kUrlBatchSize + kUrlBatchSlack];
  size_t i = 0;
  while (i < n) {
    // The growth check of the next byte, exactly as the plain loop makes it.
    if (!out.Reserve(kUrlEncodeReserve)) return false;
    // Every later check passes while no more than Room() - reserve bytes were written before
    // its byte, so those bytes run without one (debug builds: the whole room is reserved).
    out.UnitsThatFit(kUrlEncodeReserve);
    const uint32_t last_start = std::min(out.Room() - kUrlEncodeReserve, kUrlBatchSize);
    uint32_t w = 0;
    while (i < n && w <= last_start) {
      // Sixteen bytes at a time where the sixteenth still starts within last_start however
      // many escapes come before it: copied as they are when all are safe, else one by one.
      // Blocks are tested only from a safe byte on, so text that is mostly escapes does not
      // pay for the test.
      if (n - i >= 16 && last_start - w >= 15 * kEscapeSize) {
        if (sse2 && UrlSafeBytes[p[i]]) {
          const size_t limit = std::min<size_t>(n - i, last_start - w + 1);
          const size_t copied = CopySafeBlocksSse2(p + i, limit, batch + w);
          w += static_cast<uint32_t>(copied);
          i += copied;
          if (copied != 0) continue;
        }
        for (size_t k = 0; k < 16; ++k) w += WriteUnit(p[i + k], batch + w);
        i += 16;
        continue;
      }
      w += WriteUnit(p[i], batch + w);
      i += 1;
    }
    out.Put(batch, w);
  }
  return true;
}

namespace {
std::atomic<bool> g_sse2_allowed{true};
}  // namespace

bool UrlUsesSse2() noexcept { return Cpu().sse2 && g_sse2_allowed.load(std::memory_order_relaxed); }
void SetUrlSse2ForTesting(bool enabled) noexcept {
  g_sse2_allowed.store(enabled, std::memory_order_relaxed);
}

}  // namespace zed
