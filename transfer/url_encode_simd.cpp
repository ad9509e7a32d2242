// UrlEncode with the growth checks made once per stretch: the output of a stretch is built on
// the stack and put into the work buffer at once.
// - UrlEncodeSse2: blocks of sixteen safe bytes are copied at once, every other byte is written
//   from a table of the units the plain loop writes.
// - UrlEncodeSsse3: every block of sixteen bytes is encoded by shuffles, four bytes at a time,
//   safe or not, while the block's whole output fits before the stretch ends (its size counted
//   from its escapes first); the few units after the last block go one by one.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "frame/simd.h"
#include "frame/stretch.h"
#include "transfer/twins.h"
#include "transfer/url.h"

namespace zed {
namespace {

// The most one byte writes: its escape.
constexpr uint32_t kEscapeSize = 3;
// How far an SSSE3 block stores past the end of the stretch's room (one past the last offset at
// which a unit may begin), at most: it is taken only when all its bytes end within the room, and
// its last four units, at least four bytes, begin where it stores its last sixteen.
constexpr uint32_t kBlockStoresPastRoom = 16 - 4;
// The most a block of sixteen writes: sixteen escapes.
constexpr uint32_t kBlockMostBytes = 16 * kEscapeSize;
static_assert(1 + kBlockStoresPastRoom <= stretch::kArrayBytes - stretch::kBytes);

// What each byte becomes, as the plain loop writes it: itself when it is safe, else "%" and the
// HexDigitTable of its two halves. Four bytes an entry, so that one copy writes any of them; only the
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
    units[x] = UrlSafeByteTable[x]
                   ? Unit{{byte, 0, 0}, 1}
                   : Unit{{kPercent, HexDigitTable[x >> 4], HexDigitTable[x & 0x0F]}, kEscapeSize};
  }
  return units;
}
constexpr Units UnitTable = MakeUnitTable();

// Writes the unit of `x` at `to`, four bytes; returns how many count.
inline uint32_t WriteUnit(uint8_t x, uint8_t* to) {
  std::memcpy(to, &UnitTable[x], sizeof(Unit));
  return UnitTable[x].size;
}

// The bytes of UrlSafeByteTable, sixteen at a time: letters of either case (x | 0x20 in "a"-"z"),
// digits, "-" and "." (0x2D-0x2E), and "*", "@", "_".
ZED_SSE2 inline __m128i SafeBytes(__m128i x) {
  const __m128i letters = simd::InRange(_mm_or_si128(x, simd::All(0x20)), 'a', 'z');
  const __m128i digits = simd::InRange(x, '0', '9');
  const __m128i dash_dot = simd::InRange(x, '-', '.');
  const __m128i star = simd::Equal(x, '*');
  const __m128i at = simd::Equal(x, '@');
  const __m128i low_line = simd::Equal(x, '_');
  return _mm_or_si128(_mm_or_si128(_mm_or_si128(letters, digits), _mm_or_si128(dash_dot, star)),
                      _mm_or_si128(at, low_line));
}

// Copies blocks of sixteen bytes from `from` to `to` while every byte of the block is safe,
// looking at no more than `limit` bytes; returns how many bytes it copied, a multiple of 16.
ZED_SSE2 size_t CopySafeBlocksSse2(const uint8_t* from, size_t limit, uint8_t* to) {
  size_t k = 0;
  while (limit - k >= 16) {
    const __m128i x = simd::Load(from + k);
    if (simd::Bits(SafeBytes(x)) != 0xFFFF) break;
    simd::Store(x, to + k);
    k += 16;
  }
  return k;
}

// SSSE3: four input bytes become at most twelve output bytes, all taken from one vector that
// holds the four bytes (0-3), their high digits (4-7), their low digits (8-11) and "%" (12-15).
// Which of the four are safe (bit j for byte j) picks the shuffle that lays out their units; its
// sixteenth byte, past any unit, holds how long they are together, so one look-up gives both.
// The entries are indexed by safe * 16, the offset of the shuffle in the table.
struct QuadShuffles {
  uint8_t order[16][16];  // 0x80: a byte past the units, written as 0; [15]: the units' size
};
constexpr uint32_t kQuadSizeAt = 15;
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
    const uint8_t size = n;
    while (n < 16) order[n++] = 0x80;
    order[kQuadSizeAt] = size;
  }
  return table;
}
constexpr QuadShuffles QuadShuffleTable = MakeQuadShuffles();
static_assert(QuadShuffleTable.order[0][kQuadSizeAt] == 12 && QuadShuffleTable.order[15][kQuadSizeAt] == 4);
static_assert(QuadShuffleTable.order[0b0101][kQuadSizeAt] == 8 && QuadShuffleTable.order[0b0101][1] == 12);
// The size byte lands past every unit: the units of four bytes are twelve bytes at most.
static_assert(kQuadSizeAt >= 4 * kEscapeSize);

