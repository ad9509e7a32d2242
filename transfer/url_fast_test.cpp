// The fast paths of URL encoding and decoding against their plain twins: the same bytes, the
// same result and the same sizes asked of the heap, wherever the input lies in memory and
// wherever the growth steps fall.
#include "transfer/url_fast.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "frame/cpu.h"
#include "tests/support/offset_run.h"
#include "tests/support/run.h"
#include "tests/support/test_heap.h"
#include "transfer/url.h"

namespace zed {
namespace {

using testing::Hex;
using testing::TestHeap;

using ByteFunction = bool (*)(ByteView, WorkBuffer&);

using Run = testing::OffsetRun;

Run RunAt(ByteFunction fn, const std::string& input, size_t offset, bool fast,
          uint32_t fail_at = 0) {
  const testing::SimdCeiling fast_paths(fast ? SimdLevel::kAvx2 : SimdLevel::kPlain);
  return testing::RunAtOffset(fn, input, offset, fail_at);
}

// Fast and plain agree at the given offsets, and with each resize made to fail in turn.
void ExpectTwins(ByteFunction fn, const std::string& input, size_t offsets = 64) {
  const Run plain = RunAt(fn, input, 0, false);
  for (size_t offset = 0; offset < offsets; ++offset)
    ASSERT_EQ(RunAt(fn, input, offset, true), plain)
        << "offset " << offset << ", input " << Hex(input.substr(0, 200));
  // The batches without SSSE3, and without SSE2 either, as processors that lack them run them.
  SetUrlEncodeSsse3ForTesting(false);
  const Run sse2 = RunAt(fn, input, 3, true);
  SetUrlEncodeSsse3ForTesting(true);
  ASSERT_EQ(sse2, plain) << "without SSSE3, input " << Hex(input.substr(0, 200));
  SetUrlSse2ForTesting(false);
  const Run scalar = RunAt(fn, input, 0, true);
  SetUrlSse2ForTesting(true);
  ASSERT_EQ(scalar, plain) << "without SSE2, input " << Hex(input.substr(0, 200));
  for (uint32_t fail_at = 1; fail_at <= plain.sizes.size(); ++fail_at)
    ASSERT_EQ(RunAt(fn, input, fail_at % 16, true, fail_at), RunAt(fn, input, 0, false, fail_at))
        << "resize " << fail_at;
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
std::string Encoded(const std::string& bytes) { return RunAt(UrlEncode, bytes, 0, false).bytes; }

const std::string kSafe = "ABCXYZabcxyz0189*-.@_";

TEST(UrlFast, EveryByteInEveryPlaceOfABlock) {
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

TEST(UrlFast, AllByteValuesInARowAtEveryTurn) {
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

TEST(UrlFast, EveryMixOfSafeAndEscapedInEachFour) {
  // Four bytes at a time take one of 16 layouts, by which of them are safe: each layout at each
  // place of a block.
  std::string mixes;
  for (unsigned safe = 0; safe < 16; ++safe)
    for (unsigned j = 0; j < 4; ++j) mixes += (safe >> j) & 1 ? 'a' : '\xE3';
  for (size_t shift = 0; shift < 16; ++shift)
    ExpectTwins(UrlEncode, std::string(shift, '-') + mixes + mixes, 8);
}

TEST(UrlFast, ShortInputsOfEveryLength) {
  std::mt19937 rng(1);
  for (size_t size = 0; size < 80; ++size) {
    ExpectBothTwins(RandomBytes(rng, size));
    ExpectBothTwins(RandomText(rng, size, kSafe + "% \x82"));
    ExpectBothTwins(std::string(size, 'x'));
    ExpectBothTwins(std::string(size, '%'));
  }
}

TEST(UrlFast, EscapesAtEveryPlace) {
  // A "%" with two, one and no bytes after it at each place of the first blocks.
  for (size_t at = 0; at < 40; ++at) {
    for (const char* escape : {"%41", "%4", "%", "%%41", "%zz", " ", "\xFF"}) {
      ExpectBothTwins(std::string(at, 'a') + escape + std::string(40, 'b'));
      ExpectBothTwins(std::string(at, 'a') + escape);
    }
  }
}

TEST(UrlFast, RandomAndEncodedText) {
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

TEST(UrlFast, UnitsAcrossEveryGrowthStep) {
  // Safe runs, escapes and their ends land on each side of the 1024-byte steps in turn.
  std::mt19937 rng(3);
  const std::string mixed = RandomText(rng, 400, kSafe + "%% \x82\xA0");
  for (size_t pad = 990; pad < 1060; ++pad) {
    ExpectBothTwins(std::string(pad, 'x') + mixed, 4);
    ExpectTwins(UrlEncode, std::string(pad / 3, ' ') + mixed, 4);
  }
}

}  // namespace
}  // namespace zed
