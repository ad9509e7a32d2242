// Writing JIS text, for the two converters that write it (SjisToJis, EucToJis): the shifts, the
// one step that writes a unit of the source (with the shift its mode needs), the plain loop
// around it and the fast loop, each given a source that says how its units are recognised and
// what they become.
//
// A source has
//   kReserve                     the most bytes one unit writes, its longest shift included;
//   Unit(in, i, mode, out)       the unit at `i` (< in.size()) written to `out` after the shift
//                                to its mode (ShiftTo), `i` moved past it; `out` is the work
//                                buffer in the plain loop and the stretch (StretchOut) in the
//                                fast one;
// and for the fast loop
//   StartsPairRun(b)             b begins a pair that PairRun(in, out, max_pairs) converts
//                                (pair_blocks.h);
//   StartsKanaRun(b)             b begins a katakana that KanaRun(in, out, max_units) converts
//                                (kana_runs.h), kKanaReads bytes read a unit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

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

namespace zed::jis_writer {

// The shift to each mode, by the mode's value, padded to four bytes.
struct Shift4 {
  uint8_t bytes[4];
  uint8_t length;
};
template <size_t N>
constexpr Shift4 Padded(const uint8_t (&shift)[N]) {
  static_assert(N <= 4);
  Shift4 padded{{0, 0, 0, 0}, static_cast<uint8_t>(N)};
  for (size_t k = 0; k < N; ++k) padded.bytes[k] = shift[k];
  return padded;
}
constexpr Shift4 PaddedShiftTo(JisMode target) {
  switch (target) {
    case JisMode::kAscii: return Padded(kShiftToAscii);
    case JisMode::kX0212: return Padded(kShiftToX0212);
    case JisMode::kX0208: return Padded(kShiftToX0208);
    case JisMode::kHkana: return Padded(kShiftToHkana);
  }
  return {};
}
inline constexpr Shift4 PaddedShiftTable[4] = {PaddedShiftTo(JisMode{0}), PaddedShiftTo(JisMode{1}),
                                               PaddedShiftTo(JisMode{2}), PaddedShiftTo(JisMode{3})};
static_assert(static_cast<uint8_t>(JisMode::kHkana) == 3, "the table has one entry per mode");

// Writes the shift to `target` unless the text is in that mode already. Fits in the reserve of
// the unit that needs it, which counts its longest shift.
inline void ShiftTo(JisMode target, JisMode& mode, WorkBuffer& out) {
  if (mode == target) return;
  mode = target;
  switch (target) {
    case JisMode::kAscii: out.Put(kShiftToAscii); break;
    case JisMode::kX0212: out.Put(kShiftToX0212); break;
    case JisMode::kX0208: out.Put(kShiftToX0208); break;
    case JisMode::kHkana: out.Put(kShiftToHkana); break;
  }
}

// ShiftTo for the fast loop, which writes through a pointer: returns the pointer past what it
// wrote. Each shift is one 4-byte store, so there must be room for 4 bytes at `w`; the fourth
// byte of a 3-byte shift is overwritten by what follows.
inline uint8_t* ShiftTo(JisMode target, JisMode& mode, uint8_t* w) {
  if (mode == target) return w;
  mode = target;
  const Shift4& shift = PaddedShiftTable[static_cast<uint8_t>(target)];
  std::memcpy(w, shift.bytes, 4);
  return w + shift.length;
}
inline void ShiftTo(JisMode target, JisMode& mode, StretchOut& out) {
  out.At() = ShiftTo(target, mode, out.At());
}

// After the last unit: back to ASCII, with its own room check. False when `out` could not grow.
[[nodiscard]] inline bool Close(JisMode mode, WorkBuffer& out) {
  if (mode == JisMode::kAscii) return true;
  if (!out.Reserve(kClosingShiftReserve)) return false;
  out.Put(kShiftToAscii);
  return true;
}

struct FromSjis {
  static constexpr uint32_t kReserve = kSjisToJisReserve;
  template <class Out>
  static void Unit(ByteView in, size_t& i, JisMode& mode, Out& out) {
    const uint8_t b = in[i];
    if (IsSjisLead(b) && HasBytes(in, i, 2)) {
      ShiftTo(JisMode::kX0208, mode, out);
      const JisPair p = SjisToJisPair(b, in[i + 1]);
      out.Put(JisByte(p.row), JisByte(p.cell));
      i += 2;
    } else if (IsHalfWidthKana(b)) {
      ShiftTo(JisMode::kHkana, mode, out);
      out.Put(static_cast<uint8_t>(b - 0x80));
      ++i;
    } else {
      // ASCII (ESC, SO and SI as well), 0x80, 0xA0, 0xFD-0xFF, and a lead byte that is the
      // last byte.
      ShiftTo(JisMode::kAscii, mode, out);
      out.Put(b);
      ++i;
    }
  }

