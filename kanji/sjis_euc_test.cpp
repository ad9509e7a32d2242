#include <gtest/gtest.h>

#include <string>

#include "kanji/converters.h"
#include "kanji/kanji_test_util.h"
#include "tests/support/run.h"

namespace zed {
namespace {

using testing::Convert;
using testing::ExpectAll;
using testing::Hex;

TEST(SjisToEuc, Units) {
  ExpectAll(SjisToEuc, "SjisToEuc", {
      {"", ""},
      {"plain\r\n", "plain\r\n"},
      {"\x82\xA0", "\xA4\xA2"},
      {"\x88\x9F", "\xB0\xA1"},
      {"\x81\x40\xEF\xFC", "\xA1\xA1\xFE\xFE"},
      {"\xB1", "\x8E\xB1"},
      {"\xA1\xDF", "\x8E\xA1\x8E\xDF"},
      // Bytes that are no Shift_JIS character are copied.
      {"\x80\xA0\xFD\xFE\xFF", "\x80\xA0\xFD\xFE\xFF"},
      // A lead byte takes the byte after it, whatever it is.
      {"\x81\x41\x42", "\xA1\xA2\x42"},
      {"\xF0\x40", "\xFF\xA1"},
      {"\xF0\x9F", std::string("\x00\xA1", 2)},
      {"\x81\x0A", "\xA1\x6B"},
      {"\x82\x82\xA0", "\xA3\xE2\xA0"},  // the second 0x82 is a trail byte, then 0xA0 alone
      // A lead byte as the last byte is copied.
      {"\x82", "\x82"},
      {"ab\xE0", "ab\xE0"},
      {"\x82\xA0\x82", "\xA4\xA2\x82"},
  });
}

TEST(EucToSjis, Units) {
  ExpectAll(EucToSjis, "EucToSjis", {
      {"", ""},
      {"plain\r\n", "plain\r\n"},
      {"\xA4\xA2", "\x82\xA0"},
      {"\xA1\xA1\xFE\xFE", "\x81\x40\xFE\xFE"},  // 0xFE is no lead byte: row 0x7E is copied
      {"\x8E\xB1", "\xB1"},
      // SS2 takes the next byte unchanged, whatever it is.
      {"\x8E\x41", "\x41"},
      // JIS X 0212 has no Shift_JIS form; the byte after the three begins the next unit.
      {"\x8F\xA2\xAF", ".."},
      {"\x8F\xA2\xAF\xA4\xA2", "..\x82\xA0"},
      {"\x8F\xA2\xAF\x8F\xA2\xAF", "...."},
      // 0xF5-0xFE are no lead bytes: copied.
      {"\xFE\xFE", "\xFE\xFE"},
      {"\xF5\xA1\xA1", "\xF5\x81\x40"},
      // A lead byte takes the byte after it: 0x41 as cell 0x41 - 0x80.
      {"\xA4\x41", "\x82\x3E"},
      {"\xA1\x41", "\x81\xE0"},
      // Units cut short at the end: each byte short of its unit is copied, the next read afresh.
      {"\xA4", "\xA4"},
      {"\x8E", "\x8E"},
      {"\x8F", "\x8F"},
      {"\x8F\xA2", "\x8F\xA2"},            // SS3 copied, then 0xA2 a lead byte short of a trail
      {"\x8F\x8E", "\x8F\x8E"},
      {"ab\x8F\x8F", "ab\x8F\x8F"},
      {"\xA4\xA2\xA4", "\x82\xA0\xA4"},
  });
}

// Rows 0x75-0x7E have Shift_JIS lead bytes 0xEB-0xEF but EUC lead bytes 0xF5-0xFE, which EUC-JP
// text does not take as lead bytes here: they do not come back.
TEST(SjisEuc, RowsAbove0x74DoNotComeBack) {
  EXPECT_EQ(Hex(Convert(SjisToEuc, "\xEB\x40")), Hex("\xF5\xA1"));
  EXPECT_EQ(Hex(Convert(EucToSjis, "\xF5\xA1")), Hex("\xF5\xA1"));  // 0xA1 is short of a trail
  EXPECT_EQ(Hex(Convert(EucToSjis, Convert(SjisToEuc, "\xEB\x40\x41"))), Hex("\xF5\x81\xE0"));
  EXPECT_EQ(Hex(Convert(EucToSjis, Convert(SjisToEuc, "\xEF\xFC\x82\xA0"))), Hex("\xFE\xFE\x82\xA0"));
}

TEST(SjisEuc, RoundTripOfEveryStandardCharacter) {
  // All of rows 0x21-0x74, cells 0x21-0x7E, the katakana and ASCII.
  const std::string sjis = testing::SjisRows(0x21, 0x74) + testing::KanaBytes() +
                           testing::JisSafeAscii() + "\x1B\x0E\x0F";
  const std::string euc = Convert(SjisToEuc, sjis);
  EXPECT_EQ(euc.size(), 2 * 84 * 94 + 2 * 63 + 128u);
  EXPECT_EQ(Convert(EucToSjis, euc), sjis);
}

TEST(SjisEuc, RoundTripAcrossGrowthSteps) {
  const testing::Parallel text = testing::Render(testing::MixedUnits(120, false));
  for (size_t pad = 1000; pad <= 1040; ++pad) {
    const std::string sjis = testing::Padding(pad) + text.sjis + testing::Padding(pad) + text.sjis;
    const std::string euc = testing::Padding(pad) + text.euc + testing::Padding(pad) + text.euc;
    ASSERT_EQ(Hex(Convert(SjisToEuc, sjis)), Hex(euc)) << pad;
    ASSERT_EQ(Hex(Convert(EucToSjis, euc)), Hex(sjis)) << pad;
  }
}

}  // namespace
}  // namespace zed
