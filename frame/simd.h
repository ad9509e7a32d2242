// The one set of SIMD pieces every fast twin is built from: the target attributes that compile
// a function for one instruction set alone, and the byte helpers on 16-byte vectors. No twin
// writes its own load, range test or mask conversion.
//
// A function marked ZED_SSE2, ZED_SSSE3 or ZED_AVX2 may use that set; it runs only when Simd()
// is at least that level (frame/cpu.h). The helpers here are inline and marked for the lowest
// set they need, so a twin of any level can call them.
#pragma once

// WebAssembly builds them through emscripten's SSE headers (the web playground).
#if !defined(__i386__) && !defined(__x86_64__) && !(defined(__EMSCRIPTEN__) && defined(__SSE2__))
#error "the fast twins are written for x86 processors"
#endif

#include <emmintrin.h>
#include <immintrin.h>
#include <tmmintrin.h>

#include <cstdint>

#define ZED_SSE2 __attribute__((target("sse2")))
#define ZED_SSSE3 __attribute__((target("sse2,ssse3")))
#define ZED_AVX2 __attribute__((target("sse2,ssse3,avx2")))

// 32-byte vectors: not in WebAssembly, where Simd() never reaches the AVX2 level and an AVX2
// twin that needs them is its SSSE3 one.
#if defined(__EMSCRIPTEN__)
#define ZED_WIDE_VECTORS 0
#else
#define ZED_WIDE_VECTORS 1
#endif

namespace zed::simd {

// Sixteen bytes from anywhere, and to anywhere: no alignment is assumed.
ZED_SSE2 inline __m128i Load(const uint8_t* in) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(in)); }
ZED_SSE2 inline void Store(__m128i v, uint8_t* out) { _mm_storeu_si128(reinterpret_cast<__m128i*>(out), v); }
// Sixteen bytes from a 16-byte boundary (a table declared alignas(16)): without AVX, only such a
// load lets a shuffle take its operand straight from memory.
ZED_SSE2 inline __m128i LoadAligned(const uint8_t* in) { return _mm_load_si128(reinterpret_cast<const __m128i*>(in)); }

// `value` in every byte.
ZED_SSE2 inline __m128i All(int value) { return _mm_set1_epi8(static_cast<char>(value)); }

// All ones in the bytes equal to `value`.
ZED_SSE2 inline __m128i Equal(__m128i x, int value) { return _mm_cmpeq_epi8(x, All(value)); }

// All ones in the bytes where lo <= x <= hi, as unsigned bytes: x - lo is at most hi - lo.
ZED_SSE2 inline __m128i InRange(__m128i x, int lo, int hi) {
  const __m128i above_lo = _mm_sub_epi8(x, All(lo));
  return _mm_cmpeq_epi8(_mm_min_epu8(above_lo, All(hi - lo)), above_lo);
}

// All ones in the bytes where x >= k, as unsigned bytes.
ZED_SSE2 inline __m128i AtLeast(__m128i x, int k) { return _mm_cmpeq_epi8(_mm_max_epu8(x, All(k)), x); }

// Bit j set where byte j of `mask` has its top bit set.
ZED_SSE2 inline uint32_t Bits(__m128i mask) { return static_cast<uint32_t>(_mm_movemask_epi8(mask)); }

// The inverse of Bits: all ones in byte j where bit j of `bits` is set (bits 0-15).
ZED_SSE2 inline __m128i MaskOf(uint32_t bits) {
  __m128i m = _mm_cvtsi32_si128(static_cast<int>(bits));
  m = _mm_unpacklo_epi8(m, m);   // bits 0-7 twice, bits 8-15 twice
  m = _mm_unpacklo_epi16(m, m);  // each four times
  m = _mm_unpacklo_epi32(m, m);  // bits 0-7 in bytes 0-7, bits 8-15 in bytes 8-15
  const __m128i bit = _mm_set_epi8(-128, 64, 32, 16, 8, 4, 2, 1, -128, 64, 32, 16, 8, 4, 2, 1);
  return _mm_cmpeq_epi8(_mm_and_si128(m, bit), bit);
}

// The same in one shuffle, for the SSSE3 twins.
ZED_SSSE3 inline __m128i MaskOfSsse3(uint32_t bits) {
  const __m128i spread = _mm_shuffle_epi8(_mm_cvtsi32_si128(static_cast<int>(bits)),
                                          _mm_set_epi8(1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0));
  const __m128i bit = _mm_set_epi8(-128, 64, 32, 16, 8, 4, 2, 1, -128, 64, 32, 16, 8, 4, 2, 1);
  return _mm_cmpeq_epi8(_mm_and_si128(spread, bit), bit);
}

// All ones in the bytes that are Shift_JIS lead bytes, 0x81-0x9F or 0xE0-0xFC, as IsSjisLead:
// XOR 0x20 makes the two ranges one, 0xA1-0xDC.
ZED_SSE2 inline __m128i SjisLeads(__m128i x) { return InRange(_mm_xor_si128(x, All(0x20)), 0xA1, 0xDC); }

// All ones in the bytes that are half-width katakana, 0xA1-0xDF, as IsHalfWidthKana.
ZED_SSE2 inline __m128i HalfWidthKana(__m128i x) { return InRange(x, 0xA1, 0xDF); }

#if ZED_WIDE_VECTORS
// The same tests on 32-byte vectors, for the AVX2 twins.
ZED_AVX2 inline __m256i All256(int value) { return _mm256_set1_epi8(static_cast<char>(value)); }
ZED_AVX2 inline __m256i InRange256(__m256i x, int lo, int hi) {
  const __m256i above_lo = _mm256_sub_epi8(x, All256(lo));
  return _mm256_cmpeq_epi8(_mm256_min_epu8(above_lo, All256(hi - lo)), above_lo);
}
ZED_AVX2 inline uint32_t Bits256(__m256i mask) { return static_cast<uint32_t>(_mm256_movemask_epi8(mask)); }
// The bytes of `yes` where `mask` is all ones, those of `no` where it is 0. Not
// _mm256_blendv_epi8: GCC 12 folds that into a sign test of plain char, which -funsigned-char
// makes never true.
ZED_AVX2 inline __m256i Select256(__m256i mask, __m256i yes, __m256i no) {
  return _mm256_or_si256(_mm256_and_si256(mask, yes), _mm256_andnot_si256(mask, no));
}
// All ones in byte j where bit j of `bits` is set (bits 0-31), as MaskOfSsse3.
ZED_AVX2 inline __m256i MaskOf256(uint32_t bits) {
  const __m256i spread = _mm256_shuffle_epi8(_mm256_set1_epi32(static_cast<int>(bits)),
                                             _mm256_set_epi8(3, 3, 3, 3, 3, 3, 3, 3, 2, 2, 2, 2, 2, 2, 2, 2,
                                                             1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0));
  const __m256i bit = _mm256_set1_epi64x(static_cast<long long>(0x8040201008040201ULL));
  return _mm256_cmpeq_epi8(_mm256_and_si256(spread, bit), bit);
}
#endif

}  // namespace zed::simd
