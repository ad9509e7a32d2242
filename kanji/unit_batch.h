// Batches of units that run without a growth check each. A fast path writes a batch into a
// small array on the stack through a plain pointer, which the compiler keeps in a register,
// and hands it to the work buffer in one Put.
#pragma once

#include <algorithm>
#include <cstdint>

#include "frame/work_buffer.h"

namespace zed {

// What the units of one batch write at most.
inline constexpr uint32_t kBatchBytes = 512;
// The array a batch is written into: kBatchBytes and room for one 16-byte store of which only
// the first bytes are kept (pair_blocks.h, AsciiScanner::CopyShortRun), made while a unit's
// reserve is still left.
inline constexpr uint32_t kBatchArrayBytes = kBatchBytes + 16;

// How many units of at most `reserve` bytes may run next, each without a growth check, and
// still fill at most kBatchBytes: the buffer grows first when not even one fits, as the plain
// loop would before that unit. At least 1; 0 when the buffer could not grow.
[[nodiscard]] inline uint32_t StartBatch(WorkBuffer& out, uint32_t reserve) noexcept {
  const uint32_t fit = out.UnitsThatFit(reserve);
  if (fit != 0) return std::min(fit, kBatchBytes / reserve);
  return out.Reserve(reserve) ? 1 : 0;
}

// Hands the bytes from `batch` up to `end` to `out`.
inline void EndBatch(const uint8_t* batch, const uint8_t* end, WorkBuffer& out) noexcept {
  out.Put(batch, static_cast<uint32_t>(end - batch));
}

}  // namespace zed
