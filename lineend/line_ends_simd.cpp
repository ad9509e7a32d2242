// ConvertLineEnds sixteen bytes at a time, with the growth checks made once per stretch: the
// output of a stretch is built on the stack and put into the work buffer at once.
//
// Which bytes change the length decides the shape of the block steps:
// - CR and LF: a lone CR or LF becomes one byte, so only the LF of a CR LF pair goes (the pair
//   becomes its first byte). Every break is rewritten in place (CR and LF differ by 0x07, so one
//   masked XOR turns one into the other), and each LF that follows a CR is dropped.
// - CR LF: a pair stays as it is, so only a lone CR or LF grows: an LF goes in after a lone CR,
//   and a CR before a lone LF (each written as CR LF in its place).
// The blocks lie at fixed places, one after the other, so the next load never waits for what
// the last one found; the few bytes a block gives or takes are handled per break, by writing
// the rest of the block again from the input one place further on. Whether a CR ends the block
// before and whether an LF follows the block are read from the input, one place before and one
// place after the block.
#include <cstddef>
#include <cstdint>

#include "frame/simd.h"
#include "frame/stretch.h"
#include "lineend/line_ends.h"
#include "lineend/twins.h"

namespace zed {
namespace {

constexpr uint8_t kCr = 0x0D;
constexpr uint8_t kLf = 0x0A;
static_assert((kCr ^ kLf) == 0x07);

// A block step reads the byte before it and, from its first byte, at most this many bytes: its
// 16 and, past a break (or past the block, where a break is made whether there is one or not),
// 16 more from one place further on.
constexpr size_t kBlockReads = 33;
// Where the last unit of a block step starts, at most, past the step's first output byte: for
// CR and LF output never outruns input; for CR LF each of the first 15 bytes may grow by one.
constexpr uint32_t kShrinkingLastStart = 15;
constexpr uint32_t kGrowingLastStart = 30;
// What a block step or unit that starts within a stretch writes beyond it: a growing step at
// most 48 bytes from its start, 18 past where its last unit starts; a shrinking one 32, 17 past.
static_assert(stretch::kArrayBytes - stretch::kBytes >= 18);

// Where a stretch stands: the next input byte and where its output goes.
struct Cursor {
  const uint8_t* from;
  uint8_t* to;
};

// The bounds of the block steps of one stretch: a step may start while `from` is before
// `from_stop` (what it reads lies inside the input) and `to` is before `to_stop` (each unit it
// writes starts where the plain loop would not grow the buffer before it). A step never stops
// inside a pair, so `from` is always on a unit.
struct BlockBounds {
  const uint8_t* from_stop;
  uint8_t* to_stop;
};

// Each LF (for the style CR) or CR (for LF) of `x` as the other break byte.
ZED_SSE2 inline __m128i RewriteBreaks(__m128i x, __m128i other) {
  return _mm_xor_si128(x, _mm_and_si128(_mm_cmpeq_epi8(x, other), simd::All(kCr ^ kLf)));
}

// Drops the LF at `k` of the block at `from`, whose output starts at `to` (less one place for
// each LF dropped before it): the bytes after it are written again one place further down.
ZED_SSE2 inline void DropLfAt(unsigned k, const uint8_t* from, uint8_t* to, __m128i other) {
  simd::Store(RewriteBreaks(simd::Load(from + k + 1), other), to + k);
}

// Writes the lone break at `k` of the block at `from`, whose output starts at `to` (one place
// further on for each break widened before it), as CR LF, and the bytes after it one place up.
ZED_SSE2 inline void WidenAt(unsigned k, const uint8_t* from, uint8_t* to) {
  to[k] = kCr;
  to[k + 1] = kLf;
  simd::Store(simd::Load(from + k + 1), to + k + 2);
}

// How often the breaks that change the length come, as the last stretch saw them. Where they are
// rare, a block without one is written by one store and the branch past them is well
// predicted. Where nearly every line has one, that branch would be missed at each, so the first
// of each block is made without a branch: a block without one makes it past its end, where the
// next block writes.
enum class Changes { kRare, kFrequent };

// Block steps for the styles CR and LF: every break becomes `brk`, and each LF after a CR is
// dropped. The byte before `c.from` is inside the input (the caller takes the first unit). Kept
// out of line, as is CopyBlocksSse2, so that its loop has the registers to itself: inlined into
// the stretch loop, its bounds were kept on the stack and read again at every block.
template <Changes kChanges>
[[gnu::noinline]] ZED_SSE2 Cursor RewriteBlocksSse2(Cursor c, BlockBounds b, uint8_t brk) {
  const __m128i other = simd::All(brk == kCr ? kLf : kCr);
  while (c.from < b.from_stop && c.to < b.to_stop) {
    const __m128i x = simd::Load(c.from);
    simd::Store(RewriteBreaks(x, other), c.to);
    const __m128i pair_ends = _mm_and_si128(simd::Equal(x, kLf), simd::Equal(simd::Load(c.from - 1), kCr));
    unsigned drops = simd::Bits(pair_ends);
    uint8_t* to = c.to;
    if constexpr (kChanges == Changes::kFrequent) {
      DropLfAt(static_cast<unsigned>(__builtin_ctz(drops | 0x10000u)), c.from, to, other);
      to -= drops != 0;
      drops &= drops - 1;
    }
    while (drops != 0) {
      DropLfAt(static_cast<unsigned>(__builtin_ctz(drops)), c.from, to, other);
      --to;
      drops &= drops - 1;
    }
    c.to = to + 16;
    c.from += 16;
  }
  // A pair that the last block cut: its CR is written, and its LF goes with it. (Where no
  // block ran, `c.from` is on a unit, which never falls inside a pair.)
  if (c.from[-1] == kCr && c.from[0] == kLf) ++c.from;
  return c;
}

// Block steps for the style CR LF: bytes are copied as they are, pairs included, and each CR
// not followed by LF and each LF not preceded by CR is written as CR LF. The byte before
// `c.from` is inside the input (the caller takes the first unit).
template <Changes kChanges>
[[gnu::noinline]] ZED_SSE2 Cursor CopyBlocksSse2(Cursor c, BlockBounds b) {
  while (c.from < b.from_stop && c.to < b.to_stop) {
    const __m128i x = simd::Load(c.from);
    simd::Store(x, c.to);
    const __m128i lone_crs = _mm_andnot_si128(simd::Equal(simd::Load(c.from + 1), kLf), simd::Equal(x, kCr));
    const __m128i lone_lfs = _mm_andnot_si128(simd::Equal(simd::Load(c.from - 1), kCr), simd::Equal(x, kLf));
    unsigned lone = simd::Bits(_mm_or_si128(lone_crs, lone_lfs));
    uint8_t* to = c.to;
    if constexpr (kChanges == Changes::kFrequent) {
      WidenAt(static_cast<unsigned>(__builtin_ctz(lone | 0x10000u)), c.from, to);
      to += lone != 0;
      lone &= lone - 1;
    }
    while (lone != 0) {
      WidenAt(static_cast<unsigned>(__builtin_ctz(lone)), c.from, to);
      ++to;
      lone &= lone - 1;
    }
    c.to = to + 16;
    c.from += 16;
  }
  // A pair that the last block cut: its CR is written, its LF follows. (Where no block ran,
  // `c.from` is on a unit, which never falls inside a pair.)
  if (c.from[-1] == kCr && c.from[0] == kLf) {
    *c.to++ = kLf;
    ++c.from;
  }
  return c;
}

// One unit as the plain loop makes it: a byte other than CR and LF as it is, a break as `brk`.
inline void ConvertUnit(Cursor& c, const uint8_t* end, const uint8_t (&brk)[2], uint32_t brk_size) {
  const uint8_t x = *c.from;
  if (x != kCr && x != kLf) {
    *c.to++ = x;
    ++c.from;
    return;
  }
  c.to[0] = brk[0];
  c.to[1] = brk[1];
  c.to += brk_size;
  // A CR that is the last byte is a lone CR: the pair test never looks past the end.
  c.from += (x == kCr && end - c.from >= 2 && c.from[1] == kLf) ? 2 : 1;
}

// A stretch in which at least one break in this many bytes changed the length is followed by one
// that makes the first change of each block without a branch. (Measured on LF text made CR LF:
// the branch-free way is the faster one up to lines of about 200 bytes.)
constexpr size_t kFrequentChangeEvery = 256;

ZED_SSE2 Cursor RunBlocks(LineBreakStyle style, Changes changes, Cursor c, BlockBounds b, uint8_t brk) {
  if (style == LineBreakStyle::kCrLf) {
    return changes == Changes::kFrequent ? CopyBlocksSse2<Changes::kFrequent>(c, b)
                                         : CopyBlocksSse2<Changes::kRare>(c, b);
  }
  return changes == Changes::kFrequent ? RewriteBlocksSse2<Changes::kFrequent>(c, b, brk)
                                       : RewriteBlocksSse2<Changes::kRare>(c, b, brk);
}

}  // namespace

ZED_SSE2 bool ConvertLineEndsSse2(ByteView in, LineBreakStyle style, WorkBuffer& out) {
  const uint8_t* const end = in.data() + in.size();
  const uint8_t brk[2] = {style == LineBreakStyle::kLf ? kLf : kCr, kLf};
  const uint32_t brk_size = style == LineBreakStyle::kCrLf ? 2 : 1;
  // Block steps need what they read inside the input.
  const uint8_t* const from_stop =
      in.size() >= kBlockReads ? end - (kBlockReads - 1) : in.data();
  const uint32_t block_last_start =
      style == LineBreakStyle::kCrLf ? kGrowingLastStart : kShrinkingLastStart;
  Changes changes = Changes::kFrequent;
  uint8_t units[stretch::kArrayBytes];
  Cursor c{in.data(), units};
  while (c.from < end) {
    const ptrdiff_t last = stretch::Begin(out, kLineEndReserve);
    if (last < 0) return false;
    const auto last_start = static_cast<uint32_t>(last);
    c.to = units;
    const uint8_t* const stretch_from = c.from;
    // Block steps look at the byte before them, so the first unit of the input is made here.
    if (c.from == in.data()) ConvertUnit(c, end, brk, brk_size);
    if (c.from < from_stop && last_start >= block_last_start) {
      const BlockBounds bounds{from_stop, units + (last_start - block_last_start) + 1};
      c = RunBlocks(style, changes, c, bounds, brk[0]);
    }
    // The units that no block step could take: the input's last bytes, and those just before
    // the buffer's next growth.
    uint8_t* const to_last = units + last_start;
    while (c.from < end && c.to <= to_last) ConvertUnit(c, end, brk, brk_size);
    const size_t taken = static_cast<size_t>(c.from - stretch_from);
    const size_t written = static_cast<size_t>(c.to - units);
    const size_t changed = written > taken ? written - taken : taken - written;
    changes = changed * kFrequentChangeEvery >= taken ? Changes::kFrequent : Changes::kRare;
    out.Put(units, static_cast<uint32_t>(written));
  }
  return true;
}

}  // namespace zed
