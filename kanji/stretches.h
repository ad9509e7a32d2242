// Stretches of units in the fast twins: the loop that runs them between the growth checks the
// plain loop makes (frame/stretch.h), and where their units are written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "frame/bytes.h"
#include "frame/simd.h"
#include "frame/stretch.h"
#include "frame/work_buffer.h"
#include "kanji/ascii_run.h"

namespace zed {

// An array on the stack, written through a pointer with the same Put as the work buffer. So one
// unit is written by the same code in a plain loop (straight into the buffer, after its room
// check) and in a twin (into the stretch).
class StretchOut {
 public:
  // Writes from `w` on and moves `w` past what it wrote.
  explicit StretchOut(uint8_t*& w) noexcept : w_(w) {}

  void Put(uint8_t b) noexcept { *w_++ = b; }
  void Put(uint8_t a, uint8_t b) noexcept {
    w_[0] = a;
    w_[1] = b;
    w_ += 2;
  }
  template <uint32_t N>
  void Put(const uint8_t (&bytes)[N]) noexcept {
    std::memcpy(w_, bytes, N);
    w_ += N;
  }
  uint8_t*& At() noexcept { return w_; }

 private:
  uint8_t*& w_;
};

// What a twin's step found at the position it left.
enum class Next : uint8_t {
  kUnits,         // more units for the stretch
  kLongAsciiRun,  // a run of ASCII too long for the stack, copied straight from the input
};

// The loop of the JIS writers' and the Shift_JIS <-> EUC-JP twins (the readers' is written out
// in jis_reader.h): stretches, each a stack array handed to `out` in one Put, filled by
// `step(i, w, last)` while a unit may begin (w <= last) and input is left; the step converts one
// unit or a run of them from `i` into `w` (moving both) and says what follows.
// A run of ASCII that `scanner` passes ends the stretch and is copied by CopyAsciiRun, with the
// room check of each of its bytes. False when `out` could not grow. Always inlined into the twin,
// so that what the step shares with it (the JIS writers' mode) stays in registers: called, it
// cost the writers some 5% more instructions.
template <class Step>
ZED_SSE2 __attribute__((always_inline)) inline bool RunStretches(ByteView in, WorkBuffer& out, uint32_t reserve, AsciiScanner scanner, Step step) {
  uint8_t buffer[stretch::kArrayBytes];
  size_t i = 0;
  while (i < in.size()) {
    const ptrdiff_t last_start = stretch::Begin(out, reserve);
    if (last_start < 0) return false;
    uint8_t* w = buffer;
    const uint8_t* const last = buffer + last_start;
    bool long_ascii_run = false;
    while (w <= last && i < in.size()) {
      if (step(i, w, last) == Next::kLongAsciiRun) {
        long_ascii_run = true;
        break;
      }
    }
    out.Put(buffer, static_cast<uint32_t>(w - buffer));
    if (long_ascii_run && !CopyAsciiRun(in, i, scanner, reserve, out)) return false;
  }
  return true;
}

}  // namespace zed
