// Every method that allocates, with its work buffers' heap failing one resize at a time: the
// frame linked into this program (the same code as the DLL) and called through the host's
// guarded inputs. Whichever resize fails, the call ends in its failure result and frees every
// block; the first call that meets no failure gives the same bytes as a call on a sound heap.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "frame/bridge.h"
#include "host/stand_in_host.h"
#include "tests/reliability/texts.h"
#include "tests/support/run.h"
#include "tests/support/test_heap.h"

namespace zed::testing {
namespace {

// Lengths on both sides of the 1024-byte growth steps.
const size_t kLengths[] = {0, 1, 700, 1023, 1024, 1025, 3000};

enum class OnFailure { kEmpty, kInput };

struct Case {
  const char* name;
  std::vector<int32_t> words;
  std::string text;  // cut to each of kLengths
  OnFailure on_failure = OnFailure::kEmpty;
};

std::string Describe(const char* name, const std::vector<int32_t>& words, size_t length) {
  std::string d = name;
  for (int32_t w : words) d.append(" ").append(std::to_string(w));
  return d.append(" on ").append(std::to_string(length)).append(" bytes");
}

class HeapFailure : public ::testing::Test {
 protected:
  void SetUp() override {
    host_.Attach(&REALPluginMain);
    host_.set_log_strings(false);
  }
  void TearDown() override { SetHeapForTesting(nullptr); }

  // Calls NAME through the frame with `heap` under its work buffers.
  host::CallResult CallWith(Heap* heap, const char* name, const std::string& input,
                            const std::vector<int32_t>& words) {
    const host::Method* m = host_.Find(name);
    EXPECT_NE(m, nullptr) << name;
    if (m == nullptr) return {};
    SetHeapForTesting(heap);
    bool intact = false;
    host::CallResult r = host_.CallOn(*m, input, words, &intact);
    SetHeapForTesting(nullptr);
    EXPECT_TRUE(intact) << name << " wrote to its input";
    host_.ReleaseStrings();
    return r;
  }
  // The result on the shipped heap.
  std::string Plain(const char* name, const std::string& input, const std::vector<int32_t>& words = {}) {
    return CallWith(nullptr, name, input, words).bytes;
  }

  // Fails the first, second, ... resize of the call in turn, until a call meets no failure.
  void FailEachResizeInTurn(const char* name, const std::vector<int32_t>& words, const std::string& input,
                            OnFailure on_failure) {
    const std::string what = Describe(name, words, input.size());
    TestHeap sound;
    const host::CallResult expected = CallWith(&sound, name, input, words);
    ASSERT_FALSE(expected.is_null) << what;
    EXPECT_EQ(sound.live_blocks(), 0u) << what;
    for (uint32_t i = 0; i < sound.resizes(); ++i) ASSERT_EQ(sound.sizes()[i], 1024 * (i + 1)) << what;
    const std::string failed = on_failure == OnFailure::kInput ? input : std::string();
    for (uint32_t k = 1;; ++k) {
      TestHeap heap(k);
      const host::CallResult r = CallWith(&heap, name, input, words);
      EXPECT_EQ(heap.live_blocks(), 0u) << what << ", resize " << k << " failing";
      EXPECT_FALSE(r.is_null) << what << ", resize " << k << " failing";
      if (heap.resizes() < k) {  // this call met no failure
        EXPECT_EQ(k, sound.resizes() + 1) << what;
        EXPECT_EQ(r.bytes, expected.bytes) << what << ", resize " << k << " failing";
        return;
      }
      // The call stops at the resize that failed and gives its failure result.
      EXPECT_EQ(heap.resizes(), k) << what;
      if (r.bytes != failed) {
        ADD_FAILURE() << what << ", resize " << k << " failing: got " << r.bytes.size() << " bytes "
                      << Hex(r.bytes.substr(0, 48));
        return;
      }
    }
  }
  void FailEachResizeInTurn(const Case& c) {
    for (size_t length : kLengths) FailEachResizeInTurn(c.name, c.words, c.text.substr(0, length), c.on_failure);
  }

