// zedhost: plays the host. It loads the plug-in as the host does and calls its registered
// functions on the bytes of standard input or of files: one call at a time, a batch of files
// into a folder (or in place), or every detection answer for each file (guess).
//
// Every call goes through the DLL on a guarded copy of the input, so a read past the end of the
// text faults instead of passing unseen. Files are written through a temporary file beside the
// target and renamed over it, so a failure leaves the target as it was.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <new>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "host/stand_in_host.h"
#include "host/zedhost_common.h"
#include "host/zedhost_files.h"
#include "host/zedhost_guess.h"
#include "host/zedhost_help.h"
#include "host/zedhost_progress.h"
#include "host/zedhost_version.h"

// Lets the C runtime expand * and ? in file arguments, as a Unix shell would, for users of the
// Windows command prompt.
extern "C" {
int _dowildcard = -1;
}

namespace zedhost {
namespace {

constexpr char kUsage[] =
    "usage: zedhost [OPTIONS] list\n"
    "       zedhost [OPTIONS] help NAME\n"
    "       zedhost [OPTIONS] NAME [ARGS...]\n"
    "       zedhost [OPTIONS] NAME [ARGS...] --out-dir DIR FILE...\n"
    "       zedhost [OPTIONS] NAME [ARGS...] --in-place FILE...\n"
    "       zedhost [OPTIONS] guess [--json] FILE...\n"
    "       zedhost --version | --help\n"
    "\n"
    "list       prints the declarations the plug-in registered, in order.\n"
    "help NAME  prints NAME's declaration and one line per argument.\n"
    "NAME       calls the registered function NAME with the bytes of standard input (or --in FILE)\n"
    "           as Value and the Integer or Boolean ARGS given (Booleans: true, false or an\n"
    "           integer), and writes the result's bytes to standard output (or --out FILE); an\n"
    "           Integer result is printed as a decimal line.\n"
    "           With --out-dir DIR, each FILE is converted into DIR under its own name (DIR is\n"
    "           made when missing); an input is never overwritten. With --in-place, each FILE is\n"
    "           replaced by its result. A FILE that is a folder stands for the files in it.\n"
    "guess      prints, for each FILE, what Zed_KCCheck and Zed_KCCheckEx under each of its\n"
    "           eight option sets answer, whether the text was ambiguous, and its line ends.\n"
    "           --json writes the same as a JSON array.\n"
    "\n"
    "options:\n"
    "  --plugin PATH   load this DLL instead of the zedtext.dll beside zedhost\n"
    "  --in FILE       read Value from FILE instead of standard input\n"
    "  --out FILE      write the result to FILE instead of standard output\n"
    "  --out-dir DIR   convert each FILE into DIR\n"
    "  --in-place      replace each FILE by its result\n"
    "  --json          guess: write JSON\n"
    "  --without NAME  leave the host callback NAME out of the resolver (RegisterPluginVersion,\n"
    "                  PluginRegisterMethod, REALBuildString, StringGetCString)\n"
    "  --version       print the version resources of zedhost and of the DLL\n"
    "\n"
    "Exit status: 0 when everything succeeded, 1 when some FILE failed (each is named on\n"
    "standard error), 2 for a usage error or a plug-in that cannot be loaded.\n";

constexpr int kFileFailed = 1;
constexpr int kUsageError = 2;

// ---------------------------------------------------------------------------------------------
// Arguments

struct Options {
  std::string plugin = zed::host::DefaultPluginPath();
  std::string in_path, out_path, out_dir;
  bool in_place = false;
  bool json = false;
  bool help = false;
  bool version = false;
  zed::host::Callbacks callbacks;
  std::vector<std::string> positional;
};

// Parses the command line into `options`; on a usage error returns false with `error` set.
bool ParseOptions(int argc, char** argv, Options& options, std::string& error) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    auto value = [&](std::string& into, const char* what) {
      if (i + 1 >= argc) {
        error = arg + " needs " + what;
        return false;
      }
      into = argv[++i];
      return true;
    };
    if (arg == "--help" || arg == "-h") {
      options.help = true;
    } else if (arg == "--version") {
      options.version = true;
    } else if (arg == "--plugin") {
      if (!value(options.plugin, "a path")) return false;
    } else if (arg == "--in") {
      if (!value(options.in_path, "a file")) return false;
    } else if (arg == "--out") {
      if (!value(options.out_path, "a file")) return false;
    } else if (arg == "--out-dir") {
      if (!value(options.out_dir, "a folder")) return false;
    } else if (arg == "--in-place") {
      options.in_place = true;
    } else if (arg == "--json") {
      options.json = true;
    } else if (arg == "--without") {
      std::string name;
      if (!value(name, "a callback name")) return false;
      zed::host::Callbacks& c = options.callbacks;
      if (name == "RegisterPluginVersion") c.register_version = false;
      else if (name == "PluginRegisterMethod") c.register_method = false;
      else if (name == "REALBuildString") c.build_string = false;
      else if (name == "StringGetCString") c.get_cstring = false;
      else return error = "unknown callback '" + name + "'", false;
    } else if (arg.size() > 2 && arg.rfind("--", 0) == 0) {
      error = "unknown option '" + arg + "'\n" + kUsage;
      return false;
    } else {
      options.positional.push_back(arg);
    }
  }
  return true;
}

