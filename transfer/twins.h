// The ways through Base64Encode, Base64Decode, UrlEncode and UrlDecode, for their choosers and
// their tests: the plain loops, one group, byte or escape at a time, and the fast twins, which
// give the same bytes and grow the work buffer at the same units. Each twin needs the
// instruction set it is named for: Simd() at that level or above.
#pragma once

#include "frame/bytes.h"
#include "frame/work_buffer.h"

namespace zed {

bool Base64EncodePlain(ByteView in, WorkBuffer& out);
bool Base64EncodeSsse3(ByteView in, WorkBuffer& out);
bool Base64EncodeAvx2(ByteView in, WorkBuffer& out);

bool Base64DecodePlain(ByteView in, WorkBuffer& out);
bool Base64DecodeSsse3(ByteView in, WorkBuffer& out);
bool Base64DecodeAvx2(ByteView in, WorkBuffer& out);

bool UrlEncodePlain(ByteView in, WorkBuffer& out);
bool UrlEncodeSse2(ByteView in, WorkBuffer& out);
bool UrlEncodeSsse3(ByteView in, WorkBuffer& out);

bool UrlDecodePlain(ByteView in, WorkBuffer& out);
bool UrlDecodeSse2(ByteView in, WorkBuffer& out);
bool UrlDecodeSsse3(ByteView in, WorkBuffer& out);

}  // namespace zed
