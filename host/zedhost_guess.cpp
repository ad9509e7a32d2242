#include "host/zedhost_guess.h"

#include <windows.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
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
  Sniff sniff;
  // The encoding this report names, the state and a note in words: what zedhost found when the
  // text is none of the three, else the plug-in's own answer.
  std::string Name() const { return sniff.kind == Kind::kJapanese ? EncodingName(check) : sniff.name; }
  // Korean and Chinese text in their EUC forms, and Chinese Big5, pass for EUC-JP or
  // Shift_JIS at the byte level; Japanese text nearly always holds some kana.
  bool NoKana() const { return sniff.kind == Kind::kJapanese && State() == std::string("decided") && check != 1 && pairs >= 4 && kana == 0; }
  std::string StateText() const {
    if (sniff.kind != Kind::kJapanese) return sniff.state;
    return NoKana() ? "unsure" : State();
  }
  size_t pairs = 0, kana = 0;  // two-byte characters as Zed_KCCheck's answer reads them, and kana among them
  std::string Note() const {
    if (sniff.kind != Kind::kJapanese) return sniff.note;
    if (NoKana())
      return std::string("bytes only ") + EncodingName(check) + " has, but no kana in " + std::to_string(pairs) +
             " characters: Korean or Chinese text reads alike";
    const std::string state = State();
    if (state == "ambiguous")
      return std::string("bytes that are Shift_JIS and EUC-JP alike: ") + EncodingName(check) + " is a default";
    if (state == "undecided") return std::string("nothing told the three apart: ") + EncodingName(check) + " is a default";
    return std::string("by bytes only ") + EncodingName(check) + " has";
  }
};
constexpr const char* kKanaOptions[4] = {"--", "-E", "S-", "SE"};  // HkanaSJIS, HkanaEUC

// Counts two-byte characters and kana (hiragana and full-width katakana, and half-width
// katakana) in text read as Shift_JIS (0) or EUC-JP (2).
void CountKana(std::string_view text, int32_t code, size_t& pairs, size_t& kana) {
  for (size_t i = 0; i + 1 < text.size();) {
    const auto b = static_cast<unsigned char>(text[i]), t = static_cast<unsigned char>(text[i + 1]);
    if (code == 0 && ((b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC))) {
      ++pairs;
      if ((b == 0x82 && t >= 0x9F) || (b == 0x83 && t <= 0x96)) ++kana;
      i += 2;
    } else if (code == 2 && b >= 0xA1 && b <= 0xFE) {
      ++pairs;
      if (b == 0xA4 || b == 0xA5) ++kana;
      i += 2;
    } else if (code == 2 && b == 0x8E) {
      ++pairs, ++kana;
      i += 2;
    } else {
      if (code == 0 && b >= 0xA1 && b <= 0xDF) ++kana;
      ++i;
    }
  }
}

bool GuessText(StandInHost& host, const Method& check_ex, const Method& check, const std::string& file,
               std::string_view text, Guess& g, std::string& error) {
  GuardedInput input(host, text);
  if (!input.made()) return error = NoMemoryFor(file, text.size()), false;
  for (int k = 0; k < 8; ++k) g.ex[k] = input.Call(check_ex, {(k >> 2) & 1, (k >> 1) & 1, k & 1}).integer;
  g.check = input.Call(check, {}).integer;
  g.ends = CountLineEnds(text);
  g.sniff = SniffText(text);
  CountKana(text, g.check, g.pairs, g.kana);
  if (!input.Intact()) return error = file + ": the plug-in wrote to its input", false;
  return true;
}

