#include "transfer/base64.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "tests/support/run.h"

namespace zed {
namespace {

using testing::Convert;
using testing::Hex;
using testing::RunOn;

std::string Encode(const std::string& in) { return Convert(Base64Encode, in); }
std::string Decode(const std::string& in) { return Convert(Base64Decode, in); }

std::string Repeat(const std::string& unit, size_t n) {
  std::string s;
  for (size_t i = 0; i < n; ++i) s += unit;
  return s;
}

std::string RandomBytes(std::mt19937& rng, size_t n) {
  std::uniform_int_distribution<int> byte(0, 255);
  std::string s(n, '\0');
  for (char& c : s) c = static_cast<char>(byte(rng));
  return s;
}

struct Case {
  std::string in, out;
};

// RFC 4648, section 10.
const Case RfcVectorTable[] = {
    {"", ""},
    {"f", "Zg=="},
    {"fo", "Zm8="},
    {"foo", "Zm9v"},
    {"foob", "Zm9vYg=="},
    {"fooba", "Zm9vYmE="},
    {"foobar", "Zm9vYmFy"},
};

TEST(Base64, RfcVectorsBothWays) {
  for (const Case& c : RfcVectorTable) {
    EXPECT_EQ(Encode(c.in), c.out) << Hex(c.in);
    EXPECT_EQ(Decode(c.out), c.in) << c.out;
  }
}

const Case EncodeCaseTable[] = {
    // Bytes 0x80 and above by their unsigned value
    {"\xFF\xFE", "//4="},
    {"\xE3\x81\x82", "44GC"},
    {"\xFF\xFF\xFF", "////"},
    {"\xFB\xEF\xBE", "++++"},
    {std::string(1, '\0'), "AA=="},
    {std::string(3, '\0'), "AAAA"},
    // Every digit in its place
    {std::string(1, '\0') +
         "\x10\x83\x10\x51\x87\x20\x92\x8B\x30\xD3\x8F\x41\x14\x93\x51\x55\x97\x61\x96\x9B\x71"
         "\xD7\x9F\x82\x18\xA3\x92\x59\xA7\xA2\x9A\xAB\xB2\xDB\xAF\xC3\x1C\xB3\xD3\x5D\xB7\xE3"
         "\x9E\xBB\xF3\xDF\xBF",
     "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/"},
};

TEST(Base64, Encodes) {
  for (const Case& c : EncodeCaseTable) {
    EXPECT_EQ(Encode(c.in), c.out) << Hex(c.in);
    EXPECT_EQ(Decode(c.out), c.in) << c.out;
  }
}

TEST(Base64, EncodesOnOneLine) {
  const std::string sixty(60, 'x');
  const std::string text = Encode(sixty);
  EXPECT_EQ(text.size(), 80u);
  EXPECT_EQ(text.find_first_of("\r\n"), std::string::npos);

  std::mt19937 rng(7);
  const std::string long_text = Encode(RandomBytes(rng, 5000));
  EXPECT_EQ(long_text.size(), 6668u);
  EXPECT_EQ(long_text.find_first_of("\r\n"), std::string::npos);
}

const Case DecodeCaseTable[] = {
    // "=" in the third or fourth place ends the whole decoding
    {"TQ==TWFu", "M"},
    {"TWE=TWFu", "Ma"},
    {"QU=D", "A"},
    {"QUJD", "ABC"},
    {"QUJDQU=DQUJD", "ABCA"},
    // "=" in the first or second place is a digit of value 64
    {"A===", "\x04"},
    {"=QUJ", "\x01\x05\x09"},
    {"==", "\x04"},
    // Characters outside the alphabet are digits of value 0, never skipped
    {"QUJD\r\n\r\n", std::string("ABC\0\0\0", 6)},
    {"QU JD", std::string("A\x40\x09", 3)},
    {"****", std::string(3, '\0')},
    {"-_-_", std::string(3, '\0')},
    // 0x80-0xFF too, even where the low seven bits would be a digit or "=" ("Q", "U", "=")
    {"\x80\xFF\xC0\x9F", std::string(3, '\0')},
    {"\xD1\xD5\xBD\xBD", std::string(3, '\0')},
    {"QU\xBD\xBD", std::string("A\x40\0", 3)},
    {"Q\xFFJD", std::string("\x40\x02\x43", 3)},
    // A short last group reads as if "=" filled its missing places
    {"QQ", "A"},
    {"QUI", "AB"},
    {"QUJDQQ", "ABCA"},
    {"QUJDQUI", "ABCAB"},
    {"Q=", "\x44"},
    {"QU=", "A"},
    // A lone last character yields nothing
    {"Q", ""},
    {"=", ""},
    {"QUJDQ", "ABC"},
    {"Zm9vY", "foo"},
};

TEST(Base64, DecodesLeniently) {
  for (const Case& c : DecodeCaseTable) EXPECT_EQ(Hex(Decode(c.in)), Hex(c.out)) << Hex(c.in);
}

TEST(Base64, CasesAcrossGrowthSteps) {
  // Each case behind whole groups, so that it starts on each side of the 1024-byte steps.
  for (size_t groups : {330, 339, 340, 341, 342, 680, 681, 682, 683}) {
    const std::string text_prefix = Repeat("QUJD", groups);
    const std::string bytes_prefix = Repeat("ABC", groups);
    for (const Case& c : DecodeCaseTable)
      ASSERT_EQ(Hex(Decode(text_prefix + c.in)), Hex(bytes_prefix + c.out))
          << groups << " " << Hex(c.in);
    for (const Case& c : RfcVectorTable) {
      ASSERT_EQ(Encode(bytes_prefix + c.in), text_prefix + c.out) << groups;
      ASSERT_EQ(Decode(text_prefix + c.out), bytes_prefix + c.in) << groups;
    }
  }
}

// Input lengths on both sides of every step up to the fifth, for the encoder (5 bytes reserved
// per group of 3: the step comes before group 256k - 1) and the decoder (4 reserved per 3 bytes
// written: before group ceil((1024k - 3) / 3)), with a margin of a few groups.
std::vector<size_t> LengthsAcrossSteps() {
  std::vector<size_t> lengths;
  for (size_t n = 0; n <= 300; ++n) lengths.push_back(n);
  for (size_t k = 1; k <= 5; ++k) {
    const size_t encode_step = 3 * (256 * k - 1);
    const size_t decode_step = 3 * ((1024 * k - 3 + 2) / 3);
    for (size_t n = encode_step - 7; n <= encode_step + 7; ++n) lengths.push_back(n);
    for (size_t n = decode_step - 7; n <= decode_step + 7; ++n) lengths.push_back(n);
  }
  return lengths;
}

TEST(Base64, DecodingUndoesEncoding) {
  std::mt19937 rng(20240517);
  for (size_t n : LengthsAcrossSteps()) {
    const std::string bytes = RandomBytes(rng, n);
    const auto encoded = RunOn(Base64Encode, bytes);
    ASSERT_TRUE(encoded.ok) << n;
    ASSERT_EQ(encoded.bytes.size(), (n + 2) / 3 * 4) << n;
    ASSERT_EQ(Decode(encoded.bytes), bytes) << n;
  }
}

TEST(Base64, GrowsByTheRule) {
  struct Growth {
    bool encode;
    size_t length;
    uint32_t resizes;
  };
  const Growth cases[] = {
      // 255 groups reach 1020 bytes; the 256th needs 1020 + 5 > 1024
      {true, 1, 1},     {true, 765, 1},  {true, 766, 2},  {true, 768, 2},
      {true, 1533, 2},  {true, 1534, 3}, {true, 2301, 3}, {true, 2302, 4},
      // 341 groups reach 1023 bytes; 340 groups (1020 bytes) + 4 still fit
      {false, 1, 1},    {false, 4, 1},   {false, 1364, 1}, {false, 1366, 2},
      {false, 1368, 2}, {false, 2728, 2}, {false, 2732, 3},
      // 1023 groups reach 3069 bytes: the 1024th needs 3069 + 4 > 3072 (with 3 it would fit)
      {false, 4092, 3}, {false, 4096, 4},
      // A lone last character is a unit of its own: it grows the buffer but writes nothing
      {false, 1365, 2},
  };
  for (const Growth& g : cases) {
    auto fn = g.encode ? Base64Encode : Base64Decode;
    const auto outcome = RunOn(fn, std::string(g.length, 'Q'));
    EXPECT_TRUE(outcome.ok);
    EXPECT_EQ(outcome.resizes, g.resizes) << (g.encode ? "encode " : "decode ") << g.length;
  }
}

TEST(Base64, EmptyInputAllocatesNothing) {
  for (auto fn : {Base64Encode, Base64Decode}) {
    const auto outcome = RunOn(fn, "");
    EXPECT_TRUE(outcome.ok);
    EXPECT_EQ(outcome.bytes, "");
    EXPECT_EQ(outcome.resizes, 0u);
  }
}

TEST(Base64, FailedGrowthReportsFailureAtEachStep) {
  // 3000 bytes encode to 4000 characters: four steps. 5000 characters decode to 3750 bytes:
  // four steps as well.
  struct Run {
    bool (*fn)(ByteView, WorkBuffer&);
    std::string in;
  };
  const Run runs[] = {{Base64Encode, std::string(3000, '\xA5')},
                      {Base64Decode, std::string(5000, 'w')}};
  for (const Run& run : runs) {
    for (uint32_t fail_at = 1; fail_at <= 4; ++fail_at) {
      const auto outcome = RunOn(run.fn, run.in, fail_at);  // also fails on a leaked block
      EXPECT_FALSE(outcome.ok) << fail_at;
      EXPECT_EQ(outcome.bytes, "");
      EXPECT_EQ(outcome.resizes, fail_at);
    }
    EXPECT_TRUE(RunOn(run.fn, run.in, 5).ok);
  }
}

}  // namespace
}  // namespace zed
