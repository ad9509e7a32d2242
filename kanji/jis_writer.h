// The shift writing shared by the two converters that write JIS text.
#pragma once

#include <cstdint>
#include <cstring>

#include "frame/work_buffer.h"
#include "kanji/converters.h"
#include "kanji/encoding.h"

namespace zed::jis_writer {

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

// ShiftTo for a batch written through a pointer: returns the pointer past what it wrote.
inline uint8_t* ShiftTo(JisMode target, JisMode& mode, uint8_t* w) {
  if (mode == target) return w;
  mode = target;
  const auto put = [w](const auto& shift) {
    std::memcpy(w, shift, sizeof shift);
    return w + sizeof shift;
  };
  switch (target) {
    case JisMode::kAscii: return put(kShiftToAscii);
    case JisMode::kX0212: return put(kShiftToX0212);
    case JisMode::kX0208: return put(kShiftToX0208);
    case JisMode::kHkana: return put(kShiftToHkana);
  }
  return w;
}

// After the last unit: back to ASCII, with its own room check. False when `out` could not grow.
[[nodiscard]] inline bool Close(JisMode mode, WorkBuffer& out) {
  if (mode == JisMode::kAscii) return true;
  if (!out.Reserve(kClosingShiftReserve)) return false;
  out.Put(kShiftToAscii);
  return true;
}

}  // namespace zed::jis_writer
