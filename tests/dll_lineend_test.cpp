// Zed_CRConvert through the real DLL.
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "tests/plugin_fixture.h"
#include "tests/support/run.h"

namespace zed::testing {
namespace {

// Checks line-end conversion on a freshly loaded DLL by comparing whole results. SetUp has to load
// the plug-in before Run can call it. Run goes through Bytes, so a null result or a changed input
// fails the test too.
class CRConvert : public PluginTest {
 protected:
  void SetUp() override { Load(); }
  std::string Run(const std::string& in, int32_t after) { return Bytes("Zed_CRConvert", in, {after}); }
};

TEST_F(CRConvert, EveryStyle) {
  struct Case {
    int32_t after;
    std::string in, out;
  };
  // After 0 gives CR, 1 gives CR LF and 2 gives LF. CR LF counts as one line end but LF CR as two,
  // so "\n\r\n" is LF then CR LF and becomes two CRs.
  const Case cases[] = {
      {1, "a\rb\nc\r\nd", "a\r\nb\r\nc\r\nd"},
      {0, "a\rb\nc\r\nd", "a\rb\rc\rd"},
      {2, "a\rb\nc\r\nd", "a\nb\nc\nd"},
      {2, "\n\r", "\n\n"},
      {0, "\r\r\n", "\r\r"},
      {0, "\n\r\n", "\r\r"},
      {1, "\r\n\r\n", "\r\n\r\n"},
      {1, "x\r", "x\r\n"},
      {2, std::string("\0\x80\xFF\r", 4), std::string("\0\x80\xFF\n", 4)},
  };
  for (const Case& c : cases) EXPECT_EQ(Hex(Run(c.in, c.after)), Hex(c.out)) << c.after << " " << Hex(c.in);
}

TEST_F(CRConvert, OutOfRangeAfterCopiesTheInput) {
  const std::string in = "a\rb\nc\r\nd\n\r";
  for (int32_t after : {3, -1, 4, 100, INT_MIN, INT_MAX}) EXPECT_EQ(Run(in, after), in) << after;
  EXPECT_EQ(Run("", 3), "");
}

TEST_F(CRConvert, EmptyInputGivesEmptyString) {
  for (int32_t after : {0, 1, 2}) EXPECT_EQ(Run("", after), "");
}

TEST_F(CRConvert, LongInputsAcrossGrowthSteps) {
  // 600 line ends become 1200 bytes, which takes the result past the 1024-byte growth step.
  std::string lfs(600, '\n'), crlfs;
  for (int i = 0; i < 600; ++i) crlfs += "\r\n";
  EXPECT_EQ(Run(lfs, 1), crlfs);
  EXPECT_EQ(Run(crlfs, 2), lfs);
  EXPECT_EQ(Run(crlfs, 0), std::string(600, '\r'));
  std::string text;
  for (int i = 0; i < 5000; ++i) text += static_cast<char>(i % 7 == 0 ? '\r' : 'a' + i % 26);
  std::string expected;
  // The text holds no LF, so each CR can be expanded without looking ahead.
  for (char c : text) c == '\r' ? expected += "\r\n" : expected += c;
  EXPECT_EQ(Run(text, 1), expected);
}

}  // namespace
}  // namespace zed::testing
