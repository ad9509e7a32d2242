// Telling which of the three encodings a text is in, from its bytes alone.
#pragma once

#include <cstddef>
#include <cstdint>

#include "frame/bytes.h"
#include "kanji/byte_classes.h"
#include "kanji/encoding.h"

namespace zed {

// Both predicates look at the bytes from `pos` on, pos < in.size(), and at none past the end.

// A Shift_JIS character begins at `pos`: a lead byte with a trail byte after it, or, when
// `hkana_sjis`, a half-width katakana byte. A lead byte that is the last byte is none; an ASCII
// byte never is one.
constexpr bool IsSjisChar(ByteView in, size_t pos, bool hkana_sjis) {
  const uint8_t b = in[pos];
  if (IsSjisLead(b)) return HasBytes(in, pos, 2) && IsSjisTrail(in[pos + 1]);
  return hkana_sjis && IsHalfWidthKana(b);
}

// An EUC-JP character begins at `pos`: a lead and a trail byte, SS2 and a half-width katakana
// byte (only when `hkana_euc`), or SS3 with a lead and a trail byte. A unit missing any of its
// bytes at the end of the text is none.
constexpr bool IsEucChar(ByteView in, size_t pos, bool hkana_euc) {
  const uint8_t b = in[pos];
  if (IsEucLead(b)) return HasBytes(in, pos, 2) && IsEucTrail(in[pos + 1]);
  if (b == kSs2) return hkana_euc && HasBytes(in, pos, 2) && IsHalfWidthKana(in[pos + 1]);
  if (b == kSs3) return HasBytes(in, pos, 3) && IsEucLead(in[pos + 1]) && IsEucTrail(in[pos + 2]);
  return false;
}

// kSjis, kJis or kEuc at the first position that decides, else kUndecided, or kEuc when
// `priority_euc` and no ambiguous pair other than SS2 and a katakana byte was seen.
int32_t CheckKanjiCodeEx(ByteView in, bool hkana_sjis, bool hkana_euc, bool priority_euc);

// Detection for callers who want an answer in every case: katakana as EUC-JP, and EUC-JP when
// nothing decides. Never kUndecided.
int32_t CheckKanjiCode(ByteView in);

}  // namespace zed
