// Test helpers for the width conversions: byte strings written as hex, and the lead-byte ranges
// written out on their own so the tests do not lean on the code they check.
#pragma once

#include <string>
#include <string_view>

namespace zed::testing {

// "83 4A 41" -> the three bytes 0x83 0x4A 0x41. Spaces separate bytes and are otherwise ignored.
inline std::string FromHex(std::string_view hex) {
  auto digit = [](char c) { return c <= '9' ? c - '0' : c - 'A' + 10; };
  std::string bytes;
  for (size_t i = 0; i < hex.size(); ++i) {
    if (hex[i] == ' ') continue;
    bytes += static_cast<char>(digit(hex[i]) * 16 + digit(hex[i + 1]));
    ++i;
  }
  return bytes;
}

inline bool IsLeadByte(int b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }

inline std::string Byte(int b) { return std::string(1, static_cast<char>(b)); }

}  // namespace zed::testing
