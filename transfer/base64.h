// Base64: bytes to one line of padded base64 text, and a lenient reader of such text that never
// rejects its input.
#pragma once

#include <cstddef>
#include <cstdint>

#include "frame/bytes.h"
#include "frame/work_buffer.h"

namespace zed {

// The 64 digits in value order, then the pad character at position 64. The literal's closing
// zero makes a 66th byte that no index reaches.
inline constexpr uint8_t Base64AlphabetTable[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/=";
inline constexpr uint8_t kBase64Pad = 64;

// The value of each character 0x00-0x7F: the inverse of the alphabet, "=" included (64), and 0
// for every character the alphabet lacks (CR, LF, space, "-", "_" ...).
inline constexpr uint8_t Base64DecodeTable[128] = {
    // 0x00-0x0F
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    // 0x10-0x1F
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    // 0x20-0x2F: "+" 0x2B, "/" 0x2F
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 62, 0, 0, 0, 63,
    // 0x30-0x3F: "0"-"9", "=" 0x3D
    52, 53, 54, 55, 56, 57, 58, 59, 60, 61, 0, 0, 0, 64, 0, 0,
    // 0x40-0x4F: "A"-"O"
    0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14,
    // 0x50-0x5F: "P"-"Z"
    15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 0, 0, 0, 0, 0,
    // 0x60-0x6F: "a"-"o"
    0, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40,
    // 0x70-0x7F: "p"-"z"
    41, 42, 43, 44, 45, 46, 47, 48, 49, 50, 51, 0, 0, 0, 0, 0,
};

// Bytes 0x80-0xFF lie outside the alphabet like every other such character: value 0, and the
// table is never indexed past its end.
constexpr uint8_t Base64DigitValue(uint8_t c) { return c < 0x80 ? Base64DecodeTable[c] : 0; }

// Four characters per group of three bytes, plus one byte of slack as the growth rule has it.
inline constexpr uint32_t kBase64EncodeReserve = 5;
// At most three bytes per group of four characters.
inline constexpr uint32_t kBase64DecodeReserve = 4;

// Writes the padded base64 of `in` on one line, with no line break anywhere. False when `out`
// could not grow.
bool Base64Encode(ByteView in, WorkBuffer& out);

// Reads `in` in groups of four characters, each character worth its Base64DigitValue: nothing is
// skipped or rejected. A "=" in the third or fourth place of a group ends the whole decoding;
// in the first or second place it is a digit of value 64. A short last group reads as if "="
// filled its missing places; a lone last character yields nothing. False when `out` could not
// grow.
bool Base64Decode(ByteView in, WorkBuffer& out);

namespace base64_checks {
constexpr bool AlphabetIsDistinctAscii() {
  for (size_t i = 0; i < 65; ++i) {
    if (Base64AlphabetTable[i] == 0 || Base64AlphabetTable[i] >= 0x80) return false;
    for (size_t j = 0; j < i; ++j)
      if (Base64AlphabetTable[i] == Base64AlphabetTable[j]) return false;
  }
  return true;
}
constexpr bool TableInvertsAlphabet() {
  for (size_t c = 0; c < 128; ++c) {
    uint8_t expected = 0;
    for (uint8_t v = 0; v <= kBase64Pad; ++v)
      if (Base64AlphabetTable[v] == c) expected = v;
    if (Base64DecodeTable[c] != expected) return false;
  }
  return true;
}
static_assert(sizeof(Base64AlphabetTable) == 65 + 1 && Base64AlphabetTable[65] == 0);
static_assert(Base64AlphabetTable[kBase64Pad] == '=');
static_assert(AlphabetIsDistinctAscii());
static_assert(TableInvertsAlphabet());
static_assert(Base64DigitValue(0x80) == 0 && Base64DigitValue(0xFF) == 0);
}  // namespace base64_checks

}  // namespace zed
