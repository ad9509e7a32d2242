// Changing the width of characters inside Shift_JIS text.
//
// Each function steps through its input one Shift_JIS character at a time: a lead byte takes the
// byte after it whatever it is, so a second byte is never taken for an ASCII or katakana
// character. Bytes they do not convert pass through unchanged. A lead byte that is the last byte
// of the input is copied alone. Each returns false when `out` could not grow.
#pragma once

#include <cstdint>

#include "frame/bytes.h"
#include "frame/work_buffer.h"

namespace zed {

// The most one input character writes: a two-byte character, or one base kana with its mark.
inline constexpr uint32_t kWidthReserve = 2;

// Printable ASCII (0x20-0x7E) to its full-width form in FullWidthTable; two-byte characters and
// every other byte are copied.
bool AsciiToKanji(ByteView in, WorkBuffer& out);

// A two-byte character that FullWidthTable holds back to its ASCII byte; every other character
// is copied. Undoes AsciiToKanji on text that holds none of the table's characters.
bool KanjiToAscii(ByteView in, WorkBuffer& out);

// Half-width katakana (0xA1-0xDF) to full-width katakana; a base followed by the voiced (0xDE) or
// semi-voiced (0xDF) mark that it takes becomes one character. A base as the last byte is widened
// alone; a mark that no base takes is widened by itself.
bool KanaToKanji(ByteView in, WorkBuffer& out);

}  // namespace zed
