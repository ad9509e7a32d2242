// KanaToKanji.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>

#include "tests/support/run.h"
#include "width/test_bytes.h"
#include "width/width.h"

namespace zed {
namespace {

using testing::Byte;
using testing::Convert;
using testing::FromHex;
using testing::Hex;
using testing::IsLeadByte;

// Every half-width byte: its full-width form alone, then with 0xDE after it and with 0xDF after
// it, "" where the byte takes no such mark. Written out here on their own.
struct KanaRow {
  int half;
  const char* alone;
  const char* voiced;
  const char* semi_voiced;
};
const KanaRow KanaRowTable[] = {
    {0xA1, "81 42", "", ""},
    {0xA2, "81 75", "", ""},
    {0xA3, "81 76", "", ""},
    {0xA4, "81 41", "", ""},
    {0xA5, "81 45", "", ""},
    {0xA6, "83 92", "", ""},
    {0xA7, "83 40", "", ""},
    {0xA8, "83 42", "", ""},
    {0xA9, "83 44", "", ""},
    {0xAA, "83 46", "", ""},
    {0xAB, "83 48", "", ""},
    {0xAC, "83 83", "", ""},
    {0xAD, "83 85", "", ""},
    {0xAE, "83 87", "", ""},
    {0xAF, "83 62", "", ""},
    {0xB0, "81 5D", "", ""},
    {0xB1, "83 41", "", ""},
    {0xB2, "83 43", "", ""},
    {0xB3, "83 45", "", ""},
    {0xB4, "83 47", "", ""},
    {0xB5, "83 49", "", ""},
    {0xB6, "83 4A", "83 4B", ""},
    {0xB7, "83 4C", "83 4D", ""},
    {0xB8, "83 4E", "83 4F", ""},
    {0xB9, "83 50", "83 51", ""},
    {0xBA, "83 52", "83 53", ""},
    {0xBB, "83 54", "83 55", ""},
    {0xBC, "83 56", "83 57", ""},
    {0xBD, "83 58", "83 59", ""},
    {0xBE, "83 5A", "83 5B", ""},
    {0xBF, "83 5C", "83 5D", ""},
    {0xC0, "83 5E", "83 5F", ""},
    {0xC1, "83 60", "83 61", ""},
    {0xC2, "83 63", "83 64", ""},
    {0xC3, "83 65", "83 66", ""},
    {0xC4, "83 67", "83 68", ""},
    {0xC5, "83 69", "", ""},  // na to no: no voiced form
    {0xC6, "83 6A", "", ""},
    {0xC7, "83 6B", "", ""},
    {0xC8, "83 6C", "", ""},
    {0xC9, "83 6D", "", ""},
    {0xCA, "83 6E", "83 6F", "83 70"},
    {0xCB, "83 71", "83 72", "83 73"},
    {0xCC, "83 74", "83 75", "83 76"},
    {0xCD, "83 77", "83 78", "83 79"},
    {0xCE, "83 7A", "83 7B", "83 7C"},
    {0xCF, "83 7D", "", ""},
    {0xD0, "83 7E", "", ""},
    {0xD1, "83 80", "", ""},
    {0xD2, "83 81", "", ""},
    {0xD3, "83 82", "", ""},
    {0xD4, "83 84", "", ""},
    {0xD5, "83 86", "", ""},
    {0xD6, "83 88", "", ""},
    {0xD7, "83 89", "", ""},
    {0xD8, "83 8A", "", ""},
    {0xD9, "83 8B", "", ""},
    {0xDA, "83 8C", "", ""},
    {0xDB, "83 8D", "", ""},
    {0xDC, "83 8F", "", ""},
    {0xDD, "83 93", "", ""},
    {0xDE, "81 4A", "", ""},  // voiced sound mark
    {0xDF, "81 4B", "", ""},  // semi-voiced sound mark
};

const KanaRow& RowOf(int half) { return KanaRowTable[half - 0xA1]; }
bool IsKana(int b) { return b >= 0xA1 && b <= 0xDF; }

// What one byte gives when nothing follows it or what follows is not its mark.
std::string Alone(int b) { return IsKana(b) ? FromHex(RowOf(b).alone) : Byte(b); }

TEST(KanaWidth, EveryKanaAlone) {
  ASSERT_EQ(std::size(KanaRowTable), 63u);
  std::string half, full;
  for (size_t i = 0; i < std::size(KanaRowTable); ++i) {
    const KanaRow& row = KanaRowTable[i];
    ASSERT_EQ(row.half, static_cast<int>(0xA1 + i));
    EXPECT_EQ(Hex(Convert(KanaToKanji, Byte(row.half))), row.alone);
    // Before a byte that is no mark, and as the last byte after other text.
    EXPECT_EQ(Hex(Convert(KanaToKanji, Byte(row.half) + "A")), Hex(FromHex(row.alone) + "A"));
    EXPECT_EQ(Hex(Convert(KanaToKanji, "A" + Byte(row.half))), Hex("A" + FromHex(row.alone)));
    half += Byte(row.half);
    full += FromHex(row.alone);
  }
  // In one run the marks 0xDE and 0xDF come after 0xDD and each other: no base, so alone.
  EXPECT_EQ(Hex(Convert(KanaToKanji, half)), Hex(full));
}

TEST(KanaWidth, EveryKanaWithEachMark) {
  int voiced = 0, semi_voiced = 0;
  for (const KanaRow& row : KanaRowTable) {
    const std::string b = Byte(row.half);
    const std::string alone = FromHex(row.alone);
    const std::string with_voiced = *row.voiced ? FromHex(row.voiced) : alone + FromHex("81 4A");
    const std::string with_semi = *row.semi_voiced ? FromHex(row.semi_voiced) : alone + FromHex("81 4B");
    voiced += *row.voiced != 0;
    semi_voiced += *row.semi_voiced != 0;
    EXPECT_EQ(Hex(Convert(KanaToKanji, b + "\xDE")), Hex(with_voiced)) << Hex(b);
    EXPECT_EQ(Hex(Convert(KanaToKanji, b + "\xDF")), Hex(with_semi)) << Hex(b);
    // A base takes one mark only; the next one is widened by itself.
    EXPECT_EQ(Hex(Convert(KanaToKanji, b + "\xDE\xDE")), Hex(with_voiced + FromHex("81 4A"))) << Hex(b);
    EXPECT_EQ(Hex(Convert(KanaToKanji, b + "\xDF\xDF")), Hex(with_semi + FromHex("81 4B"))) << Hex(b);
  }
  EXPECT_EQ(voiced, 20);
  EXPECT_EQ(semi_voiced, 5);
}

TEST(KanaWidth, Cases) {
  struct Case {
    const char* in;
    const char* out;
  };
  const Case cases[] = {
      // Bases with their marks.
      {"B6 DE", "83 4B"},
      {"C4 DE", "83 68"},
      {"CA DE", "83 6F"},
      {"CA DF", "83 70"},
      {"CE DF", "83 7C"},
      {"B6 DF", "83 4A 81 4B"},  // no semi-voiced form: the base alone, then the mark
      {"C5 DE", "83 69 81 4A"},  // no voiced form
      {"C9 DE", "83 6D 81 4A"},
      {"B3 DE", "83 45 81 4A"},  // no bases
      {"DC DE", "83 8F 81 4A"},
      {"A6 DE", "83 92 81 4A"},
      {"CF DE", "83 7D 81 4A"},
      {"B0", "81 5D"},
      // Marks alone, at the start, doubled, after bytes that take no mark.
      {"DE", "81 4A"},
      {"DF", "81 4B"},
      {"DE B6", "81 4A 83 4A"},
      {"DF DE CA DF", "81 4B 81 4A 83 70"},
      {"B6 DE DE", "83 4B 81 4A"},
      {"CA DF DF", "83 70 81 4B"},
      {"CA DE DF", "83 6F 81 4B"},
      {"41 DE", "41 81 4A"},
      {"A0 DE", "A0 81 4A"},
      {"0A DF", "0A 81 4B"},
      // Second bytes of two-byte characters are no katakana and no marks.
      {"82 A0", "82 A0"},
      {"E0 40", "E0 40"},
      {"8E B6", "8E B6"},
      {"83 DE", "83 DE"},
      {"83 B6 DE", "83 B6 81 4A"},
      {"B6 83 DE", "83 4A 83 DE"},
      {"CA 81 DF", "83 6E 81 DF"},
      {"81 B6 DE B6 DE", "81 B6 81 4A 83 4B"},
      // Bytes that pass through, one each.
      {"00 7F 80 A0 FD FE FF", "00 7F 80 A0 FD FE FF"},
      {"41 20 7E", "41 20 7E"},
      // The last byte: a base is widened alone, a lead byte copied alone.
      {"CF", "83 7D"},
      {"B6", "83 4A"},
      {"CE", "83 7A"},
      {"B6 DE CA", "83 4B 83 6E"},
      {"81", "81"},
      {"B6 FC", "83 4A FC"},
      {"", ""},
  };
  // Each case alone and behind line feeds, so its output meets the first growth step everywhere.
  for (size_t pad : {0, 1, 1021, 1022, 1023, 1024}) {
    const std::string prefix(pad, '\n');
    for (const Case& c : cases) {
      EXPECT_EQ(Hex(Convert(KanaToKanji, prefix + FromHex(c.in))), Hex(prefix + FromHex(c.out)))
          << c.in << " behind " << pad << " bytes";
    }
  }
}

// Every input of one and of two bytes, against the rows above.
TEST(KanaWidth, EveryInputOfOneOrTwoBytes) {
  for (int x = 0; x < 256; ++x) {
    ASSERT_EQ(Hex(Convert(KanaToKanji, Byte(x))), Hex(IsLeadByte(x) ? Byte(x) : Alone(x)));
    for (int y = 0; y < 256; ++y) {
      const std::string in = Byte(x) + Byte(y);
      std::string out;
      if (IsLeadByte(x)) {
        out = in;
      } else if (IsKana(x) && y == 0xDE && *RowOf(x).voiced) {
        out = FromHex(RowOf(x).voiced);
      } else if (IsKana(x) && y == 0xDF && *RowOf(x).semi_voiced) {
        out = FromHex(RowOf(x).semi_voiced);
      } else {
        out = Alone(x) + (IsLeadByte(y) ? Byte(y) : Alone(y));
      }
      ASSERT_EQ(Hex(Convert(KanaToKanji, in)), Hex(out)) << Hex(in);
    }
  }
}

}  // namespace
}  // namespace zed
