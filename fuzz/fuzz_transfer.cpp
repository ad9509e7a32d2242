// Base64 and URL percent-encoding: each direction at every instruction-set level against the
// reference and against the plain loop (the same output, and the same failure at the same
// resize) on any bytes, the length of what the encoders write, and the round trips through each
// encoder and its decoder.
//
// Input: a byte that picks the failing resize, a padding selector, then the bytes.
#include <cstddef>
#include <cstdint>
#include <string>

#include "frame/cpu.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/reference/reference.h"
#include "transfer/base64.h"
#include "transfer/twins.h"
#include "transfer/url.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace zed;
  fuzz::Input input(data, size);
  const uint8_t fail_pick = input.Take();
  const std::string text = fuzz::Padded(input.Take(), input.Rest());
  const size_t n = text.size();
  const std::string b64_expected = reference::Base64Encode(text);
  const std::string raw_expected = reference::Base64Decode(text);
  const std::string url_expected = reference::UrlEncode(text);
  const std::string plain_expected = reference::UrlDecode(text);

  fuzz::AtEveryLevel([&](SimdLevel level) {
    const std::string at = std::string(" at ") + SimdLevelName(level);
    auto check = [&](const char* function, auto fn, auto plain, const std::string& expected, uint32_t reserve) {
      const std::string name = function + at;
      const std::string out = fuzz::CheckFunction(name.c_str(), fn, text, expected, reserve, fail_pick);
      fuzz::ExpectSameAsPlain(name, fn, plain, text, fail_pick);
      return out;
    };

    // Base64: four characters for every started group of three bytes; at most three bytes for
    // every started group of four characters.
    const std::string b64 = check("Base64Encode", Base64Encode, Base64EncodePlain, b64_expected, kBase64EncodeReserve);
    fuzz::Expect(b64.size() == (n + 2) / 3 * 4, "Base64Encode" + at + ": not four characters per group", text);
    fuzz::ExpectSame("Base64Decode" + at + ": no round trip", b64, text,
                     fuzz::Output("Base64Decode", Base64Decode, b64));
    const std::string raw = check("Base64Decode", Base64Decode, Base64DecodePlain, raw_expected, kBase64DecodeReserve);
    fuzz::Expect(raw.size() <= (n + 3) / 4 * 3, "Base64Decode" + at + ": more than three bytes per group", text);

    // URL: one to three characters per byte; at most one byte per character.
    const std::string url = check("UrlEncode", UrlEncode, UrlEncodePlain, url_expected, kUrlEncodeReserve);
    fuzz::Expect(url.size() >= n && url.size() <= 3 * n,
                 "UrlEncode" + at + ": output outside one to three times the input", text);
    fuzz::ExpectSame("UrlDecode" + at + ": no round trip", url, text, fuzz::Output("UrlDecode", UrlDecode, url));
    const std::string plain = check("UrlDecode", UrlDecode, UrlDecodePlain, plain_expected, kUrlDecodeReserve);
    fuzz::Expect(plain.size() <= n, "UrlDecode" + at + ": output longer than the input", text);
  });
  return 0;
}
