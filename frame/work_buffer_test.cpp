#include "frame/work_buffer.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "frame/cpu.h"
#include "frame/first_block_heap.h"

#include "tests/support/test_heap.h"

namespace zed {
namespace {

using testing::TestHeap;

// Writes `units` units of `per_unit` bytes each under reserve `reserve`; false at the first
// failed growth.
bool WriteUnits(WorkBuffer& out, uint32_t units, uint32_t reserve, uint32_t per_unit) {
  for (uint32_t u = 0; u < units; ++u) {
    if (!out.Reserve(reserve)) return false;
    for (uint32_t k = 0; k < per_unit; ++k) out.Put(static_cast<uint8_t>(u + k));
  }
  return true;
}

TEST(WorkBuffer, StartsEmptyAndAllocatesNothingForNoUnits) {
  TestHeap heap;
  {
    WorkBuffer out(heap);
    EXPECT_EQ(out.Data(), nullptr);
    EXPECT_EQ(out.Size(), 0u);
    EXPECT_EQ(out.Capacity(), 0u);
  }
  EXPECT_EQ(heap.resizes(), 0u);
}

TEST(WorkBuffer, GrowsInSteps) {
  struct Case {
    uint32_t units, reserve, per_unit;
    std::vector<uint32_t> sizes;
  };
  const Case cases[] = {
      {1, 2, 1, {1024}},
      {1023, 2, 1, {1024}},           // the 1023rd unit still finds 2 bytes of room
      {1024, 2, 1, {1024, 2048}},     // the 1024th finds 1: a second step
      {512, 2, 2, {1024}},            // 512 two-byte units fill the first block exactly
      {513, 2, 2, {1024, 2048}},
      {3000, 2, 1, {1024, 2048, 3072}},
      {205, 5, 5, {1024, 2048}},      // 204 five-byte units leave 4 bytes: the 205th grows
  };
  for (const Case& c : cases) {
    TestHeap heap;
    WorkBuffer out(heap);
    ASSERT_TRUE(WriteUnits(out, c.units, c.reserve, c.per_unit));
    EXPECT_EQ(heap.sizes(), c.sizes) << c.units << " units of " << c.per_unit;
    EXPECT_EQ(out.Size(), c.units * c.per_unit);
  }
}

TEST(WorkBuffer, KeepsContentsAcrossSteps) {
  TestHeap heap;
  WorkBuffer out(heap);
  ASSERT_TRUE(WriteUnits(out, 5000, 2, 1));
  for (uint32_t i = 0; i < 5000; ++i) ASSERT_EQ(out.Data()[i], static_cast<uint8_t>(i)) << i;
}

TEST(WorkBuffer, FailedResizeKeepsTheOldBlock) {
  for (uint32_t fail_at = 1; fail_at <= 3; ++fail_at) {
    TestHeap heap(fail_at);
    {
      WorkBuffer out(heap);
      EXPECT_FALSE(WriteUnits(out, 4000, 2, 1));
      EXPECT_EQ(out.Capacity(), (fail_at - 1) * 1024u);
      const uint32_t written_before[] = {0, 0, 1023, 2047};  // one-byte units, reserve 2
      EXPECT_EQ(out.Size(), written_before[fail_at]);
      for (uint32_t i = 0; i < out.Size(); ++i) ASSERT_EQ(out.Data()[i], static_cast<uint8_t>(i));
    }
    EXPECT_EQ(heap.live_blocks(), 0u);
    EXPECT_EQ(heap.resizes(), fail_at);
  }
}

TEST(WorkBuffer, UnitsThatFitNeverCrossAGrowthStep) {
  // Running UnitsThatFit units unchecked, then checking again, grows at the same units as a
  // check before every unit.
  for (uint32_t reserve : {2u, 3u, 5u, 6u}) {
    TestHeap checked_heap, batched_heap;
    WorkBuffer checked(checked_heap), batched(batched_heap);
    uint32_t units = 0;
    std::vector<uint32_t> batched_growth_at, checked_growth_at;
    while (units < 3000) {
      uint32_t fit = batched.UnitsThatFit(reserve);
      if (fit == 0) {
        ASSERT_TRUE(batched.Reserve(reserve));
        batched_growth_at.push_back(units);
        fit = 1;
      }
      for (uint32_t k = 0; k < fit && units < 3000; ++k, ++units) {
        for (uint32_t b = 0; b < reserve; ++b) batched.Put(1);
      }
    }
    for (uint32_t u = 0; u < 3000; ++u) {
      const uint32_t before = checked.Capacity();
      ASSERT_TRUE(checked.Reserve(reserve));
      if (checked.Capacity() != before) checked_growth_at.push_back(u);
      for (uint32_t b = 0; b < reserve; ++b) checked.Put(1);
    }
    EXPECT_EQ(batched_growth_at, checked_growth_at) << reserve;
    EXPECT_EQ(batched_heap.sizes(), checked_heap.sizes()) << reserve;
  }
}

TEST(WorkBuffer, CommitAddsWhatWasStoredAtTheTail) {
  // Bytes stored at Tail() and committed read back as Put would have left them; bytes stored
  // past what is committed are not output, and the next stores at the tail replace them.
  TestHeap heap;
  WorkBuffer out(heap);
  ASSERT_TRUE(out.BeginStretch(2));
  out.Put('a');
  uint8_t* tail = out.Tail();
  EXPECT_EQ(tail, out.Data() + 1);
  ASSERT_GE(out.Room(), 4u);
  std::memcpy(tail, "bcxy", 4);
  out.Commit(2);
  EXPECT_EQ(out.Size(), 3u);
  EXPECT_EQ(out.Tail(), out.Data() + 3);
  out.Tail()[0] = 'd';
  out.Commit(1);
  out.Commit(0);
  ASSERT_EQ(out.Size(), 4u);
  EXPECT_EQ(std::memcmp(out.Data(), "abcd", 4), 0);
  EXPECT_EQ(heap.sizes(), std::vector<uint32_t>{1024});  // a commit never grows the buffer
}

TEST(WorkBuffer, ReleaseFreesAndEmpties) {
  TestHeap heap;
  WorkBuffer out(heap);
  ASSERT_TRUE(WriteUnits(out, 10, 2, 1));
  out.Release();
  EXPECT_EQ(heap.live_blocks(), 0u);
  EXPECT_EQ(out.Size(), 0u);
  EXPECT_EQ(out.Capacity(), 0u);
  EXPECT_EQ(out.Data(), nullptr);
}

TEST(WorkBuffer, GrowthThatWouldPass32BitsFails) {
  EXPECT_EQ(GrownCapacity(0, 0, 2), 1024u);
  EXPECT_EQ(GrownCapacity(UINT32_MAX - 1024, 0, 2), UINT32_MAX);
  EXPECT_EQ(GrownCapacity(UINT32_MAX - 1023, 0, 2), 0u);    // capacity + 1024 passes 2^32 - 1
  EXPECT_EQ(GrownCapacity(2048, UINT32_MAX - 1, 2), 0u);    // written + reserve passes it
  EXPECT_EQ(GrownCapacity(2048, UINT32_MAX - 1, 1), 3072u);
}

}  // namespace
}  // namespace zed

