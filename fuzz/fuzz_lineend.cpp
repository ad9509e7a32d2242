// Line breaks: every style at every instruction-set level against the reference and against the
// plain loop (the same output, and the same failure at the same resize), the length bounds, and
// idempotence (a text already in one style comes back unchanged in that style).
//
// Input: a byte that picks the failing resize, a padding selector, then the text.
#include <cstddef>
#include <cstdint>
#include <string>

#include "frame/bytes.h"
#include "frame/cpu.h"
#include "frame/work_buffer.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/reference/reference.h"
#include "lineend/line_ends.h"
#include "lineend/twins.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace zed;
  fuzz::Input input(data, size);
  const uint8_t fail_pick = input.Take();
  const std::string text = fuzz::Padded(input.Take(), input.Rest());

  for (int after = 0; after <= 2; ++after) {
    const auto style = static_cast<LineBreakStyle>(after);
    auto convert = [style](ByteView in, WorkBuffer& out) { return ConvertLineEnds(in, style, out); };
    auto plain = [style](ByteView in, WorkBuffer& out) { return ConvertLineEndsPlain(in, style, out); };
    const std::string expected = reference::LineEnds(text, after);
    fuzz::AtEveryLevel([&](SimdLevel level) {
      const std::string name =
          std::string("ConvertLineEnds at ") + SimdLevelName(level) + ", After " + std::to_string(after);
      const std::string out = fuzz::CheckFunction(name.c_str(), convert, text, expected, kLineEndReserve, fail_pick);
      fuzz::ExpectSameAsPlain(name, convert, plain, text, fail_pick);

      // CR and LF give one byte a break, and a pair shrinks; CR LF makes a lone byte two.
      const size_t bound = after == 1 ? 2 * text.size() : text.size();
      fuzz::Expect(out.size() <= bound, name + ": output longer than its bound", text);
      fuzz::ExpectSame(name + ": not idempotent", out, out, fuzz::Output(name.c_str(), convert, out));
    });
  }
  return 0;
}
