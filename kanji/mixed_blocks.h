// Blocks of 16 bytes that mix ASCII and two-byte characters, converted in one go, for text that
// changes between the two every few characters. SSE2 code (frame/simd.h).
//
// Between Shift_JIS and EUC-JP every ASCII byte and every pair keeps its length, so a block of
// them converts in place: each output byte sits where its input byte was. Only a half-width
// katakana in Shift_JIS (one byte, two in EUC-JP) and SS2 or SS3 in EUC-JP (two or three bytes,
// one or two in Shift_JIS) change the length: a block ends before the first such unit and the
// caller takes it on its own.
//
// A block starts at a unit boundary, or one byte after it when a pair crosses into the block
// from the one before (the carry). Which of its bytes are lead bytes then follows from the
// bytes of the lead class alone (LeadsOf); the byte after each lead is its trail. Every byte is
// converted twice, once as if it were a lead and once as if it were a trail, and each keeps the
// form its place asks for; the other bytes are copied.
#pragma once

#include <cstddef>
#include <cstdint>

#include "frame/simd.h"

namespace zed::mixed_blocks {

// The lead bytes of a block, bit j standing for byte j, given `lead_class`, the bytes that
// would be lead bytes at the start of a unit. A run of lead-class bytes begins a unit (the byte
// before it is a unit of its own or the trail of a lead), so its bytes alternate lead, trail,
// lead from the run's first byte on: leads are at even distances from the start of their run.
// Adding the first bit of each run at an even position carries through that run and clears it,
// which picks out those runs; in the others the leads are at odd positions.
constexpr uint32_t LeadsOf(uint32_t lead_class) {
  lead_class &= 0xFFFF;
  const uint32_t starts = lead_class & ~(lead_class << 1);
  const uint32_t even_runs = lead_class & ~(lead_class + (starts & 0x5555));
  return (even_runs & 0x5555) | (lead_class & ~even_runs & 0xAAAA);
}

// The leads of a block whose byte 0 is the trail of a lead in the block before when `carry` is
// 1: that byte is then no lead whatever it is, and byte 1 begins a unit.
constexpr uint32_t LeadsAfter(uint32_t lead_class, uint32_t carry) { return LeadsOf(lead_class & ~carry); }

// How many bytes at the start of a block are units that keep their length: those before the
// first unit that changes it (`resized_class`: the bytes that would begin one at the start of a
// unit; a trail never begins one). 16 when there is none: the block's last unit may then be a
// lead in byte 15 whose trail begins the next block.
constexpr unsigned SameLengthPrefix(uint32_t leads, uint32_t carry, uint32_t resized_class) {
  const uint32_t trails = (leads << 1) | carry;
  return static_cast<unsigned>(__builtin_ctz((resized_class & ~trails) | 0x10000));
}

// The bytes of `as_lead` at the leads, of `as_trail` at their trails (byte 0 too when `carry`),
// of `v` elsewhere.
ZED_SSE2 inline __m128i Blend(__m128i v, __m128i as_lead, __m128i as_trail, uint32_t leads, uint32_t carry) {
  const __m128i lead_bytes = simd::MaskOf(leads);
  const __m128i carried = _mm_cvtsi32_si128(-static_cast<int>(carry) & 0xFF);
  const __m128i trail_bytes = _mm_or_si128(_mm_slli_si128(lead_bytes, 1), carried);
  const __m128i changed = _mm_or_si128(_mm_and_si128(lead_bytes, _mm_xor_si128(as_lead, v)),
                                       _mm_and_si128(trail_bytes, _mm_xor_si128(as_trail, v)));
  return _mm_xor_si128(v, changed);
}

// What a block function did with its block.
struct Done {
  unsigned length;  // bytes read and written: 16, or fewer before a unit that changes length
  uint32_t carry;   // 1 when all 16 were done and byte 15 is a lead: the next block's byte 0 is its trail
};

// Every block function converts the 16 bytes at `in`, whose byte 0 is the trail of the byte
// before when `carry` is 1, and stores 16 bytes at `out`; of them the first `length` count and
// the caller overwrites the others. A pair across the end of the block is written half by each
// of the two blocks.
//
// The pair arithmetic of encoding.h, byte by byte and modulo 256, as the plain code writes its
// results; only the comparisons need the true byte values, and they are on single bytes.

// SjisToJisPair in EUC form. Row: 2 * (lead - 0x71) + 1 for leads to 0x9F, 2 * (lead - 0xB1) + 1
// from 0xE0 on, plus 0x80: 2 * lead + 0x9F or 2 * lead + 0x1F modulo 256, and one more when the
// trail is in the even row (0x9F or more). Cell: u - 0x1F or, in the even row, u - 0x7D, plus
// 0x80, where u is the trail less one from 0x80 on. Reads 17 bytes: the trail of a lead in byte
// 15 decides its row.
ZED_SSE2 inline Done SjisToEucBlock(const uint8_t* in, uint32_t carry, uint8_t* out) {
  using namespace simd;
  const __m128i v = Load(in);
  const uint32_t leads = LeadsAfter(Bits(SjisLeads(v)), carry);
  const unsigned length = SameLengthPrefix(leads, carry, Bits(HalfWidthKana(v)));

  const __m128i even_row = AtLeast(v, 0x9F);  // as a trail
  const __m128i u = _mm_add_epi8(v, _mm_cmpgt_epi8(_mm_setzero_si128(), v));  // adds -1 from 0x80
  const __m128i cell = _mm_sub_epi8(_mm_add_epi8(u, All(0x61)), _mm_and_si128(even_row, All(0x5E)));
  const __m128i low_lead = _mm_cmpgt_epi8(All(0xA0), v);  // signed: 0x80-0x9F
  const __m128i twice = _mm_add_epi8(v, v);
  __m128i row = _mm_xor_si128(_mm_add_epi8(twice, All(0x1F)), _mm_and_si128(low_lead, All(0x80)));
  row = _mm_sub_epi8(row, AtLeast(Load(in + 1), 0x9F));  // the trail's row

  Store(Blend(v, row, cell, leads, carry), out);
  return {length, length == 16 ? leads >> 15 : 0};
}

// JisToSjisPair for row = lead - 0x80 in 0x21-0x74, cell = trail - 0x80. Lead: (lead - 0xA1) / 2
// + 0x81, plus 0x40 past 0x9F (leads from 0xDF). Trail: cell + 0x1F in an odd row, cell + 0x7D in
// an even one, plus 1 from 0x7F on: trail - 0x61 plus 1 from 0xE0, or trail - 3 plus 1 from
// 0x82. The two differ by 0x5E in both places. Reads the byte before the block when `carry`:
// the lead of byte 0 decides its form.
ZED_SSE2 inline Done EucToSjisBlock(const uint8_t* in, uint32_t carry, uint8_t* out) {
  using namespace simd;
  const __m128i v = Load(in);
  const uint32_t leads = LeadsAfter(Bits(InRange(v, 0xA1, 0xF4)), carry);  // as IsEucLead
  const __m128i ss2_ss3 = _mm_cmpeq_epi8(_mm_and_si128(v, All(0xFE)), All(0x8E));
  const unsigned length = SameLengthPrefix(leads, carry, Bits(ss2_ss3));

  const __m128i from_a1 = _mm_sub_epi8(v, All(0xA1));
  const __m128i halved = _mm_and_si128(_mm_srli_epi16(from_a1, 1), All(0x7F));
  const __m128i past_9f = _mm_cmpgt_epi8(from_a1, All(0x3D));  // signed: leads 0xDF-0xF4
  const __m128i lead = _mm_add_epi8(_mm_add_epi8(halved, All(0x81)), _mm_and_si128(past_9f, All(0x40)));

  // The trail form of byte j depends on byte j - 1 as its lead. For byte 0 that is the byte
  // before the block, there when `carry` is 1; otherwise byte 0 is read again in its place, and
  // what it gives is not used.
  const uint32_t before = in[-static_cast<ptrdiff_t>(carry)];
  const __m128i first_before = _mm_cvtsi32_si128(static_cast<int>(before));
  const __m128i bytes_before = _mm_or_si128(_mm_slli_si128(v, 1), first_before);
  const __m128i odd_before = _mm_and_si128(bytes_before, All(1));
  const __m128i odd_shift = _mm_and_si128(_mm_cmpeq_epi8(odd_before, All(1)), All(0x5E));
  const __m128i step = _mm_cmpeq_epi8(_mm_max_epu8(v, _mm_add_epi8(All(0x82), odd_shift)), v);
  const __m128i trail = _mm_sub_epi8(_mm_sub_epi8(_mm_add_epi8(v, All(-3)), odd_shift), step);

  Store(Blend(v, lead, trail, leads, carry), out);
  return {length, length == 16 ? leads >> 15 : 0};
}

// Runs of half-width katakana, the units that end a block in text that has them. Each function
// takes the run that begins at `in` (16 bytes are there) and returns how many of its units it
// converted, the most that fit in one load.

// In Shift_JIS, up to 16 katakana bytes, each written after SS2. Stores 32 bytes at `out`.
ZED_SSE2 inline unsigned SjisKanaRun(const uint8_t* in, uint8_t* out) {
  using namespace simd;
  const __m128i v = Load(in);
  Store(_mm_unpacklo_epi8(All(0x8E), v), out);
  Store(_mm_unpackhi_epi8(All(0x8E), v), out + 16);
  return static_cast<unsigned>(__builtin_ctz(~Bits(HalfWidthKana(v))));  // bit 16 is set
}

// In EUC-JP, up to 8 units of SS2 and a byte, each written as that byte. Stores 16 bytes at
// `out`.
ZED_SSE2 inline unsigned EucKanaRun(const uint8_t* in, uint8_t* out) {
  using namespace simd;
  const __m128i v = Load(in);
  Store(_mm_packus_epi16(_mm_srli_epi16(v, 8), _mm_setzero_si128()), out);
  const uint32_t ss2_at_even = Bits(_mm_cmpeq_epi8(v, All(0x8E))) | 0xAAAA;  // odd bytes: any
  return static_cast<unsigned>(__builtin_ctz(~ss2_at_even)) / 2;
}

}  // namespace zed::mixed_blocks
