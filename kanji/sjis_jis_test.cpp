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

TEST(SjisToJis, Units) {
  ExpectAll(SjisToJis, "SjisToJis", {
      {"", ""},
      {"plain\r\n", "plain\r\n"},
      {"\x82\xA0", "\x1B$B\x24\x22\x1B(B"},
      {"\x82\xA0" "A", "\x1B$B\x24\x22\x1B(B" "A"},  // back in ASCII: nothing appended
      {"\xB1", "\x1B(I\x31\x1B(B"},
      {"\x82\xA0\xB1\x82\xA0", "\x1B$B\x24\x22\x1B(I\x31\x1B$B\x24\x22\x1B(B"},
      // Characters of one kind share one shift.
      {"\x82\xA0\x82\xA2", "\x1B$B\x24\x22\x24\x24\x1B(B"},
      {"\xB1\xB2" "a" "\xDF", "\x1B(I\x31\x32\x1B(B" "a" "\x1B(I\x5F\x1B(B"},
      {"\xF0\x40", "\x1B$B\x7F\x21\x1B(B"},
      {"\x81\x0A", "\x1B$B\x21\xEB\x1B(B"},  // the byte after a lead byte is always taken
      // Bytes that are no Shift_JIS character are written in ASCII.
      {"\x80\xA0\xFD\xFE\xFF", "\x80\xA0\xFD\xFE\xFF"},
      {"\x82\xA0\x80", "\x1B$B\x24\x22\x1B(B\x80"},
      {"\xB1\xFF", "\x1B(I\x31\x1B(B\xFF"},
      // ESC, SO and SI are copied like any ASCII byte.
      {"\x1B$B\x0E\x0F", "\x1B$B\x0E\x0F"},
      // A lead byte as the last byte is written in ASCII.
      {"\x82", "\x82"},
      {"\xB1\x82", "\x1B(I\x31\x1B(B\x82"},
      {"\x82\xA0\xE0", "\x1B$B\x24\x22\x1B(B\xE0"},
  });
}

TEST(JisToSjis, Units) {
  ExpectAll(JisToSjis, "JisToSjis", {
      {"", ""},
      {"plain\r\n", "plain\r\n"},
      {"\x1B$B\x24\x22\x1B(B", "\x82\xA0"},
      {"\x1B$@\x24\x22\x1B(J" "A", "\x82\xA0" "A"},
      {"\x0E\x31\x0F", "\xB1"},
      {"\x0E\x31\x0F\x31", "\xB1\x31"},
      {"\x1B(I\x31", "\xB1"},  // no return to ASCII needed at the end
      // JIS X 0212 has no Shift_JIS form; what follows is read as usual.
      {"\x1B$)D\x30\x21\x30\x22", "...."},
      {"\x1B$)D\x30\x21\x30\x22\x1B(B" "A", "....A"},
      // Text without shifts is copied, Shift_JIS bytes included.
      {"\x82\xA0" "A\xB1\xFF", "\x82\xA0" "A\xB1\xFF"},
      // In X0208 every two bytes are a pair, control bytes and the bytes of a non-shift too.
      {"\x1B$B\x0D\x0A", "\x77\x29"},
      {"\x1B$B\x1B$(D", "\x7E\x43\x84\xC2"},
      {"\x1B$B\x24\x0E", "\x82\x8C"},         // a pair's second byte is never read as a shift
      {"\x1B$B\x0E\x31", "\xB1"},             // but SO where a pair would begin is one
      // HKANA adds 0x80, modulo 256.
      {"\x1B(I\x0A", "\x8A"},
      {"\x1B(I\xB1", "\x31"},
      // Units cut short at the end.
      {"\x1B$B\x24", "\x24"},                 // a single byte left in X0208 or X0212
      {"\x1B$)D\x30", "\x30"},
      {"\x1B$B\x24\x22\x1B", "\x82\xA0\x1B"},
      {"\x1B$B\x24\x22\x1B(", "\x82\xA0\x7E\x47"},  // a shift cut short is a pair of X0208
      {"\x1B$", "\x1B$"},                     // and ASCII in ASCII
      {"\x1B$)", "\x1B$)"},
      {"\x1B(I\x1B(", "\x9B\xA8"},            // and katakana in HKANA
  });
}

// ESC, SO and SI pass SjisToJis as ASCII bytes, but JisToSjis takes them as shifts.
TEST(SjisJis, ShiftBytesInShiftJisDoNotComeBack) {
  struct Case {
    std::string sjis, back;
  };
  const Case cases[] = {
      {"\x0E\x31", "\xB1"},
      {"\x0E\x31\x0F" "1", "\xB1" "1"},
      {"\x0F" "A", "A"},
      {"\x1B(J\x5C", "\x5C"},
      {"\x1B$B\x24\x22", "\x82\xA0"},
      {"\x1B$(D", "\x1B$(D"},  // no shift: it comes back
  };
  for (const Case& c : cases) {
    const std::string jis = Convert(SjisToJis, c.sjis);
    EXPECT_EQ(jis, c.sjis);
    EXPECT_EQ(Hex(Convert(JisToSjis, jis)), Hex(c.back)) << Hex(c.sjis);
  }
}

TEST(SjisJis, RoundTripOfEveryStandardCharacter) {
  const std::string sjis = testing::SjisRows(0x21, 0x74) + testing::KanaBytes() +
                           testing::JisSafeAscii() + testing::SjisRows(0x21, 0x22) + "A";
  const std::string jis = Convert(SjisToJis, sjis);
  EXPECT_EQ(jis.substr(0, 3), "\x1B$B");
  EXPECT_EQ(Convert(JisToSjis, jis), sjis);
}

TEST(SjisJis, RoundTripAcrossGrowthSteps) {
  const testing::Parallel text = testing::Render(testing::MixedUnits(150, false));
  for (size_t pad = 1000; pad <= 1040; ++pad) {
    const std::string sjis = testing::Padding(pad) + text.sjis + testing::Padding(pad) + text.sjis;
    const std::string jis = testing::Padding(pad) + text.jis + testing::Padding(pad) + text.jis;
    ASSERT_EQ(Hex(Convert(SjisToJis, sjis)), Hex(jis)) << pad;
    ASSERT_EQ(Hex(Convert(JisToSjis, jis)), Hex(sjis)) << pad;
  }
}

}  // namespace
}  // namespace zed
