// Heaps for tests: every resize is recorded, any one of them can be made to fail, and blocks
// still live at the end show up as leaks.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <set>
#include <vector>

#include "frame/work_buffer.h"

namespace zed::testing {

class TestHeap final : public Heap {
 public:
  // fail_at: the number (1, 2, ...) of the resize that fails; 0 never fails. fail_from_then_on
  // makes every resize after it fail as well.
  explicit TestHeap(uint32_t fail_at = 0, bool fail_from_then_on = false)
      : fail_at_(fail_at), sticky_(fail_from_then_on) {}
  ~TestHeap() {
    for (void* block : live_) std::free(block);
  }

  void* Resize(void* block, uint32_t size) noexcept override {
    ++resizes_;
    sizes_.push_back(size);
    if (fail_at_ != 0 && (resizes_ == fail_at_ || (sticky_ && resizes_ > fail_at_))) return nullptr;
    void* grown = std::realloc(block, size == 0 ? 1 : size);
    if (grown == nullptr) return nullptr;
    live_.erase(block);
    live_.insert(grown);
    return grown;
  }
  void Free(void* block) noexcept override {
    if (block == nullptr) return;
    ++frees_;
    live_.erase(block);
    std::free(block);
  }

  uint32_t resizes() const { return resizes_; }
  uint32_t frees() const { return frees_; }
  // The sizes asked for, in order.
  const std::vector<uint32_t>& sizes() const { return sizes_; }
  size_t live_blocks() const { return live_.size(); }

 private:
  uint32_t fail_at_;
  bool sticky_;
  uint32_t resizes_ = 0;
  uint32_t frees_ = 0;
  std::vector<uint32_t> sizes_;
  std::set<void*> live_;
};

}  // namespace zed::testing
