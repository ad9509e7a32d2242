// The heap that the plug-in ships with: the C runtime's, with headroom for large blocks.
//
// A work buffer grows in 1024-byte steps. Reallocating exactly that much each step would copy a
// large result over and over (quadratic in its size), so a large block is given half as much
// again as asked for and later steps are answered from that headroom. The work buffer still sees
// exactly the sizes it asks for; only the block underneath is larger.
#pragma once

#include <cstdint>

#include "frame/work_buffer.h"

namespace zed {

class SystemHeap final : public Heap {
 public:
  // Blocks below this size are allocated exactly; above it they carry headroom.
  static constexpr uint32_t kHeadroomFrom = 64 * 1024;

  void* Resize(void* block, uint32_t size) noexcept override;
  void Free(void* block) noexcept override;

  // The usable size of a block from Resize (for tests).
  static uint32_t UsableSize(const void* block) noexcept;
};

}  // namespace zed
