// The fast twins of the width conversions against their plain loops, at every instruction-set
// level: the same bytes, the same result and the same sizes asked of the heap, wherever the input
// lies in memory and wherever the growth steps fall, also when a resize fails.
#include "width/twins.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>

#include "frame/cpu.h"
#include "tests/support/run.h"
#include "tests/support/twins.h"
#include "width/sjis_blocks.h"
#include "width/test_bytes.h"
#include "width/width.h"

namespace zed {
namespace {

using testing::Byte;
using testing::FromHex;
using testing::TwinsAgree;

using ByteFunction = bool (*)(ByteView, WorkBuffer&);

struct Named {
  const char* name;
  ByteFunction fn;
};
const Named FunctionTable[] = {
    {"AsciiToKanji", AsciiToKanji},
    {"KanjiToAscii", KanjiToAscii},
    {"KanaToKanji", KanaToKanji},
};

// Every level agrees with the plain loop at every offset 0-63 from a 64-byte boundary, and with
// each resize made to fail in turn (at offsets that go round the first sixteen).
void ExpectTwins(const std::string& input) {
  for (const Named& f : FunctionTable) {
    for (size_t offset = 0; offset < 64; ++offset)
      ASSERT_TRUE(TwinsAgree(f.fn, input, offset, 0, f.name));
    const size_t resizes = testing::RunAtLevel(f.fn, testing::PlacedBytes(input, 0).view(), SimdLevel::kPlain)
                               .sizes.size();
    for (uint32_t fail_at = 1; fail_at <= resizes; ++fail_at)
      ASSERT_TRUE(TwinsAgree(f.fn, input, fail_at % 16, fail_at, f.name));
  }
}

// Bytes of every class the conversions tell apart: ASCII letters and controls, lead bytes,
// half-width bases and marks, and the bytes that are neither.
const std::string kClassBytes = FromHex(
    "41 61 20 7E 5C 0A 00 7F 81 82 83 9F E0 FC 40 60 4F 9A "
    "A1 B0 B3 B6 C4 C5 C9 CA CE CF DD DE DF 80 A0 FD FF");

std::string RandomText(std::mt19937& rng, size_t size, const std::string& alphabet) {
  std::string text(size, '\0');
  for (char& c : text) c = alphabet[rng() % alphabet.size()];
  return text;
}

// Text in each function's own domain, from `rng`: full-width ASCII, half-width katakana with
// marks, ASCII lines.
std::string FullWidthText(std::mt19937& rng, size_t chars) {
  std::string text;
  for (size_t k = 0; k < chars; ++k) {
    if (k % 37 == 36) text += '\n';
    const uint8_t c = static_cast<uint8_t>(0x20 + rng() % 95);
    text += testing::Convert(AsciiToKanjiPlain, Byte(c));
  }
  return text;
}
std::string KanaText(std::mt19937& rng, size_t chars) {
  std::string text;
  for (size_t k = 0; k < chars; ++k) {
    if (k % 41 == 40) text += '\n';
    const int b = 0xA1 + static_cast<int>(rng() % 63);
    text += Byte(b);
    if (rng() % 3 == 0) text += Byte(0xDE + static_cast<int>(rng() % 2));
  }
  return text;
}
std::string AsciiLines(std::mt19937& rng, size_t size) {
  std::string text;
  while (text.size() < size) text += RandomText(rng, 1 + rng() % 90, "abcdefgh ,.()0123") + "\n";
  return text;
}

TEST(WidthSimd, SecondBytesOfEveryBlock) {
  // Every pattern of lead bytes in a block, against a walk from its first byte, and from its
  // second when the first is the second byte of a character begun before the block.
  for (uint32_t first_is_second : {0u, 1u}) {
    for (uint32_t leads = 0; leads < 0x10000; ++leads) {
      uint32_t seconds = first_is_second;
      for (uint32_t k = first_is_second; k < 16; ++k) {
        if ((leads >> k & 1) != 0) seconds |= 1u << (k + 1), ++k;
      }
      ASSERT_EQ(SecondBytes(leads, first_is_second), seconds) << std::hex << leads << " " << first_is_second;
    }
  }
}

// Japanese-like text: two-byte characters whose second bytes include lead bytes, half-width
// katakana and ASCII look-alikes, half-width katakana words with marks, ASCII words, breaks.
std::string JapaneseText(std::mt19937& rng, size_t chars) {
  std::string text;
  const int leads[] = {0x81, 0x82, 0x83, 0x88, 0x9F, 0xE0, 0xEA, 0xFC};
  for (size_t k = 0; k < chars; ++k) {
    const unsigned kind = rng() % 10;
    if (kind < 6) {
      text += Byte(leads[rng() % 8]);
      text += Byte(0x40 + static_cast<int>(rng() % 0xBD));
    } else if (kind < 8) {
      for (unsigned j = 0, len = 1 + rng() % 6; j < len; ++j) {
        text += Byte(0xA1 + static_cast<int>(rng() % 63));
        if (rng() % 3 == 0) text += Byte(0xDE + static_cast<int>(rng() % 2));
      }
    } else {
      text += kind == 8 ? "word " : "\n";
    }
  }
  return text;
}

TEST(WidthSimd, JapaneseText) {
  std::mt19937 rng(5);
  for (int round = 0; round < 20; ++round) ExpectTwins(JapaneseText(rng, 1 + rng() % 1500));
  ExpectTwins(JapaneseText(rng, 30000));
}

TEST(WidthSimd, EveryPairOnItsOwnAndBetweenRuns) {
  // Each two-byte input, bare and with ASCII runs around it that the fast paths copy in blocks.
  const std::string run(17, 'a');
  for (int b = 0; b < 256; ++b) {
    for (int x = 0; x < 256; ++x) {
      const std::string pair = Byte(b) + Byte(x);
      for (const Named& f : FunctionTable) {
        ASSERT_TRUE(TwinsAgree(f.fn, pair, 0, 0, f.name));
        ASSERT_TRUE(TwinsAgree(f.fn, run + pair + run, 0, 0, f.name));
      }
    }
  }
}

TEST(WidthSimd, ShortInputsOfEveryLength) {
  std::mt19937 rng(1);
  for (size_t size = 0; size < 80; ++size) {
    ExpectTwins(RandomText(rng, size, kClassBytes));
    ExpectTwins(RandomText(rng, size, std::string(20, 'a') + "\x82\xB6\xDE"));
    ExpectTwins(std::string(size, 'x'));
  }
}

TEST(WidthSimd, OtherByteAtEveryPlaceOfABlock) {
  // A lead byte, a kana and a pair at each place of the first blocks of an ASCII run, and as
  // the last byte of the input.
  for (size_t at = 0; at < 40; ++at) {
    for (const char* hex : {"82", "82 60", "B6", "B6 DE", "CA DF", "DE", "80", "FF"}) {
      const std::string other = FromHex(hex);
      ExpectTwins(std::string(at, 'a') + other + std::string(40, 'b'));
      ExpectTwins(std::string(at, 'a') + other);
    }
  }
}

// Every level agrees with the plain loop at a few offsets: for the many inputs of the tests of
// places, where the place of a character in its block is what varies.
void ExpectTwinsAtFewOffsets(const std::string& input) {
  for (const Named& f : FunctionTable)
    for (size_t offset : {0, 1, 3, 15}) ASSERT_TRUE(TwinsAgree(f.fn, input, offset, 0, f.name));
}

TEST(WidthSimd, EveryKindOfCharacterAtEveryPlaceOfTwoBlocks) {
  // Text of each kind that the blocks convert (half-width katakana, bases with their marks,
  // narrowed and copied two-byte characters, printable ASCII), with one character of another
  // kind after 0-35 characters of it: so every kind lands at every place of a block, with the
  // characters before it in both phases, also as the last byte of a block (a lead byte, or a
  // base whose mark is the first byte of the next block) and as the last byte of the input.
  const char* const fillers[] = {"B1", "CA", "B6 DE", "82 60", "81 40", "88 9F", "41", "B1 82 60",
                                "82 9A 81 40 82 4F 81 97"};
  const char* const others[] = {
      "B6 DE", "CA DF", "CE DF", "C5 DE", "B6 DF", "B3 DE", "DE", "DF", "DE DE", "B6 DE DE",
      "CA DF DF", "82", "82 60", "82 9A", "82 9B", "82 4E", "82 59", "82 5F", "82 7A", "82 80",
      "81 40", "81 97", "81 5F", "83 DE", "8E B6",
      "82 A0", "E0 40", "FC FC", "0A", "7F", "80", "A0", "FD", "FF", "41", "20"};
  for (const char* filler_hex : fillers) {
    const std::string filler = FromHex(filler_hex);
    for (const char* other_hex : others) {
      const std::string other = FromHex(other_hex);
      std::string before;
      for (size_t at = 0; at < 36; ++at, before += filler) {
        std::string after;
        for (int k = 0; k < 20; ++k) after += filler;
        ExpectTwinsAtFewOffsets(before + other + after);
        ExpectTwinsAtFewOffsets(before + other);
      }
    }
  }
}

TEST(WidthSimd, FullWidthRunsInBothPhasesOfTheBlocks) {
  // Full-width ASCII with a one-byte character among it, so that the characters after it begin
  // at the other place of each pair of bytes, and then one character of another kind (or of the
  // same kind) at every place of the next two blocks.
  const std::string eight = FromHex("82 60 81 40 82 9A 82 4F 81 97 82 81 81 49 82 79");
  const auto wide = [&](size_t chars) {
    std::string text;
    while (text.size() < 2 * chars) text += eight;
    return text.substr(0, 2 * chars);
  };
  const char* const ones[] = {"0A", "B1", "41"};
  const char* const others[] = {"82 60", "81 40", "82 9B", "81 5F", "82 A0", "88 9F", "0A", "B6",
                                "80", "82"};
  for (const char* one : ones) {
    for (const char* other_hex : others) {
      const std::string other = FromHex(other_hex);
      for (size_t before = 0; before < 18; before += 3) {
        for (size_t at = 0; at < 36; ++at) {
          const std::string text = wide(before) + FromHex(one) + wide(at);
          ExpectTwinsAtFewOffsets(text + other + wide(20));
          ExpectTwinsAtFewOffsets(text + other);
        }
      }
    }
  }
}

TEST(WidthSimd, RunsOfEveryLengthInTwoByteText) {
  // Two-byte text with few one-byte characters, as full-width documents are: runs of 1-34
  // two-byte characters (narrowed and not, with second bytes that are lead bytes or look like
  // ASCII) between runs of 1-20 one-byte characters, over and over, so that each run ends at
  // every place of a block in both phases, and blocks that narrow nothing, some or all of their
  // characters follow one another in every order.
  const char* const wide_hex[] = {"82 60", "81 40", "88 82", "82 9A", "81 97", "83 41", "82 4F",
                                  "E0 81", "81 5F", "82 A0", "9F 7E", "81 49"};
  const char* const one_hex[] = {"0A", "41", "B1", "80", "20", "A0", "FD", "7F"};
  std::string wide, ones;
  for (int k = 0; k < 5; ++k)
    for (const char* hex : wide_hex) wide += FromHex(hex);
  for (int k = 0; k < 3; ++k)
    for (const char* hex : one_hex) ones += FromHex(hex);
  // After the first kilobytes, where the work buffer is still small, the stretches are long.
  const std::string start(4000, 'x');
  for (size_t pairs = 1; pairs <= 34; ++pairs) {
    for (size_t singles = 1; singles <= 20; ++singles) {
      std::string text = start;
      for (size_t k = 0; text.size() < start.size() + 400; ++k)
        text += wide.substr(2 * (k % 7), 2 * pairs) + ones.substr(k % 5, singles);
      ExpectTwinsAtFewOffsets(text);
      ExpectTwinsAtFewOffsets(text + "\x82");  // a lead byte as the last byte
    }
  }
  // A run of one-byte characters of every length inside long two-byte text.
  std::string dense;
  for (int k = 0; k < 12; ++k) dense += wide;  // long enough for a stretch that begins in it
  for (size_t singles = 1; singles <= 50; ++singles) {
    std::string run;
    while (run.size() < singles) run += "ab\n" + FromHex("B1 A0");
    ExpectTwinsAtFewOffsets(start + dense + run.substr(0, singles) + dense);
  }
  // Long stretches of two-byte text that narrows nothing between stretches that narrow much, so
  // that KanjiToAscii's blocks change between copying the blocks that narrow nothing and taking
  // them as any other, at every place of a stretch.
  const std::string kanji = FromHex("88 9F 83 41 93 FA 96 7B 8C EA 0A E0 81 82 A0");
  std::string changing;
  for (size_t k = 0; k < 12; ++k) {
    for (size_t j = 0; j < 150 + 37 * k; ++j) changing += kanji;
    changing += wide.substr(0, 2 * (k + 1));
    for (size_t j = 0; j < 20 + 3 * k; ++j) changing += wide + ones.substr(k, 2);
  }
  ExpectTwinsAtFewOffsets(changing);
  for (uint32_t fail_at = 1; fail_at < 40; fail_at += 3)
    ASSERT_TRUE(TwinsAgree(KanjiToAscii, changing, fail_at % 16, fail_at, "KanjiToAscii"));
  // The same kind of text across the growth steps, with every resize failing in turn.
  std::string text;
  for (size_t k = 0; text.size() < 3000; ++k)
    text += wide.substr(2 * (k % 11), 2 * (1 + k % 23)) + ones.substr(k % 7, 1 + k % 3);
  for (size_t pad = 0; pad < 40; ++pad) ExpectTwins(std::string(pad, 'x') + text);
}

TEST(WidthSimd, OneNarrowedCharacterAtEveryPlaceOfTwoBlocksThatCopy) {
  // KanjiToAscii's blocks, which AVX2 takes two at a time, in text that narrows nothing, where
  // they copy the blocks that narrow nothing: one full-width character (or two, or a lead byte)
  // at every place of a pair of blocks and the block after it, in both phases, among two-byte
  // characters that narrow nothing and have second bytes that look like the first bytes of
  // narrowed ones.
  const std::string kanji = FromHex("88 9F 83 41 93 82 96 81 8C EA E0 82 82 A0");
  std::string start;
  while (start.size() < 3000) start += kanji;  // long enough for the blocks to copy
  const char* const wides[] = {"82 60", "81 40", "82 9A", "81 97", "82 60 82 60", "82 4F 88 9F 81 49", "82"};
  for (const char* one : {"", "41"}) {
    for (const char* wide_hex : wides) {
      const std::string wide = FromHex(wide_hex);
      std::string before;
      for (size_t at = 0; at < 26; ++at, before += kanji.substr(2 * (at % 7), 2)) {
        const std::string text = start + FromHex(one) + before + wide;
        ExpectTwinsAtFewOffsets(text + start.substr(0, 64));
        ExpectTwinsAtFewOffsets(text);
      }
    }
  }
}

TEST(WidthSimd, EveryKindOfCharacterAtEveryPlaceOfAPairOfBlocksAndTheNext) {
  // The AVX2 twins take their blocks two at a time: a base with its mark, a lead byte or a
  // narrowed or widened character at every place of a pair of blocks and of the block after it
  // (0-69 bytes in), so that each falls on the place where the first block of a pair hands over
  // to the second (bytes 15 and 16) and where one pair hands over to the next (31 and 32), in
  // text of one-byte and of two-byte characters, starting with and without a byte of 0x80 or
  // above.
  const char* const fillers[] = {"B1", "41", "88 9F", "B1 88 9F 41"};
  const char* const others[] = {"B6 DE", "CA DF", "DE", "82", "82 60", "81 97", "88 DE", "41", "B6"};
  for (const char* first : {"", "B1", "88 9F"}) {
    for (const char* filler_hex : fillers) {
      const std::string filler = FromHex(filler_hex);
      for (const char* other_hex : others) {
        const std::string other = FromHex(other_hex);
        std::string before = FromHex(first);
        while (before.size() < 70) {
          std::string after;
          while (after.size() < 40) after += filler;
          ExpectTwinsAtFewOffsets(before + other + after);
          ExpectTwinsAtFewOffsets(before + other);
          // Now a whole filler, now its first byte, so that what follows lands in both phases.
          before += filler.substr(0, std::min<size_t>(filler.size(), 1 + before.size() % 2 * 3));
        }
      }
    }
  }
}

// Shift_JIS text made of every kind of character the width conversions tell apart, each kind
// as likely as the others: half-width katakana alone and with marks that are taken or not,
// full-width ASCII, other two-byte characters (with second bytes that look like ASCII, katakana
// or marks), ASCII and control bytes.
std::string Mixture(std::mt19937& rng, size_t chars) {
  const char* const units[] = {"B1", "DD", "A1", "B0", "B6 DE", "CA DF", "C5 DE", "B6 DF", "DE",
                               "DF", "82 60", "82 9A", "81 40", "81 49", "81 8F", "82 9B",
                               "83 40", "88 DE", "E0 B6", "9F 41", "41", "7A", "20", "0A", "7F",
                               "80", "A0", "FF"};
  std::string text;
  for (size_t k = 0; k < chars; ++k) text += FromHex(units[rng() % std::size(units)]);
  if (rng() % 2 == 0) text += Byte(0x82);  // a lead byte as the last byte
  return text;
}

TEST(WidthSimd, MixturesOfEveryKind) {
  std::mt19937 rng(6);
  for (int round = 0; round < 12; ++round) ExpectTwins(Mixture(rng, 1 + rng() % 2500));
  ExpectTwins(Mixture(rng, 20000));
}

TEST(WidthSimd, RandomTextOfEveryClass) {
  std::mt19937 rng(2);
  for (int round = 0; round < 12; ++round)
    ExpectTwins(RandomText(rng, 1 + rng() % 5000, kClassBytes));
}

TEST(WidthSimd, TextOfEachDomain) {
  std::mt19937 rng(3);
  for (int round = 0; round < 3; ++round) {
    ExpectTwins(FullWidthText(rng, 1 + rng() % 3000));
    ExpectTwins(KanaText(rng, 1 + rng() % 3000));
    ExpectTwins(AsciiLines(rng, 1 + rng() % 5000));
  }
  ExpectTwins(AsciiLines(rng, 70000));
}

TEST(WidthSimd, CharactersAcrossEveryGrowthStep) {
  // Each kind of character lands on each side of the 1024-byte steps in turn.
  std::mt19937 rng(4);
  const std::string mixed = RandomText(rng, 300, kClassBytes);
  for (size_t pad = 990; pad < 1060; ++pad) {
    ExpectTwins(std::string(pad, 'x') + mixed);
    ExpectTwins(std::string(pad, '\n') + mixed);
  }
  for (size_t pad = 0; pad < 8; ++pad) {
    ExpectTwins(std::string(pad, 'x') + std::string(3000, '\xB6'));
    ExpectTwins(std::string(pad, 'x') + FullWidthText(rng, 1500));
  }
}

}  // namespace
}  // namespace zed
