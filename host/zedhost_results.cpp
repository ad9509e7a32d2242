/*
 * Judges a plug-in call from both sides: before it, warns on standard arguments or text that
 * cannot convert well; after it, decides whether the returned string could be a real answer. Both
 * entry points match the method by name and check the number of words before reading them. An
 * empty or null result and an unchanged one are judged by separate rules, since each is legitimate
 * for some inputs. For a JIS conversion the judgement may call the plug-in's own detection again
 * to learn which source encoding applied.
 */
#include "host/zedhost_results.h"

#include <windows.h>

#include "host/zedhost_guess.h"

namespace zedhost {
namespace {

// The comparison ignores case.
bool Named(const Method& method, const char* name) { return lstrcmpiA(method.name.c_str(), name) == 0; }

// The 67 bytes that percent-encoding leaves as they are.
bool UrlKeeps(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '*' || c == '-' ||
         c == '.' || c == '@' || c == '_';
}

// Whether JIS text may convert to nothing: it holds only shifts, and perhaps one byte at the
// end that a two-byte mode leaves cut short.
bool JisMayGiveNothing(std::string_view t) {
  bool two_byte = false;
  for (size_t i = 0; i < t.size();) {
    // Bounds are checked here, so a shift cut short at the end matches no branch and reaches the
    // last one.
    auto at = [&](size_t k, char c) { return i + k < t.size() && t[i + k] == c; };
    if (t[i] == 0x0E || t[i] == 0x0F) {
      two_byte = false;
      i += 1;
    } else if (at(0, 0x1B) && at(1, '(') && (at(2, 'B') || at(2, 'J') || at(2, 'I'))) {
      two_byte = false;
      i += 3;
    } else if (at(0, 0x1B) && at(1, '$') && (at(2, 'B') || at(2, '@'))) {
      two_byte = true;
      i += 3;
    } else if (at(0, 0x1B) && at(1, '$') && at(2, ')') && at(3, 'D')) {
      two_byte = true;
      i += 4;
    } else {
      // The first byte outside a shift settles it. ESC $ B and one byte has i = 3 and size 4, so
      // true; with two bytes after the shift, 4 is not 5, so false.
      return two_byte && i + 1 == t.size();
    }
  }
  return true;
}

// The source encoding Zed_KCConvert settles on, as its dispatcher does.
int32_t KCConvertSource(StandInHost& host, GuardedInput& input, int32_t before) {
  if (before >= 0) return before;
  if (before == -1) {
    const Method* check = host.Find("Zed_KCCheck");
    return check != nullptr ? input.Call(*check, {}).integer : -1;
  }
  // Negating as unsigned stays defined even for the lowest int32_t. Bits 1 to 3 are the three
  // options: -10 gives n = 10, so 1, 0, 1.
  const uint32_t n = 0u - static_cast<uint32_t>(before);
  const Method* check_ex = host.Find("Zed_KCCheckEx");
  if (check_ex == nullptr) return -1;
  const int32_t answer =
      input.Call(*check_ex, {static_cast<int32_t>((n >> 1) & 1), static_cast<int32_t>((n >> 2) & 1),
                             static_cast<int32_t>((n >> 3) & 1)}).integer;
  // When detection answers -1, bit 3 picks the fallback: -10 gives 2, -2 gives 0.
  return answer != -1 ? answer : (n & 8) != 0 ? 2 : 0;
}

}  // namespace

bool IsOutOfMemory(StandInHost& host, GuardedInput& input, const Method& method, const std::vector<int32_t>& words,
                   zed::HostString result) {
  const std::string_view in = input.text(), out = View(result);
  // Empty input may rightly give an empty result, so it proves nothing.
  if (!method.returns_string || in.empty()) return false;
  if (result == nullptr || out.empty()) {
    // A full group of four Base64 characters always gives a byte; a shorter input may give none.
    if (Named(method, "Zed_BASE64Decode")) return in.size() >= 4;
    if (Named(method, "Zed_KCConvert") && words.size() == 2 && words[1] >= 0 && words[1] <= 2 &&
        KCConvertSource(host, input, words[0]) == 1 && words[1] != 1)
      return !JisMayGiveNothing(in);
    return true;  // every other function writes something for every byte or character
  }
  if (out != in) return false;
  if (Named(method, "Zed_URLEncode")) {
    // One byte that needs encoding makes an unchanged result impossible: "a b" is reported, "ab"
    // is not.
    for (unsigned char c : in)
      if (!UrlKeeps(c)) return true;
  }
  if (Named(method, "Zed_URLDecode")) {
    const size_t percent = in.find('%');
    // The first % is enough, as any later one has fewer bytes after it. "%41" passes with 2 < 3,
    // "%4" does not with 2 < 2.
    return percent != std::string_view::npos && percent + 2 < in.size();
  }
  return false;
}

void WarnBeforeCall(const Method& method, const std::vector<int32_t>& words, std::string_view text,
                    const std::string& what) {
  auto outside = [&](const char* name, int32_t value) {
    Warn("warning: " + std::string(name) + " " + std::to_string(value) + " is outside 0-2: " + method.name +
         " returns the text unchanged");
  };
  if (Named(method, "Zed_CRConvert") && words.size() == 1 && (words[0] < 0 || words[0] > 2)) outside("After", words[0]);
  if (Named(method, "Zed_KCConvert") && words.size() == 2) {
    // Negative values are left out here because they ask for detection, handled below.
    if (words[0] > 2) outside("Before", words[0]);
    if (words[1] < 0 || words[1] > 2) outside("After", words[1]);
    if (words[0] < 0) {
      const Sniff sniff = SniffText(text);
      if (sniff.kind == Kind::kForeign || sniff.kind == Kind::kBinary)
        Warn("warning: " + what + " looks like " + sniff.name +
             ", which the plug-in does not read: its detection (Before " + std::to_string(words[0]) +
             ") answers Shift_JIS, JIS or EUC-JP all the same, so the result is likely garbled");
    }
  }
}

}  // namespace zedhost
