// The inverse of FullWidthTable: the ASCII byte whose full-width form is a given two-byte
// character, looked up by index rather than searched.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "width/width_tables.h"

namespace zed {
namespace full_width_lookup {

// FullWidthTable searched entry by entry from 0x20 up, stopping at the end marker: the ASCII byte
// whose form is lead and trail, or 0 when the table does not hold the pair.
constexpr uint8_t SearchFullWidthTable(uint8_t lead, uint8_t trail) {
  for (size_t n = 0;; ++n) {
    const FullWidthForm f = FullWidthTable[n];
    if (f == kFullWidthEnd) return 0;
    if (f.lead == lead && f.trail == trail) return static_cast<uint8_t>(kFirstPrintable + n);
  }
}

// The same answers by index: every form's lead is 0x81 or 0x82, so one row of 256 trails for each
// of the two holds the whole table, filled by one pass over it at compile time. A third row of
// zeros answers every other lead, so that a lookup needs no test of the lead.
using AsciiByTrail = std::array<std::array<uint8_t, 256>, 3>;

constexpr AsciiByTrail InvertFullWidthTable() {
  AsciiByTrail rows{};
  for (size_t n = 0; FullWidthTable[n] != kFullWidthEnd; ++n) {
    const FullWidthForm f = FullWidthTable[n];
    rows[f.lead - 0x81][f.trail] = static_cast<uint8_t>(kFirstPrintable + n);
  }
  return rows;
}
inline constexpr AsciiByTrail AsciiByTrailTable = InvertFullWidthTable();

// The row of a lead: 0 for 0x81, 1 for 0x82, and 2 for every other (below 0x81 the unsigned
// difference wraps to a large value).
constexpr uint8_t AsciiOfFullWidth(uint8_t lead, uint8_t trail) {
  const unsigned row = lead - 0x81u < 2 ? lead - 0x81u : 2;
  return AsciiByTrailTable[row][trail];
}

// The index answers as the search for every pair. The search runs for the leads 0x81 and 0x82:
// for any other lead it gives 0 because no form has that lead (checked with the table), and the
// index gives 0 for all of them: every other lead takes the one same path, checked here at both
// neighbours of 0x81-0x82 and at the ends of the byte range (all 256 leads would pass the
// compilers' limits on work done at compile time).
constexpr bool LookupMatchesSearch() {
  for (unsigned lead : {0x00u, 0x80u, 0x81u, 0x82u, 0x83u, 0xFFu}) {
    for (unsigned trail = 0; trail < 256; ++trail) {
      const auto l = static_cast<uint8_t>(lead);
      const auto t = static_cast<uint8_t>(trail);
      const uint8_t searched = lead == 0x81 || lead == 0x82 ? SearchFullWidthTable(l, t) : 0;
      if (AsciiOfFullWidth(l, t) != searched) return false;
    }
  }
  return true;
}
static_assert(LookupMatchesSearch());

}  // namespace full_width_lookup

// The ASCII byte whose full-width form is lead and trail, or 0 when FullWidthTable does not hold
// the pair.
using full_width_lookup::AsciiOfFullWidth;

}  // namespace zed
