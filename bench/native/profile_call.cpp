// profile_call: runs one case of cases.tsv on one file, a number of times, for a profiler to
// watch (valgrind --tool=callgrind, perf record). Each call is made as the DLL makes it: the
// byte functions with the fast paths the processor allows, into a work buffer on the shipped
// heap (so a result's block is kept from one call to the next), then handed over as the host's
// "REALBuildString" takes it, a copy into a fresh block of the C heap, released before the next
// call. The copy is the function HostCopy, so a profile shows it apart from the call.
//
// usage: profile_call CORPUS_DIR CASE_ID FILE [CALLS] [--time]
//   FILE is a path, or a corpus kind and size ("doc-sjis-1M"). With --time it prints the least
//   time of one call (the call alone, then with the host's copy) as "seconds: CALL WITH_COPY".
//   ZED_SIMD (plain, sse2, ssse3 or avx2) caps the level the functions choose their twin by, to
//   time a processor without the higher ones.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bench/byte_calls.h"
#include "bench/measure.h"
#include "frame/cpu.h"
#include "frame/system_heap.h"
#include "frame/work_buffer.h"

namespace {

// What the stand-in host's "REALBuildString" does with a result: a block of its own heap, the
// bytes copied in.
__attribute__((noinline)) void* HostCopy(const uint8_t* bytes, size_t count) {
  void* block = std::malloc(count + 1);
  if (block != nullptr && count != 0) std::memcpy(block, bytes, count);
  return block;
}

__attribute__((noinline)) bool Call(const zed::bench::ByteCall& call, zed::ByteView in, zed::WorkBuffer& out,
                                    int32_t& integer) {
  return call.Run(in, out, integer);
}

}  // namespace

int main(int argc, char** argv) {
  if (const char* name = std::getenv("ZED_SIMD"); name != nullptr && name[0] != '\0') {
    zed::SimdLevel level;
    if (!zed::SimdLevelNamed(name, level))
      return std::fprintf(stderr, "ZED_SIMD=%s: not one of plain, sse2, ssse3, avx2\n", name), 2;
    zed::SetHighestSimdForTesting(level);
  }
  const bool timed = argc > 4 && std::strcmp(argv[argc - 1], "--time") == 0;
  if (timed) --argc;
  if (argc < 4 || argc > 5) {
    std::fprintf(stderr, "usage: profile_call CORPUS_DIR CASE_ID FILE [CALLS] [--time]\n");
    return 2;
  }
  const std::string corpus = argv[1], id = argv[2];
  std::string path = argv[3];
  if (path.find('/') == std::string::npos) path = corpus + "/" + path;
  const int calls = argc == 5 ? std::atoi(argv[4]) : 10;
  const zed::bench::Case* found = nullptr;
  const auto cases = zed::bench::ReadCases(corpus);
  for (const auto& c : cases)
    if (c.id == id) found = &c;
  if (found == nullptr) return std::fprintf(stderr, "profile_call: no case %s\n", id.c_str()), 2;
  const auto call = zed::bench::ByteCall::For(found->function, found->args);
  std::string input;
  if (!call || !zed::bench::ReadWholeFile(path, input))
    return std::fprintf(stderr, "profile_call: cannot run %s on %s\n", id.c_str(), path.c_str()), 2;
  zed::SystemHeap heap;
  size_t total = 0;
  auto now = [] { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); };
  double least_call = 1e9, least_whole = 1e9;
  for (int k = 0; k < calls; ++k) {
    const double start = now();
    zed::WorkBuffer out(heap);
    int32_t integer = 0;
    if (!Call(*call, zed::bench::BytesOf(input), out, integer)) return std::fprintf(stderr, "call failed\n"), 1;
    const double called = now();
    if (call->returns_string()) {
      void* copy = HostCopy(out.Data(), out.Size());
      zed::bench::Escape(copy);
      std::free(copy);
    }
    const double copied = now();
    least_call = std::min(least_call, called - start);
    least_whole = std::min(least_whole, copied - start);
    total += out.Size();
  }
  if (timed) std::printf("seconds: %.9g %.9g\n", least_call, least_whole);
  std::printf("%s on %s: %d calls, %zu bytes in, %zu bytes out each\n", id.c_str(), path.c_str(), calls, input.size(),
              total / static_cast<size_t>(calls));
  return 0;
}
