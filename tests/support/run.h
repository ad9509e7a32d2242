// Running a byte function the way the frame does, on an input held in a block of exactly its own
// size (so that a read past its end is caught by the sanitizers).
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "frame/bytes.h"
#include "frame/cpu.h"
#include "frame/work_buffer.h"
#include "tests/support/test_heap.h"

namespace zed::testing {

// Sets the highest instruction-set level for one scope and puts back what was allowed before (a
// program run at a lower level stays at it).
class SimdCeiling {
 public:
  explicit SimdCeiling(SimdLevel highest) : was_(Simd()) { SetHighestSimdForTesting(std::min(highest, was_)); }
  ~SimdCeiling() { SetHighestSimdForTesting(was_); }
  SimdCeiling(const SimdCeiling&) = delete;
  SimdCeiling& operator=(const SimdCeiling&) = delete;

 private:
  SimdLevel was_;
};

// A copy of `bytes` in a heap block that ends exactly at its last byte.
class ExactBytes {
 public:
  explicit ExactBytes(std::string_view bytes)
      : size_(bytes.size()), data_(new uint8_t[bytes.size()]) {
    if (size_ != 0) std::memcpy(data_.get(), bytes.data(), size_);
  }
  ByteView view() const { return ByteView(data_.get(), size_); }

 private:
  size_t size_;
  std::unique_ptr<uint8_t[]> data_;
};

struct Outcome {
  bool ok;
  std::string bytes;  // what the buffer held at the end (empty when !ok)
  uint32_t resizes;
  friend bool operator==(const Outcome&, const Outcome&) = default;
};

// Runs `fn(view, buffer)` with a fresh test heap. `fail_at` as for TestHeap.
template <class Fn>
Outcome RunOn(Fn&& fn, std::string_view input, uint32_t fail_at = 0) {
  TestHeap heap(fail_at);
  ExactBytes exact(input);
  Outcome outcome{false, {}, 0};
  {
    WorkBuffer out(heap);
    outcome.ok = fn(exact.view(), out);
    if (outcome.ok) outcome.bytes.assign(reinterpret_cast<const char*>(out.Data()), out.Size());
  }
  outcome.resizes = heap.resizes();
  if (heap.live_blocks() != 0) outcome.ok = false, outcome.bytes = "<leaked a block>";
  return outcome;
}

// The bytes that `fn` produces; fails the test if it reported a failed resize.
template <class Fn>
std::string Convert(Fn&& fn, std::string_view input) {
  Outcome o = RunOn(fn, input);
  return o.ok ? o.bytes : std::string("<failed>");
}

// Hex for readable failure messages: "82 A0 41".
std::string Hex(std::string_view bytes);

}  // namespace zed::testing
