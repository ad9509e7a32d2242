// The fast twins of KanaToKanji: blocks of sixteen bytes that hold no half-width character, which
// pass unchanged, copied at once (SSE2), and each half-width character widened by one lookup in
// a table that already holds the choice between a base alone and a base with its mark; with
// SSSE3 every block of sixteen bytes from a byte of 0x80 or above is converted at once, whatever
// it holds. Output is built in a stretch on the stack and put into the work buffer at once.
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

struct Run {
  size_t read;
  uint32_t written;
};

// What one half-width character becomes given the byte after it: its form, and whether it took
// that byte as its mark.
struct KanaStep {
  FullWidthForm form;
  bool takes_mark;
};

// The byte after a half-width character as a column of KanaStepTable: 1 for the voiced mark,
// 2 for the semi-voiced mark, 0 for anything else or no byte at all.
constexpr size_t MarkColumn(uint8_t next) {
  return next == kVoicedMark ? 1 : next == kSemiVoicedMark ? 2 : 0;
}

// For every half-width byte and each column, the step the plain loop takes: a base combines with
// a mark that it takes, and everything else, a mark that follows no base included, widens alone.
using KanaSteps = std::array<std::array<KanaStep, 3>, std::size(KanaTable)>;

constexpr KanaSteps MakeKanaStepTable() {
  KanaSteps steps{};
  for (unsigned b = kFirstKana; b <= kSemiVoicedMark; ++b) {
    const auto byte = static_cast<uint8_t>(b);
    const KanaStep alone = {KanaTable[b - kFirstKana], false};
    auto& row = steps[b - kFirstKana];
    row = {alone, alone, alone};
    if (IsVoicedBase(byte) && VoicedKanaTable[b - kFirstVoicedBase] != kNoForm)
      row[MarkColumn(kVoicedMark)] = {VoicedKanaTable[b - kFirstVoicedBase], true};
    if (IsSemiVoicedBase(byte))
      row[MarkColumn(kSemiVoicedMark)] = {SemiVoicedKanaTable[b - kFirstSemiVoicedBase], true};
  }
  return steps;
}
constexpr KanaSteps KanaStepTable = MakeKanaStepTable();

static_assert(MarkColumn(kVoicedMark) == 1 && MarkColumn(kSemiVoicedMark) == 2 &&
              MarkColumn(0) == 0);
// Twenty bases take the voiced mark and five the semi-voiced one.
constexpr bool MarkCountsAreTwentyAndFive() {
  size_t voiced = 0, semi_voiced = 0;
  for (const auto& row : KanaStepTable) {
    voiced += row[1].takes_mark;
    semi_voiced += row[2].takes_mark;
  }
  return voiced == 20 && semi_voiced == 5;
}
static_assert(MarkCountsAreTwentyAndFive());

// Copies the characters at `from` to `to`, looking at `count` blocks of sixteen bytes, while no
// half-width character begins in a block; returns how many bytes it copied, all of them whole
// characters. A block that ends in the lead byte of a character is copied but for that byte, so
// the next block begins with the character; the first half-width character stops the copy
// before it.
ZED_SSE2 size_t CopyUntilKanaSse2(const uint8_t* from, size_t count, uint8_t* to) {
  size_t copied = 0;
  for (size_t k = 0; k < count; ++k) {
    const __m128i x = simd::Load(from + copied);
    simd::Store(x, to + copied);
    if (simd::Bits(x) == 0) {  // no byte of 0x80 or above: sixteen one-byte characters
      copied += 16;
      continue;
    }
    const uint32_t seconds = SecondBytes(simd::Bits(simd::SjisLeads(x)));
    const uint32_t kana = simd::Bits(simd::HalfWidthKana(x)) & ~seconds;
    if (kana != 0) return copied + static_cast<size_t>(__builtin_ctz(kana));
    copied += (seconds & 1u << 16) != 0 ? 15 : 16;
  }
  return copied;
}

// A block of sixteen bytes at once (SSSE3). Each byte of the block that begins a character
// writes one byte L and, when it widens, a second byte T:
// - a byte that is no half-width character, and every second byte of a two-byte character,
//   writes itself;
// - a half-width character writes the lead and the trail byte of its form;
// - a base that takes the mark after it writes the lead byte of its form, and the mark writes
//   the trail byte of the combined form, which is the base's own trail byte plus 1 for the voiced
//   mark and plus 2 for the semi-voiced one.
// A base is never a mark, so whether a mark is taken depends on the byte before it alone. The
// pairs L T of each half block are then closed up by one shuffle that drops the T of every byte
// that does not widen.

