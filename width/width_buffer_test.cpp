// How the three width conversions grow their work buffer and fail.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "tests/support/run.h"
#include "width/width.h"

namespace zed {
namespace {

using testing::RunOn;

using ByteFunction = bool (*)(ByteView, WorkBuffer&);

std::string Repeat(const std::string& unit, size_t times) {
  std::string text;
  for (size_t i = 0; i < times; ++i) text += unit;
  return text;
}

TEST(WidthBuffer, EmptyInputAllocatesNothing) {
  for (ByteFunction fn : {AsciiToKanji, KanjiToAscii, KanaToKanji}) {
    const auto outcome = RunOn(fn, "");
    EXPECT_TRUE(outcome.ok);
    EXPECT_EQ(outcome.bytes, "");
    EXPECT_EQ(outcome.resizes, 0u);
  }
}

TEST(WidthBuffer, FullWidthAsFillTheFirstStepExactly) {
  const auto filled = RunOn(AsciiToKanji, std::string(512, 'A'));
  EXPECT_EQ(filled.bytes, Repeat("\x82\x60", 512));
  EXPECT_EQ(filled.resizes, 1u);
  const auto grown = RunOn(AsciiToKanji, std::string(513, 'A'));
  EXPECT_EQ(grown.bytes, Repeat("\x82\x60", 513));
  EXPECT_EQ(grown.resizes, 2u);
}

TEST(WidthBuffer, KanaFillTheFirstStepExactly) {
  EXPECT_EQ(RunOn(KanaToKanji, std::string(512, '\xB1')).resizes, 1u);
  EXPECT_EQ(RunOn(KanaToKanji, std::string(513, '\xB1')).resizes, 2u);
  // A base with its mark is one unit: two bytes in, two out.
  const auto voiced = RunOn(KanaToKanji, Repeat("\xB6\xDE", 512));
  EXPECT_EQ(voiced.bytes, Repeat("\x83\x4B", 512));
  EXPECT_EQ(voiced.resizes, 1u);
}

TEST(WidthBuffer, OneByteUnitsGrowBeforeThe1024th) {
  // With a reserve of 2, the 1024th one-byte unit finds one byte left and grows the buffer.
  for (ByteFunction fn : {AsciiToKanji, KanjiToAscii, KanaToKanji}) {
    EXPECT_EQ(RunOn(fn, std::string(1023, '\n')).resizes, 1u);
    EXPECT_EQ(RunOn(fn, std::string(1024, '\n')).resizes, 2u);
  }
  // Narrowed characters: 2048 bytes in, 1024 out.
  const auto narrowed = RunOn(KanjiToAscii, Repeat("\x82\x60", 1023));
  EXPECT_EQ(narrowed.bytes, std::string(1023, 'A'));
  EXPECT_EQ(narrowed.resizes, 1u);
}

TEST(WidthBuffer, FailedGrowthReportsFailureAndFreesEverything) {
  // Each input writes 6000 bytes: six steps.
  const struct {
    ByteFunction fn;
    std::string in;
  } runs[] = {
      {AsciiToKanji, std::string(3000, 'A')},
      {KanjiToAscii, Repeat("\x83\x41", 3000)},
      {KanaToKanji, std::string(3000, '\xB1')},
  };
  for (const auto& run : runs) {
    for (uint32_t fail_at = 1; fail_at <= 6; ++fail_at) {
      const auto outcome = RunOn(run.fn, run.in, fail_at);
      EXPECT_FALSE(outcome.ok) << fail_at;
      EXPECT_EQ(outcome.bytes, "") << fail_at;  // a leaked block would show here
      EXPECT_EQ(outcome.resizes, fail_at);
    }
    const auto whole = RunOn(run.fn, run.in, 7);
    EXPECT_TRUE(whole.ok);
    EXPECT_EQ(whole.bytes.size(), 6000u);
    EXPECT_EQ(whole.resizes, 6u);
  }
}

}  // namespace
}  // namespace zed
