// Shift_JIS <-> JIS, fast: ASCII runs in mode ASCII copied whole, other units in batches, runs
// of pairs in mode X0208 eight at a time.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "kanji/ascii_run.h"
#include "kanji/byte_classes.h"
#include "kanji/converters.h"
#include "kanji/encoding.h"
#include "kanji/fast_converters.h"
#include "kanji/jis_writer.h"
#include "kanji/pair_blocks.h"
#include "kanji/sse2.h"
#include "kanji/unit_batch.h"

namespace zed::fast {

ZED_SSE2 bool SjisToJis(ByteView in, WorkBuffer& out) {
  using jis_writer::ShiftTo;
  constexpr AsciiScanner ascii(AsciiStops::kNone);
  JisMode mode = JisMode::kAscii;
  size_t i = 0;
  while (i < in.size()) {
    if (mode == JisMode::kAscii && ascii.Passes(in[i])) {
      if (!CopyAsciiRun(in, i, ascii, kSjisToJisReserve, out)) return false;
      continue;
    }
    uint32_t units = StartBatch(out, kSjisToJisReserve);
    if (units == 0) return false;
    uint8_t batch[kBatchArrayBytes];
    uint8_t* w = batch;
    while (units != 0 && i < in.size()) {
      const uint8_t b = in[i];
      if (mode == JisMode::kAscii && ascii.Passes(b)) {
        const size_t run = ascii.CopyShortRun(in.subspan(i), w, units);
        if (run == 0) break;  // a long run: copied whole by CopyAsciiRun
        i += run;
        w += run;
        units -= static_cast<uint32_t>(run);
        continue;
      }
      if (IsSjisLead(b) && HasBytes(in, i, 16)) {
        // The first pair's unit writes the shift to X0208 when it is needed, then the run of
        // pairs goes on from it (at least that one pair: a lead byte and 15 bytes after it).
        w = ShiftTo(JisMode::kX0208, mode, w);
        const size_t pairs = pair_blocks::SjisToJis(in.subspan(i), w, units);
        i += 2 * pairs;
        w += 2 * pairs;
        units -= static_cast<uint32_t>(pairs);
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
      --units;
    }
    EndBatch(batch, w, out);
  }
  return jis_writer::Close(mode, out);
}

ZED_SSE2 bool JisToSjis(ByteView in, WorkBuffer& out) {
  constexpr AsciiScanner ascii(AsciiStops::kAtJisShifts);
  JisMode mode = JisMode::kAscii;
  size_t i = 0;
  while (i < in.size()) {
    if (mode == JisMode::kAscii && ascii.Passes(in[i])) {
      if (!CopyAsciiRun(in, i, ascii, kJisToSjisReserve, out)) return false;
      continue;
    }
    uint32_t units = StartBatch(out, kJisToSjisReserve);
    if (units == 0) return false;
    uint8_t batch[kBatchArrayBytes];
    uint8_t* w = batch;
    while (units != 0 && i < in.size()) {
      // A byte that passes begins no shift, so the run is taken before the shift is read.
      if (mode == JisMode::kAscii && ascii.Passes(in[i])) {
        const size_t run = ascii.CopyShortRun(in.subspan(i), w, units);
        if (run == 0) break;  // a long run: copied whole by CopyAsciiRun
        i += run;
        w += run;
        units -= static_cast<uint32_t>(run);
        continue;
      }
      if (mode == JisMode::kX0208) {
        const size_t pairs = pair_blocks::JisToSjis(in.subspan(i), w, units);
        if (pairs != 0) {
          i += 2 * pairs;
          w += 2 * pairs;
          units -= static_cast<uint32_t>(pairs);
          continue;
        }
      }
      --units;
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
    EndBatch(batch, w, out);
  }
  return true;
}

}  // namespace zed::fast