// The trail bytes of KanaTable by byte, as rows for LookUpSsse3.
constexpr RowChain<0xA, 0xD> KanaTrailTable =
    ChainOf<0xA, 0xD>(TrailRowsOf(KanaTable, kFirstKana, kSemiVoicedMark));

// The lead byte of a form standing alone is 0x81 for the punctuation (0xA1-0xA5), the prolonged
// sound mark (0xB0) and the two marks, and 0x83 for every katakana.
constexpr bool HasPunctuationLead(uint8_t b) {
  return (b >= 0xA1 && b <= 0xA5) || b == 0xB0 || b == kVoicedMark || b == kSemiVoicedMark;
}
// The bases that combine with the voiced mark: 0xB6-0xC4 and 0xCA-0xCE.
constexpr bool TakesVoicedMark(uint8_t b) {
  return (b >= kFirstVoicedBase && b <= 0xC4) || IsSemiVoicedBase(b);
}
constexpr bool CombinedFormsAreTrailPlusOneAndTwo() {
  for (unsigned b = kFirstKana; b <= kSemiVoicedMark; ++b) {
    const auto byte = static_cast<uint8_t>(b);
    const FullWidthForm alone = KanaTable[b - kFirstKana];
    if (alone.lead != (HasPunctuationLead(byte) ? 0x81 : 0x83)) return false;
    const bool voiced = IsVoicedBase(byte) && VoicedKanaTable[b - kFirstVoicedBase] != kNoForm;
    if (voiced != TakesVoicedMark(byte)) return false;
    const FullWidthForm plus_one = {alone.lead, static_cast<uint8_t>(alone.trail + 1)};
    const FullWidthForm plus_two = {alone.lead, static_cast<uint8_t>(alone.trail + 2)};
    if (voiced && VoicedKanaTable[b - kFirstVoicedBase] != plus_one) return false;
    if (IsSemiVoicedBase(byte) && SemiVoicedKanaTable[b - kFirstSemiVoicedBase] != plus_two)
      return false;
  }
  return true;
}
static_assert(CombinedFormsAreTrailPlusOneAndTwo());

// What passes from one block to the next.
struct KanaState {
  uint32_t written = 0;
  uint32_t first_is_second = 0;  // 1 when byte 0 of the block is a second byte
  __m128i took_last;  // byte 15: 0xFF when that base took the mark after it
  __m128i combined_last;  // byte 15: the combined trail byte of that base
};

