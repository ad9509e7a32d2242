// The fast path of ConvertLineEnds against its plain twin: the same bytes, the same result and
// the same sizes asked of the heap, wherever the input lies in memory and wherever the growth
// steps fall.
#include "lineend/line_ends_fast.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "frame/cpu.h"
#include "lineend/line_ends.h"
#include "tests/support/offset_run.h"
#include "tests/support/run.h"
#include "tests/support/test_heap.h"

namespace zed {
namespace {

using testing::Hex;
using testing::TestHeap;

using Run = testing::OffsetRun;

Run RunAt(LineBreakStyle style, const std::string& input, size_t offset, bool fast,
          uint32_t fail_at = 0) {
  const testing::SimdCeiling fast_paths(fast ? SimdLevel::kAvx2 : SimdLevel::kPlain);
  auto convert = [style](ByteView in, WorkBuffer& out) { return ConvertLineEnds(in, style, out); };
  return testing::RunAtOffset(convert, input, offset, fail_at);
}

// Fast and plain agree at every offset 0-63, and with each resize made to fail in turn.
void ExpectTwins(const std::string& input) {
  for (auto style : {LineBreakStyle::kCr, LineBreakStyle::kCrLf, LineBreakStyle::kLf}) {
    const Run plain = RunAt(style, input, 0, false);
    for (size_t offset = 0; offset < 64; ++offset) {
      ASSERT_EQ(RunAt(style, input, offset, true), plain)
          << "style " << int(style) << ", offset " << offset << ", input " << Hex(input);
    }
    // The batches without SSE2, as an i686 processor that lacks it runs them.
    SetLineEndsSse2ForTesting(false);
    const Run scalar = RunAt(style, input, 0, true);
    SetLineEndsSse2ForTesting(true);
    ASSERT_EQ(scalar, plain) << "style " << int(style) << " without SSE2, input " << Hex(input);
    for (uint32_t fail_at = 1; fail_at <= plain.sizes.size(); ++fail_at) {
      ASSERT_EQ(RunAt(style, input, fail_at % 16, true, fail_at),
                RunAt(style, input, 0, false, fail_at))
          << "style " << int(style) << ", resize " << fail_at << " fails";
    }
  }
}

// Bytes drawn from `alphabet`, so the density of breaks can be chosen.
std::string RandomText(std::mt19937& rng, size_t size, const std::string& alphabet) {
  std::string text(size, '\0');
  for (char& c : text) c = alphabet[rng() % alphabet.size()];
  return text;
}

TEST(LineEndsFast, ShortInputsOfEveryLength) {
  std::mt19937 rng(1);
  for (size_t size = 0; size < 80; ++size) {
    ExpectTwins(RandomText(rng, size, "\r\nab"));
    ExpectTwins(RandomText(rng, size, "\r\nabcdefghijklmnopqrstuvwxyz"));
    ExpectTwins(std::string(size, 'x'));
  }
}

TEST(LineEndsFast, BreakAtEveryPlaceOfABlock) {
  // A lone CR, a pair, an LF and LF CR at each place of the first blocks (a pair whose CR ends
  // a block included), with text after it for the blocks to run on, and as the last bytes.
  for (size_t at = 0; at < 50; ++at) {
    for (const char* brk : {"\r", "\r\n", "\n", "\n\r", "\r\r\n", "\n\n"}) {
      ExpectTwins(std::string(at, 'a') + brk + std::string(70, 'b'));
      ExpectTwins(std::string(at, 'a') + brk);
    }
  }
}

TEST(LineEndsFast, BreaksAfterALongRunWithout) {
  // A batch without a break that changes the length makes the next one branch past blocks
  // without one: the breaks of every kind at each place of a block after such a batch.
  for (size_t at = 0; at < 40; ++at) {
    for (const char* brk : {"\r", "\r\n", "\n", "\n\r", "\r\r\n", "\n\n", "\r\n\r\n"}) {
      const std::string run(1500, 'p');
      ExpectTwins(run + std::string(at, 'a') + brk + std::string(70, 'b') + brk + run);
    }
  }
}

// The plain loop's bytes, result and resizes for `input` in every style, with the fast path
// checked against them at one offset: for the many small cases below.
void ExpectTwinsOnce(const std::string& input) {
  for (auto style : {LineBreakStyle::kCr, LineBreakStyle::kCrLf, LineBreakStyle::kLf})
    ASSERT_EQ(RunAt(style, input, 7, true), RunAt(style, input, 0, false))
        << "style " << int(style) << ", input " << Hex(input);
}

TEST(LineEndsFast, EveryMixOfBreaksAcrossABlockEnd) {
  // Every word of five bytes from x, CR and LF, placed so that it covers each place of a block
  // and the next (a CR at byte 15 and an LF at byte 0 of the next among them), with text
  // around it so the block steps take it: mixtures of lone CRs, LFs, pairs and LF CR.
  const char letters[] = {'x', '\r', '\n'};
  for (int word = 0; word < 243; ++word) {
    std::string mix;
    for (int k = 0, w = word; k < 5; ++k, w /= 3) mix += letters[w % 3];
    for (size_t at = 1; at < 40; ++at)
      ExpectTwinsOnce(std::string(at, 'a') + mix + std::string(48, 'b'));
  }
}

TEST(LineEndsFast, BreaksAtTheSamePlaceOfEveryBlock) {
  // Lines of 15, 16 and 17 bytes: the breaks stay at one place of every block, or move by one
  // each block, so pairs cut by a block end come block after block.
  for (size_t line = 14; line <= 18; ++line) {
    for (const char* brk : {"\r", "\r\n", "\n", "\n\r"}) {
      std::string text;
      while (text.size() < 3000) text += std::string(line - std::string(brk).size(), 'w') + brk;
      ExpectTwins(text);
    }
  }
}

TEST(LineEndsFast, RandomTextOfManyDensities) {
  std::mt19937 rng(2);
  const std::string alphabets[] = {
      std::string("\r\n\0\x80\xFF", 5), std::string("\r\nabc\0\x7F\x80\xFF", 9),
      std::string("\r\n\x03\x07\x0A\x0D\x8D\x8A", 8),
      std::string(60, 'a') + "\n",      std::string(30, 'a') + "\r\n",
      std::string(200, 'a') + "\r",      std::string(400, 'a') + "\r\n",
      std::string(400, 'a') + "\n",
  };
  for (const std::string& alphabet : alphabets) {
    for (int round = 0; round < 6; ++round)
      ExpectTwins(RandomText(rng, 1 + rng() % 5000, alphabet));
  }
}

TEST(LineEndsFast, LinesAcrossEveryGrowthStep) {
  // Runs and breaks of every kind land on each side of the 1024-byte steps in turn; CR LF
  // output grows faster than the input, so the steps move through the lines.
  std::string lines;
  for (int k = 0; k < 40; ++k)
    lines += std::string(k, 'w') + (k % 3 == 0 ? "\r\n" : k % 3 == 1 ? "\n" : "\r");
  for (size_t pad = 990; pad < 1060; ++pad) ExpectTwins(std::string(pad, 'x') + lines);
  for (size_t pad = 0; pad < 40; ++pad)
    ExpectTwins(std::string(pad, 'x') + std::string(3000, '\n'));
}

TEST(LineEndsFast, LongTextWithoutBreaks) {
  ExpectTwins(std::string(70000, 'q'));
  ExpectTwins(std::string(5000, 'q') + "\r");
}

}  // namespace
}  // namespace zed
