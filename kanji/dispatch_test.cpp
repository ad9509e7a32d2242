#include "kanji/dispatch.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "kanji/converters.h"
#include "kanji/kanji_test_util.h"
#include "tests/support/run.h"

namespace zed {
namespace {

using testing::Convert;
using testing::ExactBytes;
using testing::Hex;

int32_t Settle(const std::string& text, int32_t before) {
  ExactBytes exact(text);
  return SettleSource(exact.view(), before);
}

// Text that nothing decides, text whose only pair is ambiguous and sets the flag, SS2 with a
// katakana byte, and EUC-JP whose lead byte is also a katakana byte.
const std::string kAsciiText = "plain";
const std::string kAmbiguous = "\xE0\xA1";
const std::string kSs2Kana = "\x8E\xB1";
const std::string kEucKana = "\xA4\xA2";

TEST(SettleSource, CodesOfZeroOrMoreStandAsTheyAre) {
  for (int32_t before : {0, 1, 2, 3, 100, INT32_MAX})
    for (const std::string& text : {kAsciiText, kAmbiguous, std::string("\x1B$B")})
      EXPECT_EQ(Settle(text, before), before) << before;
}

TEST(SettleSource, DetectionCodes) {
  struct Case {
    int32_t before;
    std::string text;
    int32_t settled;
  };
  const Case cases[] = {
      // -1: katakana as EUC-JP, EUC-JP when undecided.
      {-1, "", kEuc},
      {-1, kAsciiText, kEuc},
      {-1, "\x82\xA0", kSjis},
      {-1, "x\x1B$B", kJis},
      {-1, kAmbiguous, kEuc},
      {-1, kSs2Kana, kEuc},
      // -8: priorityEUC alone; -2: HkanaSJIS alone, so undecided text is Shift_JIS.
      {-8, kAsciiText, kEuc},
      {-2, kAsciiText, kSjis},
      {-8, kSs2Kana, kSjis},       // HkanaEUC clear: the pair is Shift_JIS only
      {-2, kEucKana, kSjis},       // ambiguous under HkanaSJIS, undecided, bit 3 clear
      {-10, kEucKana, kEuc},       // the same with bit 3
      {-4, kEucKana, kEuc},        // HkanaEUC alone: plain EUC-JP
      {-4, kSs2Kana, kSjis},       // ambiguous without the flag, undecided, bit 3 clear
      {-12, kSs2Kana, kEuc},
      {-14, kAmbiguous, kEuc},
      {-6, kAmbiguous, kSjis},
      {-14, "\x1B(B", kJis},
      // Bit 0 and bits 4 and above are ignored.
      {-3, kEucKana, kSjis},       // -3 acts as -2
      {-3, kAsciiText, kSjis},
      {-9, kAsciiText, kEuc},
      {-16, kAsciiText, kSjis},
      {-17, kEucKana, kEuc},
      {-18, kEucKana, kSjis},      // 16 + 2: HkanaSJIS
      {-24, kAsciiText, kEuc},     // 16 + 8
      // The extremes: n = 0x80000000 has bits 1-3 clear; n = 0x7FFFFFFF has them all set.
      {INT32_MIN, kAsciiText, kSjis},
      {INT32_MIN, kEucKana, kEuc},
      {INT32_MIN, kSs2Kana, kSjis},
      {INT32_MIN + 1, kAsciiText, kEuc},
      {INT32_MIN + 1, kAmbiguous, kEuc},
      {INT32_MIN + 1, kSs2Kana, kEuc},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Settle(c.text, c.before), c.settled) << c.before << " on " << Hex(c.text);
}

TEST(ConverterTable, Layout) {
  const Converter expected[9] = {
      nullptr,   SjisToJis, SjisToEuc,  //
      JisToSjis, nullptr,   JisToEuc,   //
      EucToSjis, EucToJis,  nullptr,
  };
  for (int i = 0; i < 9; ++i) EXPECT_EQ(ConverterTable[i], expected[i]) << i;
}

TEST(ConverterTable, EveryEntryCarriesOneTextBetweenItsEncodings) {
  using testing::Unit;
  const testing::Parallel text = testing::Render({
      {Unit::kAscii, 'A'},   {Unit::kX0208, 0x24, 0x22}, {Unit::kAscii, 'b'},
      {Unit::kKana, 0xB1},   {Unit::kX0208, 0x30, 0x21}, {Unit::kX0208, 0x74, 0x26},
      {Unit::kKana, 0xDF},   {Unit::kKana, 0xA1},        {Unit::kX0208, 0x21, 0x21},
      {Unit::kAscii, '\r'},  {Unit::kAscii, '\n'},       {Unit::kX0208, 0x5F, 0x7E},
  });
  const std::string forms[3] = {text.sjis, text.jis, text.euc};
  for (int before = 0; before < 3; ++before) {
    for (int after = 0; after < 3; ++after) {
      const Converter convert = ConverterTable[before * 3 + after];
      if (convert == nullptr) continue;
      EXPECT_EQ(Hex(Convert(convert, forms[before])), Hex(forms[after])) << before << " to " << after;
    }
  }
}

}  // namespace
}  // namespace zed
