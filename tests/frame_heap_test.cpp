// The frame linked into this program (the same code as the DLL), with the work buffers' heap
// replaced: the growth sequence a method causes and what it returns when the heap fails.
#include <gtest/gtest.h>

#include <string>

#include "frame/bridge.h"
#include "host/stand_in_host.h"
#include "tests/support/run.h"
#include "tests/support/test_heap.h"

namespace zed::testing {
namespace {

using host::Event;

class HeapFixture : public ::testing::Test {
 protected:
  void Attach(host::Callbacks callbacks = {}) {
    host_ = std::make_unique<host::StandInHost>(callbacks);
    host_->Attach(&REALPluginMain);
  }
  void TearDown() override { SetHeapForTesting(nullptr); }

  // Calls NAME with the heap `heap` in place.
  host::CallResult CallWith(TestHeap& heap, std::string_view name, std::string_view input,
                            std::vector<int32_t> words) {
    SetHeapForTesting(&heap);
    const host::Method* m = host_->Find(name);
    EXPECT_NE(m, nullptr);
    bool intact = false;
    host::CallResult r = host_->CallOn(*m, input, words, &intact);
    SetHeapForTesting(nullptr);
    EXPECT_TRUE(intact);
    return r;
  }

  std::unique_ptr<host::StandInHost> host_;
};

class FrameHeap : public HeapFixture {
 protected:
  void SetUp() override { Attach(); }
};

TEST_F(FrameHeap, GrowthSequenceThroughAMethod) {
  {
    TestHeap heap;
    CallWith(heap, "Zed_CRConvert", std::string(1023, 'a'), {1});
    EXPECT_EQ(heap.sizes(), (std::vector<uint32_t>{1024}));
  }
  {
    TestHeap heap;
    CallWith(heap, "Zed_CRConvert", std::string(1024, 'a'), {1});
    EXPECT_EQ(heap.sizes(), (std::vector<uint32_t>{1024, 2048}));
  }
  {
    TestHeap heap;
    CallWith(heap, "Zed_CRConvert", "", {1});
    EXPECT_EQ(heap.resizes(), 0u);
  }
}

TEST_F(FrameHeap, FailedGrowthGivesAnEmptyStringAndFreesTheBuffer) {
  const std::string in(3000, '\n');
  for (uint32_t fail_at = 1; fail_at <= 6; ++fail_at) {
    TestHeap heap(fail_at);
    host_->ClearEvents();
    host::CallResult r = CallWith(heap, "Zed_CRConvert", in, {1});
    EXPECT_FALSE(r.is_null);
    EXPECT_EQ(r.bytes, "") << fail_at;
    EXPECT_EQ(heap.live_blocks(), 0u) << fail_at;
    const auto events = host_->events();
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back().kind, Event::kBuildString);
    EXPECT_EQ(events.back().value, 0);
  }
  TestHeap enough(7);
  EXPECT_EQ(CallWith(enough, "Zed_CRConvert", in, {1}).bytes.size(), 6000u);
}

// Run as a ctest entry of its own: once a callback is found the module keeps it, so a host
// without "REALBuildString" has to be the first this program's frame ever meets.
class WithoutBuildString : public HeapFixture {
 protected:
  void SetUp() override { Attach({.build_string = false}); }
};

TEST_F(WithoutBuildString, ResultsAreNullAndNothingLeaks) {
  for (int32_t after : {0, 1, 2, 9}) {
    TestHeap heap;
    host::CallResult r = CallWith(heap, "Zed_CRConvert", std::string(5000, '\r'), {after});
    EXPECT_TRUE(r.is_null) << after;
    EXPECT_EQ(heap.live_blocks(), 0u) << after;
    EXPECT_EQ(heap.frees(), after == 9 ? 0u : 1u) << after;
  }
}

}  // namespace
}  // namespace zed::testing
