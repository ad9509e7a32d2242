// ConvertLineEnds sixteen bytes at a time, with the growth checks made once per stretch. The
// block steps write straight into the work buffer, so the text between breaks is copied once;
// only the last bytes of a stretch, where a block's stores would pass the room, are built on
// the stack and put into the buffer.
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
#include <algorithm>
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

// A block step takes one block of 16 bytes or, where it writes straight into the work buffer
// and there is room, a pair of blocks at once: their breaks are found in one mask, so the work
// of a step (the first change made without a branch, the loop, the bounds) is shared by 32 bytes.
// What a step of `n` blocks (16n bytes) reads and writes, counted from its first byte and its
// first output byte:
// - it reads the byte before it and at most 32n + 1 bytes: its own and, past a break (or past
//   the step, where a break is made whether there is one or not), 16n more from one place on;
constexpr size_t BlockReads(size_t n) { return 32 * n + 1; }
// - its last unit starts at most 16n - 1 bytes on when output never outruns input (CR and LF),
//   and 32n - 2 for CR LF, where each of the bytes before it may grow by one;
constexpr uint32_t ShrinkingLastStart(uint32_t n) { return 16 * n - 1; }
constexpr uint32_t GrowingLastStart(uint32_t n) { return 32 * n - 2; }
// - it stores at most 32n bytes (CR and LF) or 48n (CR LF), which for one block is 17 and 18
//   past where its last unit starts: a stretch on the stack, whose steps are single blocks, has
//   that much beyond its last unit.
constexpr uint32_t ShrinkingWrites(uint32_t n) { return 32 * n; }
constexpr uint32_t GrowingWrites(uint32_t n) { return 48 * n; }
static_assert(stretch::kArrayBytes - stretch::kBytes >= GrowingWrites(1) - GrowingLastStart(1));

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

// Drops the LF at `k` of the step of `n` blocks at `from`, whose output starts at `to` (less
// one place for each LF dropped before it): the bytes after it are written again one place
// further down.
template <int kN>
ZED_SSE2 inline void DropLfAt(unsigned k, const uint8_t* from, uint8_t* to, __m128i other) {
  for (int j = 0; j < kN; ++j)
    simd::Store(RewriteBreaks(simd::Load(from + k + 1 + 16 * j), other), to + k + 16 * j);
}

// Writes the lone break at `k` of the step of `n` blocks at `from`, whose output starts at `to`
// (one place further on for each break widened before it), as CR LF, and the bytes after it
// one place up.
template <int kN>
ZED_SSE2 inline void WidenAt(unsigned k, const uint8_t* from, uint8_t* to) {
  to[k] = kCr;
  to[k + 1] = kLf;
  for (int j = 0; j < kN; ++j) simd::Store(simd::Load(from + k + 1 + 16 * j), to + k + 2 + 16 * j);
}

// How often the breaks that change the length come, as the last stretch saw them. Where they are
// rare, a step without one is written by its plain stores and the branch past them is well
// predicted. Where nearly every line has one, that branch would be missed at each, so the first
// of each step is made without a branch: a step without one makes it just past its end, where
// the next step writes.
enum class Changes { kRare, kFrequent };

// The first change of a step of `n` blocks, or its end where it has none, without a branch:
// for two blocks the end is bit 32, which a 32-bit mask lacks, so bit 31 stands in for it and
// one is added where no bit was set.
template <int kN>
inline unsigned FirstOrEnd(uint32_t changes) {
  static_assert(kN == 1 || kN == 2);
  if constexpr (kN == 1) return static_cast<unsigned>(__builtin_ctz(changes | 0x10000u));
  return static_cast<unsigned>(__builtin_ctz(changes | 0x80000000u)) + (changes == 0);
}