// Converts one block of sixteen bytes at `block` into `to` + s.written (see ConvertBlocks below).
ZED_SSSE3 inline __attribute__((always_inline)) void ConvertBlock(const uint8_t* block, uint8_t* to, KanaState& s) {
  uint8_t* const at = to + s.written;
  const __m128i x = simd::Load(block);
  // Sixteen bytes below 0x80 that begin with a character are sixteen characters that pass.
  if ((simd::Bits(x) | s.first_is_second) == 0) {
    simd::Store(x, at);
    s.written += 16;
    s.took_last = _mm_setzero_si128();
    return;
  }
  const uint32_t seconds = SecondBytes(simd::Bits(simd::SjisLeads(x)), s.first_is_second);
  const uint32_t kana = simd::Bits(simd::HalfWidthKana(x)) & ~seconds & 0xFFFF;
  s.first_is_second = seconds >> 16;
  if (kana == 0) {  // no half-width character, and so no taken mark at byte 0
    simd::Store(x, at);
    s.written += 16;
    s.took_last = _mm_setzero_si128();
    return;
  }
  const __m128i next = simd::Load(block + 1);
  const __m128i is_kana = simd::MaskOfSsse3(kana);
  const __m128i voiced = _mm_and_si128(
      _mm_or_si128(simd::InRange(x, kFirstVoicedBase, 0xC4),
                   simd::InRange(x, kFirstSemiVoicedBase, kLastSemiVoicedBase)),
      _mm_cmpeq_epi8(next, simd::All(kVoicedMark)));
  const __m128i semi_voiced = _mm_and_si128(simd::InRange(x, kFirstSemiVoicedBase, kLastSemiVoicedBase),
                                            _mm_cmpeq_epi8(next, simd::All(kSemiVoicedMark)));
  const __m128i takes = _mm_and_si128(is_kana, _mm_or_si128(voiced, semi_voiced));
  // The marks that the byte before takes, and the combined trail byte each writes: the base's
  // trail plus 1 or 2.
  const __m128i taken = _mm_alignr_epi8(takes, s.took_last, 15);
  // Only the trails of half-width characters are used, all of them in the table's rows.
  const __m128i trail = LookUpInRowsSsse3(KanaTrailTable, x);
  const __m128i plus = _mm_or_si128(_mm_and_si128(voiced, simd::All(1)), _mm_and_si128(semi_voiced, simd::All(2)));
  const __m128i with_mark = _mm_add_epi8(trail, _mm_and_si128(takes, plus));
  const __m128i combined = _mm_alignr_epi8(with_mark, s.combined_last, 15);
  s.took_last = takes;
  s.combined_last = with_mark;
  const __m128i punctuation =
      _mm_or_si128(_mm_or_si128(simd::InRange(x, 0xA1, 0xA5), simd::InRange(x, 0xB0, 0xB0)),
                   simd::InRange(x, kVoicedMark, kSemiVoicedMark));
  const __m128i lead = _mm_sub_epi8(simd::All(0x83), _mm_and_si128(punctuation, simd::All(2)));
  const __m128i kana_l =
      _mm_or_si128(_mm_and_si128(taken, combined), _mm_andnot_si128(taken, lead));
  const __m128i l = _mm_or_si128(_mm_and_si128(is_kana, kana_l), _mm_andnot_si128(is_kana, x));
  const uint32_t widens = kana & ~simd::Bits(_mm_or_si128(takes, taken));
  s.written += PutSpreadSsse3(_mm_unpacklo_epi8(l, trail), widens & 0xFF, at);
  s.written += PutSpreadSsse3(_mm_unpackhi_epi8(l, trail), widens >> 8, to + s.written);
}

// The last byte of the last block, a lead byte or a base that took the mark after the block,
// wrote one byte, and is left to the caller.
ZED_SSE2 inline Run Finish(const KanaState& s, size_t count) {
  const uint32_t left = s.first_is_second | simd::Bits(s.took_last) >> 15;
  return {16 * count - left, s.written - left};
}

// Converts `count` blocks of sixteen bytes at `from` into `to`; the first begins with a
// character, and the input holds at least one byte after the last, the look-ahead of a base in
// its last place. Each block begins where the one before ended, so that no block waits for the
// one before it to find where it begins: what passes from one block to the next is whether its
// first byte is the second byte of a two-byte character or a mark that the base before took
// (with the combined trail byte that it writes). Of the last block, a last byte that begins a
// two-byte character or a base that takes the mark after it is left to the caller. Blocks
// without a half-width character are copied. Each block writes at most thirty-two bytes, of
// which only the converted ones count.
ZED_SSSE3 inline __attribute__((always_inline)) Run ConvertBlocks(const uint8_t* from, size_t count, uint8_t* to) {
  KanaState s;
  s.took_last = _mm_setzero_si128();
  s.combined_last = _mm_setzero_si128();
  for (size_t k = 0; k < count; ++k) ConvertBlock(from + 16 * k, to, s);
  return Finish(s, count);
}

// The same steps for two blocks at once (AVX2): what each byte writes is found for all
// thirty-two bytes in one pass; where the characters begin passes from the first block to the
// second in the scalar bits, and a mark taken by the base before it in the bytes shifted by one.
#if ZED_WIDE_VECTORS
using simd::All256;
using simd::Bits256;
using simd::InRange256;
// Byte j of the result is byte j - 1 of `x`, byte 0 is byte 15 of `before`.
ZED_AVX2 inline __m256i ByteBefore256(__m256i x, __m128i before) {
  const __m256i lanes = _mm256_inserti128_si256(_mm256_castsi128_si256(before), _mm256_castsi256_si128(x), 1);
  return _mm256_alignr_epi8(x, lanes, 15);
}

