// The two ways through ConvertLineEnds: the plain loop, one unit at a time, and the fast path,
// which gives the same bytes and grows the work buffer at the same units.
#pragma once

#include "frame/bytes.h"
#include "frame/work_buffer.h"
#include "lineend/line_ends.h"

namespace zed {

bool ConvertLineEndsPlain(ByteView in, LineBreakStyle style, WorkBuffer& out);
bool ConvertLineEndsFast(ByteView in, LineBreakStyle style, WorkBuffer& out);

// SSE2 as the fast paths see it: Cpu().sse2, unless a test has switched it off to hold the
// batches without it (the way on an i686 processor that lacks it) to the plain loop as well.
bool LineEndsUseSse2() noexcept;
void SetLineEndsSse2ForTesting(bool enabled) noexcept;

}  // namespace zed
