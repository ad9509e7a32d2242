// UrlDecode sixteen bytes at a time: the positions of "%" in a block are found at once, the bytes
// between escapes are copied in blocks, and the growth checks are batched. Output is built in a
// local batch and put into the work buffer at once.
#include <emmintrin.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "frame/cpu.h"
#include "transfer/url.h"
#include "transfer/url_fast.h"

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

// A range test lo <= x <= hi on unsigned bytes: min(x - lo, hi - lo) == x - lo.
__attribute__((target("sse2"))) __m128i InRange(__m128i x, char lo, char hi) {
  const __m128i d = _mm_sub_epi8(x, _mm_set1_epi8(lo));
  return _mm_cmpeq_epi8(_mm_min_epu8(d, _mm_set1_epi8(static_cast<char>(hi - lo))), d);
}
__attribute__((target("sse2"))) __m128i HexDigitValues(__m128i c) {
  __m128i v = _mm_sub_epi8(c, _mm_set1_epi8('0'));
  v = _mm_sub_epi8(v, _mm_and_si128(InRange(c, 'A', 'Z'), _mm_set1_epi8(7)));
  return _mm_sub_epi8(v, _mm_and_si128(InRange(c, 'a', 'z'), _mm_set1_epi8(39)));
}
// Byte k of the result is the byte of an escape whose "%" is at k: from the characters at k + 1
// and k + 2, which `first` and `second` hold at k.
__attribute__((target("sse2"))) __m128i EscapedBytes(__m128i first, __m128i second) {
  const __m128i high = _mm_and_si128(_mm_slli_epi16(HexDigitValues(first), 4),
                                     _mm_set1_epi8(static_cast<char>(0xF0)));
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
__attribute__((target("sse2"))) Decoded DecodeBlocksSse2(const uint8_t* from, size_t size,
                                                         uint32_t units, uint8_t* to) {
  const __m128i percent = _mm_set1_epi8(static_cast<char>(kPercent));
  size_t i = 0;
  uint32_t w = 0;
  while (size - i >= 32 && units - w >= 16) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i));
    const auto percents = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(x, percent)));
    uint8_t escaped[16];
    _mm_storeu_si128(reinterpret_cast<__m128i*>(escaped),
                     EscapedBytes(_mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i + 1)),
                                  _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i + 2))));
    size_t at = 0;
    if ((percents & (percents >> 1 | percents >> 2)) == 0) {
      // No "%" within two bytes of another, so every one begins an escape: they are taken from
      // the mask one after another without waiting on where the last escape ended.
      for (uint32_t left = percents; left != 0; left &= left - 1) {
        const auto escape = static_cast<size_t>(__builtin_ctz(left));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + w),
                         _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i + at)));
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
      _mm_storeu_si128(reinterpret_cast<__m128i*>(to + w),
                       _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i + at)));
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

bool UrlDecodeFast(ByteView in, WorkBuffer& out) {
  const uint8_t* const p = in.data();
  const size_t n = in.size();
  const bool sse2 = UrlUsesSse2();
  uint8_t batch[kUrlBatchSize + kUrlBatchSlack];
  size_t i = 0;
  while (i < n) {
    // Each unit writes one byte.
    const std::optional<uint32_t> stretch = out.BeginStretch(kUrlDecodeReserve);
    if (!stretch) return false;
    const uint32_t last_start = std::min(*stretch, kUrlBatchSize);
    uint32_t w = 0;
    while (i < n && w <= last_start) {
      if (sse2 && n - i >= 32 && last_start - w >= 15) {
        const Decoded run = DecodeBlocksSse2(p + i, n - i, last_start - w + 1, batch + w);
        i += run.read;
        w += run.written;
        continue;
      }
      // One unit as the plain loop takes it: a "%" among the last two bytes is an ordinary
      // byte, and so is what follows it.
      if (p[i] == kPercent && HasBytes(in, i, 3)) {
        batch[w++] = EscapedByte(p + i + 1);
        i += 3;
      } else {
        batch[w++] = p[i];
        i += 1;
      }
    }
    out.Put(batch, w);
  }
  return true;
}

}  // namespace zed
