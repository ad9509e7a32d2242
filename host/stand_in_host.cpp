/*
 * Plays the host for a plug-in: it hands out callbacks by name, collects the methods the plug-in
 * registers, and calls them with 32-bit words on a stack of chosen alignment. Load or Attach makes
 * a host current and runs the entry point, which asks Resolve for callbacks and registers through
 * them, filling the method list that Find and Call use. Inputs sit in page-protected memory so
 * that stray reads and writes fault, while results come from BuildString and belong to the host
 * until released. The callbacks carry no context, so they find their host through one process-wide
 * pointer. Events and result strings are guarded by the host's mutex, the one spare result block
 * by a mutex of its own.
 */
#include "host/stand_in_host.h"

#include <windows.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

// uint32_t zed_call_with_stack(function, words, count, below): copies the words into a frame
// whose bottom lies `below` bytes under a 16-byte boundary and calls the function from there.
// The stack pointer is restored from the frame pointer afterwards, whatever the callee did.
__asm__(R"(
    .text
    .globl _zed_call_with_stack
_zed_call_with_stack:
    pushl %ebp
    movl %esp, %ebp
    pushl %esi
    pushl %edi
    movl 16(%ebp), %ecx
    leal 64(,%ecx,4), %eax
    movl %esp, %edx
    subl %eax, %edx
    andl $-16, %edx
    subl 20(%ebp), %edx
    movl %edx, %esp
    movl %edx, %edi
    movl 12(%ebp), %esi
    cld
    rep movsl
    call *8(%ebp)
    leal -8(%ebp), %esp
    popl %edi
    popl %esi
    popl %ebp
    ret

    .globl _zed_stack_probe
_zed_stack_probe:
    movl %esp, %eax
    ret
)");

// The assembly reserves 64 bytes plus the words, rounds down to 16 and then goes `below` bytes
// lower; 3 words reserve 76 bytes before rounding. The words are copied upward from the new stack
// pointer, so words[0] is the first cdecl argument. The callee's answer stays in eax, which the
// restoring code leaves alone.
extern "C" uint32_t __cdecl zed_call_with_stack(const void* function, const uint32_t* words, uint32_t count,
                                                uint32_t below);

