#include "frame/system_heap.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace zed {
namespace {

// Each block starts with a header that records how many bytes follow it. Sixteen bytes keep the
// caller's bytes as well aligned as the runtime's own blocks.
struct alignas(16) Header {
  uint32_t usable;
};
static_assert(sizeof(Header) == 16);

Header* HeaderOf(void* block) { return static_cast<Header*>(block) - 1; }

Header* Reallocate(Header* old, uint64_t usable) {
  if (usable > SIZE_MAX - sizeof(Header)) return nullptr;
  auto* header = static_cast<Header*>(std::realloc(old, static_cast<size_t>(usable) + sizeof(Header)));
  if (header != nullptr) header->usable = static_cast<uint32_t>(usable);
  return header;
}

}  // namespace

void* SystemHeap::Resize(void* block, uint32_t size) noexcept {
  Header* old = block != nullptr ? HeaderOf(block) : nullptr;
  if (old != nullptr && size <= old->usable) return block;
  Header* header = nullptr;
  if (size >= kHeadroomFrom) {
    const uint64_t roomy = static_cast<uint64_t>(size) + size / 2;
    if (roomy <= UINT32_MAX) header = Reallocate(old, roomy);
  }
  // When the roomy request fails, the exact size may still fit.
  if (header == nullptr) header = Reallocate(old, size);
  return header != nullptr ? header + 1 : nullptr;
}

void SystemHeap::Free(void* block) noexcept {
  if (block != nullptr) std::free(HeaderOf(block));
}

uint32_t SystemHeap::UsableSize(const void* block) noexcept {
  return (static_cast<const Header*>(block) - 1)->usable;
}

}  // namespace zed
