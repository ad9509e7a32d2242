// What the processor offers beyond the i686 baseline, asked once. Code that uses an extension
// is compiled for it alone (a target attribute on the function) and chosen at run time, so the
// plug-in still runs on any i686 processor.
#pragma once

namespace zed {

struct CpuFeatures {
  bool sse2 = false;
  bool ssse3 = false;
  bool avx2 = false;  // with the operating system saving the AVX registers
};

// Detected at the first call; later calls read the same answer. Safe from any thread.
const CpuFeatures& Cpu() noexcept;

}  // namespace zed
