// Running a byte function on an input placed at any offset in memory, for the tests that hold a
// fast path to its plain twin at every alignment.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "frame/bytes.h"
#include "frame/work_buffer.h"
#include "tests/support/test_heap.h"

namespace zed::testing {

// What a run gave: the result, the bytes and every size asked of the heap, in order.
struct OffsetRun {
  bool ok;
  std::string bytes;
  std::vector<uint32_t> sizes;
  friend bool operator==(const OffsetRun&, const OffsetRun&) = default;
};

// Runs `fn(view, buffer)` on `input` copied to `offset` bytes into a block that ends with its
// last byte, so a read past the end is caught by the sanitizers and every alignment of a wide
// load is tried. `fail_at` as for TestHeap; a block left behind fails the test.
template <class Fn>
OffsetRun RunAtOffset(Fn&& fn, std::string_view input, size_t offset, uint32_t fail_at = 0) {
  auto block = std::make_unique<uint8_t[]>(offset + input.size());
  if (!input.empty()) std::memcpy(block.get() + offset, input.data(), input.size());
  TestHeap heap(fail_at);
  OffsetRun run{};
  {
    WorkBuffer out(heap);
    run.ok = fn(ByteView(block.get() + offset, input.size()), out);
    if (run.ok) run.bytes.assign(reinterpret_cast<const char*>(out.Data()), out.Size());
  }
  run.sizes = heap.sizes();
  EXPECT_EQ(heap.live_blocks(), 0u);
  return run;
}

}  // namespace zed::testing
