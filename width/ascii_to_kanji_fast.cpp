// AsciiToKanji with the growth checks batched. Nothing of this function's own text passes
// unchanged (every printable byte widens), so the gain is in blocks of sixteen bytes found to be
// below 0x80 at once and widened sixteen at a time (SSSE3: both bytes of every form looked up
// in registers) or by a plain table store per byte (SSE2), into a local batch that goes into the
// work buffer at once.
#include <emmintrin.h>
#include <tmmintrin.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "frame/cpu.h"
#include "kanji/byte_classes.h"
#include "width/sjis_blocks.h"
#include "width/ssse3_blocks.h"
#include "width/width.h"
#include "width/width_fast.h"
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
constexpr ByteRows MakeFormTrailRows() {
  ByteRows rows{};
  for (unsigned b = kFirstPrintable; b <= kLastPrintable; ++b)
    rows[b >> 4][b & 15] = FullWidthTable[b - kFirstPrintable].trail;
  return rows;
}
alignas(16) constexpr ByteRows FormTrailRows = MakeFormTrailRows();
static_assert(FormTrailRows[0x2][0x0] == 0x40 && FormTrailRows[0x7][0xE] == 0x60 &&
              FormTrailRows[0x7][0xF] == 0 && FormTrailRows[0x1][0xF] == 0);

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

// Bit k set when byte k of `x` is printable ASCII: x - 0x20 as an unsigned byte is at most 0x5E.
__attribute__((target("sse2"))) inline uint32_t PrintableBytesSse2(__m128i x) {
  const __m128i d = _mm_sub_epi8(x, _mm_set1_epi8(static_cast<char>(kFirstPrintable)));
  const __m128i span = _mm_set1_epi8(static_cast<char>(kLastPrintable - kFirstPrintable));
  return static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(d, span), d)));
}

// The lead bytes of the forms of the printable bytes of `x`: OR 0x20 makes the capitals small
// letters, so two ranges find the digits and letters, whose lead is one more.
__attribute__((target("sse2"))) inline __m128i FormLeadsSse2(__m128i x) {
  const __m128i letter = InRangeSse2(_mm_or_si128(x, _mm_set1_epi8(0x20)), 'a', 'z');
  const __m128i digit = InRangeSse2(x, '0', '9');
  return _mm_sub_epi8(_mm_set1_epi8(static_cast<char>(0x81)), _mm_or_si128(letter, digit));
}

// Converts `count` blocks of sixteen bytes at `from` into `to` (SSSE3); the first begins with a
// character. Each byte of a block that is printable and begins a character writes the lead and
// the trail byte of its form, and every other byte writes itself, so a block is its bytes as
// pairs L T (L the form's lead or the byte itself, T the form's trail) spread out by one shuffle
// per half block that keeps T only for the widened bytes. Each block begins where the one before
// ended, so that no block waits for the one before it to find where it begins: what passes from
// one block to the next is whether its first byte is a second byte. Of the last block, a last
// byte that begins a two-byte character is left to the caller. Each block writes at most
// thirty-two bytes, of which only the converted ones count.
__attribute__((target("ssse3"))) Run WidenBlocksSsse3(const uint8_t* from, size_t count,
                                                      uint8_t* to) {
  uint32_t written = 0;
  uint32_t first_is_second = 0;  // 1 when byte 0 of the block is a second byte
  for (size_t k = 0; k < count; ++k) {
    uint8_t* const at = to + written;
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + 16 * k));
    const uint32_t printable = PrintableBytesSse2(x);
    // A block that begins with a second byte begins its characters at byte 1.
    const uint32_t seconds =
        SecondBytes(LeadBytesSse2(x) >> first_is_second) << first_is_second | first_is_second;
    const uint32_t widens = printable & ~seconds & 0xFFFF;
    first_is_second = seconds >> 16;
    if (widens == 0) {  // nothing to widen: the block is copied
      _mm_storeu_si128(reinterpret_cast<__m128i*>(at), x);
      written += 16;
      continue;
    }
    const __m128i lead = FormLeadsSse2(x);
    const __m128i trail = LookUpSsse3<0x2, 0x7>(FormTrailRows, x);
    const __m128i wide = BytesOfBitsSsse3(widens);
    const __m128i l = _mm_or_si128(_mm_and_si128(wide, lead), _mm_andnot_si128(wide, x));
    written += PutSpreadSsse3(_mm_unpacklo_epi8(l, trail), widens & 0xFF, at);
    written += PutSpreadSsse3(_mm_unpackhi_epi8(l, trail), widens >> 8, to + written);
  }
  // The last byte of the last block, when it begins a two-byte character, wrote one byte and is
  // left to the caller.
  return {16 * count - first_is_second, written - first_is_second};
}

