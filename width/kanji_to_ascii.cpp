/*
 * Narrows two-byte Shift_JIS characters that have an ASCII counterpart and passes other bytes
 * through, picking a SIMD twin or the plain loop by CPU level.
 */
#include <cstddef>
#include <cstdint>

#include "frame/cpu.h"
#include "kanji/byte_classes.h"
#include "width/full_width_lookup.h"
#include "width/twins.h"
#include "width/width.h"
#include "width/width_tables.h"

namespace zed {

bool KanjiToAsciiPlain(ByteView in, WorkBuffer& out) {
  size_t i = 0;
  while (i < in.size()) {
    // On failure, characters already converted stay in `out`.
    if (!out.Reserve(kWidthReserve)) return false;
    const uint8_t b = in[i];
    if (!IsSjisLead(b)) {
      out.Put(b);
      i += 1;
    } else if (!HasBytes(in, i, 2)) {
      out.Put(b);  // a lead byte as the last byte has no second byte
      i += 1;
    } else {
      const uint8_t t = in[i + 1];
      // 0x82 0x60 gives 0x41, 'A'; 0 means the pair is copied.
      const uint8_t c = AsciiOfFullWidth(b, t);
      if (c != 0) {
        out.Put(c);
      } else {
        out.Put(b, t);
      }
      // Skips the second byte even if it looks like a lead byte, keeping character boundaries
      // aligned.
      i += 2;
    }
  }
  return true;
}

bool KanjiToAscii(ByteView in, WorkBuffer& out) {
  switch (Simd()) {
    case SimdLevel::kAvx2: return KanjiToAsciiAvx2(in, out);
    case SimdLevel::kSsse3: return KanjiToAsciiSsse3(in, out);
    case SimdLevel::kSse2: return KanjiToAsciiSse2(in, out);
    case SimdLevel::kPlain: break;
  }
  return KanjiToAsciiPlain(in, out);
}

}  // namespace zed
