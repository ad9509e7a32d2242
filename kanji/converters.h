// The six converters between Shift_JIS, 7-bit JIS and EUC-JP. Each reads its whole input once
// and writes the converted text into `out`, asking for room before every unit (and, in the JIS
// readers, before every shift); false when `out` could not grow.
//
// None of them checks its input: a unit that forms no character of the source encoding is
// copied, and a lead byte takes the byte after it as its partner whatever that byte is. A unit
// cut short by the end of the input is taken as the bytes that are there: a lead byte, SS2 or
// SS3 without the bytes its unit needs is copied as a byte of its own; a shift cut short is no
// shift, and a last byte with no partner in a two-byte JIS mode is copied. No byte outside the
// input is read.
#pragma once

#include <cstdint>

#include "frame/bytes.h"
#include "frame/work_buffer.h"

namespace zed {

// The shape every converter has.
using Converter = bool (*)(ByteView in, WorkBuffer& out);

// The most bytes one unit writes.
inline constexpr uint32_t kSjisEucReserve = 2;    // SjisToEuc, EucToSjis
inline constexpr uint32_t kJisToSjisReserve = 2;  // a JIS X 0208 or 0212 pair
inline constexpr uint32_t kSjisToJisReserve = 5;  // ESC $ B and a pair
inline constexpr uint32_t kJisToEucReserve = 3;   // SS3 and a JIS X 0212 pair
inline constexpr uint32_t kEucToJisReserve = 6;   // ESC $ ) D and a JIS X 0212 pair
// The JIS writers' closing ESC ( B, asked for on its own after the last unit.
inline constexpr uint32_t kClosingShiftReserve = 3;

// Shift_JIS <-> EUC-JP. A JIS X 0212 character has no Shift_JIS form: EucToSjis writes "..".
bool SjisToEuc(ByteView in, WorkBuffer& out);
bool EucToSjis(ByteView in, WorkBuffer& out);

// Shift_JIS <-> JIS. SjisToJis writes ESC $ B, ESC ( I and ESC ( B where the mode changes and
// ends in ASCII; JisToSjis follows every shift it reads and writes ".." for JIS X 0212.
bool SjisToJis(ByteView in, WorkBuffer& out);
bool JisToSjis(ByteView in, WorkBuffer& out);

// JIS <-> EUC-JP, the pair that carries JIS X 0212 both ways (ESC $ ) D, SS3).
bool JisToEuc(ByteView in, WorkBuffer& out);
bool EucToJis(ByteView in, WorkBuffer& out);

}  // namespace zed
