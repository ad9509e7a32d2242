// Width conversion: the three functions at every instruction-set level against the reference
// and against their plain loops, their length bounds, and KanjiToAscii undoing AsciiToKanji on
// every text that holds none of the full-width forms of ASCII and does not end in a lone lead
// byte (the input itself when it qualifies, and always a text derived from it that does).
//
// Input: a byte that picks the failing resize, a padding selector, then the text.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "frame/cpu.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/reference/reference.h"
#include "tests/support/run.h"
#include "tests/support/snapshot_heap.h"
#include "width/width.h"

namespace {

// `text` with every lead byte 0x81 and 0x82 (the leads of all the full-width forms of ASCII)
// turned into 0x83, and a lone lead byte at the end dropped.
std::string WithoutFullWidthAscii(std::string text) {
  for (char& c : text)
    if (c == '\x81' || c == '\x82') c = '\x83';
  if (zed::reference::EndsInLoneLead(text)) text.pop_back();
  return text;
}

// What the work buffer's block held at every resize when `fn` ran on `text`: a level whose
// buffer grows before other characters than the plain loop's holds other bytes at some resize.
template <class Fn>
std::vector<std::string> Snapshots(Fn fn, const std::string& text) {
  zed::testing::SnapshotHeap heap(0);
  zed::WorkBuffer out(heap);
  if (!fn(zed::testing::ExactBytes(text).view(), out)) return {"<failed>"};
  return heap.snapshots();
}

// `fn` at every instruction-set level the processor offers, the plain loop first: each level
// checked as fuzz::CheckFunction checks it, and each growing the buffer before the same
// characters as the plain loop. Returns the output.
template <class Fn>
std::string CheckEveryLevel(const char* name, Fn fn, const std::string& text, const std::string& expected,
                            uint8_t fail_pick) {
  using namespace zed;
  static const SimdLevel offered = Simd();
  std::vector<std::string> plain;
  std::string output;
  for (int l = 0; l <= static_cast<int>(offered); ++l) {
    const auto level = static_cast<SimdLevel>(l);
    const testing::SimdCeiling ceiling(level);
    const std::string who = std::string(name) + " at " + SimdLevelName(level);
    output = fuzz::CheckFunction(who.c_str(), fn, text, expected, kWidthReserve, fail_pick);
    const std::vector<std::string> snapshots = Snapshots(fn, text);
    if (level == SimdLevel::kPlain) plain = snapshots;
    fuzz::Expect(snapshots == plain, who + ": the buffer grew before other characters than the plain loop's", text);
  }
  return output;
}

void CheckRoundTrip(const std::string& text) {
  using namespace zed;
  const std::string wide = fuzz::Output("AsciiToKanji", AsciiToKanji, text);
  fuzz::ExpectSame("KanjiToAscii: does not undo AsciiToKanji", text, text,
                   fuzz::Output("KanjiToAscii", KanjiToAscii, wide));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace zed;
  fuzz::Input input(data, size);
  const uint8_t fail_pick = input.Take();
  const std::string text = fuzz::Padded(input.Take(), input.Rest());
  const size_t n = text.size();

  const std::string wide = CheckEveryLevel("AsciiToKanji", AsciiToKanji, text, reference::AsciiToKanji(text), fail_pick);
  fuzz::Expect(wide.size() <= 2 * n, "AsciiToKanji: more than twice the input", text);
  const std::string narrow =
      CheckEveryLevel("KanjiToAscii", KanjiToAscii, text, reference::KanjiToAscii(text), fail_pick);
  fuzz::Expect(narrow.size() <= n, "KanjiToAscii: longer than the input", text);
  const std::string kana = CheckEveryLevel("KanaToKanji", KanaToKanji, text, reference::KanaToKanji(text), fail_pick);
  fuzz::Expect(kana.size() <= 2 * n, "KanaToKanji: more than twice the input", text);

  if (!reference::HoldsFullWidthAscii(text) && !reference::EndsInLoneLead(text)) CheckRoundTrip(text);
  CheckRoundTrip(WithoutFullWidthAscii(text));
  return 0;
}
