// How every benchmark here times a call, the same in zedbench under Wine and in the native
// peers: one warm-up call, then the median of several samples, each a batch of calls that
// lasts long enough for the clock's resolution not to count.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace zed::bench {

struct Timing {
  double first = 0;   // the first call, reported beside the repeated ones
  double median = 0;  // seconds per call
  double min = 0;
  uint32_t batch = 1;
  uint32_t samples = 0;
};

// A sample lasts at least this long.
inline constexpr double kSampleSeconds = 0.002;

// From this input size on, each sample is one call, its result released before the next call
// as a host converting file after file releases the last file's result. A batch would hold
// every result of the sample at once and so meet fresh memory at every call but the first.
inline constexpr uint64_t kOneCallFrom = 64u << 10;

// Fewer samples for the large sizes, whose single calls are long.
inline uint32_t SampleCount(uint64_t bytes) { return bytes >= (32u << 20) ? 5 : bytes >= (1u << 20) ? 15 : 31; }

inline uint32_t BatchFor(double seconds_per_call) {
  const double n = std::ceil(kSampleSeconds / std::max(seconds_per_call, 1e-9));
  return static_cast<uint32_t>(std::clamp(n, 1.0, 100000.0));
}

// Times `run` (one call) on an input of `bytes`; `after_sample` runs outside the timed region
// after the warm-up and after each sample (releasing results, as a host does later). `clock`
// gives seconds.
template <typename Clock, typename Run, typename After>
Timing Measure(Clock clock, uint64_t bytes, double first, Run run, After after_sample) {
  Timing t;
  t.first = first;
  double start = clock();
  run();
  const double warm = clock() - start;
  after_sample();
  t.batch = bytes >= kOneCallFrom ? 1 : BatchFor(warm);
  t.samples = SampleCount(bytes);
  std::vector<double> per_call;
  for (uint32_t s = 0; s < t.samples; ++s) {
    start = clock();
    for (uint32_t k = 0; k < t.batch; ++k) run();
    per_call.push_back((clock() - start) / t.batch);
    after_sample();
  }
  std::sort(per_call.begin(), per_call.end());
  t.median = per_call[per_call.size() / 2];
  t.min = per_call.front();
  return t;
}

// Keeps the compiler from dropping work whose result nothing reads.
inline void Escape(const void* p) { asm volatile("" : : "r"(p) : "memory"); }

// A byte-copy loop as a plain loop compiles: no vector code, no call to memcpy.
__attribute__((noinline, optimize("no-tree-vectorize", "no-tree-loop-distribute-patterns"))) inline void ByteLoop(
    uint8_t* to, const uint8_t* from, size_t n) {
  for (size_t i = 0; i < n; ++i) to[i] = from[i];
}

}  // namespace zed::bench
