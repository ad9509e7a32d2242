// byte_bench: the byte functions behind every registered function, built natively (x86-64, or
// 32-bit with -m32) and timed with Google Benchmark on the corpus, one benchmark per case of
// cases.tsv and size: "<case>/<size>".
//
// usage: byte_bench CORPUS_DIR [Google Benchmark flags]
//
// Before its first timed iteration each benchmark runs its call once with the fast paths off and
// once with them on: the two results must be equal, and equal to the file Python's codecs made
// where the case names one; otherwise the benchmark reports an error instead of a time. Each
// iteration uses the shipped heap, so a large block is kept between iterations as the DLL keeps
// it between calls.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "bench/byte_calls.h"
#include "frame/cpu.h"
#include "frame/system_heap.h"
#include "frame/work_buffer.h"

namespace {

using zed::bench::ByteCall;
using zed::bench::Case;
using zed::bench::Size;

std::string g_corpus;

// The input of the benchmark that runs now. Benchmarks run one after another, so one file in
// memory at a time is enough (the 32-bit build has no room for the whole corpus).
const std::string& Input(const std::string& path) {
  static std::string cached_path, bytes;
  if (path != cached_path) {
    bytes.clear();
    zed::bench::ReadWholeFile(path, bytes);
    cached_path = path;
  }
  return bytes;
}

struct Outcome {
  bool ok = false;
  std::string bytes;
  int32_t integer = 0;
  bool operator==(const Outcome&) const = default;
};

Outcome RunOnce(const ByteCall& call, zed::ByteView in, bool fast) {
  zed::SetHighestSimdForTesting(fast ? zed::SimdLevel::kAvx2 : zed::SimdLevel::kPlain);
  zed::SystemHeap heap;
  zed::WorkBuffer out(heap);
  Outcome o;
  o.ok = call.Run(in, out, o.integer);
  o.bytes.assign(reinterpret_cast<const char*>(out.Data()), out.Size());
  zed::SetHighestSimdForTesting(zed::SimdLevel::kAvx2);
  return o;
}

// Empty when the fast and plain results agree with each other and with Python's file.
std::string Check(const Case& c, const Size& size, const ByteCall& call, zed::ByteView in) {
  const Outcome plain = RunOnce(call, in, false);
  const Outcome fast = RunOnce(call, in, true);
  if (!plain.ok) return "the plain loops failed";
  if (!(fast == plain)) return "differs from the plain loops";
  if (!c.expected.empty()) {
    std::string expected;
    if (!zed::bench::ReadWholeFile(zed::bench::CorpusPath(g_corpus, c.expected, size), expected))
      return "missing corpus file";
    if (plain.bytes != expected) return "the plain loops differ from Python";
  }
  return {};
}

void Bench(benchmark::State& state, const Case& c, const Size& size, const ByteCall& call) {
  const std::string& input = Input(zed::bench::CorpusPath(g_corpus, c.input, size));
  if (input.empty()) return state.SkipWithError("missing corpus file");
  const zed::ByteView in = zed::bench::BytesOf(input);
  // Checked once per benchmark, before the first timed iteration.
  static std::map<std::string, std::string> verdicts;
  const std::string key = c.id + "/" + size.name;
  auto verdict = verdicts.find(key);
  if (verdict == verdicts.end()) verdict = verdicts.emplace(key, Check(c, size, call, in)).first;
  if (!verdict->second.empty()) return state.SkipWithError(verdict->second.c_str());

  zed::SystemHeap heap;
  int32_t integer = 0;
  for (auto _ : state) {
    zed::WorkBuffer out(heap);
    benchmark::DoNotOptimize(call.Run(in, out, integer));
    benchmark::DoNotOptimize(out.Data());
    benchmark::DoNotOptimize(integer);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(in.size()));
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: byte_bench CORPUS_DIR [Google Benchmark flags]\n");
    return 2;
  }
  g_corpus = argv[1];
  static const std::vector<Case> cases = zed::bench::ReadCases(g_corpus);
  static const std::vector<Size> sizes = zed::bench::ReadSizes(g_corpus);
  if (cases.empty() || sizes.empty()) {
    std::fprintf(stderr, "byte_bench: no cases.tsv or sizes.tsv in %s\n", g_corpus.c_str());
    return 2;
  }
  for (const Case& c : cases) {
    const auto call = ByteCall::For(c.function, c.args);
    if (!call) continue;
    for (const Size& size : sizes)
      benchmark::RegisterBenchmark((c.id + "/" + size.name).c_str(),
                                   [&c, &size, call = *call](benchmark::State& state) { Bench(state, c, size, call); });
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
