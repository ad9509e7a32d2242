// What the plug-in holds in the host's process: between calls at most the one block its heap
// keeps (64 MiB of memory and of address space at most), and after FreeLibrary nothing at all,
// however often it is loaded, called and unloaded.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "tests/plugin_fixture.h"

namespace zed::testing {
namespace {

constexpr uint64_t kMiB = uint64_t{1} << 20;
constexpr uint64_t kKeptAtMost = 64 * kMiB;

// The process's memory as VirtualQuery shows it.
struct Footprint {
  uint64_t committed = 0;      // private pages committed
  uint64_t address_space = 0;  // reserved or committed, of every kind
  uint64_t largest_free = 0;   // the largest free block
  DWORD next_tls_index = 0;    // the index TlsAlloc hands out next
};

Footprint Measure() {
  Footprint f;
  MEMORY_BASIC_INFORMATION m;
  for (auto* p = static_cast<uint8_t*>(nullptr) + 0x10000; VirtualQuery(p, &m, sizeof m) == sizeof m;) {
    if (m.State == MEM_FREE) f.largest_free = std::max<uint64_t>(f.largest_free, m.RegionSize);
    else f.address_space += m.RegionSize;
    if (m.State == MEM_COMMIT && m.Type == MEM_PRIVATE) f.committed += m.RegionSize;
    uint8_t* next = static_cast<uint8_t*>(m.BaseAddress) + m.RegionSize;
    if (next <= p) break;
    p = next;
  }
  f.next_tls_index = TlsAlloc();
  TlsFree(f.next_tls_index);
  return f;
}

double MiB(int64_t bytes) { return static_cast<double>(bytes) / kMiB; }

void Print(const char* what, const Footprint& before, const Footprint& after) {
  std::printf("%s: committed %+.2f MiB, address space %+.2f MiB, largest free block %+.2f MiB, next TLS index %lu -> %lu\n",
              what, MiB(int64_t(after.committed) - int64_t(before.committed)),
              MiB(int64_t(after.address_space) - int64_t(before.address_space)),
              MiB(int64_t(after.largest_free) - int64_t(before.largest_free)), before.next_tls_index,
              after.next_tls_index);
}

class Unload : public ::testing::Test {
 protected:
  void SetUp() override {
    host::StandInHost::KeepFreedResults(false);  // only the plug-in's memory is measured
    path_ = FreshPluginCopy();
    ASSERT_FALSE(path_.empty());
  }
  void TearDown() override {
    host::StandInHost::KeepFreedResults(true);
    DeleteFileA(path_.c_str());
  }

  // One load of the plug-in: REALPluginMain, `calls` calls of Zed_CRConvert(s, 2) on `bytes`
  // bytes without a break (a result as long as the input), each result released, FreeLibrary.
  void Cycle(HostString input, size_t bytes, int calls = 1) {
    host::StandInHost host;
    std::string error;
    ASSERT_TRUE(host.Load(path_, &error)) << error;
    const host::Method* convert = host.Find("Zed_CRConvert");
    ASSERT_NE(convert, nullptr);
    host.set_log_strings(false);
    for (int i = 0; i < calls; ++i) {
      const uint32_t word = host.CallWord(*convert, input, {2});
      auto result = reinterpret_cast<HostString>(static_cast<uintptr_t>(word));
      ASSERT_NE(result, nullptr);
      ASSERT_EQ(host::StandInHost::Text(result).size(), bytes);
      host.ReleaseString(result);
    }
  }

  void ExpectNothingLeftBehind(const char* what, int loads, size_t bytes, int calls);

  std::string path_;
};

// Loads the plug-in `loads` times, each with `calls` calls on `bytes` bytes, after a few loads
// that let the loader and the runtimes make their own first use of memory; afterwards nothing
// more is held than before: no memory, no address space, no TLS index.
void Unload::ExpectNothingLeftBehind(const char* what, int loads, size_t bytes, int calls) {
  host::StandInHost maker;
  HostString input = maker.MakeInput(bytes, 'a');
  for (int i = 0; i < 3; ++i) Cycle(input, bytes, calls);
  const Footprint before = Measure();
  for (int i = 0; i < loads && !HasFatalFailure(); ++i) Cycle(input, bytes, calls);
  const Footprint after = Measure();
  Print(what, before, after);
  EXPECT_EQ(after.next_tls_index, before.next_tls_index);
  EXPECT_LE(int64_t(after.committed) - int64_t(before.committed), int64_t(kMiB));
  EXPECT_LE(int64_t(after.address_space) - int64_t(before.address_space), int64_t(kMiB));
  maker.FreeInput(input);
}

TEST_F(Unload, TenThousandLoadsLeaveNothingBehind) {
  ExpectNothingLeftBehind("10,000 loads, each with a call", 10'000, 100, 1);
}

TEST_F(Unload, LargeResultsLeaveNothingBehindAfterUnload) {
  // Each load's kept block would be a new one: without it given back at unload, the address
  // space runs out long before the last load.
  ExpectNothingLeftBehind("150 loads, each with two 10 MiB results", 150, 10 * kMiB, 2);
}

TEST_F(Unload, BetweenCallsAtMost64MiBStayHeld) {
  // The second round is measured: in the first the host's own heap grows to what these calls
  // need of it, and keeps that after the plug-in is gone.
  for (int round = 0; round < 2; ++round) {
    host::StandInHost host;
    std::string error;
    ASSERT_TRUE(host.Load(path_, &error)) << error;
    host.set_log_strings(false);
    const host::Method* convert = host.Find("Zed_CRConvert");
    ASSERT_NE(convert, nullptr);
    const Footprint loaded = Measure();
    for (uint64_t bytes : {1 * kMiB, 10 * kMiB, 40 * kMiB, 63 * kMiB, 100 * kMiB, 10 * kMiB}) {
      HostString input = host.MakeInput(bytes, 'a');
      auto result = reinterpret_cast<HostString>(static_cast<uintptr_t>(host.CallWord(*convert, input, {2})));
      ASSERT_EQ(host::StandInHost::Text(result).size(), bytes);
      host.ReleaseString(result);
      host.FreeInput(input);
      if (round == 0) continue;
      const Footprint after = Measure();
      const std::string what = "held after a call with a " + std::to_string(bytes / kMiB) + " MiB result";
      Print(what.c_str(), loaded, after);
      EXPECT_LE(int64_t(after.committed) - int64_t(loaded.committed), int64_t(kKeptAtMost)) << what;
      EXPECT_LE(int64_t(after.address_space) - int64_t(loaded.address_space), int64_t(kKeptAtMost)) << what;
    }
    host.Unload();
    if (round == 0) continue;
    const Footprint unloaded = Measure();
    Print("after FreeLibrary, against the loaded plug-in before its first call", loaded, unloaded);
    EXPECT_LE(int64_t(unloaded.committed), int64_t(loaded.committed));
    EXPECT_LE(int64_t(unloaded.address_space), int64_t(loaded.address_space));
  }
}

}  // namespace
}  // namespace zed::testing
