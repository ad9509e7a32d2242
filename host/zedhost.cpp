// zedhost: plays the host. It loads the plug-in as the host does and calls its registered
// functions on the bytes of standard input or of files: one call at a time, a batch of files
// into a folder (or in place), or every detection answer for each file (guess).
//
// Every call goes through the DLL on a guarded copy of the input, so a read past the end of the
// text faults instead of passing unseen. Results the plug-in gives when memory runs out are
// recognised and reported, never written. Files given to --out or --out-dir are written through
// a temporary file beside the target and renamed over it; --in-place writes into the file itself.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "host/stand_in_host.h"
#include "host/zedhost_common.h"
#include "host/zedhost_files.h"
#include "host/zedhost_guess.h"
#include "host/zedhost_help.h"
#include "host/zedhost_options.h"
#include "host/zedhost_progress.h"
#include "host/zedhost_results.h"
#include "host/zedhost_version.h"

// Lets the C runtime expand * and ? in file arguments, as a Unix shell would, for users of the
// Windows command prompt.
extern "C" {
int _dowildcard = -1;
}

namespace zedhost {
namespace {

// An Integer or Boolean argument; on failure `error` says what was wanted.
bool ParseArgument(const std::string& text, ArgType type, int32_t& value, std::string& error) {
  if (type == ArgType::kBoolean) {
    if (lstrcmpiA(text.c_str(), "true") == 0) return value = 1, true;
    if (lstrcmpiA(text.c_str(), "false") == 0) return value = 0, true;
  }
  const char* wanted = type == ArgType::kBoolean ? "true, false or an integer" : "an integer";
  errno = 0;
  char* end = nullptr;
  const long long v = text.empty() ? 0 : std::strtoll(text.c_str(), &end, 10);
  if (text.empty() || *end != '\0') return error = std::string("must be ") + wanted + ", not '" + text + "'", false;
  if (errno == ERANGE || v < INT32_MIN || v > INT32_MAX)
    return error = "must be an integer from -2147483648 to 2147483647 (32 bits), not " + text, false;
  value = static_cast<int32_t>(v);
  return true;
}

std::string KnownNames(const StandInHost& host) {
  std::string names;
  for (const Method& m : host.methods()) names += "  " + m.name + "\n";
  return names;
}

std::string OutOfMemory(const Method& method, const std::string& what, size_t size) {
  return "out of memory: " + method.name + " gave its out-of-memory answer for " + what + ", " + SizeText(size) +
         "; nothing was written";
}

std::string Shown(const std::string& file) { return file == "-" ? "standard input" : file; }

// Runs `method` on each FILE, writing each result into the output folder or over the file.
int RunBatch(StandInHost& host, const Method& method, const std::vector<int32_t>& words, const Options& options,
             const std::vector<std::string>& args) {
  if (!method.returns_string)
    return Usage(method.name + " returns an Integer, not a text to write: give no FILE (or use zedhost guess)");
  std::vector<std::string> files;
  std::vector<bool> from_folder;
  for (const std::string& arg : args) {
    if (arg == "-") return Usage("- (standard input) cannot be converted --in-place or into --out-dir; use --in - --out FILE");
    std::string error;
    if (!ExpandFileArgument(arg, files, from_folder, error)) return Fail(error);
  }
  if (files.empty()) return Usage("no FILE to convert");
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
        return Usage("converting " + file + " would overwrite the input " + input +
                     (target == input ? "" : " (as " + target + ")") + "; choose another --out-dir, or use --in-place");
    for (size_t k = 0; k < targets.size(); ++k)
      if (SameFile(target, targets[k]))
        return Usage(files[k] + " and " + file + " would both be written to " + target);
    targets.push_back(target);
  }
  for (size_t i = 0; i < files.size(); ++i)
    for (size_t k = 0; k < i; ++k)
      if (options.in_place && SameFile(files[i], files[k])) return Usage(files[k] + " is given twice");
  if (!options.in_place) {
    std::string error;
    if (!MakeDirectories(options.out_dir, error)) return Fail(error);
  }
  host.set_log_strings(false);
  Progress progress(files.size());
  std::vector<std::string> failed;
  size_t bytes_in = 0, bytes_out = 0, skipped = 0;
  for (size_t i = 0; i < files.size(); ++i) {
    progress.Update(i, files[i]);
    std::string text, error, skip;
    FileFacts facts;
    bool ok = !options.in_place || GetFileFacts(files[i], facts, error);
    if (ok && options.in_place) {
      if (facts.symlink && !options.follow_symlinks)
        skip = "skipped symbolic link " + files[i] + " (--follow-symlinks converts its target)";
      else if (facts.read_only && !options.force)
        ok = false, error = files[i] + " is read-only; --force replaces it (it stays read-only)";
    }
    if (ok && skip.empty()) ok = ReadFile(files[i], text, error);
    if (ok && skip.empty() && from_folder[i] && !options.force && text.find('\0') != std::string::npos)
      skip = "skipped binary file " + files[i] + " (it holds NUL bytes; --force converts it)";
    if (ok && skip.empty()) {
      WarnBeforeCall(method, words, text, files[i]);
      GuardedInput input(host, text);
      const size_t size = text.size();
      std::string().swap(text);  // the guarded copy is all that is needed from here on
      if (!input.made()) {
        ok = false, error = NoMemoryFor(files[i], size);
      } else {
        const zed::HostString result = input.CallString(method, words);
        if (!input.Intact()) ok = false, error = files[i] + ": the plug-in wrote to its input";
        else if (IsOutOfMemory(host, input, method, words, result)) ok = false, error = OutOfMemory(method, files[i], size);
        else if (options.in_place) ok = WriteInPlace(files[i], View(result), input.text(), options.force, error);
        else ok = WriteFileWhole(targets[i], View(result), error);
        bytes_in += size;
        if (ok) bytes_out += View(result).size();
        if (ok && options.in_place && facts.links > 1)
          Warn(files[i] + " has " + std::to_string(facts.links) +
               " names (hard links): it was written in place, so every name shows the new text");
      }
    }
    host.ReleaseStrings();
    if (!skip.empty()) {
      progress.Clear();
      ++skipped;
      Warn(skip);
    } else if (!ok) {
      progress.Clear();
      failed.push_back(files[i]);
      Warn(error);
    }
  }
  progress.Clear();
  const std::string where = options.in_place ? std::string("in place") : "into " + options.out_dir;
  const size_t done = files.size() - failed.size() - skipped;
  std::string summary = method.name + ": " + std::to_string(done) + " of " + std::to_string(files.size()) +
                        (files.size() == 1 ? " file" : " files") + " converted " + where + " (" +
                        std::to_string(bytes_in) + " bytes read, " + std::to_string(bytes_out) + " written)";
  if (skipped != 0) summary += "; " + std::to_string(skipped) + " skipped";
  if (!failed.empty()) {
    summary += "; failed:";
    for (const std::string& f : failed) summary += " " + f;
  }
  Warn(summary);
  return failed.empty() ? 0 : kFailed;
}

// One call on standard input or --in, to standard output or --out.
int RunSingle(StandInHost& host, const Method& method, const std::vector<int32_t>& words, const Options& options) {
  const std::string in = options.in_path.empty() ? "-" : options.in_path;
  const bool to_stdout = options.out_path.empty() || options.out_path == "-";
  std::string input, error;
  if (!ReadFile(in, input, error)) return Fail(error);
  if (!to_stdout && in != "-" && SameFile(options.out_path, in))
    return Usage("--out " + options.out_path + " is the input; use --in-place FILE to replace a file");
  WarnBeforeCall(method, words, input, Shown(in));

  GuardedInput guarded(host, input);
  const size_t size = input.size();
  std::string().swap(input);
  if (!guarded.made()) return Fail(NoMemoryFor(Shown(in), size));
  std::string integer;
  std::string_view bytes;
  if (method.returns_string) {
    const zed::HostString result = guarded.CallString(method, words);
    if (!guarded.Intact()) return Fail("the plug-in wrote to its input");
    if (IsOutOfMemory(host, guarded, method, words, result)) return Fail(OutOfMemory(method, Shown(in), size));
    bytes = View(result);
  } else {
    integer = std::to_string(guarded.Call(method, words).integer) + "\n";
    bytes = integer;
  }
  if (!to_stdout) return WriteFileWhole(options.out_path, bytes, error) ? 0 : Fail(error);
  size_t done = 0;
  while (done < bytes.size()) {  // in pieces: the C runtime's one write of a huge block may fail
    const size_t n = std::min<size_t>(bytes.size() - done, 1u << 20);
    if (std::fwrite(bytes.data() + done, 1, n, stdout) != n) break;
    done += n;
  }
  const bool ok = done == bytes.size() && std::fflush(stdout) == 0;
  return ok ? 0 : Fail("cannot write standard output: " + std::string(std::strerror(errno)));
}

// Loads the DLL through the stand-in host (UTF-8 paths of any name); a Windows error code comes
// back in words.
bool LoadPlugin(StandInHost& host, const std::string& plugin, std::string& error) {
  if (!Exists(plugin)) return error = "cannot load " + plugin + ": " + LastError(), false;
  if (host.Load(plugin, &error)) return true;
  const size_t code = error.rfind("(error ");
  if (code != std::string::npos)
    error = "cannot load " + plugin + ": " + ErrorText(std::strtoul(error.c_str() + code + 7, nullptr, 10));
  return false;
}

int PrintCommandHelp(const std::string& command) {
  if (command == "guess") {
    Print("usage: zedhost guess [--json] FILE...\n\n");
    Print(kGuessKey);
  } else {
    Print("usage: zedhost list\nprints the declarations the plug-in registered, in order\n");
  }
  return FinishOutput() ? 0 : Fail("cannot write standard output");
}

int Main(const std::vector<std::string>& args) {
  Options options;
  std::string error;
  if (!ParseOptions(args, options, error)) return Usage(error);
  if (options.help || (options.positional.size() == 1 && options.positional[0] == "help")) {
    Print(UsageText());
    return FinishOutput() ? 0 : Fail("cannot write standard output");
  }
  if (options.version) return PrintVersions(options.plugin);
  if (options.positional.empty()) return Usage("nothing to do; try 'zedhost --help'");

  const std::string command = options.positional[0];
  const std::vector<std::string> rest(options.positional.begin() + 1, options.positional.end());
  const bool batch = options.in_place || !options.out_dir.empty();
  if (options.in_place && !options.out_dir.empty()) return Usage("--in-place and --out-dir exclude each other");
  if (batch && (!options.in_path.empty() || !options.out_path.empty()))
    return Usage("--in and --out are for one text; with --out-dir or --in-place give FILE arguments");
  if (options.json && command != "guess") return Usage("--json is for guess");
  if (command == "guess" && (batch || !options.in_path.empty() || !options.out_path.empty()))
    return Usage("guess takes FILE arguments only");
  if (command == "help" && rest.size() == 1 && (rest[0] == "guess" || rest[0] == "list"))
    return PrintCommandHelp(rest[0]);

  StandInHost host(options.callbacks);
  if (!LoadPlugin(host, options.plugin, error)) return Usage(error);

  if (command == "list") {
    if (!rest.empty()) return Usage("list takes no arguments");
    for (const Method& m : host.methods()) Print(m.declaration + "\n");
    return FinishOutput() ? 0 : Fail("cannot write standard output: " + std::string(std::strerror(errno)));
  }
  if (command == "guess") return RunGuess(host, options.json, rest);
  if (command == "help") {
    if (rest.size() != 1) return Usage("help takes one NAME");
    const Method* method = host.Find(rest[0]);
    if (method == nullptr)
      return Usage("no registered function '" + rest[0] + "' (nor a command guess or list); the plug-in registered:\n" +
                   KnownNames(host));
    PrintHelp(*method);
    return FinishOutput() ? 0 : Fail("cannot write standard output");
  }

  const Method* method = host.Find(command);
  if (method == nullptr)
    return Usage("no registered function '" + command + "'; the plug-in registered:\n" + KnownNames(host));
  if (!method->parsed) return Usage("cannot call '" + method->declaration + "'");
  const size_t wanted = method->args.size() - 1;
  if (rest.size() < wanted || (!batch && rest.size() > wanted))
    return Usage(method->declaration + " takes " + std::to_string(wanted) + " argument(s) after Value, " +
                 std::to_string(rest.size()) + " given" +
                 (rest.size() > wanted ? "; to convert files, add --out-dir DIR or --in-place" : ""));
  std::vector<int32_t> words;
  for (size_t k = 0; k < wanted; ++k) {
    int32_t word;
    if (!ParseArgument(rest[k], method->args[k + 1], word, error))
      return Usage("argument " + method->arg_names[k + 1] + " " + error);
    words.push_back(word);
  }
  if (batch) return RunBatch(host, *method, words, options, std::vector<std::string>(rest.begin() + wanted, rest.end()));
  return RunSingle(host, *method, words, options);
}

}  // namespace
}  // namespace zedhost

int wmain(int argc, wchar_t** argv) {
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);  // messages end in LF, as the tools beside it write them
  zedhost::InstallInterruptHandler();
  try {
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) args.push_back(zedhost::Utf8(argv[i]));
    return zedhost::Main(args);
  } catch (const std::bad_alloc&) {
    return zedhost::Fail("out of memory");
  }
}
