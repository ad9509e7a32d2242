// The plug-in's own copy of bytes between blocks that do not overlap, which the DLL also takes
// as its memcpy (frame/dll_memcpy.cpp). The C runtime's memcpy under Wine costs 10-13 ns even for
// 8 to 64 bytes, and the plug-in copies short pieces all the time: a stretch into its work
// buffer, a short run of ASCII, the first block of a call. Copied here in place, 64 bytes take
// about 4 ns.
#pragma once

#include <cstddef>

namespace zed {

// Copies `count` bytes from `from` to `to`; the two ranges do not overlap. Reads and writes no
// byte outside them.
void CopyBytes(void* to, const void* from, size_t count) noexcept;

}  // namespace zed