  host::StandInHost host_;
};

TEST_F(HeapFailure, CRConvert) {
  const Case cases[] = {
      {"Zed_CRConvert", {1}, std::string(3000, '\n')},  // every byte doubles
      {"Zed_CRConvert", {1}, LineText(3000, 1)},
      {"Zed_CRConvert", {0}, LineText(3000, 2)},
      {"Zed_CRConvert", {2}, LineText(3000, 3)},
  };
  for (const Case& c : cases) FailEachResizeInTurn(c);
}

TEST_F(HeapFailure, KCConvertBetweenGivenEncodings) {
  const JapaneseText t = MakeJapaneseText(3000, 11);
  const std::string* source[] = {&t.sjis, &t.jis, &t.euc};
  for (int32_t before = 0; before <= 2; ++before)
    for (int32_t after = 0; after <= 2; ++after)
      if (before != after) FailEachResizeInTurn({"Zed_KCConvert", {before, after}, *source[before]});
}

TEST_F(HeapFailure, KCConvertFromDetectedEncodings) {
  const JapaneseText t = MakeJapaneseText(3000, 12);
  for (const std::string* text : {&t.sjis, &t.jis, &t.euc})
    for (int32_t before : {-1, -2, -3, -6, -8, -14, INT_MIN})
      for (int32_t after = 0; after <= 2; ++after) FailEachResizeInTurn({"Zed_KCConvert", {before, after}, *text});
}

// The JIS writers ask for room once more for their closing ESC ( B. A run of ASCII and one kanji
// puts that request at the growth step for some length of the run.
TEST_F(HeapFailure, KCConvertClosingShiftAtAGrowthStep) {
  for (size_t run = 1010; run <= 1024; ++run) {
    FailEachResizeInTurn("Zed_KCConvert", {0, 1}, std::string(run, 'a') + "\x82\xA0", OnFailure::kEmpty);
    FailEachResizeInTurn("Zed_KCConvert", {2, 1}, std::string(run, 'a') + "\xA4\xA2", OnFailure::kEmpty);
    FailEachResizeInTurn("Zed_KCConvert", {2, 1}, std::string(run, 'a') + "\x8F\xB0\xA1", OnFailure::kEmpty);
  }
}

TEST_F(HeapFailure, Width) {
  const JapaneseText t = MakeJapaneseText(3000, 13);
  const std::string full_width = Plain("Zed_AsciiToKanji", AsciiText(1500, 4) + t.sjis.substr(0, 1500));
  const Case cases[] = {
      {"Zed_AsciiToKanji", {}, AsciiText(3000, 5)},
      {"Zed_AsciiToKanji", {}, t.sjis},
      {"Zed_KanjiToAscii", {}, full_width},
      {"Zed_KanjiToAscii", {}, t.sjis},
      {"Zed_KanaToKanji", {}, KatakanaText(3000, 6)},
      {"Zed_KanaToKanji", {}, t.sjis},
  };
  for (const Case& c : cases) FailEachResizeInTurn(c);
}

TEST_F(HeapFailure, Base64) {
  const std::string base64 = Plain("Zed_BASE64Encode", RandomBytes(3000, 7));
  const Case cases[] = {
      {"Zed_BASE64Encode", {}, RandomBytes(3000, 8)},
      {"Zed_BASE64Decode", {}, base64},
      {"Zed_BASE64Decode", {}, RandomBytes(3000, 9)},
  };
  for (const Case& c : cases) FailEachResizeInTurn(c);
}

TEST_F(HeapFailure, UrlGivesTheInputBack) {
  const std::string escaped = Plain("Zed_URLEncode", RandomBytes(3000, 10));
  const Case cases[] = {
      {"Zed_URLEncode", {}, RandomBytes(3000, 11), OnFailure::kInput},
      {"Zed_URLEncode", {}, std::string(3000, '\xFF'), OnFailure::kInput},
      {"Zed_URLDecode", {}, escaped, OnFailure::kInput},
      {"Zed_URLDecode", {}, RandomText(3000, 12, "%%%0aFz+"), OnFailure::kInput},
  };
  for (const Case& c : cases) FailEachResizeInTurn(c);
}

// Copies of the input and the two checks allocate nothing, so no heap can make them fail.
TEST_F(HeapFailure, CopiesAndChecksAllocateNothing) {
  const JapaneseText t = MakeJapaneseText(3000, 14);
  struct Copy {
    const char* name;
    std::vector<int32_t> words;
  };
  const Copy copies[] = {
      {"Zed_KCConvert", {0, 0}}, {"Zed_KCConvert", {1, 1}},  {"Zed_KCConvert", {2, 2}},
      {"Zed_KCConvert", {3, 0}}, {"Zed_KCConvert", {0, 3}},  {"Zed_KCConvert", {-1, -1}},
      {"Zed_CRConvert", {3}},    {"Zed_CRConvert", {-1}},
  };
  for (const Copy& c : copies) {
    for (size_t length : kLengths) {
      const std::string input = t.sjis.substr(0, length);
      TestHeap heap(1);
      EXPECT_EQ(CallWith(&heap, c.name, input, c.words).bytes, input) << Describe(c.name, c.words, length);
      EXPECT_EQ(heap.resizes(), 0u) << Describe(c.name, c.words, length);
    }
  }
  for (const std::string* text : {&t.sjis, &t.jis, &t.euc}) {
    TestHeap heap(1);
    CallWith(&heap, "Zed_KCCheck", *text, {});
    CallWith(&heap, "Zed_KCCheckEx", *text, {1, 1, 1});
    EXPECT_EQ(heap.resizes(), 0u);
  }
}

}  // namespace
}  // namespace zed::testing
