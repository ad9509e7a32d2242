#include "transfer/url.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <string_view>

#include "tests/support/run.h"

namespace zed {
namespace {

using testing::Convert;
using testing::Hex;
using testing::RunOn;

std::string Encode(const std::string& in) { return Convert(UrlEncode, in); }
std::string Decode(const std::string& in) { return Convert(UrlDecode, in); }

std::string RandomBytes(std::mt19937& rng, size_t n, int lo = 0, int hi = 255) {
  std::uniform_int_distribution<int> byte(lo, hi);
  std::string s(n, '\0');
  for (char& c : s) c = static_cast<char>(byte(rng));
  return s;
}

// The encoder as the safe set describes it, written without the system's tables.
std::string ReferenceEncode(std::string_view in) {
  constexpr std::string_view kSafe =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789*-.@_";
  static_assert(kSafe.size() == 67);
  std::string out;
  for (char c : in) {
    if (kSafe.find(c) != std::string_view::npos) {
      out += c;
    } else {
      char escape[4];
      std::snprintf(escape, sizeof escape, "%%%02X", static_cast<unsigned char>(c));
      out += escape;
    }
  }
  return out;
}

struct Case {
  std::string in, out;
};

TEST(Url, Encodes) {
  const Case cases[] = {
      {"AZaz09*-.@_", "AZaz09*-.@_"},
      {"a b", "a%20b"},
      {"~", "%7E"},
      {"+", "%2B"},
      {"/", "%2F"},
      {"%", "%25"},
      {std::string(1, '\0'), "%00"},
      {"\x7F", "%7F"},
      {"\xE3", "%E3"},
      {"\xFF", "%FF"},
      {"\x82\xA0", "%82%A0"},
      {"a=1&b=\xE3\x81\x82", "a%3D1%26b%3D%E3%81%82"},
      {"\r\n\t", "%0D%0A%09"},
  };
  for (const Case& c : cases) EXPECT_EQ(Encode(c.in), c.out) << Hex(c.in);
}

TEST(Url, EncodesEveryByteAsTheSafeSetSays) {
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  EXPECT_EQ(Encode(all), ReferenceEncode(all));

  std::mt19937 rng(11);
  for (size_t n = 0; n <= 400; n += 7) {
    const std::string in = n % 2 ? RandomBytes(rng, n) : RandomBytes(rng, n, 0x20, 0x7E);
    ASSERT_EQ(Encode(in), ReferenceEncode(in)) << Hex(in);
  }
}

TEST(Url, Decodes) {
  const Case cases[] = {
      {"a%20b", "a b"},
      {"%e3%81%82", "\xE3\x81\x82"},
      {"%E3%81%82", "\xE3\x81\x82"},
      {"%0a%0A", "\n\n"},
      {"%Ff%fF", "\xFF\xFF"},
      {"%00", std::string(1, '\0')},
      {"a+b", "a+b"},
      {"AZaz09*-.@_~/?&=", "AZaz09*-.@_~/?&="},
      // The two bytes after "%" are taken whatever they are
      {"%4G", "P"},
      {"%zz", "3"},
      {"%%41", "T1"},
      {"%  ", "\xF0"},        // a space counts 0xF0, shifted out of the high digit
      {"%g0", std::string(1, '\0')},  // "g" counts 16, shifted out likewise
      {"%\xFF\xFF", "\xFF"},  // 0xFF counts 0xCF: 0xF0 OR 0xCF
      {"%%%%", "\xF5%"},      // 0x50 OR 0xF5, then a "%" with nothing after it
      // A "%" with fewer than two bytes after it is copied, with what follows
      {"%", "%"},
      {"%4", "%4"},
      {"%%", "%%"},
      {"a%4", "a%4"},
      {"%41%", "A%"},
      {"%41%4", "A%4"},
  };
  for (const Case& c : cases) EXPECT_EQ(Hex(Decode(c.in)), Hex(c.out)) << c.in;
}

TEST(Url, DecodesEveryPairOfHexDigits) {
  const std::string digits = "0123456789ABCDEFabcdef";
  for (char high : digits) {
    for (char low : digits) {
      const std::string pair{high, low};
      const auto expected = static_cast<char>(std::stoi(pair, nullptr, 16));
      ASSERT_EQ(Decode("%" + pair), std::string(1, expected)) << pair;
    }
  }
}

TEST(Url, DecodingUndoesEncodingAndLengthsStayInBounds) {
  std::mt19937 rng(20240517);
  for (size_t n = 0; n <= 1100; n += (n < 300 ? 1 : 13)) {
    for (int kind = 0; kind < 3; ++kind) {
      // Uniform bytes, printable ASCII, and bytes near "%" and the digits that decoders misread
      const std::string in = kind == 0   ? RandomBytes(rng, n)
                             : kind == 1 ? RandomBytes(rng, n, 0x20, 0x7E)
                                         : RandomBytes(rng, n, 0x25, 0x46);
      const auto encoded = RunOn(UrlEncode, in);
      ASSERT_TRUE(encoded.ok);
      ASSERT_GE(encoded.bytes.size(), n);
      ASSERT_LE(encoded.bytes.size(), 3 * n);
      ASSERT_EQ(Decode(encoded.bytes), in) << Hex(in);
    }
  }
}

TEST(Url, GrowsByTheRule) {
  struct Growth {
    bool encode;
    std::string in;
    uint32_t resizes;
  };
  const Growth cases[] = {
      // Safe bytes write 1 of their 6: the 1020th byte needs 1019 + 6 > 1024
      {true, std::string(1019, 'a'), 1},
      {true, std::string(1020, 'a'), 2},
      // Escaped bytes write 3: the 341st needs 1020 + 6 > 1024
      {true, std::string(340, ' '), 1},
      {true, std::string(341, ' '), 2},
      {true, std::string(681, ' '), 2},
      {true, std::string(682, ' '), 3},
      // One byte written per unit with 2 reserved: 1023 units fit in one step
      {false, std::string(1023, 'a'), 1},
      {false, std::string(1024, 'a'), 2},
      {false, std::string(1023 * 3, '%'), 1},  // "%%%" is one unit
      {false, std::string(1024 * 3, '%'), 2},
      {false, std::string(1022, 'a') + "%4", 2},  // a cut-short "%" and its "4" are two units
  };
  for (const Growth& g : cases) {
    auto fn = g.encode ? UrlEncode : UrlDecode;
    const auto outcome = RunOn(fn, g.in);
    EXPECT_TRUE(outcome.ok);
    EXPECT_EQ(outcome.resizes, g.resizes) << (g.encode ? "encode " : "decode ") << g.in.size();
  }
}

TEST(Url, EmptyInputAllocatesNothing) {
  for (auto fn : {UrlEncode, UrlDecode}) {
    const auto outcome = RunOn(fn, "");
    EXPECT_TRUE(outcome.ok);
    EXPECT_EQ(outcome.bytes, "");
    EXPECT_EQ(outcome.resizes, 0u);
  }
}

TEST(Url, FailedGrowthReportsFailureAtEachStep) {
  // 1500 escaped bytes encode to 4500: five steps. 4500 plain bytes decode to 4500: five too.
  struct Run {
    bool (*fn)(ByteView, WorkBuffer&);
    std::string in;
  };
  const Run runs[] = {{UrlEncode, std::string(1500, '\xE3')}, {UrlDecode, std::string(4500, '+')}};
  for (const Run& run : runs) {
    for (uint32_t fail_at = 1; fail_at <= 5; ++fail_at) {
      const auto outcome = RunOn(run.fn, run.in, fail_at);  // also fails on a leaked block
      EXPECT_FALSE(outcome.ok) << fail_at;
      EXPECT_EQ(outcome.resizes, fail_at);
    }
    EXPECT_TRUE(RunOn(run.fn, run.in, 6).ok);
  }
}

}  // namespace
}  // namespace zed
