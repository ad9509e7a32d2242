// What the six converters share: how their output grows, and what a failed growth gives.
#include "kanji/converters.h"

#include <gtest/gtest.h>

#include <string>

#include "kanji/kanji_test_util.h"
#include "tests/support/run.h"
#include "tests/support/test_heap.h"

namespace zed {
namespace {

using testing::Convert;
using testing::Padding;
using testing::RunOn;

struct Named {
  const char* name;
  Converter fn;
  uint32_t reserve;
};

const Named ConverterReserveTable[] = {
    {"SjisToEuc", SjisToEuc, kSjisEucReserve},   {"EucToSjis", EucToSjis, kSjisEucReserve},
    {"SjisToJis", SjisToJis, kSjisToJisReserve}, {"JisToSjis", JisToSjis, kJisToSjisReserve},
    {"JisToEuc", JisToEuc, kJisToEucReserve},    {"EucToJis", EucToJis, kEucToJisReserve},
};

TEST(Converters, ReserveConstants) {
  EXPECT_EQ(kSjisEucReserve, 2u);
  EXPECT_EQ(kJisToSjisReserve, 2u);
  EXPECT_EQ(kSjisToJisReserve, 5u);
  EXPECT_EQ(kJisToEucReserve, 3u);
  EXPECT_EQ(kEucToJisReserve, 6u);
  EXPECT_EQ(kClosingShiftReserve, 3u);
}

TEST(Converters, EmptyInputAllocatesNothing) {
  for (const Named& c : ConverterReserveTable) {
    const auto outcome = RunOn(c.fn, "");
    EXPECT_TRUE(outcome.ok) << c.name;
    EXPECT_EQ(outcome.resizes, 0u) << c.name;
  }
}

TEST(Converters, GrowBeforeAUnitThatMightNotFit) {
  // ASCII passes every converter one byte for one. Byte k is checked with k - 1 written, so the
  // first 1024 bytes hold 1025 - reserve of them and one more needs the second step.
  for (const Named& c : ConverterReserveTable) {
    const std::string fits = Padding(1025 - c.reserve), grows = Padding(1026 - c.reserve);
    EXPECT_EQ(RunOn(c.fn, fits).resizes, 1u) << c.name;
    const auto outcome = RunOn(c.fn, grows);
    EXPECT_EQ(outcome.resizes, 2u) << c.name;
    EXPECT_EQ(outcome.bytes, grows) << c.name;
  }
}

TEST(Converters, JisReadersCheckRoomBeforeEachShift) {
  // The shift writes nothing, yet its room check grows the buffer.
  EXPECT_EQ(RunOn(JisToSjis, Padding(1022) + "\x1B(B").resizes, 1u);
  EXPECT_EQ(RunOn(JisToSjis, Padding(1023) + "\x1B(B").resizes, 2u);
  EXPECT_EQ(RunOn(JisToSjis, Padding(1023) + "\x0F").resizes, 2u);
  EXPECT_EQ(RunOn(JisToEuc, Padding(1021) + "\x1B$)D").resizes, 1u);
  EXPECT_EQ(RunOn(JisToEuc, Padding(1022) + "\x1B$)D").resizes, 2u);
  EXPECT_EQ(RunOn(JisToEuc, Padding(1022) + "\x0E").resizes, 2u);
  EXPECT_FALSE(RunOn(JisToEuc, Padding(1022) + "\x0E", 2).ok);
}

TEST(Converters, FailedGrowthReportsFailure) {
  const testing::Parallel text = testing::Render(testing::MixedUnits(1500, false));
  const testing::Parallel with_x0212 = testing::Render(testing::MixedUnits(1500, true));
  testing::ExpectEachResizeFailureReported(SjisToEuc, text.sjis);
  testing::ExpectEachResizeFailureReported(EucToSjis, with_x0212.euc);
  testing::ExpectEachResizeFailureReported(SjisToJis, text.sjis);
  testing::ExpectEachResizeFailureReported(JisToSjis, with_x0212.jis);
  testing::ExpectEachResizeFailureReported(JisToEuc, with_x0212.jis);
  testing::ExpectEachResizeFailureReported(EucToJis, with_x0212.euc);
}

TEST(Converters, FailedGrowthAfterTheFirstStepFailsForGood) {
  // Every later resize failing too: the call stops at the first.
  for (const Named& c : ConverterReserveTable) {
    testing::TestHeap heap(2, /*fail_from_then_on=*/true);
    testing::ExactBytes exact(Padding(3000));
    WorkBuffer out(heap);
    EXPECT_FALSE(c.fn(exact.view(), out)) << c.name;
    EXPECT_EQ(heap.resizes(), 2u) << c.name;
  }
}

// The closing ESC ( B has its own room check. These inputs end with a unit that fills the first
// step exactly or nearly, so that the closing shift is what needs the second.
TEST(Converters, ClosingShiftHasItsOwnRoomCheck) {
  struct Case {
    const char* name;
    Converter fn;
    std::string last_unit, written;
    size_t pad;  // last unit's output ends at 1024 or 1023
  };
  const Case cases[] = {
      {"SjisToJis", SjisToJis, "\x82\xA0", "\x1B$B\x24\x22", 1019},
      {"SjisToJis", SjisToJis, "\xB1", "\x1B(I\x31", 1020},
      {"EucToJis", EucToJis, "\x8F\xA2\xAF", "\x1B$)D\x22\x2F", 1018},
      {"EucToJis", EucToJis, "\xA4\xA2", "\x1B$B\x24\x22", 1019},
      {"EucToJis", EucToJis, "\x8E\xB1", "\x1B(I\x31", 1020},
  };
  for (const Case& c : cases) {
    const std::string in = Padding(c.pad) + c.last_unit;
    const auto outcome = RunOn(c.fn, in);
    EXPECT_TRUE(outcome.ok) << c.name << ' ' << testing::Hex(c.last_unit);
    EXPECT_EQ(outcome.bytes, Padding(c.pad) + c.written + "\x1B(B") << c.name;
    EXPECT_EQ(outcome.resizes, 2u) << c.name;
    const auto failed = RunOn(c.fn, in, 2);
    EXPECT_FALSE(failed.ok) << c.name << ' ' << testing::Hex(c.last_unit);
    EXPECT_EQ(failed.bytes, "") << c.name;
    EXPECT_EQ(failed.resizes, 2u) << c.name;
  }
  // One byte less before the unit and the closing shift fits in the first step.
  EXPECT_EQ(RunOn(SjisToJis, Padding(1016) + "\x82\xA0").resizes, 1u);
  EXPECT_EQ(RunOn(EucToJis, Padding(1015) + "\x8F\xA2\xAF").resizes, 1u);
}

}  // namespace
}  // namespace zed
