// Reading JIS text, for the two converters that read it (JisToSjis, JisToEuc): the one step
// that reads a unit (a shift, or a character of the current mode), the plain loop around it and
// the fast loop, each given a target that says what the characters become.
//
// A target has
//   kReserve                      the most bytes one unit writes;
//   Kana(b, out)                  writes the character of byte b in mode HKANA;
//   X0208(row, cell, out)         the JIS X 0208 character of two bytes as read;
//   X0212(row, cell, out)         the JIS X 0212 character;
// and for the fast loop
//   PairRun(in, out, max_pairs)   a run of mode X0208 (pair_blocks.h);
//   KanaRun(in, out, max_units)   a run of mode HKANA (kana_runs.h), kKanaBytes written a unit.
// `out` is the work buffer in the plain loop and the stretch (StretchOut) in the fast one.
#pragma once

#include <cstddef>
#include <cstdint>

#include "frame/bytes.h"
#include "frame/simd.h"
#include "frame/stretch.h"
#include "frame/work_buffer.h"
#include "kanji/ascii_run.h"
#include "kanji/byte_classes.h"
#include "kanji/converters.h"
#include "kanji/encoding.h"
#include "kanji/kana_runs.h"
#include "kanji/pair_blocks.h"
#include "kanji/stretches.h"

namespace zed::jis_reader {

struct ToSjis {
  static constexpr uint32_t kReserve = kJisToSjisReserve;
  template <class Out>
  static void Kana(uint8_t b, Out& out) {
    out.Put(static_cast<uint8_t>(b + 0x80));
  }
  template <class Out>
  static void X0208(uint8_t row, uint8_t cell, Out& out) {
    const SjisPair p = JisToSjisPair(row, cell);
    out.Put(p.lead, p.trail);
  }
  template <class Out>
  static void X0212(uint8_t, uint8_t, Out& out) {
    out.Put(0x2E, 0x2E);  // ".": JIS X 0212 has no Shift_JIS form
  }

  static constexpr size_t kKanaBytes = 1;
  static constexpr auto PairRun = pair_blocks::JisToSjis;
  static constexpr auto KanaRun = kana_runs::JisToSjis;
};

struct ToEuc {
  static constexpr uint32_t kReserve = kJisToEucReserve;
  template <class Out>
  static void Kana(uint8_t b, Out& out) {
    out.Put(kSs2, High(b));
  }
  template <class Out>
  static void X0208(uint8_t row, uint8_t cell, Out& out) {
    out.Put(High(row), High(cell));
  }
  template <class Out>
  static void X0212(uint8_t row, uint8_t cell, Out& out) {
    out.Put(kSs3);
    out.Put(High(row), High(cell));
  }