ZED_AVX2 inline __attribute__((always_inline)) void ConvertTwoBlocks(const uint8_t* block, uint8_t* to, KanaState& s) {
  uint8_t* const at = to + s.written;
  const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(block));
  if ((Bits256(x) | s.first_is_second) == 0) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(at), x);
    s.written += 32;
    s.took_last = _mm_setzero_si128();
    return;
  }
  const uint32_t leads = Bits256(InRange256(_mm256_xor_si256(x, All256(0x20)), 0xA1, 0xDC));
  const uint32_t seconds0 = SecondBytes(leads & 0xFFFF, s.first_is_second);
  const uint32_t seconds1 = SecondBytes(leads >> 16, seconds0 >> 16);
  s.first_is_second = seconds1 >> 16;
  const uint32_t kana = Bits256(InRange256(x, 0xA1, 0xDF)) & ~((seconds0 & 0xFFFF) | seconds1 << 16);
  if (kana == 0) {  // no half-width character, and so no taken mark at byte 0
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(at), x);
    s.written += 32;
    s.took_last = _mm_setzero_si128();
    return;
  }
  // The byte after the second block is in the input, as it is after any block.
  const __m256i next = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(block + 1));
  const __m256i is_kana = simd::MaskOf256(kana);
  const __m256i semi_voiced_base = InRange256(x, kFirstSemiVoicedBase, kLastSemiVoicedBase);
  const __m256i voiced = _mm256_and_si256(_mm256_or_si256(InRange256(x, kFirstVoicedBase, 0xC4), semi_voiced_base),
                                          _mm256_cmpeq_epi8(next, All256(kVoicedMark)));
  const __m256i semi_voiced = _mm256_and_si256(semi_voiced_base, _mm256_cmpeq_epi8(next, All256(kSemiVoicedMark)));
  const __m256i takes = _mm256_and_si256(is_kana, _mm256_or_si256(voiced, semi_voiced));
  const __m256i taken = ByteBefore256(takes, s.took_last);
  const __m256i trail = LookUpInRowsAvx2(KanaTrailTable, x);
  const __m256i plus = _mm256_or_si256(_mm256_and_si256(voiced, All256(1)), _mm256_and_si256(semi_voiced, All256(2)));
  const __m256i with_mark = _mm256_add_epi8(trail, _mm256_and_si256(takes, plus));
  const __m256i combined = ByteBefore256(with_mark, s.combined_last);
  s.took_last = _mm256_extracti128_si256(takes, 1);
  s.combined_last = _mm256_extracti128_si256(with_mark, 1);
  const __m256i punctuation = _mm256_or_si256(_mm256_or_si256(InRange256(x, 0xA1, 0xA5), InRange256(x, 0xB0, 0xB0)),
                                              InRange256(x, kVoicedMark, kSemiVoicedMark));
  const __m256i lead = _mm256_sub_epi8(All256(0x83), _mm256_and_si256(punctuation, All256(2)));
  const __m256i kana_l = simd::Select256(taken, combined, lead);
  const __m256i l = simd::Select256(is_kana, kana_l, x);
  const uint32_t widens = kana & ~Bits256(_mm256_or_si256(takes, taken));
  // Pairs of bytes 0-7 and 16-23, then of 8-15 and 24-31.
  const __m256i low = _mm256_unpacklo_epi8(l, trail);
  const __m256i high = _mm256_unpackhi_epi8(l, trail);
  s.written += PutSpreadSsse3(_mm256_castsi256_si128(low), widens & 0xFF, at);
  s.written += PutSpreadSsse3(_mm256_castsi256_si128(high), widens >> 8 & 0xFF, to + s.written);
  s.written += PutSpreadSsse3(_mm256_extracti128_si256(low, 1), widens >> 16 & 0xFF, to + s.written);
  s.written += PutSpreadSsse3(_mm256_extracti128_si256(high, 1), widens >> 24, to + s.written);
}
#endif

// The kernel for SSSE3, and for AVX2 two blocks at a time.
ZED_SSSE3 Run ConvertBlocksSsse3(const uint8_t* from, size_t count, uint8_t* to) { return ConvertBlocks(from, count, to); }
#if ZED_WIDE_VECTORS
ZED_AVX2 Run ConvertBlocksAvx2(const uint8_t* from, size_t count, uint8_t* to) {
  KanaState s;
  s.took_last = _mm_setzero_si128();
  s.combined_last = _mm_setzero_si128();
  size_t k = 0;
  for (; count - k >= 2; k += 2) ConvertTwoBlocks(from + 16 * k, to, s);
  if (k < count) ConvertBlock(from + 16 * k, to, s);
  return Finish(s, count);
}
#else
ZED_AVX2 Run ConvertBlocksAvx2(const uint8_t* from, size_t count, uint8_t* to) { return ConvertBlocksSsse3(from, count, to); }
#endif

