// What the processor offers beyond the i686 baseline, asked once, and the one choice every fast
// path is made by.
//
// Every byte function Foo has a plain loop, FooPlain, one unit at a time: the reference for
// what the bytes must be and the way on any i686 processor. Its fast twins are named for the
// instruction set they need (FooSse2, FooSsse3, FooAvx2), each compiled for that set alone (a
// target attribute, see frame/simd.h), so the plug-in still runs everywhere. Foo itself only
// chooses: the highest twin it has at or below Simd(), or the plain loop.
#pragma once

#include <atomic>
#include <cstdint>
#include <string_view>

namespace zed {

struct CpuFeatures {
  bool sse2 = false;
  bool ssse3 = false;
  bool avx2 = false;  // with the operating system saving the AVX registers
};

// Detected at the first call; later calls read the same answer. Safe from any thread.
const CpuFeatures& Cpu() noexcept;

// The instruction-set levels a fast twin may need, each including the ones before it.
enum class SimdLevel : uint8_t { kPlain, kSse2, kSsse3, kAvx2 };

namespace cpu_detail {
// The level Simd() answers, or kUnknown before the processor has been asked.
inline constexpr uint8_t kUnknown = 0xFF;
inline std::atomic<uint8_t> simd_level{kUnknown};
SimdLevel FirstSimd() noexcept;
}  // namespace cpu_detail

// The level every function chooses its twin by: the highest the processor offers, or lower
// when a test has set a lower ceiling. One load, since every call of every function asks.
inline SimdLevel Simd() noexcept {
  const uint8_t level = cpu_detail::simd_level.load(std::memory_order_relaxed);
  return level != cpu_detail::kUnknown ? static_cast<SimdLevel>(level) : cpu_detail::FirstSimd();
}

// Tests, fuzzers and benchmarks set the highest level allowed, to run each twin (kPlain: the
// plain loops alone). The shipped plug-in never calls it.
void SetHighestSimdForTesting(SimdLevel highest) noexcept;

// "plain", "sse2", "ssse3", "avx2"; false for any other name.
bool SimdLevelNamed(std::string_view name, SimdLevel& level) noexcept;
const char* SimdLevelName(SimdLevel level) noexcept;

}  // namespace zed
