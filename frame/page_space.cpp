#include "frame/page_space.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace zed::page_space {

#ifdef _WIN32

// Windows commits and releases within one reservation at a time, so a range that spans several
// is walked reservation by reservation.

void* Reserve(size_t bytes) noexcept { return VirtualAlloc(nullptr, bytes, MEM_RESERVE, PAGE_NOACCESS); }

void* ReserveAt(void* at, size_t bytes) noexcept {
  void* p = VirtualAlloc(at, bytes, MEM_RESERVE, PAGE_NOACCESS);
  if (p != nullptr && p != at) {
    VirtualFree(p, 0, MEM_RELEASE);
    return nullptr;
  }
  return p;
}

bool Commit(void* at, size_t bytes) noexcept {
  auto* p = static_cast<uint8_t*>(at);
  uint8_t* const end = p + bytes;
  while (p < end) {
    MEMORY_BASIC_INFORMATION m;
    if (VirtualQuery(p, &m, sizeof m) == 0 || m.State == MEM_FREE) return false;
    // The region VirtualQuery answers lies within one reservation.
    uint8_t* const stop = std::min(end, static_cast<uint8_t*>(m.BaseAddress) + m.RegionSize);
    if (VirtualAlloc(p, static_cast<size_t>(stop - p), MEM_COMMIT, PAGE_READWRITE) == nullptr) return false;
    p = stop;
  }
  return true;
}

void Release(void* base, size_t bytes) noexcept {
  auto* p = static_cast<uint8_t*>(base);
  uint8_t* const end = p + bytes;
  while (p < end) {
    // Where the reservation that starts at p ends: at the first region of another one.
    uint8_t* next = p;
    MEMORY_BASIC_INFORMATION m;
    while (next < end && VirtualQuery(next, &m, sizeof m) != 0 && m.AllocationBase == p)
      next = static_cast<uint8_t*>(m.BaseAddress) + m.RegionSize;
    VirtualFree(p, 0, MEM_RELEASE);
    if (next == p) return;  // not a reservation: nothing more is ours
    p = next;
  }
}

size_t Granule() noexcept { return 64 * 1024; }

#else

void* Reserve(size_t bytes) noexcept {
  void* p = mmap(nullptr, bytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  return p == MAP_FAILED ? nullptr : p;
}

void* ReserveAt(void* at, size_t bytes) noexcept {
  // A hint, not MAP_FIXED, which would replace whatever is mapped there.
  void* p = mmap(at, bytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (p == MAP_FAILED) return nullptr;
  if (p != at) {
    munmap(p, bytes);
    return nullptr;
  }
  return p;
}

bool Commit(void* at, size_t bytes) noexcept { return mprotect(at, bytes, PROT_READ | PROT_WRITE) == 0; }
void Release(void* base, size_t bytes) noexcept { munmap(base, bytes); }
size_t Granule() noexcept { return static_cast<size_t>(sysconf(_SC_PAGESIZE)); }

#endif

}  // namespace zed::page_space
