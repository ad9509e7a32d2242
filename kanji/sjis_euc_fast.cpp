// Shift_JIS <-> EUC-JP, fast: long ASCII runs copied whole, everything else in batches of
// 16-byte blocks that mix ASCII and pairs (mixed_blocks.h), runs of half-width katakana up to
// a load at a time, the other units that change length and the last bytes of the input one
// at a time.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "kanji/ascii_run.h"
#include "kanji/byte_classes.h"
#include "kanji/converters.h"
#include "kanji/encoding.h"
#include "kanji/fast_converters.h"
#include "kanji/mixed_blocks.h"
#include "kanji/sse2.h"

namespace zed::fast {
namespace {

// What one unit read and wrote.
struct Step {
  uint32_t read, written;
};

// One unit as the plain loop converts it, written at `w`.
ZED_SSE2 inline Step SjisToEucUnit(ByteView in, size_t i, uint8_t* w) {
  const uint8_t b = in[i];
  if (IsSjisLead(b) && HasBytes(in, i, 2)) {
    const JisPair p = SjisToJisPair(b, in[i + 1]);
    w[0] = EucByte(p.row);
    w[1] = EucByte(p.cell);
    return {2, 2};
  }
  if (IsHalfWidthKana(b)) {
    w[0] = kSs2;
    w[1] = b;
    return {1, 2};
  }
  w[0] = b;
  return {1, 1};
}

ZED_SSE2 inline Step EucToSjisUnit(ByteView in, size_t i, uint8_t* w) {
  const uint8_t b = in[i];
  if (IsEucLead(b) && HasBytes(in, i, 2)) {
    const SjisPair p = JisToSjisPair(b - 0x80, in[i + 1] - 0x80);
    w[0] = p.lead;
    w[1] = p.trail;
    return {2, 2};
  }
  if (b == kSs2 && HasBytes(in, i, 2)) {
    w[0] = in[i + 1];
    return {2, 1};
  }
  if (b == kSs3 && HasBytes(in, i, 3)) {
    w[0] = 0x2E;
    w[1] = 0x2E;
    return {3, 2};
  }
  w[0] = b;
  return {1, 1};
}

// Runs of katakana, as steps: how many bytes they read and wrote.
ZED_SSE2 inline Step SjisKanaRun(const uint8_t* in, uint8_t* w) {
  const unsigned kana = mixed_blocks::SjisKanaRun(in, w);
  return {kana, 2 * kana};
}

ZED_SSE2 inline Step EucKanaRun(const uint8_t* in, uint8_t* w) {
  const unsigned kana = mixed_blocks::EucKanaRun(in, w);
  return {2 * kana, kana};
}

// The most bytes one batch holds: about one growth step of the work buffer, so a batch mostly
// ends where the buffer has to grow.
constexpr uint32_t kBatchBytes = 1024;

// The room each step needs in a batch so that every unit in it finds kSjisEucReserve bytes
// before it, as the plain loop checks. A block: a unit may begin in its byte 15. A katakana
// run: 16 units of 2 bytes, or 8 of 1 (and its 32- or 16-byte store).
constexpr ptrdiff_t kUnitRoom = kSjisEucReserve;
constexpr ptrdiff_t kBlockRoom = 15 + kSjisEucReserve;
constexpr ptrdiff_t kRunRoom = 32;

// True when the 16 bytes at `i` are there and all ASCII: the start of a run worth copying whole.
ZED_SSE2 inline bool AsciiBlockAt(ByteView in, size_t i) {
  return HasBytes(in, i, 16) && mixed_blocks::bytes::Bits(mixed_blocks::bytes::Load(in.data() + i)) == 0;
}

using Block = mixed_blocks::Done (*)(const uint8_t* in, uint32_t carry, uint8_t* out);
using Run = Step (*)(const uint8_t* in, uint8_t* w);
using Unit = Step (*)(ByteView in, size_t i, uint8_t* w);

// The loop both converters share: a batch, at most the room left in the work buffer, filled
// with blocks while they keep going, then a katakana run or a single unit, and blocks again.
// Each step runs only while the batch has its room left (see kBlockRoom), so no unit in it needs
// a growth check; past that the batch ends and the buffer grows exactly where the plain loop
// grows it, before the next unit.
//
// Blocks follow each other 16 bytes apart whatever they hold, a pair across two blocks being
// carried from one to the next, so that no block waits for the one before to be counted. When
// the blocks stop with a pair half written, the loop steps back to its lead and writes the pair
// as one unit. `kReads` is how many bytes a block reads.
template <Block kBlock, size_t kReads, Run kRun, Unit kUnit>
ZED_SSE2 bool Convert(ByteView in, WorkBuffer& out) {
  constexpr AsciiScanner ascii(AsciiStops::kNone);
  size_t i = 0;
  while (i < in.size()) {
    if (AsciiBlockAt(in, i)) {
      if (!CopyAsciiRun(in, i, ascii, kSjisEucReserve, out)) return false;
      continue;
    }
    if (!out.BeginStretch(kSjisEucReserve)) return false;  // the whole room may now be written
    uint8_t batch[kBatchBytes];
    uint8_t* w = batch;
    const uint8_t* const end = batch + std::min(out.Room(), kBatchBytes);
    while (i < in.size() && end - w >= kUnitRoom) {
      uint32_t carry = 0;
      while (end - w >= kBlockRoom && HasBytes(in, i, kReads)) {
        const uint32_t high_bytes = mixed_blocks::bytes::Bits(mixed_blocks::bytes::Load(in.data() + i));
        if ((high_bytes | carry) == 0) break;  // ASCII at a unit's start: copied whole as a run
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
      if (i == in.size() || end - w < kUnitRoom || AsciiBlockAt(in, i)) break;
      if (end - w >= kRunRoom && HasBytes(in, i, 16)) {
        const Step run = kRun(in.data() + i, w);
        if (run.read != 0) {
          i += run.read;
          w += run.written;
          continue;
        }
      }
      const Step step = kUnit(in, i, w);
      i += step.read;
      w += step.written;
    }
    out.Put(batch, static_cast<uint32_t>(w - batch));
  }
  return true;
}

}  // namespace

ZED_SSE2 bool SjisToEuc(ByteView in, WorkBuffer& out) {
  return Convert<mixed_blocks::SjisToEucBlock, 17, SjisKanaRun, SjisToEucUnit>(in, out);
}

ZED_SSE2 bool EucToSjis(ByteView in, WorkBuffer& out) {
  return Convert<mixed_blocks::EucToSjisBlock, 16, EucKanaRun, EucToSjisUnit>(in, out);
}

}  // namespace zed::fast
