// Shift_JIS <-> JIS. The JIS side carries a shift state; the writer ends in ASCII.
#include <cstddef>
#include <cstdint>

#include "frame/cpu.h"
#include "frame/cpu.h"
#include "kanji/byte_classes.h"
#include "kanji/converters.h"
#include "kanji/encoding.h"
#include "kanji/fast_converters.h"
#include "kanji/jis_writer.h"

namespace zed {

bool SjisToJis(ByteView in, WorkBuffer& out) {
  if ((Simd() != SimdLevel::kPlain) && Cpu().sse2) return fast::SjisToJis(in, out);
  using jis_writer::ShiftTo;
  JisMode mode = JisMode::kAscii;
  size_t i = 0;
  while (i < in.size()) {
    if (!out.Reserve(kSjisToJisReserve)) return false;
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
  return jis_writer::Close(mode, out);
}

bool JisToSjis(ByteView in, WorkBuffer& out) {
  if ((Simd() != SimdLevel::kPlain) && Cpu().sse2) return fast::JisToSjis(in, out);
  JisMode mode = JisMode::kAscii;
  size_t i = 0;
  while (i < in.size()) {
    // A shift is a unit as well: the room check comes before it is read.
    if (!out.Reserve(kJisToSjisReserve)) return false;
    const JisShift shift = ReadJisEscape(in, i, mode);
    if (shift.length != 0) {
      mode = shift.mode;
      i += shift.length;
      continue;
    }
    const uint8_t b = in[i];
    const bool two_byte = mode == JisMode::kX0208 || mode == JisMode::kX0212;
    if (mode == JisMode::kHkana) {
      out.Put(static_cast<uint8_t>(b + 0x80));
      ++i;
    } else if (two_byte && HasBytes(in, i, 2)) {
      if (mode == JisMode::kX0208) {
        const SjisPair p = JisToSjisPair(b, in[i + 1]);
        out.Put(p.lead, p.trail);
      } else {
        out.Put(0x2E, 0x2E);  // ".": JIS X 0212 has no Shift_JIS form
      }
      i += 2;
    } else {
      // ASCII, and the last byte of a two-byte mode with no partner.
      out.Put(b);
      ++i;
    }
  }
  return true;
}

}  // namespace zed
