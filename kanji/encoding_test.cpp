#include "kanji/encoding.h"

#include <gtest/gtest.h>

#include <string>

#include "kanji/kanji_test_util.h"
#include "tests/support/run.h"

namespace zed {
namespace {

using testing::ExactBytes;
using testing::Hex;

TEST(PairArithmetic, JisToSjisExamples) {
  struct Case {
    int row, cell;
    uint8_t lead, trail;
  };
  const Case cases[] = {
      {0x21, 0x21, 0x81, 0x40},
      {0x21, 0x60, 0x81, 0x80},  // the trail steps over 0x7F
      {0x24, 0x22, 0x82, 0xA0},
      {0x30, 0x21, 0x88, 0x9F},
      {0x5E, 0x7E, 0x9F, 0xFC},  // last lead before the katakana gap
      {0x5F, 0x21, 0xE0, 0x40},  // first lead after it
      {0x7E, 0x7E, 0xEF, 0xFC},
      // Rows below 0x21 round toward zero.
      {0x20, 0x21, 0x81, 0x9F},
      {0x0D, 0x0A, 0x77, 0x29},  // CR LF read as a pair
      {0x1B, 0x24, 0x7E, 0x43},  // ESC $ read as a pair
      // EUC bytes minus 0x80 with a trail below 0xA1: a negative cell wraps.
      {0x21, 0x41 - 0x80, 0x81, 0xE0},
      {0x24, 0x41 - 0x80, 0x82, 0x3E},
  };
  for (const Case& c : cases) {
    const SjisPair p = JisToSjisPair(c.row, c.cell);
    EXPECT_EQ(p.lead, c.lead) << std::hex << c.row << ' ' << c.cell;
    EXPECT_EQ(p.trail, c.trail) << std::hex << c.row << ' ' << c.cell;
  }
}

TEST(PairArithmetic, SjisToJisExamples) {
  struct Case {
    uint8_t lead, trail;
    uint8_t jis_row, jis_cell, euc_row, euc_cell;
  };
  const Case cases[] = {
      {0x81, 0x40, 0x21, 0x21, 0xA1, 0xA1},
      {0x81, 0x9F, 0x22, 0x21, 0xA2, 0xA1},
      {0x82, 0xA0, 0x24, 0x22, 0xA4, 0xA2},
      {0x88, 0x9F, 0x30, 0x21, 0xB0, 0xA1},
      {0xEF, 0xFC, 0x7E, 0x7E, 0xFE, 0xFE},
      // Beyond row 0x7E and below trail 0x40 the arithmetic runs on, modulo 256.
      {0xF0, 0x40, 0x7F, 0x21, 0xFF, 0xA1},
      {0xF0, 0x9F, 0x80, 0x21, 0x00, 0xA1},
      {0xFC, 0xFC, 0x98, 0x7E, 0x18, 0xFE},
      {0x81, 0x0A, 0x21, 0xEB, 0xA1, 0x6B},
      {0x81, 0x7F, 0x21, 0x60, 0xA1, 0xE0},  // 0x7F and 0x80 both give cell 0x60
      {0x81, 0x80, 0x21, 0x60, 0xA1, 0xE0},
      {0x81, 0x00, 0x21, 0xE1, 0xA1, 0x61},
      {0x81, 0xFF, 0x22, 0x81, 0xA2, 0x01},
  };
  for (const Case& c : cases) {
    const JisPair p = SjisToJisPair(c.lead, c.trail);
    const std::string at = Hex(testing::Byte(c.lead) + testing::Byte(c.trail));
    EXPECT_EQ(JisByte(p.row), c.jis_row) << at;
    EXPECT_EQ(JisByte(p.cell), c.jis_cell) << at;
    EXPECT_EQ(EucByte(p.row), c.euc_row) << at;
    EXPECT_EQ(EucByte(p.cell), c.euc_cell) << at;
  }
}

TEST(PairArithmetic, EveryRowAndCellComesBack) {
  for (int row = 0x21; row <= 0x7E; ++row) {
    for (int cell = 0x21; cell <= 0x7E; ++cell) {
      const SjisPair s = JisToSjisPair(row, cell);
      ASSERT_EQ(Hex(testing::Byte(s.lead) + testing::Byte(s.trail)), Hex(testing::SjisOf(row, cell)))
          << std::hex << row << ' ' << cell;
      const JisPair j = SjisToJisPair(s.lead, s.trail);
      ASSERT_EQ(j.row, row);
      ASSERT_EQ(j.cell, cell);
    }
  }
}

TEST(PairArithmetic, EveryStandardSjisPairComesBack) {
  // Leads 0x81-0x9F and 0xE0-0xEF with every trail byte: the other side of the same bijection.
  int pairs = 0;
  for (int lead = 0x81; lead <= 0xEF; ++lead) {
    if (lead == 0xA0) lead = 0xE0;
    for (int trail = 0x40; trail <= 0xFC; ++trail) {
      if (trail == 0x7F) continue;
      const JisPair j = SjisToJisPair(static_cast<uint8_t>(lead), static_cast<uint8_t>(trail));
      ASSERT_TRUE(j.row >= 0x21 && j.row <= 0x7E && j.cell >= 0x21 && j.cell <= 0x7E)
          << std::hex << lead << ' ' << trail;
      const SjisPair s = JisToSjisPair(j.row, j.cell);
      ASSERT_EQ(s.lead, lead);
      ASSERT_EQ(s.trail, trail);
      ++pairs;
    }
  }
  EXPECT_EQ(pairs, 94 * 94);
}

struct EscapeCase {
  std::string bytes;
  JisMode before;
  uint8_t length;
  JisMode after;
};

void ExpectEscape(const EscapeCase& c, size_t pos = 0) {
  ExactBytes exact(c.bytes);  // a look past the end is caught by the sanitizer
  const JisShift shift = ReadJisEscape(exact.view(), pos, c.before);
  EXPECT_EQ(shift.length, c.length) << Hex(c.bytes) << " at " << pos;
  EXPECT_EQ(shift.mode, c.after) << Hex(c.bytes) << " at " << pos;
}

constexpr JisMode kAscii = JisMode::kAscii;
constexpr JisMode kX0208 = JisMode::kX0208;
constexpr JisMode kX0212 = JisMode::kX0212;
constexpr JisMode kHkana = JisMode::kHkana;

TEST(ReadJisEscape, Shifts) {
  const EscapeCase cases[] = {
      {"\x1B(B", kX0208, 3, kAscii},
      {"\x1B(J", kHkana, 3, kAscii},
      {"\x1B(I", kAscii, 3, kHkana},
      {"\x1B$B", kAscii, 3, kX0208},
      {"\x1B$@", kX0212, 3, kX0208},
      {"\x1B$)D", kAscii, 4, kX0212},
      {"\x0E", kAscii, 1, kHkana},
      {"\x0F", kHkana, 1, kAscii},
      // Shifts to the mode already in force are shifts all the same.
      {"\x1B$B", kX0208, 3, kX0208},
      {"\x0F", kAscii, 1, kAscii},
      // What follows a shift does not matter.
      {"\x1B(Bxyz", kX0208, 3, kAscii},
      {"\x1B$)DD", kAscii, 4, kX0212},
      {"\x0E\x1B", kAscii, 1, kHkana},
  };
  for (const EscapeCase& c : cases) ExpectEscape(c);
  ExpectEscape({"ab\x1B$B", kAscii, 3, kX0208}, 2);
}

TEST(ReadJisEscape, NearMissesAreData) {
  const EscapeCase cases[] = {
      {"\x1B$(D", kX0208, 0, kX0208},  // the JIS X 0212 shift has ")" as its third byte
      {"\x1B$(B", kAscii, 0, kAscii},
      {"\x1B)D", kHkana, 0, kHkana},
      {"\x1B$)E", kX0212, 0, kX0212},
      {"\x1B$)d", kAscii, 0, kAscii},
      {"\x1B(b", kX0208, 0, kX0208},
      {"\x1B(A", kHkana, 0, kHkana},
      {"\x1B$A", kAscii, 0, kAscii},
      {"\x1B" "B(", kX0208, 0, kX0208},
      {"\x1B\x1B(B", kX0212, 0, kX0212},
      {"\x9B(B", kAscii, 0, kAscii},  // ESC with its top bit set
      {"\x8E\xB1", kAscii, 0, kAscii},
      {"A", kHkana, 0, kHkana},
      {std::string(1, '\0'), kX0208, 0, kX0208},
  };
  for (const EscapeCase& c : cases) ExpectEscape(c);
}

TEST(ReadJisEscape, EveryEscapeOfThreeAndFourBytes) {
  // All of ESC x y and ESC $ ) y: exactly the table's shifts are recognised.
  for (int x = 0; x < 256; ++x) {
    for (int y = 0; y < 256; ++y) {
      const std::string bytes{'\x1B', static_cast<char>(x), static_cast<char>(y)};
      uint8_t length = 0;
      JisMode mode = kX0212;
      if (x == '(' && (y == 'B' || y == 'J')) length = 3, mode = kAscii;
      if (x == '(' && y == 'I') length = 3, mode = kHkana;
      if (x == '$' && (y == 'B' || y == '@')) length = 3, mode = kX0208;
      ExactBytes exact(bytes);
      const JisShift shift = ReadJisEscape(exact.view(), 0, kX0212);
      ASSERT_EQ(shift.length, length) << Hex(bytes);
      ASSERT_EQ(shift.mode, mode) << Hex(bytes);
    }
  }
  for (int y = 0; y < 256; ++y) {
    const std::string bytes{'\x1B', '$', ')', static_cast<char>(y)};
    ExactBytes exact(bytes);
    const JisShift shift = ReadJisEscape(exact.view(), 0, kHkana);
    ASSERT_EQ(shift.length, y == 'D' ? 4 : 0) << Hex(bytes);
    ASSERT_EQ(shift.mode, y == 'D' ? kX0212 : kHkana) << Hex(bytes);
  }
}

TEST(ReadJisEscape, ShiftsCutShortByTheEndAreNone) {
  for (const std::string shift : {"\x1B(B", "\x1B(J", "\x1B(I", "\x1B$B", "\x1B$@", "\x1B$)D"}) {
    for (size_t keep = 1; keep < shift.size(); ++keep) {
      ExpectEscape({shift.substr(0, keep), kX0208, 0, kX0208});
      ExpectEscape({"xy" + shift.substr(0, keep), kHkana, 0, kHkana}, 2);
    }
  }
  ExpectEscape({"ab", kX0212, 0, kX0212}, 2);  // at the end itself
}

}  // namespace
}  // namespace zed
