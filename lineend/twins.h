// The ways through ConvertLineEnds, for its chooser and its tests: the plain loop, one unit at a
// time, and the fast twin, which gives the same bytes and grows the work buffer at the same
// units.
#pragma once

#include "frame/bytes.h"
#include "frame/work_buffer.h"
#include "lineend/line_ends.h"

namespace zed {

bool ConvertLineEndsPlain(ByteView in, LineBreakStyle style, WorkBuffer& out);
// Needs SSE2: Simd() at kSse2 or above.
bool ConvertLineEndsSse2(ByteView in, LineBreakStyle style, WorkBuffer& out);

}  // namespace zed
