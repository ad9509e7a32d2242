// The SSSE3 and AVX2 twins of Base64 against the plain loops: the same bytes, the same result
// and the same sizes asked of the heap, wherever the input lies in memory and wherever the
// growth steps fall; for decoding, on text that breaks every rule the plain loop bends.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>

#include "frame/cpu.h"
#include "tests/support/run.h"
#include "tests/support/twins.h"
#include "transfer/base64.h"
#include "transfer/twins.h"

namespace zed {
namespace {

using testing::TwinsAgree;

using ByteFunction = bool (*)(ByteView, WorkBuffer&);

TEST(Base64Simd, ThisMachineRunsEveryTwin) {
  // The tests below are only as strong as the twins they reach: say so where one is missing.
  if (!Cpu().ssse3 || !Cpu().avx2) GTEST_SKIP() << "this processor leaves a Base64 twin untested";
}

// Every level agrees with the plain loop at the given offsets, and with each resize made to
// fail in turn (at an offset that moves with it).
void ExpectTwins(ByteFunction fn, const char* name, const std::string& input, size_t offsets) {
  for (size_t offset = 0; offset < offsets; ++offset) ASSERT_TRUE(TwinsAgree(fn, input, offset, 0, name));
  const testing::PlacedBytes placed(input, 0);
  const size_t resizes = testing::RunAtLevel(fn, placed.view(), SimdLevel::kPlain).sizes.size();
  for (uint32_t fail_at = 1; fail_at <= resizes; ++fail_at)
    ASSERT_TRUE(TwinsAgree(fn, input, fail_at % 32, fail_at, name));
}
void ExpectEncodeTwins(const std::string& input, size_t offsets = 64) {
  ExpectTwins(Base64Encode, "Base64Encode", input, offsets);
}
void ExpectDecodeTwins(const std::string& input, size_t offsets = 64) {
  ExpectTwins(Base64Decode, "Base64Decode", input, offsets);
}

std::string RandomBytes(std::mt19937& rng, size_t n) {
  std::string s(n, '\0');
  for (char& c : s) c = static_cast<char>(rng());
  return s;
}
std::string Encoded(const std::string& bytes) { return testing::Convert(Base64EncodePlain, bytes); }

TEST(Base64Simd, EncodeEveryLengthAndEveryByte) {
  std::mt19937 rng(1);
  for (size_t size = 0; size < 100; ++size) ExpectEncodeTwins(RandomBytes(rng, size));
  // Every byte value in every place of a group, and every digit in every place of a block.
  std::string all;
  for (int round = 0; round < 3; ++round)
    for (int b = 0; b < 256; ++b) all += static_cast<char>(b * 7 + round);
  ExpectEncodeTwins(all);
}

TEST(Base64Simd, EncodeAcrossEveryGrowthStep) {
  // 768 bytes give 1024 characters; the groups and blocks around each step land on each side
  // of it in turn.
  std::mt19937 rng(2);
  for (size_t size = 740; size < 800; ++size) ExpectEncodeTwins(RandomBytes(rng, size), 8);
  for (size_t size = 3050; size < 3090; size += 3) ExpectEncodeTwins(RandomBytes(rng, size), 8);
  ExpectEncodeTwins(RandomBytes(rng, 70001), 4);
}

TEST(Base64Simd, DecodeWellFormedText) {
  std::mt19937 rng(3);
  for (size_t size = 0; size < 100; ++size) ExpectDecodeTwins(Encoded(RandomBytes(rng, size)));
  for (size_t size = 740; size < 800; ++size) ExpectDecodeTwins(Encoded(RandomBytes(rng, size)), 8);
  ExpectDecodeTwins(Encoded(RandomBytes(rng, 70000)), 4);
}

TEST(Base64Simd, DecodeEveryByteInEveryPlaceOfABlock) {
  // One character of well-formed text replaced by each byte value in turn, at each place of the
  // first two AVX2 blocks: characters outside the alphabet (0), "=" in each place of a group,
  // bytes of 0x80 and above.
  std::mt19937 rng(4);
  const std::string text = Encoded(RandomBytes(rng, 120));
  for (size_t place = 0; place < 64; ++place) {
    for (int c = 0; c < 256; ++c) {
      std::string changed = text;
      changed[place] = static_cast<char>(c);
      ExpectDecodeTwins(changed, 1);
    }
  }
}

TEST(Base64Simd, DecodeTextThatBendsTheRules) {
  std::mt19937 rng(5);
  const std::string digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  for (int round = 0; round < 40; ++round) {
    const std::string text = Encoded(RandomBytes(rng, 1 + rng() % 3000));
    // Line breaks as MIME puts them, or at random.
    std::string wrapped;
    const size_t width = round % 2 ? 76 : 1 + rng() % 100;
    for (size_t k = 0; k < text.size(); k += width)
      wrapped += text.substr(k, width) + (round % 3 ? "\r\n" : "\n");
    ExpectDecodeTwins(wrapped, 4);
    // Sparse other characters: "=" anywhere, spaces, "-" "_", high bytes, a zero byte.
    std::string sprinkled = text;
    const std::string others = std::string("= -_\x80\xFF\x7F", 7) + std::string(1, '\0');
    for (int k = 0; k < 3; ++k) sprinkled[rng() % sprinkled.size()] = others[rng() % others.size()];
    ExpectDecodeTwins(sprinkled, 4);
    // A short tail of one to three characters.
    ExpectDecodeTwins(text + digits.substr(rng() % 60, 1 + round % 3), 4);
    // Dense: digits with every kind of other character mixed in.
    std::string mixed(1 + rng() % 500, '\0');
    for (char& c : mixed) c = rng() % 8 ? digits[rng() % 64] : others[rng() % others.size()];
    ExpectDecodeTwins(mixed, 4);
  }
}

TEST(Base64Simd, DecodeAcrossEveryGrowthStep) {
  // A character outside the alphabet and a "=" near each step, with blocks on each side of it.
  std::mt19937 rng(6);
  const std::string text = Encoded(RandomBytes(rng, 3000));
  for (size_t place = 1300; place < 1400; ++place) {
    std::string changed = text;
    changed[place] = place % 2 ? '\n' : '=';
    ExpectDecodeTwins(changed, 2);
  }
}

}  // namespace
}  // namespace zed
