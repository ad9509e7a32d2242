#include "frame/cpu.h"

#include <atomic>

#if defined(__i386__) || defined(__x86_64__)
#include <cpuid.h>
#endif


namespace zed {
namespace {

CpuFeatures Detect() noexcept {
  CpuFeatures f;
#if defined(__i386__) || defined(__x86_64__)
  unsigned a, b, c, d;
  if (!__get_cpuid(1, &a, &b, &c, &d)) return f;
  f.sse2 = (d & bit_SSE2) != 0;
  f.ssse3 = (c & bit_SSSE3) != 0;
  const bool os_saves_avx = (c & bit_OSXSAVE) != 0 && (c & bit_AVX) != 0;
  if (os_saves_avx) {
    unsigned lo, hi;
    __asm__("xgetbv" : "=a"(lo), "=d"(hi) : "c"(0));
    if ((lo & 6) == 6 && __get_cpuid_count(7, 0, &a, &b, &c, &d)) f.avx2 = (b & bit_AVX2) != 0;
  }
#elif defined(__EMSCRIPTEN__) && defined(__wasm_simd128__)
  // WebAssembly (the web playground): emscripten carries SSE2 and SSSE3 over to its SIMD.
  f.sse2 = true;
#if defined(__SSSE3__)
  f.ssse3 = true;
#endif
#endif
  return f;
}

// The answer as bits, with kKnown set once it has been asked. Threads that get here first all
// compute the same bits and store them, so no guard is needed. (A function-local static would
// bring in the threads runtime for its guard, and that runtime takes a TLS index at every load
// which no unload gives back.)
constexpr unsigned kKnown = 1, kSse2 = 2, kSsse3 = 4, kAvx2 = 8;
std::atomic<unsigned> g_cpu{0};

constexpr CpuFeatures FromBits(unsigned bits) { return {(bits & kSse2) != 0, (bits & kSsse3) != 0, (bits & kAvx2) != 0}; }
// Every answer there can be, indexed by the bits above kKnown.
constexpr CpuFeatures FeaturesTable[8] = {FromBits(0),  FromBits(2),  FromBits(4),  FromBits(6),
                                           FromBits(8),  FromBits(10), FromBits(12), FromBits(14)};

std::atomic<SimdLevel> g_highest{SimdLevel::kAvx2};

SimdLevel Offered(const CpuFeatures& f) {
  return f.avx2 && f.ssse3 && f.sse2 ? SimdLevel::kAvx2
         : f.ssse3 && f.sse2         ? SimdLevel::kSsse3
         : f.sse2                    ? SimdLevel::kSse2
                                     : SimdLevel::kPlain;
}

constexpr const char* LevelNameTable[] = {"plain", "sse2", "ssse3", "avx2"};

}  // namespace

const CpuFeatures& Cpu() noexcept {
  unsigned bits = g_cpu.load(std::memory_order_acquire);
  if (bits == 0) {
    const CpuFeatures f = Detect();
    bits = kKnown | (f.sse2 ? kSse2 : 0u) | (f.ssse3 ? kSsse3 : 0u) | (f.avx2 ? kAvx2 : 0u);
    g_cpu.store(bits, std::memory_order_release);
  }
  return FeaturesTable[bits >> 1];
}

namespace cpu_detail {
SimdLevel FirstSimd() noexcept {
  const SimdLevel offered = Offered(Cpu());
  const SimdLevel highest = g_highest.load(std::memory_order_relaxed);
  const SimdLevel level = highest < offered ? highest : offered;
  simd_level.store(static_cast<uint8_t>(level), std::memory_order_relaxed);
  return level;
}
}  // namespace cpu_detail

void SetHighestSimdForTesting(SimdLevel highest) noexcept {
  g_highest.store(highest, std::memory_order_relaxed);
  cpu_detail::FirstSimd();
}

bool SimdLevelNamed(std::string_view name, SimdLevel& level) noexcept {
  for (uint8_t k = 0; k < 4; ++k) {
    if (name == LevelNameTable[k]) {
      level = static_cast<SimdLevel>(k);
      return true;
    }
  }
  return false;
}

const char* SimdLevelName(SimdLevel level) noexcept { return LevelNameTable[static_cast<uint8_t>(level) & 3]; }

}  // namespace zed
