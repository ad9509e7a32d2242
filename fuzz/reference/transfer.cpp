// Base64 and URL percent-encoding, by the alphabet and the escape rule themselves.
#include <cstdint>
#include <string>

#include "fuzz/reference/reference.h"

namespace zed::reference {
namespace {

const std::string kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/=";

// The value of a Base64 character: its place in the alphabet ("=" is 64), 0 for anything else.
int DigitValue(unsigned char c) {
  const size_t place = kAlphabet.find(static_cast<char>(c));
  return place == std::string::npos ? 0 : static_cast<int>(place);
}

bool UrlSafe(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '*' ||
         c == '-' || c == '.' || c == '@' || c == '_';
}

int HexValue(unsigned char c) {
  if (c >= 'A' && c <= 'Z') return (c - 55) % 256;
  if (c >= 'a' && c <= 'z') return (c - 87) % 256;
  return (c - 48 + 256) % 256;
}

}  // namespace

std::string Base64Encode(const std::string& in) {
  std::string out;
  for (size_t i = 0; i < in.size(); i += 3) {
    const size_t left = in.size() - i;
    const unsigned a = static_cast<unsigned char>(in[i]);
    const unsigned b = left >= 2 ? static_cast<unsigned char>(in[i + 1]) : 0;
    const unsigned c = left >= 3 ? static_cast<unsigned char>(in[i + 2]) : 0;
    const unsigned bits = a * 65536 + b * 256 + c;  // 24 bits, cut into four digits
    out += kAlphabet[bits / 262144 % 64];
    out += kAlphabet[bits / 4096 % 64];
    out += left >= 2 ? kAlphabet[bits / 64 % 64] : '=';
    out += left >= 3 ? kAlphabet[bits % 64] : '=';
  }
  return out;
}

std::string Base64Decode(const std::string& in) {
  std::string out;
  for (size_t i = 0; i + 1 < in.size(); i += 4) {
    // Places beyond the end read as "=".
    int u[4];
    for (size_t k = 0; k < 4; ++k)
      u[k] = i + k < in.size() ? DigitValue(static_cast<unsigned char>(in[i + k])) : 64;
    // The parts are ORed, not added: a "=" (64) overlaps the bits of the part before it.
    out += static_cast<char>(((u[0] << 2) | (u[1] >> 4)) % 256);
    if (u[2] == 64) break;
    out += static_cast<char>(((u[1] << 4) | (u[2] >> 2)) % 256);
    if (u[3] == 64) break;
    out += static_cast<char>(((u[2] << 6) | u[3]) % 256);
  }
  return out;
}

std::string UrlEncode(const std::string& in) {
  const char* const digits = "0123456789ABCDEF";
  std::string out;
  for (char ch : in) {
    const unsigned char c = static_cast<unsigned char>(ch);
    if (UrlSafe(c)) {
      out += ch;
    } else {
      out += '%';
      out += digits[c / 16];
      out += digits[c % 16];
    }
  }
  return out;
}

std::string UrlDecode(const std::string& in) {
  std::string out;
  size_t i = 0;
  while (i < in.size()) {
    if (in[i] == '%' && i + 2 < in.size()) {
      const int high = HexValue(static_cast<unsigned char>(in[i + 1]));
      const int low = HexValue(static_cast<unsigned char>(in[i + 2]));
      out += static_cast<char>((high * 16 % 256) | low);
      i += 3;
    } else {
      out += in[i];
      i += 1;
    }
  }
  return out;
}

}  // namespace zed::reference
