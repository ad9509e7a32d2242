// The fast twins of KanjiToAscii: runs of bytes below 0x80, which pass unchanged, copied sixteen
// at a time, and blocks of eight two-byte characters found at once (SSE2); with SSSE3 every block
// of sixteen bytes that holds any other byte is converted at once, whatever it holds. Output is
// built in a stretch on the stack and put into the work buffer at once.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

#include "frame/cpu.h"
#include "frame/simd.h"
#include "frame/stretch.h"
#include "kanji/byte_classes.h"
#include "width/full_width_lookup.h"
#include "width/sjis_blocks.h"
#include "width/ssse3_blocks.h"
#include "width/twins.h"
#include "width/width.h"

namespace zed {
namespace {

// Copies bytes below 0x80 from `from` to `to`, sixteen at a time, looking at no more than
// `limit` bytes; returns how many bytes before the first other byte were copied. Only whole
// blocks of 16 within `limit` are read and written: a block that holds another byte is written
// whole, and fewer than 16 bytes left are left to the caller.
ZED_SSE2 size_t CopyAsciiSse2(const uint8_t* from, size_t limit, uint8_t* to) {
  size_t k = 0;
  while (limit - k >= 16) {
    const __m128i x = simd::Load(from + k);
    simd::Store(x, to + k);
    // The top bit of each byte: set for 0x80 and above.
    const uint32_t high = simd::Bits(x);
    if (high != 0) return k + static_cast<size_t>(__builtin_ctz(high));
    k += 16;
  }
  return k;
}

// One two-byte character as the plain loop takes it: a held pair narrows to its ASCII byte, any
// other is copied. Writes two bytes at `to`; returns how many count.
inline uint32_t NarrowPair(uint8_t lead, uint8_t trail, uint8_t* to) {
  const uint8_t c = AsciiOfFullWidth(lead, trail);
  to[0] = c != 0 ? c : lead;
  to[1] = trail;
  return c != 0 ? 1 : 2;
}

struct Run {
  size_t read;
  uint32_t written;
  size_t narrowing = 0;  // NarrowBlocks: how many of its blocks narrowed a character
};

// Narrows the two-byte characters at `from` into `to`, looking at `count` blocks of sixteen
// bytes and stopping at the first byte at an even place that is no lead byte: a block whose
// bytes at even places all are lead bytes holds exactly eight characters, whatever its other
// bytes are.
ZED_SSE2 Run NarrowPairsSse2(const uint8_t* from, size_t count, uint8_t* to) {
  Run run{0, 0};
  for (size_t k = 0; k < count; ++k) {
    const uint8_t* const block = from + 16 * k;
    const uint32_t leads = simd::Bits(simd::SjisLeads(simd::Load(block)));
    const uint32_t other = ~leads & 0x5555;
    const size_t pairs = other == 0 ? 8 : static_cast<size_t>(__builtin_ctz(other)) / 2;
    for (size_t j = 0; j < pairs; ++j)
      run.written += NarrowPair(block[2 * j], block[2 * j + 1], to + run.written);
    run.read += 2 * pairs;
    if (pairs != 8) break;
  }
  return run;
}

// A block of sixteen bytes at once (SSSE3). Each byte of the block that begins a two-byte
// character held by FullWidthTable writes its ASCII byte, and that character's second byte
// writes nothing; every other byte writes itself. So the block is one vector of what each byte
// would write, closed up by a shuffle per half block that drops the second bytes of the
// narrowed characters.

// The ASCII byte of each trail byte after the lead 0x81, as rows for LookUpSsse3 (every trail
// of the table after 0x81 lies in 0x40-0x9F).
constexpr ByteRows MakeAsciiAfter81Table() {
  ByteRows rows{};
  for (unsigned t = 0; t < 256; ++t)
    rows[t >> 4][t & 15] = AsciiOfFullWidth(0x81, static_cast<uint8_t>(t));
  return rows;
}
constexpr ByteRows AsciiAfter81Rows = MakeAsciiAfter81Table();
constexpr bool TrailsLieInRowsFourToNine(const ByteRows& rows) {
  for (unsigned h = 0; h < 16; ++h)
    for (unsigned l = 0; l < 16; ++l)
      if (rows[h][l] != 0 && (h < 4 || h > 9)) return false;
  return true;
}
static_assert(TrailsLieInRowsFourToNine(AsciiAfter81Rows));
static_assert(AsciiAfter81Rows[0x4][0x0] == ' ' && AsciiAfter81Rows[0x9][0x7] == '@');
constexpr RowChain<0x4, 0x9> AsciiAfter81Table = ChainOf<0x4, 0x9>(AsciiAfter81Rows);

// After the lead 0x82 the table holds the digits and letters in three runs of trails: 0x4F-0x58
// and 0x60-0x79 are '0'-'9' and 'A'-'Z' at trail - 0x1F, 0x81-0x9A are 'a'-'z' at trail - 0x20.
constexpr uint8_t AsciiAfter82(uint8_t t) {
  if ((t >= 0x4F && t <= 0x58) || (t >= 0x60 && t <= 0x79)) return static_cast<uint8_t>(t - 0x1F);
  if (t >= 0x81 && t <= 0x9A) return static_cast<uint8_t>(t - 0x20);
  return 0;
}
constexpr bool AsciiAfter82MatchesTable() {
  for (unsigned t = 0; t < 256; ++t)
    if (AsciiAfter82(static_cast<uint8_t>(t)) != AsciiOfFullWidth(0x82, static_cast<uint8_t>(t)))
      return false;
  return true;
}
static_assert(AsciiAfter82MatchesTable());

// AsciiAfter82 of every byte of `t`.
ZED_SSE2 inline __m128i AsciiAfter82Sse2(__m128i t) {
  const __m128i upper = _mm_or_si128(simd::InRange(t, 0x4F, 0x58), simd::InRange(t, 0x60, 0x79));
  const __m128i lower = simd::InRange(t, 0x81, 0x9A);
  return _mm_or_si128(_mm_and_si128(upper, _mm_sub_epi8(t, simd::All(0x1F))),
                      _mm_and_si128(lower, _mm_sub_epi8(t, simd::All(0x20))));
}

// What passes from one block to the next, and what the blocks have done so far.
struct NarrowState {
  uint32_t written = 0;
  uint32_t first_is_second = 0;  // 1 when byte 0 of the next block is a second byte
  uint32_t first_is_dropped = 0;  // 1 when it is the second byte of a narrowed character
  size_t narrowing = 0;  // how many blocks narrowed a character
};

// Converts one block of sixteen bytes at `block` into `to` + s.written (see NarrowBlocks).
template <bool copy_unchanged>
ZED_SSSE3 inline __attribute__((always_inline)) void NarrowBlock(const uint8_t* block, uint8_t* to, NarrowState& s) {
  uint8_t* const at = to + s.written;
  const __m128i x = simd::Load(block);
  // Sixteen bytes below 0x80 that begin with a character are sixteen characters that pass.
  if ((simd::Bits(x) | s.first_is_second) == 0) {
    simd::Store(x, at);
    s.written += 16;
    return;
  }
  const __m128i next = simd::Load(block + 1);
  const uint32_t seconds = SecondBytes(simd::Bits(simd::SjisLeads(x)), s.first_is_second);
  // The ASCII byte of the character that would begin at each byte, 0 where there is none.
  const __m128i ascii = _mm_or_si128(
      _mm_and_si128(_mm_cmpeq_epi8(x, simd::All(0x81)), LookUpSsse3<0x4, 0x9>(AsciiAfter81Table, next)),
      _mm_and_si128(_mm_cmpeq_epi8(x, simd::All(0x82)), AsciiAfter82Sse2(next)));
  const uint32_t held = simd::Bits(_mm_cmpgt_epi8(ascii, _mm_setzero_si128())) & ~seconds & 0xFFFF;
  const uint32_t dropped = (held << 1 | s.first_is_dropped) & 0xFFFF;
  s.first_is_second = seconds >> 16;
  s.first_is_dropped = held >> 15;
  s.narrowing += held != 0 ? 1 : 0;
  if (copy_unchanged && held == 0 && dropped == 0) {
    simd::Store(x, at);
    s.written += 16;
    return;
  }
  const __m128i narrowed = simd::MaskOfSsse3(held);
  const __m128i out = _mm_or_si128(_mm_and_si128(narrowed, ascii), _mm_andnot_si128(narrowed, x));
  const uint32_t kept = ~dropped & 0xFFFF;
  s.written += PutKeptSsse3(out, kept & 0xFF, at);
  s.written += PutKeptSsse3(_mm_srli_si128(out, 8), kept >> 8, to + s.written);
}

// The last byte of the last block, when it begins a two-byte character, wrote one byte and is
// left to the caller.
inline Run Finish(const NarrowState& s, size_t count) {
  return {16 * count - s.first_is_second, s.written - s.first_is_second, s.narrowing};
}

// Converts `count` blocks of sixteen bytes at `from` into `to`; the first begins with a
// character, and the input holds at least one byte after the last, the second byte of a
// character that begins in its last place. Each block begins where the one before ended, so that
// no block waits for the one before it to find where it begins: what passes from one block to
// the next is whether its first byte is a second byte, and whether that character was narrowed.
// Of the last block, a last byte that begins a two-byte character is left to the caller. A block
// of bytes below 0x80 is copied. With `copy_unchanged`, so is a block that narrows nothing;
// without it every other block takes the same steps whether it narrows anything or not: in
// text where full-width ASCII and other two-byte characters mix, a branch on it is mispredicted
// more often than it saves the steps, while in text with little full-width ASCII it is taken
// nearly always. Each block writes at most sixteen bytes, of which only the converted ones count.
template <bool copy_unchanged>
ZED_SSSE3 inline __attribute__((always_inline)) Run NarrowBlocks(const uint8_t* from, size_t count, uint8_t* to) {
  NarrowState s;
  for (size_t k = 0; k < count; ++k) NarrowBlock<copy_unchanged>(from + 16 * k, to, s);
  return Finish(s, count);
}

// The same steps for two blocks at once (AVX2): what each byte would write is found for all
// thirty-two bytes in one pass, as it depends on the byte and the one after it alone; only where
// the characters begin passes from the first block to the second, in the scalar bits.

#if ZED_WIDE_VECTORS
using simd::All256;
using simd::Bits256;
using simd::InRange256;

// AsciiAfter81 of every byte of `t`: the chain of rows 4-9, each row in both halves.
ZED_AVX2 inline __m256i AsciiAfter81Avx2(__m256i t) {
  const __m256i found = LookUpInRowsAvx2(AsciiAfter81Table, t);
  return _mm256_and_si256(InRange256(t, 0x40, 0x9F), found);
}
ZED_AVX2 inline __m256i AsciiAfter82Avx2(__m256i t) {
  const __m256i upper = _mm256_or_si256(InRange256(t, 0x4F, 0x58), InRange256(t, 0x60, 0x79));
  const __m256i lower = InRange256(t, 0x81, 0x9A);
  return _mm256_or_si256(_mm256_and_si256(upper, _mm256_sub_epi8(t, All256(0x1F))),
                         _mm256_and_si256(lower, _mm256_sub_epi8(t, All256(0x20))));
}

template <bool copy_unchanged>
ZED_AVX2 inline __attribute__((always_inline)) void NarrowTwoBlocks(const uint8_t* block, uint8_t* to, NarrowState& s) {
  uint8_t* const at = to + s.written;
  const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(block));
  if ((Bits256(x) | s.first_is_second) == 0) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(at), x);
    s.written += 32;
    return;
  }
  // The byte after the second block is in the input, as it is after any block.
  const __m256i next = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(block + 1));
  const uint32_t leads = Bits256(InRange256(_mm256_xor_si256(x, All256(0x20)), 0xA1, 0xDC));
  const __m256i ascii =
      _mm256_or_si256(_mm256_and_si256(_mm256_cmpeq_epi8(x, All256(0x81)), AsciiAfter81Avx2(next)),
                      _mm256_and_si256(_mm256_cmpeq_epi8(x, All256(0x82)), AsciiAfter82Avx2(next)));
  const uint32_t positive = Bits256(_mm256_cmpgt_epi8(ascii, _mm256_setzero_si256()));
  const uint32_t seconds0 = SecondBytes(leads & 0xFFFF, s.first_is_second);
  const uint32_t held0 = positive & ~seconds0 & 0xFFFF;
  const uint32_t dropped0 = (held0 << 1 | s.first_is_dropped) & 0xFFFF;
  const uint32_t seconds1 = SecondBytes(leads >> 16, seconds0 >> 16);
  const uint32_t held1 = positive >> 16 & ~seconds1 & 0xFFFF;
  const uint32_t dropped1 = (held1 << 1 | held0 >> 15) & 0xFFFF;
  s.first_is_second = seconds1 >> 16;
  s.first_is_dropped = held1 >> 15;
  s.narrowing += (held0 != 0 ? 1 : 0) + (held1 != 0 ? 1 : 0);
  const uint32_t held = held0 | held1 << 16;
  const uint32_t kept = ~(dropped0 | dropped1 << 16);
  if (copy_unchanged && held == 0 && kept == 0xFFFFFFFF) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(at), x);
    s.written += 32;
    return;
  }
  const __m256i narrowed = simd::MaskOf256(held);
  const __m256i out = simd::Select256(narrowed, ascii, x);
  const __m128i low = _mm256_castsi256_si128(out);
  const __m128i high = _mm256_extracti128_si256(out, 1);
  s.written += PutKeptSsse3(low, kept & 0xFF, at);
  s.written += PutKeptSsse3(_mm_srli_si128(low, 8), kept >> 8 & 0xFF, to + s.written);
  s.written += PutKeptSsse3(high, kept >> 16 & 0xFF, to + s.written);
  s.written += PutKeptSsse3(_mm_srli_si128(high, 8), kept >> 24, to + s.written);
}

