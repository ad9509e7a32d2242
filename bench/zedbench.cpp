// zedbench: times every registered function through the DLL, loaded and called as the host does,
// on the corpus that bench/corpus.py writes, and beside it the limits of the same process:
// memcpy, a byte-copy loop and the host's own "REALBuildString".
//
// usage: zedbench CORPUS_DIR [--plugin DLL] [--only TEXT] [--sizes NAME,NAME...] [--out FILE]
//
// For each case of cases.tsv and each size, the first call is timed and its result checked
// against the same call run here on the byte functions with the fast paths off (the plain
// loops), and against the file that Python's codecs made where there is one. Only a result that
// matches is timed further: one warm-up call, then the median of several samples, each a batch
// of calls long enough to measure. Every result is released outside the timed region, as the
// host would release it later. Output: one tab-separated line per measurement (see kHeader).
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench/byte_calls.h"
#include "bench/measure.h"
#include "frame/cpu.h"
#include "frame/system_heap.h"
#include "frame/work_buffer.h"
#include "host/stand_in_host.h"

namespace {

using zed::bench::Case;
using zed::bench::Escape;
using zed::bench::Size;
using zed::bench::Timing;

constexpr char kHeader[] = "what\tid\tsize\tin_bytes\tout_bytes\tcheck\tfirst_s\tmedian_s\tmin_s\tbatch\tsamples\n";

double Seconds() {
  static const double tick = [] {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return 1.0 / static_cast<double>(f.QuadPart);
  }();
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  return static_cast<double>(now.QuadPart) * tick;
}

// Calls a registered function through the address it registered, with the number of words its
// declaration gives, and hands back the result word (a HostString or an Integer).
uint32_t Invoke(const zed::host::Method& method, zed::HostString value, const std::vector<int32_t>& args) {
  const auto v = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(value));
  auto w = [&](size_t i) { return i < args.size() ? static_cast<uint32_t>(args[i]) : 0u; };
  const void* f = method.copy.function;
  switch (method.args.size()) {
    case 1:
      return reinterpret_cast<uint32_t(__cdecl*)(uint32_t)>(f)(v);
    case 2:
      return reinterpret_cast<uint32_t(__cdecl*)(uint32_t, uint32_t)>(f)(v, w(0));
    case 3:
      return reinterpret_cast<uint32_t(__cdecl*)(uint32_t, uint32_t, uint32_t)>(f)(v, w(0), w(1));
    case 4:
      return reinterpret_cast<uint32_t(__cdecl*)(uint32_t, uint32_t, uint32_t, uint32_t)>(f)(v, w(0), w(1), w(2));
    default:
      return 0;
  }
}

struct Line {
  std::string what, id, size;
  uint64_t in_bytes = 0, out_bytes = 0;
  std::string check;
  Timing timing;
};

void Print(FILE* out, const Line& l) {
  std::fprintf(out, "%s\t%s\t%s\t%llu\t%llu\t%s\t%.9g\t%.9g\t%.9g\t%u\t%u\n", l.what.c_str(), l.id.c_str(),
               l.size.c_str(), static_cast<unsigned long long>(l.in_bytes),
               static_cast<unsigned long long>(l.out_bytes), l.check.c_str(), l.timing.first, l.timing.median,
               l.timing.min, l.timing.batch, l.timing.samples);
  std::fflush(out);
}

// What a call gave: the bytes of a String result or the Integer.
struct Result {
  bool is_string = true;
  std::string bytes;
  int32_t integer = 0;
  bool operator==(const Result&) const = default;
};

// The plain loops' answer, computed in this process from the same sources as the DLL.
bool PlainResult(const Case& c, const std::string& input, Result& result) {
  const auto call = zed::bench::ByteCall::For(c.function, c.args);
  if (!call) return false;
  zed::SetHighestSimdForTesting(zed::SimdLevel::kPlain);
  zed::SystemHeap heap;
  zed::WorkBuffer out(heap);
  result.is_string = call->returns_string();
  const bool ok = call->Run(zed::bench::BytesOf(input), out, result.integer);
  if (ok && result.is_string) result.bytes.assign(reinterpret_cast<const char*>(out.Data()), out.Size());
  out.Release();
  zed::SystemHeap::DropKept();
  zed::SetHighestSimdForTesting(zed::SimdLevel::kAvx2);
  return ok;
}

