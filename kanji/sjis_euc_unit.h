// One unit of Shift_JIS <-> EUC-JP, as the plain loops take it and as the fast twins take the
// units their blocks and runs leave: written to the work buffer (after its room check) or to a
// stretch (StretchOut). Each moves `i` (< in.size()) past the bytes it read.
#pragma once

#include <cstddef>
#include <cstdint>

#include "frame/bytes.h"
#include "kanji/byte_classes.h"
#include "kanji/encoding.h"

namespace zed {

template <class Out>
inline void SjisToEucUnit(ByteView in, size_t& i, Out& out) {
  const uint8_t b = in[i];
  if (IsSjisLead(b) && HasBytes(in, i, 2)) {
    const JisPair p = SjisToJisPair(b, in[i + 1]);
    out.Put(EucByte(p.row), EucByte(p.cell));
    i += 2;
  } else if (IsHalfWidthKana(b)) {
    out.Put(kSs2, b);
    ++i;
  } else {
    // ASCII, 0x80, 0xA0, 0xFD-0xFF, and a lead byte that is the last byte.
    out.Put(b);
    ++i;
  }
}

template <class Out>
inline void EucToSjisUnit(ByteView in, size_t& i, Out& out) {
  const uint8_t b = in[i];
  if (IsEucLead(b) && HasBytes(in, i, 2)) {
    const SjisPair p = JisToSjisPair(b - 0x80, in[i + 1] - 0x80);
    out.Put(p.lead, p.trail);
    i += 2;
  } else if (b == kSs2 && HasBytes(in, i, 2)) {
    out.Put(in[i + 1]);  // Shift_JIS and EUC-JP share the katakana byte
    i += 2;
  } else if (b == kSs3 && HasBytes(in, i, 3)) {
    out.Put(0x2E, 0x2E);  // ".": JIS X 0212 has no Shift_JIS form
    i += 3;
  } else {
    // ASCII, 0xF5-0xFE, and a lead byte, SS2 or SS3 short of its unit's bytes: copied, and the
    // byte after it is read afresh.
    out.Put(b);
    ++i;
  }
}

}  // namespace zed
