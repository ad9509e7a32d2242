// The fast twins of the six converters: the same bytes, result and growth of the work buffer,
// with runs of ASCII copied many bytes at a time and the other units run in batches between
// growth checks. Shift_JIS <-> EUC-JP converts 16-byte blocks that mix ASCII and pairs in one
// go (mixed_blocks.h); the JIS converters take runs of pairs eight at a time (pair_blocks.h)
// and of kana sixteen at a time (kana_runs.h). Each converter calls its twin when fast paths
// are on and the processor has SSE2 (see sse2.h).
#pragma once

#include "frame/bytes.h"
#include "frame/work_buffer.h"
#include "kanji/sse2.h"

namespace zed::fast {

ZED_SSE2 bool SjisToEuc(ByteView in, WorkBuffer& out);
ZED_SSE2 bool EucToSjis(ByteView in, WorkBuffer& out);
ZED_SSE2 bool SjisToJis(ByteView in, WorkBuffer& out);
ZED_SSE2 bool JisToSjis(ByteView in, WorkBuffer& out);
ZED_SSE2 bool JisToEuc(ByteView in, WorkBuffer& out);
ZED_SSE2 bool EucToJis(ByteView in, WorkBuffer& out);

}  // namespace zed::fast
