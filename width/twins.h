// The ways through each width conversion: the plain loop, one character at a time, and the fast
// twins, which give the same bytes and grow the work buffer at the same characters. The public
// functions (width.h) choose among them by Simd(); tests run each level through them.
#pragma once

#include "frame/bytes.h"
#include "frame/simd.h"
#include "frame/work_buffer.h"

namespace zed {

bool AsciiToKanjiPlain(ByteView in, WorkBuffer& out);
bool KanjiToAsciiPlain(ByteView in, WorkBuffer& out);
bool KanaToKanjiPlain(ByteView in, WorkBuffer& out);

// Blocks of sixteen bytes that SSE2 finds to be of one kind (bytes below 0x80, eight two-byte
// characters, no half-width katakana) and the rest one character at a time.
ZED_SSE2 bool AsciiToKanjiSse2(ByteView in, WorkBuffer& out);
ZED_SSE2 bool KanjiToAsciiSse2(ByteView in, WorkBuffer& out);
ZED_SSE2 bool KanaToKanjiSse2(ByteView in, WorkBuffer& out);

// Every block of sixteen bytes converted at once, whatever it holds, with shuffles that SSSE3
// has; what is left over as with SSE2.
ZED_SSSE3 bool AsciiToKanjiSsse3(ByteView in, WorkBuffer& out);
ZED_SSSE3 bool KanjiToAsciiSsse3(ByteView in, WorkBuffer& out);
ZED_SSSE3 bool KanaToKanjiSsse3(ByteView in, WorkBuffer& out);

// The SSSE3 twins' blocks taken two at a time: what each byte writes found for 32 bytes at once.
ZED_AVX2 bool AsciiToKanjiAvx2(ByteView in, WorkBuffer& out);
ZED_AVX2 bool KanjiToAsciiAvx2(ByteView in, WorkBuffer& out);
ZED_AVX2 bool KanaToKanjiAvx2(ByteView in, WorkBuffer& out);

}  // namespace zed
