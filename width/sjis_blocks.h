// Shift_JIS text sixteen bytes at a time: which bytes of a block begin a character when the
// block's first byte does, given its lead bytes (simd::SjisLeads).
#pragma once

#include <cstdint>

namespace zed {

// The second bytes of two-byte characters in a block whose byte 0 begins a character, given its
// lead bytes (bit k for byte k): bit k + 1 for each lead byte k that begins a character; bit 16
// is the byte after the block. A lead byte takes the byte after it whatever it is, so in a run
// of lead bytes that starts at a (which begins a character, as the byte before it is none) the
// bytes a, a + 2, ... begin characters. Adding the run's lowest bit carries through the run and
// clears it, which picks out the runs that start at an even place.
constexpr uint32_t SecondBytes(uint32_t leads) {
  constexpr uint32_t kEven = 0x5555;
  const uint32_t run_starts = leads & ~(leads << 1);
  const uint32_t even_runs = leads & ~(leads + (run_starts & kEven));
  const uint32_t odd_runs = leads & ~even_runs;
  const uint32_t firsts = (even_runs & kEven) | (odd_runs & ~kEven);
  return firsts << 1;
}

// The same for a block whose byte 0 is the second byte of a character begun before it when
// `first_is_second` is 1: its characters begin at byte 1, and bit 0 is set as well.
constexpr uint32_t SecondBytes(uint32_t leads, uint32_t first_is_second) {
  return SecondBytes(leads >> first_is_second) << first_is_second | first_is_second;
}

}  // namespace zed
