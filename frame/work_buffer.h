// The growable output of one call.
//
// Before each input unit an operation asks for room for that unit's largest output (its
// reserve). When less is left, the capacity grows by exactly one step of 1024 bytes, one resize
// of the heap block. Every operation's output therefore grows through the same, predictable
// sequence of sizes: 1024, 2048, 3072, ...
#pragma once

#include <cassert>
#include <cstdint>
#include <cstring>
#include <optional>

namespace zed {

// The capacity after one growth step from `capacity`, or 0 when written + reserve or the grown
// capacity would not fit in 32 bits (sizes never wrap).
constexpr uint32_t GrownCapacity(uint32_t capacity, uint32_t written, uint32_t reserve) {
  const uint64_t needed = static_cast<uint64_t>(written) + reserve;
  const uint64_t grown = static_cast<uint64_t>(capacity) + 1024;
  return needed > UINT32_MAX || grown > UINT32_MAX ? 0 : static_cast<uint32_t>(grown);
}

// The general-purpose heap as a work buffer sees it.
class Heap {
 public:
  // Returns a block of at least `size` bytes that holds the old block's contents (`block` may be
  // null), or null when the heap cannot, in which case `block` is left as it was.
  virtual void* Resize(void* block, uint32_t size) noexcept = 0;
  // Releases a block from Resize; null is allowed.
  virtual void Free(void* block) noexcept = 0;

 protected:
  ~Heap() = default;
};

class WorkBuffer {
 public:
  static constexpr uint32_t kStep = 1024;

  explicit WorkBuffer(Heap& heap) noexcept : heap_(heap) {}
  ~WorkBuffer() { Release(); }
  WorkBuffer(const WorkBuffer&) = delete;
  WorkBuffer& operator=(const WorkBuffer&) = delete;

  // The growth rule, applied once before each unit. False when the heap refuses the block, or
  // when written + reserve or the grown capacity would not fit in 32 bits; the buffer is then
  // as it was.
  [[nodiscard]] bool Reserve(uint32_t reserve) noexcept {
    assert(reserve <= kStep);
#ifndef NDEBUG
    unit_end_ = static_cast<uint64_t>(written_) + reserve;
#endif
    return capacity_ - written_ >= reserve || Grow(reserve);
  }

  // Bytes that may be written before the next growth check.
  uint32_t Room() const noexcept { return capacity_ - written_; }

  // How many units that each write at most `reserve` bytes fit in the room left. None of them
  // would grow the buffer, so a fast path may run them without a check each and the buffer
  // still grows at exactly the units where the plain loop grows it.
  uint32_t UnitsThatFit(uint32_t reserve) noexcept {
#ifndef NDEBUG
    unit_end_ = capacity_;
#endif
    return Room() / reserve;
  }

  // Starts a stretch of units that run without a growth check each. The buffer first grows
  // when the next unit's check would grow it, exactly as Reserve; then a unit of the stretch
  // may begin while at most the returned number of bytes (Room() - reserve) have been written
  // since, and the first unit that would begin later grows the buffer before it, as a check per
  // unit would. Empty when the buffer could not grow. Debug builds count the whole room as
  // reserved.
  [[nodiscard]] std::optional<uint32_t> BeginStretch(uint32_t reserve) noexcept {
    if (!Reserve(reserve)) return std::nullopt;
    UnitsThatFit(reserve);
    return Room() - reserve;
  }

  void Put(uint8_t b) noexcept {
    CheckUnit(1);
    data_[written_++] = b;
  }
  void Put(uint8_t a, uint8_t b) noexcept {
    CheckUnit(2);
    data_[written_] = a;
    data_[written_ + 1] = b;
    written_ += 2;
  }
  void Put(const uint8_t* bytes, uint32_t count) noexcept {
    CheckUnit(count);
    if (count != 0) std::memcpy(data_ + written_, bytes, count);
    written_ += count;
  }
  template <uint32_t N>
  void Put(const uint8_t (&bytes)[N]) noexcept {
    Put(bytes, N);
  }

  // Writing straight into the buffer, for a stretch that would otherwise build its bytes
  // elsewhere and Put them: the room starts at Tail(), and a stretch may store anywhere in its
  // Room() bytes; Commit(count) then adds the first `count` of them to the output, as a Put of
  // them would. Bytes stored beyond what is committed count for nothing, but they stay in the
  // block: a stretch that cares what the block holds at the next growth overwrites them first.
  uint8_t* Tail() noexcept { return data_ + written_; }
  void Commit(uint32_t count) noexcept {
    CheckUnit(count);
    written_ += count;
  }

  uint8_t* Data() noexcept { return data_; }
  const uint8_t* Data() const noexcept { return data_; }
  uint32_t Size() const noexcept { return written_; }
  uint32_t Capacity() const noexcept { return capacity_; }

  // Frees the storage; the buffer is empty again. A released buffer is released once more at
  // its end: with nothing to free, the heap is not asked.
  void Release() noexcept {
    if (data_ != nullptr) heap_.Free(data_);
    data_ = nullptr;
    capacity_ = 0;
    written_ = 0;
  }

 private:
  bool Grow(uint32_t reserve) noexcept;

  void CheckUnit([[maybe_unused]] uint32_t count) const noexcept {
    // A unit writes no more than the reserve it asked for: this catches a wrong constant.
    assert(static_cast<uint64_t>(written_) + count <= unit_end_);
    assert(static_cast<uint64_t>(written_) + count <= capacity_);
  }

  Heap& heap_;
  uint8_t* data_ = nullptr;
  uint32_t capacity_ = 0;
  uint32_t written_ = 0;
#ifndef NDEBUG
  uint64_t unit_end_ = 0;
#endif
};

}  // namespace zed
