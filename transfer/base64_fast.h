// The ways through Base64Encode and Base64Decode: the plain loops, one group at a time, and the
// SSSE3 and AVX2 paths, which give the same bytes and grow the work buffer at the same groups.
// The public functions choose among them once per call; tests call each directly.
#pragma once

#include "frame/bytes.h"
#include "frame/work_buffer.h"

namespace zed {

bool Base64EncodePlain(ByteView in, WorkBuffer& out);
bool Base64DecodePlain(ByteView in, WorkBuffer& out);

// These need the processor extension they are named for (Cpu()).
bool Base64EncodeSsse3(ByteView in, WorkBuffer& out);
bool Base64EncodeAvx2(ByteView in, WorkBuffer& out);
bool Base64DecodeSsse3(ByteView in, WorkBuffer& out);
bool Base64DecodeAvx2(ByteView in, WorkBuffer& out);

}  // namespace zed
