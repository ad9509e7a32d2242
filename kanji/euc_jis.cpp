// EUC-JP <-> JIS: every kind of character, JIS X 0212 included, goes both ways.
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
namespace {
constexpr uint8_t Low7(uint8_t b) { return static_cast<uint8_t>(b & 0x7F); }
constexpr uint8_t High(uint8_t b) { return static_cast<uint8_t>(b | 0x80); }
}  // namespace

bool JisToEuc(ByteView in, WorkBuffer& out) {
  if ((Simd() != SimdLevel::kPlain) && Cpu().sse2) return fast::JisToEuc(in, out);
  JisMode mode = JisMode::kAscii;
  size_t i = 0;
  while (i < in.size()) {
    // A shift is a unit as well: the room check comes before it is read.
    if (!out.Reserve(kJisToEucReserve)) return false;
    const JisShift shift = ReadJisEscape(in, i, mode);
    if (shift.length != 0) {
      mode = shift.mode;
      i += shift.length;
      continue;
    }
    const uint8_t b = in[i];
    const bool two_byte = mode == JisMode::kX0208 || mode == JisMode::kX0212;
    if (mode == JisMode::kHkana) {
      out.Put(kSs2, High(b));
      ++i;
    } else if (two_byte && HasBytes(in, i, 2)) {
      if (mode == JisMode::kX0212) out.Put(kSs3);
      out.Put(High(b), High(in[i + 1]));
      i += 2;
    } else {
      // ASCII, and the last byte of a two-byte mode with no partner.
      out.Put(b);
      ++i;
    }
  }
  return true;
}

bool EucToJis(ByteView in, WorkBuffer& out) {
  if ((Simd() != SimdLevel::kPlain) && Cpu().sse2) return fast::EucToJis(in, out);
  using jis_writer::ShiftTo;
  JisMode mode = JisMode::kAscii;
  size_t i = 0;
  while (i < in.size()) {
    if (!out.Reserve(kEucToJisReserve)) return false;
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
  return jis_writer::Close(mode, out);
}

}  // namespace zed
