// Runs of ASCII bytes that a converter copies unchanged: found 16 bytes at a time, and copied
// many at a time while the work buffer grows exactly where it would grow for one byte per
// unit. SSE2 code (frame/simd.h).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "frame/bytes.h"
#include "frame/work_buffer.h"
#include "kanji/byte_classes.h"
#include "frame/simd.h"

namespace zed {

// Which ASCII bytes end a run, besides every byte from 0x80 on.
enum class AsciiStops : uint8_t {
  kNone,         // all of 0x00-0x7F pass: readers of Shift_JIS and EUC-JP
  kAtEsc,        // ESC may open a shift: detection
  kAtJisShifts,  // ESC, SO and SI may each begin a shift: the JIS readers
};

class AsciiScanner {
 public:
  constexpr explicit AsciiScanner(AsciiStops stops) : stops_(stops) {}

  constexpr bool Passes(uint8_t b) const {
    if (b >= 0x80) return false;
    switch (stops_) {
      case AsciiStops::kNone: return true;
      case AsciiStops::kAtEsc: return b != kEsc;
      case AsciiStops::kAtJisShifts: return b != kEsc && b != kSo && b != kSi;
    }
    return false;
  }

  // How many bytes at the start of `bytes` pass. Reads no byte outside `bytes`.
  ZED_SSE2 size_t RunLength(ByteView bytes) const {
    size_t k = 0;
    for (; bytes.size() - k >= 16; k += 16) {
      const unsigned stops = StopMask(simd::Load(bytes.data() + k));
      if (stops != 0) return k + static_cast<size_t>(__builtin_ctz(stops));
    }
    while (k < bytes.size() && Passes(bytes[k])) ++k;  // the last fewer than 16
    return k;
  }

  // The runs shorter than this stay in a stretch of units (CopyRun); the longer ones leave it
  // for CopyAsciiRun, which copies them straight from the input. Leaving and coming back costs
  // about what the blocks of a run of this length do.
  static constexpr size_t kStretchRunBytes = 64;

  // For a run inside a stretch of units: when the run at the start of `in` is shorter than
  // kStretchRunBytes, copies it to `out`, at most `max` bytes of it (max >= 1), and returns how
  // many it copied. It stores whole blocks of 16 bytes, each beginning within the first `max`
  // bytes of `out`, so `out` must have room for max + 15 bytes. 0 when the run is
  // kStretchRunBytes or longer or fewer than 16 bytes are left in `in`: the caller copies the
  // run with CopyAsciiRun. When fewer than 16 bytes are left after a part of the run, that part
  // is copied and the rest is left to the caller.
  ZED_SSE2 size_t CopyRun(ByteView in, uint8_t* out, size_t max) const {
    size_t k = 0;
    for (; k < kStretchRunBytes && in.size() - k >= 16; k += 16) {
      if (k >= max) return max;
      const __m128i v = simd::Load(in.data() + k);
      simd::Store(v, out + k);
      const unsigned stops = StopMask(v);
      if (stops != 0) return std::min(k + static_cast<size_t>(__builtin_ctz(stops)), max);
    }
    return k == kStretchRunBytes ? 0 : std::min(k, max);
  }

 private:
  // One bit per byte of `v` that stops a run. Each test leaves a stopping byte with its top
  // bit set, which movemask gathers; the bytes from 0x80 on have it already.
  ZED_SSE2 unsigned StopMask(__m128i v) const {
    __m128i stop = v;
    if (stops_ != AsciiStops::kNone) stop = _mm_or_si128(stop, _mm_cmpeq_epi8(v, simd::All(kEsc)));
    if (stops_ == AsciiStops::kAtJisShifts) {
      const __m128i low_bit_set = _mm_or_si128(v, simd::All(1));  // SO | 1 and SI | 1 are SI
      stop = _mm_or_si128(stop, _mm_cmpeq_epi8(low_bit_set, simd::All(kSi)));
    }
    return simd::Bits(stop);
  }

  AsciiStops stops_;
};

// Copies the run of passing bytes that begins at `pos` (the byte there passes), every byte one
// unit of `reserve`: the buffer grows before the byte at which it would grow one byte at a
// time, and only there. Leaves `pos` after the run; false when `out` could not grow.
ZED_SSE2 bool CopyAsciiRun(ByteView in, size_t& pos, AsciiScanner scanner, uint32_t reserve,
                           WorkBuffer& out) noexcept;

}  // namespace zed
