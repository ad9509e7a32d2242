// Stretches of output: every unit that runs before the work buffer next has to grow, written
// into an array on the stack and handed to the buffer in one Put.
//
// The plain loops check the room before each unit: the buffer grows when fewer than `reserve`
// bytes are left. Within the room a stretch starts with, a unit may therefore begin while at
// most Room() - reserve bytes have been written since; the first unit that would begin later
// ends the stretch, and the next one grows the buffer first, as the plain loop grows it before
// that unit. Counting bytes rather than units lets a run of short units (a pair writes two
// bytes, an ASCII byte one, a shift none) go on to the end of the room, where a batch of
// Room() / reserve units would stop at a fraction of it.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "frame/bytes.h"
#include "frame/simd.h"
#include "frame/work_buffer.h"

namespace zed::stretch {

// The most a stretch writes before it is handed over, however much room there is.
inline constexpr uint32_t kBytes = 2048;
// The stack array of one stretch: kBytes, and beyond them what the unit that begins last may
// store: a shift and a 16-byte block of which only the first bytes count, or two such blocks
// (kana_runs::JisToEuc).
inline constexpr uint32_t kArrayBytes = kBytes + 64;

// Grows `out` first when the plain loop would grow it before the next unit, and returns the
// last offset in the stretch at which a unit may still begin; -1 when `out` could not grow.
[[nodiscard]] inline ptrdiff_t Begin(WorkBuffer& out, uint32_t reserve) noexcept {
  const std::optional<uint32_t> stretch = out.BeginStretch(reserve);
  return stretch ? static_cast<ptrdiff_t>(std::min(*stretch, kBytes)) : -1;
}

// How many units of `size` bytes each may follow from `w` on, the first of which began at or
// before `last` (its room was checked before it wrote a shift and left `w` where it is): the
// others each begin `size` bytes after the one before.
inline size_t UnitsFrom(const uint8_t* w, const uint8_t* last, size_t size) noexcept {
  return w <= last ? static_cast<size_t>(last - w) / size + 1 : 1;
}

// The loop of a twin whose units need nothing but the input and the stretch: stretches one after
// another until `in` is used up. `units(i, w, last)` converts the unit that begins at in[i], or
// as many as may begin by `last`, writing them at `w`, and moves both past them. False when
// `out` could not grow. Compiled for SSE2, the least any twin needs, so that a `units` marked
// for it (ZED_SSE2) is inlined into the loop rather than called for every unit.
template <class Units>
ZED_SSE2 bool Convert(ByteView in, WorkBuffer& out, uint32_t reserve, Units&& units) {
  uint8_t buffer[kArrayBytes];
  size_t i = 0;
  while (i < in.size()) {
    const ptrdiff_t last_start = Begin(out, reserve);
    if (last_start < 0) return false;
    uint8_t* w = buffer;
    const uint8_t* const last = buffer + last_start;
    // A unit may begin while no more than `last` bytes of the stretch are written.
    while (i < in.size() && w <= last) units(i, w, last);
    out.Put(buffer, static_cast<uint32_t>(w - buffer));
  }
  return true;
}

}  // namespace zed::stretch