template <bool copy_unchanged>
ZED_AVX2 inline __attribute__((always_inline)) Run NarrowBlocksByTwo(const uint8_t* from, size_t count, uint8_t* to) {
  NarrowState s;
  size_t k = 0;
  for (; count - k >= 2; k += 2) NarrowTwoBlocks<copy_unchanged>(from + 16 * k, to, s);
  if (k < count) NarrowBlock<copy_unchanged>(from + 16 * k, to, s);
  return Finish(s, count);
}
#endif

ZED_SSSE3 Run NarrowBlocksSsse3(const uint8_t* from, size_t count, uint8_t* to, bool copy_unchanged) {
  return copy_unchanged ? NarrowBlocks<true>(from, count, to) : NarrowBlocks<false>(from, count, to);
}
#if ZED_WIDE_VECTORS
ZED_AVX2 Run NarrowBlocksAvx2(const uint8_t* from, size_t count, uint8_t* to, bool copy_unchanged) {
  return copy_unchanged ? NarrowBlocksByTwo<true>(from, count, to) : NarrowBlocksByTwo<false>(from, count, to);
}
#else
ZED_AVX2 Run NarrowBlocksAvx2(const uint8_t* from, size_t count, uint8_t* to, bool copy_unchanged) { return NarrowBlocksSsse3(from, count, to, copy_unchanged); }
#endif

