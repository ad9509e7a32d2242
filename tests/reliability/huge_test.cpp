// Huge inputs through the real DLL. A 256 MiB input gives exactly the bytes that a slow, plain
// reference in this program computes (compared by a 64-bit FNV-1a digest), and an input whose
// result cannot fit in a 32-bit address space ends in the method's failure result, not a crash.
//
// This program is linked large-address-aware: the inputs, the plug-in's work buffer and the
// host's copy of the result together need more than 2 GiB. No block can be 2 GiB or more even
// then (the last 64 KiB below 2 GiB are the system's), which is what makes the failing cases
// fail whatever else the process holds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "tests/plugin_fixture.h"
#include "tests/reliability/texts.h"

namespace zed::testing {
namespace {

constexpr size_t kMiB = size_t{1} << 20;

// 64-bit FNV-1a, a byte at a time.
class Digest {
 public:
  void Put(uint8_t b) { hash_ = (hash_ ^ b) * 0x100000001B3ull, ++count_; }
  void Put(const uint8_t* bytes, size_t count) {
    for (size_t i = 0; i < count; ++i) Put(bytes[i]);
  }
  friend bool operator==(const Digest&, const Digest&) = default;
  uint64_t hash() const { return hash_; }
  uint64_t count() const { return count_; }

 private:
  uint64_t hash_ = 0xCBF29CE484222325ull;
  uint64_t count_ = 0;
};

struct Text {
  const uint8_t* data;
  size_t size;
};

// A string's bytes where the host holds them, with nothing copied.
Text TextOf(HostString s) {
  if (s == nullptr) return {nullptr, 0};
  const auto* record = reinterpret_cast<const uint8_t*>(s);
  const uint8_t* p;
  uint32_t length;
  std::memcpy(&p, record + kRecordTextOffset, 4);
  std::memcpy(&length, record + kRecordLengthOffset, 4);
  return {p + 1, length};
}

// The references: each rule as plainly as it can be written, one output byte at a time.
Digest CRLFReference(Text in) {
  Digest d;
  for (size_t i = 0; i < in.size; ++i) {
    const uint8_t x = in.data[i];
    if (x != '\r' && x != '\n') {
      d.Put(x);
      continue;
    }
    d.Put('\r'), d.Put('\n');
    if (x == '\r' && i + 1 < in.size && in.data[i + 1] == '\n') ++i;
  }
  return d;
}

Digest Base64Reference(Text in) {
  static const char Base64AlphabetTable[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  Digest d;
  for (size_t i = 0; i < in.size; i += 3) {
    const size_t left = in.size - i;
    const uint32_t a = in.data[i], b = left > 1 ? in.data[i + 1] : 0, c = left > 2 ? in.data[i + 2] : 0;
    const uint32_t group = a << 16 | b << 8 | c;
    d.Put(Base64AlphabetTable[group >> 18]);
    d.Put(Base64AlphabetTable[group >> 12 & 63]);
    d.Put(left > 1 ? Base64AlphabetTable[group >> 6 & 63] : '=');
    d.Put(left > 2 ? Base64AlphabetTable[group & 63] : '=');
  }
  return d;
}

bool UrlSafe(uint8_t x) {
  return (x >= 'A' && x <= 'Z') || (x >= 'a' && x <= 'z') || (x >= '0' && x <= '9') || x == '*' || x == '-' ||
         x == '.' || x == '@' || x == '_';
}

Digest UrlReference(Text in) {
  static const char HexDigitTable[] = "0123456789ABCDEF";
  Digest d;
  for (size_t i = 0; i < in.size; ++i) {
    const uint8_t x = in.data[i];
    if (UrlSafe(x)) {
      d.Put(x);
    } else {
      d.Put('%'), d.Put(HexDigitTable[x >> 4]), d.Put(HexDigitTable[x & 15]);
    }
  }
  return d;
}

class Huge : public PluginTest {
 protected:
  void SetUp() override {
    Load();
    host_->set_log_strings(false);
  }

  // Makes a guarded input of `text`, which is then emptied so that it is not held twice.
  HostString Input(std::string& text) {
    HostString value = host_->MakeInput(text);
    std::string().swap(text);
    EXPECT_NE(value, nullptr) << "no room for the input";
    return value;
  }
  HostString CallString(const char* name, HostString value, const std::vector<int32_t>& words = {}) {
    return reinterpret_cast<HostString>(static_cast<uintptr_t>(host_->CallWord(M(name), value, words)));
  }
  // Runs NAME on `text` and compares the result's digest with the reference's.
  template <class Reference>
  void ExpectSameAsReference(const char* name, std::string text, const std::vector<int32_t>& words,
                             Reference reference) {
    const size_t size = text.size();
    HostString value = Input(text);
    if (value == nullptr) return;
    const Digest expected = reference(TextOf(value));
    Digest input;
    input.Put(TextOf(value).data, TextOf(value).size);
    HostString result = CallString(name, value, words);
    ASSERT_NE(result, nullptr) << name;
    Digest got;
    got.Put(TextOf(result).data, TextOf(result).size);
    EXPECT_EQ(got.count(), expected.count()) << name;
    EXPECT_EQ(got.hash(), expected.hash()) << name;
    host_->ReleaseString(result);
    // The input, every byte of it, is as it was made.
    Digest input_after;
    input_after.Put(TextOf(value).data, TextOf(value).size);
    EXPECT_EQ(input_after.count(), size);
    EXPECT_EQ(input_after.hash(), input.hash()) << name << " wrote to its input";
    host_->FreeInput(value);
  }
  // Runs NAME on `count` bytes of `fill` and expects its failure result: the input back when
  // `gives_input`, else an empty string.
  void ExpectFailure(const char* name, size_t count, uint8_t fill, bool gives_input,
                     const std::vector<int32_t>& words = {}) {
    HostString value = host_->MakeInput(count, fill);
    ASSERT_NE(value, nullptr) << "no room for the input";
    HostString result = CallString(name, value, words);
    ASSERT_NE(result, nullptr) << name;
    const Text got = TextOf(result);
    if (gives_input) {
      ASSERT_EQ(got.size, count) << name;
      EXPECT_TRUE(std::all_of(got.data, got.data + got.size, [&](uint8_t b) { return b == fill; })) << name;
    } else {
      EXPECT_EQ(got.size, 0u) << name;
    }
    host_->ReleaseString(result);
    EXPECT_TRUE(host_->InputIntact(value, count, fill)) << name;
    host_->FreeInput(value);
  }
};

TEST_F(Huge, CRConvertOf256MiB) {
  std::string text = LineText(256 * kMiB, 41);
  // Mostly letters, so lines are long enough for the result to stay near the input's size.
  Lcg random(42);
  for (char& c : text)
    if (random.Below(4) != 0) c = static_cast<char>('a' + random.Below(26));
  ExpectSameAsReference("Zed_CRConvert", std::move(text), {1}, CRLFReference);
}

TEST_F(Huge, BASE64EncodeOf256MiB) {
  ExpectSameAsReference("Zed_BASE64Encode", RandomBytes(256 * kMiB + 1, 43), {}, Base64Reference);
}

TEST_F(Huge, URLEncodeOf256MiB) {
  // One byte in eight escaped: the result is about 1.25 times the input.
  std::string text = AsciiText(256 * kMiB, 44);
  Lcg random(45);
  for (char& c : text)
    if (random.Below(8) == 0) c = static_cast<char>(random.Next());
  ExpectSameAsReference("Zed_URLEncode", std::move(text), {}, UrlReference);
}

// 700 MiB of bytes that all need escaping would give 2100 MiB.
TEST_F(Huge, URLEncodeWhoseResultCannotFitGivesTheInputBack) {
  ExpectFailure("Zed_URLEncode", 700 * kMiB, 0xFF, true);
}

// 1600 MiB would give 2134 MiB of Base64 text.
TEST_F(Huge, BASE64EncodeWhoseResultCannotFitGivesAnEmptyString) {
  ExpectFailure("Zed_BASE64Encode", 1600 * kMiB, 0x00, false);
}

// 1100 MiB of LF would give 2200 MiB of CR LF. With this input in place the address space left
// holds two free areas of about 720 MiB: the heap must not then move the whole block between
// them at every later step, but end soon in the empty result.
TEST_F(Huge, CRConvertWhoseResultCannotFitGivesAnEmptyString) {
  ExpectFailure("Zed_CRConvert", 1100 * kMiB, '\n', false, {1});
}

}  // namespace
}  // namespace zed::testing
