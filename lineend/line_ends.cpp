#include "lineend/line_ends.h"

#include <cstddef>
#include <cstdint>

#include "frame/cpu.h"
#include "lineend/twins.h"

namespace zed {
namespace {
constexpr uint8_t kCr = 0x0D;
constexpr uint8_t kLf = 0x0A;
}  // namespace

bool ConvertLineEndsPlain(ByteView in, LineBreakStyle style, WorkBuffer& out) {
  size_t i = 0;
  while (i < in.size()) {
    if (!out.Reserve(kLineEndReserve)) return false;
    const uint8_t x = in[i];
    if (x != kCr && x != kLf) {
      out.Put(x);
      ++i;
      continue;
    }
    switch (style) {
      case LineBreakStyle::kCr: out.Put(kCr); break;
      case LineBreakStyle::kCrLf: out.Put(kCr, kLf); break;
      case LineBreakStyle::kLf: out.Put(kLf); break;
    }
    // A CR that is the last byte is a lone CR: the pair test never looks past the end.
    i += (x == kCr && HasBytes(in, i + 1, 1) && in[i + 1] == kLf) ? 2 : 1;
  }
  return true;
}

bool ConvertLineEnds(ByteView in, LineBreakStyle style, WorkBuffer& out) {
  switch (Simd()) {
    case SimdLevel::kAvx2:   // no twin of its own: the one below
    case SimdLevel::kSsse3:  // likewise
    case SimdLevel::kSse2: return ConvertLineEndsSse2(in, style, out);
    case SimdLevel::kPlain: break;
  }
  return ConvertLineEndsPlain(in, style, out);
}

}  // namespace zed