namespace zed::host {
namespace {

// The host that the static callbacks act for. Attach sets it, and Unload clears it if it still
// names that host.
std::atomic<StandInHost*> g_current{nullptr};

// Unset, non-numeric and unlisted values all give 0: "8" gives 8, while "5" and "16" give 0.
uint32_t MisalignmentFromEnvironment() {
  const char* text = std::getenv("ZED_STACK_MISALIGN");
  const int bytes = text != nullptr ? std::atoi(text) : 0;
  return bytes == 4 || bytes == 8 || bytes == 12 ? static_cast<uint32_t>(bytes) : 0;
}

// Read once at program start, so a later change of the environment has no effect.
const uint32_t g_misalignment = MisalignmentFromEnvironment();

// Only the first character counts, so "10" turns it on as well as "1".
bool ThreadsFromEnvironment() {
  const char* text = std::getenv("ZED_CALL_THREAD");
  return text != nullptr && text[0] == '1';
}

std::atomic<bool> g_new_threads{ThreadsFromEnvironment()};

// Carries one call to its thread and the result back. It lives on the stack of CallWithStack,
// which waits for the thread before returning.
struct ThreadCall {
  const void* function;
  const uint32_t* words;
  uint32_t count;
  uint32_t below;
  uint32_t result;
};

DWORD WINAPI RunThreadCall(void* argument) {
  auto* call = static_cast<ThreadCall*>(argument);
  call->result = zed_call_with_stack(call->function, call->words, call->count, call->below);
  return 0;
}

constexpr uint32_t kRecordFirstWord = 0x5A45444Fu;  // words the plug-in never reads
constexpr uint32_t kRecordThirdWord = 0x54455854u;

// Fields are copied as 4-byte words, pointer included, so this holds only in a 32-bit build. `p`
// is the address one byte before the text, which is why readers use p + 1.
void WriteRecord(uint8_t* record, const uint8_t* p, uint32_t length) {
  std::memcpy(record, &kRecordFirstWord, 4);
  std::memcpy(record + kRecordTextOffset, &p, 4);
  std::memcpy(record + 8, &kRecordThirdWord, 4);
  std::memcpy(record + kRecordLengthOffset, &length, 4);
}

// Text of nothing but white space gives an empty string. The cast matters because isspace is
// undefined for negative char values.
std::string Trim(std::string_view text) {
  size_t b = 0, e = text.size();
  while (b < e && std::isspace(static_cast<unsigned char>(text[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(text[e - 1]))) --e;
  return std::string(text.substr(b, e - b));
}

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// Ignores case, and leaves `out` unset when the name is unknown.
bool ParseType(const std::string& type, ArgType& out) {
  const std::string t = Lower(type);
  if (t == "string") out = ArgType::kString;
  else if (t == "integer") out = ArgType::kInteger;
  else if (t == "boolean") out = ArgType::kBoolean;
  else return false;
  return true;
}

// "Value as String" -> name and type.
bool ParseParameter(const std::string& parameter, std::string& name, ArgType& type) {
  // Lower keeps the length, so a position found in the lowered copy fits the original, from which
  // the name is taken with its case. In "Value as String" the match is at 5 and the type starts at
  // 9.
  const std::string lower = Lower(parameter);
  const size_t as = lower.find(" as ");
  if (as == std::string::npos) return false;
  name = Trim(parameter.substr(0, as));
  return !name.empty() && ParseType(Trim(parameter.substr(as + 4)), type);
}

// Result strings live in blocks with a small prefix that holds their capacity. A host that
// converts file after file reuses its memory, so one large block freed is kept for the next
// large result instead of going back to the system (whose fresh pages are slow to touch the
// first time, under Wine especially).
constexpr size_t kPrefix = 16;
constexpr size_t kSpareFrom = size_t{1} << 20;
constexpr size_t kSpareUpTo = size_t{128} << 20;  // larger ones go back, to leave address space
// Guards g_spare. It may be taken while a host's mutex_ is held, never the other way round, so the
// two cannot deadlock.
std::mutex g_spare_mutex;
uint8_t* g_spare = nullptr;  // a freed block, prefix included
std::atomic<bool> g_keep_spare{true};

// Reads the size NewStringBlock stored at the very start of the block, so it needs the block's
// address and not the string's.
size_t CapacityOf(const uint8_t* block) {
  size_t capacity;
  std::memcpy(&capacity, block, sizeof capacity);
  return capacity;
}

// A block with room for `bytes` after its prefix; returns the place after the prefix.
uint8_t* NewStringBlock(size_t bytes) {
  // Small requests skip the lock. A reused block keeps its stored capacity: an 8 MiB spare handed
  // out for 2 MiB is still known as 8 MiB when it is freed.
  if (bytes >= kSpareFrom) {
    std::lock_guard lock(g_spare_mutex);
    if (g_spare != nullptr && CapacityOf(g_spare) >= bytes) {
      uint8_t* block = g_spare;
      g_spare = nullptr;
      return block + kPrefix;
    }
  }
  // Keeps the sum in the malloc call from wrapping round to a tiny block.
  if (bytes > SIZE_MAX - kPrefix) return nullptr;
  auto* block = static_cast<uint8_t*>(std::malloc(kPrefix + bytes));
  if (block == nullptr) return nullptr;
  std::memcpy(block, &bytes, sizeof bytes);
  return block + kPrefix;
}

// Takes the address NewStringBlock returned and steps back over the prefix to the one malloc gave.
void FreeStringBlock(void* string) {
  uint8_t* block = static_cast<uint8_t*>(string) - kPrefix;
  const size_t capacity = CapacityOf(block);
  if (capacity >= kSpareFrom && capacity <= kSpareUpTo && g_keep_spare.load()) {
    std::lock_guard lock(g_spare_mutex);
    // The larger block stays as the spare and the swap leaves the other in `block` to be freed.
    // With a 2 MiB spare and a 5 MiB block coming in, the 5 MiB one is kept; with no spare,
    // `block` becomes null and free does nothing.
    if (g_spare == nullptr || CapacityOf(g_spare) < CapacityOf(block)) std::swap(g_spare, block);
  }
  std::free(block);
}

size_t PageSize() {
  SYSTEM_INFO info;
  GetSystemInfo(&info);
  return info.dwPageSize;
}

}  // namespace

// The declaration text is stored even when parsing fails, so it can still be shown. `parsed` is
// set only by the last step, so pass a fresh Method, as PluginRegisterMethod does.
bool ParseDeclaration(std::string_view declaration, Method& method) {
  method.declaration = std::string(declaration);
  method.args.clear();
  method.arg_names.clear();
  const size_t open = declaration.find('(');
  const size_t close = declaration.rfind(')');
  if (open == std::string_view::npos || close == std::string_view::npos || close < open) return false;
  method.name = Trim(declaration.substr(0, open));
  const std::string parameters(declaration.substr(open + 1, close - open - 1));
  size_t start = 0;
  // The test is <= so that an empty list or a trailing comma still yields one empty parameter,
  // which ParseParameter refuses. For "Value as String, After As Integer" (33 characters) start
  // goes 0, 16, 34 and the loop ends.
  while (start <= parameters.size()) {
    const size_t comma = std::min(parameters.find(',', start), parameters.size());
    std::string name;
    ArgType type;
    if (!ParseParameter(Trim(parameters.substr(start, comma - start)), name, type)) return false;
    method.arg_names.push_back(name);
    method.args.push_back(type);
    start = comma + 1;
  }
  std::string result = Lower(Trim(declaration.substr(close + 1)));
  if (result.rfind("as ", 0) != 0) return false;
  ArgType type;
  // A Boolean result is refused, since Call decodes only a string handle or an integer.
  if (!ParseType(Trim(result.substr(3)), type) || type == ArgType::kBoolean) return false;
  method.returns_string = type == ArgType::kString;
  // The limit of four matches the argument array in CallWord.
  method.parsed = !method.args.empty() && method.args[0] == ArgType::kString && method.args.size() <= 4;
  return method.parsed;
}

// Turning this off also frees the block already kept; turning it on keeps nothing until the next
// large release.
void StandInHost::KeepFreedResults(bool keep) {
  g_keep_spare.store(keep);
  if (!keep) {
    std::lock_guard lock(g_spare_mutex);
    std::free(g_spare);
    g_spare = nullptr;
  }
}

StandInHost::StandInHost(Callbacks callbacks) : callbacks_(callbacks) {}

// Releases the result strings too, but inputs are not tracked: whoever called MakeInput must call
// FreeInput.
StandInHost::~StandInHost() {
  Unload();
  ReleaseStrings();
}

// `error` may be null. module_ holds a single handle, so call Unload before loading again.
bool StandInHost::Load(const std::string& dll_path, std::string* error) {
  HMODULE module = LoadLibraryW(Wide(dll_path).c_str());
  if (module == nullptr) {
    if (error) *error = "cannot load " + dll_path + " (error " + std::to_string(GetLastError()) + ")";
    return false;
  }
  auto entry = reinterpret_cast<void(__cdecl*)(HostResolver)>(
      reinterpret_cast<void*>(GetProcAddress(module, "REALPluginMain")));
  if (entry == nullptr) {
    FreeLibrary(module);
    if (error) *error = dll_path + " has no REALPluginMain";
    return false;
  }
  module_ = module;
  Attach(entry);
  return true;
}

void StandInHost::Attach(void(__cdecl* entry)(HostResolver)) {
  // Must come before the call: the entry point uses the resolver while it runs, and Resolve
  // returns null without a current host.
  g_current.store(this);
  const uint32_t resolver = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&StandInHost::Resolve));
  CallWithStack(reinterpret_cast<const void*>(entry), &resolver, 1, StackMisalignment());
}

void StandInHost::Unload() {
  if (module_ != nullptr) FreeLibrary(static_cast<HMODULE>(module_));
  module_ = nullptr;
  // The methods hold addresses inside the DLL, so they must not outlive it. Result strings are the
  // host's own memory and stay until released.
  methods_.clear();
  StandInHost* self = this;
  // Clears the pointer only if this host is still the current one, so unloading an older host does
  // not detach a newer one. The exchange may overwrite its first argument, hence the local copy.
  g_current.compare_exchange_strong(self, nullptr);
}

namespace {

// A guarded input of `count` bytes whose text `fill` writes before the pages become read-only.
template <class Fill>
HostString GuardedInput(size_t count, Fill fill) {
  // The record goes at the start and the text against the guard page, with one byte before the
  // text for p. With 4096-byte pages, 5000 bytes of text take two data pages and start at 8192 -
  // 5000 = 3192. Returns null if the pages cannot be had.
  const size_t page = PageSize();
  const size_t used = kRecordSize + 1 + count;
  const size_t data_pages = (used + page - 1) / page;
  auto* base = static_cast<uint8_t*>(
      VirtualAlloc(nullptr, (data_pages + 1) * page, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
  if (base == nullptr) return nullptr;
  uint8_t* guard = base + data_pages * page;
  uint8_t* text = guard - count;
  fill(text);
  text[-1] = 0xEE;  // the byte at p, which the plug-in does not read
  WriteRecord(base, text - 1, static_cast<uint32_t>(count));
  DWORD old;
  // Protection comes last, since everything above still writes to these pages.
  VirtualProtect(guard, page, PAGE_NOACCESS, &old);
  VirtualProtect(base, data_pages * page, PAGE_READONLY, &old);
  return reinterpret_cast<HostString>(base);
}

// Whether the record still holds the words MakeInput wrote for `count` bytes; its text pointer
// goes to `p`.
bool RecordIntact(HostString input, size_t count, const uint8_t*& p) {
  const auto* record = reinterpret_cast<const uint8_t*>(input);
  uint32_t first, third, length;
  std::memcpy(&first, record, 4);
  std::memcpy(&p, record + kRecordTextOffset, 4);
  std::memcpy(&third, record + 8, 4);
  std::memcpy(&length, record + kRecordLengthOffset, 4);
  return first == kRecordFirstWord && third == kRecordThirdWord && length == count;
}

}  // namespace

// The copy is skipped for empty input, whose data pointer may be null.
HostString StandInHost::MakeInput(std::string_view bytes) {
  return GuardedInput(bytes.size(), [&](uint8_t* text) {
    if (!bytes.empty()) std::memcpy(text, bytes.data(), bytes.size());
  });
}

HostString StandInHost::MakeInput(size_t count, uint8_t fill) {
  return GuardedInput(count, [&](uint8_t* text) { std::memset(text, fill, count); });
}

bool StandInHost::InputIntact(HostString input, std::string_view bytes) const {
  // A null handle stands for the empty string, so it matches only empty text.
  if (input == nullptr) return bytes.empty();
  const uint8_t* p;
  // The record is checked first, so the text is not read through p when the marker words or the
  // length have changed.
  return RecordIntact(input, bytes.size(), p) &&
         (bytes.empty() || std::memcmp(p + 1, bytes.data(), bytes.size()) == 0);
}

bool StandInHost::InputIntact(HostString input, size_t count, uint8_t fill) const {
  if (input == nullptr) return count == 0;
  const uint8_t* p;
  return RecordIntact(input, count, p) &&
         std::all_of(p + 1, p + 1 + count, [&](uint8_t b) { return b == fill; });
}

// For MakeInput's strings only: the record sits at the start of the allocation, which is the
// address MEM_RELEASE needs to free all pages, guard included. Results from BuildString go to
// ReleaseString.
void StandInHost::FreeInput(HostString input) {
  if (input != nullptr) VirtualFree(input, 0, MEM_RELEASE);
}

// Ignores case, and the first registered wins among equal names. The pointer goes into methods_,
// so it is dead after Unload or a further registration.
const Method* StandInHost::Find(std::string_view name) const {
  for (const Method& method : methods_)
    if (Lower(method.name) == Lower(std::string(name))) return &method;
  return nullptr;
}

// Returns a copy, so the caller can walk it while other threads go on logging.
std::vector<Event> StandInHost::events() const {
  std::lock_guard lock(mutex_);
  return events_;
}

void StandInHost::ClearEvents() {
  std::lock_guard lock(mutex_);
  events_.clear();
}

size_t StandInHost::live_strings() const {
  std::lock_guard lock(mutex_);
  return strings_.size();
}

// Every handle BuildString gave this host is dead afterwards, including those in earlier
// CallResults.
void StandInHost::ReleaseStrings() {
  std::lock_guard lock(mutex_);
  for (void* block : strings_) FreeStringBlock(block);
  strings_.clear();
}

void StandInHost::ReleaseString(HostString string) {
  if (string == nullptr) return;
  std::lock_guard lock(mutex_);
  // Searched from the newest, where a caller's own recent result lies.
  const auto found = std::find(strings_.rbegin(), strings_.rend(), static_cast<void*>(string));
  // Handles this host does not own, inputs among them, are ignored.
  if (found == strings_.rend()) return;
  FreeStringBlock(*found);
  // A reverse iterator's base() is one element further on, so next() is needed to name the found
  // one: for the newest of three, base() is the end and next(found).base() is index 2.
  strings_.erase(std::next(found).base());
}

// Takes mutex_, which is not recursive, so it must not be called with that lock held.
void StandInHost::Log(Event event) {
  std::lock_guard lock(mutex_);
  events_.push_back(std::move(event));
}

// Missing words are passed as 0 and surplus ones ignored: a method of three arguments with words
// {7} gets value, 7, 0.
uint32_t StandInHost::CallWord(const Method& method, HostString value, const std::vector<int32_t>& words) {
  if (method.args.empty() || method.args.size() > 4) return 0;
  uint32_t arguments[4] = {static_cast<uint32_t>(reinterpret_cast<uintptr_t>(value))};
  for (size_t i = 1; i < method.args.size(); ++i)
    arguments[i] = i - 1 < words.size() ? static_cast<uint32_t>(words[i - 1]) : 0u;
  return CallWithStack(method.copy.function, arguments, static_cast<uint32_t>(method.args.size()),
                       StackMisalignment());
}

CallResult StandInHost::Call(const Method& method, HostString value, const std::vector<int32_t>& words) {
  CallResult result;
  result.is_string = method.returns_string;
  // Checked here as well as in CallWord, whose 0 would otherwise be reported as a null string from
  // a call that was never made.
  if (method.args.empty() || method.args.size() > 4) return result;
  const uint32_t word = CallWord(method, value, words);
  if (method.returns_string) {
    HostString s = reinterpret_cast<HostString>(static_cast<uintptr_t>(word));
    // Null and empty strings both give empty bytes; this flag tells them apart.
    result.is_null = s == nullptr;
    result.bytes = Text(s);
    result.string = s;
  } else {
    result.integer = static_cast<int32_t>(word);
  }
  return result;
}

CallResult StandInHost::CallOn(const Method& method, std::string_view input, const std::vector<int32_t>& words,
                               bool* input_intact) {
  HostString value = MakeInput(input);
  CallResult result = Call(method, value, words);
  // Must run before FreeInput unmaps the pages. Call has already copied the result's text, so
  // `bytes` stays usable even if the method returned its own input handle.
  const bool intact = InputIntact(value, input);
  if (input_intact) *input_intact = intact;
  FreeInput(value);
  return result;
}

// Uses the stored length, so NUL bytes within the text are kept.
std::string StandInHost::Text(HostString value) {
  if (value == nullptr) return {};
  const auto* record = reinterpret_cast<const uint8_t*>(value);
  const uint8_t* p;
  uint32_t length;
  std::memcpy(&p, record + kRecordTextOffset, 4);
  std::memcpy(&length, record + kRecordLengthOffset, 4);
  return std::string(reinterpret_cast<const char*>(p + 1), length);
}

void* __cdecl StandInHost::Resolve(const char* name) {
  StandInHost* host = g_current.load();
  if (host == nullptr || name == nullptr) return nullptr;
  // Logged before the name is matched, so refused lookups show up too. A callback switched off in
  // Callbacks gets null, just like an unknown name.
  host->Log({Event::kLookup, name});
  const std::string n = name;
  const Callbacks& c = host->callbacks_;
  if (n == "RegisterPluginVersion" && c.register_version) return reinterpret_cast<void*>(&RegisterPluginVersion);
  if (n == "PluginRegisterMethod" && c.register_method) return reinterpret_cast<void*>(&PluginRegisterMethod);
  if (n == "REALBuildString" && c.build_string) return reinterpret_cast<void*>(&BuildString);
  if (n == "StringGetCString" && c.get_cstring) return reinterpret_cast<void*>(&GetCString);
  return nullptr;
}

void __cdecl StandInHost::RegisterPluginVersion(int32_t version) {
  if (StandInHost* host = g_current.load()) host->Log({Event::kVersion, {}, version});
}

void __cdecl StandInHost::PluginRegisterMethod(const MethodDefinition* record) {
  StandInHost* host = g_current.load();
  if (host == nullptr) return;
  host->Log({Event::kRegister, {}, 0, record});
  Method method;
  method.record = record;
  // Calls go through this copy, so later changes to the plug-in's record do not affect them.
  method.copy = *record;
  // The result is ignored on purpose: a method that cannot be parsed is still listed, with
  // `parsed` false.
  ParseDeclaration(record->declaration != nullptr ? record->declaration : "", method);
  host->methods_.push_back(std::move(method));
}

HostString __cdecl StandInHost::BuildString(const void* bytes, uint32_t count) {
  if (bytes == nullptr && count != 0) {
    std::fprintf(stderr, "plug-in fault: REALBuildString given a null pointer with %u bytes\n", count);
    std::abort();
  }
  // Room for the record, the byte at p, the text and a closing NUL that the length does not count.
  uint8_t* block = NewStringBlock(kRecordSize + 1 + size_t{count} + 1);
  if (block == nullptr) return nullptr;
  uint8_t* p = block + kRecordSize;
  if (count != 0) std::memcpy(p + 1, bytes, count);
  p[0] = 0;
  p[1 + size_t{count}] = 0;
  WriteRecord(block, p, count);
  StandInHost* host = g_current.load();
  // With no current host the string is still built, but nobody tracks or releases it.
  if (host != nullptr) {
    std::lock_guard lock(host->mutex_);
    host->strings_.push_back(block);
    // Pushed directly because Log would lock mutex_ a second time. The address is only recorded;
    // the bytes may be gone when the event is read.
    if (host->log_strings_) host->events_.push_back({Event::kBuildString, {}, static_cast<int32_t>(count), bytes});
  }
  return reinterpret_cast<HostString>(block);
}

// The pointer leads into the string's own block and dies with it. Built strings end in a NUL, but
// guarded inputs do not: scanning one for a terminator runs into the guard page unless the text
// itself holds a NUL.
const char* __cdecl StandInHost::GetCString(HostString value) {
  StandInHost* host = g_current.load();
  if (host != nullptr && host->log_strings_) host->Log({Event::kGetCString, {}, 0, value});
  if (value == nullptr) return "";
  const auto* record = reinterpret_cast<const uint8_t*>(value);
  const char* p;
  std::memcpy(&p, record + kRecordTextOffset, 4);
  return p + 1;
}

// The first call measures and the second converts. Lengths are passed explicitly, so no terminator
// is added to the result; a failed conversion gives an empty string.
std::wstring Wide(std::string_view utf8) {
  if (utf8.empty()) return {};
  const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring wide(n > 0 ? n : 0, L'\0');
  if (n > 0) MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), n);
  return wide;
}

std::string Utf8(std::wstring_view wide) {
  if (wide.empty()) return {};
  const int n = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
  std::string utf8(n > 0 ? n : 0, '\0');
  if (n > 0) WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), utf8.data(), n, nullptr, nullptr);
  return utf8;
}

