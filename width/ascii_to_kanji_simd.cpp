// The fast twins of AsciiToKanji. Nothing of this function's own text passes unchanged (every
// printable byte widens), so the gain is in blocks of sixteen bytes found to be below 0x80 at
// once and widened by a plain table store per byte (SSE2), or every block widened sixteen bytes
// at a time with both bytes of every form looked up in registers (SSSE3), into a stretch on the
// stack that goes into the work buffer at once.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "frame/cpu.h"
#include "frame/simd.h"
#include "frame/stretch.h"
#include "kanji/byte_classes.h"
#include "width/sjis_blocks.h"
#include "width/ssse3_blocks.h"
#include "width/twins.h"
#include "width/width.h"
#include "width/width_tables.h"

namespace zed {
namespace {

// What each byte below 0x80 becomes: a printable one its full-width form, a control byte or
// 0x7F itself. Two bytes an entry, so that one copy writes any of them; only the first `size`
// count, and the rest is written over by the next character.
struct Widened {
  uint8_t bytes[2];
  uint8_t size;
};
using AsciiForms = std::array<Widened, 0x80>;
constexpr AsciiForms MakeAsciiFormTable() {
  AsciiForms forms{};
  for (unsigned b = 0; b < 0x80; ++b) {
    const auto byte = static_cast<uint8_t>(b);
    const FullWidthForm f =
        IsPrintableAscii(byte) ? FullWidthTable[b - kFirstPrintable] : FullWidthForm{byte, 0};
    forms[b] = {{f.lead, f.trail}, static_cast<uint8_t>(IsPrintableAscii(byte) ? 2 : 1)};
  }
  return forms;
}
constexpr AsciiForms AsciiFormTable = MakeAsciiFormTable();

struct Run {
  size_t read;
  uint32_t written;
};

// The trail bytes of FullWidthTable by ASCII byte, as rows for LookUpSsse3; 0x7F, which has no
// form, stays 0.
constexpr ByteRows FormTrailRows = TrailRowsOf(FullWidthTable, kFirstPrintable, kLastPrintable);
static_assert(FormTrailRows[0x2][0x0] == 0x40 && FormTrailRows[0x7][0xE] == 0x60 &&
              FormTrailRows[0x7][0xF] == 0 && FormTrailRows[0x1][0xF] == 0);
constexpr RowChain<0x2, 0x7> FormTrailTable = ChainOf<0x2, 0x7>(FormTrailRows);

// The lead byte of every form is 0x82 for the digits and letters and 0x81 for the rest, which
// a few comparisons find without a table.
constexpr bool IsDigitOrLetter(uint8_t b) {
  return (b >= '0' && b <= '9') || (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z');
}
constexpr bool FormLeadsAreByDigitOrLetter() {
  for (unsigned b = kFirstPrintable; b <= kLastPrintable; ++b) {
    const uint8_t lead = IsDigitOrLetter(static_cast<uint8_t>(b)) ? 0x82 : 0x81;
    if (FullWidthTable[b - kFirstPrintable].lead != lead) return false;
  }
  return true;
}
static_assert(FormLeadsAreByDigitOrLetter());

// Bit k set when byte k of `x` is printable ASCII.
ZED_SSE2 inline uint32_t PrintableBytesSse2(__m128i x) {
  return simd::Bits(simd::InRange(x, kFirstPrintable, kLastPrintable));
}

// The lead bytes of the forms of the printable bytes of `x`: OR 0x20 makes the capitals small
// letters, so two ranges find the digits and letters, whose lead is one more.
ZED_SSE2 inline __m128i FormLeadsSse2(__m128i x) {
  const __m128i letter = simd::InRange(_mm_or_si128(x, simd::All(0x20)), 'a', 'z');
  const __m128i digit = simd::InRange(x, '0', '9');
  return _mm_sub_epi8(simd::All(0x81), _mm_or_si128(letter, digit));
}

// Converts `count` blocks of sixteen bytes at `from` into `to` (SSSE3); the first begins with a
// character. Each byte of a block that is printable and begins a character writes the lead and
// the trail byte of its form, and every other byte writes itself, so a block is its bytes as
// pairs L T (L the form's lead or the byte itself, T the form's trail) spread out by one shuffle
// per half block that keeps T only for the widened bytes. Each block begins where the one before
// ended, so that no block waits for the one before it to find where it begins: what passes from
// one block to the next is whether its first byte is a second byte. Of the last block, a last
// byte that begins a two-byte character is left to the caller. Every block takes the same steps,
// whatever it holds: in real text, where ASCII and two-byte characters mix, a branch on whether
// a block widens anything is mispredicted more often than it saves the steps. Each block writes
// at most thirty-two bytes, of which only the converted ones count.
ZED_SSSE3 inline __attribute__((always_inline)) void WidenBlock(const uint8_t* block, uint8_t* to, uint32_t& written,
                                                               uint32_t& first_is_second) {
  uint8_t* const at = to + written;
  const __m128i x = simd::Load(block);
  const uint32_t printable = PrintableBytesSse2(x);
  const uint32_t seconds = SecondBytes(simd::Bits(simd::SjisLeads(x)), first_is_second);
  const uint32_t widens = printable & ~seconds & 0xFFFF;
  first_is_second = seconds >> 16;
  const __m128i lead = FormLeadsSse2(x);
  // Only the trails of the bytes that widen are kept, all of them in the table's rows.
  const __m128i trail = LookUpInRowsSsse3(FormTrailTable, x);
  const __m128i wide = simd::MaskOfSsse3(widens);
  const __m128i l = _mm_or_si128(_mm_and_si128(wide, lead), _mm_andnot_si128(wide, x));
  written += PutSpreadSsse3(_mm_unpacklo_epi8(l, trail), widens & 0xFF, at);
  written += PutSpreadSsse3(_mm_unpackhi_epi8(l, trail), widens >> 8, to + written);
}

// The last byte of the last block, when it begins a two-byte character, wrote one byte and is
// left to the caller.
inline Run Finish(size_t count, uint32_t written, uint32_t first_is_second) {
  return {16 * count - first_is_second, written - first_is_second};
}

ZED_SSSE3 inline __attribute__((always_inline)) Run WidenBlocks(const uint8_t* from, size_t count, uint8_t* to) {
  uint32_t written = 0;
  uint32_t first_is_second = 0;  // 1 when byte 0 of the block is a second byte
  for (size_t k = 0; k < count; ++k) WidenBlock(from + 16 * k, to, written, first_is_second);
  return Finish(count, written, first_is_second);
}

// The same steps for two blocks at once (AVX2): the lead and trail byte of each byte's form are
// found for all thirty-two bytes in one pass; only where the characters begin passes from the
// first block to the second, in the scalar bits.
#if ZED_WIDE_VECTORS
using simd::All256;
using simd::Bits256;
using simd::InRange256;

ZED_AVX2 inline __attribute__((always_inline)) void WidenTwoBlocks(const uint8_t* block, uint8_t* to, uint32_t& written,
                                                                  uint32_t& first_is_second) {
  const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(block));
  const uint32_t printable = Bits256(InRange256(x, kFirstPrintable, kLastPrintable));
  const uint32_t leads = Bits256(InRange256(_mm256_xor_si256(x, All256(0x20)), 0xA1, 0xDC));
  const uint32_t seconds0 = SecondBytes(leads & 0xFFFF, first_is_second);
  const uint32_t seconds1 = SecondBytes(leads >> 16, seconds0 >> 16);
  first_is_second = seconds1 >> 16;
  const uint32_t widens = printable & ~((seconds0 & 0xFFFF) | seconds1 << 16);
  // As FormLeadsSse2 and LookUpInRowsSsse3, each row of the chain in both halves.
  const __m256i letter = InRange256(_mm256_or_si256(x, All256(0x20)), 'a', 'z');
  const __m256i lead = _mm256_sub_epi8(All256(0x81), _mm256_or_si256(letter, InRange256(x, '0', '9')));
  const __m256i trail = LookUpInRowsAvx2(FormTrailTable, x);
  const __m256i wide = simd::MaskOf256(widens);
  const __m256i l = simd::Select256(wide, lead, x);
  // Pairs of bytes 0-7 and 16-23, then of 8-15 and 24-31.
  const __m256i low = _mm256_unpacklo_epi8(l, trail);
  const __m256i high = _mm256_unpackhi_epi8(l, trail);
  written += PutSpreadSsse3(_mm256_castsi256_si128(low), widens & 0xFF, to + written);
  written += PutSpreadSsse3(_mm256_castsi256_si128(high), widens >> 8 & 0xFF, to + written);
  written += PutSpreadSsse3(_mm256_extracti128_si256(low, 1), widens >> 16 & 0xFF, to + written);
  written += PutSpreadSsse3(_mm256_extracti128_si256(high, 1), widens >> 24, to + written);
}
#endif

ZED_SSSE3 Run WidenBlocksSsse3(const uint8_t* from, size_t count, uint8_t* to) { return WidenBlocks(from, count, to); }
#if ZED_WIDE_VECTORS
ZED_AVX2 Run WidenBlocksAvx2(const uint8_t* from, size_t count, uint8_t* to) {
  uint32_t written = 0;
  uint32_t first_is_second = 0;
  size_t k = 0;
  for (; count - k >= 2; k += 2) WidenTwoBlocks(from + 16 * k, to, written, first_is_second);
  if (k < count) WidenBlock(from + 16 * k, to, written, first_is_second);
  return Finish(count, written, first_is_second);
}
#else
ZED_AVX2 Run WidenBlocksAvx2(const uint8_t* from, size_t count, uint8_t* to) { return WidenBlocksSsse3(from, count, to); }
#endif

// Widens the bytes below 0x80 at `from` into `to`, looking at `count` blocks of sixteen bytes
// and stopping before the first other byte (which may begin a two-byte character). A block of
// printable bytes alone, the common case, writes at fixed places; the others step by size.
ZED_SSE2 Run WidenAsciiSse2(const uint8_t* from, size_t count, uint8_t* to) {
  Run run{0, 0};
  for (size_t k = 0; k < count; ++k) {
    const uint8_t* const block = from + 16 * k;
    const __m128i x = simd::Load(block);
    if (PrintableBytesSse2(x) == 0xFFFF) {
      for (size_t j = 0; j < 16; ++j)
        std::memcpy(to + run.written + 2 * j, &FullWidthTable[block[j] - kFirstPrintable], 2);
      run.written += 32;
      run.read += 16;
      continue;
    }
    // The top bit of each byte: set for 0x80 and above.
    const uint32_t high = simd::Bits(x);
    const size_t ascii = high == 0 ? 16 : static_cast<size_t>(__builtin_ctz(high));
    for (size_t j = 0; j < ascii; ++j) {
      const Widened& form = AsciiFormTable[block[j]];
      std::memcpy(to + run.written, form.bytes, 2);
      run.written += form.size;
    }
    run.read += ascii;
    if (ascii != 16) break;
  }
  return run;
}

// The stretches both twins run: whole blocks where they fit, the SSE2 twin's only from a byte
// below 0x80, and every other character as the plain loop takes it.
// Nothing is stored more than two bytes past `last` (a character that begins there writes two),
// well inside the stretch's array.
template <SimdLevel level>
ZED_SSE2 bool Widen(ByteView in, WorkBuffer& out) {
  const uint8_t* const p = in.data();
  const size_t n = in.size();
  const auto units = [&](size_t& i, uint8_t*& w, const uint8_t* last) ZED_SSE2 {
    using stretch::UnitsFrom;
    const uint8_t b = p[i];
    // Whole blocks where their last character still begins by `last`: a block's sixteen
    // characters begin no later than 30 bytes after its first, and it writes at most 32.
    if ((level >= SimdLevel::kSsse3 || b < 0x80) && n - i >= 16 && last - w >= 30) {
      const size_t count = std::min<size_t>((n - i) / 16, UnitsFrom(w, last - 30, 32));
      Run run;
      if constexpr (level >= SimdLevel::kSsse3) {
        run = level >= SimdLevel::kAvx2 ? WidenBlocksAvx2(p + i, count, w) : WidenBlocksSsse3(p + i, count, w);
      } else {
        run = WidenAsciiSse2(p + i, count, w);
      }
      w += run.written;
      i += run.read;
      return;
    }
    if (IsPrintableAscii(b)) {
      std::memcpy(w, &FullWidthTable[b - kFirstPrintable], 2);
      w += 2;
      i += 1;
    } else if (IsSjisLead(b) && HasBytes(in, i, 2)) {
      // The byte after a lead byte is its second byte, even one that looks like ASCII.
      w[0] = b;
      w[1] = p[i + 1];
      w += 2;
      i += 2;
    } else {
      *w++ = b;
      i += 1;
    }
  };
  return stretch::Convert(in, out, kWidthReserve, units);
}

}  // namespace

ZED_SSE2 bool AsciiToKanjiSse2(ByteView in, WorkBuffer& out) { return Widen<SimdLevel::kSse2>(in, out); }
ZED_SSSE3 bool AsciiToKanjiSsse3(ByteView in, WorkBuffer& out) { return Widen<SimdLevel::kSsse3>(in, out); }
ZED_AVX2 bool AsciiToKanjiAvx2(ByteView in, WorkBuffer& out) { return Widen<SimdLevel::kAvx2>(in, out); }

}  // namespace zed
