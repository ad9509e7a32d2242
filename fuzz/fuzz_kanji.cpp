// Japanese encodings: detection under all eight option sets, the choice of source for every
// kind of Before code, a whole conversion call through the converter table for every After, and
// the six converters against the reference with their length bounds and a failing heap. Each
// converter and detection at every instruction-set level against its plain loop. Then the round
// trips on well-formed text built from the input: Shift_JIS -> EUC-JP -> Shift_JIS,
// Shift_JIS -> JIS -> Shift_JIS and EUC-JP -> JIS -> EUC-JP.
//
// Input: a byte that picks the failing resize, a padding selector, a byte that picks the Before
// code of the conversion call, then the text.
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

#include "frame/bytes.h"
#include "frame/cpu.h"
#include "frame/work_buffer.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/reference/reference.h"
#include "kanji/converters.h"
#include "kanji/detect.h"
#include "kanji/dispatch.h"
#include "kanji/twins.h"

namespace {

using zed::Converter;
namespace ref = zed::reference;

// Every kind of Before: each detection option set (n = 2 .. 17, bit 0 and bits above 3
// ignored), the extremes of the 32-bit range, the three codes, and codes past them.
constexpr int32_t BeforeCodeTable[] = {
    -1,          -2,          -3,          -4,          -5,  -6,  -7,  -8,  -9,  -10, -11, -12,
    -13,         -14,         -15,         -16,         -17, -18, -22, -30, -31, -32, -1000,
    INT32_MIN,   INT32_MIN + 1, INT32_MIN + 14, -2147483646, 0, 1,   2,   3,   7,   100,
    INT32_MAX,
};
constexpr int32_t AfterCodeTable[] = {-1, 0, 1, 2, 3, INT32_MIN, INT32_MAX};

struct Named {
  const char* name;
  Converter fn;
  Converter plain;
  std::string (*reference)(const std::string&);
  uint32_t reserve;
};

// The six converters with their plain loops and the reserve each unit asks for.
const Named CheckedConverterTable[] = {
    {"SjisToEuc", zed::SjisToEuc, zed::SjisToEucPlain, ref::SjisToEuc, zed::kSjisEucReserve},
    {"EucToSjis", zed::EucToSjis, zed::EucToSjisPlain, ref::EucToSjis, zed::kSjisEucReserve},
    {"SjisToJis", zed::SjisToJis, zed::SjisToJisPlain, ref::SjisToJis, zed::kSjisToJisReserve},
    {"JisToSjis", zed::JisToSjis, zed::JisToSjisPlain, ref::JisToSjis, zed::kJisToSjisReserve},
    {"JisToEuc", zed::JisToEuc, zed::JisToEucPlain, ref::JisToEuc, zed::kJisToEucReserve},
    {"EucToJis", zed::EucToJis, zed::EucToJisPlain, ref::EucToJis, zed::kEucToJisReserve},
};

// The levels from the plain loops up to the highest this processor offers (and the program
// allows).
std::vector<zed::SimdLevel> Levels() {
  using zed::SimdLevel;
  std::vector<SimdLevel> levels;
  for (SimdLevel l : {SimdLevel::kPlain, SimdLevel::kSse2, SimdLevel::kSsse3, SimdLevel::kAvx2})
    if (l <= zed::Simd()) levels.push_back(l);
  return levels;
}

// The converter, chosen at each level, gives what its plain loop gives: the same bytes and
// resizes with a heap that never fails, and the same failure when the `fail_pick`-chosen
// resize fails.
void CheckLevels(const Named& c, const std::string& text, uint8_t fail_pick) {
  using zed::testing::Outcome;
  using zed::testing::RunOn;
  const Outcome plain = RunOn(c.plain, text);
  const uint32_t k = 1 + fail_pick % (plain.resizes + 1);
  const Outcome plain_failing = RunOn(c.plain, text, k);
  for (const zed::SimdLevel level : Levels()) {
    const zed::testing::SimdCeiling ceiling(level);
    const std::string who = std::string(c.name) + " at " + zed::SimdLevelName(level);
    const Outcome chosen = RunOn(c.fn, text);
    zed::fuzz::ExpectSame(who + ": other bytes than the plain loop", text, plain.bytes, chosen.bytes);
    zed::fuzz::Expect(chosen == plain, who + ": other resizes than the plain loop", text);
    zed::fuzz::Expect(RunOn(c.fn, text, k) == plain_failing,
                      who + ": another result than the plain loop when resize " + std::to_string(k) + " fails",
                      text);
  }
}

// Detection at each level gives the plain loop's answer under every option set.
void CheckDetectionLevels(zed::ByteView in, const std::string& text) {
  for (const zed::SimdLevel level : Levels()) {
    const zed::testing::SimdCeiling ceiling(level);
    for (int options = 0; options < 8; ++options) {
      const bool hs = (options & 1) != 0, he = (options & 2) != 0, pe = (options & 4) != 0;
      const int32_t plain = zed::CheckKanjiCodeExPlain(in, hs, he, pe);
      const int32_t chosen = zed::CheckKanjiCodeEx(in, hs, he, pe);
      if (chosen != plain)
        zed::fuzz::Fail(std::string("CheckKanjiCodeEx at ") + zed::SimdLevelName(level) + ", options " +
                            std::to_string(options) + ": not the plain loop's answer",
                        text, std::to_string(plain), std::to_string(chosen));
    }
  }
}

// The bound each converter's output keeps, for an input of n bytes.
size_t Bound(const char* name, size_t n) {
  const std::string s = name;
  if (s == "SjisToEuc" || s == "JisToEuc") return 2 * n;
  if (s == "SjisToJis" || s == "EucToJis") return 4 * n + 3;
  return n;  // EucToSjis, JisToSjis
}

// The converter table holds the converter of each pair of distinct codes, and nothing on the
// diagonal.
void CheckTable() {
  const Converter expected[9] = {nullptr,        zed::SjisToJis, zed::SjisToEuc,
                                 zed::JisToSjis, nullptr,        zed::JisToEuc,
                                 zed::EucToSjis, zed::EucToJis,  nullptr};
  for (int i = 0; i < 9; ++i)
    zed::fuzz::Expect(zed::ConverterTable[i] == expected[i], "ConverterTable entry " + std::to_string(i), "");
}

// A conversion call as the frame makes it: source settled, then a copy or one table entry.
std::string Convert(const std::string& text, int32_t before, int32_t after) {
  const int32_t source = zed::SettleSource(zed::testing::ExactBytes(text).view(), before);
  if (source < 0 || source > 2 || after < 0 || after > 2) return text;
  const Converter fn = zed::ConverterTable[source * 3 + after];
  if (fn == nullptr) return text;
  return zed::fuzz::Output("ConverterTable entry", fn, text);
}

// Well-formed text built from `data`, two bytes a character: the first picks the kind, the
// second (and third) the character. Shift_JIS holds ASCII but ESC, SO and SI, JIS X 0208 rows
// 0x21-`last_row` and half-width katakana; EUC-JP holds the same and JIS X 0212 characters.
struct WellFormed {
  std::string sjis_for_euc;  // rows 0x21-0x74, the rows EUC-JP lead bytes reach
  std::string sjis_for_jis;  // rows 0x21-0x7E
  std::string euc;
};

char Ch(int b) { return static_cast<char>(b); }

WellFormed Build(const std::string& data) {
  WellFormed w;
  auto at = [&](size_t i) { return i < data.size() ? static_cast<unsigned char>(data[i]) : 0; };
  for (size_t i = 0; i < data.size(); i += 3) {
    const int kind = at(i) % 4, x = at(i + 1), y = at(i + 2);
    switch (kind) {
      case 0: {
        int a = x % 0x80;
        if (a == 0x1B || a == 0x0E || a == 0x0F) a = 0x41;
        w.sjis_for_euc += Ch(a), w.sjis_for_jis += Ch(a), w.euc += Ch(a);
        break;
      }
      case 1: {
        const int cell = 0x21 + y % 0x5E;
        const ref::Pair e = ref::JisToSjisPair(0x21 + x % 0x54, cell);
        const ref::Pair j = ref::JisToSjisPair(0x21 + x % 0x5E, cell);
        w.sjis_for_euc += Ch(e.first), w.sjis_for_euc += Ch(e.second);
        w.sjis_for_jis += Ch(j.first), w.sjis_for_jis += Ch(j.second);
        w.euc += Ch(0xA1 + x % 0x54), w.euc += Ch(0x80 | cell);
        break;
      }
      case 2: {
        const int k = 0xA1 + x % 0x3F;
        w.sjis_for_euc += Ch(k), w.sjis_for_jis += Ch(k);
        w.euc += Ch(0x8E), w.euc += Ch(k);
        break;
      }
      default:
        w.euc += Ch(0x8F), w.euc += Ch(0xA1 + x % 0x5E), w.euc += Ch(0xA1 + y % 0x5E);
        break;
    }
  }
  return w;
}

// `text` through `there` and `back` comes home unchanged, and both steps agree with the
// reference.
void CheckRoundTrip(const Named& there, const Named& back, const std::string& text) {
  using zed::fuzz::ExpectSame;
  using zed::fuzz::Output;
  const std::string middle = Output(there.name, there.fn, text);
  ExpectSame(std::string(there.name) + " on well-formed text", text, there.reference(text), middle);
  const std::string home = Output(back.name, back.fn, middle);
  ExpectSame(std::string(there.name) + " then " + back.name + ": no round trip", text, text, home);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace zed;
  static const bool table_checked = (CheckTable(), true);
  (void)table_checked;

  fuzz::Input input(data, size);
  const uint8_t fail_pick = input.Take();
  const uint8_t pad = input.Take();
  const int32_t call_before = BeforeCodeTable[input.Take() % std::size(BeforeCodeTable)];
  const std::string raw = input.Rest();
  const std::string text = fuzz::Padded(pad, raw);
  const testing::ExactBytes exact(text);

  for (int options = 0; options < 8; ++options) {
    const bool hs = (options & 1) != 0, he = (options & 2) != 0, pe = (options & 4) != 0;
    const int32_t got = CheckKanjiCodeEx(exact.view(), hs, he, pe);
    const int32_t want = ref::CheckEx(text, hs, he, pe);
    if (got != want)
      fuzz::Fail("CheckKanjiCodeEx, options " + std::to_string(options), text, std::to_string(want),
                 std::to_string(got));
  }
  if (CheckKanjiCode(exact.view()) != ref::Check(text))
    fuzz::Fail("CheckKanjiCode", text, std::to_string(ref::Check(text)),
               std::to_string(CheckKanjiCode(exact.view())));
  for (const int32_t before : BeforeCodeTable) {
    const int32_t got = SettleSource(exact.view(), before);
    const int32_t want = ref::SettleSource(text, before);
    if (got != want)
      fuzz::Fail("SettleSource, Before " + std::to_string(before), text, std::to_string(want),
                 std::to_string(got));
  }
  for (const int32_t after : AfterCodeTable) {
    fuzz::ExpectSame("conversion, Before " + std::to_string(call_before) + " After " + std::to_string(after),
                     text, ref::KCConvert(text, call_before, after), Convert(text, call_before, after));
  }

  CheckDetectionLevels(exact.view(), text);

  for (const Named& c : CheckedConverterTable) {
    const std::string out = fuzz::CheckFunction(c.name, c.fn, text, c.reference(text), c.reserve, fail_pick);
    fuzz::Expect(out.size() <= Bound(c.name, text.size()), std::string(c.name) + ": output past its bound", text);
    CheckLevels(c, text, fail_pick);
  }

  const WellFormed w = Build(raw);
  CheckRoundTrip(CheckedConverterTable[0], CheckedConverterTable[1], w.sjis_for_euc);  // SjisToEuc, EucToSjis
  CheckRoundTrip(CheckedConverterTable[2], CheckedConverterTable[3], w.sjis_for_jis);  // SjisToJis, JisToSjis
  CheckRoundTrip(CheckedConverterTable[5], CheckedConverterTable[4], w.euc);           // EucToJis, JisToEuc
  return 0;
}
