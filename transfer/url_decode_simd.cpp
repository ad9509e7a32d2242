// UrlDecode sixteen bytes at a time: the positions of "%" in a block are found at once, the bytes
// between escapes are copied in blocks, and the growth checks are made once per stretch, whose
// output is built on the stack and put into the work buffer at once.
// - UrlDecodeSse2: the escapes of a block are taken one after another, each with a copy of the
//   bytes before it.
// - UrlDecodeSsse3: a block whose every "%" begins an escape (none within two bytes of another,
//   as in percent-encoded text, where they come three bytes apart) is decoded by two shuffles,
//   which drop the digits and close up what is left; other blocks go as in UrlDecodeSse2.
#include <cstddef>
#include <cstdint>

#include "frame/simd.h"
#include "frame/stretch.h"
#include "transfer/twins.h"
#include "transfer/url.h"

namespace zed {
namespace {

// HexDigitValue worked out as the blocks below work it out, sixteen bytes at a time: the same
// subtraction from "0", then, for a letter (c | 0x20 in "a"-"z"), 7 more, and 32 more for a
// lower-case one (c & 0x20): 7 for "A"-"Z", 39 for "a"-"z", all modulo 256.
constexpr uint8_t HexDigitValueWithoutBranches(uint8_t c) {
  const bool letter = static_cast<uint8_t>((c | 0x20) - 0x61) < 26;
  return static_cast<uint8_t>(c - 48 - (letter ? (c & 0x20) | 7 : 0));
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
  const __m128i case_bit = simd::All(0x20);
  const __m128i letters = simd::InRange(_mm_or_si128(c, case_bit), 'a', 'z');
  const __m128i more = _mm_and_si128(letters, _mm_or_si128(_mm_and_si128(c, case_bit), simd::All(7)));
  return _mm_sub_epi8(_mm_sub_epi8(c, simd::All('0')), more);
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

// Decodes the units that begin in the block of sixteen bytes at `from` into `to`, escape after
// escape; returns how many bytes it read (16 to 18: an escape that begins in the block takes the
// bytes it needs after it). Writes at most 16 bytes, one per unit, and stores up to 16 bytes from
// where each of its units begins; reads up to 32 bytes from `from`.
ZED_SSE2 inline Decoded DecodeBlockByEscapes(const uint8_t* from, uint32_t percents, uint8_t* to) {
  uint8_t escaped[16];
  simd::Store(EscapedBytes(simd::Load(from + 1), simd::Load(from + 2)), escaped);
  uint32_t w = 0;
  size_t at = 0;
  if ((percents & (percents >> 1 | percents >> 2)) == 0) {
    // No "%" within two bytes of another, so every one begins an escape: they are taken from
    // the mask one after another without waiting on where the last escape ended.
    for (uint32_t left = percents; left != 0; left &= left - 1) {
      const auto escape = static_cast<size_t>(__builtin_ctz(left));
      simd::Store(simd::Load(from + at), to + w);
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
    simd::Store(simd::Load(from + at), to + w);
    w += static_cast<uint32_t>(plain);
    at += plain;
    if (at >= 16) break;
    to[w++] = escaped[at];
    at += 3;
  }
  return {at, w};
}

// Decodes the units that begin in blocks of sixteen bytes from `from` into `to`, block after
// block while at least 32 bytes are there to read from the block on (a unit that begins in a
// block ends at most two bytes after it, and a copy loads sixteen bytes from where it begins)
// and while `units` more units may start. Each unit writes one byte, and a block up to 16.
ZED_SSE2 Decoded DecodeBlocksSse2(const uint8_t* from, size_t size, uint32_t units, uint8_t* to) {
  size_t i = 0;
  uint32_t w = 0;
  while (size - i >= 32 && units - w >= 16) {
    const uint32_t percents = simd::Bits(simd::Equal(simd::Load(from + i), kPercent));
    const Decoded block = DecodeBlockByEscapes(from + i, percents, to + w);
    i += block.read;
    w += block.written;
  }
  return {i, w};
}

// SSSE3: which bytes of eight a block keeps (bit j for byte j) picks the shuffle that closes them
// up, in order, and how many there are.
struct KeepShuffles {
  uint8_t order[256][8];  // 0x80 past the kept bytes: written as 0, and written over
  uint8_t count[256];
};
constexpr KeepShuffles MakeKeepShuffles() {
  KeepShuffles table{};
  for (unsigned keep = 0; keep < 256; ++keep) {
    uint8_t n = 0;
    for (uint8_t j = 0; j < 8; ++j)
      if (keep & (1u << j)) table.order[keep][n++] = j;
    table.count[keep] = n;
    while (n < 8) table.order[keep][n++] = 0x80;
  }
  return table;
}
constexpr KeepShuffles KeepShuffleTable = MakeKeepShuffles();
static_assert(KeepShuffleTable.count[0xFF] == 8 && KeepShuffleTable.count[0b10010010] == 3);
static_assert(KeepShuffleTable.order[0b10010010][0] == 1 && KeepShuffleTable.order[0b10010010][2] == 7);

// The bytes of `v` that `keep` names, closed up, stored at `to` (eight bytes; only the kept count).
ZED_SSSE3 inline uint32_t StoreKept(__m128i v, unsigned keep, uint8_t* to) {
  const __m128i order = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(KeepShuffleTable.order[keep]));
  _mm_storel_epi64(reinterpret_cast<__m128i*>(to), _mm_shuffle_epi8(v, order));
  return KeepShuffleTable.count[keep];
}

// As DecodeBlocksSse2, with the blocks whose every "%" begins an escape decoded by shuffles: the
// escape's byte takes the place of its "%", its two digits are dropped (those of an escape at 14
// or 15 lie past the block, and the next block starts after them), and the two halves of the
// block are closed up. Stores at most 16 bytes from where the block's output begins.
ZED_SSSE3 Decoded DecodeBlocksSsse3(const uint8_t* from, size_t size, uint32_t units, uint8_t* to) {
  size_t i = 0;
  uint32_t w = 0;
  while (size - i >= 32 && units - w >= 16) {
    const __m128i x = simd::Load(from + i);
    const __m128i is_percent = simd::Equal(x, kPercent);
    const uint32_t percents = simd::Bits(is_percent);
    if (percents == 0) {
      simd::Store(x, to + w);
      i += 16;
      w += 16;
      continue;
    }
    if ((percents & (percents >> 1 | percents >> 2)) != 0) {
      const Decoded block = DecodeBlockByEscapes(from + i, percents, to + w);
      i += block.read;
      w += block.written;
      continue;
    }
    const __m128i escaped = EscapedBytes(simd::Load(from + i + 1), simd::Load(from + i + 2));
    const __m128i v = _mm_or_si128(_mm_and_si128(is_percent, escaped), _mm_andnot_si128(is_percent, x));
    const unsigned keep = ~(percents << 1 | percents << 2) & 0xFFFF;
    w += StoreKept(v, keep & 0xFF, to + w);
    w += StoreKept(_mm_srli_si128(v, 8), keep >> 8, to + w);
    // An escape at 14 takes one byte past the block, one at 15 two (never both: they are apart).
    i += 16 + (percents >> 14);
  }
  return {i, w};
}

}  // namespace

// A block writes at most 16 bytes from where a unit may still begin.
static_assert(stretch::kArrayBytes - stretch::kBytes >= 16);

namespace {

// The stretches of a twin, whose blocks `decode_blocks` takes.
template <class DecodeBlocks>
ZED_SSE2 inline bool DecodeStretches(ByteView in, WorkBuffer& out, DecodeBlocks decode_blocks) {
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
        const Decoded run = decode_blocks(p + i, n - i, last_start - w + 1, units + w);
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

}  // namespace

ZED_SSE2 bool UrlDecodeSse2(ByteView in, WorkBuffer& out) { return DecodeStretches(in, out, DecodeBlocksSse2); }

ZED_SSSE3 bool UrlDecodeSsse3(ByteView in, WorkBuffer& out) { return DecodeStretches(in, out, DecodeBlocksSsse3); }

}  // namespace zed
