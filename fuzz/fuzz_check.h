// What every fuzz target shares: reading its parameters off the front of the input, running a
// byte function the way the frame does, and stopping with the failing input in hex.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "frame/cpu.h"
#include "tests/support/run.h"

namespace zed::fuzz {

// The whole input of the current run, printed when a check fails.
inline std::string_view& CurrentInput() {
  static std::string_view input;
  return input;
}

inline std::string HexOf(std::string_view bytes) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string text;
  for (unsigned char c : bytes) {
    if (!text.empty()) text += ' ';
    text += kDigits[c >> 4];
    text += kDigits[c & 15];
  }
  return text;
}

[[noreturn]] inline void Fail(const std::string& what, std::string_view text, std::string_view expected,
                              std::string_view got) {
  std::fprintf(stderr, "\n*** %s\n", what.c_str());
  std::fprintf(stderr, "fuzz input (%zu bytes): %s\n", CurrentInput().size(), HexOf(CurrentInput()).c_str());
  std::fprintf(stderr, "text given (%zu bytes): %s\n", text.size(), HexOf(text).c_str());
  std::fprintf(stderr, "expected   (%zu bytes): %s\n", expected.size(), HexOf(expected).c_str());
  std::fprintf(stderr, "got        (%zu bytes): %s\n", got.size(), HexOf(got).c_str());
  std::fflush(stderr);
  std::abort();
}

inline void Expect(bool holds, const std::string& what, std::string_view text) {
  if (!holds) Fail(what, text, "", "");
}

inline void ExpectSame(const std::string& what, std::string_view text, std::string_view expected,
                       std::string_view got) {
  if (expected != got) Fail(what, text, expected, got);
}

// The input, read from the front: parameter bytes first (0 once the input is used up), then the
// rest as the text.
class Input {
 public:
  Input(const uint8_t* data, size_t size) : rest_(reinterpret_cast<const char*>(data), size) {
    CurrentInput() = rest_;
  }
  uint8_t Take() {
    if (rest_.empty()) return 0;
    const uint8_t b = static_cast<uint8_t>(rest_.front());
    rest_.remove_prefix(1);
    return b;
  }
  std::string Rest() const { return std::string(rest_); }

 private:
  std::string_view rest_;
};

// A padding selector's text in front of `text`: nothing, or 960-1023 bytes of `filler`, which
// carries the text across the first growth step of the output.
inline std::string Padded(uint8_t selector, const std::string& text, char filler = 'p') {
  if ((selector & 0x80) == 0) return text;
  return std::string(960 + (selector & 0x3F), filler) + text;
}

// Runs `fn` on an exactly sized copy of `text` and checks what every byte function promises:
// the output equals `expected`; the buffer grew at most once per unit (so never by more than
// one step beyond the output and the unit's `reserve`) and not at all for an empty text; and
// when the heap refuses its `fail_pick`-chosen resize, the function reports failure at that very
// resize and leaks nothing (a k past the last resize changes nothing). Returns the output.
template <class Fn>
std::string CheckFunction(const char* name, Fn fn, const std::string& text, const std::string& expected,
                          uint32_t reserve, uint8_t fail_pick) {
  using testing::Outcome;
  using testing::RunOn;
  const std::string who = std::string(name) + ": ";
  const Outcome full = RunOn(fn, text);
  Expect(full.ok, who + "failed (or leaked) with a heap that never fails", text);
  ExpectSame(who + "output differs from the reference", text, expected, full.bytes);
  const uint64_t size = full.bytes.size();
  if (text.empty()) {
    Expect(full.resizes == 0, who + "an empty text allocated", text);
  } else {
    Expect(full.resizes >= 1, who + "no allocation for a text that is not empty", text);
    Expect(uint64_t{full.resizes} * 1024 >= size, who + "capacity below the output", text);
    Expect(uint64_t{full.resizes - 1} * 1024 < size + reserve, who + "grew more than the growth rule asks", text);
  }
  const uint32_t k = 1 + fail_pick % (full.resizes + 1);
  const Outcome failed = RunOn(fn, text, k);
  if (k <= full.resizes) {
    Expect(!failed.ok, who + "reported success after resize " + std::to_string(k) + " failed", text);
    Expect(failed.bytes.empty(), who + "leaked a block after resize " + std::to_string(k) + " failed", text);
    Expect(failed.resizes == k, who + "resized again after resize " + std::to_string(k) + " failed", text);
  } else {
    Expect(failed == full, who + "a heap failing after the last resize changed the result", text);
  }
  return full.bytes;
}

// The output of `fn` on an exactly sized copy of `text`, with a heap that never fails.
template <class Fn>
std::string Output(const char* name, Fn fn, const std::string& text) {
  const testing::Outcome o = testing::RunOn(fn, text);
  Expect(o.ok, std::string(name) + ": failed (or leaked) with a heap that never fails", text);
  return o.bytes;
}

// The highest instruction-set level this processor offers, asked before any target lowers it.
inline SimdLevel HighestLevel() {
  static const SimdLevel highest = Simd();
  return highest;
}

// Runs `check(level)` at each level this processor offers, the plain loops first, with Simd()
// capped at it; the highest is allowed again after.
template <class Check>
void AtEveryLevel(Check check) {
  const SimdLevel highest = HighestLevel();
  for (int k = 0; k <= static_cast<int>(highest); ++k) {
    SetHighestSimdForTesting(static_cast<SimdLevel>(k));
    check(static_cast<SimdLevel>(k));
  }
  SetHighestSimdForTesting(highest);
}

// The chooser `fn`, at the level allowed now, against the plain loop `plain`: the same result,
// bytes and resizes with a heap that never fails, and with the `fail_pick`-chosen resize failing.
template <class Fn, class Plain>
void ExpectSameAsPlain(const std::string& name, Fn fn, Plain plain, const std::string& text, uint8_t fail_pick) {
  using testing::RunOn;
  const testing::Outcome want = RunOn(plain, text);
  const testing::Outcome got = RunOn(fn, text);
  ExpectSame(name + ": output differs from the plain loop", text, want.bytes, got.bytes);
  Expect(got == want, name + ": result or resizes differ from the plain loop", text);
  const uint32_t k = 1 + fail_pick % (want.resizes + 1);
  Expect(RunOn(fn, text, k) == RunOn(plain, text, k),
         name + ": differs from the plain loop when resize " + std::to_string(k) + " fails", text);
}

}  // namespace zed::fuzz
