// The plain loops of the six converters and of detection, and their fast twins, for the
// choosers (the public functions of converters.h and detect.h) and for the tests.
//
// Each plain loop takes one unit at a time and is the reference for the bytes, the result and
// the growth of the work buffer. Each twin gives exactly the same, with runs of ASCII copied
// many bytes at a time and the other units written in stretches between growth checks:
// Shift_JIS <-> EUC-JP converts 16-byte blocks that mix ASCII and pairs in one go
// (mixed_blocks.h); the JIS converters take runs of pairs eight at a time (pair_blocks.h) and of
// kana sixteen at a time (kana_runs.h). The twins need SSE2 (frame/simd.h).
#pragma once

#include <cstdint>

#include "frame/bytes.h"
#include "frame/simd.h"
#include "frame/work_buffer.h"

namespace zed {

bool SjisToEucPlain(ByteView in, WorkBuffer& out);
bool EucToSjisPlain(ByteView in, WorkBuffer& out);
bool SjisToJisPlain(ByteView in, WorkBuffer& out);
bool JisToSjisPlain(ByteView in, WorkBuffer& out);
bool JisToEucPlain(ByteView in, WorkBuffer& out);
bool EucToJisPlain(ByteView in, WorkBuffer& out);
int32_t CheckKanjiCodeExPlain(ByteView in, bool hkana_sjis, bool hkana_euc, bool priority_euc);

ZED_SSE2 bool SjisToEucSse2(ByteView in, WorkBuffer& out);
ZED_SSE2 bool EucToSjisSse2(ByteView in, WorkBuffer& out);
ZED_SSE2 bool SjisToJisSse2(ByteView in, WorkBuffer& out);
ZED_SSE2 bool JisToSjisSse2(ByteView in, WorkBuffer& out);
ZED_SSE2 bool JisToEucSse2(ByteView in, WorkBuffer& out);
ZED_SSE2 bool EucToJisSse2(ByteView in, WorkBuffer& out);
// Steps over the ASCII at the start 16 bytes at a time, then reads on as the plain loop.
ZED_SSE2 int32_t CheckKanjiCodeExSse2(ByteView in, bool hkana_sjis, bool hkana_euc, bool priority_euc);

}  // namespace zed