// Block steps for the styles CR and LF: every break becomes `brk`, and each LF after a CR is
// dropped. The byte before `c.from` is inside the input (the caller takes the first unit). Kept
// out of line, as is CopyBlocksSse2, so that its loop has the registers to itself: inlined into
// the stretch loop, its bounds were kept on the stack and read again at every block.
template <int kN, Changes kChanges>
[[gnu::noinline]] ZED_SSE2 Cursor RewriteBlocksSse2(Cursor c, BlockBounds b, uint8_t brk) {
  const __m128i other = simd::All(brk == kCr ? kLf : kCr);
  while (c.from < b.from_stop && c.to < b.to_stop) {
    uint32_t drops = 0;
    for (int j = 0; j < kN; ++j) {
      const uint8_t* const from = c.from + 16 * j;
      const __m128i x = simd::Load(from);
      simd::Store(RewriteBreaks(x, other), c.to + 16 * j);
      const __m128i pair_ends = _mm_and_si128(simd::Equal(x, kLf), simd::Equal(simd::Load(from - 1), kCr));
      drops |= simd::Bits(pair_ends) << (16 * j);
    }
    uint8_t* to = c.to;
    if constexpr (kChanges == Changes::kFrequent) {
      DropLfAt<kN>(FirstOrEnd<kN>(drops), c.from, to, other);
      to -= drops != 0;
      drops &= drops - 1;
    }
    while (drops != 0) {
      DropLfAt<kN>(static_cast<unsigned>(__builtin_ctz(drops)), c.from, to, other);
      --to;
      drops &= drops - 1;
    }
    c.to = to + 16 * kN;
    c.from += 16 * kN;
  }
  // A pair that the last step cut: its CR is written, and its LF goes with it. (Where no
  // step ran, `c.from` is on a unit, which never falls inside a pair.)
  if (c.from[-1] == kCr && c.from[0] == kLf) ++c.from;
  return c;
}

// Block steps for the style CR LF: bytes are copied as they are, pairs included, and each CR
// not followed by LF and each LF not preceded by CR is written as CR LF. The byte before
// `c.from` is inside the input (the caller takes the first unit).
template <int kN, Changes kChanges>
[[gnu::noinline]] ZED_SSE2 Cursor CopyBlocksSse2(Cursor c, BlockBounds b) {
  while (c.from < b.from_stop && c.to < b.to_stop) {
    uint32_t lone = 0;
    for (int j = 0; j < kN; ++j) {
      const uint8_t* const from = c.from + 16 * j;
      const __m128i x = simd::Load(from);
      simd::Store(x, c.to + 16 * j);
      const __m128i lone_crs = _mm_andnot_si128(simd::Equal(simd::Load(from + 1), kLf), simd::Equal(x, kCr));
      const __m128i lone_lfs = _mm_andnot_si128(simd::Equal(simd::Load(from - 1), kCr), simd::Equal(x, kLf));
      lone |= simd::Bits(_mm_or_si128(lone_crs, lone_lfs)) << (16 * j);
    }
    uint8_t* to = c.to;
    if constexpr (kChanges == Changes::kFrequent) {
      WidenAt<kN>(FirstOrEnd<kN>(lone), c.from, to);
      to += lone != 0;
      lone &= lone - 1;
    }
    while (lone != 0) {
      WidenAt<kN>(static_cast<unsigned>(__builtin_ctz(lone)), c.from, to);
      ++to;
      lone &= lone - 1;
    }
    c.to = to + 16 * kN;
    c.from += 16 * kN;
  }
  // A pair that the last step cut: its CR is written, its LF follows. (Where no step ran,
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

template <int kN>
ZED_SSE2 Cursor RunBlocks(LineBreakStyle style, Changes changes, Cursor c, BlockBounds b, uint8_t brk) {
  if (style == LineBreakStyle::kCrLf) {
    return changes == Changes::kFrequent ? CopyBlocksSse2<kN, Changes::kFrequent>(c, b)
                                         : CopyBlocksSse2<kN, Changes::kRare>(c, b);
  }
  return changes == Changes::kFrequent ? RewriteBlocksSse2<kN, Changes::kFrequent>(c, b, brk)
                                       : RewriteBlocksSse2<kN, Changes::kRare>(c, b, brk);
}

// The input's bound for block steps of `n` blocks: what a step that starts before it reads lies
// inside the input.
inline const uint8_t* FromStop(ByteView in, size_t n) {
  return in.size() >= BlockReads(n) ? in.data() + in.size() - (BlockReads(n) - 1) : in.data();
}

// Where block steps of `n` blocks may start in a stretch whose last unit begins at most
// `last_start` bytes on: each unit a step writes begins by then, and (`direct`) every byte it
// stores is one the stretch writes again, if not now, then before it ends. Nothing where no
// step fits.
struct StepLimit {
  bool fits;
  uint32_t last_step;
};
inline StepLimit StepsUpTo(bool growing, uint32_t n, uint32_t last_start, bool direct) {
  const uint32_t step_last = growing ? GrowingLastStart(n) : ShrinkingLastStart(n);
  const uint32_t writes = growing ? GrowingWrites(n) : ShrinkingWrites(n);
  if (last_start < step_last || (direct && last_start + 1 < writes)) return {false, 0};
  const uint32_t by_units = last_start - step_last;
  return {true, direct ? std::min(by_units, last_start + 1 - writes) : by_units};
}

}  // namespace

