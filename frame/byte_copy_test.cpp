#include "frame/byte_copy.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace zed {
namespace {

// Every count up to a few blocks, from every alignment to every alignment: the bytes land where
// memcpy would put them and nothing around the target changes. The source ends at the end of
// its allocation, so the sanitizer build catches a read past it.
TEST(CopyBytes, CopiesEveryCountAtEveryAlignmentAndNothingElse) {
  constexpr size_t kMost = 80;
  for (size_t count = 0; count <= kMost; ++count) {
    for (size_t from_at = 0; from_at < 16; ++from_at) {
      std::vector<uint8_t> source(from_at + count);
      for (size_t i = 0; i < source.size(); ++i) source[i] = static_cast<uint8_t>(i * 7 + count + 1);
      for (size_t to_at = 0; to_at < 16; ++to_at) {
        std::vector<uint8_t> target(to_at + count + 16, 0xEE), expected = target;
        for (size_t i = 0; i < count; ++i) expected[to_at + i] = source[from_at + i];
        CopyBytes(target.data() + to_at, source.data() + from_at, count);
        ASSERT_EQ(target, expected) << "count " << count << " from +" << from_at << " to +" << to_at;
      }
    }
  }
}

// Long copies take another way from 4 KiB on: counts around that edge and a large one, each
// with every remainder of a word, at odd addresses.
TEST(CopyBytes, CopiesLongBlocksWithEveryRemainder) {
  for (size_t base : {size_t{4088}, size_t{4096}, size_t{(1u << 20) + 8}}) {
    for (size_t count = base; count < base + 8; ++count) {
      std::vector<uint8_t> source(count + 1), target(count + 3 + 16, 0);
      for (size_t i = 0; i < source.size(); ++i) source[i] = static_cast<uint8_t>(i ^ (i >> 8));
      CopyBytes(target.data() + 3, source.data() + 1, count);
      ASSERT_TRUE(std::equal(source.begin() + 1, source.end(), target.begin() + 3)) << "count " << count;
      EXPECT_EQ(target[0] | target[1] | target[2], 0);
      EXPECT_TRUE(std::all_of(target.begin() + 3 + count, target.end(), [](uint8_t b) { return b == 0; }));
    }
  }
}

}  // namespace
}  // namespace zed
