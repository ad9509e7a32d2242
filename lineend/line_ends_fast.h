// The two ways through ConvertLineEnds: the plain loop, one unit at a time, and the fast path,
// which gives the same bytes and grows the work buffer at the same units.
#pragma once

#include "frame/bytes.h"
#include "frame/work_buffer.h"
#include "lineend/line_ends.h"

namespace zed {

bool ConvertLineEndsPlain(ByteView in, LineBreakStyle style, WorkBuffer& out);
bool ConvertLineEndsFast(ByteView in, LineBreakStyle style, WorkBuffer& out);

}  // namespace zed