uint32_t StackMisalignment() { return g_misalignment; }

// Relaxed order is enough, as the flag publishes no other data.
bool CallsOnNewThreads() { return g_new_threads.load(std::memory_order_relaxed); }
void SetCallsOnNewThreads(bool on) { g_new_threads.store(on, std::memory_order_relaxed); }

uint32_t CallWithStack(const void* function, const uint32_t* words, uint32_t count, uint32_t below) {
  // Reduces any value to 0, 4, 8 or 12; 20 becomes 4, for example.
  below &= 12;
  if (!CallsOnNewThreads()) return zed_call_with_stack(function, words, count, below);
  ThreadCall call{function, words, count, below, 0};
  HANDLE thread = CreateThread(nullptr, 0, RunThreadCall, &call, 0, nullptr);
  if (thread == nullptr) {
    // A call that silently ran elsewhere would prove nothing.
    std::fprintf(stderr, "stand-in host: CreateThread failed (%lu)\n", GetLastError());
    std::abort();
  }
  // The thread reads `call` and the caller's `words` in place, so this function must not return
  // before it ends. It also keeps the calls of one caller in sequence.
  WaitForSingleObject(thread, INFINITE);
  CloseHandle(thread);
  return call.result;
}

std::string DefaultPluginPath() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    // A buffer that is too small gives n equal to its size, so it is doubled, from 260 to 520 and
    // on. A failure gives 0 and thus an empty path, which leaves the bare DLL name.
    if (n < path.size()) {
      path.resize(n);
      break;
    }
    path.resize(path.size() * 2);
  }
  const size_t slash = path.find_last_of(L"\\/");
  // Keeps the slash, so the file name can be appended directly.
  path = slash == std::wstring::npos ? std::wstring() : path.substr(0, slash + 1);
  return Utf8(path + L"zedtext.dll");
}

}  // namespace zed::host
