// Base64Decode with SSSE3 or AVX2: sixteen characters (four groups) per 128-bit lane at a time,
// the growth checks batched. A block is decoded this way only when every one of its characters
// is one of the 64 digits: then no "=" ends the decoding inside it and each group gives its
// three bytes, as the plain loop gives them. Every other block, the groups that find too little
// room for a whole block, and the last groups go through the plain loop, which applies the
// lenient rules and the growth checks exactly as it always does.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "frame/simd.h"
#include "transfer/base64.h"
#include "transfer/twins.h"

namespace zed {
namespace {

// Three bytes of at most kBase64DecodeReserve bytes' reserve per group of four characters.
constexpr uint32_t kGroupChars = 4;
constexpr uint32_t kGroupBytes = 3;

// A way to decode whole blocks of `block` characters: the function decodes up to `count` blocks
// from `in`, puts their bytes into `out`, and returns how many it decoded; it stops before the
// first block that holds a character outside the alphabet.
struct DecodeKernel {
  size_t block;
  size_t (*decode)(const uint8_t* in, size_t count, WorkBuffer& out);
};

// Which characters are digits, by nibbles: a character is outside the alphabet exactly when the
// entry of its low nibble in OutsideByLowTable and that of its high nibble in OutsideByHighTable
// share a bit. Each bit stands for one set of high nibbles and is set for the low nibbles that give
// no digit with them:
//   0x01  high 2: only "+" (2B) and "/" (2F) are digits
//   0x02  high 3: "0"-"9" (30-39)
//   0x04  high 4 and 6: "A"-"O" (41-4F), "a"-"o" (61-6F)
//   0x08  high 5 and 7: "P"-"Z" (50-5A), "p"-"z" (70-7A)
//   0x10  high 0, 1 and 8-F: none
constexpr uint8_t OutsideByLowTable[16] = {
    0x15, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11,  // 0-7
    0x11, 0x11, 0x13, 0x1A, 0x1B, 0x1B, 0x1B, 0x1A,  // 8-F
};
constexpr uint8_t OutsideByHighTable[16] = {
    0x10, 0x10, 0x01, 0x02, 0x04, 0x08, 0x04, 0x08,  // 0-7
    0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10,  // 8-F
};

// A digit's value is its character plus an offset that depends on the high nibble alone, once
// "/" (high nibble 2, like "+") is moved to a row of its own, 1:
//   row 1 "/" +16, row 2 "+" +19, row 3 "0"-"9" +4, rows 4-5 "A"-"Z" -65, rows 6-7 "a"-"z" -71.
constexpr int8_t DecodeOffsetTable[16] = {
    0, 16, 19, 4, -65, -65, -71, -71,  // 0-7
    0, 0,  0,  0, 0,   0,   0,   0,    // 8-F
};

// The facts above, checked against the decode table for every character.
constexpr bool NibbleTablesMatchTheAlphabet() {
  for (unsigned c = 0; c < 256; ++c) {
    const auto byte = static_cast<uint8_t>(c);
    bool is_digit = false;
    for (size_t v = 0; v < 64; ++v) is_digit = is_digit || Base64AlphabetTable[v] == byte;
    const bool outside = (OutsideByLowTable[c & 15] & OutsideByHighTable[c >> 4]) != 0;
    if (outside == is_digit) return false;
    const unsigned row = (c >> 4) - (c == '/' ? 1 : 0);
    if (is_digit && static_cast<uint8_t>(c + DecodeOffsetTable[row]) != Base64DigitValue(byte))
      return false;
  }
  return true;
}
static_assert(NibbleTablesMatchTheAlphabet());

// The lane arithmetic, the same for 128 and 256 bits: `valid` gets a byte of all ones for each
// digit, and the result holds each lane's four groups as twelve bytes in its bytes 0-11. Two
// multiply-adds join the digits d0 d1 d2 d3 of a group into the 24-bit word d0:d1:d2:d3, whose
// three bytes a shuffle then puts in order.
ZED_SSSE3 __m128i DecodeLane128(__m128i x, __m128i* valid) {
  const __m128i nibble = simd::All(0x0F);
  const __m128i high = _mm_and_si128(_mm_srli_epi32(x, 4), nibble);
  const __m128i low = _mm_and_si128(x, nibble);
  const __m128i outside = _mm_and_si128(
      _mm_shuffle_epi8(simd::Load(OutsideByLowTable), low),
      _mm_shuffle_epi8(simd::Load(OutsideByHighTable),
                       high));
  *valid = _mm_cmpeq_epi8(outside, _mm_setzero_si128());
  const __m128i row = _mm_add_epi8(high, simd::Equal(x, '/'));
  const __m128i offsets = simd::Load(reinterpret_cast<const uint8_t*>(DecodeOffsetTable));
  const __m128i digits = _mm_add_epi8(x, _mm_shuffle_epi8(offsets, row));
  const __m128i pairs = _mm_maddubs_epi16(digits, _mm_set1_epi32(0x01400140));
  const __m128i words = _mm_madd_epi16(pairs, _mm_set1_epi32(0x00011000));
  return _mm_shuffle_epi8(words,
                          _mm_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1));
}

ZED_AVX2 __m256i DecodeLanes256(__m256i x, __m256i* valid) {
  const __m256i nibble = _mm256_set1_epi8(0x0F);
  const __m256i high = _mm256_and_si256(_mm256_srli_epi32(x, 4), nibble);
  const __m256i low = _mm256_and_si256(x, nibble);
  const __m256i by_low = _mm256_broadcastsi128_si256(
      simd::Load(OutsideByLowTable));
  const __m256i by_high = _mm256_broadcastsi128_si256(
      simd::Load(OutsideByHighTable));
  const __m256i outside =
      _mm256_and_si256(_mm256_shuffle_epi8(by_low, low), _mm256_shuffle_epi8(by_high, high));
  *valid = _mm256_cmpeq_epi8(outside, _mm256_setzero_si256());
  const __m256i row = _mm256_add_epi8(high, _mm256_cmpeq_epi8(x, _mm256_set1_epi8('/')));
  const __m256i offsets = _mm256_broadcastsi128_si256(
      simd::Load(reinterpret_cast<const uint8_t*>(DecodeOffsetTable)));
  const __m256i digits = _mm256_add_epi8(x, _mm256_shuffle_epi8(offsets, row));
  const __m256i pairs = _mm256_maddubs_epi16(digits, _mm256_set1_epi32(0x01400140));
  const __m256i words = _mm256_madd_epi16(pairs, _mm256_set1_epi32(0x00011000));
  return _mm256_shuffle_epi8(
      words, _mm256_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1,  //
                              2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1));
}

