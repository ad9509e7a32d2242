#include "kanji/ascii_run.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace zed {

ZED_SSE2 bool CopyAsciiRun(ByteView in, size_t& pos, AsciiScanner scanner, uint32_t reserve,
                           WorkBuffer& out) noexcept {
  while (pos < in.size()) {
    // Byte j of the run is checked with j bytes more written, so with Room() >= reserve the
    // bytes up to Room() - reserve need no growth and the next one does.
    const std::optional<uint32_t> stretch = out.BeginStretch(reserve);
    if (!stretch) return false;
    const size_t fit = size_t{*stretch} + 1;
    const size_t limit = std::min(fit, in.size() - pos);
    const size_t run = scanner.RunLength(in.subspan(pos, limit));
    out.Put(in.data() + pos, static_cast<uint32_t>(run));
    pos += run;
    if (run < limit) break;  // a byte that does not pass
  }
  return true;
}

}  // namespace zed
