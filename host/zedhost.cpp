// zedhost: plays the host. It loads the plug-in as the host does and calls one of its registered
// functions on the bytes of a file or of standard input.
#include <fcntl.h>
#include <io.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "host/stand_in_host.h"

namespace {

using zed::host::ArgType;
using zed::host::Method;
using zed::host::StandInHost;

constexpr char kUsage[] =
    "usage: zedhost [OPTIONS] list\n"
    "       zedhost [OPTIONS] NAME [ARGS...]\n"
    "Calls the plug-in's registered function NAME with the bytes of standard input as Value and\n"
    "the Integer or Boolean ARGS given (Booleans: true, false or an integer), and writes the\n"
    "result's bytes to standard output (an Integer result as a decimal line).\n"
    "options:\n"
    "  --plugin PATH   load this DLL instead of the zedtext.dll beside zedhost\n"
    "  --in FILE       read Value from FILE instead of standard input\n"
    "  --out FILE      write the result to FILE instead of standard output\n"
    "  --without NAME  leave the host callback NAME out of the resolver (RegisterPluginVersion,\n"
    "                  PluginRegisterMethod, REALBuildString, StringGetCString)\n";

int Fail(const std::string& message) {
  std::fprintf(stderr, "zedhost: %s\n", message.c_str());
  return 2;
}

bool ReadAll(FILE* file, std::string& bytes) {
  char chunk[1 << 16];
  size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, file)) > 0) bytes.append(chunk, n);
  return !std::ferror(file);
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

}  // namespace

int main(int argc, char** argv) {
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);

  std::string plugin = zed::host::DefaultPluginPath();
  std::string in_path, out_path;
  zed::host::Callbacks callbacks;
  std::vector<std::string> positional;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    auto value = [&](std::string& into) {
      if (i + 1 >= argc) return false;
      into = argv[++i];
      return true;
    };
    if (arg == "--help" || arg == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    } else if (arg == "--plugin") {
      if (!value(plugin)) return Fail("--plugin needs a path");
    } else if (arg == "--in") {
      if (!value(in_path)) return Fail("--in needs a file");
    } else if (arg == "--out") {
      if (!value(out_path)) return Fail("--out needs a file");
    } else if (arg == "--without") {
      std::string name;
      if (!value(name)) return Fail("--without needs a callback name");
      if (name == "RegisterPluginVersion") callbacks.register_version = false;
      else if (name == "PluginRegisterMethod") callbacks.register_method = false;
      else if (name == "REALBuildString") callbacks.build_string = false;
      else if (name == "StringGetCString") callbacks.get_cstring = false;
      else return Fail("unknown callback '" + name + "'");
    } else if (arg.size() > 2 && arg.rfind("--", 0) == 0) {
      return Fail("unknown option '" + arg + "'\n" + kUsage);
    } else {
      positional.push_back(arg);
    }
  }
  if (positional.empty()) return Fail(std::string("nothing to do\n") + kUsage);

  StandInHost host(callbacks);
  std::string error;
  if (!host.Load(plugin, &error)) return Fail(error);

  if (positional[0] == "list") {
    for (const Method& m : host.methods()) std::printf("%s\n", m.declaration.c_str());
    return 0;
  }

  const Method* method = host.Find(positional[0]);
  if (method == nullptr)
    return Fail("no registered function '" + positional[0] + "'; the plug-in registered:\n" + KnownNames(host));
  if (!method->parsed) return Fail("cannot call '" + method->declaration + "'");
  const size_t wanted = method->args.size() - 1;
  if (positional.size() - 1 != wanted)
    return Fail(method->declaration + " takes " + std::to_string(wanted) + " argument(s) after Value, " +
                std::to_string(positional.size() - 1) + " given");
  std::vector<int32_t> words;
  for (size_t k = 1; k < positional.size(); ++k) {
    int32_t word;
    if (!ParseArgument(positional[k], method->args[k], word))
      return Fail("argument " + method->arg_names[k] + " must be " +
                  (method->args[k] == ArgType::kBoolean ? "true, false or an integer" : "an integer") +
                  ", not '" + positional[k] + "'");
    words.push_back(word);
  }

  std::string input;
  FILE* in = in_path.empty() ? stdin : std::fopen(in_path.c_str(), "rb");
  if (in == nullptr) return Fail("cannot read " + in_path + ": " + std::strerror(errno));
  const bool read_ok = ReadAll(in, input);
  if (in != stdin) std::fclose(in);
  if (!read_ok) return Fail("cannot read " + (in_path.empty() ? std::string("standard input") : in_path));

  bool intact = true;
  const zed::host::CallResult result = host.CallOn(*method, input, words, &intact);
  if (!intact) return Fail("the plug-in wrote to its input");

  FILE* out = out_path.empty() ? stdout : std::fopen(out_path.c_str(), "wb");
  if (out == nullptr) return Fail("cannot write " + out_path + ": " + std::strerror(errno));
  bool write_ok;
  if (result.is_string)
    write_ok = std::fwrite(result.bytes.data(), 1, result.bytes.size(), out) == result.bytes.size();
  else
    write_ok = std::fprintf(out, "%d\n", result.integer) > 0;
  write_ok = (out == stdout ? std::fflush(out) : std::fclose(out)) == 0 && write_ok;
  if (!write_ok) return Fail("cannot write " + (out_path.empty() ? std::string("standard output") : out_path));
  return 0;
}