bool ParseInteger(const std::string& text, int32_t& value) {
  if (text.empty()) return false;
  errno = 0;
  char* end = nullptr;
  const long long v = std::strtoll(text.c_str(), &end, 10);
  if (errno != 0 || *end != '\0' || v < INT32_MIN || v > INT32_MAX) return false;
  value = static_cast<int32_t>(v);
  return true;
}

bool ParseArgument(const std::string& text, ArgType type, int32_t& value) {
  if (type == ArgType::kBoolean) {
    if (text == "true") return value = 1, true;
    if (text == "false") return value = 0, true;
  }
  return ParseInteger(text, value);
}

std::string KnownNames(const StandInHost& host) {
  std::string names;
  for (const Method& m : host.methods()) names += "  " + m.name + "\n";
  return names;
}

// ---------------------------------------------------------------------------------------------
// Commands

// Runs `method` on each FILE, writing each result into the output folder or over the file.
int RunBatch(StandInHost& host, const Method& method, const std::vector<int32_t>& words, const Options& options,
          const std::vector<std::string>& args) {
  if (!method.returns_string)
    return Fail(method.name + " returns an Integer, not a text to write: give no FILE (or use zedhost guess)");
  std::vector<std::string> files;
  for (const std::string& arg : args) {
    std::string error;
    if (!ExpandFileArgument(arg, files, error)) return Fail(error);
  }
  if (files.empty()) return Fail("no FILE to convert");
  // Every target is settled before anything is written: no input may be a target, except its
  // own with --in-place, and no two inputs may share a target.
  std::vector<std::string> targets;
  for (const std::string& file : files) {
    if (options.in_place) {
      targets.push_back(file);
      continue;
    }
    const std::string target = Join(options.out_dir, BaseName(file));
    for (const std::string& input : files)
      if (SameFile(target, input))
        return Fail("converting " + file + " would overwrite the input " + input +
                    (target == input ? "" : " (as " + target + ")") + "; choose another --out-dir, or use --in-place");
    for (size_t k = 0; k < targets.size(); ++k)
      if (SameFile(target, targets[k]))
        return Fail(files[k] + " and " + file + " would both be written to " + target);
    targets.push_back(target);
  }
  for (size_t i = 0; i < files.size(); ++i)
    for (size_t k = 0; k < i; ++k)
      if (options.in_place && SameFile(files[i], files[k])) return Fail(files[k] + " is given twice");
  if (!options.in_place) {
    std::string error;
    if (!MakeDirectories(options.out_dir, error)) return Fail(error);
  }
  host.set_log_strings(false);
  Progress progress(files.size());
  std::vector<std::string> failed;
  size_t bytes_in = 0, bytes_out = 0;
  for (size_t i = 0; i < files.size(); ++i) {
    progress.Update(i, files[i]);
    std::string text, error;
    bool ok = ReadFile(files[i], text, error);
    if (ok) {
      GuardedInput input(host, text);
      if (!input.made()) {
        ok = false, error = NoMemoryFor(files[i], text.size());
      } else {
        const CallResult result = input.Call(method, words);
        if (!input.Intact()) ok = false, error = files[i] + ": the plug-in wrote to its input";
        else ok = WriteFileWhole(targets[i], result.bytes, error);
        bytes_in += text.size();
        if (ok) bytes_out += result.bytes.size();
      }
    }
    host.ReleaseStrings();
    if (!ok) {
      progress.Clear();
      failed.push_back(files[i]);
      Warn(error);
    }
  }
  progress.Clear();
  const std::string where = options.in_place ? std::string("in place") : "into " + options.out_dir;
  const size_t done = files.size() - failed.size();
  std::string summary = method.name + ": " + std::to_string(done) + " of " + std::to_string(files.size()) +
                        (files.size() == 1 ? " file" : " files") + " converted " + where + " (" +
                        std::to_string(bytes_in) + " bytes read, " + std::to_string(bytes_out) + " written)";
  if (!failed.empty()) {
    summary += "; failed:";
    for (const std::string& f : failed) summary += " " + f;
  }
  Warn(summary);
  return failed.empty() ? 0 : kFileFailed;
}

