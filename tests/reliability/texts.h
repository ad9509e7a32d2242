// Inputs for the reliability tests: long pseudo-random texts, each of the kind that makes one
// function write a lot, cut to whatever length a test asks for.
#pragma once

#include <cstdint>
#include <string>

namespace zed::testing {

// A small deterministic generator, so that every run (and every thread) sees the same texts.
class Lcg {
 public:
  explicit Lcg(uint32_t seed) : state_(seed * 2654435761u + 1) {}
  uint32_t Next() {
    state_ = state_ * 1664525u + 1013904223u;
    return state_ >> 8;
  }
  uint32_t Below(uint32_t n) { return Next() % n; }

 private:
  uint32_t state_;
};

// The same stream of characters in Shift_JIS and EUC-JP and as 7-bit JIS, mixing ASCII, JIS X
// 0208 (kana, and kanji from both levels, so Shift_JIS lead bytes from 0x81-0x9F and 0xE0-0xEF
// occur), half-width katakana and, in EUC-JP and JIS only, JIS X 0212. The character set changes
// often, so the JIS writers write many shifts. Every text starts with a hiragana, which decides
// detection at once (0x82 in Shift_JIS is no EUC-JP lead byte, ESC $ B decides JIS).
struct JapaneseText {
  std::string sjis, euc, jis;
};

inline JapaneseText MakeJapaneseText(size_t min_bytes, uint32_t seed) {
  enum Mode { kAscii, kX0208, kKana, kX0212 };
  JapaneseText t;
  Lcg random(seed);
  Mode mode = kAscii;
  auto shift = [&](Mode to) {
    if (to == mode) return;
    static const char* const kShifts[] = {"\x1B(B", "\x1B$B", "\x1B(I", "\x1B$)D"};
    t.jis += kShifts[to];
    mode = to;
  };
  auto put = [](std::string& s, uint32_t a, uint32_t b) {
    s += static_cast<char>(a);
    s += static_cast<char>(b);
  };
  for (size_t i = 0; t.sjis.size() < min_bytes || t.euc.size() < min_bytes; ++i) {
    const uint32_t kind = i == 0 ? 1 : random.Below(8);
    if (kind == 0 || kind == 7) {  // ASCII, now and then a line break
      const char c = kind == 7 && random.Below(4) == 0 ? '\n' : static_cast<char>(0x20 + random.Below(0x5F));
      shift(kAscii);
      t.sjis += c, t.euc += c, t.jis += c;
    } else if (kind <= 4) {  // JIS X 0208: hiragana first, then rows of kana and kanji
      static const uint32_t kRows[] = {0x24, 0x25, 0x30, 0x3B, 0x4F, 0x50, 0x5E, 0x5F, 0x66, 0x74};
      const uint32_t row = i == 0 ? 0x24 : kRows[random.Below(10)];
      const uint32_t cell = 0x21 + random.Below(row == 0x74 ? 4 : 0x5E);
      // Shift_JIS: two rows share a lead byte; odd rows take trails 0x40-0x9E, even rows 0x9F-0xFC.
      const uint32_t lead = (row + 1) / 2 + (row <= 0x5E ? 0x70 : 0xB0);
      const uint32_t trail = row % 2 == 1 ? cell + (cell >= 0x60 ? 0x20 : 0x1F) : cell + 0x7E;
      put(t.sjis, lead, trail);
      put(t.euc, row | 0x80, cell | 0x80);
      shift(kX0208);
      put(t.jis, row, cell);
    } else if (kind == 5) {  // half-width katakana
      const uint32_t k = 0xA1 + random.Below(0x3F);
      t.sjis += static_cast<char>(k);
      put(t.euc, 0x8E, k);
      shift(kKana);
      t.jis += static_cast<char>(k - 0x80);
    } else {  // JIS X 0212, which Shift_JIS cannot hold
      const uint32_t row = 0x22 + random.Below(0x4C), cell = 0x21 + random.Below(0x5E);
      t.euc += '\x8F';
      put(t.euc, row | 0x80, cell | 0x80);
      shift(kX0212);
      put(t.jis, row, cell);
    }
  }
  shift(kAscii);
  return t;
}

// `count` bytes of every value.
inline std::string RandomBytes(size_t count, uint32_t seed) {
  Lcg random(seed);
  std::string s(count, '\0');
  for (char& c : s) c = static_cast<char>(random.Next());
  return s;
}

// Text drawn from `alphabet`.
inline std::string RandomText(size_t count, uint32_t seed, const std::string& alphabet) {
  Lcg random(seed);
  std::string s(count, '\0');
  for (char& c : s) c = alphabet[random.Below(static_cast<uint32_t>(alphabet.size()))];
  return s;
}

// Half-width katakana with many voiced and semi-voiced marks, some after bases that take them.
inline std::string KatakanaText(size_t count, uint32_t seed) {
  std::string alphabet;
  for (int k = 0xA1; k <= 0xDF; ++k) alphabet += static_cast<char>(k);
  alphabet += "\xDE\xDE\xDE\xDF\xDF\xDF";
  return RandomText(count, seed, alphabet);
}

// Printable ASCII, every byte of which the widening doubles.
inline std::string AsciiText(size_t count, uint32_t seed) {
  std::string alphabet;
  for (int c = 0x20; c <= 0x7E; ++c) alphabet += static_cast<char>(c);
  return RandomText(count, seed, alphabet);
}

// Lines broken by CR, LF and CR LF, many of them empty.
inline std::string LineText(size_t count, uint32_t seed) {
  return RandomText(count, seed, "ab\r\n\n\r\r\n\n\r\n\n\n");
}

}  // namespace zed::testing
