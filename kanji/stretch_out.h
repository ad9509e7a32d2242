// Where the fast twins write the units of a stretch: an array on the stack, through a pointer,
// with the same Put as the work buffer. So one unit is written by the same code in a plain loop
// (straight into the buffer, after its room check) and in a twin (into the stretch).
#pragma once

#include <cstdint>
#include <cstring>

namespace zed {

class StretchOut {
 public:
  // Writes from `w` on and moves `w` past what it wrote.
  explicit StretchOut(uint8_t*& w) noexcept : w_(w) {}

  void Put(uint8_t b) noexcept { *w_++ = b; }
  void Put(uint8_t a, uint8_t b) noexcept {
    w_[0] = a;
    w_[1] = b;
    w_ += 2;
  }
  template <uint32_t N>
  void Put(const uint8_t (&bytes)[N]) noexcept {
    std::memcpy(w_, bytes, N);
    w_ += N;
  }
  uint8_t*& At() noexcept { return w_; }

 private:
  uint8_t*& w_;
};

}  // namespace zed