  static constexpr bool StartsPairRun(uint8_t b) { return IsSjisLead(b); }
  static constexpr bool StartsKanaRun(uint8_t b) { return IsHalfWidthKana(b); }
  static constexpr size_t kKanaReads = 1;
  static constexpr auto PairRun = pair_blocks::SjisToJis;
  static constexpr auto KanaRun = kana_runs::SjisToJis;
};

struct FromEuc {
  static constexpr uint32_t kReserve = kEucToJisReserve;
  template <class Out>
  static void Unit(ByteView in, size_t& i, JisMode& mode, Out& out) {
    const uint8_t b = in[i];
    if (IsEucLead(b) && HasBytes(in, i, 2)) {
      ShiftTo(JisMode::kX0208, mode, out);
      out.Put(Low7(b), Low7(in[i + 1]));
      i += 2;
    } else if (b == kSs2 && HasBytes(in, i, 2)) {
      ShiftTo(JisMode::kHkana, mode, out);
      out.Put(Low7(in[i + 1]));
      i += 2;
    } else if (b == kSs3 && HasBytes(in, i, 3)) {
      ShiftTo(JisMode::kX0212, mode, out);
      out.Put(Low7(in[i + 1]), Low7(in[i + 2]));
      i += 3;
    } else {
      // ASCII (ESC, SO and SI as well), 0xF5-0xFE, and a lead byte, SS2 or SS3 short of its
      // unit's bytes: copied, and the byte after it is read afresh.
      ShiftTo(JisMode::kAscii, mode, out);
      out.Put(b);
      ++i;
    }
  }

  static constexpr bool StartsPairRun(uint8_t b) { return IsEucLead(b); }
  static constexpr bool StartsKanaRun(uint8_t b) { return b == kSs2; }
  static constexpr size_t kKanaReads = 2;
  static constexpr auto PairRun = pair_blocks::EucToJis;
  static constexpr auto KanaRun = kana_runs::EucToJis;
};

template <class Source>
bool WritePlain(ByteView in, WorkBuffer& out) {
  JisMode mode = JisMode::kAscii;
  size_t i = 0;
  while (i < in.size()) {
    if (!out.Reserve(Source::kReserve)) return false;
    Source::Unit(in, i, mode, out);
  }
  return Close(mode, out);
}

// The units up to the next growth of the work buffer written as one stretch, runs of pairs
// eight at a time, of kana sixteen (or eight) at a time, ASCII runs under 64 bytes in 16-byte
// blocks and long ones copied straight from the input; every other unit as the plain loop
// writes it.
template <class Source>
ZED_SSE2 bool WriteSse2(ByteView in, WorkBuffer& out) {
  using stretch::UnitsFrom;
  static constexpr AsciiScanner ascii(AsciiStops::kNone);
  JisMode mode = JisMode::kAscii;
  const auto step = [in, &mode](size_t& i, uint8_t*& w, const uint8_t* last) ZED_SSE2 {
    const uint8_t b = in[i];
    if (Source::StartsPairRun(b) && HasBytes(in, i, 16)) {
      // The first pair's unit writes the shift when it is needed; the run goes on from it (at
      // least that one pair: a lead byte and 15 bytes after it).
      w = ShiftTo(JisMode::kX0208, mode, w);
      const size_t pairs = Source::PairRun(in.subspan(i), w, UnitsFrom(w, last, 2));
      i += 2 * pairs;
      w += 2 * pairs;
      return Next::kUnits;
    }
    if (Source::StartsKanaRun(b) && HasBytes(in, i, 16)) {
      w = ShiftTo(JisMode::kHkana, mode, w);
      const size_t run = Source::KanaRun(in.subspan(i), w, UnitsFrom(w, last, 1));
      i += Source::kKanaReads * run;
      w += run;
      return Next::kUnits;
    }
    if (ascii.Passes(b) && HasBytes(in, i, 16)) {
      // As for pairs, the first byte's unit writes the shift when it is needed.
      const uint8_t* const unit_start = w;
      w = ShiftTo(JisMode::kAscii, mode, w);
      size_t run = ascii.CopyRun(in.subspan(i), w, UnitsFrom(w, last, 1));
      if (run == 0) {
        // 64 bytes or more. Without a shift in front they need not pass through the stack.
        if (w == unit_start) return Next::kLongAsciiRun;
        *w = b;
        run = 1;
      }
      i += run;
      w += run;
      return Next::kUnits;
    }
    StretchOut stretch_out(w);
    Source::Unit(in, i, mode, stretch_out);
    return Next::kUnits;
  };
  return RunStretches(in, out, Source::kReserve, ascii, step) && Close(mode, out);
}

}  // namespace zed::jis_writer
