// Base64's SSSE3 and AVX2 blocks are written with x86 intrinsics that emscripten does not carry
// (it has no AVX2), so the page is built without them: Base64Encode and Base64Decode, which
// choose these when Cpu() reports the extension (SSSE3 on WebAssembly), run the plain loops.
#include "transfer/twins.h"

namespace zed {

bool Base64EncodeSsse3(ByteView in, WorkBuffer& out) { return Base64EncodePlain(in, out); }
bool Base64EncodeAvx2(ByteView in, WorkBuffer& out) { return Base64EncodePlain(in, out); }
bool Base64DecodeSsse3(ByteView in, WorkBuffer& out) { return Base64DecodePlain(in, out); }
bool Base64DecodeAvx2(ByteView in, WorkBuffer& out) { return Base64DecodePlain(in, out); }

}  // namespace zed