namespace zed {
namespace {

// The test setting caps the level every function chooses by, and never raises it above what
// the processor offers.
TEST(SimdLevel, TheHighestAllowedCapsWhatTheProcessorOffers) {
  const SimdLevel was = Simd();
  SetHighestSimdForTesting(SimdLevel::kAvx2);
  const SimdLevel offered = Simd();
  EXPECT_EQ(offered >= SimdLevel::kSse2, Cpu().sse2);
  EXPECT_EQ(offered >= SimdLevel::kSsse3, Cpu().sse2 && Cpu().ssse3);
  EXPECT_EQ(offered == SimdLevel::kAvx2, Cpu().sse2 && Cpu().ssse3 && Cpu().avx2);
  for (SimdLevel ceiling : {SimdLevel::kPlain, SimdLevel::kSse2, SimdLevel::kSsse3, SimdLevel::kAvx2}) {
    SetHighestSimdForTesting(ceiling);
    EXPECT_EQ(Simd(), std::min(ceiling, offered)) << SimdLevelName(ceiling);
    SimdLevel named;
    EXPECT_TRUE(SimdLevelNamed(SimdLevelName(ceiling), named));
    EXPECT_EQ(named, ceiling);
  }
  SimdLevel named;
  EXPECT_FALSE(SimdLevelNamed("sse4", named));
  SetHighestSimdForTesting(was);
}

// The first block on the stack: a buffer that stays within one step asks the heap behind for
// nothing; one that grows gets its first step's bytes back in a heap block, and the steps after
// it reach the heap behind exactly as they would without the first block.
TEST(FirstBlockHeap, AnswersTheFirstStepAndHandsOnTheRest) {
  struct Case {
    uint32_t units;
    std::vector<uint32_t> behind;  // sizes the heap behind is asked for
  };
  const Case cases[] = {
      {0, {}}, {1, {}}, {1024, {}}, {1025, {2048}}, {3000, {2048, 3072}},
  };
  for (const Case& c : cases) {
    TestHeap behind;
    {
      FirstBlockHeap heap(behind);
      WorkBuffer out(heap);
      ASSERT_TRUE(WriteUnits(out, c.units, 1, 1)) << c.units;
      EXPECT_EQ(out.Size(), c.units);
      for (uint32_t u = 0; u < c.units; ++u) ASSERT_EQ(out.Data()[u], static_cast<uint8_t>(u)) << c.units;
      EXPECT_EQ(heap.Owns(out.Data()), c.units != 0 && c.units <= 1024) << c.units;
      out.Release();
    }
    EXPECT_EQ(behind.sizes(), c.behind) << c.units;
    EXPECT_EQ(behind.live_blocks(), 0u) << c.units;
  }
}

TEST(FirstBlockHeap, FailedGrowthLeavesTheFirstBlockAsItWas) {
  for (uint32_t fail_at : {1u, 2u}) {
    TestHeap behind(fail_at);
    FirstBlockHeap heap(behind);
    WorkBuffer out(heap);
    const bool ok = WriteUnits(out, 3000, 1, 1);
    EXPECT_FALSE(ok);
    EXPECT_EQ(out.Size(), fail_at == 1 ? 1024u : 2048u);
    for (uint32_t u = 0; u < out.Size(); ++u) ASSERT_EQ(out.Data()[u], static_cast<uint8_t>(u)) << fail_at;
    out.Release();
    EXPECT_EQ(behind.live_blocks(), 0u);
  }
}

}  // namespace
}  // namespace zed
