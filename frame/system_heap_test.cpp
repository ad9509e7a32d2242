#include "frame/system_heap.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "frame/work_buffer.h"

namespace zed {
namespace {

TEST(SystemHeap, SmallBlocksAreExact) {
  SystemHeap heap;
  void* block = heap.Resize(nullptr, 1024);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(SystemHeap::UsableSize(block), 1024u);
  block = heap.Resize(block, 2048);
  EXPECT_EQ(SystemHeap::UsableSize(block), 2048u);
  heap.Free(block);
  heap.Free(nullptr);
}

TEST(SystemHeap, LargeBlocksAnswerLaterStepsFromHeadroom) {
  SystemHeap heap;
  void* block = heap.Resize(nullptr, 1 << 20);
  ASSERT_NE(block, nullptr);
  const uint32_t usable = SystemHeap::UsableSize(block);
  EXPECT_EQ(usable, (1u << 20) + (1u << 19));
  std::memset(block, 0x5A, 1 << 20);
  void* same = heap.Resize(block, usable);
  EXPECT_EQ(same, block);
  void* grown = heap.Resize(block, usable + 1);
  ASSERT_NE(grown, nullptr);
  EXPECT_GT(SystemHeap::UsableSize(grown), usable);
  EXPECT_EQ(static_cast<uint8_t*>(grown)[(1 << 20) - 1], 0x5A);
  heap.Free(grown);
}

TEST(SystemHeap, SizeBeyondTheAddressSpaceFailsAndKeepsTheBlock) {
  if (sizeof(void*) > 4) GTEST_SKIP() << "a 4 GiB block fits a 64-bit address space";
  SystemHeap heap;
  void* block = heap.Resize(nullptr, 1024);
  ASSERT_NE(block, nullptr);
  static_cast<uint8_t*>(block)[0] = 7;
  EXPECT_EQ(heap.Resize(block, UINT32_MAX), nullptr);
  EXPECT_EQ(static_cast<uint8_t*>(block)[0], 7);
  heap.Free(block);
}

TEST(SystemHeap, WorkBufferSeesTheSameSteps) {
  SystemHeap heap;
  WorkBuffer out(heap);
  for (uint32_t i = 0; i < 300000; ++i) {
    ASSERT_TRUE(out.Reserve(2));
    out.Put(static_cast<uint8_t>(i));
    ASSERT_EQ(out.Capacity() % 1024, 0u);
    ASSERT_LT(out.Capacity() - out.Size(), 1024u + 2);
  }
  for (uint32_t i = 0; i < 300000; ++i) ASSERT_EQ(out.Data()[i], static_cast<uint8_t>(i));
}

}  // namespace
}  // namespace zed