Result DllResult(const zed::host::Method& method, uint32_t word) {
  Result r;
  r.is_string = method.returns_string;
  if (r.is_string)
    r.bytes = zed::host::StandInHost::Text(reinterpret_cast<zed::HostString>(static_cast<uintptr_t>(word)));
  else
    r.integer = static_cast<int32_t>(word);
  return r;
}

// One case at one size: check, then time.
Line RunCase(zed::host::StandInHost& host, const std::string& corpus, const Case& c, const Size& size) {
  Line line{"call", c.id, size.name, 0, 0, {}, {}};
  const zed::host::Method* method = host.Find(c.function);
  std::string input, expected;
  if (method == nullptr || !method->parsed || method->args.size() != c.args.size() + 1) {
    line.check = "no such function";
    return line;
  }
  if (!zed::bench::ReadWholeFile(zed::bench::CorpusPath(corpus, c.input, size), input) ||
      (!c.expected.empty() && !zed::bench::ReadWholeFile(zed::bench::CorpusPath(corpus, c.expected, size), expected))) {
    line.check = "missing corpus file";
    return line;
  }
  line.in_bytes = input.size();
  Result plain;
  if (!PlainResult(c, input, plain)) {
    line.check = "plain run failed";
    return line;
  }
  if (!c.expected.empty() && plain.bytes != expected) {
    line.check = "PLAIN DIFFERS FROM PYTHON";
    return line;
  }

  zed::HostString value = host.MakeInput(input);
  double start = Seconds();
  const uint32_t word = Invoke(*method, value, c.args);
  const double first = Seconds() - start;
  const Result got = DllResult(*method, word);
  host.ReleaseStrings();
  line.out_bytes = got.is_string ? got.bytes.size() : 0;
  if (!(got == plain)) {
    line.check = "WRONG: differs from the plain loops";
    host.FreeInput(value);
    return line;
  }
  line.check = c.expected.empty() ? "plain" : "plain+python";
  line.timing = zed::bench::Measure(
      Seconds, input.size(), first, [&] { Escape(reinterpret_cast<void*>(Invoke(*method, value, c.args))); },
      [&] { host.ReleaseStrings(); });
  if (!host.InputIntact(value, input)) line.check = "WRONG: input written";
  host.FreeInput(value);
  return line;
}

// memcpy and the byte loop into memory used before, and memcpy into freshly mapped memory.
void RunLimits(FILE* out, const std::string& corpus, const Size& size) {
  std::string input;
  if (!zed::bench::ReadWholeFile(zed::bench::CorpusPath(corpus, "en-lf", size), input)) return;
  const auto* from = reinterpret_cast<const uint8_t*>(input.data());
  const size_t n = input.size();
  std::vector<uint8_t> to(n + 1, 1);
  auto nothing = [] {};
  double start = Seconds();
  std::memcpy(to.data(), from, n);
  Escape(to.data());
  Line line{"limit", "memcpy", size.name, n, n, "-", {}};
  line.timing = zed::bench::Measure(
      Seconds, n, Seconds() - start,
      [&] {
        std::memcpy(to.data(), from, n);
        Escape(to.data());
      },
      nothing);
  Print(out, line);
  line.id = "byte loop";
  line.timing = zed::bench::Measure(
      Seconds, n, 0,
      [&] {
        zed::bench::ByteLoop(to.data(), from, n);
        Escape(to.data());
      },
      nothing);
  Print(out, line);
  if (n < (64u << 10)) return;
  // Fresh pages each call: what a result costs when its memory was never written before.
  void* fresh = nullptr;
  line.id = "memcpy into fresh memory";
  line.timing = zed::bench::Measure(
      Seconds, n, 0,
      [&] {
        if (fresh != nullptr) VirtualFree(fresh, 0, MEM_RELEASE);
        fresh = VirtualAlloc(nullptr, n, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
        if (fresh != nullptr) std::memcpy(fresh, from, n);
        Escape(fresh);
      },
      nothing);
  if (fresh != nullptr) VirtualFree(fresh, 0, MEM_RELEASE);
  Print(out, line);
}

// One call of the host's "REALBuildString" on a text of `size`: for 64 bytes the least any call
// that returns a String costs, for the large sizes what handing over a result costs the host.
void RunBuildString(FILE* out, zed::host::StandInHost& host, const std::string& corpus, const Size& size,
                    const char* id) {
  std::string input;
  if (!zed::bench::ReadWholeFile(zed::bench::CorpusPath(corpus, "en-lf", size), input)) return;
  const auto count = static_cast<uint32_t>(input.size());
  double start = Seconds();
  Escape(zed::host::StandInHost::BuildString(input.data(), count));
  const double first = Seconds() - start;
  host.ReleaseStrings();
  Line line{"host", id, size.name, input.size(), input.size(), "-", {}};
  line.timing = zed::bench::Measure(
      Seconds, input.size(), first, [&] { Escape(zed::host::StandInHost::BuildString(input.data(), count)); },
      [&] { host.ReleaseStrings(); });
  Print(out, line);
}

bool Listed(const std::string& list, const std::string& name) {
  return list.empty() || ("," + list + ",").find("," + name + ",") != std::string::npos;
}

}  // namespace

