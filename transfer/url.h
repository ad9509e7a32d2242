// URL percent-encoding of raw bytes, whatever the text's encoding: a Shift_JIS or EUC-JP
// character is escaped byte by byte.
#pragma once

#include <cstddef>
#include <cstdint>

#include "frame/bytes.h"
#include "frame/work_buffer.h"

namespace zed {

// The 67 bytes written as they are: "A"-"Z", "a"-"z", "0"-"9" and "*", "-", ".", "@", "_".
// "~" is escaped, and so is every control byte and every byte 0x80-0xFF.
inline constexpr bool UrlSafeByteTable[256] = {
    //  0  1  2  3  4  5  6  7  8  9  A  B  C  D  E  F
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // 0x00
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // 0x10
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 1, 1, 0,  // 0x20  * - .
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0,  // 0x30  0-9
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,  // 0x40  @ A-O
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 1,  // 0x50  P-Z _
    0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,  // 0x60  a-o
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0,  // 0x70  p-z
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // 0x80
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // 0x90
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // 0xA0
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // 0xB0
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // 0xC0
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // 0xD0
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // 0xE0
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // 0xF0
};

// Escapes are written in upper case only. The literal's closing zero is a 17th byte that no
// index reaches.
inline constexpr uint8_t HexDigitTable[] = "0123456789ABCDEF";

inline constexpr uint8_t kPercent = 0x25;

// The value of a character after "%", kept to 8 bits. Hexadecimal digits of either case give
// their value; the other letters run on ("G" and "g" give 16, "Z" and "z" 35); every other byte
// counts from "0" and wraps (a space gives 0xF0, "%" gives 0xF5). Nothing is rejected.
constexpr uint8_t HexDigitValue(uint8_t c) {
  if (c >= 0x41 && c <= 0x5A) return static_cast<uint8_t>(c - 55);
  if (c >= 0x61 && c <= 0x7A) return static_cast<uint8_t>(c - 87);
  return static_cast<uint8_t>(c - 48);
}

// Every safe byte as it is, every other byte as "%" and two hexadecimal digits. A unit is one
// input byte.
inline constexpr uint32_t kUrlEncodeReserve = 6;
// One byte per unit: a byte, or "%" with the two bytes after it.
inline constexpr uint32_t kUrlDecodeReserve = 2;

// Percent-encodes `in`: a space becomes "%20", never "+". False when `out` could not grow.
bool UrlEncode(ByteView in, WorkBuffer& out);

// Turns each "%" and the two bytes after it into the byte (HexDigitValue(c1) << 4 |
// HexDigitValue(c2)) mod 256, whatever the two are; a "%" with fewer than two bytes after it
// and every other byte ("+" included) are copied. False when `out` could not grow.
bool UrlDecode(ByteView in, WorkBuffer& out);

namespace url_checks {
constexpr bool SafeBytesAreTheStatedSet() {
  size_t count = 0;
  for (int b = 0; b < 256; ++b) {
    const bool stated = (b >= 0x41 && b <= 0x5A) || (b >= 0x61 && b <= 0x7A) ||
                        (b >= 0x30 && b <= 0x39) || b == 0x2A || b == 0x2D || b == 0x2E ||
                        b == 0x40 || b == 0x5F;
    if (UrlSafeByteTable[b] != stated) return false;
    count += UrlSafeByteTable[b];
  }
  return count == 67;
}
constexpr bool HexDigitsRoundTrip() {
  for (uint8_t v = 0; v < 16; ++v) {
    if (HexDigitValue(HexDigitTable[v]) != v) return false;
    if (v >= 10 && HexDigitValue(static_cast<uint8_t>(HexDigitTable[v] + 0x20)) != v) return false;
  }
  return true;
}
static_assert(sizeof(UrlSafeByteTable) == 256);
static_assert(SafeBytesAreTheStatedSet());
static_assert(!UrlSafeByteTable[0x7E] && !UrlSafeByteTable[0x20] && !UrlSafeByteTable[0x2B]);
static_assert(sizeof(HexDigitTable) == 16 + 1);
static_assert(HexDigitsRoundTrip());
static_assert(HexDigitValue('G') == 16 && HexDigitValue('z') == 35);
static_assert(HexDigitValue(' ') == 0xF0 && HexDigitValue('%') == 0xF5);
static_assert(HexDigitValue(0xFF) == 0xCF);
}  // namespace url_checks

}  // namespace zed
