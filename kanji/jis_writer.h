// The shift writing shared by the two converters that write JIS text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "frame/work_buffer.h"
#include "kanji/converters.h"
#include "kanji/encoding.h"

namespace zed::jis_writer {

// The shift to each mode, by the mode's value, padded to four bytes.
struct Shift4 {
  uint8_t bytes[4];
  uint8_t length;
};
template <size_t N>
constexpr Shift4 Padded(const uint8_t (&shift)[N]) {
  static_assert(N <= 4);
  Shift4 padded{{0, 0, 0, 0}, static_cast<uint8_t>(N)};
  for (size_t k = 0; k < N; ++k) padded.bytes[k] = shift[k];
  return padded;
}
constexpr Shift4 PaddedShiftTo(JisMode target) {
  switch (target) {
    case JisMode::kAscii: return Padded(kShiftToAscii);
    case JisMode::kX0212: return Padded(kShiftToX0212);
    case JisMode::kX0208: return Padded(kShiftToX0208);
    case JisMode::kHkana: return Padded(kShiftToHkana);
  }
  return {};
}
inline constexpr Shift4 kShifts4[4] = {PaddedShiftTo(JisMode{0}), PaddedShiftTo(JisMode{1}),
                                       PaddedShiftTo(JisMode{2}), PaddedShiftTo(JisMode{3})};
static_assert(static_cast<uint8_t>(JisMode::kHkana) == 3, "the table has one entry per mode");

// Writes the shift to `target` unless the text is in that mode already. Fits in the reserve of
// the unit that needs it, which counts its longest shift.
inline void ShiftTo(JisMode target, JisMode& mode, WorkBuffer& out) {
  if (mode == target) return;
  mode = target;
  switch (target) {
    case JisMode::kAscii: out.Put(kShiftToAscii); break;
    case JisMode::kX0212: out.Put(kShiftToX0212); break;
    case JisMode::kX0208: out.Put(kShiftToX0208); break;
    case JisMode::kHkana: out.Put(kShiftToHkana); break;
  }
}

// ShiftTo for a fast path that writes through a pointer: returns the pointer past what it
// wrote. Each shift is one 4-byte store, so there must be room for 4 bytes at `w`; the fourth
// byte of a 3-byte shift is overwritten by what follows.
inline uint8_t* ShiftTo(JisMode target, JisMode& mode, uint8_t* w) {
  if (mode == target) return w;
  mode = target;
  const Shift4& shift = kShifts4[static_cast<uint8_t>(target)];
  std::memcpy(w, shift.bytes, 4);
  return w + shift.length;
}

// After the last unit: back to ASCII, with its own room check. False when `out` could not grow.
[[nodiscard]] inline bool Close(JisMode mode, WorkBuffer& out) {
  if (mode == JisMode::kAscii) return true;
  if (!out.Reserve(kClosingShiftReserve)) return false;
  out.Put(kShiftToAscii);
  return true;
}

}  // namespace zed::jis_writer