  static constexpr size_t kKanaBytes = 2;
  static constexpr auto PairRun = pair_blocks::JisToEuc;
  static constexpr auto KanaRun = kana_runs::JisToEuc;
};

// One unit at `i` (< in.size()): a shift, which changes `mode` and writes nothing, or a
// character of the mode, written to `out`. Moves `i` past it.
template <class Target, class Out>
inline void ReadUnit(ByteView in, size_t& i, JisMode& mode, Out& out) {
  const JisShift shift = ReadJisEscape(in, i, mode);
  if (shift.length != 0) {
    mode = shift.mode;
    i += shift.length;
    return;
  }
  const uint8_t b = in[i];
  const bool two_byte = mode == JisMode::kX0208 || mode == JisMode::kX0212;
  if (mode == JisMode::kHkana) {
    Target::Kana(b, out);
    ++i;
  } else if (two_byte && HasBytes(in, i, 2)) {
    if (mode == JisMode::kX0208) {
      Target::X0208(b, in[i + 1], out);
    } else {
      Target::X0212(b, in[i + 1], out);
    }
    i += 2;
  } else {
    // ASCII, and the last byte of a two-byte mode with no partner.
    out.Put(b);
    ++i;
  }
}

template <class Target>
bool ReadPlain(ByteView in, WorkBuffer& out) {
  JisMode mode = JisMode::kAscii;
  size_t i = 0;
  while (i < in.size()) {
    // A shift is a unit as well: the room check comes before it is read.
    if (!out.Reserve(Target::kReserve)) return false;
    ReadUnit<Target>(in, i, mode, out);
  }
  return true;
}

// The units up to the next growth of the work buffer written as one stretch, runs of pairs
// eight at a time, of kana sixteen at a time, ASCII runs under 64 bytes in 16-byte blocks and long
// ones copied straight from the input; every other unit as the plain loop reads it. The loop of
// RunStretches (stretches.h) written out: with the step as a lambda, as the other twins have it,
// the readers ran 1-2% more instructions.
template <class Target>
ZED_SSE2 bool ReadSse2(ByteView in, WorkBuffer& out) {
  using stretch::UnitsFrom;
  constexpr AsciiScanner ascii(AsciiStops::kAtJisShifts);
  JisMode mode = JisMode::kAscii;
  size_t i = 0;
  uint8_t buffer[stretch::kArrayBytes];
  while (i < in.size()) {
    const ptrdiff_t last_start = stretch::Begin(out, Target::kReserve);
    if (last_start < 0) return false;
    uint8_t* w = buffer;
    const uint8_t* const last = buffer + last_start;
    bool long_ascii_run = false;
    // A unit may begin while no more than `last` bytes of the stretch are written.
    while (w <= last && i < in.size()) {
      if (mode == JisMode::kX0208 && HasBytes(in, i, 16)) {
        // A row byte is never a shift, so a pair run is taken before a shift is read. A run
        // cut short by a byte that is no row byte leaves its unit next, within the stretch:
        // read it here, as the block that follows would begin with it and count nothing.
        const size_t max_pairs = UnitsFrom(w, last, 2);
        const size_t pairs = Target::PairRun(in.subspan(i), w, max_pairs);
        i += 2 * pairs;
        w += 2 * pairs;
        if (pairs == max_pairs || !HasBytes(in, i, 1)) continue;
      } else if (mode == JisMode::kHkana && HasBytes(in, i, 16)) {
        // Nor is any byte but ESC, SO and SI, where the run stops, leaving the shift next.
        const size_t max_units = UnitsFrom(w, last, Target::kKanaBytes);
        const size_t run = Target::KanaRun(in.subspan(i), w, max_units);
        i += run;
        w += Target::kKanaBytes * run;
        if (run == max_units || !HasBytes(in, i, 1)) continue;
      } else if (mode == JisMode::kAscii && ascii.Passes(in[i])) {
        // Nor is a byte that passes here.
        const size_t run = ascii.CopyRun(in.subspan(i), w, UnitsFrom(w, last, 1));
        if (run != 0) {
          i += run;
          w += run;
          continue;
        }
        if (HasBytes(in, i, 16)) {
          long_ascii_run = true;
          break;
        }
      }
      // Where a run stops, a shift mostly follows, and mostly one of the two that Python's
      // codecs and mail programs write: those are told by the two bytes after ESC at once.
      if (in[i] == kEsc && HasBytes(in, i, 3)) {
        const unsigned after_esc = in[i + 1] | unsigned{in[i + 2]} << 8;
        if (after_esc == (0x28 | 0x42 << 8) || after_esc == (0x24 | 0x42 << 8)) {  // ( B, $ B
          mode = after_esc == (0x28 | 0x42 << 8) ? JisMode::kAscii : JisMode::kX0208;
          i += 3;
          continue;
        }
      }
      StretchOut stretch_out(w);
      ReadUnit<Target>(in, i, mode, stretch_out);
    }
    out.Put(buffer, static_cast<uint32_t>(w - buffer));
    if (long_ascii_run && !CopyAsciiRun(in, i, ascii, Target::kReserve, out)) return false;
  }
  return true;
}

}  // namespace zed::jis_reader
