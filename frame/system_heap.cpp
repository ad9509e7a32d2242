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
  uint32_t usable;    // bytes after the header that may be used
  uint32_t head;      // large blocks: the bytes at the start of the block that are a reservation
                      // of their own, with the rest in reservations after it (0: one reservation)
  uint64_t reserved;  // large blocks: all the address space held, header included; 0: a block
                      // from the C runtime
};
static_assert(sizeof(Header) == 16);

Header* HeaderOf(void* block) { return static_cast<Header*>(block) - 1; }
uint8_t* Base(Header* h) { return reinterpret_cast<uint8_t*>(h); }

// The one large block kept between calls; exchanged whole, so no lock is needed.
std::atomic<Header*> g_kept{nullptr};

uint64_t RoundUp(uint64_t bytes, uint64_t granule) { return (bytes + granule - 1) / granule * granule; }

// Half as much again as asked for, where that still fits in 32 bits.
uint64_t Roomy(uint32_t size) { return std::min<uint64_t>(uint64_t{size} + size / 2, UINT32_MAX); }

// The reservation a block of `needed` bytes (header included) is best given: four times that
// much or 256 MiB, so that it grows where it is for a long while.
uint64_t AmpleReserve(uint64_t needed) { return std::max<uint64_t>(4 * needed, uint64_t{256} << 20); }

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

// Reserves more address space right after a large block, when it is free, so the block can go on
// growing where it is.
bool ExtendReservation(Header* h, uint64_t needed) {
  const uint64_t extra = RoundUp(AmpleReserve(needed) - h->reserved, page_space::Granule());
  const uint64_t end = reinterpret_cast<uintptr_t>(h) + h->reserved;
  if (extra > UINTPTR_MAX - end || h->reserved + extra > SIZE_MAX) return false;
  if (page_space::ReserveAt(Base(h) + h->reserved, static_cast<size_t>(extra)) == nullptr) return false;
  // A first reservation small enough to be kept stays the part that is kept.
  if (h->head == 0 && h->reserved <= SystemHeap::kKeptAtMost) h->head = static_cast<uint32_t>(h->reserved);
  h->reserved += extra;
  return true;
}

// Commits more of a large block's reservation so that `size` bytes fit, with headroom where the
// reservation allows; false when even `size` does not fit or cannot be committed.
bool GrowInPlace(Header* h, uint32_t size) {
  if (sizeof(Header) + uint64_t{size} > h->reserved && !ExtendReservation(h, sizeof(Header) + uint64_t{size}))
    return false;
  // The headroom stays within the first reservation while the size does, so that the block can
  // still be kept.
  const bool fits_head = sizeof(Header) + uint64_t{size} <= h->head;
  const uint64_t limit = (fits_head ? h->head : h->reserved) - sizeof(Header);
  const uint64_t granule = page_space::Granule();
  const uint64_t committed = sizeof(Header) + uint64_t{h->usable};
  for (uint64_t usable : {std::min(Roomy(size), limit), uint64_t{size}}) {
    const uint64_t end = std::min(RoundUp(sizeof(Header) + usable, granule), h->reserved);
    if (end <= committed || page_space::Commit(Base(h) + committed, static_cast<size_t>(end - committed))) {
      h->usable = static_cast<uint32_t>(std::min<uint64_t>(end - sizeof(Header), UINT32_MAX));
      return true;
    }
  }
  return false;
}

void ReleaseLarge(Header* h) { page_space::Release(h, static_cast<size_t>(h->reserved)); }

// Space for a block that may be kept between calls: its first kKeptAtMost bytes a reservation of
// their own, the rest of `reserve` right after them, so that keeping the block holds no more
// address space than that. Null when the space cannot be had in that shape.
void* ReserveKeepable(size_t reserve, uint32_t& head) {
  constexpr size_t kHead = static_cast<size_t>(SystemHeap::kKeptAtMost);
  if (reserve <= kHead) return nullptr;
  // Found whole first, then taken in two pieces; another thread may take it in between.
  void* base = page_space::Reserve(reserve);
  if (base == nullptr) return nullptr;
  page_space::Release(base, reserve);
  if (page_space::ReserveAt(base, kHead) == nullptr) return nullptr;
  if (page_space::ReserveAt(static_cast<uint8_t*>(base) + kHead, reserve - kHead) == nullptr) {
    page_space::Release(base, kHead);
    return nullptr;
  }
  head = static_cast<uint32_t>(kHead);
  return base;
}

