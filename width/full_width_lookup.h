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
// of the two holds the whole table, filled by one pass over it at compile time.
using AsciiByTrail = std::array<std::array<uint8_t, 256>, 2>;

constexpr AsciiByTrail InvertFullWidthTable() {
  AsciiByTrail rows{};
  for (size_t n = 0; FullWidthTable[n] != kFullWidthEnd; ++n) {
    const FullWidthForm f = FullWidthTable[n];
    rows[f.lead - 0x81][f.trail] = static_cast<uint8_t>(kFirstPrintable + n);
  }
  return rows;
}
inline constexpr AsciiByTrail kAsciiByTrail = InvertFullWidthTable();

constexpr uint8_t AsciiOfFullWidth(uint8_t lead, uint8_t trail) {
  return lead == 0x81 || lead == 0x82 ? kAsciiByTrail[lead - 0x81][trail] : 0;
}

// The index answers as the search for every pair. Only the leads 0x81 and 0x82 need comparing:
// for any other lead both give 0, the search because no form has that lead (checked with the
// table).
constexpr bool LookupMatchesSearch() {
  for (uint8_t lead : {uint8_t{0x81}, uint8_t{0x82}}) {
    for (unsigned trail = 0; trail < 256; ++trail) {
      const auto t = static_cast<uint8_t>(trail);
      if (AsciiOfFullWidth(lead, t) != SearchFullWidthTable(lead, t)) return false;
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