// The stretches both twins run: runs of half-width characters, blocks without one where they fit,
// and before them, with SSSE3, whole blocks from any byte of 0x80 or above.
// Nothing is stored more than two bytes past `last` (a character that begins there writes two),
// well inside the stretch's array.
template <SimdLevel level>
ZED_SSE2 bool WidenKana(ByteView in, WorkBuffer& out) {
  const uint8_t* const p = in.data();
  const size_t n = in.size();
  const auto units = [&](size_t& i, uint8_t*& w, const uint8_t* last) ZED_SSE2 {
    using stretch::UnitsFrom;
    // Whole blocks where their last character still begins by `last` (no later than 30 bytes
    // after the block's first), each with the byte after it in the input. A run of bytes
    // below 0x80 is copied faster by the copy below.
    if constexpr (level >= SimdLevel::kSsse3) {
      if (p[i] >= 0x80 && n - i >= 17 && last - w >= 30) {
        const size_t count = std::min<size_t>((n - i - 1) / 16, UnitsFrom(w, last - 30, 32));
        const Run run = level >= SimdLevel::kAvx2 ? ConvertBlocksAvx2(p + i, count, w)
                                                  : ConvertBlocksSsse3(p + i, count, w);
        w += run.written;
        i += run.read;
        return;
      }
    }
    const uint8_t b = p[i];
    if (IsHalfWidthKana(b)) {
      if (!HasBytes(in, i, 2)) {
        // The last byte: no mark follows it.
        std::memcpy(w, &KanaTable[b - kFirstKana], 2);
        w += 2;
        i += 1;
        return;
      }
      // A run of half-width characters. Within it a byte begins a character unless the byte
      // before took it as its mark; a base is never a mark, so that depends on the byte before
      // alone and the loop does not wait on where the last character ended. A taken mark is
      // part of the character before and writes nothing (its two bytes are written over).
      // The run stops before the last byte of the input, so each byte has one after it, and
      // after as many bytes as may begin characters by `last`.
      const size_t end = i + std::min<size_t>(n - 1 - i, UnitsFrom(w, last, 2));
      bool taken = false;
      do {
        const KanaStep& step = KanaStepTable[p[i] - kFirstKana][MarkColumn(p[i + 1])];
        std::memcpy(w, &step.form, 2);
        w += taken ? 0 : 2;
        taken = step.takes_mark;
        i += 1;
      } while (i < end && IsHalfWidthKana(p[i]));
      i += taken ? 1 : 0;  // the mark that the last base took
      return;
    }
    // Whole blocks where their last character still begins by `last`: a block's characters
    // begin no later than 15 bytes after its first, and a block copies at most sixteen bytes.
    if (n - i >= 16 && last - w >= 15) {
      const size_t count = std::min<size_t>((n - i) / 16, UnitsFrom(w, last - 15, 16));
      const size_t copied = CopyUntilKanaSse2(p + i, count, w);
      w += copied;
      i += copied;
      return;
    }
    // The byte after a lead byte is its second byte, even one that looks like katakana.
    const uint32_t size = IsSjisLead(b) && HasBytes(in, i, 2) ? 2 : 1;
    w[0] = b;
    w[1] = size == 2 ? p[i + 1] : 0;
    w += size;
    i += size;
  };
  return stretch::Convert(in, out, kWidthReserve, units);
}

}  // namespace

ZED_SSE2 bool KanaToKanjiSse2(ByteView in, WorkBuffer& out) { return WidenKana<SimdLevel::kSse2>(in, out); }
ZED_SSSE3 bool KanaToKanjiSsse3(ByteView in, WorkBuffer& out) { return WidenKana<SimdLevel::kSsse3>(in, out); }
ZED_AVX2 bool KanaToKanjiAvx2(ByteView in, WorkBuffer& out) { return WidenKana<SimdLevel::kAvx2>(in, out); }

}  // namespace zed
