#include <cstddef>
#include <cstdint>

#include "frame/cpu.h"
#include "transfer/base64.h"
#include "transfer/twins.h"

namespace zed {

bool Base64EncodePlain(ByteView in, WorkBuffer& out) {
  size_t i = 0;
  while (i < in.size()) {
    if (!out.Reserve(kBase64EncodeReserve)) return false;
    // The last group may hold one or two bytes: the missing ones count as 0 and their places
    // are written as "=".
    const bool has_b = HasBytes(in, i, 2);
    const bool has_c = HasBytes(in, i, 3);
    const uint8_t a = in[i];
    const uint8_t b = has_b ? in[i + 1] : 0;
    const uint8_t c = has_c ? in[i + 2] : 0;
    const uint8_t group[4] = {
        Base64AlphabetTable[a >> 2],
        Base64AlphabetTable[(a & 0x03) << 4 | b >> 4],
        Base64AlphabetTable[has_b ? (b & 0x0F) << 2 | c >> 6 : kBase64Pad],
        Base64AlphabetTable[has_c ? c & 0x3F : kBase64Pad],
    };
    out.Put(group);
    i = has_c ? i + 3 : in.size();
  }
  return true;
}

bool Base64Encode(ByteView in, WorkBuffer& out) {
  switch (Simd()) {
    case SimdLevel::kAvx2: return Base64EncodeAvx2(in, out);
    case SimdLevel::kSsse3: return Base64EncodeSsse3(in, out);
    case SimdLevel::kSse2:  // no twin of its own: the plain loop
    case SimdLevel::kPlain: break;
  }
  return Base64EncodePlain(in, out);
}

}  // namespace zed
