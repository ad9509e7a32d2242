// Slow references for every byte function, kept beside the fuzzers and never shipped. Each one
// is the rule it models written out as plainly as possible, on std::string, with no growth
// steps and no attention to speed, so that a reader can check it against the rule line by line.
//
// Where the rule leaves a unit cut short by the end of the input open, the references take the
// choice the byte functions document: the bytes that are there are used, a unit missing its
// bytes is copied as a byte of its own (a lone lead byte, SS2, SS3 or "%"), a shift cut short is
// no shift, and a short last group of Base64 reads as if "=" filled its missing places (a lone
// last character yielding nothing).
#pragma once

#include <cstdint>
#include <string>

namespace zed::reference {

// Line breaks: `after` 0 CR, 1 CR LF, 2 LF.
std::string LineEnds(const std::string& in, int after);

// Detection and the choice of source for a conversion.
int CheckEx(const std::string& in, bool hkana_sjis, bool hkana_euc, bool priority_euc);
int Check(const std::string& in);
int SettleSource(const std::string& in, int32_t before);

// The six converters.
std::string SjisToEuc(const std::string& in);
std::string EucToSjis(const std::string& in);
std::string SjisToJis(const std::string& in);
std::string JisToSjis(const std::string& in);
std::string JisToEuc(const std::string& in);
std::string EucToJis(const std::string& in);

// A whole conversion call: source settled, then a converter or an unchanged copy.
std::string KCConvert(const std::string& in, int32_t before, int32_t after);

// The two-byte pair arithmetic, exposed for building well-formed text.
struct Pair {
  int first;
  int second;
};
Pair JisToSjisPair(int row, int cell);
Pair SjisToJisPair(int lead, int trail);

// Width.
std::string AsciiToKanji(const std::string& in);
std::string KanjiToAscii(const std::string& in);
std::string KanaToKanji(const std::string& in);
// True when `in`, read one Shift_JIS character at a time, holds one of the 95 full-width forms
// of printable ASCII.
bool HoldsFullWidthAscii(const std::string& in);
// True when the last character of `in` is a lead byte standing alone.
bool EndsInLoneLead(const std::string& in);

// Transfer encodings.
std::string Base64Encode(const std::string& in);
std::string Base64Decode(const std::string& in);
std::string UrlEncode(const std::string& in);
std::string UrlDecode(const std::string& in);

}  // namespace zed::reference
