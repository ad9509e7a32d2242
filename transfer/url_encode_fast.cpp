// UrlEncode with blocks of sixteen safe bytes copied at once, every other byte written from a
// table of the units the plain loop writes, and the growth checks batched. Output is built in a
// local batch and put into the work buffer at once. With SSSE3, every block of sixteen bytes is
// encoded by shuffles, four bytes at a time, safe or not.
#include <emmintrin.h>
#include <tmmintrin.h>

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
// Where the last unit of a block of sixteen starts, at most, past the block's first output byte.
constexpr uint32_t kBlockLastStart = 15 * kEscapeSize;
// How far past its first output byte an SSSE3 block stores, at most: 16 bytes from where its last
// four units start, after the twelve units before them. A block starts at most kBlockLastStart
// before the batch's last unit, so the batch's slack takes the rest.
constexpr uint32_t kBlockStoresUpTo = 12 * kEscapeSize + 16;
static_assert(kBlockStoresUpTo - kBlockLastStart <= kUrlBatchSlack);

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

// SSSE3: four input bytes become at most twelve output bytes, all taken from one vector that
// holds the four bytes (0-3), their high digits (4-7), their low digits (8-11) and "%" (12-15).
// Which of the four are safe (bit j for byte j) picks the shuffle that lays out their units, and
// how long they are together.
struct QuadShuffles {
  uint8_t order[16][16];  // 0x80: a byte past the units, written as 0
  uint8_t size[16];
};
constexpr QuadShuffles MakeQuadShuffles() {
  QuadShuffles table{};
  for (unsigned safe = 0; safe < 16; ++safe) {
    uint8_t* order = table.order[safe];
    uint8_t n = 0;
    for (uint8_t j = 0; j < 4; ++j) {
      if (safe & (1u << j)) {
        order[n++] = j;
      } else {
        order[n++] = 12;
        order[n++] = static_cast<uint8_t>(4 + j);
        order[n++] = static_cast<uint8_t>(8 + j);
      }
    }
    table.size[safe] = n;
    while (n < 16) order[n++] = 0x80;
  }
  return table;
}
constexpr QuadShuffles QuadShuffleTable = MakeQuadShuffles();
static_assert(QuadShuffleTable.size[0] == 12 && QuadShuffleTable.size[15] == 4);
static_assert(QuadShuffleTable.size[0b0101] == 8 && QuadShuffleTable.order[0b0101][1] == 12);

// Whether a byte is safe, by its two halves: bit h of SafeByLowHalf[l] is set when the byte
// h * 16 + l is safe (no safe byte has h above 7, and SafeHighHalfBit gives those none).
constexpr std::array<uint8_t, 16> MakeSafeByLowHalf() {
  std::array<uint8_t, 16> table{};
  for (unsigned x = 0; x < 128; ++x)
    if (UrlSafeBytes[x]) table[x & 0x0F] = static_cast<uint8_t>(table[x & 0x0F] | (1u << (x >> 4)));
  return table;
}
constexpr std::array<uint8_t, 16> SafeByLowHalf = MakeSafeByLowHalf();
constexpr std::array<uint8_t, 16> SafeHighHalfBit = {1, 2, 4, 8, 16, 32, 64, 128,
                                                     0, 0, 0, 0, 0, 0, 0, 0};
constexpr bool SafeByHalvesIsTheTable() {
  for (unsigned x = 0; x < 256; ++x)
    if (((SafeByLowHalf[x & 0x0F] & SafeHighHalfBit[x >> 4]) != 0) != UrlSafeBytes[x]) return false;
  return true;
}
static_assert(SafeByHalvesIsTheTable());

__attribute__((target("ssse3"))) inline __m128i Load16(const uint8_t* at) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
}

// Writes the units of four bytes, laid out in `quad` as QuadShuffle reads them; returns their
// size. Sixteen bytes are stored, of which only the units count.
__attribute__((target("ssse3"))) inline uint32_t WriteQuadSsse3(__m128i quad, unsigned safe,
                                                               uint8_t* to) {
  const __m128i order = Load16(QuadShuffleTable.order[safe]);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(to), _mm_shuffle_epi8(quad, order));
  return QuadShuffleTable.size[safe];
}

