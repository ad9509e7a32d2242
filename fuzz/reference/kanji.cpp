// Japanese detection and conversion, rule by rule. Bytes are read through At(), which answers -1
// past the end, so a unit cut short simply fails its tests and is taken as one byte.
#include <cstdint>
#include <string>

#include "fuzz/reference/reference.h"

namespace zed::reference {
namespace {

// The cast matters where char is signed: a plain 0xFF would read as -1 and look like the end of
// the text.
int At(const std::string& s, size_t i) { return i < s.size() ? static_cast<unsigned char>(s[i]) : -1; }
// The converters ask only whether a unit's bytes exist, not whether the later ones are in range,
// so Shift_JIS 0x82 0x20 is still converted as a pair. The detection tests below do check the
// ranges.
bool Have(const std::string& s, size_t i, size_t k) { return i + k <= s.size(); }

bool In(int b, int lo, int hi) { return b >= lo && b <= hi; }
bool SjisLead(int b) { return In(b, 0x81, 0x9F) || In(b, 0xE0, 0xFC); }
bool SjisTrail(int b) { return In(b, 0x40, 0x7E) || In(b, 0x80, 0xFC); }
bool Kana(int b) { return In(b, 0xA1, 0xDF); }
bool EucLead(int b) { return In(b, 0xA1, 0xF4); }
bool EucTrail(int b) { return In(b, 0xA1, 0xFE); }
constexpr int kSs2 = 0x8E, kSs3 = 0x8F, kEsc = 0x1B, kSo = 0x0E, kSi = 0x0F;

// In C++ % keeps the sign of its left operand, so a second modulo is needed to bring a negative
// value into 0-255: -0x61 becomes 0x9F.
char Ch(int value) { return static_cast<char>(((value % 256) + 256) % 256); }

enum Mode { kAscii, kX0212, kX0208, kHkana };

// The shift at `i`: its length (0 when none) and, through `mode`, what it selects.
int ReadShift(const std::string& s, size_t i, Mode& mode) {
  // An escape cut short meets -1 in b1 to b3 and matches nothing. The length then stays 0 and
  // `mode` is unchanged, so the caller reads the ESC as ordinary data.
  const int b = At(s, i);
  const int b1 = At(s, i + 1), b2 = At(s, i + 2), b3 = At(s, i + 3);
  Mode selected = mode;
  int length = 0;
  if (b == kSo) selected = kHkana, length = 1;
  else if (b == kSi) selected = kAscii, length = 1;
  else if (b != kEsc) length = 0;
  else if (b1 == '(' && (b2 == 'B' || b2 == 'J')) selected = kAscii, length = 3;
  else if (b1 == '$' && (b2 == 'B' || b2 == '@')) selected = kX0208, length = 3;
  else if (b1 == '$' && b2 == ')' && b3 == 'D') selected = kX0212, length = 4;
  else if (b1 == '(' && b2 == 'I') selected = kHkana, length = 3;
  mode = selected;
  return length;
}

// A JIS writer: a shift wherever the mode changes.
struct JisOut {
  std::string text;
  Mode mode = kAscii;
  // Characters of one kind in a row share a single shift, because nothing is written while the
  // mode stays the same. Text starts in ASCII without a shift, and each writer calls To(kAscii)
  // last so that it ends there too.
  void To(Mode m) {
    if (m == mode) return;
    mode = m;
    switch (m) {
      case kAscii: text += "\x1B(B"; break;
      case kX0208: text += "\x1B$B"; break;
      case kX0212: text += "\x1B$)D"; break;
      case kHkana: text += "\x1B(I"; break;
    }
  }
};

bool IsSjisCharAt(const std::string& s, size_t i, bool hkana_sjis) {
  const int b = At(s, i);
  // The lead ranges and the kana range 0xA1-0xDF do not overlap, so a lead byte with a bad trail
  // can be refused without trying kana.
  if (SjisLead(b)) return SjisTrail(At(s, i + 1));
  return hkana_sjis && Kana(b);
}

bool IsEucCharAt(const std::string& s, size_t i, bool hkana_euc) {
  const int b = At(s, i);
  if (EucLead(b) && EucTrail(At(s, i + 1))) return true;
  if (hkana_euc && b == kSs2 && Kana(At(s, i + 1))) return true;
  if (b == kSs3 && EucLead(At(s, i + 1)) && EucTrail(At(s, i + 2))) return true;
  return false;
}

}  // namespace

// Two JIS rows share one lead byte: the odd row takes the lower trails, the even row those from
// 0x9F. Row 0x24, cell 0x22 gives trail 0x9F, moved to 0xA0, and lead 0x82. The trail steps over
// 0x7F, and the lead jumps from 0x9F to 0xE0 (row 0x5F) to leave out the half-width kana.
Pair JisToSjisPair(int row, int cell) {
  int trail = row % 2 != 0 ? cell + 0x1F : cell + 0x7D;  // odd for negative odd rows as well
  if (trail >= 0x7F) trail += 1;
  int lead = (row - 0x21) / 2 + 0x81;
  if (lead > 0x9F) lead += 0x40;
  return {((lead % 256) + 256) % 256, ((trail % 256) + 256) % 256};
}

Pair SjisToJisPair(int lead, int trail) {
  int row = lead <= 0x9F ? 2 * (lead - 0x71) + 1 : 2 * (lead - 0xB1) + 1;
  // Closes the gap at 0x7F, so that u of 0x9E or more means the even row. For 0x82 0xA0, row
  // starts at 0x23 and u is 0x9F, which gives row 0x24, cell 0x22. Leads from 0xF0 up give rows
  // beyond 0x7E, which is why the callers wrap the result.
  const int u = trail >= 0x80 ? trail - 1 : trail;
  int cell;
  if (u >= 0x9E) {
    row += 1;
    cell = u - 0x7D;
  } else {
    cell = u - 0x1F;
  }
  return {row, cell};  // JIS form: each modulo 256; EUC form: each plus 0x80, modulo 256
}

// Answers 0 for Shift_JIS, 1 for JIS, 2 for EUC and -1 for undecided. The first character that
// fits only one of the encodings settles it, and what follows is not read.
int CheckEx(const std::string& in, bool hkana_sjis, bool hkana_euc, bool priority_euc) {
  bool ambiguous = false;
  size_t i = 0;
  while (i < in.size()) {
    const int b = At(in, i), next = At(in, i + 1);
    if (b == kEsc && (next == '$' || next == '(' || next == ')')) return 1;
    const bool sjis = IsSjisCharAt(in, i, hkana_sjis);
    const bool euc = IsEucCharAt(in, i, hkana_euc);
    if (!sjis && !euc) {
      i += 1;
    } else if (euc && !sjis) {
      return 2;
    } else if (sjis && !euc) {
      return 0;
    } else {
      // 0x8E with a kana byte fits both encodings but leaves the question open without marking it
      // ambiguous, so priority_euc can still decide at the end. A pair such as 0xE0 0xA1 does mark
      // it, and then the answer is -1 even with priority_euc set.
      if (b != kSs2) ambiguous = true;
      // Two bytes are skipped whichever reading applied, even for a three-byte SS3 character or a
      // single half-width kana.
      i += 2;
    }
  }
  if (ambiguous) return -1;
  return priority_euc ? 2 : -1;
}

int Check(const std::string& in) {
  // With priority_euc set, -1 can only mean ambiguous text, and that is taken as EUC here, so
  // callers get 0, 1 or 2.
  const int answer = CheckEx(in, false, true, true);
  return answer == -1 ? 2 : answer;
}

int SettleSource(const std::string& in, int32_t before) {
  if (before == -1) return Check(in);
  if (before >= 0) return before;
  const int64_t negated = -static_cast<int64_t>(before);  // 2 .. 2^31, so no overflow here
  const uint32_t n = static_cast<uint32_t>(negated % 4294967296LL);
  // Below -1, the negated value is a set of flags: -6 gives 6, so bits 1 and 2 are on and
  // half-width kana count in both encodings. Bit 0 is ignored, so -3 acts like -2. Bit 3 serves
  // twice, as CheckEx's priority and as the choice when it answers -1.
  const bool bit1 = (n >> 1) % 2 == 1, bit2 = (n >> 2) % 2 == 1, bit3 = (n >> 3) % 2 == 1;
  const int answer = CheckEx(in, bit1, bit2, bit3);
  if (answer == -1) return bit3 ? 2 : 0;
  return answer;
}

std::string SjisToEuc(const std::string& in) {
  std::string out;
  size_t i = 0;
  while (i < in.size()) {
    const int b = At(in, i);
    if (SjisLead(b) && Have(in, i, 2)) {
      const Pair p = SjisToJisPair(b, At(in, i + 1));
      // 0x82 0xA0 becomes row 0x24, cell 0x22 and so 0xA4 0xA2.
      out += Ch(p.first + 0x80);
      out += Ch(p.second + 0x80);
      i += 2;
    } else if (Kana(b)) {
      out += Ch(kSs2);
      out += Ch(b);
      i += 1;
    } else {
      out += Ch(b);
      i += 1;
    }
  }
  return out;
}

std::string EucToSjis(const std::string& in) {
  std::string out;
  size_t i = 0;
  while (i < in.size()) {
    const int b = At(in, i);
    if (EucLead(b) && Have(in, i, 2)) {
      const Pair p = JisToSjisPair(b - 0x80, At(in, i + 1) - 0x80);
      out += Ch(p.first);
      out += Ch(p.second);
      i += 2;
    } else if (b == kSs2 && Have(in, i, 2)) {
      out += Ch(At(in, i + 1));
      i += 2;
    } else if (b == kSs3 && Have(in, i, 3)) {
      // A three-byte SS3 character is replaced by two dots, so converting back cannot restore it.
      out += "..";
      i += 3;
    } else {
      out += Ch(b);
      i += 1;
    }
  }
  return out;
}

// For example, 0x82 0xA0 0xB1 "a" becomes ESC $ B 0x24 0x22, ESC ( I 0x31, ESC ( B "a".
std::string SjisToJis(const std::string& in) {
  JisOut out;
  size_t i = 0;
  while (i < in.size()) {
    const int b = At(in, i);
    if (SjisLead(b) && Have(in, i, 2)) {
      out.To(kX0208);
      const Pair p = SjisToJisPair(b, At(in, i + 1));
      out.text += Ch(p.first);
      out.text += Ch(p.second);
      i += 2;
    } else if (Kana(b)) {
      out.To(kHkana);
      out.text += Ch(b - 0x80);
      i += 1;
    } else {
      out.To(kAscii);
      out.text += Ch(b);
      i += 1;
    }
  }
  out.To(kAscii);
  return out.text;
}

std::string JisToSjis(const std::string& in) {
  std::string out;
  Mode mode = kAscii;
  size_t i = 0;
  while (i < in.size()) {
    // Shifts are looked for only between characters. An ESC in second place of a two-byte
    // character is taken as its trail.
    const int shift = ReadShift(in, i, mode);
    if (shift > 0) {
      i += static_cast<size_t>(shift);
      continue;
    }
    const int b = At(in, i);
    if (mode == kX0208 && Have(in, i, 2)) {
      const Pair p = JisToSjisPair(b, At(in, i + 1));
      out += Ch(p.first);
      out += Ch(p.second);
      i += 2;
    } else if (mode == kX0212 && Have(in, i, 2)) {
      out += "..";
      i += 2;
    } else if (mode == kHkana) {
      // The sum wraps, so a byte that already has its high bit loses it: 0x31 gives 0xB1, but 0xB1
      // gives 0x31. JisToEuc ORs the bit in instead and keeps 0xB1.
      out += Ch(b + 0x80);
      i += 1;
    } else {
      out += Ch(b);  // ASCII, or a two-byte mode's last byte without its partner
      i += 1;
    }
  }
  return out;
}

std::string JisToEuc(const std::string& in) {
  std::string out;
  Mode mode = kAscii;
  size_t i = 0;
  while (i < in.size()) {
    const int shift = ReadShift(in, i, mode);
    if (shift > 0) {
      i += static_cast<size_t>(shift);
      continue;
    }
    const int b = At(in, i);
    if ((mode == kX0208 || mode == kX0212) && Have(in, i, 2)) {
      if (mode == kX0212) out += Ch(kSs3);
      out += Ch(b | 0x80);
      out += Ch(At(in, i + 1) | 0x80);
      i += 2;
    } else if (mode == kHkana) {
      out += Ch(kSs2);
      out += Ch(b | 0x80);
      i += 1;
    } else {
      out += Ch(b);
      i += 1;
    }
  }
  return out;
}

std::string EucToJis(const std::string& in) {
  JisOut out;
  size_t i = 0;
  while (i < in.size()) {
    const int b = At(in, i);
    if (EucLead(b) && Have(in, i, 2)) {
      out.To(kX0208);
      out.text += Ch(b & 0x7F);
      out.text += Ch(At(in, i + 1) & 0x7F);
      i += 2;
    } else if (b == kSs2 && Have(in, i, 2)) {
      out.To(kHkana);
      out.text += Ch(At(in, i + 1) & 0x7F);
      i += 2;
    } else if (b == kSs3 && Have(in, i, 3)) {
      // The SS3 byte itself is not written; the shift to kX0212 stands for it, just as kHkana
      // stands for SS2 above.
      out.To(kX0212);
      out.text += Ch(At(in, i + 1) & 0x7F);
      out.text += Ch(At(in, i + 2) & 0x7F);
      i += 3;
    } else {
      out.To(kAscii);
      out.text += Ch(b);
      i += 1;
    }
  }
  out.To(kAscii);
  return out.text;
}

std::string KCConvert(const std::string& in, int32_t before, int32_t after) {
  const int source = SettleSource(in, before);
  // SettleSource passes a `before` of 3 or more through as it is, and this test turns that into an
  // unchanged copy. It also removes equal pairs, so the switch can only see 1, 2, 3, 5, 6 and 7,
  // and default means 7.
  if (source < 0 || source > 2 || after < 0 || after > 2 || source == after) return in;
  switch (source * 3 + after) {
    case 0 * 3 + 1: return SjisToJis(in);
    case 0 * 3 + 2: return SjisToEuc(in);
    case 1 * 3 + 0: return JisToSjis(in);
    case 1 * 3 + 2: return JisToEuc(in);
    case 2 * 3 + 0: return EucToSjis(in);
    default: return EucToJis(in);  // 2 * 3 + 1
  }
}

}  // namespace zed::reference
