// AsciiToKanji and KanjiToAscii.
#include <gtest/gtest.h>

#include <cstddef>
#include <map>
#include <random>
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

// Every printable ASCII byte and the full-width character it widens to, written out here on
// their own rather than read from the production table.
struct FullWidthRow {
  int ascii;
  const char* form;
};
const FullWidthRow FullWidthRowTable[] = {
    {0x20, "81 40"},  // space -> ideographic space
    {0x21, "81 49"},  // !
    {0x22, "81 68"},  // quotation mark -> right double quotation mark
    {0x23, "81 94"},  // number sign
    {0x24, "81 90"},  // $
    {0x25, "81 93"},  // %
    {0x26, "81 95"},  // &
    {0x27, "81 66"},  // apostrophe -> right single quotation mark
    {0x28, "81 69"},  // (
    {0x29, "81 6A"},  // )
    {0x2A, "81 96"},  // asterisk
    {0x2B, "81 7B"},  // +
    {0x2C, "81 43"},  // ,
    {0x2D, "81 7C"},  // hyphen-minus
    {0x2E, "81 44"},  // .
    {0x2F, "81 5E"},  // /
    {0x30, "82 4F"},  // 0
    {0x31, "82 50"},  // 1
    {0x32, "82 51"},  // 2
    {0x33, "82 52"},  // 3
    {0x34, "82 53"},  // 4
    {0x35, "82 54"},  // 5
    {0x36, "82 55"},  // 6
    {0x37, "82 56"},  // 7
    {0x38, "82 57"},  // 8
    {0x39, "82 58"},  // 9
    {0x3A, "81 46"},  // :
    {0x3B, "81 47"},  // ;
    {0x3C, "81 83"},  // less-than sign
    {0x3D, "81 81"},  // =
    {0x3E, "81 84"},  // greater-than sign
    {0x3F, "81 48"},  // ?
    {0x40, "81 97"},  // @
    {0x41, "82 60"},  // A
    {0x42, "82 61"},  // B
    {0x43, "82 62"},  // C
    {0x44, "82 63"},  // D
    {0x45, "82 64"},  // E
    {0x46, "82 65"},  // F
    {0x47, "82 66"},  // G
    {0x48, "82 67"},  // H
    {0x49, "82 68"},  // I
    {0x4A, "82 69"},  // J
    {0x4B, "82 6A"},  // K
    {0x4C, "82 6B"},  // L
    {0x4D, "82 6C"},  // M
    {0x4E, "82 6D"},  // N
    {0x4F, "82 6E"},  // O
    {0x50, "82 6F"},  // P
    {0x51, "82 70"},  // Q
    {0x52, "82 71"},  // R
    {0x53, "82 72"},  // S
    {0x54, "82 73"},  // T
    {0x55, "82 74"},  // U
    {0x56, "82 75"},  // V
    {0x57, "82 76"},  // W
    {0x58, "82 77"},  // X
    {0x59, "82 78"},  // Y
    {0x5A, "82 79"},  // Z
    {0x5B, "81 6D"},  // left square bracket
    {0x5C, "81 8F"},  // reverse solidus -> yen sign
    {0x5D, "81 6E"},  // right square bracket
    {0x5E, "81 4F"},  // circumflex accent
    {0x5F, "81 51"},  // low line
    {0x60, "81 4D"},  // grave accent
    {0x61, "82 81"},  // a
    {0x62, "82 82"},  // b
    {0x63, "82 83"},  // c
    {0x64, "82 84"},  // d
    {0x65, "82 85"},  // e
    {0x66, "82 86"},  // f
    {0x67, "82 87"},  // g
    {0x68, "82 88"},  // h
    {0x69, "82 89"},  // i
    {0x6A, "82 8A"},  // j
    {0x6B, "82 8B"},  // k
    {0x6C, "82 8C"},  // l
    {0x6D, "82 8D"},  // m
    {0x6E, "82 8E"},  // n
    {0x6F, "82 8F"},  // o
    {0x70, "82 90"},  // p
    {0x71, "82 91"},  // q
    {0x72, "82 92"},  // r
    {0x73, "82 93"},  // s
    {0x74, "82 94"},  // t
    {0x75, "82 95"},  // u
    {0x76, "82 96"},  // v
    {0x77, "82 97"},  // w
    {0x78, "82 98"},  // x
    {0x79, "82 99"},  // y
    {0x7A, "82 9A"},  // z
    {0x7B, "81 6F"},  // {
    {0x7C, "81 62"},  // vertical line
    {0x7D, "81 70"},  // }
    {0x7E, "81 60"},  // tilde -> wave dash
};

