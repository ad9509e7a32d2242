// The two ways through UrlEncode and UrlDecode: the plain loops, one byte or escape at a time,
// and the fast paths, which give the same bytes and grow the work buffer at the same units.
#pragma once

#include <cstddef>
#include <cstdint>

#include "frame/bytes.h"
#include "frame/work_buffer.h"

namespace zed {

bool UrlEncodePlain(ByteView in, WorkBuffer& out);
bool UrlEncodeFast(ByteView in, WorkBuffer& out);
bool UrlDecodePlain(ByteView in, WorkBuffer& out);
bool UrlDecodeFast(ByteView in, WorkBuffer& out);

// SSE2 as the fast paths see it: Cpu().sse2, unless a test has switched it off to hold the
// batches without it (the way on an i686 processor that lacks it) to the plain loop as well.
bool UrlUsesSse2() noexcept;
void SetUrlSse2ForTesting(bool enabled) noexcept;
// SSSE3 for the encoder's blocks: Cpu().ssse3 with SSE2 as above, unless a test has switched it
// off to hold the SSE2 batches (the way on a processor without it) to the plain loop.
bool UrlEncodeUsesSsse3() noexcept;
void SetUrlEncodeSsse3ForTesting(bool enabled) noexcept;

// The most output one batch of a fast path holds before it is put into the work buffer; a step
// of the buffer fills about one batch.
inline constexpr uint32_t kUrlBatchSize = 1024;
// Room after a batch's last unit for the bytes that a unit or a block may write there.
inline constexpr uint32_t kUrlBatchSlack = 16;

}  // namespace zed
