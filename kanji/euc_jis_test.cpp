#include <gtest/gtest.h>

#include <string>

#include "kanji/converters.h"
#include "kanji/kanji_test_util.h"
#include "tests/support/run.h"

namespace zed {
namespace {

using testing::Byte;
using testing::Convert;
using testing::ExpectAll;
using testing::Hex;

TEST(EucToJis, Units) {
  ExpectAll(EucToJis, "EucToJis", {
      {"", ""},
      {"plain\r\n", "plain\r\n"},
      {"\xA4\xA2", "\x1B$B\x24\x22\x1B(B"},
      {"\x8E\xB1", "\x1B(I\x31\x1B(B"},
      {"\x8F\xA2\xAF", "\x1B$)D\x22\x2F\x1B(B"},
      {"\xA4\xA2\x8F\xA2\xAF" "A", "\x1B$B\x24\x22\x1B$)D\x22\x2F\x1B(B" "A"},
      {"\x8F\xA2\xAF\x8F\xFE\xFE\x8E\xDF", "\x1B$)D\x22\x2F\x7E\x7E\x1B(I\x5F\x1B(B"},
      // 0xF5-0xFE are no lead bytes: copied in ASCII.
      {"\xFE\xFE", "\xFE\xFE"},
      {"\xA4\xA2\xF5\xA1\xA1", "\x1B$B\x24\x22\x1B(B\xF5\x1B$B\x21\x21\x1B(B"},
      // A lead byte, SS2 or SS3 takes the bytes after it, whatever they are.
      {"\xA4\x41", "\x1B$B\x24\x41\x1B(B"},
      {"\x8E\x41", "\x1B(I\x41\x1B(B"},
      {"\x8F\x41\x0A", "\x1B$)D\x41\x0A\x1B(B"},
      // ESC, SO and SI are copied like any ASCII byte.
      {"\x1B$B\x0E\x0F", "\x1B$B\x0E\x0F"},
      // Units cut short at the end: copied in ASCII, the next byte read afresh.
      {"\xA4", "\xA4"},
      {"\x8E", "\x8E"},
      {"\x8F", "\x8F"},
      {"\x8F\xA2", "\x8F\xA2"},
      {"\xA4\xA2\xA4", "\x1B$B\x24\x22\x1B(B\xA4"},
      {"\x8E\xB1\x8F\xA1", "\x1B(I\x31\x1B(B\x8F\xA1"},
  });
}

TEST(JisToEuc, Units) {
  ExpectAll(JisToEuc, "JisToEuc", {
      {"", ""},
      {"plain\r\n", "plain\r\n"},
      {"\x1B$B\x24\x22\x1B(B", "\xA4\xA2"},
      {"\x1B$@\x24\x22\x1B(J" "A", "\xA4\xA2" "A"},
      {"\x0E\x31\x0F", "\x8E\xB1"},
      {"\x1B(I\x31", "\x8E\xB1"},
      {"\x1B$)D\x22\x2F", "\x8F\xA2\xAF"},
      {"\x1B$)D\x22\x2F\x1B$B\x22\x2F\x1B(B" "A", "\x8F\xA2\xAF\xA2\xAF" "A"},
      // Text without shifts is copied.
      {"\xA4\xA2\x8E\xB1" "A", "\xA4\xA2\x8E\xB1" "A"},
      // Every byte of a two-byte mode gets its top bit set, control bytes too.
      {"\x1B$B\x0D\x0A", "\x8D\x8A"},
      {"\x1B$B\x1B$(D", "\x9B\xA4\xA8\xC4"},  // ESC $ ( D is no shift
      {"\x1B$)D\x1B$(D", "\x8F\x9B\xA4\x8F\xA8\xC4"},
      // HKANA sets the top bit (JisToSjis adds 0x80 instead).
      {"\x1B(I\x0A", "\x8E\x8A"},
      {"\x1B(I\xB1", "\x8E\xB1"},
      // Units cut short at the end.
      {"\x1B$B\x24", "\x24"},
      {"\x1B$)D\x22", "\x22"},
      {"\x1B$)D\x22\x2F\x1B$)", "\x8F\xA2\xAF\x8F\x9B\xA4\x29"},
      {"\x1B(", "\x1B("},
  });
}

// ESC, SO and SI pass EucToJis as ASCII bytes, but JisToEuc takes them as shifts.
TEST(EucJis, ShiftBytesInEucDoNotComeBack) {
  EXPECT_EQ(Hex(Convert(JisToEuc, Convert(EucToJis, "\x0E\x31"))), Hex("\x8E\xB1"));
  EXPECT_EQ(Hex(Convert(JisToEuc, Convert(EucToJis, "\x1B$)D\x22\x2F"))), Hex("\x8F\xA2\xAF"));
  EXPECT_EQ(Hex(Convert(JisToEuc, Convert(EucToJis, "\x1B$(D\x22\x2F"))), Hex("\x1B$(D\x22\x2F"));
}

TEST(EucJis, RoundTripOfEveryCharacter) {
  std::string euc;
  for (int lead = 0xA1; lead <= 0xF4; ++lead)
    for (int trail = 0xA1; trail <= 0xFE; ++trail) euc += Byte(lead) + Byte(trail);
  for (int kana = 0xA1; kana <= 0xDF; ++kana) euc += Byte(kSs2) + Byte(kana);
  for (int lead = 0xA1; lead <= 0xFE; ++lead)
    for (int trail = 0xA1; trail <= 0xFE; ++trail) euc += Byte(kSs3) + Byte(lead) + Byte(trail);
  euc += testing::JisSafeAscii() + "\xA4\xA2";
  const std::string jis = Convert(EucToJis, euc);
  EXPECT_EQ(jis.size(), 3 + 2 * 84 * 94 + 3 + 63 + 4 + 2 * 94 * 94 + 3 + 125 + 3 + 2 + 3u);
  EXPECT_EQ(Convert(JisToEuc, jis), euc);
}

TEST(EucJis, RoundTripAcrossGrowthSteps) {
  const testing::Parallel text = testing::Render(testing::MixedUnits(160, true));
  for (size_t pad = 1000; pad <= 1040; ++pad) {
    const std::string euc = testing::Padding(pad) + text.euc + testing::Padding(pad) + text.euc;
    const std::string jis = testing::Padding(pad) + text.jis + testing::Padding(pad) + text.jis;
    ASSERT_EQ(Hex(Convert(EucToJis, euc)), Hex(jis)) << pad;
    ASSERT_EQ(Hex(Convert(JisToEuc, jis)), Hex(euc)) << pad;
  }
}

TEST(EucJis, LongRunsOfJisX0212) {
  // Three bytes out per two in, and six for the unit that changes mode.
  std::string euc, jis = "\x1B$)D";
  for (int i = 0; i < 1500; ++i) {
    const int row = 0x21 + i % 94, cell = 0x21 + (i * 7) % 94;
    euc += Byte(kSs3) + testing::EucOf(row, cell);
    jis += Byte(row) + Byte(cell);
  }
  jis += "\x1B(B";
  for (size_t pad = 1018; pad <= 1024; ++pad) {
    ASSERT_EQ(Convert(EucToJis, testing::Padding(pad) + euc), testing::Padding(pad) + jis) << pad;
    ASSERT_EQ(Convert(JisToEuc, testing::Padding(pad) + jis), testing::Padding(pad) + euc) << pad;
  }
}

}  // namespace
}  // namespace zed
