// The host's side of the plug-in interface, for zedhost, the tests and the benchmarks: string
// records, a resolver that answers the four callback names, and a record of what the plug-in
// did. It loads the DLL as the host does and calls the registered methods through their
// addresses with the number of 32-bit words their declarations give.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "frame/host.h"

namespace zed::host {

enum class ArgType { kString, kInteger, kBoolean };

// One record the plug-in registered, with its declaration taken apart.
struct Method {
  const MethodDefinition* record = nullptr;  // as the plug-in passed it
  MethodDefinition copy{};                   // what it held when registered
  std::string declaration;
  std::string name;
  std::vector<std::string> arg_names;
  std::vector<ArgType> args;  // the first is Value, a String
  bool returns_string = false;
  bool parsed = false;
};

// Parses "Name(Value as String, After As Integer) as String".
bool ParseDeclaration(std::string_view declaration, Method& method);

// Which callbacks the resolver knows.
struct Callbacks {
  bool register_version = true;
  bool register_method = true;
  bool build_string = true;
  bool get_cstring = true;
};

// What the plug-in did, in order.
struct Event {
  enum Kind { kLookup, kVersion, kRegister, kBuildString, kGetCString } kind;
  std::string name;        // kLookup: the name asked for
  int32_t value = 0;       // kVersion: the version; kBuildString: the count
  const void* pointer = nullptr;  // kRegister: the record; kBuildString: the bytes; kGetCString: the handle
};

struct CallResult {
  bool is_string = false;
  bool is_null = false;  // a null HostString
  std::string bytes;
  int32_t integer = 0;
  HostString string = nullptr;  // the string returned, valid until released
};

class StandInHost {
 public:
  explicit StandInHost(Callbacks callbacks = {});
  ~StandInHost();
  StandInHost(const StandInHost&) = delete;
  StandInHost& operator=(const StandInHost&) = delete;

  // Loads the DLL and calls its REALPluginMain with this host's resolver. Only one host at a
  // time may be attached to a plug-in, since the resolver is a plain function.
  bool Load(const std::string& dll_path, std::string* error);
  // Calls an entry point linked into this program, as Load does for a DLL's.
  void Attach(void(__cdecl* entry)(HostResolver));
  void Unload();

  // A new input string whose text ends exactly at an inaccessible page and whose record and
  // text are read-only: a read past the end, or a write, faults.
  HostString MakeInput(std::string_view bytes);
  // The same for `count` bytes all equal to `fill`, for inputs too large to hold twice.
  HostString MakeInput(size_t count, uint8_t fill);
  // Checks that an input made by MakeInput still holds `bytes` and its record is unchanged.
  bool InputIntact(HostString input, std::string_view bytes) const;
  bool InputIntact(HostString input, size_t count, uint8_t fill) const;
  void FreeInput(HostString input);

  const std::vector<Method>& methods() const { return methods_; }
  const Method* Find(std::string_view name) const;
  std::vector<Event> events() const;
  void ClearEvents();
  // Strings built through "REALBuildString" and not released yet.
  size_t live_strings() const;
  void ReleaseStrings();
  // Releases one string built through "REALBuildString". The others stay valid, so a thread may
  // release its own results while other threads still read theirs.
  void ReleaseString(HostString string);
  // Whether a large result string, once released, is kept for the next large result (on by
  // default, as a host converting file after file reuses its memory).
  static void KeepFreedResults(bool keep);
  // Whether each built string and text lookup goes into events() (off for long runs).
  void set_log_strings(bool on) { log_strings_ = on; }

  // Calls `method` with `value` and `words` (the Integer and Boolean arguments, in order).
  CallResult Call(const Method& method, HostString value, const std::vector<int32_t>& words);
  // The same, but returns the word the method returned (a HostString or an Integer) and copies
  // nothing, for results too large to hold twice.
  uint32_t CallWord(const Method& method, HostString value, const std::vector<int32_t>& words);
  // Calls with a fresh guarded input; checks the input was not written.
  CallResult CallOn(const Method& method, std::string_view input, const std::vector<int32_t>& words,
                    bool* input_intact = nullptr);

  // Text of a string the plug-in returned (or any record).
  static std::string Text(HostString value);

  // The callbacks, reachable through the resolver.
  static void* __cdecl Resolve(const char* name);
  static void __cdecl RegisterPluginVersion(int32_t version);
  static void __cdecl PluginRegisterMethod(const MethodDefinition* method);
  static HostString __cdecl BuildString(const void* bytes, uint32_t count);
  static const char* __cdecl GetCString(HostString value);

 private:
  void Log(Event event);

  Callbacks callbacks_;
  void* module_ = nullptr;
  std::vector<Method> methods_;
  mutable std::mutex mutex_;
  std::vector<Event> events_;
  std::vector<void*> strings_;  // blocks built through BuildString
  std::atomic<bool> log_strings_{true};
};

// The zedtext.dll beside the running program, in UTF-8, whatever characters its folder holds.
std::string DefaultPluginPath();

// How far below a 16-byte boundary the stack pointer is when the host calls into the plug-in
// (REALPluginMain and every method): 0, 4, 8 or 12. A caller on 32-bit x86 owes its callee only
// 4-byte alignment, so a host may call with any of them. It comes from the environment
// variable ZED_STACK_MISALIGN (0 when unset), so that every test runs under each.
uint32_t StackMisalignment();

// Paths and names pass as UTF-8 in the host and as UTF-16 to Windows, so any name works.
std::wstring Wide(std::string_view utf8);
std::string Utf8(std::wstring_view wide);

// Whether each call into the plug-in is made from a thread of its own, started by CreateThread
// (whose stack the C++ runtime never touched, as on a host's threads). The default comes from the
// environment variable ZED_CALL_THREAD ("1": on).
bool CallsOnNewThreads();
void SetCallsOnNewThreads(bool on);

// Calls `function` (cdecl) with `count` 32-bit words, the stack pointer `below` bytes (a multiple
// of 4) under a 16-byte boundary at the call; on a new thread when CallsOnNewThreads().
uint32_t CallWithStack(const void* function, const uint32_t* words, uint32_t count, uint32_t below);

// A function that returns its own stack pointer on entry, to see what a callee is given.
extern "C" uint32_t __cdecl zed_stack_probe();

}  // namespace zed::host
