// The full-width forms that the width conversions write, one Shift_JIS two-byte character per
// entry, with the facts the conversions rely on checked at compile time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>

#include "kanji/byte_classes.h"

namespace zed {

// One two-byte Shift_JIS character: its lead byte and its trail byte.
struct FullWidthForm {
  uint8_t lead;
  uint8_t trail;
  friend constexpr bool operator==(const FullWidthForm&, const FullWidthForm&) = default;
};

// A table entry that holds no character (a base kana without a voiced form).
inline constexpr FullWidthForm kNoForm = {0x00, 0x00};
// The last entry of FullWidthTable: no character, the point where a search of it stops. 0x00 is
// no lead byte, so no input pair can equal it.
inline constexpr FullWidthForm kFullWidthEnd = {0x00, 0xFF};

// Printable ASCII, 0x20-0x7E: the bytes that have a full-width form.
inline constexpr uint8_t kFirstPrintable = 0x20;
inline constexpr uint8_t kLastPrintable = 0x7E;
constexpr bool IsPrintableAscii(uint8_t b) { return b >= kFirstPrintable && b <= kLastPrintable; }

// The full-width form of every printable ASCII byte b at entry b - 0x20, then the end marker at
// the place of 0x7F. The choices that differ from a plain mapping are on purpose: 0x5C widens to
// the yen sign, the two quotes to the right quotation marks.
inline constexpr FullWidthForm FullWidthTable[] = {
    {0x81, 0x40},  // 20 space -> ideographic space
    {0x81, 0x49},  // 21 !
    {0x81, 0x68},  // 22 quotation mark -> right double quotation mark
    {0x81, 0x94},  // 23 #
    {0x81, 0x90},  // 24 $
    {0x81, 0x93},  // 25 %
    {0x81, 0x95},  // 26 &
    {0x81, 0x66},  // 27 apostrophe -> right single quotation mark
    {0x81, 0x69},  // 28 (
    {0x81, 0x6A},  // 29 )
    {0x81, 0x96},  // 2A *
    {0x81, 0x7B},  // 2B +
    {0x81, 0x43},  // 2C ,
    {0x81, 0x7C},  // 2D hyphen-minus -> full-width minus
    {0x81, 0x44},  // 2E .
    {0x81, 0x5E},  // 2F /
    {0x82, 0x4F},  // 30 0
    {0x82, 0x50},  // 31 1
    {0x82, 0x51},  // 32 2
    {0x82, 0x52},  // 33 3
    {0x82, 0x53},  // 34 4
    {0x82, 0x54},  // 35 5
    {0x82, 0x55},  // 36 6
    {0x82, 0x56},  // 37 7
    {0x82, 0x57},  // 38 8
    {0x82, 0x58},  // 39 9
    {0x81, 0x46},  // 3A :
    {0x81, 0x47},  // 3B ;
    {0x81, 0x83},  // 3C <
    {0x81, 0x81},  // 3D =
    {0x81, 0x84},  // 3E >
    {0x81, 0x48},  // 3F ?
    {0x81, 0x97},  // 40 @
    {0x82, 0x60},  // 41 A
    {0x82, 0x61},  // 42 B
    {0x82, 0x62},  // 43 C
    {0x82, 0x63},  // 44 D
    {0x82, 0x64},  // 45 E
    {0x82, 0x65},  // 46 F
    {0x82, 0x66},  // 47 G
    {0x82, 0x67},  // 48 H
    {0x82, 0x68},  // 49 I
    {0x82, 0x69},  // 4A J
    {0x82, 0x6A},  // 4B K
    {0x82, 0x6B},  // 4C L
    {0x82, 0x6C},  // 4D M
    {0x82, 0x6D},  // 4E N
    {0x82, 0x6E},  // 4F O
    {0x82, 0x6F},  // 50 P
    {0x82, 0x70},  // 51 Q
    {0x82, 0x71},  // 52 R
    {0x82, 0x72},  // 53 S
    {0x82, 0x73},  // 54 T
    {0x82, 0x74},  // 55 U
    {0x82, 0x75},  // 56 V
    {0x82, 0x76},  // 57 W
    {0x82, 0x77},  // 58 X
    {0x82, 0x78},  // 59 Y
    {0x82, 0x79},  // 5A Z
    {0x81, 0x6D},  // 5B [
    {0x81, 0x8F},  // 5C reverse solidus -> yen sign (not the full-width reverse solidus 81 5F)
    {0x81, 0x6E},  // 5D ]
    {0x81, 0x4F},  // 5E ^
    {0x81, 0x51},  // 5F _
    {0x81, 0x4D},  // 60 grave accent
    {0x82, 0x81},  // 61 a
    {0x82, 0x82},  // 62 b
    {0x82, 0x83},  // 63 c
    {0x82, 0x84},  // 64 d
    {0x82, 0x85},  // 65 e
    {0x82, 0x86},  // 66 f
    {0x82, 0x87},  // 67 g
    {0x82, 0x88},  // 68 h
    {0x82, 0x89},  // 69 i
    {0x82, 0x8A},  // 6A j
    {0x82, 0x8B},  // 6B k
    {0x82, 0x8C},  // 6C l
    {0x82, 0x8D},  // 6D m
    {0x82, 0x8E},  // 6E n
    {0x82, 0x8F},  // 6F o
    {0x82, 0x90},  // 70 p
    {0x82, 0x91},  // 71 q
    {0x82, 0x92},  // 72 r
    {0x82, 0x93},  // 73 s
    {0x82, 0x94},  // 74 t
    {0x82, 0x95},  // 75 u
    {0x82, 0x96},  // 76 v
    {0x82, 0x97},  // 77 w
    {0x82, 0x98},  // 78 x
    {0x82, 0x99},  // 79 y
    {0x82, 0x9A},  // 7A z
    {0x81, 0x6F},  // 7B {
    {0x81, 0x62},  // 7C vertical line
    {0x81, 0x70},  // 7D }
    {0x81, 0x60},  // 7E tilde -> wave dash
    kFullWidthEnd,  // 7F
};

// Half-width katakana, 0xA1-0xDF: the full-width form of byte b standing alone at entry b - 0xA1.
inline constexpr uint8_t kFirstKana = 0xA1;
inline constexpr uint8_t kVoicedMark = 0xDE;
inline constexpr uint8_t kSemiVoicedMark = 0xDF;

inline constexpr FullWidthForm KanaTable[] = {
    {0x81, 0x42},  // A1 ideographic full stop
    {0x81, 0x75},  // A2 left corner bracket
    {0x81, 0x76},  // A3 right corner bracket
    {0x81, 0x41},  // A4 ideographic comma
    {0x81, 0x45},  // A5 middle dot
    {0x83, 0x92},  // A6 wo
    {0x83, 0x40},  // A7 small a
    {0x83, 0x42},  // A8 small i
    {0x83, 0x44},  // A9 small u
    {0x83, 0x46},  // AA small e
    {0x83, 0x48},  // AB small o
    {0x83, 0x83},  // AC small ya
    {0x83, 0x85},  // AD small yu
    {0x83, 0x87},  // AE small yo
    {0x83, 0x62},  // AF small tsu
    {0x81, 0x5D},  // B0 prolonged sound mark -> hyphen (not the full-width mark 81 5B)
    {0x83, 0x41},  // B1 a
    {0x83, 0x43},  // B2 i
    {0x83, 0x45},  // B3 u
    {0x83, 0x47},  // B4 e
    {0x83, 0x49},  // B5 o
    {0x83, 0x4A},  // B6 ka
    {0x83, 0x4C},  // B7 ki
    {0x83, 0x4E},  // B8 ku
    {0x83, 0x50},  // B9 ke
    {0x83, 0x52},  // BA ko
    {0x83, 0x54},  // BB sa
    {0x83, 0x56},  // BC shi
    {0x83, 0x58},  // BD su
    {0x83, 0x5A},  // BE se
    {0x83, 0x5C},  // BF so
    {0x83, 0x5E},  // C0 ta
    {0x83, 0x60},  // C1 chi
    {0x83, 0x63},  // C2 tsu
    {0x83, 0x65},  // C3 te
    {0x83, 0x67},  // C4 to
    {0x83, 0x69},  // C5 na
    {0x83, 0x6A},  // C6 ni
    {0x83, 0x6B},  // C7 nu
    {0x83, 0x6C},  // C8 ne
    {0x83, 0x6D},  // C9 no
    {0x83, 0x6E},  // CA ha
    {0x83, 0x71},  // CB hi
    {0x83, 0x74},  // CC fu
    {0x83, 0x77},  // CD he
    {0x83, 0x7A},  // CE ho
    {0x83, 0x7D},  // CF ma
    {0x83, 0x7E},  // D0 mi
    {0x83, 0x80},  // D1 mu
    {0x83, 0x81},  // D2 me
    {0x83, 0x82},  // D3 mo
    {0x83, 0x84},  // D4 ya
    {0x83, 0x86},  // D5 yu
    {0x83, 0x88},  // D6 yo
    {0x83, 0x89},  // D7 ra
    {0x83, 0x8A},  // D8 ri
    {0x83, 0x8B},  // D9 ru
    {0x83, 0x8C},  // DA re
    {0x83, 0x8D},  // DB ro
    {0x83, 0x8F},  // DC wa
    {0x83, 0x93},  // DD n
    {0x81, 0x4A},  // DE voiced sound mark
    {0x81, 0x4B},  // DF semi-voiced sound mark
};

// The voiced form of base b followed by 0xDE, at entry b - 0xB6. The bases 0xC5-0xC9 have none.
// Every base of this table may take a mark, so only these bytes look at the byte after them.
inline constexpr uint8_t kFirstVoicedBase = 0xB6;
inline constexpr uint8_t kLastVoicedBase = 0xCE;
constexpr bool IsVoicedBase(uint8_t b) { return b >= kFirstVoicedBase && b <= kLastVoicedBase; }

inline constexpr FullWidthForm VoicedKanaTable[] = {
    {0x83, 0x4B},  // B6 ka -> ga
    {0x83, 0x4D},  // B7 ki -> gi
    {0x83, 0x4F},  // B8 ku -> gu
    {0x83, 0x51},  // B9 ke -> ge
    {0x83, 0x53},  // BA ko -> go
    {0x83, 0x55},  // BB sa -> za
    {0x83, 0x57},  // BC shi -> ji
    {0x83, 0x59},  // BD su -> zu
    {0x83, 0x5B},  // BE se -> ze
    {0x83, 0x5D},  // BF so -> zo
    {0x83, 0x5F},  // C0 ta -> da
    {0x83, 0x61},  // C1 chi -> dji
    {0x83, 0x64},  // C2 tsu -> dzu
    {0x83, 0x66},  // C3 te -> de
    {0x83, 0x68},  // C4 to -> do
    kNoForm,       // C5 na
    kNoForm,       // C6 ni
    kNoForm,       // C7 nu
    kNoForm,       // C8 ne
    kNoForm,       // C9 no
    {0x83, 0x6F},  // CA ha -> ba
    {0x83, 0x72},  // CB hi -> bi
    {0x83, 0x75},  // CC fu -> bu
    {0x83, 0x78},  // CD he -> be
    {0x83, 0x7B},  // CE ho -> bo
};

// The semi-voiced form of base b followed by 0xDF, at entry b - 0xCA.
inline constexpr uint8_t kFirstSemiVoicedBase = 0xCA;
inline constexpr uint8_t kLastSemiVoicedBase = 0xCE;
constexpr bool IsSemiVoicedBase(uint8_t b) {
  return b >= kFirstSemiVoicedBase && b <= kLastSemiVoicedBase;
}

inline constexpr FullWidthForm SemiVoicedKanaTable[] = {
    {0x83, 0x70},  // CA ha -> pa
    {0x83, 0x73},  // CB hi -> pi
    {0x83, 0x76},  // CC fu -> pu
    {0x83, 0x79},  // CD he -> pe
    {0x83, 0x7C},  // CE ho -> po
};

namespace width_table_checks {

constexpr bool IsTwoByteChar(FullWidthForm f) { return IsSjisLead(f.lead) && IsSjisTrail(f.trail); }

static_assert(std::size(FullWidthTable) == 96);
static_assert(std::size(KanaTable) == 63);
static_assert(std::size(VoicedKanaTable) == 25);
static_assert(std::size(SemiVoicedKanaTable) == 5);

// The tables cover exactly the byte ranges they are indexed by.
static_assert(kLastPrintable - kFirstPrintable + 2 == std::size(FullWidthTable));
static_assert(kSemiVoicedMark - kFirstKana + 1 == std::size(KanaTable));
static_assert(kLastVoicedBase - kFirstVoicedBase + 1 == std::size(VoicedKanaTable));
static_assert(kLastSemiVoicedBase - kFirstSemiVoicedBase + 1 == std::size(SemiVoicedKanaTable));

// The entry of 0x7F is the end marker; no other entry is, as their leads are 0x81 or 0x82.
static_assert(FullWidthTable[0x7F - kFirstPrintable] == kFullWidthEnd);

// The 95 forms of printable ASCII: leads 0x81 or 0x82, all different, so at most one matches a
// pair and the inverse lookup is well defined.
constexpr bool FullWidthFormsAreDistinct() {
  for (size_t i = 0; i + 1 < std::size(FullWidthTable); ++i) {
    const FullWidthForm f = FullWidthTable[i];
    if (f.lead != 0x81 && f.lead != 0x82) return false;
    if (!IsTwoByteChar(f)) return false;
    for (size_t j = i + 1; j + 1 < std::size(FullWidthTable); ++j)
      if (FullWidthTable[j] == f) return false;
  }
  return true;
}
static_assert(FullWidthFormsAreDistinct());

// Every kana form is a two-byte character; the marks standing alone have their own forms.
constexpr bool AllAreTwoByteChars(const FullWidthForm* forms, size_t count) {
  for (size_t i = 0; i < count; ++i)
    if (!IsTwoByteChar(forms[i])) return false;
  return true;
}
static_assert(AllAreTwoByteChars(KanaTable, std::size(KanaTable)));
static_assert(AllAreTwoByteChars(SemiVoicedKanaTable, std::size(SemiVoicedKanaTable)));
static_assert(KanaTable[kVoicedMark - kFirstKana] == FullWidthForm{0x81, 0x4A});
static_assert(KanaTable[kSemiVoicedMark - kFirstKana] == FullWidthForm{0x81, 0x4B});

// The voiced table holds no form for exactly the bases 0xC5-0xC9, and a character for the rest.
constexpr bool VoicedGapsAreExactlyNaToNo() {
  for (unsigned b = kFirstVoicedBase; b <= kLastVoicedBase; ++b) {
    const FullWidthForm f = VoicedKanaTable[b - kFirstVoicedBase];
    const bool none = b >= 0xC5 && b <= 0xC9;
    if (none ? f != kNoForm : !IsTwoByteChar(f)) return false;
  }
  return true;
}
static_assert(VoicedGapsAreExactlyNaToNo());
// Every semi-voiced base is a voiced base as well, so one look-ahead test covers both marks.
static_assert(kFirstSemiVoicedBase >= kFirstVoicedBase && kLastSemiVoicedBase <= kLastVoicedBase);

}  // namespace width_table_checks

}  // namespace zed
