// Rewriting every line break to one style.
#pragma once

#include <cstdint>

#include "frame/bytes.h"
#include "frame/work_buffer.h"

namespace zed {

enum class LineBreakStyle : uint8_t { kCr = 0, kCrLf = 1, kLf = 2 };

// The longest break written.
inline constexpr uint32_t kLineEndReserve = 2;

// A break is CR LF, a CR not followed by LF, or an LF not preceded by CR; each becomes the
// break of `style`, and every other byte passes unchanged. False when `out` could not grow.
bool ConvertLineEnds(ByteView in, LineBreakStyle style, WorkBuffer& out);

}  // namespace zed
