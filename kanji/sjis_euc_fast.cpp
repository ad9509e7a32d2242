// Shift_JIS <-> EUC-JP, fast: ASCII runs copied whole, other units in batches, runs of pairs
// eight at a time.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "kanji/ascii_run.h"
#include "kanji/byte_classes.h"
#include "kanji/converters.h"
#include "kanji/encoding.h"
#include "kanji/fast_converters.h"
#include "kanji/pair_blocks.h"
#include "kanji/sse2.h"
#include "kanji/unit_batch.h"

namespace zed::fast {

ZED_SSE2 bool SjisToEuc(ByteView in, WorkBuffer& out) {
  constexpr AsciiScanner ascii(AsciiStops::kNone);
  size_t i = 0;
  while (i < in.size()) {
    if (ascii.Passes(in[i])) {
      if (!CopyAsciiRun(in, i, ascii, kSjisEucReserve, out)) return false;
      continue;
    }
    uint32_t units = StartBatch(out, kSjisEucReserve);
    if (units == 0) return false;
    uint8_t batch[kBatchArrayBytes];
    uint8_t* w = batch;
    while (units != 0 && i < in.size()) {
      const uint8_t b = in[i];
      if (ascii.Passes(b)) {
        const size_t run = ascii.CopyShortRun(in.subspan(i), w, units);
        if (run == 0) break;  // a long run: copied whole by CopyAsciiRun
        i += run;
        w += run;
        units -= static_cast<uint32_t>(run);
        continue;
      }
      if (IsSjisLead(b)) {
        const size_t pairs = pair_blocks::SjisToEuc(in.subspan(i), w, units);
        if (pairs != 0) {
          i += 2 * pairs;
          w += 2 * pairs;
          units -= static_cast<uint32_t>(pairs);
          continue;
        }
      }
      if (IsSjisLead(b) && HasBytes(in, i, 2)) {
        const JisPair p = SjisToJisPair(b, in[i + 1]);
        w[0] = EucByte(p.row);
        w[1] = EucByte(p.cell);
        w += 2;
        i += 2;
      } else if (IsHalfWidthKana(b)) {
        w[0] = kSs2;
        w[1] = b;
        w += 2;
        ++i;
      } else {
        *w++ = b;
        ++i;
      }
      --units;
    }
    EndBatch(batch, w, out);
  }
  return true;
}

ZED_SSE2 bool EucToSjis(ByteView in, WorkBuffer& out) {
  constexpr AsciiScanner ascii(AsciiStops::kNone);
  size_t i = 0;
  while (i < in.size()) {
    if (ascii.Passes(in[i])) {
      if (!CopyAsciiRun(in, i, ascii, kSjisEucReserve, out)) return false;
      continue;
    }
    uint32_t units = StartBatch(out, kSjisEucReserve);
    if (units == 0) return false;
    uint8_t batch[kBatchArrayBytes];
    uint8_t* w = batch;
    while (units != 0 && i < in.size()) {
      const uint8_t b = in[i];
      if (ascii.Passes(b)) {
        const size_t run = ascii.CopyShortRun(in.subspan(i), w, units);
        if (run == 0) break;  // a long run: copied whole by CopyAsciiRun
        i += run;
        w += run;
        units -= static_cast<uint32_t>(run);
        continue;
      }
      if (IsEucLead(b)) {
        const size_t pairs = pair_blocks::EucToSjis(in.subspan(i), w, units);
        if (pairs != 0) {
          i += 2 * pairs;
          w += 2 * pairs;
          units -= static_cast<uint32_t>(pairs);
          continue;
        }
      }
      if (IsEucLead(b) && HasBytes(in, i, 2)) {
        const SjisPair p = JisToSjisPair(b - 0x80, in[i + 1] - 0x80);
        w[0] = p.lead;
        w[1] = p.trail;
        w += 2;
        i += 2;
      } else if (b == kSs2 && HasBytes(in, i, 2)) {
        *w++ = in[i + 1];
        i += 2;
      } else if (b == kSs3 && HasBytes(in, i, 3)) {
        w[0] = 0x2E;
        w[1] = 0x2E;
        w += 2;
        i += 3;
      } else {
        *w++ = b;
        ++i;
      }
      --units;
    }
    EndBatch(batch, w, out);
  }
  return true;
}

}  // namespace zed::fast
