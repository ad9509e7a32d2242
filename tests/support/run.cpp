/*
 * Turns each byte into two uppercase hex digits, space-separated.
 */
#include "tests/support/run.h"

#include <string>

namespace zed::testing {

std::string Hex(std::string_view bytes) {
  static const char HexDigitTable[] = "0123456789ABCDEF";
  std::string text;
  // Unsigned, so 0x82 >> 4 gives 8, never a negative index.
  for (unsigned char c : bytes) {
    if (!text.empty()) text += ' ';
    text += HexDigitTable[c >> 4];
    text += HexDigitTable[c & 15];
  }
  return text;
}

}  // namespace zed::testing
