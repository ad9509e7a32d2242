// The DLL's memcpy: the plug-in's own copy (frame/byte_copy.h) in place of the C runtime's,
// which under Wine costs more for a short piece than the piece's conversion. Every call of
// memcpy in the DLL, the compiler's own included, links to this one; the programs and the
// native builds keep the C runtime's.
#include <cstddef>

#include "frame/byte_copy.h"

extern "C" void* __cdecl memcpy(void* to, const void* from, size_t count) {
  zed::CopyBytes(to, from, count);
  return to;
}
