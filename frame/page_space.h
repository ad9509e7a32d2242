// Address space reserved up front and committed as a block grows, so that a large block can grow
// where it is instead of being copied to a larger one.
//
// A block may lie in several reservations side by side: one reserved first, the others right
// after it as the block outgrows it. That lets the first one be kept on its own when the rest
// goes back.
#pragma once

#include <cstddef>

namespace zed::page_space {

// Reserves `bytes` of address space with nothing behind it yet; null when there is not that much.
void* Reserve(size_t bytes) noexcept;
// The same, but exactly at `at` (a multiple of Granule()); null when any of it is taken.
void* ReserveAt(void* at, size_t bytes) noexcept;
// Makes [at, at + bytes) readable and writable; false when the system has no memory for it. The
// range may span reservations side by side.
bool Commit(void* at, size_t bytes) noexcept;
// Gives back [base, base + bytes), which is one or more whole reservations side by side.
void Release(void* base, size_t bytes) noexcept;
// The granularity of reservations and commits.
size_t Granule() noexcept;

}  // namespace zed::page_space
