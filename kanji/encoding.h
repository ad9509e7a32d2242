// What every reader and writer of Japanese text shares: the encoding codes, the shift modes of
// JIS text and the reader of its shifts, and the arithmetic that carries a two-byte JIS X 0208
// character between its row and cell and its Shift_JIS pair.
#pragma once

#include <cstddef>
#include <cstdint>

#include "frame/bytes.h"
#include "kanji/byte_classes.h"

namespace zed {

// The encoding codes that callers pass and receive as Integers.
enum KanjiCode : int32_t { kSjis = 0, kJis = 1, kEuc = 2 };
// Detection's answer when nothing decided.
inline constexpr int32_t kUndecided = -1;

// The shift state of JIS text while it is read or written.
enum class JisMode : uint8_t { kAscii = 0, kX0212 = 1, kX0208 = 2, kHkana = 3 };

// A shift read at one position: its length in bytes and the mode it selects. Length 0 means no
// shift begins there and the mode is the one the reader already had.
struct JisShift {
  uint8_t length;
  JisMode mode;
};

// The shifts, as bytes. A writer uses only these four.
inline constexpr uint8_t kShiftToAscii[] = {kEsc, 0x28, 0x42};         // ESC ( B
inline constexpr uint8_t kShiftToHkana[] = {kEsc, 0x28, 0x49};         // ESC ( I
inline constexpr uint8_t kShiftToX0208[] = {kEsc, 0x24, 0x42};         // ESC $ B
inline constexpr uint8_t kShiftToX0212[] = {kEsc, 0x24, 0x29, 0x44};   // ESC $ ) D

// The shift that begins at `pos`, if any: SO, SI, ESC ( B, ESC ( J, ESC ( I, ESC $ B, ESC $ @ or
// ESC $ ) D. Anything else, ESC $ ( D included, is no shift: the caller takes the byte at `pos`
// as data of the current mode. A shift whose bytes run past the end of `in` is no shift either;
// no byte outside `in` is looked at. `pos` is at most in.size().
constexpr JisShift ReadJisEscape(ByteView in, size_t pos, JisMode mode) {
  if (!HasBytes(in, pos, 1)) return {0, mode};
  const uint8_t b = in[pos];
  if (b == kSo) return {1, JisMode::kHkana};
  if (b == kSi) return {1, JisMode::kAscii};
  if (b != kEsc || !HasBytes(in, pos, 3)) return {0, mode};
  const uint8_t second = in[pos + 1];
  const uint8_t third = in[pos + 2];
  if (second == 0x28) {  // (
    if (third == 0x42 || third == 0x4A) return {3, JisMode::kAscii};   // B, J
    if (third == 0x49) return {3, JisMode::kHkana};                    // I
  } else if (second == 0x24) {  // $
    if (third == 0x42 || third == 0x40) return {3, JisMode::kX0208};   // B, @
    if (third == 0x29 && HasBytes(in, pos, 4) && in[pos + 3] == 0x44) {  // ) D
      return {4, JisMode::kX0212};
    }
  }
  return {0, mode};
}

// JIS X 0208 row and cell <-> Shift_JIS lead and trail
//
// Shift_JIS folds two rows of 94 cells into one lead byte with 188 trail bytes. Rows count from
// 0x21, so rows 0x21 and 0x22 share lead 0x81, rows 0x23 and 0x24 lead 0x82, and so on: lead =
// 0x81 + (row - 0x21) / 2. Leads run 0x81-0x9F, then skip 0xA0-0xDF (the half-width katakana)
// and go on at 0xE0, hence the + 0x40 above 0x9F.
//
// The odd row of a pair takes the low trail bytes, cell + 0x1F, and the even row the high ones,
// cell + 0x7D; either way a trail that reaches 0x7F (never a trail byte) moves up by one. So an
// odd row's cells 0x21-0x7E become 0x40-0x7E and 0x80-0x9E, an even row's 0x9F-0xFC.
//
// Back again: the lead gives the odd row of its pair, 2 * (lead - 0x71) + 1, or with the 0x40
// taken out for leads from 0xE0 on, 2 * (lead - 0xB1) + 1. A trail from 0x80 on first loses the
// step over 0x7F (u = trail - 1); a u of 0x9E or more belongs to the even row.
//
//   row 0x24, cell 0x22: even, trail 0x22 + 0x7D = 0x9F, past 0x7F so 0xA0; lead 0x81 + 3 / 2
//                        = 0x82. Back: 2 * (0x82 - 0x71) + 1 = row 0x23; u = 0x9F, 0x9E or
//                        more, so row 0x24 and cell 0x9F - 0x7D = 0x22.
//   row 0x21, cell 0x60: odd, trail 0x60 + 0x1F = 0x7F, moved up to 0x80; lead 0x81.
//                        Back: u = 0x7F, below 0x9E, so row 0x21 and cell 0x7F - 0x1F = 0x60.
//   row 0x7E, cell 0x7E: even, trail 0xFB, moved up to 0xFC; lead 0x81 + 0x5D / 2 = 0xAF, above
//                        0x9F, so 0xEF.
//
// For rows and cells 0x21-0x7E this is the standard mapping, and the two functions undo each
// other exactly (checked below at compile time). Outside that range the same arithmetic runs on
// and its bytes are written as computed, each modulo 256. The division rounds toward zero, which
// shows only for a row below 0x21 (a control byte read as a row): row 0x20 shares lead 0x81 with
// row 0x21, so row 0x20, cell 0x21 -> 0x81 0x9F.

struct SjisPair {
  uint8_t lead;
  uint8_t trail;
};

// Row and cell as plain integers: the caller writes them in JIS form (each modulo 256) or in
// EUC form (each plus 0x80, modulo 256), see JisByte and EucByte.
struct JisPair {
  int row;
  int cell;
};

// `row` and `cell` are the two JIS bytes as read (0-255), or two EUC bytes each minus 0x80.
constexpr SjisPair JisToSjisPair(int row, int cell) {
  int trail = cell + ((row & 1) != 0 ? 0x1F : 0x7D);
  if (trail >= 0x7F) ++trail;
  int lead = (row - 0x21) / 2 + 0x81;  // C++ division rounds toward zero
  if (lead > 0x9F) lead += 0x40;
  return {static_cast<uint8_t>(lead), static_cast<uint8_t>(trail)};
}

// `lead` is a Shift_JIS lead byte; `trail` may be any byte.
constexpr JisPair SjisToJisPair(uint8_t lead, uint8_t trail) {
  int row = 2 * (lead - (lead <= 0x9F ? 0x71 : 0xB1)) + 1;
  const int u = trail >= 0x80 ? trail - 1 : trail;
  if (u >= 0x9E) {
    ++row;
    return {row, u - 0x7D};
  }
  return {row, u - 0x1F};
}

constexpr uint8_t JisByte(int value) { return static_cast<uint8_t>(value); }
constexpr uint8_t EucByte(int value) { return static_cast<uint8_t>(value + 0x80); }

// EUC-JP writes each byte of a JIS character with its top bit set, JIS without it.
constexpr uint8_t High(uint8_t b) { return static_cast<uint8_t>(b | 0x80); }
constexpr uint8_t Low7(uint8_t b) { return static_cast<uint8_t>(b & 0x7F); }

namespace encoding_checks {
constexpr bool PairsUndoEachOther() {
  for (int row = 0x21; row <= 0x7E; ++row) {
    for (int cell = 0x21; cell <= 0x7E; ++cell) {
      const SjisPair s = JisToSjisPair(row, cell);
      if (!IsSjisLead(s.lead) || !IsSjisTrail(s.trail)) return false;
      const JisPair j = SjisToJisPair(s.lead, s.trail);
      if (j.row != row || j.cell != cell) return false;
    }
  }
  return true;
}
static_assert(PairsUndoEachOther());
static_assert(sizeof(JisShift) == 2 && sizeof(JisMode) == 1);
}  // namespace encoding_checks

}  // namespace zed
