#include "frame/byte_copy.h"

#include <cstddef>
#include <cstdint>

#include "frame/cpu.h"
#include "frame/simd.h"

// This file is compiled with -fno-tree-loop-distribute-patterns (frame/CMakeLists.txt): without
// it the compiler may turn these loops back into a call of memcpy, which in the DLL is this copy.

namespace zed {
namespace {

// From here on the string move is faster than the loops.
constexpr size_t kLongFrom = 4096;

// One word from anywhere and to anywhere; each compiles to one move.
template <class Word>
Word LoadWord(const uint8_t* p) {
  Word w;
  __builtin_memcpy(&w, p, sizeof w);
  return w;
}
template <class Word>
void StoreWord(uint8_t* p, Word w) {
  __builtin_memcpy(p, &w, sizeof w);
}

// Fewer than 8 bytes: two words that overlap in the middle, or single bytes.
void CopyShort(uint8_t* to, const uint8_t* from, size_t count) {
  if (count >= 4) {
    const auto head = LoadWord<uint32_t>(from), tail = LoadWord<uint32_t>(from + count - 4);
    StoreWord(to, head);
    StoreWord(to + count - 4, tail);
    return;
  }
  for (size_t i = 0; i < count; ++i) to[i] = from[i];
}

// 16 bytes and more: 16-byte blocks, the last one ending at the last byte (it may overlap the
// block before, which writes the same bytes again).
ZED_SSE2 void CopySse2(uint8_t* to, const uint8_t* from, size_t count) {
  const __m128i last = simd::Load(from + count - 16);
  for (size_t i = 0; i + 16 < count; i += 16) simd::Store(simd::Load(from + i), to + i);
  simd::Store(last, to + count - 16);
}

// Any processor: 4-byte words, the last one ending at the last byte.
void CopyWords(uint8_t* to, const uint8_t* from, size_t count) {
  const auto last = LoadWord<uint32_t>(from + count - 4);
  for (size_t i = 0; i + 4 < count; i += 4) StoreWord(to + i, LoadWord<uint32_t>(from + i));
  StoreWord(to + count - 4, last);
}

// Long copies: the processor's string move, which from a few KiB on beats any loop here (under
// Wine about twice a 16-byte loop at 64-256 KiB), then the last word again, ending at the last
// byte.
void CopyLong(uint8_t* to, const uint8_t* from, size_t count) {
  const auto last = LoadWord<uint32_t>(from + count - 4);
#if defined(__i386__) || defined(__x86_64__)
  uint8_t* t = to;
  const uint8_t* f = from;
  size_t words = count / 4;
  __asm__ volatile("rep movsl" : "+D"(t), "+S"(f), "+c"(words) : : "memory");
#else
  CopyWords(to, from, count);
#endif
  StoreWord(to + count - 4, last);
}

}  // namespace

void CopyBytes(void* to, const void* from, size_t count) noexcept {
  auto* t = static_cast<uint8_t*>(to);
  const auto* f = static_cast<const uint8_t*>(from);
  if (count < 8) return CopyShort(t, f, count);
  if (count < 16) {
    // Four words: the first two and the last two, overlapping in the middle.
    const auto a = LoadWord<uint32_t>(f), b = LoadWord<uint32_t>(f + 4);
    const auto c = LoadWord<uint32_t>(f + count - 8), d = LoadWord<uint32_t>(f + count - 4);
    StoreWord(t, a);
    StoreWord(t + 4, b);
    StoreWord(t + count - 8, c);
    StoreWord(t + count - 4, d);
    return;
  }
  if (count >= kLongFrom) return CopyLong(t, f, count);
  if (Simd() >= SimdLevel::kSse2) return CopySse2(t, f, count);
  CopyWords(t, f, count);
}

}  // namespace zed
