#include "frame/cpu.h"

#include <atomic>

#if defined(__i386__) || defined(__x86_64__)
#include <cpuid.h>
#endif

#include "frame/fast_paths.h"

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

std::atomic<bool> g_fast_paths{true};

}  // namespace

const CpuFeatures& Cpu() noexcept {
  // Every thread that gets here first computes the same answer; the guard makes that once.
  static const CpuFeatures features = Detect();
  return features;
}

bool FastPathsEnabled() noexcept { return g_fast_paths.load(std::memory_order_relaxed); }
void SetFastPathsForTesting(bool enabled) noexcept { g_fast_paths.store(enabled, std::memory_order_relaxed); }

}  // namespace zed
