// The main() of every unit-test program. ZED_PLAIN_LOOPS=1 runs the whole program on the plain
// loops, so that every test holds both twins, fast and plain, to the same expectations.
#include <gtest/gtest.h>

#include <cstdlib>

#include "frame/fast_paths.h"

int main(int argc, char** argv) {
  const char* plain = std::getenv("ZED_PLAIN_LOOPS");
  if (plain != nullptr && plain[0] == '1') zed::SetFastPathsForTesting(false);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
