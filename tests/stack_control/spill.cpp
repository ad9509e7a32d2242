// A function that keeps SSE values in stack slots, compiled twice by the build check: as every
// object of the plug-in is (it must realign its frame) and assuming a 16-byte aligned stack (the
// check must find its aligned stack accesses), so that the check is seen to catch what it is for.
#include <emmintrin.h>

void Sink(__m128i* values);

__m128i Spill(__m128i a) {
  __m128i values[2] = {a, _mm_add_epi8(a, a)};
  Sink(values);
  return _mm_and_si128(values[0], values[1]);
}