// Widens the bytes below 0x80 at `from` into `to`, looking at `count` blocks of sixteen bytes
// and stopping before the first other byte (which may begin a two-byte character). A block of
// printable bytes alone, the common case, writes at fixed places; the others step by size.
__attribute__((target("sse2"))) Run WidenAsciiSse2(const uint8_t* from, size_t count, uint8_t* to) {
  Run run{0, 0};
  for (size_t k = 0; k < count; ++k) {
    const uint8_t* const block = from + 16 * k;
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block));
    if (PrintableBytesSse2(x) == 0xFFFF) {
      for (size_t j = 0; j < 16; ++j)
        std::memcpy(to + run.written + 2 * j, &FullWidthTable[block[j] - kFirstPrintable], 2);
      run.written += 32;
      run.read += 16;
      continue;
    }
    // The top bit of each byte: set for 0x80 and above.
    const auto high = static_cast<unsigned>(_mm_movemask_epi8(x));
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

}  // namespace

bool AsciiToKanjiFast(ByteView in, WorkBuffer& out) {
  const uint8_t* const p = in.data();
  const size_t n = in.size();
  const bool sse2 = WidthUsesSse2();
  const bool ssse3 = WidthUsesSsse3();
  uint8_t batch[kWidthBatchSize + kWidthBatchSlack];
  size_t i = 0;
  while (i < n) {
    const std::optional<uint32_t> stretch = out.BeginStretch(kWidthReserve);
    if (!stretch) return false;
    const uint32_t last_start = std::min(*stretch, kWidthBatchSize);
    uint32_t w = 0;
    while (i < n && w <= last_start) {
      const uint8_t b = p[i];
      // Whole blocks where their last character still starts within last_start: a block's
      // sixteen characters start no later than w + 30.
      if ((ssse3 || (sse2 && b < 0x80)) && n - i >= 16 && last_start - w >= 30) {
        const size_t count = std::min<size_t>((n - i) / 16, (last_start - w - 30) / 32 + 1);
        const Run run = ssse3 ? WidenBlocksSsse3(p + i, count, batch + w)
                              : WidenAsciiSse2(p + i, count, batch + w);
        w += run.written;
        i += run.read;
        continue;
      }
      if (IsPrintableAscii(b)) {
        std::memcpy(batch + w, &FullWidthTable[b - kFirstPrintable], 2);
        w += 2;
        i += 1;
      } else if (IsSjisLead(b) && HasBytes(in, i, 2)) {
        // The byte after a lead byte is its second byte, even one that looks like ASCII.
        batch[w] = b;
        batch[w + 1] = p[i + 1];
        w += 2;
        i += 2;
      } else {
        batch[w] = b;
        w += 1;
        i += 1;
      }
    }
    out.Put(batch, w);
  }
  return true;
}

namespace {
std::atomic<bool> g_sse2_allowed{true};
std::atomic<bool> g_ssse3_allowed{true};
}  // namespace

bool WidthUsesSse2() noexcept {
  return Cpu().sse2 && g_sse2_allowed.load(std::memory_order_relaxed);
}
void SetWidthSse2ForTesting(bool enabled) noexcept {
  g_sse2_allowed.store(enabled, std::memory_order_relaxed);
}
bool WidthUsesSsse3() noexcept {
  return WidthUsesSse2() && Cpu().ssse3 && g_ssse3_allowed.load(std::memory_order_relaxed);
}
void SetWidthSsse3ForTesting(bool enabled) noexcept {
  g_ssse3_allowed.store(enabled, std::memory_order_relaxed);
}

}  // namespace zed