// The stretches both twins run: runs of bytes below 0x80 and blocks of eight two-byte characters
// where they fit, and before them, with SSSE3, whole blocks from any byte of 0x80 or above.
// Nothing is stored more than two bytes past `last` (a character that begins there writes two),
// well inside the stretch's array.
template <SimdLevel level>
ZED_SSE2 bool Narrow(ByteView in, WorkBuffer& out) {
  const uint8_t* const p = in.data();
  const size_t n = in.size();
  bool copy_unchanged = true;
  const auto units = [&](size_t& i, uint8_t*& w, const uint8_t* last) ZED_SSE2 {
    using stretch::UnitsFrom;
    // Whole blocks where their last character still begins by `last` (no later than 15 bytes
    // after the block's first), each with the byte after it in the input. A run of bytes
    // below 0x80 is copied faster by the loop below.
    if constexpr (level >= SimdLevel::kSsse3) {
      if (p[i] >= 0x80 && n - i >= 17 && last - w >= 15) {
        const size_t count = std::min<size_t>((n - i - 1) / 16, UnitsFrom(w, last - 15, 16));
        const Run run = level >= SimdLevel::kAvx2 ? NarrowBlocksAvx2(p + i, count, w, copy_unchanged)
                                                  : NarrowBlocksSsse3(p + i, count, w, copy_unchanged);
        w += run.written;
        i += run.read;
        // Blocks that narrow nothing are copied while fewer than one in eight narrow anything.
        copy_unchanged = run.narrowing < count / 8 + 1;
        return;
      }
    }
    const uint8_t b = p[i];
    if (b < 0x80) {
      // Each byte is a character of its own, so as many of them may run as may begin by `last`.
      const size_t limit = std::min<size_t>(n - i, UnitsFrom(w, last, 1));
      if (limit >= 16) {
        const size_t run = CopyAsciiSse2(p + i, limit, w);
        w += run;
        i += run;
        return;
      }
    }
    if (!IsSjisLead(b) || !HasBytes(in, i, 2)) {
      *w++ = b;
      i += 1;
      return;
    }
    // Whole blocks where their last character still begins by `last`: a block's eight
    // characters begin no later than 14 bytes after its first.
    if (n - i >= 16 && last - w >= 14) {
      const size_t count = std::min<size_t>((n - i) / 16, UnitsFrom(w, last - 14, 16));
      const Run run = NarrowPairsSse2(p + i, count, w);
      w += run.written;
      i += run.read;
      return;
    }
    w += NarrowPair(b, p[i + 1], w);
    i += 2;
  };
  return stretch::Convert(in, out, kWidthReserve, units);
}

}  // namespace

ZED_SSE2 bool KanjiToAsciiSse2(ByteView in, WorkBuffer& out) { return Narrow<SimdLevel::kSse2>(in, out); }
ZED_SSSE3 bool KanjiToAsciiSsse3(ByteView in, WorkBuffer& out) { return Narrow<SimdLevel::kSsse3>(in, out); }
ZED_AVX2 bool KanjiToAsciiAvx2(ByteView in, WorkBuffer& out) { return Narrow<SimdLevel::kAvx2>(in, out); }

}  // namespace zed