// How many of eight bytes are escaped, by the bits of those that are.
constexpr std::array<uint8_t, 256> MakeEscapedOfEightTable() {
  std::array<uint8_t, 256> table{};
  for (unsigned m = 0; m < 256; ++m)
    for (unsigned j = 0; j < 8; ++j) table[m] = static_cast<uint8_t>(table[m] + ((m >> j) & 1));
  return table;
}
constexpr std::array<uint8_t, 256> EscapedOfEightTable = MakeEscapedOfEightTable();

// Whether a byte is safe, by its two halves: bit h of SafeByLowHalfTable[l] is set when the byte
// h * 16 + l is safe (no safe byte has h above 7, and SafeHighHalfBitTable gives those none).
constexpr std::array<uint8_t, 16> MakeSafeByLowHalfTable() {
  std::array<uint8_t, 16> table{};
  for (unsigned x = 0; x < 128; ++x)
    if (UrlSafeByteTable[x]) table[x & 0x0F] = static_cast<uint8_t>(table[x & 0x0F] | (1u << (x >> 4)));
  return table;
}
constexpr std::array<uint8_t, 16> SafeByLowHalfTable = MakeSafeByLowHalfTable();
constexpr std::array<uint8_t, 16> SafeHighHalfBitTable = {1, 2, 4, 8, 16, 32, 64, 128,
                                                     0, 0, 0, 0, 0, 0, 0, 0};
constexpr bool SafeByHalvesIsTheTable() {
  for (unsigned x = 0; x < 256; ++x)
    if (((SafeByLowHalfTable[x & 0x0F] & SafeHighHalfBitTable[x >> 4]) != 0) != UrlSafeByteTable[x]) return false;
  return true;
}
static_assert(SafeByHalvesIsTheTable());

// Writes the units of four bytes, laid out in `quad` as QuadShuffle reads them; `at` is the
// offset of their shuffle in QuadShuffleTable (safe * 16). Returns their size. Sixteen bytes are
// stored, of which only the units count.
ZED_SSSE3 inline uint32_t WriteQuadSsse3(__m128i quad, unsigned at, uint8_t* to) {
  const uint8_t* const entry = &QuadShuffleTable.order[0][0] + at;
  simd::Store(_mm_shuffle_epi8(quad, simd::Load(entry)), to);
  return entry[kQuadSizeAt];
}

// Encodes blocks of sixteen bytes while `from` is before `from_stop` (the block lies inside the
// input) and the block's bytes end by `to_end`, one past the last offset at which a unit of the
// stretch may begin: then every unit of the block begins where the plain loop would not grow the
// buffer before it. Before `to_sure` any block fits (48 bytes are left); past it a block's size
// is counted from its escapes before it is taken. A block stores at most 16 bytes past the start
// of its last four units, which begin before to_end.
struct Cursor {
  const uint8_t* from;
  uint8_t* to;
};
ZED_SSSE3 Cursor EncodeBlocksSsse3(Cursor c, const uint8_t* from_stop, const uint8_t* to_sure,
                                   const uint8_t* to_end) {
  const __m128i low_mask = simd::All(0x0F);
  const __m128i digits = simd::Load(HexDigitTable);
  const __m128i safe_by_low = simd::Load(SafeByLowHalfTable.data());
  const __m128i high_bit = simd::Load(SafeHighHalfBitTable.data());
  const __m128i percent = simd::All(kPercent);
  const uint8_t* from = c.from;
  uint8_t* to = c.to;
  while (from < from_stop) {
    const __m128i x = simd::Load(from);
    const __m128i low = _mm_and_si128(x, low_mask);
    const __m128i high = _mm_and_si128(_mm_srli_epi16(x, 4), low_mask);
    const __m128i safe_bits =
        _mm_and_si128(_mm_shuffle_epi8(safe_by_low, low), _mm_shuffle_epi8(high_bit, high));
    const unsigned unsafe = simd::Bits(simd::Equal(safe_bits, 0));
    if (to >= to_sure) {
      // Each escape writes two bytes more than its byte would.
      const unsigned size = 16 + 2 * (EscapedOfEightTable[unsafe & 0xFF] + EscapedOfEightTable[unsafe >> 8]);
      if (static_cast<size_t>(to_end - to) < size) break;
    }
    from += 16;
    if (unsafe == 0) {
      simd::Store(x, to);
      to += 16;
      continue;
    }
    // The shuffles' offsets in QuadShuffleTable: the safe bits of each four, times 16.
    const unsigned at = (~unsafe & 0xFFFF) << 4;
    // Bytes, high digits, low digits and "%" of each four, laid out for the shuffles.
    const __m128i high_digits = _mm_shuffle_epi8(digits, high);
    const __m128i low_digits = _mm_shuffle_epi8(digits, low);
    const __m128i bytes_high_lo = _mm_unpacklo_epi32(x, high_digits);   // x0-3 H0-3 x4-7 H4-7
    const __m128i bytes_high_hi = _mm_unpackhi_epi32(x, high_digits);   // x8-11 H8-11 ...
    const __m128i low_pct_lo = _mm_unpacklo_epi32(low_digits, percent);  // L0-3 % L4-7 %
    const __m128i low_pct_hi = _mm_unpackhi_epi32(low_digits, percent);  // L8-11 % ...
    to += WriteQuadSsse3(_mm_unpacklo_epi64(bytes_high_lo, low_pct_lo), at & 0xF0, to);
    to += WriteQuadSsse3(_mm_unpackhi_epi64(bytes_high_lo, low_pct_lo), (at >> 4) & 0xF0, to);
    to += WriteQuadSsse3(_mm_unpacklo_epi64(bytes_high_hi, low_pct_hi), (at >> 8) & 0xF0, to);
    to += WriteQuadSsse3(_mm_unpackhi_epi64(bytes_high_hi, low_pct_hi), (at >> 12) & 0xF0, to);
  }
  return {from, to};
}

