// Detection and conversion of Japanese text through the real DLL.
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "tests/plugin_fixture.h"
#include "tests/support/run.h"

namespace zed::testing {
namespace {

const std::string kEsc = "\x1B";
const std::string kToX0208 = kEsc + "$B", kToAscii = kEsc + "(B", kToKana = kEsc + "(I", kToX0212 = kEsc + "$)D";

class Kanji : public PluginTest {
 protected:
  void SetUp() override { Load(); }
  int32_t CheckEx(const std::string& in, uint32_t hs, uint32_t he, uint32_t pe) {
    return Call("Zed_KCCheckEx", in, {int32_t(hs), int32_t(he), int32_t(pe)}).integer;
  }
  int32_t Check(const std::string& in) { return Call("Zed_KCCheck", in).integer; }
  std::string Convert(const std::string& in, int32_t before, int32_t after) {
    return Bytes("Zed_KCConvert", in, {before, after});
  }
};

TEST_F(Kanji, Detection) {
  struct Case {
    std::string in;
    bool hs, he, pe;
    int32_t answer;
  };
  const Case cases[] = {
      {"", false, false, true, 2},
      {"", false, false, false, -1},
      {"plain ASCII", false, true, false, -1},
      {"ab" + kToX0208 + "\x24\x22", false, false, false, 1},
      {kEsc + "$(D", false, false, false, 1},
      {kEsc + ")x", false, false, false, 1},
      {kEsc + "x\x82\xA0", false, false, false, 0},  // ESC x is no shift; the scan goes on
      {"\x82\xA0", false, false, false, 0},
      {"\xA4\xA2", false, false, false, 2},
      {"\xA4\xA2", true, false, true, -1},   // also a katakana byte: ambiguous, flag set
      {"\xE0\xA1", false, false, true, -1},
      {"\x8E\xB1", false, true, true, 2},    // ambiguous without the flag
      {"\x8E\xB1", false, true, false, -1},
      {"\x8E\xB1", false, false, true, 0},
      {"\x8F\xA1\xA1\x41", false, false, true, -1},
      {"\xB1\x41", true, false, false, 0},
      {"\xB1\x41", false, false, false, -1},
      {"\x81\x7F", false, false, true, 2},
      {"\x82", false, false, false, -1},      // a lead byte as the last byte is no character
      {kEsc, false, false, false, -1},        // nor is an ESC as the last byte a shift
      {"\xA4", true, false, false, 0},        // a katakana byte needs nothing after it
  };
  for (const Case& c : cases)
    EXPECT_EQ(CheckEx(c.in, c.hs, c.he, c.pe), c.answer) << Hex(c.in) << " " << c.hs << c.he << c.pe;
}

TEST_F(Kanji, BooleansCountByTheirLowByteOnly) {
  // 0x100 is false, 0xFF01 is true.
  EXPECT_EQ(CheckEx("\xB1\x41", 0x100, 0, 0), -1);
  EXPECT_EQ(CheckEx("\xB1\x41", 0xFF01, 0, 0), 0);
  EXPECT_EQ(CheckEx("", 0, 0, 0x200), -1);
  EXPECT_EQ(CheckEx("", 0, 0, 0x80), 2);
  EXPECT_EQ(CheckEx("\x8E\xB1", 0, 0xFFFFFF00u, 1), 0);
}

TEST_F(Kanji, CheckAlwaysDecides) {
  EXPECT_EQ(Check(""), 2);
  EXPECT_EQ(Check("hello"), 2);
  EXPECT_EQ(Check("\xE0\xA1"), 2);
  EXPECT_EQ(Check("\x82\xA0"), 0);
  EXPECT_EQ(Check(kToX0208), 1);
  EXPECT_EQ(Check("\xA4\xA2"), 2);
  EXPECT_EQ(Check("\xB1\xB2"), 2);  // half-width katakana in Shift_JIS reads as EUC-JP here
  EXPECT_EQ(host_->Call(M("Zed_KCCheck"), nullptr, {}).integer, 2);
  EXPECT_EQ(host_->Call(M("Zed_KCCheckEx"), nullptr, {0, 0, 0}).integer, -1);
}

TEST_F(Kanji, EveryConverter) {
  struct Case {
    int32_t before, after;
    std::string in, out;
  };
  const Case cases[] = {
      {0, 2, "\x82\xA0\x88\x9F\xB1\xF0\x40", "\xA4\xA2\xB0\xA1\x8E\xB1\xFF\xA1"},
      {0, 2, "\x81\x41\x42", "\xA1\xA2\x42"},
      {0, 2, "a\x82", "a\x82"},  // a lead byte as the last byte is copied
      {2, 0, "\xA4\xA2\x8E\xB1\x8F\xA2\xAF!\xFE\xFE", "\x82\xA0\xB1..!\xFE\xFE"},
      {2, 0, "\xA4\x41", "\x82\x3E"},
      {2, 0, "\xA4", "\xA4"},
      {2, 0, "\x8F\xA2", "\x8F\xA2"},
      {0, 1, "\x82\xA0", kToX0208 + "\x24\x22" + kToAscii},
      {0, 1, "\x82\xA0\x41", kToX0208 + "\x24\x22" + kToAscii + "A"},
      {0, 1, "\x82\xA0\xB1\x82\xA0", kToX0208 + "\x24\x22" + kToKana + "\x31" + kToX0208 + "\x24\x22" + kToAscii},
      {0, 1, "\xF0\x40", kToX0208 + "\x7F\x21" + kToAscii},
      {0, 1, "\x80\xA0\xFD", "\x80\xA0\xFD"},
      {0, 1, "\x82\xA0\x82", kToX0208 + "\x24\x22" + kToAscii + "\x82"},
      {1, 0, kToX0208 + "\x24\x22" + kToAscii, "\x82\xA0"},
      {1, 0, kEsc + "$@\x24\x22" + kEsc + "(Jx", "\x82\xA0x"},
      {1, 0, "\x0E\x31\x0F", "\xB1"},
      {1, 0, kToX0212 + "\x30\x21\x30\x22" + kToAscii + "z", "....z"},
      {1, 0, kToX0208 + "\r\n", "\x77\x29"},  // the reader does not reset at a line end
      {1, 0, kToX0208 + "\x24", "\x24"},       // a single byte left in a two-byte mode
      {1, 0, kEsc + "$", kEsc + "$"},          // a shift cut short is data
      {2, 1, "\xA4\xA2\x8F\xA2\xAF\x41", kToX0208 + "\x24\x22" + kToX0212 + "\x22\x2F" + kToAscii + "A"},
      {2, 1, "\x8E\xB1", kToKana + "\x31" + kToAscii},
      {2, 1, "\xFE\xFE", "\xFE\xFE"},
      {1, 2, kToX0212 + "\x22\x2F", "\x8F\xA2\xAF"},
      {1, 2, kToKana + "\x31", "\x8E\xB1"},
      {1, 2, kToX0208 + "\x24\x22" + kToAscii, "\xA4\xA2"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Hex(Convert(c.in, c.before, c.after)), Hex(c.out)) << c.before << "->" << c.after << " " << Hex(c.in);
}

TEST_F(Kanji, DiagonalAndOutOfRangeCodesCopy) {
  const std::string jis = kEsc + "(J" + "\x0E\x31" + kEsc + "$(D";
  for (int32_t code : {0, 1, 2}) EXPECT_EQ(Convert(jis, code, code), jis);
  for (auto [before, after] : {std::pair{3, 0}, {0, -1}, {0, 3}, {-1, 5}, {INT_MAX, 1}, {-1, INT_MIN}})
    EXPECT_EQ(Convert("\x82\xA0\xA4\xA2", before, after), "\x82\xA0\xA4\xA2") << before << " " << after;
}

TEST_F(Kanji, DetectionCodes) {
  // Undecided text: -8 makes it EUC-JP, -2 Shift_JIS. EUC-JP -> JIS writes a shift; Shift_JIS ->
  // JIS writes another.
  const std::string undecided = "\xE0\xA1";
  EXPECT_EQ(Convert(undecided, -14, 1), Convert(undecided, 2, 1));
  EXPECT_EQ(Convert(undecided, -6, 1), Convert(undecided, 0, 1));
  EXPECT_EQ(Convert(undecided, -8, 1), Convert(undecided, 2, 1));
  EXPECT_EQ(Convert(undecided, -2, 1), Convert(undecided, 0, 1));
  EXPECT_EQ(Convert(undecided, INT_MIN, 1), Convert(undecided, 0, 1));
  EXPECT_EQ(Convert(undecided, -1, 1), Convert(undecided, 2, 1));
  EXPECT_EQ(Convert("\x82\xA0", -1, 1), kToX0208 + "\x24\x22" + kToAscii);
  EXPECT_EQ(Convert("plain", -1, 0), "plain");
  // -3 acts as -2: bit 0 is ignored; with HkanaSJIS the kana byte decides Shift_JIS.
  EXPECT_EQ(Convert("\xB1\x41", -3, 2), "\x8E\xB1\x41");
  EXPECT_EQ(Convert("\xB1\x41", -2, 2), "\x8E\xB1\x41");
}

TEST_F(Kanji, ConversionsAcrossGrowthSteps) {
  std::string sjis, jis_body;
  for (int i = 0; i < 800; ++i) sjis += "\x82\xA0";
  for (int i = 0; i < 800; ++i) jis_body += "\x24\x22";
  const std::string jis = kToX0208 + jis_body + kToAscii;
  EXPECT_EQ(Convert(sjis, 0, 1), jis);
  EXPECT_EQ(Convert(jis, 1, 0), sjis);
  EXPECT_EQ(Convert(Convert(sjis, 0, 2), 2, 0), sjis);
  EXPECT_EQ(Convert(Convert(Convert(sjis, 0, 2), 2, 1), 1, 2), Convert(sjis, 0, 2));
}

}  // namespace
}  // namespace zed::testing
