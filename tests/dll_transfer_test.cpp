// Width, Base64 and URL functions through the real DLL.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "tests/plugin_fixture.h"
#include "tests/support/run.h"

namespace zed::testing {
namespace {

// Drives the width, Base64 and URL functions through a freshly loaded DLL, first on fixed
// examples, then on empty and null inputs, then on random bytes. Calls made through Bytes also
// fail on a null result or a changed input. The random test feeds each encoder's output to its
// decoder, so it relies on the fixed examples to pin the encoded form itself.
class Functions : public PluginTest {
 protected:
  void SetUp() override { Load(); }
};

TEST_F(Functions, EachOneOnItsExamples) {
  struct Case {
    const char* name;
    std::string in, out;
  };
  // Malformed input has exact results too. In "%%41" the escape takes the two characters after the
  // first percent sign, giving T, and the 1 is copied. A leading "=" in Base64 counts as zero
  // bits, so "=QUJ" gives 01 05 09, while "=" after data ends the decoding.
  const Case cases[] = {
      {"Zed_AsciiToKanji", "AB 1", "\x82\x60\x82\x61\x81\x40\x82\x50"},
      {"Zed_AsciiToKanji", "\\~-\"'", "\x81\x8F\x81\x60\x81\x7C\x81\x68\x81\x66"},
      {"Zed_AsciiToKanji", "\x83\x40", "\x83\x40"},
      {"Zed_AsciiToKanji", "a\x81", "\x82\x81\x81"},  // a lead byte as the last byte is copied
      {"Zed_KanjiToAscii", "\x81\x40\x82\x60\x81\x8F", " A\\"},
      {"Zed_KanjiToAscii", "\x82\x9A\x82\x9B\x81\x5F", "z\x82\x9B\x81\x5F"},
      {"Zed_KanjiToAscii", "\x82\xA0\xA1", "\x82\xA0\xA1"},
      {"Zed_KanaToKanji", "\xB6\xDE\xCA\xDF\xB6\xDF", "\x83\x4B\x83\x70\x83\x4A\x81\x4B"},
      {"Zed_KanaToKanji", "\xB3\xDE\xB0\xDE", "\x83\x45\x81\x4A\x81\x5D\x81\x4A"},
      {"Zed_KanaToKanji", "\x8E\xB6\x83\xDE\xCF", "\x8E\xB6\x83\xDE\x83\x7D"},
      {"Zed_BASE64Encode", "foobar", "Zm9vYmFy"},
      {"Zed_BASE64Encode", "\xFF\xFE", "//4="},
      {"Zed_BASE64Encode", "\xE3\x81\x82", "44GC"},
      {"Zed_BASE64Decode", "Zm9vYg==", "foob"},
      {"Zed_BASE64Decode", "TQ==TWFu", "M"},
      {"Zed_BASE64Decode", "QUJD\r\n\r\n", std::string("ABC\0\0\0", 6)},
      {"Zed_BASE64Decode", "=QUJ", "\x01\x05\x09"},
      {"Zed_BASE64Decode", "QUI", "AB"},
      {"Zed_BASE64Decode", "Q", ""},
      {"Zed_URLEncode", "AZaz09*-.@_", "AZaz09*-.@_"},
      {"Zed_URLEncode", "a b~+/%", "a%20b%7E%2B%2F%25"},
      {"Zed_URLEncode", std::string("\0\x82\xA0", 3), "%00%82%A0"},
      {"Zed_URLDecode", "a%20b+c", "a b+c"},
      {"Zed_URLDecode", "%e3%81%82", "\xE3\x81\x82"},
      {"Zed_URLDecode", "%4G%zz%%41", "P3T1"},
      {"Zed_URLDecode", "x%4", "x%4"},
  };
  for (const Case& c : cases) EXPECT_EQ(Hex(Bytes(c.name, c.in)), Hex(c.out)) << c.name << " " << Hex(c.in);
}

TEST_F(Functions, EmptyAndNullInputsGiveEmptyStrings) {
  for (const char* name : {"Zed_AsciiToKanji", "Zed_KanjiToAscii", "Zed_KanaToKanji", "Zed_BASE64Encode",
                           "Zed_BASE64Decode", "Zed_URLEncode", "Zed_URLDecode"}) {
    EXPECT_EQ(Bytes(name, ""), "") << name;
    // A null string has to go straight to the host, since Bytes takes a view and makes an input
    // from it.
    host::CallResult r = host_->Call(M(name), nullptr, {});
    EXPECT_FALSE(r.is_null) << name;
    EXPECT_EQ(r.bytes, "") << name;
  }
}

TEST_F(Functions, RoundTripsOnRandomBytes) {
  std::mt19937 random(7);
  // The lengths leave every remainder modulo 3, and 765 and 766 bytes encode to 1020 and 1024
  // characters, around the growth step.
  for (size_t length : {1u, 2u, 3u, 100u, 765u, 766u, 1023u, 1024u, 3000u}) {
    std::string bytes(length, '\0');
    for (char& c : bytes) c = static_cast<char>(random());
    const std::string base64 = Bytes("Zed_BASE64Encode", bytes);
    // Dividing before multiplying rounds up to whole groups: 1 byte gives 3 / 3 * 4 = 4
    // characters.
    EXPECT_EQ(base64.size(), (length + 2) / 3 * 4);
    EXPECT_EQ(Bytes("Zed_BASE64Decode", base64), bytes) << length;
    const std::string url = Bytes("Zed_URLEncode", bytes);
    EXPECT_EQ(Bytes("Zed_URLDecode", url), bytes) << length;
  }
}

}  // namespace
}  // namespace zed::testing
