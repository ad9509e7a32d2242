// Runs of two-byte characters, eight pairs at a time: 16 bytes of input converted at once, for
// the kanji and kana that make up most Japanese text. SSE2 code (frame/simd.h).
//
// Each converter here converts the run of pairs at the start of `in`, at most `max_pairs` of
// them, into `out` and returns how many it converted; the caller steps over twice as many
// bytes on both sides, one unit per pair, and goes on with the next unit itself. A pair is a
// character that the unit loop takes as one pair: in Shift_JIS a lead byte and any byte, in
// EUC-JP an EUC lead byte and any byte, in JIS mode X0208 a row byte 0x21-0x7E and any byte
// (ESC, SO and SI lie below 0x21, so a pair here never begins a shift).
//
// Only whole blocks of 16 bytes inside `in` are read, so the last pairs before the end of the
// input are left to the caller. Every block is stored whole, also when only its first pairs
// count: `out` must have room for 2 * max_pairs + 14 bytes.
//
// The arithmetic is that of encoding.h on eight pairs at once: each pair is one 16-bit lane,
// its first byte in the low half (x86 is little-endian) and its second in the high half,
// widened so that the sums and differences of the plain code neither wrap nor lose a sign.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "frame/bytes.h"
#include "frame/simd.h"

namespace zed::pair_blocks {

// Helpers on 16-bit lanes, each holding one pair (frame/simd.h has those on bytes).
namespace lanes {

// `value` in every lane.
ZED_SSE2 inline __m128i All16(int value) { return _mm_set1_epi16(static_cast<short>(value)); }

// All ones in the lanes where lo <= x <= hi, for x of 0-0xFFFF: x - lo, moved down by 0x8000,
// lies below -0x8000 + (hi - lo + 1) as a signed lane just then. One add and one compare.
ZED_SSE2 inline __m128i InRange16(__m128i x, int lo, int hi) {
  const __m128i moved = _mm_add_epi16(x, All16(-0x8000 - lo));
  return _mm_cmpgt_epi16(All16(-0x8000 + (hi - lo + 1)), moved);
}

// How many lanes from the first are all ones: each lane gives two bits of the byte mask.
ZED_SSE2 inline unsigned Leading(__m128i is_pair) {
  const unsigned mask = simd::Bits(is_pair);
  return static_cast<unsigned>(__builtin_ctz(~mask)) / 2;  // bit 16 of ~mask is always set
}

struct Halves {
  __m128i first, second;
};

ZED_SSE2 inline Halves Split(__m128i v) { return {_mm_and_si128(v, All16(0xFF)), _mm_srli_epi16(v, 8)}; }

// The low byte of each of `first` and `second`, back in byte order, as the casts to uint8_t do.
ZED_SSE2 inline void StoreHalves(Halves h, uint8_t* out) {
  simd::Store(_mm_or_si128(_mm_and_si128(h.first, All16(0xFF)), _mm_slli_epi16(h.second, 8)), out);
}

// All ones in the lanes whose first byte is a Shift_JIS lead byte (as simd::SjisLeads).
ZED_SSE2 inline __m128i SjisLeadLanes(__m128i first) {
  return InRange16(_mm_xor_si128(first, All16(0x20)), 0xA1, 0xDC);
}

// SjisToJisPair: row and cell as plain integers. The odd row 2 * (lead - base) + 1 is worked
// out as 2 * lead - (2 * base - 1), base being 0x71, or 0xB1 for the leads above 0x9F.
ZED_SSE2 inline Halves RowCellOf(Halves sjis) {
  const __m128i lead = sjis.first, trail = sjis.second;
  const __m128i high_lead = _mm_cmpgt_epi16(lead, All16(0x9F));
  __m128i row = _mm_sub_epi16(_mm_sub_epi16(_mm_slli_epi16(lead, 1), All16(2 * 0x71 - 1)),
                              _mm_and_si128(high_lead, All16(2 * 0x40)));
  const __m128i u = _mm_add_epi16(trail, _mm_cmpgt_epi16(trail, All16(0x7F)));  // adds -1
  const __m128i even_row = _mm_cmpgt_epi16(u, All16(0x9D));
  row = _mm_sub_epi16(row, even_row);  // subtracts -1
  const __m128i cell = _mm_sub_epi16(_mm_sub_epi16(u, All16(0x1F)), _mm_and_si128(even_row, All16(0x7D - 0x1F)));
  return {row, cell};
}

// JisToSjisPair for rows 0x21-0x7E (so the halving needs no rounding) and any cell. The lead
// (row - 0x21) / 2 + 0x81 is (row + 0xE1) / 2; an odd row takes 0x7D - 0x1F off the trail.
ZED_SSE2 inline Halves SjisOf(Halves jis) {
  const __m128i row = jis.first, cell = jis.second;
  const __m128i odd_step = _mm_mullo_epi16(_mm_and_si128(row, All16(1)), All16(0x7D - 0x1F));
  __m128i trail = _mm_sub_epi16(_mm_add_epi16(cell, All16(0x7D)), odd_step);
  trail = _mm_sub_epi16(trail, _mm_cmpgt_epi16(trail, All16(0x7E)));  // adds 1
  __m128i lead = _mm_srli_epi16(_mm_add_epi16(row, All16(2 * 0x81 - 0x21)), 1);
  lead = _mm_add_epi16(lead, _mm_and_si128(_mm_cmpgt_epi16(lead, All16(0x9F)), All16(0x40)));
  return {lead, trail};
}

ZED_SSE2 inline Halves Plus(Halves h, int value) {
  return {_mm_add_epi16(h.first, All16(value)), _mm_add_epi16(h.second, All16(value))};
}

}  // namespace lanes

// One block each: the 16 bytes at `in` converted into the 16 at `out`, and how many of its
// pairs, counted from the first, are pairs of the source (0-8).

ZED_SSE2 inline unsigned SjisToEucBlock(const uint8_t* in, uint8_t* out) {
  const lanes::Halves sjis = lanes::Split(simd::Load(in));
  lanes::StoreHalves(lanes::Plus(lanes::RowCellOf(sjis), 0x80), out);
  return lanes::Leading(lanes::SjisLeadLanes(sjis.first));
}

ZED_SSE2 inline unsigned SjisToJisBlock(const uint8_t* in, uint8_t* out) {
  const lanes::Halves sjis = lanes::Split(simd::Load(in));
  lanes::StoreHalves(lanes::RowCellOf(sjis), out);
  return lanes::Leading(lanes::SjisLeadLanes(sjis.first));
}

ZED_SSE2 inline unsigned EucToSjisBlock(const uint8_t* in, uint8_t* out) {
  const lanes::Halves euc = lanes::Split(simd::Load(in));
  lanes::StoreHalves(lanes::SjisOf(lanes::Plus(euc, -0x80)), out);
  return lanes::Leading(lanes::InRange16(euc.first, 0xA1, 0xF4));
}

ZED_SSE2 inline unsigned EucToJisBlock(const uint8_t* in, uint8_t* out) {
  const __m128i v = simd::Load(in);
  simd::Store(_mm_and_si128(v, simd::All(0x7F)), out);
  return lanes::Leading(lanes::InRange16(lanes::Split(v).first, 0xA1, 0xF4));
}

ZED_SSE2 inline unsigned JisToSjisBlock(const uint8_t* in, uint8_t* out) {
  const lanes::Halves jis = lanes::Split(simd::Load(in));
  lanes::StoreHalves(lanes::SjisOf(jis), out);
  return lanes::Leading(lanes::InRange16(jis.first, 0x21, 0x7E));
}

ZED_SSE2 inline unsigned JisToEucBlock(const uint8_t* in, uint8_t* out) {
  const __m128i v = simd::Load(in);
  simd::Store(_mm_or_si128(v, simd::All(0x80)), out);
  return lanes::Leading(lanes::InRange16(lanes::Split(v).first, 0x21, 0x7E));
}

using Block = unsigned (*)(const uint8_t* in, uint8_t* out);

// Whole blocks while all their pairs count, then the first pairs of the block that ends the
// run. The step to the next block is a constant behind a branch the processor predicts, so it
// need not wait for this block's count. A block is read only when it lies inside `in` and
// stored only while one of `max_pairs` is left, so the stores end within 2 * max_pairs + 14
// bytes; both limits are one count of blocks, worked out before the first.
template <Block kBlock>
ZED_SSE2 inline size_t Run(ByteView in, uint8_t* out, size_t max_pairs) {
  if (in.size() < 16 || max_pairs == 0) return 0;
  const size_t inside = (in.size() - 16) / 16 + 1;  // blocks at 0, 16, ... within `in`
  const size_t stored = (max_pairs + 7) / 8;         // blocks that begin before pair max_pairs
  const size_t blocks = std::min(inside, stored);
  for (size_t k = 0;;) {
    const size_t counted = kBlock(in.data() + 16 * k, out + 16 * k);
    if (counted < 8) return std::min(8 * k + counted, max_pairs);
    if (++k == blocks) return std::min(8 * k, max_pairs);
  }
}

ZED_SSE2 inline size_t SjisToEuc(ByteView in, uint8_t* out, size_t max_pairs) {
  return Run<SjisToEucBlock>(in, out, max_pairs);
}
ZED_SSE2 inline size_t SjisToJis(ByteView in, uint8_t* out, size_t max_pairs) {  // mode X0208
  return Run<SjisToJisBlock>(in, out, max_pairs);
}
ZED_SSE2 inline size_t EucToSjis(ByteView in, uint8_t* out, size_t max_pairs) {
  return Run<EucToSjisBlock>(in, out, max_pairs);
}
ZED_SSE2 inline size_t EucToJis(ByteView in, uint8_t* out, size_t max_pairs) {  // mode X0208
  return Run<EucToJisBlock>(in, out, max_pairs);
}
ZED_SSE2 inline size_t JisToSjis(ByteView in, uint8_t* out, size_t max_pairs) {  // mode X0208
  return Run<JisToSjisBlock>(in, out, max_pairs);
}
ZED_SSE2 inline size_t JisToEuc(ByteView in, uint8_t* out, size_t max_pairs) {  // mode X0208
  return Run<JisToEucBlock>(in, out, max_pairs);
}

}  // namespace zed::pair_blocks
