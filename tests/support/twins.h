// The one harness that holds every fast twin to its plain loop: the chooser of a function is run
// at each instruction-set level this processor offers and compared with the plain loop on the
// same input, placed at any offset from a 64-byte boundary and ending exactly at the end of its
// block (so the sanitizers catch a wide load past it). Equal means the same result, the same
// bytes, the same sizes asked of the heap in the same order, and the same bytes written at every
// resize (so the buffer grew before the same units), also when a resize fails.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "frame/bytes.h"
#include "frame/cpu.h"
#include "frame/work_buffer.h"
#include "tests/support/run.h"
#include "tests/support/snapshot_heap.h"

namespace zed::testing {

// The levels above the plain loops that this processor offers and the program allows.
inline std::vector<SimdLevel> FastLevels() {
  std::vector<SimdLevel> levels;
  for (SimdLevel l : {SimdLevel::kSse2, SimdLevel::kSsse3, SimdLevel::kAvx2})
    if (l <= Simd()) levels.push_back(l);
  return levels;
}

// `bytes` copied to `offset` bytes past a 64-byte boundary, in a block that ends with them.
class PlacedBytes {
 public:
  PlacedBytes(std::string_view bytes, size_t offset)
      : block_(static_cast<uint8_t*>(::operator new[](offset + bytes.size(), kAlignment))),
        offset_(offset),
        size_(bytes.size()) {
    if (size_ != 0) std::memcpy(block_.get() + offset_, bytes.data(), size_);
  }
  ByteView view() const { return ByteView(block_.get() + offset_, size_); }

 private:
  static constexpr std::align_val_t kAlignment{64};
  struct Delete {
    void operator()(uint8_t* p) const { ::operator delete[](p, kAlignment); }
  };
  std::unique_ptr<uint8_t, Delete> block_;
  size_t offset_;
  size_t size_;
};

// What one run gave.
struct TwinRun {
  bool ok = false;
  std::string bytes;
  std::vector<uint32_t> sizes;         // every size asked of the heap, in order
  std::vector<std::string> snapshots;  // what the block held at each resize
  bool leaked = false;
  friend bool operator==(const TwinRun&, const TwinRun&) = default;
};

// Runs `fn(view, buffer)` with the level capped at `level` and the `fail_at`-th resize failing
// (0: none).
template <class Fn>
TwinRun RunAtLevel(Fn&& fn, ByteView in, SimdLevel level, uint32_t fail_at = 0) {
  SimdCeiling ceiling(level);
  SnapshotHeap heap(fail_at);
  TwinRun run;
  {
    WorkBuffer out(heap);
    run.ok = fn(in, out);
    if (run.ok) run.bytes.assign(reinterpret_cast<const char*>(out.Data()), out.Size());
  }
  run.sizes = heap.sizes();
  run.snapshots = heap.snapshots();
  run.leaked = heap.live();
  return run;
}

inline std::string Shown(std::string_view bytes) {
  return bytes.size() < 400 ? Hex(bytes) : std::to_string(bytes.size()) + " bytes";
}

inline std::string Sizes(const std::vector<uint32_t>& sizes) {
  std::string text;
  for (uint32_t s : sizes) text += std::to_string(s) + ' ';
  return text;
}

// Every fast level against the plain loop on `input` at `offset`, with the `fail_at`-th resize
// failing. Reports the first difference and returns false on it, so that loops can stop there.
template <class Fn>
bool TwinsAgree(Fn&& fn, std::string_view input, size_t offset = 0, uint32_t fail_at = 0,
                std::string_view what = {}) {
  const PlacedBytes placed(input, offset);
  const TwinRun plain = RunAtLevel(fn, placed.view(), SimdLevel::kPlain, fail_at);
  for (SimdLevel level : FastLevels()) {
    const TwinRun fast = RunAtLevel(fn, placed.view(), level, fail_at);
    if (fast == plain) continue;
    size_t same = 0;
    while (same < std::min(fast.snapshots.size(), plain.snapshots.size()) &&
           fast.snapshots[same] == plain.snapshots[same])
      ++same;
    ADD_FAILURE() << SimdLevelName(level) << " twin on " << what << ", offset " << offset << ", failing resize "
                  << fail_at << "\n  ok " << fast.ok << " vs plain " << plain.ok << (fast.leaked ? ", leaked" : "")
                  << "\n  first resize with other bytes written: " << same + 1 << "\n  sizes "
                  << Sizes(fast.sizes) << "\n  vs plain " << Sizes(plain.sizes) << "\n  bytes "
                  << Shown(fast.bytes) << "\n  vs plain " << Shown(plain.bytes) << "\n  input " << Shown(input);
    return false;
  }
  if (plain.leaked) {
    ADD_FAILURE() << "the plain loop leaked a block on " << what;
    return false;
  }
  return true;
}

// The same at every offset below `offsets`, then (at offset 0) with each resize the plain loop
// makes failing in turn.
template <class Fn>
bool TwinsAgreeEverywhere(Fn&& fn, std::string_view input, std::string_view what = {}, size_t offsets = 64) {
  for (size_t offset = 0; offset < offsets; ++offset)
    if (!TwinsAgree(fn, input, offset, 0, what)) return false;
  const PlacedBytes placed(input, 0);
  const size_t resizes = RunAtLevel(fn, placed.view(), SimdLevel::kPlain).sizes.size();
  for (uint32_t k = 1; k <= resizes; ++k)
    if (!TwinsAgree(fn, input, 0, k, what)) return false;
  return true;
}

}  // namespace zed::testing
