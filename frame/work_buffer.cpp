/*
 * Enlarges the output block when Reserve finds too little room left.
 */
#include "frame/work_buffer.h"

#include <cstdint>

namespace zed {

bool WorkBuffer::Grow(uint32_t reserve) noexcept {
  const uint32_t grown = GrownCapacity(capacity_, written_, reserve);
  if (grown == 0) return false;
  void* block = heap_.Resize(data_, grown);
  // data_ still owns the old block; storing the null would leak it.
  if (block == nullptr) return false;
  data_ = static_cast<uint8_t*>(block);
  capacity_ = grown;
  return true;
}

}  // namespace zed
