// The first block of a call's work buffer, kept in the caller's stack frame.
//
// Every call asks its heap for a first block of one step (1024 bytes) before its first unit, and
// most calls in a host program are on short strings that never outgrow it. Answering that block
// from an array here means such a call allocates nothing but its result. Every later request
// goes to the heap behind, which then holds a copy of the first block's bytes.
#pragma once

#include <cstdint>
#include <cstring>

#include "frame/work_buffer.h"

namespace zed {

class FirstBlockHeap final : public Heap {
 public:
  explicit FirstBlockHeap(Heap& next) noexcept : next_(next) {}
  FirstBlockHeap(const FirstBlockHeap&) = delete;
  FirstBlockHeap& operator=(const FirstBlockHeap&) = delete;
  ~FirstBlockHeap() = default;

  void* Resize(void* block, uint32_t size) noexcept override {
    if (block == nullptr && size <= sizeof first_) return first_;
    if (block != first_) return next_.Resize(block, size);
    if (size <= sizeof first_) return first_;
    void* grown = next_.Resize(nullptr, size);
    if (grown != nullptr) std::memcpy(grown, first_, sizeof first_);
    return grown;  // on failure the first block stays as it was
  }

  void Free(void* block) noexcept override {
    if (block != first_) next_.Free(block);
  }

  bool Owns(const void* block) const noexcept { return block == first_; }

 private:
  Heap& next_;
  alignas(16) uint8_t first_[WorkBuffer::kStep];
};

}  // namespace zed
