// The fast twin of ConvertLineEnds against its plain loop: the same bytes, the same result and
// the same sizes asked of the heap, wherever the input lies in memory and wherever the growth
// steps fall.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>

#include "lineend/line_ends.h"
#include "tests/support/twins.h"

namespace zed {
namespace {

using testing::TwinsAgree;

constexpr LineBreakStyle StyleTable[] = {LineBreakStyle::kCr, LineBreakStyle::kCrLf, LineBreakStyle::kLf};

auto ConvertTo(LineBreakStyle style) {
  return [style](ByteView in, WorkBuffer& out) { return ConvertLineEnds(in, style, out); };
}

std::string StyleName(LineBreakStyle style) { return "style " + std::to_string(int(style)); }

// Every level agrees with the plain loop at every offset 0-63, and with each resize made to
// fail in turn (at an offset that moves with it).
void ExpectTwins(const std::string& input) {
  for (LineBreakStyle style : StyleTable) {
    const auto convert = ConvertTo(style);
    const std::string what = StyleName(style);
    for (size_t offset = 0; offset < 64; ++offset)
      ASSERT_TRUE(TwinsAgree(convert, input, offset, 0, what));
    const testing::PlacedBytes placed(input, 0);
    const size_t resizes = testing::RunAtLevel(convert, placed.view(), SimdLevel::kPlain).sizes.size();
    for (uint32_t fail_at = 1; fail_at <= resizes; ++fail_at)
      ASSERT_TRUE(TwinsAgree(convert, input, fail_at % 16, fail_at, what));
  }
}

// Bytes drawn from `alphabet`, so the density of breaks can be chosen.
std::string RandomText(std::mt19937& rng, size_t size, const std::string& alphabet) {
  std::string text(size, '\0');
  for (char& c : text) c = alphabet[rng() % alphabet.size()];
  return text;
}

TEST(LineEndsSimd, ShortInputsOfEveryLength) {
  std::mt19937 rng(1);
  for (size_t size = 0; size < 80; ++size) {
    ExpectTwins(RandomText(rng, size, "\r\nab"));
    ExpectTwins(RandomText(rng, size, "\r\nabcdefghijklmnopqrstuvwxyz"));
    ExpectTwins(std::string(size, 'x'));
  }
}

TEST(LineEndsSimd, BreakAtEveryPlaceOfABlock) {
  // A lone CR, a pair, an LF and LF CR at each place of the first blocks (a pair whose CR ends
  // a block included), with text after it for the blocks to run on, and as the last bytes.
  // A step of two blocks spans 32 bytes, so the places go past the second block of the first.
  for (size_t at = 0; at < 70; ++at) {
    for (const char* brk : {"\r", "\r\n", "\n", "\n\r", "\r\r\n", "\n\n"}) {
      ExpectTwins(std::string(at, 'a') + brk + std::string(70, 'b'));
      ExpectTwins(std::string(at, 'a') + brk);
    }
  }
}

TEST(LineEndsSimd, BreaksAfterALongRunWithout) {
  // A stretch without a break that changes the length makes the next one branch past blocks
  // without one: the breaks of every kind at each place of a block after such a stretch.
  for (size_t at = 0; at < 40; ++at) {
    for (const char* brk : {"\r", "\r\n", "\n", "\n\r", "\r\r\n", "\n\n", "\r\n\r\n"}) {
      const std::string run(1500, 'p');
      ExpectTwins(run + std::string(at, 'a') + brk + std::string(70, 'b') + brk + run);
    }
  }
}

// Every level against the plain loop on `input` in every style at one offset: for the many
// small cases below.
void ExpectTwinsOnce(const std::string& input) {
  for (LineBreakStyle style : StyleTable) ASSERT_TRUE(TwinsAgree(ConvertTo(style), input, 7, 0, StyleName(style)));
}

TEST(LineEndsSimd, EveryMixOfBreaksAcrossABlockEnd) {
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

TEST(LineEndsSimd, BreaksAtTheSamePlaceOfEveryBlock) {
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

TEST(LineEndsSimd, TwoBreaksAtEveryPairOfPlacesInATwoBlockStep) {
  // Where there is room the steps take 32 bytes, starting one byte into the input, and find
  // their breaks in one mask: every kind of break at each pair of places of such a step (the
  // last place, bit 31 of the mask, alone and with another among them), the second also just
  // past it, after text that changes the length often (branch-free first change) and after a
  // long run without a change (the branch past them).
  const std::string kinds[] = {"\r", "\n", "\r\n"};
  for (const std::string& lead : {std::string("\n\r\n\r"), std::string(1500, 'p')}) {
    const size_t step = (lead.size() - 1) / 32 * 32 + 1 + 32;  // where a step starts after `lead`
    for (size_t i = 0; i < 32; ++i) {
      for (size_t j = i + 2; j < 36; ++j) {
        for (const std::string& a : kinds) {
          std::string text = lead + std::string(step - lead.size(), 'a') + std::string(64 + 40, 'b');
          text.replace(step + i, a.size(), a);
          text.replace(step + j, 1, kinds[(i + j) % 3].substr(0, 1));
          ExpectTwinsOnce(text);
        }
      }
    }
  }
}

TEST(LineEndsSimd, RandomTextOfManyDensities) {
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

TEST(LineEndsSimd, LinesAcrossEveryGrowthStep) {
  // Runs and breaks of every kind land on each side of the 1024-byte steps in turn; CR LF
  // output grows faster than the input, so the steps move through the lines.
  std::string lines;
  for (int k = 0; k < 40; ++k)
    lines += std::string(k, 'w') + (k % 3 == 0 ? "\r\n" : k % 3 == 1 ? "\n" : "\r");
  for (size_t pad = 990; pad < 1060; ++pad) ExpectTwins(std::string(pad, 'x') + lines);
  for (size_t pad = 0; pad < 40; ++pad)
    ExpectTwins(std::string(pad, 'x') + std::string(3000, '\n'));
}

TEST(LineEndsSimd, LongTextWithoutBreaks) {
  ExpectTwins(std::string(70000, 'q'));
  ExpectTwins(std::string(5000, 'q') + "\r");
}

}  // namespace
}  // namespace zed
