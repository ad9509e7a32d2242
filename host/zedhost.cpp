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

// Lets the C runtime expand * and ? in file arguments, as a Unix shell would, for users of the
// Windows command prompt.
extern "C" {
int _dowildcard = -1;
}

namespace {

using zed::host::ArgType;
using zed::host::CallResult;
using zed::host::Method;
using zed::host::StandInHost;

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

int Fail(const std::string& message) {
  std::fflush(stdout);
  std::fprintf(stderr, "zedhost: %s\n", message.c_str());
  return kUsageError;
}

void Warn(const std::string& message) {
  std::fflush(stdout);
  std::fprintf(stderr, "zedhost: %s\n", message.c_str());
}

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
// Files

bool IsDirectory(const std::string& path) {
  const DWORD attributes = GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

std::string BaseName(const std::string& path) {
  size_t end = path.size();
  while (end > 0 && IsSeparator(path[end - 1])) --end;
  size_t begin = end;
  while (begin > 0 && !IsSeparator(path[begin - 1]) && path[begin - 1] != ':') --begin;
  return path.substr(begin, end - begin);
}

std::string DirName(const std::string& path) {
  const size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? std::string(".") : path.substr(0, slash + 1);
}

std::string Join(const std::string& dir, const std::string& name) {
  if (dir.empty()) return name;
  return IsSeparator(dir.back()) ? dir + name : dir + "/" + name;
}

std::string LastError() {
  const DWORD code = GetLastError();
  char text[256] = {};
  const DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0,
                                 text, sizeof text, nullptr);
  std::string message(text, n);
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == '.'))
    message.pop_back();
  return message.empty() ? "error " + std::to_string(code) : message;
}

// The files a FILE argument stands for: itself, or the plain files directly inside a folder,
// by name.
bool ExpandFileArgument(const std::string& arg, std::vector<std::string>& files, std::string& error) {
  if (!IsDirectory(arg)) {
    files.push_back(arg);
    return true;
  }
  WIN32_FIND_DATAA found;
  HANDLE find = FindFirstFileA(Join(arg, "*").c_str(), &found);
  if (find == INVALID_HANDLE_VALUE) {
    if (GetLastError() == ERROR_FILE_NOT_FOUND) return true;
    error = "cannot list folder " + arg + ": " + LastError();
    return false;
  }
  std::vector<std::string> names;
  do {
    if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) names.push_back(found.cFileName);
  } while (FindNextFileA(find, &found));
  FindClose(find);
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) files.push_back(Join(arg, name));
  return true;
}

bool ReadStream(FILE* file, std::string& bytes) {
  char chunk[1 << 16];
  size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, file)) > 0) bytes.append(chunk, n);
  return !std::ferror(file);
}

bool ReadFile(const std::string& path, std::string& bytes, std::string& error) {
  if (IsDirectory(path)) return error = "cannot read " + path + ": it is a folder", false;
  FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return error = "cannot read " + path + ": " + std::strerror(errno), false;
  bool ok = false;
  try {
    ok = ReadStream(file, bytes);
    if (!ok) error = "cannot read " + path;
  } catch (const std::bad_alloc&) {
    bytes.clear();
    bytes.shrink_to_fit();
    error = "cannot read " + path + ": not enough memory to hold it";
  }
  std::fclose(file);
  return ok;
}

// Writes `bytes` to a new temporary file beside `path` and renames it over `path`, so that
// `path` holds either its old bytes or all the new ones, never a part.
bool WriteFileWhole(const std::string& path, std::string_view bytes, std::string& error) {
  if (IsDirectory(path)) return error = "cannot write " + path + ": it is a folder", false;
  const std::string dir = DirName(path);
  std::string temp;
  HANDLE file = INVALID_HANDLE_VALUE;
  for (int attempt = 0; attempt < 100 && file == INVALID_HANDLE_VALUE; ++attempt) {
    std::string name = ".";
    name += BaseName(path);
    name += ".zedhost-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(attempt) + ".tmp";
    temp = Join(dir, name);
    file = CreateFileA(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS) break;
  }
  if (file == INVALID_HANDLE_VALUE) return error = "cannot write " + path + ": " + LastError(), false;
  bool ok = true;
  size_t done = 0;
  while (ok && done < bytes.size()) {
    const DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, 1u << 20));
    DWORD written = 0;
    ok = WriteFile(file, bytes.data() + done, chunk, &written, nullptr) && written == chunk;
    done += written;
  }
  if (!ok) error = "cannot write " + path + ": " + LastError();
  if (!CloseHandle(file) && ok) {
    ok = false;
    error = "cannot write " + path + ": " + LastError();
  }
  if (ok && !MoveFileExA(temp.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING)) {
    ok = false;
    error = "cannot replace " + path + ": " + LastError();
  }
  if (!ok) DeleteFileA(temp.c_str());
  return ok;
}