// One call on standard input or --in, to standard output or --out.
int RunSingle(StandInHost& host, const Method& method, const std::vector<int32_t>& words, const Options& options) {
  std::string input, error;
  if (options.in_path.empty()) {
    if (!ReadStream(stdin, input)) return Fail("cannot read standard input");
  } else if (!ReadFile(options.in_path, input, error)) {
    return Fail(error);
  }
  if (!options.out_path.empty() && !options.in_path.empty() && SameFile(options.out_path, options.in_path))
    return Fail("--out " + options.out_path + " is the input; use --in-place FILE to replace a file");

  GuardedInput guarded(host, input);
  if (!guarded.made()) return Fail(NoMemoryFor(options.in_path.empty() ? "standard input" : options.in_path, input.size()));
  const CallResult result = guarded.Call(method, words);
  if (!guarded.Intact()) return Fail("the plug-in wrote to its input");

  const std::string bytes = result.is_string ? result.bytes : std::to_string(result.integer) + "\n";
  if (!options.out_path.empty()) return WriteFileWhole(options.out_path, bytes, error) ? 0 : Fail(error);
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), stdout) == bytes.size() && std::fflush(stdout) == 0;
  return ok ? 0 : Fail("cannot write standard output");
}


int Main(int argc, char** argv);

}  // namespace
}  // namespace zedhost

int main(int argc, char** argv) {
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
  try {
    return zedhost::Main(argc, argv);
  } catch (const std::bad_alloc&) {
    return zedhost::Fail("not enough memory");
  }
}

namespace zedhost {
namespace {

int Main(int argc, char** argv) {
  Options options;
  std::string error;
  if (!ParseOptions(argc, argv, options, error)) return Fail(error);
  if (options.help || (!options.positional.empty() && options.positional[0] == "help" &&
                       options.positional.size() == 1)) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (options.version) return PrintVersions(options.plugin);
  if (options.positional.empty()) return Fail(std::string("nothing to do\n") + kUsage);

  const std::string command = options.positional[0];
  const std::vector<std::string> rest(options.positional.begin() + 1, options.positional.end());
  const bool batch = options.in_place || !options.out_dir.empty();
  if (options.in_place && !options.out_dir.empty()) return Fail("--in-place and --out-dir exclude each other");
  if (batch && (!options.in_path.empty() || !options.out_path.empty()))
    return Fail("--in and --out are for one text; with --out-dir or --in-place give FILE arguments");
  if (options.json && command != "guess") return Fail("--json is for guess");
  if (command == "guess" && (batch || !options.in_path.empty() || !options.out_path.empty()))
    return Fail("guess takes FILE arguments only");

  StandInHost host(options.callbacks);
  if (!host.Load(options.plugin, &error)) return Fail(error);

  if (command == "list") {
    if (!rest.empty()) return Fail("list takes no arguments");
    for (const Method& m : host.methods()) std::printf("%s\n", m.declaration.c_str());
    return 0;
  }
  if (command == "guess") return RunGuess(host, options.json, rest);
  if (command == "help") {
    if (rest.size() != 1) return Fail("help takes one NAME");
    const Method* method = host.Find(rest[0]);
    if (method == nullptr)
      return Fail("no registered function '" + rest[0] + "'; the plug-in registered:\n" + KnownNames(host));
    return PrintHelp(*method);
  }

  const Method* method = host.Find(command);
  if (method == nullptr)
    return Fail("no registered function '" + command + "'; the plug-in registered:\n" + KnownNames(host));
  if (!method->parsed) return Fail("cannot call '" + method->declaration + "'");
  const size_t wanted = method->args.size() - 1;
  if (rest.size() < wanted || (!batch && rest.size() > wanted))
    return Fail(method->declaration + " takes " + std::to_string(wanted) + " argument(s) after Value, " +
                std::to_string(rest.size()) + " given" +
                (rest.size() > wanted ? "; to convert files, add --out-dir DIR or --in-place" : ""));
  std::vector<int32_t> words;
  for (size_t k = 0; k < wanted; ++k) {
    int32_t word;
    if (!ParseArgument(rest[k], method->args[k + 1], word))
      return Fail("argument " + method->arg_names[k + 1] + " must be " +
                  (method->args[k + 1] == ArgType::kBoolean ? "true, false or an integer" : "an integer") +
                  ", not '" + rest[k] + "'");
    words.push_back(word);
  }
  if (batch) return RunBatch(host, *method, words, options, std::vector<std::string>(rest.begin() + wanted, rest.end()));
  return RunSingle(host, *method, words, options);
}

}  // namespace
}  // namespace zedhost
