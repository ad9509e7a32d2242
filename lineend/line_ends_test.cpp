/*
 * Checks ConvertLineEnds against literal expected bytes and against how often the output buffer is
 * resized. Style binds a break style into a callable; Convert runs it for the bytes alone, while
 * RunOn also reports success and the resize count and can make a chosen resize fail. The growth
 * cases rest on 1024-byte steps, so their sizes and counts must change together with that step.
 */
#include "lineend/line_ends.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/run.h"

namespace zed {
namespace {

using testing::Convert;
using testing::Hex;
using testing::RunOn;

auto Style(LineBreakStyle style) {
  // The style is captured by value, so the callable stays valid after Style returns.
  return [style](ByteView in, WorkBuffer& out) { return ConvertLineEnds(in, style, out); };
}

constexpr auto kCr = LineBreakStyle::kCr;
constexpr auto kCrLf = LineBreakStyle::kCrLf;
constexpr auto kLf = LineBreakStyle::kLf;

TEST(LineEnds, Breaks) {
  struct Case {
    LineBreakStyle style;
    std::string in, out;
  };
  const Case cases[] = {
      {kCrLf, "a\rb\nc\r\nd", "a\r\nb\r\nc\r\nd"},
      {kCr, "a\rb\nc\r\nd", "a\rb\rc\rd"},
      {kLf, "a\rb\nc\r\nd", "a\nb\nc\nd"},
      {kLf, "\n\r", "\n\n"},           // LF CR is two breaks
      {kCr, "\r\r\n", "\r\r"},         // a lone CR, then a pair
      {kCr, "\n\r\n", "\r\r"},
      {kCrLf, "\r\n\r\n", "\r\n\r\n"},
      {kCrLf, "x\r", "x\r\n"},         // a CR as the last byte is one break
      {kLf, "\r", "\n"},
      {kCrLf, "\n", "\r\n"},
      {kCr, "\r\n", "\r"},
      {kLf, "\r\n\n\r\r", "\n\n\n\n"},
      {kCrLf, "", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Hex(Convert(Style(c.style), c.in)), Hex(c.out))
        << "style " << int(c.style) << " on " << Hex(c.in);
  }
}

TEST(LineEnds, OtherBytesPassUnchanged) {
  std::string all;
  // The counter is an int because an 8-bit one could never reach 256 and end the loop.
  for (int b = 0; b < 256; ++b)
    if (b != '\r' && b != '\n') all += static_cast<char>(b);
  for (auto style : {kCr, kCrLf, kLf}) EXPECT_EQ(Convert(Style(style), all), all);
}

TEST(LineEnds, EmptyInputAllocatesNothing) {
  for (auto style : {kCr, kCrLf, kLf}) {
    auto outcome = RunOn(Style(style), "");
    EXPECT_TRUE(outcome.ok);
    EXPECT_EQ(outcome.resizes, 0u);
  }
}

TEST(LineEnds, GrowsOnceMoreBeforeThe513thBreak) {
  // 512 CR LF pairs fill the first 1024 bytes exactly.
  EXPECT_EQ(RunOn(Style(kCrLf), std::string(512, '\n')).resizes, 1u);
  // 600 breaks become 1200 bytes, past the first 1024 but within 2048, hence two resizes.
  auto outcome = RunOn(Style(kCrLf), std::string(600, '\n'));
  EXPECT_EQ(outcome.resizes, 2u);
  std::string expected;
  for (int i = 0; i < 600; ++i) expected += "\r\n";
  EXPECT_EQ(outcome.bytes, expected);
}

TEST(LineEnds, PairsAcrossEveryGrowthStep) {
  // A CR LF pair and a lone CR land on each side of the 1024-byte steps in turn.
  for (size_t pad = 1010; pad < 1040; ++pad) {
    // The second break starts at output byte 2 * pad + 2, from 2022 to 2080, so it crosses 2048 as
    // the first crosses 1024.
    std::string in = std::string(pad, 'x') + "\r\n" + std::string(pad, 'y') + "\r" + "z\n";
    std::string out = std::string(pad, 'x') + "\r\n" + std::string(pad, 'y') + "\r\n" + "z\r\n";
    ASSERT_EQ(Convert(Style(kCrLf), in), out) << pad;
    ASSERT_EQ(Convert(Style(kLf), out), std::string(pad, 'x') + "\n" + std::string(pad, 'y') + "\nz\n");
  }
}

TEST(LineEnds, FailedGrowthReportsFailure) {
  const std::string in(3000, '\n');
  for (uint32_t fail_at = 1; fail_at <= 6; ++fail_at) {
    auto outcome = RunOn(Style(kCrLf), in, fail_at);
    EXPECT_FALSE(outcome.ok) << fail_at;
    // The failed request is counted too, so equality shows that no further resize is tried after
    // it.
    EXPECT_EQ(outcome.resizes, fail_at);
  }
  EXPECT_TRUE(RunOn(Style(kCrLf), in, 7).ok);  // 6000 bytes need six steps
}

}  // namespace
}  // namespace zed