int main(int argc, char** argv) {
  std::string corpus, plugin = zed::host::DefaultPluginPath(), only, sizes, out_path;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool has_value = i + 1 < argc;
    if (arg == "--plugin" && has_value)
      plugin = argv[++i];
    else if (arg == "--only" && has_value)
      only = argv[++i];
    else if (arg == "--sizes" && has_value)
      sizes = argv[++i];
    else if (arg == "--out" && has_value)
      out_path = argv[++i];
    else if (corpus.empty() && arg.rfind("--", 0) != 0)
      corpus = arg;
    else
      return std::fprintf(stderr,
                          "usage: zedbench CORPUS_DIR [--plugin DLL] [--only TEXT] [--sizes 64,1K] [--out FILE]\n"),
             2;
  }
  if (corpus.empty()) return std::fprintf(stderr, "zedbench: no corpus folder given\n"), 2;
  const std::vector<Case> cases = zed::bench::ReadCases(corpus);
  const std::vector<Size> rungs = zed::bench::ReadSizes(corpus);
  if (cases.empty() || rungs.empty())
    return std::fprintf(stderr, "zedbench: no cases.tsv or sizes.tsv in %s\n", corpus.c_str()), 2;

  FILE* out = out_path.empty() ? stdout : std::fopen(out_path.c_str(), "w");
  if (out == nullptr) return std::fprintf(stderr, "zedbench: cannot write %s\n", out_path.c_str()), 2;
  zed::host::StandInHost host;
  host.set_log_strings(false);
  std::string error;
  if (!host.Load(plugin, &error)) return std::fprintf(stderr, "zedbench: %s\n", error.c_str()), 2;

  std::fputs(kHeader, out);
  // Timed at the start and again at the end: its figure moves with the state of the C runtime's heap.
  const Size short_string{"64", 64};
  RunBuildString(out, host, corpus, short_string, "REALBuildString");
  for (const Size& size : rungs) {
    if (!Listed(sizes, size.name)) continue;
    RunLimits(out, corpus, size);
    if (size.bytes > short_string.bytes) RunBuildString(out, host, corpus, size, "REALBuildString");
  }
  int wrong = 0;
  for (const Case& c : cases) {
    if (!only.empty() && c.id.find(only) == std::string::npos) continue;
    for (const Size& size : rungs) {
      if (!Listed(sizes, size.name)) continue;
      // A short string's floor, timed right before it: the C runtime heap's speed drifts over a run.
      if (size.bytes == short_string.bytes) RunBuildString(out, host, corpus, size, ("beside " + c.id).c_str());
      const Line line = RunCase(host, corpus, c, size);
      wrong += line.check != "plain" && line.check != "plain+python";
      Print(out, line);
    }
  }
  RunBuildString(out, host, corpus, short_string, "REALBuildString, at the end");
  if (out != stdout) std::fclose(out);
  if (wrong != 0) std::fprintf(stderr, "zedbench: %d result(s) did not match; see the check column\n", wrong);
  return wrong == 0 ? 0 : 1;
}
