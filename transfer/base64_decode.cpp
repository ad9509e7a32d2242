#include <cstddef>
#include <cstdint>

#include "frame/cpu.h"
#include "transfer/base64.h"
#include "transfer/twins.h"

namespace zed {

bool Base64DecodePlain(ByteView in, WorkBuffer& out) {
  size_t i = 0;
  while (i < in.size()) {
    if (!out.Reserve(kBase64DecodeReserve)) return false;
    // A lone last character holds six bits, less than a byte.
    if (!HasBytes(in, i, 2)) break;
    // Places that a short last group lacks read as "=", which ends the decoding there.
    const uint8_t u0 = Base64DigitValue(in[i]);
    const uint8_t u1 = Base64DigitValue(in[i + 1]);
    const uint8_t u2 = HasBytes(in, i, 3) ? Base64DigitValue(in[i + 2]) : kBase64Pad;
    const uint8_t u3 = HasBytes(in, i, 4) ? Base64DigitValue(in[i + 3]) : kBase64Pad;
    // Only the low 8 bits of each byte remain, so a "=" (64) in the first place adds nothing and
    // in the second place adds the bit 0x04.
    out.Put(static_cast<uint8_t>(u0 << 2 | u1 >> 4));
    if (u2 == kBase64Pad) break;
    out.Put(static_cast<uint8_t>(u1 << 4 | u2 >> 2));
    if (u3 == kBase64Pad) break;
    out.Put(static_cast<uint8_t>(u2 << 6 | u3));
    i += 4;
  }
  return true;
}

bool Base64Decode(ByteView in, WorkBuffer& out) {
  switch (Simd()) {
    case SimdLevel::kAvx2: return Base64DecodeAvx2(in, out);
    case SimdLevel::kSsse3: return Base64DecodeSsse3(in, out);
    case SimdLevel::kSse2:  // no twin of its own: the plain loop
    case SimdLevel::kPlain: break;
  }
  return Base64DecodePlain(in, out);
}

}  // namespace zed
