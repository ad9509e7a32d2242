/*
 * Prints the help for one registered function by joining two sources: the Method the plug-in
 * registered, which gives the declaration, argument names and types, and a fixed table of prose,
 * looked up by function name. The Method decides which lines appear; the table only fills in their
 * text. A function the table lacks therefore still gets its declaration and a line for each
 * argument, without a summary or page reference.
 */
#include "host/zedhost_help.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>

namespace zedhost {
namespace {

// The name must equal the registered argument name exactly, case included: PrintHelp compares with
// ==, and an argument without a match keeps its default text.
struct ArgumentHelp {
  const char* name;
  const char* text;
};

struct FunctionHelp {
  const char* name;
  const char* summary;
  std::vector<ArgumentHelp> arguments;  // after Value
  const char* result;
  const char* page;
};

// Stands for argument 0 under whatever name it was registered, so the table's entries leave Value
// out.
constexpr char kValueHelp[] = "the text: standard input, --in FILE, or each FILE with --out-dir or --in-place";

// Built on the first call and kept until the process ends, so PrintHelp can hold a pointer to an
// entry after its search loop.
const std::vector<FunctionHelp>& FunctionHelps() {
  static const std::vector<FunctionHelp> helps = {
      {"Zed_CRConvert", "Rewrites every line break (CR LF, a lone CR, a lone LF) in one style.",
       {{"After", "0 CR, 1 CR LF, 2 LF; any other value returns Value unchanged"}},
       "the text with every line break rewritten; an empty string when memory runs out",
       "docs/line-endings.md"},
      {"Zed_AsciiToKanji", "Widens printable ASCII (20-7E) to full-width characters in Shift_JIS text.",
       {},
       "the text with each printable ASCII byte replaced by two bytes; an empty string when memory runs out",
       "docs/width.md"},
      {"Zed_KanjiToAscii", "Narrows the 95 full-width characters that Zed_AsciiToKanji writes back to ASCII.",
       {},
       "the text with each of those characters replaced by its ASCII byte; an empty string when memory runs out",
       "docs/width.md"},
      {"Zed_KanaToKanji", "Widens half-width katakana (A1-DF) in Shift_JIS text, folding in the voicing marks.",
       {},
       "the text with its half-width katakana widened; an empty string when memory runs out",
       "docs/width.md"},
      {"Zed_KCCheckEx", "Tells Shift_JIS, JIS and EUC-JP apart, with three options.",
       {{"HkanaSJIS", "true: a byte A1-DF alone counts as Shift_JIS half-width katakana"},
        {"HkanaEUC", "true: 8E followed by A1-DF counts as EUC-JP half-width katakana"},
        {"priorityEUC", "true: text that nothing decided is answered 2, unless an ambiguous pair was seen"}},
       "0 Shift_JIS, 1 JIS, 2 EUC-JP, -1 undecided",
       "docs/encodings.md"},
      {"Zed_KCCheck", "Tells Shift_JIS, JIS and EUC-JP apart; never undecided.",
       {},
       "0 Shift_JIS, 1 JIS, 2 EUC-JP: Zed_KCCheckEx(Value, false, true, true) with -1 answered as 2",
       "docs/encodings.md"},
      {"Zed_KCConvert", "Converts text between Shift_JIS, JIS and EUC-JP.",
       {{"Before", "0 Shift_JIS, 1 JIS, 2 EUC-JP; -1 detect as Zed_KCCheck; below -1 detect with the options "
                   "of -Before (2 HkanaSJIS, 4 HkanaEUC, 8 priorityEUC; undecided gives 2 with 8, else 0)"},
        {"After", "0 Shift_JIS, 1 JIS, 2 EUC-JP; a Before or After outside 0-2 returns Value unchanged"}},
       "the converted text; an empty string when memory runs out",
       "docs/encodings.md"},
      {"Zed_BASE64Encode", "Encodes bytes as Base64 on one line, with \"=\" padding.",
       {},
       "the Base64 text; an empty string when memory runs out",
       "docs/base64-url.md"},
      {"Zed_BASE64Decode", "Decodes Base64, never rejecting input.",
       {},
       "the decoded bytes, up to the first group with \"=\" in its third or fourth place; an empty string "
       "when memory runs out",
       "docs/base64-url.md"},
      {"Zed_URLEncode", "Percent-encodes every byte outside A-Z a-z 0-9 * - . @ _ (a space as %20).",
       {},
       "the encoded text; the input unchanged when memory runs out",
       "docs/base64-url.md"},
      {"Zed_URLDecode", "Turns each \"%\" and the two characters after it into one byte; \"+\" stays \"+\".",
       {},
       "the decoded bytes; the input unchanged when memory runs out",
       "docs/base64-url.md"},
  };
  return helps;
}

// The longest names, Integer and Boolean, have 7 letters, which is the width of the type column in
// PrintHelp. A longer name would push its text out of line.
const char* TypeName(ArgType type) {
  switch (type) {
    case ArgType::kString: return "String";
    case ArgType::kInteger: return "Integer";
    case ArgType::kBoolean: return "Boolean";
  }
  return "?";
}


}  // namespace

// Needs arg_names to be at least as long as args, since one index reads both. Returns 0 whether or
// not the table knows the function.
int PrintHelp(const Method& method) {
  const FunctionHelp* help = nullptr;
  // lstrcmpiA ignores case, unlike the comparison of argument names below.
  for (const FunctionHelp& h : FunctionHelps())
    if (lstrcmpiA(h.name, method.name.c_str()) == 0) help = &h;
  std::printf("%s\n", method.declaration.c_str());
  if (help != nullptr) std::printf("%s\n", help->summary);
  size_t width = 6;  // "result"
  for (const std::string& name : method.arg_names) width = std::max(width, name.size());
  // Long texts wrap at 100 columns, under the start of the text.
  auto line = [&](const std::string& name, const char* type, std::string_view text) {
    // Margin, name column, gap, 7-column type and gap. For Zed_KCCheckEx the longest name is
    // priorityEUC, so width is 11, indent 24 and room 76.
    const size_t indent = 2 + width + 2 + 7 + 2;
    const size_t room = 100 - indent;
    std::printf("  %-*s  %-7s  ", static_cast<int>(width), name.c_str(), type);
    while (text.size() > room) {
      // The search includes position room itself: with room 76, a space at index 76 still gives a
      // full line of 76 characters.
      size_t cut = text.rfind(' ', room);
      if (cut == std::string_view::npos || cut == 0) cut = room;
      // A string_view piece has no terminator at the cut, so the precision is what stops the
      // printing. The empty string padded to indent then starts the next line under the text
      // column.
      std::printf("%.*s\n%*s", static_cast<int>(cut), text.data(), static_cast<int>(indent), "");
      text.remove_prefix(std::min(text.size(), cut + 1));
    }
    // Prints the last piece, or a short or empty text whole, so that every entry ends its line.
    std::printf("%.*s\n", static_cast<int>(text.size()), text.data());
  };
  for (size_t k = 0; k < method.args.size(); ++k) {
    const char* text = k == 0 ? kValueHelp : "";
    // Matches by name rather than position, so the order of the table's arguments does not matter.
    if (help != nullptr)
      for (const ArgumentHelp& a : help->arguments)
        if (method.arg_names[k] == a.name) text = a.text;
    line(method.arg_names[k], TypeName(method.args[k]), text);
  }
  line("result", method.returns_string ? "String" : "Integer", help != nullptr ? help->result : "");
  if (help != nullptr) std::printf("See %s.\n", help->page);
  return 0;
}

}  // namespace zedhost
