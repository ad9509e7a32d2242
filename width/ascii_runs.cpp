#include <emmintrin.h>

#include <cstddef>
#include <cstdint>

#include "width/width_fast.h"

namespace zed {

__attribute__((target("sse2"))) size_t CopyAsciiSse2(const uint8_t* from, size_t limit,
                                                     uint8_t* to) {
  size_t k = 0;
  while (limit - k >= 16) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + k));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + k), x);
    // The top bit of each byte: set for 0x80 and above.
    const unsigned high = static_cast<unsigned>(_mm_movemask_epi8(x));
    if (high != 0) return k + static_cast<size_t>(__builtin_ctz(high));
    k += 16;
  }
  return k;
}

}  // namespace zed
