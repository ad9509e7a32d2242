// The byte classes by which every reader of Japanese text recognises characters. Each test is
// on the unsigned byte value, as a range check that holds inclusive at both ends.
#pragma once

#include <cstdint>

namespace zed {

// 0x81-0x9F and 0xE0-0xFC in one subtraction and one comparison: XOR 0x20 turns them into
// 0xA1-0xBF and 0xC0-0xDC, one run, which minus 0xA1 is exactly 0x00-0x3B.
constexpr bool IsSjisLead(uint8_t b) { return static_cast<uint8_t>((b ^ 0x20) - 0xA1) < 0x3C; }
// Detection only: the converters take any byte after a lead byte.
constexpr bool IsSjisTrail(uint8_t b) { return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFC); }
constexpr bool IsHalfWidthKana(uint8_t b) { return b >= 0xA1 && b <= 0xDF; }
constexpr bool IsEucLead(uint8_t b) { return b >= 0xA1 && b <= 0xF4; }
constexpr bool IsEucTrail(uint8_t b) { return b >= 0xA1 && b <= 0xFE; }

inline constexpr uint8_t kSs2 = 0x8E;
inline constexpr uint8_t kSs3 = 0x8F;
inline constexpr uint8_t kEsc = 0x1B;
inline constexpr uint8_t kSo = 0x0E;
inline constexpr uint8_t kSi = 0x0F;

namespace byte_class_checks {
constexpr bool LeadMatchesRanges() {
  for (int b = 0; b < 256; ++b) {
    const bool in_ranges = (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
    if (IsSjisLead(static_cast<uint8_t>(b)) != in_ranges) return false;
  }
  return true;
}
static_assert(LeadMatchesRanges());
static_assert(!IsSjisTrail(0x7F) && !IsSjisLead(0xFD) && !IsEucLead(0xF5) && !IsEucTrail(0xFF));
}  // namespace byte_class_checks

}  // namespace zed