std::string FullPath(const std::string& path) {
  char full[MAX_PATH * 4];
  const DWORD n = GetFullPathNameA(path.c_str(), sizeof full, full, nullptr);
  return n == 0 || n >= sizeof full ? path : std::string(full, n);
}

// Whether two paths name one file: the same full path (letter case aside), or, for files that
// exist, the same volume and file index (links included).
bool SameFile(const std::string& a, const std::string& b) {
  if (lstrcmpiA(FullPath(a).c_str(), FullPath(b).c_str()) == 0) return true;
  auto identify = [](const std::string& path, BY_HANDLE_FILE_INFORMATION& info) {
    HANDLE h = CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    const bool ok = GetFileInformationByHandle(h, &info) != 0;
    CloseHandle(h);
    return ok;
  };
  BY_HANDLE_FILE_INFORMATION ia, ib;
  return identify(a, ia) && identify(b, ib) && ia.dwVolumeSerialNumber == ib.dwVolumeSerialNumber &&
         ia.nFileIndexHigh == ib.nFileIndexHigh && ia.nFileIndexLow == ib.nFileIndexLow;
}

// Makes `dir` and any missing folder above it.
bool MakeDirectories(const std::string& dir, std::string& error) {
  if (IsDirectory(dir)) return true;
  if (Exists(dir)) return error = "--out-dir " + dir + " is a file, not a folder", false;
  for (size_t i = 1; i <= dir.size(); ++i) {
    if (i < dir.size() && !IsSeparator(dir[i])) continue;
    const std::string prefix = dir.substr(0, i);
    if (prefix.empty() || prefix.back() == ':' || IsDirectory(prefix)) continue;
    if (!CreateDirectoryA(prefix.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
      return error = "cannot make folder " + prefix + ": " + LastError(), false;
  }
  return true;
}

// ---------------------------------------------------------------------------------------------
// Version resources

struct VersionStrings {
  std::string file_version, product_version, product_name, description;
};

uint16_t Word(const uint8_t* data, size_t at) { return static_cast<uint16_t>(data[at] | data[at + 1] << 8); }
size_t Align4(size_t at) { return (at + 3) & ~size_t{3}; }

// One node of a VS_VERSIONINFO tree, read from `data` below `limit`: a length, a value
// length and a type (three 16-bit words), a NUL-terminated UTF-16 key, padding to 32 bits, the
// value, padding, then the children up to the node's length. Nothing outside [at, end) is read.
struct VersionNode {
  size_t end = 0;
  std::u16string key;
  size_t value = 0;     // where the value begins
  size_t children = 0;  // where the first child begins
};

bool ReadVersionNode(const uint8_t* data, size_t limit, size_t at, VersionNode& node) {
  if (at + 6 > limit) return false;
  const size_t length = Word(data, at);
  const size_t value_length = Word(data, at + 2);
  const bool text = Word(data, at + 4) == 1;
  if (length < 6 || at + length > limit) return false;
  node.end = at + length;
  node.key.clear();
  size_t p = at + 6;
  for (; p + 2 <= node.end; p += 2) {
    const char16_t c = Word(data, p);
    if (c == 0) break;
    node.key.push_back(c);
  }
  node.value = std::min(Align4(p + 2), node.end);
  node.children = std::min(Align4(node.value + (text ? value_length * 2 : value_length)), node.end);
  return true;
}

std::string Narrow(std::u16string_view text) {
  std::string out;
  for (char16_t c : text) out.push_back(c < 0x80 ? static_cast<char>(c) : '?');
  return out;
}

// The four strings of the first string table, from the version resource of `module` (null for
// this program). False when there is none.
bool ReadVersionStrings(HMODULE module, VersionStrings& strings) {
  HRSRC resource = FindResourceA(module, MAKEINTRESOURCEA(1), MAKEINTRESOURCEA(16));  // RT_VERSION
  if (resource == nullptr) return false;
  const DWORD size = SizeofResource(module, resource);
  HGLOBAL loaded = LoadResource(module, resource);
  const auto* data = loaded != nullptr ? static_cast<const uint8_t*>(LockResource(loaded)) : nullptr;
  if (data == nullptr) return false;
  VersionNode root, file_info, table, entry;
  if (!ReadVersionNode(data, size, 0, root) || root.key != u"VS_VERSION_INFO") return false;
  bool found = false;
  for (size_t a = root.children; ReadVersionNode(data, root.end, a, file_info) && !found; a = Align4(file_info.end)) {
    if (file_info.key != u"StringFileInfo") continue;
    if (!ReadVersionNode(data, file_info.end, file_info.children, table)) break;
    for (size_t b = table.children; ReadVersionNode(data, table.end, b, entry); b = Align4(entry.end)) {
      std::u16string value;
      for (size_t p = entry.value; p + 2 <= entry.end && Word(data, p) != 0; p += 2) value.push_back(Word(data, p));
      const std::string v = Narrow(value);
      if (entry.key == u"FileVersion") strings.file_version = v;
      else if (entry.key == u"ProductVersion") strings.product_version = v;
      else if (entry.key == u"ProductName") strings.product_name = v;
      else if (entry.key == u"FileDescription") strings.description = v;
    }
    found = true;
  }
  return found;
}

std::string VersionLine(const std::string& name, const VersionStrings& v) {
  return name + ": FileVersion " + v.file_version + ", ProductVersion " + v.product_version + ", ProductName " +
         v.product_name + ", FileDescription " + v.description;
}

int PrintVersions(const std::string& plugin) {
  VersionStrings own;
  if (ReadVersionStrings(nullptr, own)) std::printf("%s\n", VersionLine("zedhost.exe", own).c_str());
  else std::printf("zedhost.exe: no version resource\n");
  HMODULE module = LoadLibraryExA(plugin.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  if (module == nullptr) return Fail("cannot read " + plugin + ": " + LastError());
  VersionStrings dll;
  const bool found = ReadVersionStrings(module, dll);
  FreeLibrary(module);
  if (!found) return Fail(plugin + " has no version resource");
  std::printf("%s (%s)\n", VersionLine(BaseName(plugin), dll).c_str(), FullPath(plugin).c_str());
  return 0;
}

// ---------------------------------------------------------------------------------------------
// help NAME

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

constexpr char kValueHelp[] = "the text: standard input, --in FILE, or each FILE with --out-dir or --in-place";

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

const char* TypeName(ArgType type) {
  switch (type) {
    case ArgType::kString: return "String";
    case ArgType::kInteger: return "Integer";
    case ArgType::kBoolean: return "Boolean";
  }
  return "?";
}

int PrintHelp(const Method& method) {
  const FunctionHelp* help = nullptr;
  for (const FunctionHelp& h : FunctionHelps())
    if (lstrcmpiA(h.name, method.name.c_str()) == 0) help = &h;
  std::printf("%s\n", method.declaration.c_str());
  if (help != nullptr) std::printf("%s\n", help->summary);
  size_t width = 6;  // "result"
  for (const std::string& name : method.arg_names) width = std::max(width, name.size());
  // Long texts wrap at 100 columns, under the start of the text.
  auto line = [&](const std::string& name, const char* type, std::string_view text) {
    const size_t indent = 2 + width + 2 + 7 + 2;
    const size_t room = 100 - indent;
    std::printf("  %-*s  %-7s  ", static_cast<int>(width), name.c_str(), type);
    while (text.size() > room) {
      size_t cut = text.rfind(' ', room);
      if (cut == std::string_view::npos || cut == 0) cut = room;
      std::printf("%.*s\n%*s", static_cast<int>(cut), text.data(), static_cast<int>(indent), "");
      text.remove_prefix(std::min(text.size(), cut + 1));
    }
    std::printf("%.*s\n", static_cast<int>(text.size()), text.data());
  };
  for (size_t k = 0; k < method.args.size(); ++k) {
    const char* text = k == 0 ? kValueHelp : "";
    if (help != nullptr)
      for (const ArgumentHelp& a : help->arguments)
        if (method.arg_names[k] == a.name) text = a.text;
    line(method.arg_names[k], TypeName(method.args[k]), text);
  }
  line("result", method.returns_string ? "String" : "Integer", help != nullptr ? help->result : "");
  if (help != nullptr) std::printf("See %s.\n", help->page);
  return 0;
}

// ---------------------------------------------------------------------------------------------
// Calls

// A text as the host would pass it, ending at an inaccessible page and read-only, so that the
// plug-in cannot read past its end or write to it unnoticed. One copy serves any number of calls.
class GuardedInput {
 public:
  GuardedInput(StandInHost& host, std::string_view text) : host_(host), text_(text), value_(host.MakeInput(text)) {}
  ~GuardedInput() { host_.FreeInput(value_); }
  GuardedInput(const GuardedInput&) = delete;
  GuardedInput& operator=(const GuardedInput&) = delete;

  // False when there was no memory for the copy.
  bool made() const { return value_ != nullptr; }
  CallResult Call(const Method& method, const std::vector<int32_t>& words) { return host_.Call(method, value_, words); }
  bool Intact() const { return host_.InputIntact(value_, text_); }

 private:
  StandInHost& host_;
  std::string_view text_;
  zed::HostString value_;
};

std::string NoMemoryFor(const std::string& what, size_t size) {
  return "not enough memory to pass " + what + " (" + std::to_string(size) + " bytes) to the plug-in";
}

// ---------------------------------------------------------------------------------------------
// guess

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

// ---------------------------------------------------------------------------------------------
// Progress on a terminal

// A progress line on standard error, shown only when it is a terminal and only once the work
// has taken more than a moment; cleared before anything else is written there.
class Progress {
 public:
  explicit Progress(size_t total) : total_(total), start_(GetTickCount64()), shown_(0) {
    enabled_ = _isatty(_fileno(stderr)) != 0 && total > 1;
  }
  void Update(size_t done, const std::string& file) {
    if (!enabled_) return;
    const ULONGLONG now = GetTickCount64();
    if (now - start_ < 700 || now - shown_ < 100) return;
    shown_ = now;
    std::string line = "zedhost: " + std::to_string(done) + "/" + std::to_string(total_) + " " + file;
    if (line.size() > 78) line = line.substr(0, 75) + "...";
    Clear();
    std::fputs(line.c_str(), stderr);
    width_ = line.size();
  }
  void Clear() {
    if (width_ == 0) return;
    std::fprintf(stderr, "\r%*s\r", static_cast<int>(width_), "");
    width_ = 0;
  }

 private:
  size_t total_;
  ULONGLONG start_, shown_;
  bool enabled_ = false;
  size_t width_ = 0;
};

// ---------------------------------------------------------------------------------------------
// Commands

int RunGuess(StandInHost& host, const Options& options, const std::vector<std::string>& args) {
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
  if (options.json) std::printf("[");
  for (size_t i = 0; i < files.size(); ++i) {
    progress.Update(i, files[i]);
    std::string text, error;
    Guess g;
    const bool ok = ReadFile(files[i], text, error) && GuessText(host, *check_ex, *check, files[i], text, g, error);
    host.ReleaseStrings();
    progress.Clear();
    if (options.json) {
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
  if (options.json) std::printf("\n]\n");
  std::fflush(stdout);
  if (failed.empty()) return 0;
  std::string names;
  for (const std::string& f : failed) names += " " + f;
  Warn(std::to_string(failed.size()) + " of " + std::to_string(files.size()) + " files failed:" + names);
  return kFileFailed;
}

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

int main(int argc, char** argv) {
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
  try {
    return Main(argc, argv);
  } catch (const std::bad_alloc&) {
    return Fail("not enough memory");
  }
}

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
  if (command == "guess") return RunGuess(host, options, rest);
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
