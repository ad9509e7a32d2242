// Base64 and URL percent-encoding: each direction against the reference on any bytes, the
// length of what the encoders write, and the round trips through each encoder and its decoder.
//
// Input: a byte that picks the failing resize, a padding selector, then the bytes.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_check.h"
#include "fuzz/reference/reference.h"
#include "transfer/base64.h"
#include "transfer/url.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace zed;
  fuzz::Input input(data, size);
  const uint8_t fail_pick = input.Take();
  const std::string text = fuzz::Padded(input.Take(), input.Rest());
  const size_t n = text.size();

  // Base64: four characters for every started group of three bytes; at most three bytes for
  // every started group of four characters.
  const std::string b64 =
      fuzz::CheckFunction("Base64Encode", Base64Encode, text, reference::Base64Encode(text), 5, fail_pick);
  fuzz::Expect(b64.size() == (n + 2) / 3 * 4, "Base64Encode: not four characters per group", text);
  fuzz::ExpectSame("Base64Decode: no round trip", b64, text, fuzz::Output("Base64Decode", Base64Decode, b64));
  const std::string raw =
      fuzz::CheckFunction("Base64Decode", Base64Decode, text, reference::Base64Decode(text), 4, fail_pick);
  fuzz::Expect(raw.size() <= (n + 3) / 4 * 3, "Base64Decode: more than three bytes per group", text);

  // URL: one to three characters per byte; at most one byte per character.
  const std::string url =
      fuzz::CheckFunction("UrlEncode", UrlEncode, text, reference::UrlEncode(text), 6, fail_pick);
  fuzz::Expect(url.size() >= n && url.size() <= 3 * n, "UrlEncode: output outside one to three times the input", text);
  fuzz::ExpectSame("UrlDecode: no round trip", url, text, fuzz::Output("UrlDecode", UrlDecode, url));
  const std::string plain =
      fuzz::CheckFunction("UrlDecode", UrlDecode, text, reference::UrlDecode(text), 2, fail_pick);
  fuzz::Expect(plain.size() <= n, "UrlDecode: output longer than the input", text);
  return 0;
}