// The full-width character of a printable ASCII byte.
std::string WideOf(int ascii) { return FromHex(FullWidthRowTable[ascii - 0x20].form); }

// The ASCII byte that a two-byte character narrows to, for the 95 characters of the rows.
const std::map<std::string, int>& NarrowOf() {
  static const std::map<std::string, int> narrow = [] {
    std::map<std::string, int> m;
    for (const FullWidthRow& row : FullWidthRowTable) m[FromHex(row.form)] = row.ascii;
    return m;
  }();
  return narrow;
}

bool InRows(const std::string& pair) { return NarrowOf().count(pair) != 0; }

struct Case {
  const char* in;
  const char* out;
};

// Each case alone and behind 1, 1021 ... 1024 line feeds (which both functions copy), so that
// its output meets the buffer's first growth step at every offset.
void ExpectCases(bool (*fn)(ByteView, WorkBuffer&), const char* name, const Case* cases,
                 size_t count) {
  for (size_t pad : {0, 1, 1021, 1022, 1023, 1024}) {
    for (size_t k = 0; k < count; ++k) {
      const std::string prefix(pad, '\n');
      EXPECT_EQ(Hex(Convert(fn, prefix + FromHex(cases[k].in))), Hex(prefix + FromHex(cases[k].out)))
          << name << " of " << cases[k].in << " behind " << pad << " bytes";
    }
  }
}

TEST(AsciiWidth, EveryRowBothWays) {
  ASSERT_EQ(std::size(FullWidthRowTable), 95u);
  std::string ascii, wide;
  for (size_t i = 0; i < std::size(FullWidthRowTable); ++i) {
    const FullWidthRow& row = FullWidthRowTable[i];
    ASSERT_EQ(row.ascii, static_cast<int>(0x20 + i));
    const std::string form = FromHex(row.form);
    EXPECT_EQ(Hex(Convert(AsciiToKanji, Byte(row.ascii))), Hex(form)) << Hex(Byte(row.ascii));
    EXPECT_EQ(Hex(Convert(KanjiToAscii, form)), Hex(Byte(row.ascii))) << row.form;
    ascii += Byte(row.ascii);
    wide += form;
  }
  EXPECT_EQ(NarrowOf().size(), 95u);  // the rows' characters are all different
  EXPECT_EQ(Hex(Convert(AsciiToKanji, ascii)), Hex(wide));
  EXPECT_EQ(Hex(Convert(KanjiToAscii, wide)), Hex(ascii));
}

TEST(AsciiWidth, Widening) {
  const Case cases[] = {
      {"41 42 20 31", "82 60 82 61 81 40 82 50"},
      {"5C 7E 2D 22 27", "81 8F 81 60 81 7C 81 68 81 66"},
      // A lead byte takes the byte after it, whatever it is.
      {"83 40", "83 40"},
      {"81 40 E0 FC", "81 40 E0 FC"},
      {"81 81 41", "81 81 82 60"},
      {"9F 7E 7E", "9F 7E 81 60"},
      {"E0 5C 5C", "E0 5C 81 8F"},
      {"FC 20 20", "FC 20 81 40"},
      {"82 A0 A1", "82 A0 A1"},
      // Bytes that are neither lead bytes nor printable ASCII, next to ASCII.
      {"00 0A 0D 1F 7F 80 A0 A1 DF FD FE FF", "00 0A 0D 1F 7F 80 A0 A1 DF FD FE FF"},
      {"80 41 A0 41 FD 41 7F 41", "80 82 60 A0 82 60 FD 82 60 7F 82 60"},
      {"A1 41 DF 20", "A1 82 60 DF 81 40"},
      // A lead byte as the last byte is copied alone.
      {"81", "81"},
      {"FC", "FC"},
      {"41 81", "82 60 81"},
      {"83 40 9F", "83 40 9F"},
      {"", ""},
  };
  ExpectCases(AsciiToKanji, "AsciiToKanji", cases, std::size(cases));
}

