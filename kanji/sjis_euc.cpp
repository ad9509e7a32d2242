// Shift_JIS <-> EUC-JP: no shift state, one output unit per input unit.
#include <cstddef>
#include <cstdint>

#include "frame/cpu.h"
#include "frame/cpu.h"
#include "kanji/byte_classes.h"
#include "kanji/converters.h"
#include "kanji/encoding.h"
#include "kanji/fast_converters.h"

namespace zed {

bool SjisToEuc(ByteView in, WorkBuffer& out) {
  if ((Simd() != SimdLevel::kPlain) && Cpu().sse2) return fast::SjisToEuc(in, out);
  size_t i = 0;
  while (i < in.size()) {
    if (!out.Reserve(kSjisEucReserve)) return false;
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
  return true;
}

bool EucToSjis(ByteView in, WorkBuffer& out) {
  if ((Simd() != SimdLevel::kPlain) && Cpu().sse2) return fast::EucToSjis(in, out);
  size_t i = 0;
  while (i < in.size()) {
    if (!out.Reserve(kSjisEucReserve)) return false;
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
      // ASCII, 0xF5-0xFE, and a lead byte, SS2 or SS3 short of its unit's bytes: copied, and
      // the byte after it is read afresh.
      out.Put(b);
      ++i;
    }
  }
  return true;
}

}  // namespace zed
