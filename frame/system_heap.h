// The heap that the plug-in ships with.
//
// A work buffer grows in 1024-byte steps. Reallocating exactly that much each step would copy a
// large result over and over (quadratic in its size), and under Wine every freshly mapped page
// costs a fault the first time it is written. So:
// - a small block comes from the C runtime, exact below 4 KiB and with half as much again as
//   asked for above, so that later steps are answered from that headroom;
// - a large block (256 KiB and more) lives in address space reserved up front (four times its
//   size or 256 MiB) and is committed as it grows, so it grows where it is instead of being
//   copied; when it outgrows that, the address space right after it is reserved too where it is
//   free. Below 256 KiB the C runtime reuses its own memory; above it, it maps fresh pages for
//   each block, which are slow to touch the first time;
// - when a call is done, its large block is kept for the next call if it holds at most 64 MiB
//   (one block at most; a larger one goes back to the system at once). A block that may be kept
//   has its first 64 MiB reserved on their own, so keeping it gives back the rest of its address
//   space. At most 64 MiB of memory and of address space thus stay held between calls, and
//   unloading the plug-in gives those back too.
// Every request that asks for more than it needs falls back to the exact size when the larger
// one fails. The work buffer sees exactly the sizes it asks for; only the block underneath is
// larger.
#pragma once

#include <cstdint>

#include "frame/work_buffer.h"

namespace zed {

class SystemHeap final : public Heap {
 public:
  static constexpr uint32_t kHeadroomFrom = 4 * 1024;
  static constexpr uint32_t kLargeFrom = 256 * 1024;
  static constexpr uint64_t kKeptAtMost = 64 * 1024 * 1024;

  void* Resize(void* block, uint32_t size) noexcept override;
  void Free(void* block) noexcept override;

  // For tests: the usable size of a block from Resize, and the bytes kept for the next call.
  static uint32_t UsableSize(const void* block) noexcept;
  static uint64_t KeptBytes() noexcept;
  static uint64_t KeptAddressSpace() noexcept;
  // Gives the kept block back to the system.
  static void DropKept() noexcept;
};

}  // namespace zed
