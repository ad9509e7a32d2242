// Shift_JIS text sixteen bytes at a time: which bytes of a block are lead bytes or half-width
// katakana, and which of them begin a character when the block's first byte does.
#pragma once

#include <emmintrin.h>

#include <cstdint>

namespace zed {

// Bit k set when byte k of `x` is a lead byte, 0x81-0x9F or 0xE0-0xFC: XOR 0x20 makes the two
// ranges one, 0xA1-0xDC, tested as (y - 0xA1) <= 0x3B on unsigned bytes.
__attribute__((target("sse2"))) inline uint32_t LeadBytesSse2(__m128i x) {
  const __m128i d =
      _mm_sub_epi8(_mm_xor_si128(x, _mm_set1_epi8(0x20)), _mm_set1_epi8(static_cast<char>(0xA1)));
  return static_cast<uint32_t>(
      _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(d, _mm_set1_epi8(0x3B)), d)));
}

// Bit k set when byte k of `x` is half-width katakana, 0xA1-0xDF.
__attribute__((target("sse2"))) inline uint32_t KanaBytesSse2(__m128i x) {
  const __m128i d = _mm_sub_epi8(x, _mm_set1_epi8(static_cast<char>(0xA1)));
  return static_cast<uint32_t>(
      _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(d, _mm_set1_epi8(0x3E)), d)));
}

// The second bytes of two-byte characters in a block whose byte 0 begins a character, given its
// lead bytes (bit k for byte k): bit k + 1 for each lead byte k that begins a character; bit 16
// is the byte after the block. A lead byte takes the byte after it whatever it is, so in a run
// of lead bytes that starts at a (which begins a character, as the byte before it is none) the
// bytes a, a + 2, ... begin characters. Adding the run's lowest bit carries through the run and
// clears it, which picks out the runs that start at an even place.
constexpr uint32_t SecondBytes(uint32_t leads) {
  constexpr uint32_t kEven = 0x5555;
  const uint32_t run_starts = leads & ~(leads << 1);
  const uint32_t even_runs = leads & ~(leads + (run_starts & kEven));
  const uint32_t odd_runs = leads & ~even_runs;
  const uint32_t firsts = (even_runs & kEven) | (odd_runs & ~kEven);
  return firsts << 1;
}

}  // namespace zed
