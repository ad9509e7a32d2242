#include "frame/page_space.h"

#include <cstddef>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace zed::page_space {

#ifdef _WIN32

void* Reserve(size_t bytes) noexcept { return VirtualAlloc(nullptr, bytes, MEM_RESERVE, PAGE_NOACCESS); }
bool Commit(void* at, size_t bytes) noexcept { return VirtualAlloc(at, bytes, MEM_COMMIT, PAGE_READWRITE) != nullptr; }
void Release(void* base, size_t) noexcept { VirtualFree(base, 0, MEM_RELEASE); }
size_t Granule() noexcept { return 64 * 1024; }

#else

void* Reserve(size_t bytes) noexcept {
  void* p = mmap(nullptr, bytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  return p == MAP_FAILED ? nullptr : p;
}
bool Commit(void* at, size_t bytes) noexcept { return mprotect(at, bytes, PROT_READ | PROT_WRITE) == 0; }
void Release(void* base, size_t bytes) noexcept { munmap(base, bytes); }
size_t Granule() noexcept { return static_cast<size_t>(sysconf(_SC_PAGESIZE)); }

#endif

}  // namespace zed::page_space