// A new large block for `size` bytes, in a reservation of four times that much or 256 MiB.
// Address space is cheap and a reservation holds no memory; it only lets the block grow where it
// is. When the address space is too crowded for that, ever smaller reservations are tried, down
// to 1 MiB beyond the size: each move of the block must still buy room for many more steps, or
// a block near the end of the address space would be copied again at almost every step.
Header* NewLarge(uint32_t size) {
  const uint64_t granule = page_space::Granule();
  const uint64_t needed = sizeof(Header) + uint64_t{size};
  uint64_t reserves[8] = {AmpleReserve(needed), 2 * needed};
  size_t count = 2;
  for (uint64_t extra = needed / 2; extra > (uint64_t{1} << 20) && count < 7; extra /= 2)
    reserves[count++] = needed + extra;
  reserves[count++] = needed + (uint64_t{1} << 20);
  for (size_t k = 0; k < count; ++k) {
    const uint64_t reserve = RoundUp(reserves[k], granule);
    if (reserve > SIZE_MAX) continue;
    uint32_t head = 0;
    void* base = ReserveKeepable(static_cast<size_t>(reserve), head);
    if (base == nullptr) base = page_space::Reserve(static_cast<size_t>(reserve));
    if (base == nullptr) continue;
    if (!page_space::Commit(base, static_cast<size_t>(granule))) {
      page_space::Release(base, static_cast<size_t>(reserve));
      continue;
    }
    auto* h = static_cast<Header*>(base);
    *h = Header{static_cast<uint32_t>(granule - sizeof(Header)), head, reserve};
    if (GrowInPlace(h, size)) return h;
    ReleaseLarge(h);
  }
  return nullptr;
}

// Keeps a freed large block for the next call when the address space it keeps holding is within
// kKeptAtMost: the reservations after its first one go back, with any pages committed in them.
// A block that grew past its first reservation keeps that much, so that the next call of the
// same size writes most of its result into pages written before instead of all into new ones.
bool Keep(Header* h) {
  const uint64_t kept_space = h->head != 0 ? h->head : h->reserved;
  if (kept_space > SystemHeap::kKeptAtMost) return false;
  if (g_kept.load(std::memory_order_relaxed) != nullptr) return false;
  if (h->head != 0) {
    page_space::Release(Base(h) + h->head, static_cast<size_t>(h->reserved - h->head));
    h->reserved = h->head;
    h->head = 0;
    h->usable = static_cast<uint32_t>(std::min<uint64_t>(h->usable, h->reserved - sizeof(Header)));
  }
  Header* empty = nullptr;
  return g_kept.compare_exchange_strong(empty, h, std::memory_order_release, std::memory_order_relaxed);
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
  if (old != nullptr && old->reserved != 0 && GrowInPlace(old, size)) return block;
  Header* h = TakeKept(size);
  if (h == nullptr) h = NewLarge(size);
  if (h == nullptr) return nullptr;  // the old block stays as it was
  if (old != nullptr) {
    std::memcpy(h + 1, block, old->usable);
    // A block outgrown in the middle of a call is not worth keeping.
    old->reserved != 0 ? ReleaseLarge(old) : std::free(old);
  }
  return h + 1;
}

void SystemHeap::Free(void* block) noexcept {
  if (block == nullptr) return;
  Header* h = HeaderOf(block);
  if (h->reserved == 0) {
    std::free(h);
    return;
  }
  if (!Keep(h)) ReleaseLarge(h);
}

uint32_t SystemHeap::UsableSize(const void* block) noexcept {
  return (static_cast<const Header*>(block) - 1)->usable;
}

uint64_t SystemHeap::KeptBytes() noexcept {
  Header* h = g_kept.load(std::memory_order_acquire);
  return h != nullptr ? sizeof(Header) + uint64_t{h->usable} : 0;
}

uint64_t SystemHeap::KeptAddressSpace() noexcept {
  Header* h = g_kept.load(std::memory_order_acquire);
  return h != nullptr ? h->reserved : 0;
}

void SystemHeap::DropKept() noexcept {
  if (Header* h = g_kept.exchange(nullptr, std::memory_order_acquire)) ReleaseLarge(h);
}

}  // namespace zed
