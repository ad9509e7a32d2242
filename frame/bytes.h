// The view every byte function reads: the input's bytes and their count, nothing beyond.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace zed {

using ByteView = std::span<const uint8_t>;

// True when `k` more bytes exist from position `i` on. Every look-ahead asks this first, so no
// byte outside the input is ever read.
constexpr bool HasBytes(ByteView in, size_t i, size_t k) { return k <= in.size() - i; }

}  // namespace zed
