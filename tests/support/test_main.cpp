// The main() of every unit-test program. ZED_SIMD (plain, sse2, ssse3 or avx2) sets the highest
// instruction-set level any function may choose, so that every test holds each level's twins
// to the same expectations; unset, the processor's own highest level runs.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "frame/cpu.h"

int main(int argc, char** argv) {
  if (const char* name = std::getenv("ZED_SIMD"); name != nullptr && name[0] != '\0') {
    zed::SimdLevel level;
    if (!zed::SimdLevelNamed(name, level)) {
      std::fprintf(stderr, "ZED_SIMD=%s: not one of plain, sse2, ssse3, avx2\n", name);
      return 2;
    }
    zed::SetHighestSimdForTesting(level);
  }
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
