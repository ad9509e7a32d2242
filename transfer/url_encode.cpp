#include <cstddef>
#include <cstdint>

#include "frame/cpu.h"
#include "transfer/url.h"
#include "transfer/url_fast.h"

namespace zed {

bool UrlEncodePlain(ByteView in, WorkBuffer& out) {
  size_t i = 0;
  while (i < in.size()) {
    if (!out.Reserve(kUrlEncodeReserve)) return false;
    const uint8_t x = in[i];
    if (UrlSafeBytes[x]) {
      out.Put(x);
    } else {
      const uint8_t escape[3] = {kPercent, HexDigits[x >> 4], HexDigits[x & 0x0F]};
      out.Put(escape);
    }
    ++i;
  }
  return true;
}

bool UrlEncode(ByteView in, WorkBuffer& out) {
  return (Simd() != SimdLevel::kPlain) ? UrlEncodeFast(in, out) : UrlEncodePlain(in, out);
}

}  // namespace zed