TEST(AsciiWidth, Narrowing) {
  const Case cases[] = {
      {"81 40 82 60 81 8F", "20 41 5C"},
      {"41 81 49 81 49", "41 21 21"},
      {"82 9A", "7A"},
      {"81 6F 81 62 81 70 81 60", "7B 7C 7D 7E"},
      {"81 68 81 66 81 7C", "22 27 2D"},
      // Two-byte characters the table does not hold are copied.
      {"82 9B", "82 9B"},
      {"81 5F", "81 5F"},  // full-width reverse solidus
      {"83 41", "83 41"},
      {"81 5B 81 5C", "81 5B 81 5C"},
      {"82 A0 A1", "82 A0 A1"},  // a two-byte character, then a half-width kana
      // Character by character: the second byte of one is never the first of the next.
      {"81 81 81 40", "3D 20"},
      {"82 82 60", "62 60"},
      {"88 81 40", "88 81 40"},
      {"E0 82 60", "E0 82 60"},
      // Bytes that start no two-byte character pass, ASCII included.
      {"00 FF", "00 FF"},
      {"41 7F 80 A0 A1 DF FD FE FF", "41 7F 80 A0 A1 DF FD FE FF"},
      // A lead byte as the last byte is copied alone.
      {"82", "82"},
      {"41 82", "41 82"},
      {"81 40 81", "20 81"},
      {"82 5C 81", "82 5C 81"},
      {"", ""},
  };
  ExpectCases(KanjiToAscii, "KanjiToAscii", cases, std::size(cases));
}

// Every input of one and of two bytes, against the rule applied to the rows above.
TEST(AsciiWidth, EveryInputOfOneOrTwoBytes) {
  auto wide_single = [](int b) { return b >= 0x20 && b <= 0x7E ? WideOf(b) : Byte(b); };
  for (int x = 0; x < 256; ++x) {
    ASSERT_EQ(Hex(Convert(AsciiToKanji, Byte(x))), Hex(IsLeadByte(x) ? Byte(x) : wide_single(x)));
    ASSERT_EQ(Hex(Convert(KanjiToAscii, Byte(x))), Hex(Byte(x)));
    for (int y = 0; y < 256; ++y) {
      const std::string in = Byte(x) + Byte(y);
      std::string wide, narrow;
      if (IsLeadByte(x)) {
        wide = in;
        narrow = InRows(in) ? Byte(NarrowOf().at(in)) : in;
      } else {
        wide = wide_single(x) + (IsLeadByte(y) ? Byte(y) : wide_single(y));
        narrow = in;
      }
      ASSERT_EQ(Hex(Convert(AsciiToKanji, in)), Hex(wide)) << Hex(in);
      ASSERT_EQ(Hex(Convert(KanjiToAscii, in)), Hex(narrow)) << Hex(in);
    }
  }
}

// Random Shift_JIS-shaped text: one-byte characters and two-byte characters, never one of the
// rows' characters when `with_rows` is false.
std::string RandomText(std::mt19937& rng, size_t units, bool with_rows) {
  std::uniform_int_distribution<int> byte(0, 255), kind(0, 3), row(0, 94);
  std::string text;
  for (size_t u = 0; u < units; ++u) {
    const int k = kind(rng);
    if (k == 0 && with_rows) {
      text += FromHex(FullWidthRowTable[row(rng)].form);
    } else if (k <= 1) {
      int lead;
      do lead = byte(rng);
      while (!IsLeadByte(lead));
      std::string pair;
      do pair = Byte(lead) + Byte(byte(rng));
      while (InRows(pair));
      text += pair;
    } else {
      int b;
      do b = byte(rng);
      while (IsLeadByte(b));
      text += Byte(b);
    }
  }
  return text;
}

TEST(AsciiWidth, NarrowingUndoesWidening) {
  std::mt19937 rng(20240611);
  std::uniform_int_distribution<size_t> units(0, 1600);
  for (int round = 0; round < 300; ++round) {
    const std::string text = RandomText(rng, units(rng), false);
    const std::string wide = Convert(AsciiToKanji, text);
    ASSERT_EQ(Hex(Convert(KanjiToAscii, wide)), Hex(text)) << "round " << round;
    // A lone lead byte at the end is copied both ways, so it comes back as well.
    ASSERT_EQ(Convert(KanjiToAscii, Convert(AsciiToKanji, text + "\x81")), text + "\x81");
  }
}

// The other way round: narrowing first, then widening, gives back text whose one-byte characters
// are none of them printable ASCII.
TEST(AsciiWidth, WideningUndoesNarrowingOfTextWithoutAscii) {
  std::mt19937 rng(7);
  std::uniform_int_distribution<size_t> units(0, 1600);
  for (int round = 0; round < 300; ++round) {
    const std::string text = RandomText(rng, units(rng), true);
    std::string kept;  // drop printable ASCII that stands alone
    for (size_t i = 0; i < text.size(); ++i) {
      const int b = static_cast<unsigned char>(text[i]);
      if (IsLeadByte(b)) {
        kept += text.substr(i, 2);
        ++i;
      } else if (b < 0x20 || b > 0x7E) {
        kept += text[i];
      }
    }
    ASSERT_EQ(Hex(Convert(AsciiToKanji, Convert(KanjiToAscii, kept))), Hex(kept)) << round;
  }
}

}  // namespace
}  // namespace zed
