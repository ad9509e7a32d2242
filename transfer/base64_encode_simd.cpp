// Base64Encode with SSSE3 or AVX2: four groups (twelve bytes) per 128-bit lane at a time, the
// growth checks batched. The last groups, and any group that finds too little room for a whole
// block, go through the plain loop, which gives them exactly the growth checks it always does.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "frame/simd.h"
#include "transfer/base64.h"
#include "transfer/twins.h"

namespace zed {
namespace {

// Four characters of at most kBase64EncodeReserve bytes' reserve per group of three bytes.
constexpr uint32_t kGroupBytes = 3;
constexpr uint32_t kGroupChars = 4;

// A way to encode whole blocks: `block` input bytes each, of which `load` are read (a load may
// take more bytes than the block uses), and the function that encodes `count` blocks from `in`
// and puts their characters into `out`.
struct EncodeKernel {
  size_t block;
  size_t load;
  void (*encode)(const uint8_t* in, size_t count, WorkBuffer& out);
};

// The lane arithmetic, the same for 128 and 256 bits. Each lane holds four groups a b c in its
// bytes 0-11 and gives their sixteen characters.
//
// The shuffle puts each group in a 32-bit word as the bytes b a c b, so that its 16-bit halves
// are a:b and b:c. Masks pick the four 6-bit digits out of them (d0 = a >> 2 at bits 10-15 of
// a:b, d2 at bits 6-11 of b:c, d1 at bits 4-9 of a:b, d3 at bits 0-5 of b:c), and one high and
// one low multiply move each into a byte of its own: d0 d1 d2 d3.
//
// A digit becomes its character by adding an offset that depends on its range only: 0-25 add
// 'A', 26-51 add 'a' - 26, 52-61 add '0' - 52, 62 adds '+' - 62 and 63 adds '/' - 63. A
// saturating subtract and one compare give each digit the index of its offset in EncodeOffsetTable.
constexpr int8_t EncodeOffsetTable[16] = {
    'a' - 26,                                          // 26-51
    '0' - 52, '0' - 52, '0' - 52, '0' - 52, '0' - 52,  // 52-56
    '0' - 52, '0' - 52, '0' - 52, '0' - 52, '0' - 52,  // 57-61
    '+' - 62, '/' - 63, 'A',                           // 62, 63, 0-25
    0,        0,
};

// The index each digit gets (as the lanes below work it out) picks the offset that gives its
// character, for all 64.
constexpr bool OffsetsGiveTheAlphabet() {
  for (unsigned d = 0; d < 64; ++d) {
    const unsigned index = (d > 51 ? d - 51 : 0) | (d < 26 ? 13 : 0);
    if (static_cast<uint8_t>(d + EncodeOffsetTable[index]) != Base64AlphabetTable[d]) return false;
  }
  return true;
}
static_assert(OffsetsGiveTheAlphabet());

ZED_SSSE3 __m128i EncodeLane128(__m128i x) {
  const __m128i in =
      _mm_shuffle_epi8(x, _mm_setr_epi8(1, 0, 2, 1, 4, 3, 5, 4, 7, 6, 8, 7, 10, 9, 11, 10));
  const __m128i d0_d2 =
      _mm_mulhi_epu16(_mm_and_si128(in, _mm_set1_epi32(0x0FC0FC00)), _mm_set1_epi32(0x04000040));
  const __m128i d1_d3 =
      _mm_mullo_epi16(_mm_and_si128(in, _mm_set1_epi32(0x003F03F0)), _mm_set1_epi32(0x01000010));
  const __m128i digits = _mm_or_si128(d0_d2, d1_d3);
  __m128i index = _mm_subs_epu8(digits, simd::All(51));
  index = _mm_or_si128(index,
                       _mm_and_si128(_mm_cmpgt_epi8(simd::All(26), digits), simd::All(13)));
  const __m128i offsets = simd::Load(reinterpret_cast<const uint8_t*>(EncodeOffsetTable));
  return _mm_add_epi8(digits, _mm_shuffle_epi8(offsets, index));
}

ZED_AVX2 __m256i EncodeLanes256(__m256i x) {
  const __m256i in =
      _mm256_shuffle_epi8(x, _mm256_setr_epi8(1, 0, 2, 1, 4, 3, 5, 4, 7, 6, 8, 7, 10, 9, 11, 10,  //
                                              1, 0, 2, 1, 4, 3, 5, 4, 7, 6, 8, 7, 10, 9, 11, 10));
  const __m256i d0_d2 = _mm256_mulhi_epu16(_mm256_and_si256(in, _mm256_set1_epi32(0x0FC0FC00)),
                                           _mm256_set1_epi32(0x04000040));
  const __m256i d1_d3 = _mm256_mullo_epi16(_mm256_and_si256(in, _mm256_set1_epi32(0x003F03F0)),
                                           _mm256_set1_epi32(0x01000010));
  const __m256i digits = _mm256_or_si256(d0_d2, d1_d3);
  __m256i index = _mm256_subs_epu8(digits, _mm256_set1_epi8(51));
  index = _mm256_or_si256(index, _mm256_and_si256(_mm256_cmpgt_epi8(_mm256_set1_epi8(26), digits),
                                                  _mm256_set1_epi8(13)));
  const __m256i offsets = _mm256_broadcastsi128_si256(
      simd::Load(reinterpret_cast<const uint8_t*>(EncodeOffsetTable)));
  return _mm256_add_epi8(digits, _mm256_shuffle_epi8(offsets, index));
}

// Twelve bytes per block; the load takes sixteen.
ZED_SSSE3 void EncodeBlocksSsse3(const uint8_t* in, size_t count,
                                                        WorkBuffer& out) {
  for (size_t k = 0; k < count; ++k, in += 12) {
    const __m128i x = simd::Load(in);
    uint8_t text[16];
    simd::Store(EncodeLane128(x), text);
    out.Put(text);
  }
}

// Twenty-four bytes per block, twelve in each lane; the second lane's load ends 28 bytes in.
ZED_AVX2 void EncodeBlocksAvx2(const uint8_t* in, size_t count,
                                                      WorkBuffer& out) {
  for (size_t k = 0; k < count; ++k, in += 24) {
    const __m128i low = simd::Load(in);
    const __m128i high = simd::Load(in + 12);
    const __m256i x = _mm256_inserti128_si256(_mm256_castsi128_si256(low), high, 1);
    uint8_t text[32];
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(text), EncodeLanes256(x));
    out.Put(text);
  }
}

constexpr EncodeKernel kSsse3 = {12, 16, EncodeBlocksSsse3};
constexpr EncodeKernel kAvx2 = {24, 28, EncodeBlocksAvx2};

bool EncodeWith(const EncodeKernel& kernel, ByteView in, WorkBuffer& out) {
  const size_t n = in.size();
  const size_t groups_per_block = kernel.block / kGroupBytes;
  size_t i = 0;
  while (n - i >= kernel.load) {
    const std::optional<uint32_t> stretch = out.BeginStretch(kBase64EncodeReserve);
    if (!stretch) return false;
    const size_t groups = *stretch / kGroupChars + 1;
    const size_t blocks =
        std::min(groups / groups_per_block, (n - i - kernel.load) / kernel.block + 1);
    if (blocks == 0) {
      if (!Base64EncodePlain(in.subspan(i, kGroupBytes), out)) return false;
      i += kGroupBytes;
      continue;
    }
    kernel.encode(in.data() + i, blocks, out);
    i += blocks * kernel.block;
  }
  return Base64EncodePlain(in.subspan(i), out);
}

}  // namespace

ZED_SSSE3 bool Base64EncodeSsse3(ByteView in, WorkBuffer& out) { return EncodeWith(kSsse3, in, out); }
ZED_AVX2 bool Base64EncodeAvx2(ByteView in, WorkBuffer& out) { return EncodeWith(kAvx2, in, out); }

}  // namespace zed
