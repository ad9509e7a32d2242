/*
 * Percent-encodes the input one byte at a time, or hands all of it to the vector twin that the
 * level from Simd() selects.
 */
#include <cstddef>
#include <cstdint>

#include "frame/cpu.h"
#include "transfer/url.h"
#include "transfer/twins.h"

namespace zed {

bool UrlEncodePlain(ByteView in, WorkBuffer& out) {
  size_t i = 0;
  while (i < in.size()) {
    // Asked before each byte, safe or not; on failure nothing here takes back the units already
    // put.
    if (!out.Reserve(kUrlEncodeReserve)) return false;
    const uint8_t x = in[i];
    if (UrlSafeByteTable[x]) {
      out.Put(x);
    } else {
      // High half first: "+" (0x2B) becomes "%2B".
      const uint8_t escape[3] = {kPercent, HexDigitTable[x >> 4], HexDigitTable[x & 0x0F]};
      out.Put(escape);
    }
    ++i;
  }
  return true;
}

bool UrlEncode(ByteView in, WorkBuffer& out) {
  switch (Simd()) {
    case SimdLevel::kAvx2:  // no twin of its own: the one below
    case SimdLevel::kSsse3: return UrlEncodeSsse3(in, out);
    case SimdLevel::kSse2: return UrlEncodeSse2(in, out);
    case SimdLevel::kPlain: break;
  }
  return UrlEncodePlain(in, out);
}

}  // namespace zed