ZED_SSE2 bool ConvertLineEndsSse2(ByteView in, LineBreakStyle style, WorkBuffer& out) {
  const uint8_t* const end = in.data() + in.size();
  const uint8_t brk[2] = {style == LineBreakStyle::kLf ? kLf : kCr, kLf};
  const uint32_t brk_size = style == LineBreakStyle::kCrLf ? 2 : 1;
  const bool growing = style == LineBreakStyle::kCrLf;
  const uint8_t* const from_stop_1 = FromStop(in, 1);
  const uint8_t* const from_stop_2 = FromStop(in, 2);
  Changes changes = Changes::kFrequent;
  uint8_t units[stretch::kArrayBytes];
  Cursor c{in.data(), units};
  while (c.from < end) {
    const ptrdiff_t last = stretch::Begin(out, kLineEndReserve);
    if (last < 0) return false;
    const auto last_start = static_cast<uint32_t>(last);
    const uint8_t* const stretch_from = c.from;
    // First the block steps that write straight into the buffer, two blocks at a time while
    // there is room, then one: those whose every store ends where the stretch surely writes
    // again (it writes at least up to last_start + 1), so the block holds no stray byte when
    // it next grows.
    uint8_t* const direct = out.Tail();
    c.to = direct;
    // Block steps look at the byte before them, so the first unit of the input is made here.
    if (c.from == in.data()) ConvertUnit(c, end, brk, brk_size);
    if (const StepLimit two = StepsUpTo(growing, 2, last_start, true); two.fits && c.from < from_stop_2)
      c = RunBlocks<2>(style, changes, c, BlockBounds{from_stop_2, direct + two.last_step + 1}, brk[0]);
    if (const StepLimit one = StepsUpTo(growing, 1, last_start, true); one.fits && c.from < from_stop_1)
      c = RunBlocks<1>(style, changes, c, BlockBounds{from_stop_1, direct + one.last_step + 1}, brk[0]);
    const auto written_direct = static_cast<uint32_t>(c.to - direct);
    out.Commit(written_direct);
    // The rest of the stretch on the stack: the block steps that would store past it, the
    // input's last bytes and those just before the buffer's next growth, one unit at a time.
    size_t written = written_direct;
    if (written_direct <= last_start) {
      const uint32_t rest_last = last_start - written_direct;
      c.to = units;
      if (const StepLimit one = StepsUpTo(growing, 1, rest_last, false); one.fits && c.from < from_stop_1)
        c = RunBlocks<1>(style, changes, c, BlockBounds{from_stop_1, units + one.last_step + 1}, brk[0]);
      uint8_t* const to_last = units + rest_last;
      while (c.from < end && c.to <= to_last) ConvertUnit(c, end, brk, brk_size);
      const auto written_rest = static_cast<uint32_t>(c.to - units);
      out.Put(units, written_rest);
      written += written_rest;
    }
    const size_t taken = static_cast<size_t>(c.from - stretch_from);
    const size_t changed = written > taken ? written - taken : taken - written;
    changes = changed * kFrequentChangeEvery >= taken ? Changes::kFrequent : Changes::kRare;
  }
  return true;
}

}  // namespace zed
