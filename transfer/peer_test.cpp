// Agreement with Python's base64 and urllib.parse modules on well-formed input. The vectors are
// compiled in, so the test reads no file and runs the same under Wine.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "tests/support/run.h"
#include "transfer/base64.h"
#include "transfer/url.h"

namespace zed {
namespace {

struct PeerVector {
  const char* kind;
  uint32_t offset, size;
  const char* base64;
  const char* url;  // null where the string holds "~", which Python leaves as it is
};

#include "transfer/testdata/peer_vectors.inc"

using testing::Convert;
using testing::Hex;

std::string BytesOf(const PeerVector& v) {
  return std::string(reinterpret_cast<const char*>(kPeerBytes) + v.offset, v.size);
}

TEST(PeerVectors, Base64AgreesWithPython) {
  for (const PeerVector& v : kPeerVectors) {
    const std::string bytes = BytesOf(v);
    EXPECT_EQ(Convert(Base64Encode, bytes), v.base64) << v.kind << " " << Hex(bytes);
    EXPECT_EQ(Hex(Convert(Base64Decode, v.base64)), Hex(bytes)) << v.kind << " " << v.base64;
  }
}

TEST(PeerVectors, Base64AgreesWithPythonAcrossGrowthSteps) {
  const std::string all(reinterpret_cast<const char*>(kPeerBytes), sizeof(kPeerBytes));
  EXPECT_EQ(Convert(Base64Encode, all), kPeerBytesBase64);
  EXPECT_EQ(Convert(Base64Decode, kPeerBytesBase64), all);
}

TEST(PeerVectors, UrlAgreesWithPythonQuote) {
  int compared = 0;
  for (const PeerVector& v : kPeerVectors) {
    if (v.url == nullptr) continue;
    const std::string bytes = BytesOf(v);
    EXPECT_EQ(Convert(UrlEncode, bytes), v.url) << v.kind << " " << Hex(bytes);
    EXPECT_EQ(Hex(Convert(UrlDecode, v.url)), Hex(bytes)) << v.kind << " " << v.url;
    ++compared;
  }
  EXPECT_GE(compared, 50);
}

}  // namespace
}  // namespace zed
