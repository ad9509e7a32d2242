#include "kanji/detect.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/run.h"

namespace zed {
namespace {

using testing::ExactBytes;
using testing::Hex;

// Options as a bit set, for readable tables.
constexpr int kHs = 1;  // HkanaSJIS
constexpr int kHe = 2;  // HkanaEUC
constexpr int kPe = 4;  // priorityEUC

int32_t Check(const std::string& text, int options) {
  ExactBytes exact(text);  // a look past the end is caught by the sanitizer
  return CheckKanjiCodeEx(exact.view(), options & kHs, options & kHe, options & kPe);
}

TEST(Detection, UndecidedTextUnderEveryOption) {
  // Nothing here decides, so priorityEUC alone settles the answer.
  const std::string texts[] = {
      "",
      "plain ASCII text\r\n",
      "\x1B" "A\x1B",                 // ESC before another byte, and ESC as the last byte
      std::string(1, '\0'),
      "\x81\x7F",                     // 0x7F is no trail byte: the scan goes on by 1
      "\x82",                         // lead bytes as the last byte
      "\xA4", "\x8E", "\x8F",
      "\x80\xA0\xFD\xFE\xFF",
      "\xF5\xFE\xFF",
  };
  for (const std::string& text : texts) {
    for (int options = 0; options < 8; ++options) {
      if ((options & kHs) && (text == "\xA4")) continue;  // a katakana byte then decides
      EXPECT_EQ(Check(text, options), (options & kPe) ? kEuc : kUndecided)
          << Hex(text) << " options " << options;
    }
    ExactBytes exact(text);
    EXPECT_EQ(CheckKanjiCode(exact.view()), kEuc) << Hex(text);
  }
}

TEST(Detection, EscapeIntroducersAnswerJisUnderEveryOption) {
  const std::string texts[] = {
      "\x1B$B",
      "abc\x1B$B\x24\x22\x1B(B",
      "\x1B$(D",        // no shift, yet JIS
      "\x1B)x",         // ")" with anything after it
      "\x1B(",          // cut short after the second byte
      "\x1B$",
      "\x1B" "A\x1B(B",  // the first ESC begins nothing, the second does
      "\x81\x7F\x1B(B",
      "\xE0\xA1\x1B$B",  // after an ambiguous pair
  };
  for (const std::string& text : texts) {
    for (int options = 0; options < 8; ++options)
      EXPECT_EQ(Check(text, options), kJis) << Hex(text) << " options " << options;
  }
}

TEST(Detection, Answers) {
  struct Case {
    std::string text;
    int options;
    int32_t answer;
  };
  const Case cases[] = {
      // The first deciding character wins; what follows is not looked at.
      {"\x82\xA0", 0, kSjis},
      {"\x82\xA0\x1B$B", kPe, kSjis},
      {"ab\x82\xA0\xA4\xA2", kHe | kPe, kSjis},
      {"\xA4\xA2", 0, kEuc},
      {"\xA4\xA2\x82\xA0", kPe, kEuc},
      // SS3 with a lead and a trail byte begins a Shift_JIS pair as well: it never decides.
      {"\x8F\xA2\xAF", kHe | kPe, kUndecided},
      // 0xA4 is also a katakana byte: with HkanaSJIS the pair is ambiguous.
      {"\xA4\xA2", kHs, kUndecided},
      {"\xA4\xA2", kHs | kPe, kUndecided},
      {"\xA4\xA2\x82\xA0", kHs | kPe, kSjis},
      // Ambiguous pairs set the flag, which priorityEUC does not override.
      {"\xE0\xA1", 0, kUndecided},
      {"\xE0\xA1", kPe, kUndecided},
      {"\xE0\xA1", kHs | kHe | kPe, kUndecided},
      {"\xE0\xA1\xA4\xA2", kPe, kEuc},     // later text may still decide
      {"\xE0\xE0\x40", 0, kUndecided},     // the pair is passed whole: 0xE0 0x40 is never tried
      {"\x8F\xA1\xA1\x41", 0, kUndecided},
      {"\x8F\xA1\xA1\x41", kPe, kUndecided},
      {"\x8F\xA1\xA2\xA2", 0, kEuc},       // after the ambiguous 0x8F 0xA1, 0xA2 0xA2 decides
      // SS2 and a katakana byte: ambiguous with HkanaEUC, without setting the flag.
      {"\x8E\xB1", kHe | kPe, kEuc},
      {"\x8E\xB1", kHe, kUndecided},
      {"\x8E\xB1", kHs | kHe | kPe, kEuc},
      {"\x8E\xB1", 0, kSjis},
      {"\x8E\xB1", kPe, kSjis},
      {"\x8E\xB1\xE0\xA1", kHe | kPe, kUndecided},  // a later ambiguous pair still counts
      {"\x8E\xB1\x82\xA0", kHe | kPe, kSjis},
      {"\x8E\xB1\x1B$B", kHe, kJis},
      {"\x8E\x41", kHe, kSjis},            // 0x41 is no katakana byte, but a trail byte
      // A single katakana byte counts only with HkanaSJIS.
      {"\xB1\x41", kHs, kSjis},
      {"\xB1\x41", 0, kUndecided},
      {"\xB1\x41", kPe, kEuc},
      {"\xA1\xFF", kHs, kSjis},            // 0xFF is no EUC trail byte
      {"\xF5\xA1", 0, kSjis},              // 0xF5 is a Shift_JIS lead but no EUC lead byte
      {"\xFD\x40", kPe, kEuc},             // 0xFD is neither
      {"\x81\x7F\x82\xA0", 0, kSjis},
      // Units cut short by the end of the text.
      {"\xA4", kHs, kSjis},                // a katakana byte needs nothing after it
      {"ab\xA4", kHs | kPe, kSjis},
      {"\x8F\xA1", 0, kSjis},              // SS3 short of its last byte: only the Shift_JIS pair
      {"\x8F\xA1", kPe, kSjis},
      {"\x8E", kHe | kPe, kEuc},
      {"x\xE0", 0, kUndecided},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Check(c.text, c.options), c.answer) << Hex(c.text) << " options " << c.options;
}

TEST(Detection, CheckKanjiCodeNeverUndecided) {
  struct Case {
    std::string text;
    int32_t answer;
  };
  const Case cases[] = {
      {"", kEuc},
      {"ascii", kEuc},
      {"\x1B$B", kJis},
      {"\x82\xA0", kSjis},
      {"\xA4\xA2", kEuc},
      {"\xE0\xA1", kEuc},          // ambiguous: undecided, answered as EUC-JP
      {"\x8E\xB1", kEuc},          // katakana counts as EUC-JP
      {"\xB1\x41", kEuc},          // but not as Shift_JIS
      {"\xA4", kEuc},
      {"\x8F\xA1\xA1\x41", kEuc},
      {"\x8E\x41", kSjis},
  };
  for (const Case& c : cases) {
    ExactBytes exact(c.text);
    EXPECT_EQ(CheckKanjiCode(exact.view()), c.answer) << Hex(c.text);
  }
}

TEST(Detection, Predicates) {
  struct Case {
    std::string text;
    bool hkana;
    bool sjis, euc;
  };
  const Case cases[] = {
      {"\x82\xA0", false, true, false},
      {"\x81\x7F", false, false, false},
      {"\x81\x40", false, true, false},
      {"\x9F\xFC", false, true, false},
      {"\x9F\xFD", false, false, false},
      {"\xA4\xA2", false, false, true},
      {"\xA4\xA2", true, true, true},
      {"\xF4\xFC", false, true, true},
      {"\xF4\xFE", false, false, true},  // 0xFE is no Shift_JIS trail byte
      {"\xF5\xFC", false, true, false},
      {"\xA1\xFF", true, true, false},
      {"\x8E\xDF", true, true, true},
      {"\x8E\xE0", true, true, false},
      {"\x8E\xA0", true, true, false},
      {"\x8F\xF4\xFE", false, true, true},
      {"\x8F\xF5\xFE", false, true, false},
      {"\x8F\xA1\xFF", false, true, false},
      {"A", true, false, false},
      // Cut short: nothing past the end is read and nothing missing is assumed.
      {"\x82", false, false, false},
      {"\xA4", false, false, false},
      {"\xA4", true, true, false},
      {"\x8E", true, false, false},
      {"\x8F\xA1", false, true, false},
  };
  for (const Case& c : cases) {
    ExactBytes exact(c.text);
    EXPECT_EQ(IsSjisChar(exact.view(), 0, c.hkana), c.sjis) << Hex(c.text) << ' ' << c.hkana;
    EXPECT_EQ(IsEucChar(exact.view(), 0, c.hkana), c.euc) << Hex(c.text) << ' ' << c.hkana;
  }
}

}  // namespace
}  // namespace zed
