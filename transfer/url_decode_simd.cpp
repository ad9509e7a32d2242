// UrlDecode sixteen bytes at a time: the positions of "%" in a block are found at once, the bytes
// between escapes are copied in blocks, and the growth checks are made once per stretch, whose
// output is built on the stack and put into the work buffer at once.
#include <cstddef>
#include <cstdint>

#include "frame/simd.h"
#include "frame/stretch.h"
#include "transfer/twins.h"
#include "transfer/url.h"

namespace zed {
namespace {

// HexDigitValue worked out as the blocks below work it out, sixteen bytes at a time: the same
// subtraction from "0", then 7 more for "A"-"Z" and 39 more for "a"-"z", all modulo 256.
constexpr uint8_t HexDigitValueWithoutBranches(uint8_t c) {
  const unsigned upper = static_cast<uint8_t>(c - 0x41) < 26;
  const unsigned lower = static_cast<uint8_t>(c - 0x61) < 26;
  return static_cast<uint8_t>(c - 48 - 7 * upper - 39 * lower);
}
constexpr bool SameAsHexDigitValue() {
  for (unsigned c = 0; c < 256; ++c) {
    const auto byte = static_cast<uint8_t>(c);
    if (HexDigitValueWithoutBranches(byte) != HexDigitValue(byte)) return false;
  }
  return true;
}
static_assert(SameAsHexDigitValue());

ZED_SSE2 inline __m128i HexDigitValues(__m128i c) {
  __m128i v = _mm_sub_epi8(c, simd::All('0'));
  v = _mm_sub_epi8(v, _mm_and_si128(simd::InRange(c, 'A', 'Z'), simd::All(7)));
  return _mm_sub_epi8(v, _mm_and_si128(simd::InRange(c, 'a', 'z'), simd::All(39)));
}
// Byte k of the result is the byte of an escape whose "%" is at k: from the characters at k + 1
// and k + 2, which `first` and `second` hold at k.
ZED_SSE2 inline __m128i EscapedBytes(__m128i first, __m128i second) {
  const __m128i high = _mm_and_si128(_mm_slli_epi16(HexDigitValues(first), 4), simd::All(0xF0));
  return _mm_or_si128(high, HexDigitValues(second));
}

// The byte of the escape whose two characters are at `digits`, one at a time.
inline uint8_t EscapedByte(const uint8_t* digits) {
  return static_cast<uint8_t>(HexDigitValueWithoutBranches(digits[0]) << 4 |
                              HexDigitValueWithoutBranches(digits[1]));
}

struct Decoded {
  size_t read;
  uint32_t written;
};

// Decodes the units that begin in blocks of sixteen bytes from `from` into `to`, block after
// block while at least 32 bytes are there to read from the block on (a unit that begins in a
// block ends at most two bytes after it, and a copy loads sixteen bytes from where it begins)
// and while `units` more units may start. Each unit writes one byte, and a block up to 16.
ZED_SSE2 Decoded DecodeBlocksSse2(const uint8_t* from, size_t size, uint32_t units, uint8_t* to) {
  size_t i = 0;
  uint32_t w = 0;
  while (size - i >= 32 && units - w >= 16) {
    const uint32_t percents = simd::Bits(simd::Equal(simd::Load(from + i), kPercent));
    uint8_t escaped[16];
    simd::Store(EscapedBytes(simd::Load(from + i + 1), simd::Load(from + i + 2)), escaped);
    size_t at = 0;
    if ((percents & (percents >> 1 | percents >> 2)) == 0) {
      // No "%" within two bytes of another, so every one begins an escape: they are taken from
      // the mask one after another without waiting on where the last escape ended.
      for (uint32_t left = percents; left != 0; left &= left - 1) {
        const auto escape = static_cast<size_t>(__builtin_ctz(left));
        simd::Store(simd::Load(from + i + at), to + w);
        w += static_cast<uint32_t>(escape - at);
        to[w++] = escaped[escape];
        at = escape + 3;
      }
    }
    // A "%" is a unit's first byte, or a digit of the escape before it (as in "%%41"): escapes
    // are taken in order from `at`, and the bits of the characters they took are passed over.
    while (at < 16) {
      const uint32_t ahead = percents >> at;
      const size_t plain = ahead == 0 ? 16 - at : static_cast<size_t>(__builtin_ctz(ahead));
      simd::Store(simd::Load(from + i + at), to + w);
      w += static_cast<uint32_t>(plain);
      at += plain;
      if (at >= 16) break;
      to[w++] = escaped[at];
      at += 3;
    }
    i += at;
  }
  return {i, w};
}

}  // namespace

// A block writes at most 16 bytes from where a unit may still begin.
static_assert(stretch::kArrayBytes - stretch::kBytes >= 16);

ZED_SSE2 bool UrlDecodeSse2(ByteView in, WorkBuffer& out) {
  const uint8_t* const p = in.data();
  const size_t n = in.size();
  uint8_t units[stretch::kArrayBytes];
  size_t i = 0;
  while (i < n) {
    // Each unit writes one byte.
    const ptrdiff_t last = stretch::Begin(out, kUrlDecodeReserve);
    if (last < 0) return false;
    const auto last_start = static_cast<uint32_t>(last);
    uint32_t w = 0;
    while (i < n && w <= last_start) {
      if (n - i >= 32 && last_start - w >= 15) {
        const Decoded run = DecodeBlocksSse2(p + i, n - i, last_start - w + 1, units + w);
        i += run.read;
        w += run.written;
        continue;
      }
      // One unit as the plain loop takes it: a "%" among the last two bytes is an ordinary
      // byte, and so is what follows it.
      if (p[i] == kPercent && HasBytes(in, i, 3)) {
        units[w++] = EscapedByte(p + i + 1);
        i += 3;
      } else {
        units[w++] = p[i];
        i += 1;
      }
    }
    out.Put(units, w);
  }
  return true;
}

}  // namespace zed
