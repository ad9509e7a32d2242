// The fast twins of URL encoding and decoding against their plain loops: the same bytes, the
// same result and the same sizes asked of the heap, wherever the input lies in memory and
// wherever the growth steps fall.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>

#include "tests/support/run.h"
#include "tests/support/twins.h"
#include "transfer/twins.h"
#include "transfer/url.h"

namespace zed {
namespace {

using testing::TwinsAgree;

using ByteFunction = bool (*)(ByteView, WorkBuffer&);

const char* NameOf(ByteFunction fn) { return fn == UrlEncode ? "UrlEncode" : "UrlDecode"; }

// Every level agrees with the plain loop at the given offsets (and at 3), and with each resize
// made to fail in turn (at an offset that moves with it).
void ExpectTwins(ByteFunction fn, const std::string& input, size_t offsets = 64) {
  for (size_t offset = 0; offset < offsets; ++offset) ASSERT_TRUE(TwinsAgree(fn, input, offset, 0, NameOf(fn)));
  if (offsets <= 3) {
    ASSERT_TRUE(TwinsAgree(fn, input, 3, 0, NameOf(fn)));
  }
  const testing::PlacedBytes placed(input, 0);
  const size_t resizes = testing::RunAtLevel(fn, placed.view(), SimdLevel::kPlain).sizes.size();
  for (uint32_t fail_at = 1; fail_at <= resizes; ++fail_at)
    ASSERT_TRUE(TwinsAgree(fn, input, fail_at % 16, fail_at, NameOf(fn)));
}
void ExpectBothTwins(const std::string& input, size_t offsets = 64) {
  ExpectTwins(UrlEncode, input, offsets);
  ExpectTwins(UrlDecode, input, offsets);
}

std::string RandomText(std::mt19937& rng, size_t size, const std::string& alphabet) {
  std::string text(size, '\0');
  for (char& c : text) c = alphabet[rng() % alphabet.size()];
  return text;
}
std::string RandomBytes(std::mt19937& rng, size_t size) {
  std::string s(size, '\0');
  for (char& c : s) c = static_cast<char>(rng());
  return s;
}
std::string Encoded(const std::string& bytes) { return testing::Convert(UrlEncodePlain, bytes); }

const std::string kSafe = "ABCXYZabcxyz0189*-.@_";

TEST(UrlSimd, EveryByteInEveryPlaceOfABlock) {
  // Each byte value among safe bytes at each place of two blocks: the block test must agree
  // with the table for all 256; "%" and its digits likewise for decoding.
  const std::string safe = std::string(40, 'a');
  for (size_t place = 0; place < 34; ++place) {
    for (int c = 0; c < 256; ++c) {
      std::string changed = safe;
      changed[place] = static_cast<char>(c);
      ExpectBothTwins(changed, 1);
    }
  }
}

TEST(UrlSimd, AllByteValuesInARowAtEveryTurn) {
  // All 256 byte values in a row, turned so that each value meets each place of a block of
  // sixteen.
  std::string all;
  for (int c = 0; c < 256; ++c) all += static_cast<char>(c);
  for (size_t turn = 0; turn < 16; ++turn) {
    const std::string turned = all.substr(turn) + all.substr(0, turn);
    ExpectTwins(UrlEncode, turned + turned, 8);
    ExpectTwins(UrlEncode, std::string(turn, 'a') + turned, 8);
  }
}

TEST(UrlSimd, EveryMixOfSafeAndEscapedInEachFour) {
  // Four bytes at a time take one of 16 layouts, by which of them are safe: each layout at each
  // place of a block.
  std::string mixes;
  for (unsigned safe = 0; safe < 16; ++safe)
    for (unsigned j = 0; j < 4; ++j) mixes += (safe >> j) & 1 ? 'a' : '\xE3';
  for (size_t shift = 0; shift < 16; ++shift)
    ExpectTwins(UrlEncode, std::string(shift, '-') + mixes + mixes, 8);
}

TEST(UrlSimd, ShortInputsOfEveryLength) {
  std::mt19937 rng(1);
  for (size_t size = 0; size < 80; ++size) {
    ExpectBothTwins(RandomBytes(rng, size));
    ExpectBothTwins(RandomText(rng, size, kSafe + "% \x82"));
    ExpectBothTwins(std::string(size, 'x'));
    ExpectBothTwins(std::string(size, '%'));
  }
}

TEST(UrlSimd, EscapesAtEveryPlace) {
  // A "%" with two, one and no bytes after it at each place of the first blocks.
  for (size_t at = 0; at < 40; ++at) {
    for (const char* escape : {"%41", "%4", "%", "%%41", "%zz", " ", "\xFF"}) {
      ExpectBothTwins(std::string(at, 'a') + escape + std::string(40, 'b'));
      ExpectBothTwins(std::string(at, 'a') + escape);
    }
  }
}

TEST(UrlSimd, RandomAndEncodedText) {
  std::mt19937 rng(2);
  for (int round = 0; round < 10; ++round) {
    const std::string bytes = RandomBytes(rng, 1 + rng() % 4000);
    ExpectBothTwins(bytes, 16);
    ExpectBothTwins(Encoded(bytes), 16);
    const std::string text = RandomText(rng, 1 + rng() % 4000, kSafe + kSafe + " /%?&=~+\n");
    ExpectBothTwins(text, 16);
    ExpectBothTwins(Encoded(text), 16);
  }
  ExpectBothTwins(std::string(70000, 'q'), 4);
  ExpectBothTwins(Encoded(RandomBytes(rng, 30000)), 4);
}

TEST(UrlSimd, UnitsAcrossEveryGrowthStep) {
  // Safe runs, escapes and their ends land on each side of the 1024-byte steps in turn.
  std::mt19937 rng(3);
  const std::string mixed = RandomText(rng, 400, kSafe + "%% \x82\xA0");
  for (size_t pad = 990; pad < 1060; ++pad) {
    ExpectBothTwins(std::string(pad, 'x') + mixed, 4);
    ExpectTwins(UrlEncode, std::string(pad / 3, ' ') + mixed, 4);
  }
}

TEST(UrlSimd, RunsOfEscapesAcrossEveryGrowthStep) {
  // Sixteen escapes take 48 bytes: a block of them may start only where its last escape still
  // starts before the next growth step, wherever that step falls in the block.
  for (size_t pad = 0; pad < 48; ++pad) {
    ExpectTwins(UrlEncode, std::string(pad, 'a') + std::string(800, '\xFF'), 4);
    ExpectTwins(UrlEncode, std::string(pad, 'a') + std::string(800, '\xFF') + std::string(700, 'a'), 4);
  }
}

TEST(UrlSimd, EncodingBlocksOfEverySizeAcrossEveryGrowthStep) {
  // A block of sixteen writes 16 to 48 bytes, by how many of its bytes are escaped, and is taken
  // whole only where its last unit still starts before the next growth step: blocks of each size,
  // ending in a safe or an escaped byte, meet each place before a step.
  std::string blocks;
  for (size_t escaped = 0; escaped <= 16; ++escaped)
    for (const bool last_escaped : {false, true}) {
      const std::string spaces(escaped, ' '), safe(16 - escaped, 'a');
      blocks += last_escaped ? safe + spaces : spaces + safe;
    }
  for (size_t pad = 0; pad < 48; ++pad) ExpectTwins(UrlEncode, std::string(pad, 'a') + blocks + blocks, 4);
}

TEST(UrlSimd, EncodingBlocksThatJustFitBeforeAGrowthStep) {
  // Near the end of a stretch a block is taken only when all its bytes fit before the step, its
  // size counted from its escapes: runs of blocks of one size each, shifted byte by byte, end
  // at every distance from the step, the last one fitting exactly, one byte over, or taken unit
  // by unit; the escapes at the start, the end or spread through the block.
  for (size_t escaped : {1, 2, 7, 8, 9, 15, 16}) {
    std::string front(16, 'a'), back(16, 'a'), spread(16, 'a');
    for (size_t k = 0; k < escaped; ++k) {
      front[k] = '\xE3';
      back[15 - k] = ' ';
      spread[k * 16 / escaped] = '~';
    }
    for (const std::string& block : {front, back, spread}) {
      std::string run;
      for (int k = 0; k < 90; ++k) run += block;
      for (size_t pad = 0; pad < 50; ++pad) ExpectTwins(UrlEncode, std::string(pad, 'a') + run, 2);
    }
  }
}

TEST(UrlSimd, DecodingBlocksOfEscapesAtEveryPlace) {
  // Escapes three bytes apart fill whole blocks: each shift puts them, and an escape whose digits
  // lie past the block (at 14 or 15), at every place; a "%" inside an escape ("%%41"), a lone
  // "%" and plain bytes then break the pattern at each place, in the block and the next.
  const std::string escapes = Encoded(std::string(60, '\xE3'));
  for (size_t shift = 0; shift < 18; ++shift) {
    for (size_t at = 0; at < 50; at += 1) {
      for (const char* breaker : {"%%41", "%", "a", "%4%41", "%%%", "%%"}) {
        std::string text = std::string(shift, 'a') + escapes;
        text.insert(shift + at, breaker);
        ExpectTwins(UrlDecode, text, 2);
      }
    }
    ExpectTwins(UrlDecode, std::string(shift, 'a') + escapes, 8);
    ExpectTwins(UrlDecode, std::string(shift, 'a') + escapes + "%4", 8);
  }
}

TEST(UrlSimd, DecodingRunsOfEscapesAcrossEveryGrowthStep) {
  // A block of escapes writes five or six bytes: its end and its digits past the block land on
  // each side of the 1024-byte steps in turn.
  std::mt19937 rng(4);
  const std::string escapes = Encoded(RandomBytes(rng, 2000));
  for (size_t pad = 0; pad < 48; ++pad) {
    ExpectTwins(UrlDecode, std::string(pad, 'a') + escapes, 4);
    ExpectTwins(UrlDecode, std::string(pad, 'a') + escapes + std::string(700, 'a'), 4);
  }
}

}  // namespace
}  // namespace zed
