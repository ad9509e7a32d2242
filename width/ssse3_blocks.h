// The pieces the SSSE3 blocks of the width conversions are built from, on top of the byte
// helpers of frame/simd.h: a table of 256 bytes looked up sixteen bytes at a time, and the
// shuffles that spread a block out to pairs or close it up.
#pragma once

#include <array>
#include <cstdint>

#include "frame/simd.h"
#include "width/width_tables.h"

namespace zed {

// Row h, entry l: the value of byte 0xhl. Each row is one pshufb on the low nibbles, kept for the
// bytes whose high nibble picks that row.
using ByteRows = std::array<std::array<uint8_t, 16>, 16>;

// The trail bytes of a table of forms of the bytes first..last (entry b - first for byte b) as
// rows; every other byte stays 0.
constexpr ByteRows TrailRowsOf(const FullWidthForm* forms, unsigned first, unsigned last) {
  ByteRows rows{};
  for (unsigned b = first; b <= last; ++b) rows[b >> 4][b & 15] = forms[b - first].trail;
  return rows;
}

// The rows first_row..last_row of a ByteRows, kept for a lookup by a chain of shuffles: the first
// row, then each row XOR the one before it. A shuffle gives 0 for an index of 0x80 or above and
// looks only at the low nibble of the others, so with the index x - 16 * first_row lowered by 16
// before each row, a byte of row j meets rows 0..j with an index below 0x80 (of at most eight
// rows), and the rows after j with one of 0x80 or above: the XOR of what it picked up is row j.
template <unsigned first_row, unsigned last_row>
struct RowChain {
  static_assert(first_row <= last_row && last_row < 16 && last_row - first_row < 8);
  static constexpr unsigned kRows = last_row - first_row + 1;
  alignas(16) std::array<std::array<uint8_t, 16>, kRows> steps;
};
template <unsigned first_row, unsigned last_row>
constexpr RowChain<first_row, last_row> ChainOf(const ByteRows& rows) {
  RowChain<first_row, last_row> chain{};
  for (unsigned k = 0; k < chain.kRows; ++k)
    for (unsigned l = 0; l < 16; ++l)
      chain.steps[k][l] = static_cast<uint8_t>(rows[first_row + k][l] ^ (k == 0 ? 0 : rows[first_row + k - 1][l]));
  return chain;
}

// The value of every byte of `x` whose high nibble lies in first_row..last_row; any value for the
// others, for a caller that uses only those bytes.
template <unsigned first_row, unsigned last_row>
ZED_SSSE3 inline __m128i LookUpInRowsSsse3(const RowChain<first_row, last_row>& chain, __m128i x) {
  __m128i index = _mm_sub_epi8(x, simd::All(static_cast<int>(16 * first_row)));
  __m128i found = _mm_shuffle_epi8(simd::LoadAligned(chain.steps[0].data()), index);
  for (unsigned k = 1; k < chain.kRows; ++k) {
    index = _mm_sub_epi8(index, simd::All(16));
    found = _mm_xor_si128(found, _mm_shuffle_epi8(simd::LoadAligned(chain.steps[k].data()), index));
  }
  return found;
}

// The same with 0 for the bytes outside the rows.
template <unsigned first_row, unsigned last_row>
ZED_SSSE3 inline __m128i LookUpSsse3(const RowChain<first_row, last_row>& chain, __m128i x) {
  const __m128i in_rows = simd::InRange(x, static_cast<int>(16 * first_row), static_cast<int>(16 * last_row + 15));
  return _mm_and_si128(in_rows, LookUpInRowsSsse3(chain, x));
}

#if ZED_WIDE_VECTORS
// LookUpInRowsSsse3 for the 32 bytes of an AVX2 twin's pair of blocks: each row in both halves.
template <unsigned first_row, unsigned last_row>
ZED_AVX2 inline __m256i LookUpInRowsAvx2(const RowChain<first_row, last_row>& chain, __m256i x) {
  __m256i index = _mm256_sub_epi8(x, simd::All256(static_cast<int>(16 * first_row)));
  __m256i found = _mm256_shuffle_epi8(_mm256_broadcastsi128_si256(simd::LoadAligned(chain.steps[0].data())), index);
  for (unsigned k = 1; k < chain.kRows; ++k) {
    index = _mm256_sub_epi8(index, simd::All256(16));
    found = _mm256_xor_si256(found,
                             _mm256_shuffle_epi8(_mm256_broadcastsi128_si256(simd::LoadAligned(chain.steps[k].data())), index));
  }
  return found;
}
#endif

// A shuffle for each set of eight bits (bit j for byte j), and how many bytes it leaves.
struct Shuffle {
  alignas(16) uint8_t from[16];
};
using Shuffles = std::array<Shuffle, 256>;
using ShuffleSizes = std::array<uint8_t, 256>;

namespace ssse3_blocks {

// Spreading: from L0 T0 L1 T1 ... L7 T7 (half a block as pairs) to L0 [T0] L1 [T1] ..., with
// T_j only where bit j is set (byte j of the half block widens to two bytes).
constexpr Shuffles MakeSpreadTable() {
  Shuffles table{};
  for (unsigned widens = 0; widens < 256; ++widens) {
    unsigned at = 0;
    for (unsigned j = 0; j < 8; ++j) {
      table[widens].from[at++] = static_cast<uint8_t>(2 * j);
      if ((widens >> j & 1) != 0) table[widens].from[at++] = static_cast<uint8_t>(2 * j + 1);
    }
    while (at < 16) table[widens].from[at++] = 0x80;  // nothing; written over by the next bytes
  }
  return table;
}
// Closing up: the bytes 0-7 whose bit is set, in order.
constexpr Shuffles MakeCloseUpTable() {
  Shuffles table{};
  for (unsigned kept = 0; kept < 256; ++kept) {
    unsigned at = 0;
    for (unsigned j = 0; j < 8; ++j)
      if ((kept >> j & 1) != 0) table[kept].from[at++] = static_cast<uint8_t>(j);
    while (at < 16) table[kept].from[at++] = 0x80;  // nothing; written over by the next bytes
  }
  return table;
}
constexpr ShuffleSizes MakeSizes(unsigned base) {
  ShuffleSizes sizes{};
  for (unsigned bits = 0; bits < 256; ++bits)
    sizes[bits] = static_cast<uint8_t>(base + __builtin_popcount(bits));
  return sizes;
}

}  // namespace ssse3_blocks

inline constexpr Shuffles SpreadTable = ssse3_blocks::MakeSpreadTable();
inline constexpr ShuffleSizes SpreadSizeTable = ssse3_blocks::MakeSizes(8);
inline constexpr Shuffles CloseUpTable = ssse3_blocks::MakeCloseUpTable();
inline constexpr ShuffleSizes CloseUpSizeTable = ssse3_blocks::MakeSizes(0);
static_assert(SpreadTable[0b101].from[0] == 0 && SpreadTable[0b101].from[1] == 1 &&
              SpreadTable[0b101].from[2] == 2 && SpreadTable[0b101].from[3] == 4 &&
              SpreadTable[0b101].from[4] == 5 && SpreadSizeTable[0b101] == 10);
static_assert(CloseUpTable[0b1101].from[0] == 0 && CloseUpTable[0b1101].from[1] == 2 &&
              CloseUpTable[0b1101].from[2] == 3 && CloseUpSizeTable[0b1101] == 3);

// Puts half a block as pairs L T, with T only for the bytes that widen, at `to` (sixteen bytes
// written); returns how many count.
ZED_SSSE3 inline uint32_t PutSpreadSsse3(__m128i pairs, uint32_t widens, uint8_t* to) {
  const __m128i order = simd::LoadAligned(SpreadTable[widens].from);
  simd::Store(_mm_shuffle_epi8(pairs, order), to);
  return SpreadSizeTable[widens];
}

// Puts the kept bytes of the low eight of `bytes`, closed up, at `to` (eight bytes written);
// returns how many count.
ZED_SSSE3 inline uint32_t PutKeptSsse3(__m128i bytes, uint32_t kept, uint8_t* to) {
  const __m128i order = simd::LoadAligned(CloseUpTable[kept].from);
  _mm_storel_epi64(reinterpret_cast<__m128i*>(to), _mm_shuffle_epi8(bytes, order));
  return CloseUpSizeTable[kept];
}

}  // namespace zed