// Where a stretch stands: the next input byte and how many bytes of its output are written.
struct Position {
  size_t i;
  uint32_t w;
};

// The units of a stretch from `at` on, as long as they begin at or before `last_start` in
// `units`: sixteen bytes at a time where the sixteenth still starts within last_start however
// many escapes come before it, copied as they are when all are safe, else one by one. Blocks are
// tested only from a safe byte on, so text that is mostly escapes does not pay for the test.
ZED_SSE2 inline Position EncodeUnitsSse2(ByteView in, Position at, uint8_t* units, uint32_t last_start) {
  const uint8_t* const p = in.data();
  const size_t n = in.size();
  size_t i = at.i;
  uint32_t w = at.w;
  while (i < n && w <= last_start) {
    if (n - i >= 16 && last_start - w >= 15 * kEscapeSize) {
      if (UrlSafeByteTable[p[i]]) {
        const size_t limit = std::min<size_t>(n - i, last_start - w + 1);
        const size_t copied = CopySafeBlocksSse2(p + i, limit, units + w);
        w += static_cast<uint32_t>(copied);
        i += copied;
        if (copied != 0) continue;
      }
      for (size_t k = 0; k < 16; ++k) w += WriteUnit(p[i + k], units + w);
      i += 16;
      continue;
    }
    w += WriteUnit(p[i], units + w);
    i += 1;
  }
  return {i, w};
}

}  // namespace

ZED_SSE2 bool UrlEncodeSse2(ByteView in, WorkBuffer& out) {
  uint8_t units[stretch::kArrayBytes];
  size_t i = 0;
  while (i < in.size()) {
    const ptrdiff_t last = stretch::Begin(out, kUrlEncodeReserve);
    if (last < 0) return false;
    const Position end = EncodeUnitsSse2(in, {i, 0}, units, static_cast<uint32_t>(last));
    i = end.i;
    out.Put(units, end.w);
  }
  return true;
}

ZED_SSSE3 bool UrlEncodeSsse3(ByteView in, WorkBuffer& out) {
  const uint8_t* const p = in.data();
  const size_t n = in.size();
  // The blocks need their 16 bytes inside the input.
  const uint8_t* const from_stop = n >= 16 ? p + (n - 15) : p;
  uint8_t units[stretch::kArrayBytes];
  size_t i = 0;
  while (i < n) {
    const ptrdiff_t last = stretch::Begin(out, kUrlEncodeReserve);
    if (last < 0) return false;
    const auto last_start = static_cast<uint32_t>(last);
    uint8_t* const to_end = units + last_start + 1;
    const uint8_t* const to_sure = last_start >= kBlockMostBytes ? to_end - kBlockMostBytes : units;
    const Cursor c = EncodeBlocksSsse3({p + i, units}, from_stop, to_sure, to_end);
    // Fewer than sixteen bytes are left, or too little room for the next block: the units
    // that still begin within the stretch go one by one.
    i = static_cast<size_t>(c.from - p);
    auto w = static_cast<uint32_t>(c.to - units);
    while (i < n && w <= last_start) w += WriteUnit(p[i++], units + w);
    out.Put(units, w);
  }
  return true;
}

}  // namespace zed
