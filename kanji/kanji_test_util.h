// Texts and checks shared by the tests of the Japanese converters.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "kanji/byte_classes.h"
#include "kanji/converters.h"
#include "kanji/encoding.h"
#include "tests/support/run.h"

namespace zed::testing {

inline std::string Byte(int b) { return std::string(1, static_cast<char>(b)); }

// One conversion a table of cases holds: an input and the bytes it must give.
struct Vector {
  std::string in, out;
};

// Every case of `cases` through `fn` (called `name` in the failure messages).
inline void ExpectAll(Converter fn, const char* name, std::initializer_list<Vector> cases) {
  for (const Vector& c : cases) EXPECT_EQ(Hex(Convert(fn, c.in)), Hex(c.out)) << name << " of " << Hex(c.in);
}

// The Shift_JIS, EUC-JP and JIS-in-X0208 forms of one JIS X 0208 character, by the standard
// arithmetic written out independently of the code under test (rows 0x21-0x7E only).
inline std::string SjisOf(int row, int cell) {
  const int lead = (row + 1) / 2 + (row <= 0x5E ? 0x70 : 0xB0);
  int trail = row % 2 == 1 ? cell + 0x1F : cell + 0x7D;
  if (trail >= 0x7F) ++trail;
  return Byte(lead) + Byte(trail);
}
inline std::string EucOf(int row, int cell) { return Byte(row | 0x80) + Byte(cell | 0x80); }

// Every byte of ASCII that a JIS reader takes as data: all of 0x00-0x7F but ESC, SO and SI.
inline std::string JisSafeAscii() {
  std::string text;
  for (int b = 0; b < 0x80; ++b)
    if (b != kEsc && b != kSo && b != kSi) text += Byte(b);
  return text;
}

// All 63 half-width katakana bytes, 0xA1-0xDF.
inline std::string KanaBytes() {
  std::string text;
  for (int b = 0xA1; b <= 0xDF; ++b) text += Byte(b);
  return text;
}

// Every character of rows `first`-`last`, cells 0x21-0x7E, in Shift_JIS.
inline std::string SjisRows(int first, int last) {
  std::string text;
  for (int row = first; row <= last; ++row)
    for (int cell = 0x21; cell <= 0x7E; ++cell) text += SjisOf(row, cell);
  return text;
}

// One character of a parallel text: an ASCII byte, a JIS X 0208 or JIS X 0212 character (row
// and cell 0x21-0x7E) or a half-width katakana (its Shift_JIS byte).
struct Unit {
  enum Kind { kAscii, kX0208, kX0212, kKana } kind;
  int a;
  int b = 0;
};

// The same text in the three encodings, written out independently of the converters: JIS with
// a shift wherever the kind changes and ESC ( B at the end when needed, JIS X 0212 as ".." in
// Shift_JIS.
struct Parallel {
  std::string sjis, jis, euc;
};

inline Parallel Render(const std::vector<Unit>& units) {
  Parallel text;
  Unit::Kind mode = Unit::kAscii;
  auto shift = [&](Unit::Kind kind) {
    if (kind == mode) return;
    mode = kind;
    static const char* const ShiftTable[] = {"\x1B(B", "\x1B$B", "\x1B$)D", "\x1B(I"};
    text.jis += ShiftTable[kind];
  };
  for (const Unit& u : units) {
    shift(u.kind);
    switch (u.kind) {
      case Unit::kAscii:
        text.sjis += Byte(u.a), text.jis += Byte(u.a), text.euc += Byte(u.a);
        break;
      case Unit::kX0208:
        text.sjis += SjisOf(u.a, u.b), text.jis += Byte(u.a) + Byte(u.b), text.euc += EucOf(u.a, u.b);
        break;
      case Unit::kX0212:
        text.sjis += "..", text.jis += Byte(u.a) + Byte(u.b), text.euc += Byte(kSs3) + EucOf(u.a, u.b);
        break;
      case Unit::kKana:
        text.sjis += Byte(u.a), text.jis += Byte(u.a - 0x80), text.euc += Byte(kSs2) + Byte(u.a);
        break;
    }
  }
  shift(Unit::kAscii);
  return text;
}

// Text that changes kind often, in runs of uneven length, every unit a different character:
// ASCII but ESC, SO and SI, two-byte characters of rows 0x21-0x74, katakana and, when asked,
// JIS X 0212 characters of rows 0x21-0x7E.
inline std::vector<Unit> MixedUnits(int count, bool x0212) {
  static const std::string ascii = JisSafeAscii();
  std::vector<Unit> units;
  const int kinds = x0212 ? 4 : 3;
  for (int u = 0; u < count; ++u) {
    switch ((u * 9 / 4) % kinds) {
      case 0: units.push_back({Unit::kAscii, ascii[static_cast<size_t>(u * 5) % ascii.size()] & 0xFF}); break;
      case 1: units.push_back({Unit::kX0208, 0x21 + (u * 13) % 0x54, 0x21 + (u * 29) % 0x5E}); break;
      case 2: units.push_back({Unit::kKana, 0xA1 + (u * 11) % 0x3F}); break;
      case 3: units.push_back({Unit::kX0212, 0x21 + (u * 17) % 0x5E, 0x21 + (u * 23) % 0x5E}); break;
    }
  }
  return units;
}

// `count` ASCII bytes that move whatever follows them across the buffer's growth steps.
inline std::string Padding(size_t count) { return std::string(count, 'p'); }

// Makes each resize of converting `input` fail in turn: the call reports failure at that very
// resize, makes no further one and leaks nothing; one resize later than needed changes nothing.
template <class Fn>
void ExpectEachResizeFailureReported(Fn fn, std::string_view input) {
  const Outcome full = RunOn(fn, input);
  ASSERT_TRUE(full.ok);
  ASSERT_GE(full.resizes, 3u) << "the input should need several growth steps";
  for (uint32_t k = 1; k <= full.resizes; ++k) {
    const Outcome failed = RunOn(fn, input, k);
    EXPECT_FALSE(failed.ok) << "failing resize " << k;
    EXPECT_EQ(failed.bytes, "") << "failing resize " << k;  // also no leak
    EXPECT_EQ(failed.resizes, k) << "failing resize " << k;
  }
  EXPECT_EQ(RunOn(fn, input, full.resizes + 1), full);
}

}  // namespace zed::testing
