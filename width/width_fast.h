// The two ways through each width conversion: the plain loop, one character at a time, and the
// fast path, which gives the same bytes and grows the work buffer at the same characters.
#pragma once

#include <cstddef>
#include <cstdint>

#include "frame/bytes.h"
#include "frame/work_buffer.h"

namespace zed {

bool AsciiToKanjiPlain(ByteView in, WorkBuffer& out);
bool AsciiToKanjiFast(ByteView in, WorkBuffer& out);
bool KanjiToAsciiPlain(ByteView in, WorkBuffer& out);
bool KanjiToAsciiFast(ByteView in, WorkBuffer& out);
bool KanaToKanjiPlain(ByteView in, WorkBuffer& out);
bool KanaToKanjiFast(ByteView in, WorkBuffer& out);

// SSE2 as the fast paths see it: Cpu().sse2, unless a test has switched it off to hold the
// batches without it (the way on an i686 processor that lacks it) to the plain loop as well.
bool WidthUsesSse2() noexcept;
void SetWidthSse2ForTesting(bool enabled) noexcept;
// SSSE3 likewise, on top of SSE2 (switched off with it): a test switches it off alone to hold the
// SSE2 batches to the plain loop on a processor that has both.
bool WidthUsesSsse3() noexcept;
void SetWidthSsse3ForTesting(bool enabled) noexcept;

// The most output one batch of a fast path holds before it is put into the work buffer; a step
// of the buffer fills about one batch.
inline constexpr uint32_t kWidthBatchSize = 1024;
// Room after a batch's last character for the bytes that a fast path writes past it and then
// writes over (the rest of a block of sixteen, the two bytes of a taken mark): a character
// starts at or before kWidthBatchSize and writes at most two bytes, and the blocks end their
// stores no later than two bytes past the last place where a character may start.
inline constexpr uint32_t kWidthBatchSlack = 16;

}  // namespace zed
