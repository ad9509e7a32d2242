// Agreement with a real peer: texts written by Python 3's codecs (testdata/peer_vectors.inc,
// made by testdata/make_peer_vectors.py) go through every converter byte for byte.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "frame/bytes.h"
#include "kanji/converters.h"
#include "kanji/kanji_test_util.h"
#include "tests/support/run.h"

namespace zed {
namespace {

struct PeerVector {
  ByteView sjis, euc, jis;
};

#include "kanji/testdata/peer_vectors.inc"

std::string Text(ByteView bytes) { return std::string(bytes.begin(), bytes.end()); }

TEST(Peer, EveryConverterAgreesWithPythonsCodecs) {
  struct Pair {
    const char* name;
    Converter fn;
    ByteView PeerVector::*from;
    ByteView PeerVector::*to;
  };
  const Pair pairs[] = {
      {"SjisToEuc", SjisToEuc, &PeerVector::sjis, &PeerVector::euc},
      {"SjisToJis", SjisToJis, &PeerVector::sjis, &PeerVector::jis},
      {"JisToSjis", JisToSjis, &PeerVector::jis, &PeerVector::sjis},
      {"JisToEuc", JisToEuc, &PeerVector::jis, &PeerVector::euc},
      {"EucToSjis", EucToSjis, &PeerVector::euc, &PeerVector::sjis},
      {"EucToJis", EucToJis, &PeerVector::euc, &PeerVector::jis},
  };
  size_t index = 0;
  for (const PeerVector& vector : PeerVectorTable) {
    for (const Pair& pair : pairs) {
      // Behind ASCII padding each vector meets the growth steps at other places.
      for (size_t pad : {0, 1, 1017, 1019, 1020, 1021, 1022, 1023}) {
        const std::string padding = testing::Padding(pad);
        ASSERT_EQ(testing::Hex(testing::Convert(pair.fn, padding + Text(vector.*pair.from))),
                  testing::Hex(padding + Text(vector.*pair.to)))
            << pair.name << " on vector " << index << " behind " << pad << " bytes";
      }
    }
    ++index;
  }
  EXPECT_EQ(index, 12u);
}

}  // namespace
}  // namespace zed