// Encodes blocks of sixteen bytes while `from` is before `from_stop` (the block lies inside the
// input) and `to` is before `to_stop` (the block's last unit starts where the plain loop would
// not grow the buffer before it). A block writes at most 48 bytes, and stores 4 past them.
struct Cursor {
  const uint8_t* from;
  uint8_t* to;
};
__attribute__((target("ssse3"))) Cursor EncodeBlocksSsse3(Cursor c, const uint8_t* from_stop,
                                                          uint8_t* to_stop) {
  const __m128i low_mask = _mm_set1_epi8(0x0F);
  const __m128i digits = Load16(HexDigits);
  const __m128i safe_by_low = Load16(SafeByLowHalf.data());
  const __m128i high_bit = Load16(SafeHighHalfBit.data());
  const __m128i percent = _mm_set1_epi8(static_cast<char>(kPercent));
  const uint8_t* from = c.from;
  uint8_t* to = c.to;
  while (from < from_stop && to < to_stop) {
    const __m128i x = Load16(from);
    const __m128i low = _mm_and_si128(x, low_mask);
    const __m128i high = _mm_and_si128(_mm_srli_epi16(x, 4), low_mask);
    const __m128i safe_bits =
        _mm_and_si128(_mm_shuffle_epi8(safe_by_low, low), _mm_shuffle_epi8(high_bit, high));
    const auto unsafe = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_cmpeq_epi8(safe_bits, _mm_setzero_si128())));
    from += 16;
    if (unsafe == 0) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(to), x);
      to += 16;
      continue;
    }
    const unsigned safe = ~unsafe;
    // Bytes, high digits, low digits and "%" of each four, laid out for the shuffles.
    const __m128i high_digits = _mm_shuffle_epi8(digits, high);
    const __m128i low_digits = _mm_shuffle_epi8(digits, low);
    const __m128i bytes_high_lo = _mm_unpacklo_epi32(x, high_digits);   // x0-3 H0-3 x4-7 H4-7
    const __m128i bytes_high_hi = _mm_unpackhi_epi32(x, high_digits);   // x8-11 H8-11 ...
    const __m128i low_pct_lo = _mm_unpacklo_epi32(low_digits, percent);  // L0-3 % L4-7 %
    const __m128i low_pct_hi = _mm_unpackhi_epi32(low_digits, percent);  // L8-11 % ...
    to += WriteQuadSsse3(_mm_unpacklo_epi64(bytes_high_lo, low_pct_lo), safe & 0x0F, to);
    to += WriteQuadSsse3(_mm_unpackhi_epi64(bytes_high_lo, low_pct_lo), (safe >> 4) & 0x0F, to);
    to += WriteQuadSsse3(_mm_unpacklo_epi64(bytes_high_hi, low_pct_hi), (safe >> 8) & 0x0F, to);
    to += WriteQuadSsse3(_mm_unpackhi_epi64(bytes_high_hi, low_pct_hi), (safe >> 12) & 0x0F, to);
  }
  return {from, to};
}

std::atomic<bool> g_ssse3_allowed{true};

}  // namespace

bool UrlEncodeUsesSsse3() noexcept {
  return UrlUsesSse2() && Cpu().ssse3 && g_ssse3_allowed.load(std::memory_order_relaxed);
}
void SetUrlEncodeSsse3ForTesting(bool enabled) noexcept {
  g_ssse3_allowed.store(enabled, std::memory_order_relaxed);
}

bool UrlEncodeFast(ByteView in, WorkBuffer& out) {
  const uint8_t* const p = in.data();
  const size_t n = in.size();
  const bool sse2 = UrlUsesSse2();
  const bool ssse3 = UrlEncodeUsesSsse3();
  // SSSE3 blocks need their 16 bytes inside the input.
  const uint8_t* const from_stop = n >= 16 ? p + (n - 15) : p;
  uint8_t batch[kUrlBatchSize + kUrlBatchSlack];
  size_t i = 0;
  while (i < n) {
    const std::optional<uint32_t> stretch = out.BeginStretch(kUrlEncodeReserve);
    if (!stretch) return false;
    const uint32_t last_start = std::min(*stretch, kUrlBatchSize);
    uint32_t w = 0;
    if (ssse3 && last_start >= kBlockLastStart) {
      const Cursor c = EncodeBlocksSsse3({p + i, batch}, from_stop,
                                         batch + (last_start - kBlockLastStart) + 1);
      i = static_cast<size_t>(c.from - p);
      w = static_cast<uint32_t>(c.to - batch);
    }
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
