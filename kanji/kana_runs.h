// Runs of half-width katakana, sixteen (or in EUC-JP eight) at a time, for text that mixes them
// with kanji and ASCII. SSE2 code (frame/simd.h).
//
// As in pair_blocks.h, each converter here converts the run at the start of `in`, at most
// `max_units` characters of it, into `out` and returns how many it converted, one unit each;
// only whole blocks of 16 bytes inside `in` are read, so the last bytes before the end of the
// input are left to the caller, and every block is stored whole: `out` must have room for the
// kept bytes and one block's output beyond them (see each function).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "frame/bytes.h"
#include "kanji/byte_classes.h"
#include "frame/simd.h"

namespace zed::kana_runs {

namespace blocks {

// One bit per byte that may begin a shift of JIS text: ESC, SO or SI (SO | 1 is SI).
ZED_SSE2 inline unsigned JisShiftBytes(__m128i v) {
  const __m128i esc = _mm_cmpeq_epi8(v, simd::All(kEsc));
  const __m128i so_si = _mm_cmpeq_epi8(_mm_or_si128(v, simd::All(1)), simd::All(kSi));
  return simd::Bits(_mm_or_si128(esc, so_si));
}

// How many bytes come before the first set bit of `stops`: 16 when none is set.
inline unsigned Before(unsigned stops) { return static_cast<unsigned>(__builtin_ctz(stops | 0x10000)); }

}  // namespace blocks

// Mode HKANA of JIS text to Shift_JIS: every byte up to the next ESC, SO or SI is one
// character, written plus 0x80. `out` needs room for max_units + 15 bytes.
ZED_SSE2 inline size_t JisToSjis(ByteView in, uint8_t* out, size_t max_units) {
  size_t k = 0;
  while (in.size() - k >= 16 && k < max_units) {
    const __m128i v = simd::Load(in.data() + k);
    simd::Store(_mm_add_epi8(v, simd::All(0x80)), out + k);
    const unsigned before = blocks::Before(blocks::JisShiftBytes(v));
    if (before < 16 || max_units - k < 16) return k + std::min<size_t>(before, max_units - k);
    k += 16;
  }
  return k;
}

// Mode HKANA of JIS text to EUC-JP: as JisToSjis, each character written as SS2 and the byte
// with its top bit set. `out` needs room for 2 * max_units + 30 bytes.
ZED_SSE2 inline size_t JisToEuc(ByteView in, uint8_t* out, size_t max_units) {
  size_t k = 0;
  while (in.size() - k >= 16 && k < max_units) {
    const __m128i v = simd::Load(in.data() + k);
    const __m128i high = _mm_or_si128(v, simd::All(0x80));
    simd::Store(_mm_unpacklo_epi8(simd::All(kSs2), high), out + 2 * k);
    simd::Store(_mm_unpackhi_epi8(simd::All(kSs2), high), out + 2 * k + 16);
    const unsigned before = blocks::Before(blocks::JisShiftBytes(v));
    if (before < 16 || max_units - k < 16) return k + std::min<size_t>(before, max_units - k);
    k += 16;
  }
  return k;
}

// Shift_JIS half-width katakana (0xA1-0xDF) to mode HKANA of JIS text: each byte minus 0x80.
// `out` needs room for max_units + 15 bytes.
ZED_SSE2 inline size_t SjisToJis(ByteView in, uint8_t* out, size_t max_units) {
  size_t k = 0;
  while (in.size() - k >= 16 && k < max_units) {
    const __m128i v = simd::Load(in.data() + k);
    // 0xA1-0xDF less 0x80 is the same as XOR 0x80 there.
    const __m128i low = _mm_xor_si128(v, simd::All(0x80));
    simd::Store(low, out + k);
    const unsigned before = blocks::Before(~simd::Bits(simd::HalfWidthKana(v)) & 0xFFFF);
    if (before < 16 || max_units - k < 16) return k + std::min<size_t>(before, max_units - k);
    k += 16;
  }
  return k;
}

// EUC-JP half-width katakana (SS2 and any byte) to mode HKANA of JIS text: the byte after SS2
// with its top bit cleared, one unit of two bytes each, eight to a block. `out` needs room for
// max_units + 15 bytes.
ZED_SSE2 inline size_t EucToJis(ByteView in, uint8_t* out, size_t max_units) {
  size_t k = 0;  // units, each two bytes of `in` and one of `out`
  while (in.size() - 2 * k >= 16 && k < max_units) {
    const __m128i v = simd::Load(in.data() + 2 * k);
    const __m128i second = _mm_and_si128(_mm_srli_epi16(v, 8), _mm_set1_epi16(0x7F));
    simd::Store(_mm_packus_epi16(second, second), out + k);
    const __m128i first = _mm_and_si128(v, _mm_set1_epi16(0xFF));
    const __m128i kana = _mm_cmpeq_epi16(first, _mm_set1_epi16(kSs2));
    // Two bits per lane; the lanes before the first that is no SS2 unit.
    const unsigned before = blocks::Before(~simd::Bits(kana) & 0xFFFF) / 2;
    if (before < 8 || max_units - k < 8) return k + std::min<size_t>(before, max_units - k);
    k += 8;
  }
  return k;
}

}  // namespace zed::kana_runs