// Sixteen characters per block, twelve bytes out.
ZED_SSSE3 size_t DecodeBlocksSsse3(const uint8_t* in, size_t count,
                                                          WorkBuffer& out) {
  for (size_t k = 0; k < count; ++k, in += 16) {
    const __m128i x = simd::Load(in);
    __m128i valid;
    const __m128i bytes = DecodeLane128(x, &valid);
    if (simd::Bits(valid) != 0xFFFF) return k;
    uint8_t data[16];
    simd::Store(bytes, data);
    out.Put(data, 12);
  }
  return count;
}

// Thirty-two characters per block, twenty-four bytes out: the two lanes' twelve bytes are moved
// together by 32-bit words.
ZED_AVX2 size_t DecodeBlocksAvx2(const uint8_t* in, size_t count,
                                                        WorkBuffer& out) {
  for (size_t k = 0; k < count; ++k, in += 32) {
    const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in));
    __m256i valid;
    const __m256i lanes = DecodeLanes256(x, &valid);
    if (static_cast<uint32_t>(_mm256_movemask_epi8(valid)) != 0xFFFFFFFF) return k;
    const __m256i bytes =
        _mm256_permutevar8x32_epi32(lanes, _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 7, 7));
    uint8_t data[32];
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(data), bytes);
    out.Put(data, 24);
  }
  return count;
}

constexpr DecodeKernel kSsse3 = {16, DecodeBlocksSsse3};
constexpr DecodeKernel kAvx2 = {32, DecodeBlocksAvx2};

// Runs the plain loop on the `chars` characters from `i`, a whole number of groups; true in
// `ended` when a "=" ended the decoding there, which shows as fewer than three bytes for each
// group.
bool DecodeGroupsPlain(ByteView in, size_t i, size_t chars, WorkBuffer& out, bool* ended) {
  const uint32_t before = out.Size();
  if (!Base64DecodePlain(in.subspan(i, chars), out)) return false;
  *ended = out.Size() - before < chars / kGroupChars * kGroupBytes;
  return true;
}

bool DecodeWith(const DecodeKernel& kernel, ByteView in, WorkBuffer& out) {
  const size_t n = in.size();
  const size_t groups_per_block = kernel.block / kGroupChars;
  size_t i = 0;
  while (n - i >= kernel.block) {
    const std::optional<uint32_t> stretch = out.BeginStretch(kBase64DecodeReserve);
    if (!stretch) return false;
    const size_t groups = *stretch / kGroupBytes + 1;
    const size_t blocks = std::min(groups / groups_per_block, (n - i) / kernel.block);
    const size_t decoded = blocks == 0 ? 0 : kernel.decode(in.data() + i, blocks, out);
    i += decoded * kernel.block;
    if (decoded == blocks && blocks != 0) continue;
    // Too little room for a whole block: one group the plain way. A block with a character
    // outside the alphabet: the whole block the plain way.
    const size_t chars = blocks == 0 ? kGroupChars : kernel.block;
    bool ended = false;
    if (!DecodeGroupsPlain(in, i, chars, out, &ended)) return false;
    if (ended) return true;
    i += chars;
  }
  return Base64DecodePlain(in.subspan(i), out);
}

}  // namespace

ZED_SSSE3 bool Base64DecodeSsse3(ByteView in, WorkBuffer& out) { return DecodeWith(kSsse3, in, out); }
ZED_AVX2 bool Base64DecodeAvx2(ByteView in, WorkBuffer& out) { return DecodeWith(kAvx2, in, out); }

}  // namespace zed
