// A table of 256 bytes looked up sixteen bytes at a time with SSSE3: the table is cut into rows
// of sixteen by the high nibble of the index, and each row is one pshufb on the low nibbles,
// kept for the bytes whose high nibble picks that row.
#pragma once

#include <emmintrin.h>
#include <tmmintrin.h>

#include <array>
#include <cstdint>

namespace zed {

// Row h, entry l: the value of byte 0xhl.
using ByteRows = std::array<std::array<uint8_t, 16>, 16>;

// The value of every byte of `x` whose high nibble lies in first_row..last_row; 0 for the others.
// Only the rows that can hold a value are looked at.
template <unsigned first_row, unsigned last_row>
__attribute__((target("ssse3"))) inline __m128i LookUpSsse3(const ByteRows& rows, __m128i x) {
  static_assert(first_row <= last_row && last_row < 16);
  const __m128i low = _mm_and_si128(x, _mm_set1_epi8(0x0F));
  const __m128i high = _mm_and_si128(_mm_srli_epi16(x, 4), _mm_set1_epi8(0x0F));
  __m128i found = _mm_setzero_si128();
  for (unsigned h = first_row; h <= last_row; ++h) {
    const __m128i row = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[h].data()));
    const __m128i picked = _mm_cmpeq_epi8(high, _mm_set1_epi8(static_cast<char>(h)));
    found = _mm_or_si128(found, _mm_and_si128(picked, _mm_shuffle_epi8(row, low)));
  }
  return found;
}

}  // namespace zed
