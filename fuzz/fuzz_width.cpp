// Width conversion: the three functions against the reference, their length bounds, and
// KanjiToAscii undoing AsciiToKanji on every text that holds none of the full-width forms of
// ASCII and does not end in a lone lead byte (the input itself when it qualifies, and always a
// text derived from it that does).
//
// Input: a byte that picks the failing resize, a padding selector, then the text.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_check.h"
#include "fuzz/reference/reference.h"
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

  const std::string wide =
      fuzz::CheckFunction("AsciiToKanji", AsciiToKanji, text, reference::AsciiToKanji(text), 2, fail_pick);
  fuzz::Expect(wide.size() <= 2 * n, "AsciiToKanji: more than twice the input", text);
  const std::string narrow =
      fuzz::CheckFunction("KanjiToAscii", KanjiToAscii, text, reference::KanjiToAscii(text), 2, fail_pick);
  fuzz::Expect(narrow.size() <= n, "KanjiToAscii: longer than the input", text);
  const std::string kana =
      fuzz::CheckFunction("KanaToKanji", KanaToKanji, text, reference::KanaToKanji(text), 2, fail_pick);
  fuzz::Expect(kana.size() <= 2 * n, "KanaToKanji: more than twice the input", text);

  if (!reference::HoldsFullWidthAscii(text) && !reference::EndsInLoneLead(text)) CheckRoundTrip(text);
  CheckRoundTrip(WithoutFullWidthAscii(text));
  return 0;
}