std::string GuessLine(const std::string& file, const Guess& g) {
  std::string line = file + ": " + g.Name() + " (" + LineEndStyle(g.ends) + ") " + g.StateText() + " (" +
                     g.Note() + ") KCCheck=" + std::to_string(g.check) + " KCCheckEx=";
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

// A JSON string of `text`, in UTF-8.
std::string JsonString(const std::string& text) {
  const std::wstring wide = Wide(text);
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
  std::string j = "{\"file\": " + JsonString(file) + ", \"text\": \"" + g.Name() + "\", \"readable\": " +
                  Bool(g.sniff.kind == Kind::kJapanese || g.sniff.kind == Kind::kAscii) + ", \"note\": " +
                  JsonString(g.Note()) + ", \"encoding\": \"" + EncodingName(g.check) + "\", \"KCCheck\": " +
                  std::to_string(g.check) + ", \"state\": \"" + g.State() + "\", \"KCCheckEx\": [";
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

const char kGuessKey[] =
    "A guess line reads FILE: ENCODING (LINE ENDS) STATE (the state in words), then the plug-in's answers:\n"
    "  ENCODING      UTF-8, UTF-8 with a byte-order mark, UTF-16LE/BE, UTF-32LE/BE or binary: found by zedhost,\n"
    "                text the plug-in cannot read (STATE unreadable); ASCII: 7-bit text, the same in all three\n"
    "                (STATE any); empty; otherwise Zed_KCCheck's answer: Shift_JIS, JIS or EUC-JP\n"
    "  decided       bytes that only that encoding has settled it\n"
    "  undecided     nothing told the three apart; Zed_KCCheck then answers EUC-JP\n"
    "  ambiguous     the scan ended on bytes that are Shift_JIS and EUC-JP alike; the answer is a default\n"
    "  unsure        decided as Shift_JIS or EUC-JP, but no kana in 4 or more two-byte characters: Korean\n"
    "                and Chinese text read alike\n"
    "  KCCheck=N     Zed_KCCheck: 0 Shift_JIS, 1 JIS, 2 EUC-JP\n"
    "  KCCheckEx=a,b,c,d,e,f,g,h\n"
    "                Zed_KCCheckEx under its eight option sets, in the order (HkanaSJIS, HkanaEUC, priorityEUC)\n"
    "                = fff, fft, ftf, ftt, tff, tft, ttf, ttt (t true, f false); -1 is undecided\n"
    "  ambiguous=    the katakana options under which the text ended ambiguous: S for HkanaSJIS, E for\n"
    "                HkanaEUC, - for false (so --, -E, S-, SE), or no\n"
    "  crlf= lf= cr= the line breaks, counted as Zed_CRConvert reads them\n"
    "--json writes every field, and \"text\", \"readable\" and \"note\" for the first three.\n";

int RunGuess(StandInHost& host, bool json, const std::vector<std::string>& args) {
  const Method* check_ex = host.Find("Zed_KCCheckEx");
  const Method* check = host.Find("Zed_KCCheck");
  if (check_ex == nullptr || check == nullptr || !check_ex->parsed || !check->parsed || check_ex->args.size() != 4 ||
      check->args.size() != 1 || check_ex->returns_string || check->returns_string)
    return Fail("guess needs Zed_KCCheckEx and Zed_KCCheck, as this plug-in does not register them");
  if (args.empty()) return Usage("guess needs at least one FILE (- for standard input); try 'zedhost help guess'");
  std::vector<std::string> files;
  std::vector<bool> from_folder;
  for (const std::string& arg : args) {
    std::string error;
    if (!ExpandFileArgument(arg, files, from_folder, error)) return Fail(error);
  }
  host.set_log_strings(false);
  Progress progress(files.size());
  std::vector<std::string> failed;
  if (json) Print("[");
  for (size_t i = 0; i < files.size(); ++i) {
    progress.Update(i, files[i]);
    std::string text, error;
    Guess g;
    const bool ok = ReadFile(files[i], text, error) && GuessText(host, *check_ex, *check, files[i], text, g, error);
    host.ReleaseStrings();
    progress.Clear();
    const std::string name = files[i] == "-" ? "standard input" : files[i];
    if (json) {
      Print(std::string(i ? "," : "") + "\n" +
            (ok ? GuessJson(name, g) : "{\"file\": " + JsonString(name) + ", \"error\": " + JsonString(error) + "}"));
    } else if (ok) {
      Print(GuessLine(name, g) + "\n");
    }
    if (!ok) {
      failed.push_back(name);
      Warn(error);
    }
  }
  progress.Clear();
  if (json) Print("\n]\n");
  if (!FinishOutput()) return Fail("cannot write standard output: " + std::string(std::strerror(errno)));
  if (failed.empty()) return 0;
  std::string names;
  for (const std::string& f : failed) names += " " + f;
  Warn(std::to_string(failed.size()) + " of " + std::to_string(files.size()) + " files failed:" + names);
  return kFailed;
}

Sniff SniffText(std::string_view text) {
  auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  auto starts = [&](std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; };
  const char* foreign = "the plug-in reads Shift_JIS, JIS and EUC-JP only: its answers are no guide";
  if (text.empty()) return {Kind::kEmpty, "empty", "empty", "nothing to tell"};
  if (starts("\xEF\xBB\xBF")) return {Kind::kForeign, "UTF-8 with a byte-order mark", "unreadable", foreign};
  if (starts(std::string_view("\xFF\xFE\0\0", 4))) return {Kind::kForeign, "UTF-32LE", "unreadable", foreign};
  if (starts(std::string_view("\0\0\xFE\xFF", 4))) return {Kind::kForeign, "UTF-32BE", "unreadable", foreign};
  if (starts("\xFF\xFE")) return {Kind::kForeign, "UTF-16LE", "unreadable", foreign};
  if (starts("\xFE\xFF")) return {Kind::kForeign, "UTF-16BE", "unreadable", foreign};
  size_t nul[4] = {}, high = 0, escapes = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (byte(i) == 0) ++nul[i % 4];
    if (byte(i) >= 0x80) ++high;
    if (byte(i) == 0x1B) ++escapes;
  }
  const size_t nuls = nul[0] + nul[1] + nul[2] + nul[3];
  if (nuls != 0) {
    // UTF-16 without a byte-order mark: ASCII and line ends put their zero bytes all on one
    // side of each pair; UTF-32 on three places of four. Anything else with NUL is binary.
    const size_t units = text.size() / 4;
    if (text.size() % 4 == 0 && nul[0] == 0 && nul[1] + nul[2] + nul[3] >= units * 2)
      return {Kind::kForeign, "UTF-32LE", "unreadable", foreign};
    if (text.size() % 4 == 0 && nul[3] == 0 && nul[0] + nul[1] + nul[2] >= units * 2)
      return {Kind::kForeign, "UTF-32BE", "unreadable", foreign};
    if (text.size() % 2 == 0 && nul[0] + nul[2] == 0) return {Kind::kForeign, "UTF-16LE", "unreadable", foreign};
    if (text.size() % 2 == 0 && nul[1] + nul[3] == 0) return {Kind::kForeign, "UTF-16BE", "unreadable", foreign};
    return {Kind::kBinary, "binary", "unreadable", "NUL bytes: no text the plug-in reads"};
  }
  if (high == 0 && escapes == 0)
    return {Kind::kAscii, "ASCII", "any",
            "7-bit ASCII, the same in all three"};
  if (high == 0) return {Kind::kJapanese, "", "", ""};
  // Well-formed UTF-8: every byte from 80 on belongs to a whole sequence of two to four bytes,
  // none overlong, no surrogate, nothing above U+10FFFF.
  for (size_t i = 0; i < text.size();) {
    const unsigned b = byte(i);
    size_t length = b < 0x80 ? 1 : b >= 0xC2 && b <= 0xDF ? 2 : b >= 0xE0 && b <= 0xEF ? 3 : b >= 0xF0 && b <= 0xF4 ? 4 : 0;
    if (length == 0 || length > text.size() - i) return {Kind::kJapanese, "", "", ""};
    for (size_t k = 1; k < length; ++k)
      if ((byte(i + k) & 0xC0) != 0x80) return {Kind::kJapanese, "", "", ""};
    if (length >= 3) {
      const unsigned c = byte(i + 1);
      if ((b == 0xE0 && c < 0xA0) || (b == 0xED && c >= 0xA0) || (b == 0xF0 && c < 0x90) || (b == 0xF4 && c >= 0x90))
        return {Kind::kJapanese, "", "", ""};
    }
    i += length;
  }
  return {Kind::kForeign, "UTF-8", "unreadable", foreign};
}

}  // namespace zedhost
