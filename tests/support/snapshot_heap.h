// A heap for fast-versus-plain tests: at every resize it keeps what the old block held, so
// two runs whose buffers grow before different units differ at some resize even when their
// sizes agree.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "frame/work_buffer.h"

namespace zed::testing {

// A heap that keeps, at every resize, what the old block held: bytes written so far and, after
// them, the filler that every new byte of a block starts with. Two runs whose buffers grow
// before different units hold different bytes at some resize.
class SnapshotHeap final : public Heap {
 public:
  explicit SnapshotHeap(uint32_t fail_at) : fail_at_(fail_at) {}
  ~SnapshotHeap() { std::free(block_); }

  void* Resize(void* block, uint32_t size) noexcept override {
    sizes_.push_back(size);
    snapshots_.emplace_back(static_cast<const char*>(block), block == nullptr ? 0 : size_);
    if (sizes_.size() == fail_at_) return nullptr;
    auto* grown = static_cast<char*>(std::malloc(size == 0 ? 1 : size));
    if (grown == nullptr) return nullptr;
    std::memset(grown, 0xCD, size);
    if (block != nullptr) std::memcpy(grown, block, std::min(size_, size));
    std::free(block_);
    block_ = grown;
    size_ = size;
    return grown;
  }
  void Free(void* block) noexcept override {
    if (block == nullptr) return;
    std::free(block_);
    block_ = nullptr;
  }

  const std::vector<uint32_t>& sizes() const { return sizes_; }
  const std::vector<std::string>& snapshots() const { return snapshots_; }
  bool live() const { return block_ != nullptr; }

 private:
  uint32_t fail_at_;
  char* block_ = nullptr;  // a work buffer holds one block at a time
  uint32_t size_ = 0;
  std::vector<uint32_t> sizes_;
  std::vector<std::string> snapshots_;
};

}  // namespace zed::testing
