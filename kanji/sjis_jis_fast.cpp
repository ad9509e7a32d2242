// Shift_JIS <-> JIS, fast: the units up to the next growth of the work buffer written as one
// stretch, runs of pairs eight at a time, short ASCII runs with one 16-byte compare and long
// ones copied straight from the input.
#include <cstddef>
#include <cstdint>

#include "kanji/ascii_run.h"
#include "kanji/byte_classes.h"
#include "kanji/converters.h"
#include "kanji/encoding.h"
#include "kanji/fast_converters.h"
#include "kanji/jis_writer.h"
#include "kanji/kana_runs.h"
#include "kanji/pair_blocks.h"
#include "kanji/sse2.h"
#include "frame/stretch.h"

namespace zed::fast {

ZED_SSE2 bool SjisToJis(ByteView in, WorkBuffer& out) {
  using jis_writer::ShiftTo;
  using stretch::UnitsFrom;
  constexpr AsciiScanner ascii(AsciiStops::kNone);
  JisMode mode = JisMode::kAscii;
  size_t i = 0;
  uint8_t buffer[stretch::kArrayBytes];
  while (i < in.size()) {
    const ptrdiff_t last_start = stretch::Begin(out, kSjisToJisReserve);
    if (last_start < 0) return false;
    uint8_t* w = buffer;
    const uint8_t* const last = buffer + last_start;
    bool long_ascii_run = false;
    // A unit may begin while no more than `last` bytes of the stretch are written.
    while (w <= last && i < in.size()) {
      const uint8_t b = in[i];
      if (IsSjisLead(b) && HasBytes(in, i, 16)) {
        // The first pair's unit writes the shift when it is needed; the run goes on from it
        // (at least that one pair: a lead byte and 15 bytes after it).
        w = ShiftTo(JisMode::kX0208, mode, w);
        const size_t pairs = pair_blocks::SjisToJis(in.subspan(i), w, UnitsFrom(w, last, 2));
        i += 2 * pairs;
        w += 2 * pairs;
        continue;
      }
      if (IsHalfWidthKana(b) && HasBytes(in, i, 16)) {
        w = ShiftTo(JisMode::kHkana, mode, w);
        const size_t run = kana_runs::SjisToJis(in.subspan(i), w, UnitsFrom(w, last, 1));
        i += run;
        w += run;
        continue;
      }
      if (ascii.Passes(b) && HasBytes(in, i, 16)) {
        // As for pairs, the first byte's unit writes the shift when it is needed.
        const uint8_t* const unit_start = w;
        w = ShiftTo(JisMode::kAscii, mode, w);
        size_t run = ascii.CopyShortRun(in.subspan(i), w, UnitsFrom(w, last, 1));
        if (run == 0) {
          // 16 bytes or more. Without a shift in front they need not pass through the stack.
          if (w == unit_start) {
            long_ascii_run = true;
            break;
          }
          *w = b;
          run = 1;
        }
        i += run;
        w += run;
        continue;
      }
      if (IsSjisLead(b) && HasBytes(in, i, 2)) {
        w = ShiftTo(JisMode::kX0208, mode, w);
        const JisPair p = SjisToJisPair(b, in[i + 1]);
        w[0] = JisByte(p.row);
        w[1] = JisByte(p.cell);
        w += 2;
        i += 2;
      } else if (IsHalfWidthKana(b)) {
        w = ShiftTo(JisMode::kHkana, mode, w);
        *w++ = static_cast<uint8_t>(b - 0x80);
        ++i;
      } else {
        w = ShiftTo(JisMode::kAscii, mode, w);
        *w++ = b;
        ++i;
      }
    }
    out.Put(buffer, static_cast<uint32_t>(w - buffer));
    if (long_ascii_run && !CopyAsciiRun(in, i, ascii, kSjisToJisReserve, out)) return false;
  }
  return jis_writer::Close(mode, out);
}

ZED_SSE2 bool JisToSjis(ByteView in, WorkBuffer& out) {
  using stretch::UnitsFrom;
  constexpr AsciiScanner ascii(AsciiStops::kAtJisShifts);
  JisMode mode = JisMode::kAscii;
  size_t i = 0;
  uint8_t buffer[stretch::kArrayBytes];
  while (i < in.size()) {
    const ptrdiff_t last_start = stretch::Begin(out, kJisToSjisReserve);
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
        const size_t pairs = pair_blocks::JisToSjis(in.subspan(i), w, max_pairs);
        i += 2 * pairs;
        w += 2 * pairs;
        if (pairs == max_pairs || !HasBytes(in, i, 1)) continue;
      } else if (mode == JisMode::kHkana && HasBytes(in, i, 16)) {
        // Nor is any byte but ESC, SO and SI, where the run stops, leaving the shift next.
        const size_t max_units = UnitsFrom(w, last, 1);
        const size_t run = kana_runs::JisToSjis(in.subspan(i), w, max_units);
        i += run;
        w += run;
        if (run == max_units || !HasBytes(in, i, 1)) continue;
      } else if (mode == JisMode::kAscii && ascii.Passes(in[i])) {
        // Nor is a byte that passes here.
        const size_t run = ascii.CopyShortRun(in.subspan(i), w, UnitsFrom(w, last, 1));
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
      // One unit: a shift, or a character of the mode.
      const JisShift shift = ReadJisEscape(in, i, mode);
      if (shift.length != 0) {
        mode = shift.mode;
        i += shift.length;
        continue;
      }
      const uint8_t b = in[i];
      const bool two_byte = mode == JisMode::kX0208 || mode == JisMode::kX0212;
      if (mode == JisMode::kHkana) {
        *w++ = static_cast<uint8_t>(b + 0x80);
        ++i;
      } else if (two_byte && HasBytes(in, i, 2)) {
        if (mode == JisMode::kX0208) {
          const SjisPair p = JisToSjisPair(b, in[i + 1]);
          w[0] = p.lead;
          w[1] = p.trail;
        } else {
          w[0] = 0x2E;
          w[1] = 0x2E;
        }
        w += 2;
        i += 2;
      } else {
        *w++ = b;
        ++i;
      }
    }
    out.Put(buffer, static_cast<uint32_t>(w - buffer));
    if (long_ascii_run && !CopyAsciiRun(in, i, ascii, kJisToSjisReserve, out)) return false;
  }
  return true;
}

}  // namespace zed::fast
