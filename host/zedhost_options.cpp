/*
 * Turns the command line into an Options value and writes the usage text. ParseOptions looks each
 * option up in kOptions and calls the entry's apply function, which stores the setting; other
 * arguments are collected in order in positional. Nothing here acts on the settings or checks
 * whether they go together. UsageText lists the same entries between the hand-wrapped command
 * summary and the exit codes.
 */
#include "host/zedhost_options.h"

#include <windows.h>

#include "host/zedhost_common.h"
#include "host/zedhost_guess.h"

namespace zedhost {
namespace {

// One option. A `value` names what it takes ("--out FILE", "--out=FILE"); `apply` stores it
// and returns an error, or an empty string.
struct OptionSpec {
  // Without the leading dashes, which FindLong's caller strips and UsageText adds.
  const char* name;
  char letter;  // a one-letter form, or 0
  // Null marks a flag: ParseOptions then refuses "=value" and leaves the next argument alone.
  // Otherwise this is the placeholder shown in the usage text and in the "needs FILE" error.
  const char* value;
  const char* help;
  // A plain function pointer, so the lambdas in the table cannot capture anything.
  std::string (*apply)(Options&, const std::string&);
};

// Usage lists the options in this order. The comma expressions store first, then return the empty
// string that means success. A repeated option with a value overwrites the earlier one, except
// --without.
const OptionSpec kOptions[] = {
    {"plugin", 0, "PATH", "load this DLL instead of the zedtext.dll beside zedhost",
     [](Options& o, const std::string& v) { return o.plugin = v, std::string(); }},
    {"in", 0, "FILE", "read Value from FILE instead of standard input (- is standard input)",
     [](Options& o, const std::string& v) { return o.in_path = v, std::string(); }},
    {"out", 0, "FILE", "write the result to FILE instead of standard output (- is standard output)",
     [](Options& o, const std::string& v) { return o.out_path = v, std::string(); }},
    {"out-dir", 0, "DIR", "convert each FILE into DIR, under its own name",
     [](Options& o, const std::string& v) { return o.out_dir = v, std::string(); }},
    {"in-place", 0, nullptr, "replace each FILE by its result, keeping its mode, attributes and links",
     [](Options& o, const std::string&) { return o.in_place = true, std::string(); }},
    {"force", 0, nullptr, "also convert binary files of a folder, and read-only files in place",
     [](Options& o, const std::string&) { return o.force = true, std::string(); }},
    {"follow-symlinks", 0, nullptr, "--in-place: convert a symbolic link's target instead of skipping the link",
     [](Options& o, const std::string&) { return o.follow_symlinks = true, std::string(); }},
    {"json", 0, nullptr, "guess: write JSON",
     [](Options& o, const std::string&) { return o.json = true, std::string(); }},
    {"without", 0, "NAME",
     "leave the host callback NAME out of the resolver (RegisterPluginVersion, PluginRegisterMethod, "
     "REALBuildString, StringGetCString)",
     [](Options& o, const std::string& name) {
       // Each use clears one flag, so repeating --without leaves out several callbacks. Names are
       // case-sensitive.
       zed::host::Callbacks& c = o.callbacks;
       if (name == "RegisterPluginVersion") c.register_version = false;
       else if (name == "PluginRegisterMethod") c.register_method = false;
       else if (name == "REALBuildString") c.build_string = false;
       else if (name == "StringGetCString") c.get_cstring = false;
       else return "unknown callback '" + name + "'";
       // Not "": the returns of this lambda must all deduce the same type, and the error branch
       // gives a std::string.
       return std::string();
     }},
    {"version", 'V', nullptr, "print the version resources of zedhost and of the DLL",
     [](Options& o, const std::string&) { return o.version = true, std::string(); }},
    {"help", 'h', nullptr, "print this help",
     [](Options& o, const std::string&) { return o.help = true, std::string(); }},
};

constexpr char kCommands[] =
    "usage: zedhost [OPTIONS] list\n"
    "       zedhost [OPTIONS] help NAME|guess|list\n"
    "       zedhost [OPTIONS] NAME [ARGS...]\n"
    "       zedhost [OPTIONS] NAME [ARGS...] --out-dir DIR FILE...\n"
    "       zedhost [OPTIONS] NAME [ARGS...] --in-place FILE...\n"
    "       zedhost [OPTIONS] guess [--json] FILE...\n"
    "       zedhost --version | --help\n"
    "\n"
    "list       prints the declarations the plug-in registered, in order.\n"
    "help NAME  prints NAME's declaration and one line per argument.\n"
    "NAME       calls the registered function NAME with the bytes of standard input (or --in FILE)\n"
    "           as Value and the Integer or Boolean ARGS given (Booleans: true, false in any case, or\n"
    "           an integer), and writes the result's bytes to standard output (or --out FILE); an\n"
    "           Integer result is printed as a decimal line. The result is the plug-in's bytes: the\n"
    "           encoding asked for, not converted for the terminal.\n"
    "           With --out-dir DIR, each FILE is converted into DIR under its own name (DIR is\n"
    "           made when missing); an input is never overwritten. With --in-place, each FILE is\n"
    "           replaced by its result. A FILE that is a folder stands for the files in it, less\n"
    "           hidden files, zedhost's temporary files and binary files (NUL bytes), each named on\n"
    "           standard error.\n"
    "guess      prints, for each FILE (- for standard input), what it is: text the plug-in cannot\n"
    "           read (UTF-8, UTF-16, UTF-32, binary), ASCII, or what Zed_KCCheck and Zed_KCCheckEx\n"
    "           under each of its eight option sets answer, and its line ends. --json writes JSON.\n"
    "\n"
    "Options may also be written --opt=value; -- ends the options; - as a FILE is standard input.\n";

constexpr char kExit[] =
    "\n"
    "Exit status: 0 when everything succeeded; 1 when a FILE or a call failed (each is named on\n"
    "standard error; out of memory and write errors included); 2 for bad usage or a plug-in that\n"
    "cannot be loaded; 130 when stopped by Ctrl-C.\n";

// Needs the whole name in the same case; abbreviations are not accepted. The result points into
// kOptions.
const OptionSpec* FindLong(const std::string& name) {
  for (const OptionSpec& o : kOptions)
    if (name == o.name) return &o;
  return nullptr;
}

const OptionSpec* FindLetter(char letter) {
  for (const OptionSpec& o : kOptions)
    if (o.letter != 0 && letter == o.letter) return &o;
  return nullptr;
}

}  // namespace

std::string UsageText() {
  std::string text = kCommands;
  text += "\noptions:\n";
  for (const OptionSpec& o : kOptions) {
    std::string left = "  ";
    if (o.letter != 0) left += std::string("-") + o.letter + ", ";
    left += std::string("--") + o.name;
    if (o.value != nullptr) left += std::string(" ") + o.value;
    std::string help = o.help;
    // Help wraps at 100 columns under its own start.
    const size_t indent = 24;
    // Pads to column 24 with at least two spaces before the help. "  --json" is 8 characters and
    // gets 16 spaces; a left part over 22 characters ends up past the column, and its help starts
    // on the next line instead.
    left.resize(std::max(left.size() + 2, indent), ' ');
    if (left.size() > indent) left += "\n" + std::string(indent, ' ');
    // Leaves 76 columns for help. Breaking relies on a space among the first 77 characters of what
    // remains, so long help texts must keep such spaces.
    while (help.size() > 100 - indent) {
      size_t cut = help.rfind(' ', 100 - indent);
      left += help.substr(0, cut) + "\n" + std::string(indent, ' ');
      // Drops the space at the break too, so the next line starts with a word at the indent.
      help.erase(0, cut + 1);
    }
    text += left + help + "\n";
  }
  text += kExit;
  text += "\nguess, line by line:\n";
  text += kGuessKey;
  return text;
}

// Settings are stored as the arguments are read, so after a failure options already holds those
// that came before the bad one.
bool ParseOptions(const std::vector<std::string>& args, Options& options, std::string& error) {
  bool options_ended = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // "-", "-5" and anything after "--" are arguments, not options.
    const bool option = !options_ended && arg.size() >= 2 && arg[0] == '-' && !(arg[1] >= '0' && arg[1] <= '9');
    // Options and arguments may be mixed: "Zed_CRConvert 1 --in a.txt" leaves Zed_CRConvert and 1
    // in positional.
    if (!option) {
      options.positional.push_back(arg);
      continue;
    }
    // Only the first "--" is dropped; after it, even another "--" or "--json" is positional.
    if (arg == "--") {
      options_ended = true;
      continue;
    }
    const OptionSpec* found = nullptr;
    std::string value;
    bool has_value = false;
    if (arg[1] == '-') {
      const size_t equals = arg.find('=');
      found = FindLong(arg.substr(2, equals == std::string::npos ? std::string::npos : equals - 2));
      // Splits at the first "=": "--out=a=b" gives the name out and the value a=b. "--out=" counts
      // as having a value, an empty one, so the next argument is not taken.
      if (equals != std::string::npos) has_value = true, value = arg.substr(equals + 1);
    } else if (arg.size() == 2) {
      // A letter must stand alone: "-Vh" is not read as two options but reported as unknown.
      found = FindLetter(arg[1]);
    }
    if (found == nullptr) return error = "unknown option '" + arg + "'; try 'zedhost --help'", false;
    const std::string shown = std::string("--") + found->name;
    if (found->value == nullptr && has_value) return error = shown + " takes no value", false;
    if (found->value != nullptr && !has_value) {
      if (i + 1 >= args.size()) return error = shown + " needs " + found->value, false;
      // Takes the next argument whatever it looks like, so "--in -" works and "--out --json" names
      // a file "--json". Advancing i keeps it from being parsed again.
      value = args[++i];
    }
    // Flags get an empty value, which they ignore. Success leaves error empty.
    error = found->apply(options, value);
    if (!error.empty()) return false;
  }
  return true;
}

}  // namespace zedhost
