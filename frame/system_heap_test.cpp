/*
 * Checks the block sizes, addresses and kept memory of SystemHeap, partly by calling Resize
 * directly and partly through a WorkBuffer filled in small units. GrowTo writes a byte pattern and
 * collects the addresses the storage had, and PatternHolds reads the pattern back, so a move that
 * loses bytes shows. The kept block is shared by the whole process, so the tests that depend on it
 * start with DropKept. Their inner scopes end a buffer's life before the kept sizes are read.
 */
#include "frame/system_heap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <set>

#include "frame/work_buffer.h"

namespace zed {
namespace {

// Grows a work buffer to `bytes` in units of up to 1000 bytes, writing a pattern; returns the
// distinct addresses its storage had once it was well past the large-block size.
std::set<const void*> GrowTo(WorkBuffer& out, uint32_t bytes) {
  std::set<const void*> large_addresses;
  uint8_t unit[1000];
  while (out.Size() < bytes) {
    const uint32_t n = std::min<uint32_t>(1000, bytes - out.Size());
    if (!out.Reserve(n)) {
      ADD_FAILURE() << "growth failed at " << out.Size();
      break;
    }
    // Offset i holds i * 7 modulo 256, so offset 1000 holds 88. As 7 is odd, the values repeat
    // only every 256 bytes.
    for (uint32_t k = 0; k < n; ++k) unit[k] = static_cast<uint8_t>((out.Size() + k) * 7);
    out.Put(unit, n);
    // Taken after Reserve, which may move the storage, and only from 512 KiB on, clear of the
    // blocks from the C runtime.
    if (out.Capacity() >= 2 * SystemHeap::kLargeFrom) large_addresses.insert(out.Data());
  }
  return large_addresses;
}

bool PatternHolds(const WorkBuffer& out) {
  for (uint32_t i = 0; i < out.Size(); ++i)
    if (out.Data()[i] != static_cast<uint8_t>(i * 7)) return false;
  return true;
}

TEST(SystemHeap, SmallBlocksAreExactAndMidSizedOnesCarryHeadroom) {
  SystemHeap heap;
  void* block = heap.Resize(nullptr, 1024);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(SystemHeap::UsableSize(block), 1024u);
  block = heap.Resize(block, 2048);
  EXPECT_EQ(SystemHeap::UsableSize(block), 2048u);
  // 128 KiB plus half is 192 KiB, and the request is below kLargeFrom, so the C runtime still
  // serves it.
  block = heap.Resize(block, 128 * 1024);
  EXPECT_EQ(SystemHeap::UsableSize(block), 192u * 1024);
  void* same = heap.Resize(block, 192 * 1024);
  EXPECT_EQ(same, block);
  heap.Free(block);
  heap.Free(nullptr);
}

TEST(SystemHeap, WorkBufferSeesTheSameStepsAndKeepsItsContents) {
  SystemHeap heap;
  WorkBuffer out(heap);
  // Enough bytes to pass both 4 KiB and 256 KiB, so the contents also survive the copy from a
  // runtime block into a large one.
  for (uint32_t i = 0; i < 3'000'000; ++i) {
    ASSERT_TRUE(out.Reserve(2));
    out.Put(static_cast<uint8_t>(i * 7));
    ASSERT_EQ(out.Capacity(), (i + 2 + 1023) / 1024 * 1024) << i;  // exactly the rule's steps
  }
  EXPECT_TRUE(PatternHolds(out));
}

TEST(SystemHeap, LargeBlocksGrowWhereTheyAre) {
  SystemHeap::DropKept();
  SystemHeap heap;
  WorkBuffer out(heap);
  // From 1 MiB to 40 MiB the block moves at most once (when it outgrows its first reservation).
  const std::set<const void*> addresses = GrowTo(out, 40u << 20);
  EXPECT_LE(addresses.size(), 2u);
  EXPECT_TRUE(PatternHolds(out));
}

TEST(SystemHeap, ALargeBlockIsKeptForTheNextCall) {
  SystemHeap::DropKept();
  SystemHeap heap;
  const void* first;
  {
    WorkBuffer out(heap);
    const auto addresses = GrowTo(out, 8u << 20);
    // The set is ordered by address, not by time, so its first element is the kept block for
    // certain only when it is alone.
    ASSERT_EQ(addresses.size(), 1u);
    first = *addresses.begin();
  }
  EXPECT_GE(SystemHeap::KeptBytes(), 8u << 20);
  {
    WorkBuffer out(heap);
    const auto addresses = GrowTo(out, 4u << 20);
    ASSERT_EQ(addresses.size(), 1u);
    EXPECT_EQ(*addresses.begin(), first);  // the kept block, already written once
    EXPECT_EQ(SystemHeap::KeptBytes(), 0u);
    EXPECT_TRUE(PatternHolds(out));
  }
  // Not 8 MiB: taking the kept block resets its usable size to what the new request needs plus
  // headroom, and it grows again from there.
  EXPECT_GE(SystemHeap::KeptBytes(), 4u << 20);
  SystemHeap::DropKept();
  EXPECT_EQ(SystemHeap::KeptBytes(), 0u);
}

TEST(SystemHeap, TheKeptBlockHoldsNoMoreAddressSpaceThanTheLimit) {
  // In the last size, header and bytes still fit the first 64 MiB, where GrowInPlace cuts the
  // headroom off.
  for (uint32_t bytes : {1u << 20, 40u << 20, (64u << 20) - 4096}) {
    SystemHeap::DropKept();
    SystemHeap heap;
    {
      WorkBuffer out(heap);
      GrowTo(out, bytes);
    }
    EXPECT_GE(SystemHeap::KeptBytes(), bytes) << bytes;
    EXPECT_LE(SystemHeap::KeptAddressSpace(), SystemHeap::kKeptAtMost) << bytes;
  }
  SystemHeap::DropKept();
  EXPECT_EQ(SystemHeap::KeptAddressSpace(), 0u);
}

TEST(SystemHeap, TheKeptBlockGrowsPastTheLimit) {
  SystemHeap::DropKept();
  SystemHeap heap;
  const void* first;
  {
    WorkBuffer out(heap);
    first = *GrowTo(out, 2u << 20).begin();
  }
  ASSERT_GT(SystemHeap::KeptBytes(), 0u);
  {
    // The kept block is taken, and when it outgrows its 64 MiB the address space right after it
    // (given back when it was kept) is reserved again where it is still free; otherwise the block
    // moves once.
    WorkBuffer out(heap);
    const auto addresses = GrowTo(out, 100u << 20);
    EXPECT_LE(addresses.size(), 2u);
    EXPECT_TRUE(addresses.count(first));
    EXPECT_TRUE(PatternHolds(out));
  }
  // Only its first 64 MiB are kept.
  EXPECT_EQ(SystemHeap::KeptBytes(), SystemHeap::kKeptAtMost);
  // Keep cuts the usable size to 64 MiB less the 16-byte header, and KeptBytes adds the header
  // back, so both figures match exactly.
  EXPECT_EQ(SystemHeap::KeptAddressSpace(), SystemHeap::kKeptAtMost);
}

TEST(SystemHeap, ABlockAboveTheLimitKeepsItsFirst64MiBAndTheNextCallReusesThem) {
  // With the 16-byte header, the first size is one byte more than 64 MiB.
  for (uint32_t bytes : {(64u << 20) - 15, 70u << 20, 200u << 20}) {
    SystemHeap::DropKept();
    SystemHeap heap;
    const void* first;
    {
      WorkBuffer out(heap);
      first = *GrowTo(out, bytes).begin();
    }
    EXPECT_EQ(SystemHeap::KeptBytes(), SystemHeap::kKeptAtMost) << bytes;
    EXPECT_EQ(SystemHeap::KeptAddressSpace(), SystemHeap::kKeptAtMost) << bytes;
    {
      WorkBuffer out(heap);
      const auto addresses = GrowTo(out, bytes);
      EXPECT_TRUE(addresses.count(first)) << bytes;
      EXPECT_TRUE(PatternHolds(out)) << bytes;
    }
    EXPECT_LE(SystemHeap::KeptAddressSpace(), SystemHeap::kKeptAtMost) << bytes;
  }
  SystemHeap::DropKept();
  EXPECT_EQ(SystemHeap::KeptAddressSpace(), 0u);
}

TEST(SystemHeap, SizeBeyondTheAddressSpaceFailsAndKeepsTheBlock) {
  if (sizeof(void*) > 4) GTEST_SKIP() << "a 4 GiB block fits a 64-bit address space";
  SystemHeap heap;
  void* block = heap.Resize(nullptr, 1024);
  ASSERT_NE(block, nullptr);
  static_cast<uint8_t*>(block)[0] = 7;
  EXPECT_EQ(heap.Resize(block, UINT32_MAX), nullptr);
  EXPECT_EQ(static_cast<uint8_t*>(block)[0], 7);
  void* large = heap.Resize(block, 2u << 20);
  ASSERT_NE(large, nullptr);
  // Size and header still fit in 32 bits here, but even the smallest reservation tried adds 1 MiB
  // and does not.
  EXPECT_EQ(heap.Resize(large, UINT32_MAX - 4096), nullptr);
  EXPECT_EQ(static_cast<uint8_t*>(large)[0], 7);
  heap.Free(large);
}

}  // namespace
}  // namespace zed
