#include "host/zedhost_guess.h"

#include <windows.h>

#include <cstdio>
#include <string_view>

#include "host/zedhost_files.h"
#include "host/zedhost_progress.h"

namespace zedhost {
namespace {

struct LineEnds {
  size_t crlf = 0, lf = 0, cr = 0;
};

// Counts line breaks as Zed_CRConvert reads them: CR LF is one break, a CR not followed by LF
// is one, and an LF that does not end a CR LF is one (so LF CR is two).
LineEnds CountLineEnds(std::string_view text) {
  LineEnds n;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r') {
      if (i + 1 < text.size() && text[i + 1] == '\n') {
        ++n.crlf;
        ++i;
      } else {
        ++n.cr;
      }
    } else if (text[i] == '\n') {
      ++n.lf;
    }
  }
  return n;
}

const char* LineEndStyle(const LineEnds& n) {
  const int kinds = (n.crlf != 0) + (n.lf != 0) + (n.cr != 0);
  if (kinds == 0) return "none";
  if (kinds > 1) return "mixed";
  return n.crlf != 0 ? "CRLF" : n.lf != 0 ? "LF" : "CR";
}

const char* EncodingName(int32_t code) {
  switch (code) {
    case 0: return "Shift_JIS";
    case 1: return "JIS";
    case 2: return "EUC-JP";
    case -1: return "undecided";
  }
  return "unknown";
}

// The answers for one text. ex[k] is Zed_KCCheckEx with HkanaSJIS = bit 2 of k, HkanaEUC = bit 1
// and priorityEUC = bit 0.
struct Guess {
  int32_t check = 0;
  int32_t ex[8] = {};
  LineEnds ends;

  // Detection's ambiguity flag under the given katakana options, as it ends the scan. With
  // priorityEUC set, the scan answers -1 only when it reached the end with the flag set;
  // otherwise it answers what decided, or 2. (A flag set before a character decided has no
  // effect, and does not count here.)
  bool Ambiguous(bool hkana_sjis, bool hkana_euc) const { return ex[hkana_sjis * 4 + hkana_euc * 2 + 1] == -1; }
  // Under Zed_KCCheck's options (HkanaEUC alone): decided, undecided or ambiguous.
  const char* State() const {
    if (Ambiguous(false, true)) return "ambiguous";
    return ex[2] == -1 ? "undecided" : "decided";
  }
};

constexpr const char* kKanaOptions[4] = {"--", "-E", "S-", "SE"};  // HkanaSJIS, HkanaEUC

bool GuessText(StandInHost& host, const Method& check_ex, const Method& check, const std::string& file,
               std::string_view text, Guess& g, std::string& error) {
  GuardedInput input(host, text);
  if (!input.made()) return error = NoMemoryFor(file, text.size()), false;
  for (int k = 0; k < 8; ++k) g.ex[k] = input.Call(check_ex, {(k >> 2) & 1, (k >> 1) & 1, k & 1}).integer;
  g.check = input.Call(check, {}).integer;
  g.ends = CountLineEnds(text);
  if (!input.Intact()) return error = file + ": the plug-in wrote to its input", false;
  return true;
}

std::string GuessLine(const std::string& file, const Guess& g) {
  std::string line = file + ": " + EncodingName(g.check) + " (" + LineEndStyle(g.ends) + ") " + g.State() +
                     " KCCheck=" + std::to_string(g.check) + " KCCheckEx=";
  for (int k = 0; k < 8; ++k) {
    if (k != 0) line += ',';
    line += std::to_string(g.ex[k]);
  }
  std::string ambiguous;
  for (int p = 0; p < 4; ++p) {
    if (!g.Ambiguous(p & 2, p & 1)) continue;
    if (!ambiguous.empty()) ambiguous += ',';
    ambiguous += kKanaOptions[p];
  }
  line += " ambiguous=";
  line += ambiguous.empty() ? "no" : ambiguous;
  line += " crlf=" + std::to_string(g.ends.crlf) + " lf=" + std::to_string(g.ends.lf) +
          " cr=" + std::to_string(g.ends.cr);
  return line;
}

