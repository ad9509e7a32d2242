// Shift_JIS <-> EUC-JP, fast: ASCII runs of 64 bytes or more copied whole, everything else in stretches of
// 16-byte blocks that mix ASCII and pairs (mixed_blocks.h), runs of half-width katakana up to
// a load at a time, the other units that change length and the last bytes of the input one
// at a time, as the plain loops take them.
#include <cstddef>
#include <cstdint>

#include "frame/simd.h"
#include "kanji/ascii_run.h"
#include "kanji/converters.h"
#include "kanji/mixed_blocks.h"
#include "kanji/sjis_euc_unit.h"
#include "kanji/stretches.h"
#include "kanji/twins.h"

namespace zed {
namespace {

// What a katakana run read and wrote.
struct Step {
  uint32_t read, written;
};

ZED_SSE2 inline Step SjisKanaRun(const uint8_t* in, uint8_t* w) {
  const unsigned kana = mixed_blocks::SjisKanaRun(in, w);
  return {kana, 2 * kana};
}

ZED_SSE2 inline Step EucKanaRun(const uint8_t* in, uint8_t* w) {
  const unsigned kana = mixed_blocks::EucKanaRun(in, w);
  return {2 * kana, kana};
}

// How far before the stretch's last place each step must begin so that every unit in it begins
// at or before that place, as the plain loop checks the room before it. A block: a unit may
// begin in its byte 15. A katakana run: 16 units of 2 bytes, or 8 of 1 (and its 32- or 16-byte
// store).
constexpr ptrdiff_t kBlockLead = 15;
constexpr ptrdiff_t kRunLead = 30;

// True when the 64 bytes at `i` are there and all ASCII: the start of a run worth copying
// whole. A shorter run stays in the blocks, which pass ASCII 16 bytes at a time anyway: leaving
// them for the run copy and coming back cost more than its blocks.
ZED_SSE2 inline bool AsciiRunAt(ByteView in, size_t i) {
  if (!HasBytes(in, i, 64)) return false;
  const uint8_t* const at = in.data() + i;
  const __m128i high = _mm_or_si128(_mm_or_si128(simd::Load(at), simd::Load(at + 16)),
                                    _mm_or_si128(simd::Load(at + 32), simd::Load(at + 48)));
  return simd::Bits(high) == 0;
}

using Block = mixed_blocks::Done (*)(const uint8_t* in, uint32_t carry, uint8_t* out);
using Run = Step (*)(const uint8_t* in, uint8_t* w);
using Unit = void (*)(ByteView in, size_t& i, StretchOut& out);

// The step both converters share, in stretches (RunStretches): blocks while they keep going,
// then a katakana run or a single unit. Each block or run is taken only while the stretch has
// its room left (see kBlockLead), so no unit in it needs a growth check; past that the stretch
// ends and the buffer grows exactly where the plain loop grows it, before the next unit.
//
// Blocks follow each other 16 bytes apart whatever they hold, a pair across two blocks being
// carried from one to the next, so that no block waits for the one before to be counted. When
// the blocks stop with a pair half written, the step goes back to its lead and writes the pair
// as one unit. `kReads` is how many bytes a block reads.
template <Block kBlock, size_t kReads, Run kRun, Unit kUnit>
ZED_SSE2 bool Convert(ByteView in, WorkBuffer& out) {
  constexpr AsciiScanner ascii(AsciiStops::kNone);
  const auto step = [in](size_t& i, uint8_t*& w, const uint8_t* last) ZED_SSE2 {
    uint32_t carry = 0;
    while (last - w >= kBlockLead && HasBytes(in, i, kReads)) {
      const __m128i v = simd::Load(in.data() + i);
      if ((simd::Bits(v) | carry) == 0) {
        // ASCII at a unit's start: a long run is copied whole, a shorter one block by block as
        // it is, which is what the block would store.
        if (AsciiRunAt(in, i)) break;
        simd::Store(v, w);
        i += 16;
        w += 16;
        continue;
      }
      const mixed_blocks::Done done = kBlock(in.data() + i, carry, w);
      i += done.length;
      w += done.length;
      carry = done.carry;
      if (done.length != 16) break;  // a unit that changes length
    }
    if (carry != 0) {  // back to the lead of the pair across the last block's end
      --i;
      --w;
    }
    if (i == in.size() || w > last) return Next::kUnits;
    if (AsciiRunAt(in, i)) return Next::kLongAsciiRun;
    if (last - w >= kRunLead && HasBytes(in, i, 16)) {
      const Step run = kRun(in.data() + i, w);
      if (run.read != 0) {
        i += run.read;
        w += run.written;
        return Next::kUnits;
      }
    }
    StretchOut stretch_out(w);
    kUnit(in, i, stretch_out);
    return Next::kUnits;
  };
  return RunStretches(in, out, kSjisEucReserve, ascii, step);
}

}  // namespace

ZED_SSE2 bool SjisToEucSse2(ByteView in, WorkBuffer& out) {
  return Convert<mixed_blocks::SjisToEucBlock, 17, SjisKanaRun, SjisToEucUnit<StretchOut>>(in, out);
}

ZED_SSE2 bool EucToSjisSse2(ByteView in, WorkBuffer& out) {
  return Convert<mixed_blocks::EucToSjisBlock, 16, EucKanaRun, EucToSjisUnit<StretchOut>>(in, out);
}

}  // namespace zed
