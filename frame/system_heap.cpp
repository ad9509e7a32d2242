#include "frame/system_heap.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "frame/page_space.h"

namespace zed {
namespace {

// Each block starts with a header that says how it was made and how many bytes follow it.
// Sixteen bytes keep the caller's bytes as well aligned as the runtime's own blocks.
struct alignas(16) Header {
  uint32_t usable;     // bytes after the header that may be used
  uint32_t large;      // 1: in reserved address space; 0: from the C runtime
  uint64_t reserved;   // large blocks: the whole reservation, header included
};
static_assert(sizeof(Header) == 16);

Header* HeaderOf(void* block) { return static_cast<Header*>(block) - 1; }

// The one large block kept between calls; exchanged whole, so no lock is needed.
std::atomic<Header*> g_kept{nullptr};

uint64_t RoundUp(uint64_t bytes, uint64_t granule) { return (bytes + granule - 1) / granule * granule; }

// Half as much again as asked for, where that still fits in 32 bits.
uint64_t Roomy(uint32_t size) { return std::min<uint64_t>(uint64_t{size} + size / 2, UINT32_MAX); }

Header* ResizeSmall(Header* old, uint32_t size) {
  auto reallocate = [old](uint64_t usable) -> Header* {
    if (usable > SIZE_MAX - sizeof(Header)) return nullptr;
    auto* h = static_cast<Header*>(std::realloc(old, static_cast<size_t>(usable) + sizeof(Header)));
    if (h != nullptr) *h = Header{static_cast<uint32_t>(usable), 0, 0};
    return h;
  };
  Header* h = size >= SystemHeap::kHeadroomFrom ? reallocate(Roomy(size)) : nullptr;
  return h != nullptr ? h : reallocate(size);
}

// Commits more of a large block's reservation so that `size` bytes fit, with headroom where the
// reservation allows; false when even `size` does not fit or cannot be committed.
bool GrowInPlace(Header* h, uint32_t size) {
  const uint64_t limit = h->reserved - sizeof(Header);
  if (size > limit) return false;
  const uint64_t granule = page_space::Granule();
  const uint64_t committed = sizeof(Header) + uint64_t{h->usable};
  for (uint64_t usable : {std::min(Roomy(size), limit), uint64_t{size}}) {
    const uint64_t end = std::min(RoundUp(sizeof(Header) + usable, granule), h->reserved);
    if (end <= committed ||
        page_space::Commit(reinterpret_cast<uint8_t*>(h) + committed, static_cast<size_t>(end - committed))) {
      h->usable = static_cast<uint32_t>(std::min<uint64_t>(end - sizeof(Header), UINT32_MAX));
      return true;
    }
  }
  return false;
}

void ReleaseLarge(Header* h) { page_space::Release(h, static_cast<size_t>(h->reserved)); }

// A new large block for `size` bytes, in a reservation of four times that much or 256 MiB.
// Address space is cheap and a reservation holds no memory; it only lets the block grow where it
// is. When the address space is too crowded for that, ever smaller reservations are tried, down
// to 1 MiB beyond the size: each move of the block must still buy room for many more steps, or
// a block near the end of the address space would be copied again at almost every step.
Header* NewLarge(uint32_t size) {
  const uint64_t granule = page_space::Granule();
  const uint64_t needed = sizeof(Header) + uint64_t{size};
  uint64_t reserves[8] = {std::max<uint64_t>(4 * needed, uint64_t{256} << 20), 2 * needed};
  size_t count = 2;
  for (uint64_t extra = needed / 2; extra > (uint64_t{1} << 20) && count < 7; extra /= 2)
    reserves[count++] = needed + extra;
  reserves[count++] = needed + (uint64_t{1} << 20);
  for (size_t k = 0; k < count; ++k) {
    const uint64_t reserve = RoundUp(reserves[k], granule);
    if (reserve > SIZE_MAX) continue;
    void* base = page_space::Reserve(static_cast<size_t>(reserve));
    if (base == nullptr) continue;
    if (!page_space::Commit(base, static_cast<size_t>(granule))) {
      page_space::Release(base, static_cast<size_t>(reserve));
      continue;
    }
    auto* h = static_cast<Header*>(base);
    *h = Header{static_cast<uint32_t>(granule - sizeof(Header)), 1, reserve};
    if (GrowInPlace(h, size)) return h;
    ReleaseLarge(h);
  }
  return nullptr;
}

// The kept block when it can hold `size` bytes. Its pages have been written before, so using
// it costs no page faults.
Header* TakeKept(uint32_t size) {
  Header* h = g_kept.exchange(nullptr, std::memory_order_acquire);
  if (h == nullptr) return nullptr;
  if (GrowInPlace(h, size)) return h;
  ReleaseLarge(h);
  return nullptr;
}

}  // namespace

void* SystemHeap::Resize(void* block, uint32_t size) noexcept {
  Header* old = block != nullptr ? HeaderOf(block) : nullptr;
  if (old != nullptr && size <= old->usable) return block;
  if (size < kLargeFrom) {
    Header* h = ResizeSmall(old, size);
    return h != nullptr ? h + 1 : nullptr;
  }
  if (old != nullptr && old->large != 0 && GrowInPlace(old, size)) return block;
  Header* h = TakeKept(size);
  if (h == nullptr) h = NewLarge(size);
  if (h == nullptr) return nullptr;  // the old block stays as it was
  if (old != nullptr) {
    std::memcpy(h + 1, block, old->usable);
    // A block outgrown in the middle of a call is not worth keeping.
    old->large != 0 ? ReleaseLarge(old) : std::free(old);
  }
  return h + 1;
}

void SystemHeap::Free(void* block) noexcept {
  if (block == nullptr) return;
  Header* h = HeaderOf(block);
  if (h->large == 0) {
    std::free(h);
    return;
  }
  Header* empty = nullptr;
  if (sizeof(Header) + uint64_t{h->usable} <= kKeptAtMost &&
      g_kept.compare_exchange_strong(empty, h, std::memory_order_release, std::memory_order_relaxed))
    return;
  ReleaseLarge(h);
}

uint32_t SystemHeap::UsableSize(const void* block) noexcept {
  return (static_cast<const Header*>(block) - 1)->usable;
}

uint64_t SystemHeap::KeptBytes() noexcept {
  Header* h = g_kept.load(std::memory_order_acquire);
  return h != nullptr ? sizeof(Header) + uint64_t{h->usable} : 0;
}

void SystemHeap::DropKept() noexcept {
  if (Header* h = g_kept.exchange(nullptr, std::memory_order_acquire)) ReleaseLarge(h);
}

}  // namespace zed