// A JSON string of `text`, a path in the ANSI code page, as UTF-8.
std::string JsonString(const std::string& text) {
  std::wstring wide(text.size(), L'\0');
  const int n = MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), wide.data(),
                                    static_cast<int>(wide.size()));
  wide.resize(n > 0 ? n : 0);
  std::string out = "\"";
  for (wchar_t c : wide) {
    if (c == L'"' || c == L'\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(c));
      out += escape;
    } else if (c < 0x80) {
      out += static_cast<char>(c);
    } else {
      char utf8[4];
      const int m = WideCharToMultiByte(CP_UTF8, 0, &c, 1, utf8, sizeof utf8, nullptr, nullptr);
      out.append(utf8, m > 0 ? m : 0);
    }
  }
  return out + "\"";
}

const char* Bool(bool b) { return b ? "true" : "false"; }

std::string GuessJson(const std::string& file, const Guess& g) {
  std::string j = "{\"file\": " + JsonString(file) + ", \"encoding\": \"" + EncodingName(g.check) +
                  "\", \"KCCheck\": " + std::to_string(g.check) + ", \"state\": \"" + g.State() +
                  "\", \"KCCheckEx\": [";
  for (int k = 0; k < 8; ++k)
    j += std::string(k ? ", " : "") + "{\"HkanaSJIS\": " + Bool(k & 4) + ", \"HkanaEUC\": " + Bool(k & 2) +
         ", \"priorityEUC\": " + Bool(k & 1) + ", \"answer\": " + std::to_string(g.ex[k]) + "}";
  j += "], \"ambiguous\": [";
  for (int p = 0; p < 4; ++p)
    j += std::string(p ? ", " : "") + "{\"HkanaSJIS\": " + Bool(p & 2) + ", \"HkanaEUC\": " + Bool(p & 1) +
         ", \"flag\": " + Bool(g.Ambiguous(p & 2, p & 1)) + "}";
  j += "], \"line_ends\": {\"crlf\": " + std::to_string(g.ends.crlf) + ", \"lf\": " + std::to_string(g.ends.lf) +
       ", \"cr\": " + std::to_string(g.ends.cr) + ", \"style\": \"" + LineEndStyle(g.ends) + "\"}}";
  return j;
}


}  // namespace

int RunGuess(StandInHost& host, bool json, const std::vector<std::string>& args) {
  const Method* check_ex = host.Find("Zed_KCCheckEx");
  const Method* check = host.Find("Zed_KCCheck");
  if (check_ex == nullptr || check == nullptr || !check_ex->parsed || !check->parsed || check_ex->args.size() != 4 ||
      check->args.size() != 1 || check_ex->returns_string || check->returns_string)
    return Fail("guess needs Zed_KCCheckEx and Zed_KCCheck, as this plug-in does not register them");
  if (args.empty()) return Fail("guess needs at least one FILE");
  std::vector<std::string> files;
  for (const std::string& arg : args) {
    std::string error;
    if (!ExpandFileArgument(arg, files, error)) return Fail(error);
  }
  host.set_log_strings(false);
  Progress progress(files.size());
  std::vector<std::string> failed;
  if (json) std::printf("[");
  for (size_t i = 0; i < files.size(); ++i) {
    progress.Update(i, files[i]);
    std::string text, error;
    Guess g;
    const bool ok = ReadFile(files[i], text, error) && GuessText(host, *check_ex, *check, files[i], text, g, error);
    host.ReleaseStrings();
    progress.Clear();
    if (json) {
      std::printf("%s\n%s", i ? "," : "",
                  ok ? GuessJson(files[i], g).c_str()
                     : ("{\"file\": " + JsonString(files[i]) + ", \"error\": " + JsonString(error) + "}").c_str());
    } else if (ok) {
      std::printf("%s\n", GuessLine(files[i], g).c_str());
    }
    if (!ok) {
      failed.push_back(files[i]);
      Warn(error);
    }
  }
  progress.Clear();
  if (json) std::printf("\n]\n");
  std::fflush(stdout);
  if (failed.empty()) return 0;
  std::string names;
  for (const std::string& f : failed) names += " " + f;
  Warn(std::to_string(failed.size()) + " of " + std::to_string(files.size()) + " files failed:" + names);
  return kFileFailed;
}

}  // namespace zedhost
