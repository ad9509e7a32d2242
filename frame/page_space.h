// Address space reserved up front and committed as a block grows, so that a large block can grow
// where it is instead of being copied to a larger one.
#pragma once

#include <cstddef>

namespace zed::page_space {

// Reserves `bytes` of address space with nothing behind it yet; null when there is not that much.
void* Reserve(size_t bytes) noexcept;
// Makes [at, at + bytes) readable and writable; false when the system has no memory for it.
bool Commit(void* at, size_t bytes) noexcept;
// Gives a whole reservation back.
void Release(void* base, size_t bytes) noexcept;
// The granularity of reservations and commits.
size_t Granule() noexcept;

}  // namespace zed::page_space
