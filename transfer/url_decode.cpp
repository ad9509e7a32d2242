#include <cstddef>
#include <cstdint>

#include "frame/cpu.h"
#include "transfer/url.h"
#include "transfer/twins.h"

namespace zed {

bool UrlDecodePlain(ByteView in, WorkBuffer& out) {
  size_t i = 0;
  while (i < in.size()) {
    if (!out.Reserve(kUrlDecodeReserve)) return false;
    const uint8_t x = in[i];
    // A "%" among the last two bytes is an ordinary byte, and so is what follows it.
    if (x != kPercent || !HasBytes(in, i, 3)) {
      out.Put(x);
      ++i;
      continue;
    }
    out.Put(static_cast<uint8_t>(HexDigitValue(in[i + 1]) << 4 | HexDigitValue(in[i + 2])));
    i += 3;
  }
  return true;
}

bool UrlDecode(ByteView in, WorkBuffer& out) {
  switch (Simd()) {
    case SimdLevel::kAvx2:  // no twin of its own: the one below
    case SimdLevel::kSsse3: return UrlDecodeSsse3(in, out);
    case SimdLevel::kSse2: return UrlDecodeSse2(in, out);
    case SimdLevel::kPlain: break;
  }
  return UrlDecodePlain(in, out);
}

}  // namespace zed
