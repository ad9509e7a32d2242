// Many threads calling all eleven methods of one freshly loaded DLL at once: every result is the
// same, byte for byte, as the result of the same call made alone.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/plugin_fixture.h"
#include "tests/reliability/texts.h"
#include "tests/support/run.h"

namespace zed::testing {
namespace {

constexpr int kThreads = 12;
constexpr auto kRunFor = std::chrono::seconds(3);

struct Work {
  const char* name;
  std::vector<int32_t> words;
  std::string input;
  host::CallResult expected;
};

std::string Describe(const Work& w) {
  std::string d = w.name;
  for (int32_t word : w.words) d.append(" ").append(std::to_string(word));
  return d.append(" on ").append(std::to_string(w.input.size())).append(" bytes");
}

// Calls of every method on inputs of several kinds and lengths. The first ones build strings,
// half of them by copying the input, so the threads' first calls look the string callbacks up
// at the same time.
std::vector<Work> MakeWork() {
  const JapaneseText t = MakeJapaneseText(6000, 21);
  const std::string* japanese[] = {&t.sjis, &t.jis, &t.euc};
  const std::string bytes = RandomBytes(6000, 22);
  static_assert(kThreads <= 12, "the first twelve calls build strings");
  std::vector<Work> work = {
      {"Zed_CRConvert", {3}, LineText(900, 23), {}},
      {"Zed_BASE64Encode", {}, bytes.substr(0, 2000), {}},
      {"Zed_KCConvert", {1, 1}, t.jis.substr(0, 1200), {}},
      {"Zed_AsciiToKanji", {}, AsciiText(1100, 24), {}},
      {"Zed_URLEncode", {}, bytes.substr(0, 50), {}},
      {"Zed_KCConvert", {0, 7}, t.sjis.substr(0, 300), {}},
      {"Zed_KanaToKanji", {}, KatakanaText(2500, 25), {}},
      {"Zed_CRConvert", {-5}, LineText(10, 26), {}},
      {"Zed_KCConvert", {-1, 1}, t.sjis.substr(0, 3000), {}},
      {"Zed_KCConvert", {2, 2}, t.euc.substr(0, 100), {}},
      {"Zed_URLDecode", {}, RandomText(3000, 27, "%%%0aF3z+"), {}},
      {"Zed_CRConvert", {9}, std::string(), {}},
  };
  for (size_t length : {0u, 1u, 1023u, 1024u, 1025u, 6000u}) {
    for (int32_t after : {0, 1, 2}) work.push_back({"Zed_CRConvert", {after}, LineText(length, 30 + after), {}});
    work.push_back({"Zed_AsciiToKanji", {}, AsciiText(length, 33), {}});
    work.push_back({"Zed_KanjiToAscii", {}, t.sjis.substr(0, length), {}});
    work.push_back({"Zed_KanaToKanji", {}, KatakanaText(length, 34), {}});
    for (const std::string* text : japanese) {
      work.push_back({"Zed_KCCheck", {}, text->substr(0, length), {}});
      for (int32_t flags = 0; flags < 8; ++flags)
        work.push_back({"Zed_KCCheckEx", {flags & 1, (flags >> 1) & 1, (flags >> 2) & 1}, text->substr(0, length), {}});
      for (int32_t before : {-1, -6, -14, INT_MIN, 0, 1, 2})
        for (int32_t after = 0; after <= 2; ++after)
          work.push_back({"Zed_KCConvert", {before, after}, text->substr(0, length), {}});
    }
    work.push_back({"Zed_BASE64Encode", {}, bytes.substr(0, length), {}});
    work.push_back({"Zed_BASE64Decode", {}, RandomText(length, 35, "ABCxyz019+/=\r\n"), {}});
    work.push_back({"Zed_URLEncode", {}, bytes.substr(length / 2, length), {}});
    work.push_back({"Zed_URLDecode", {}, RandomText(length, 36, "%%%0aF3z+"), {}});
  }
  return work;
}

// What one thread saw.
struct Tally {
  uint64_t calls = 0;
  uint64_t mismatches = 0;
  std::string first;
};

bool Same(const host::CallResult& a, const host::CallResult& b) {
  return a.is_string == b.is_string && a.is_null == b.is_null && a.bytes == b.bytes && a.integer == b.integer;
}

class Threads : public PluginTest {};

TEST_F(Threads, EveryResultIsTheResultOfTheSameCallMadeAlone) {
  std::vector<Work> work = MakeWork();

  // The expected results come from a load of their own, made first and unloaded before the
  // threads' load: that load then starts with no callback looked up, and each thread checks
  // every result as soon as it has it, so no result has to be kept.
  {
    host::StandInHost alone;
    const std::string path = FreshPluginCopy();
    ASSERT_FALSE(path.empty());
    std::string error;
    ASSERT_TRUE(alone.Load(path, &error)) << error;
    alone.set_log_strings(false);
    for (Work& w : work) {
      const host::Method* m = alone.Find(w.name);
      ASSERT_NE(m, nullptr) << w.name;
      bool intact = false;
      w.expected = alone.CallOn(*m, w.input, w.words, &intact);
      ASSERT_TRUE(intact) << Describe(w);
    }
    alone.Unload();
    alone.ReleaseStrings();
    DeleteFileA(path.c_str());
  }

  Load();
  host_->set_log_strings(false);
  std::vector<const host::Method*> methods;
  for (const Work& w : work) methods.push_back(&M(w.name));

  std::atomic<bool> start{false};
  std::atomic<int> ready{0};
  std::chrono::steady_clock::time_point deadline;
  std::vector<Tally> tallies(kThreads);
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i) {
    threads.emplace_back([&, i] {
      Tally& tally = tallies[i];
      ready.fetch_add(1);
      while (!start.load(std::memory_order_acquire)) std::this_thread::yield();
      // Thread i first makes call i, one of those that build strings. Then it walks the whole
      // list round and round from a starting point of its own, so different threads are in
      // different methods at any moment; each makes at least one round.
      const size_t n = work.size();
      const size_t offset = static_cast<size_t>(i) * n / kThreads;
      for (size_t k = 0; k <= n || std::chrono::steady_clock::now() < deadline; ++k) {
        const size_t j = k == 0 ? static_cast<size_t>(i) : (offset + k) % n;
        const Work& w = work[j];
        bool intact = false;
        const host::CallResult r = host_->CallOn(*methods[j], w.input, w.words, &intact);
        ++tally.calls;
        if (!intact || !Same(r, w.expected)) {
          if (tally.mismatches++ == 0)
            tally.first = Describe(w) + (intact ? "" : " wrote to its input") + ": got " +
                          Hex(r.bytes.substr(0, 32)) + " (" + std::to_string(r.integer) + "), expected " +
                          Hex(w.expected.bytes.substr(0, 32)) + " (" + std::to_string(w.expected.integer) + ")";
        }
        host_->ReleaseString(r.string);  // this thread's own result; the others' stay valid
      }
    });
  }
  while (ready.load() < kThreads) std::this_thread::yield();
  // Nothing but the two lookups of loading has happened yet.
  EXPECT_EQ(Count(host::Event::kLookup), 2u);
  deadline = std::chrono::steady_clock::now() + kRunFor;
  start.store(true, std::memory_order_release);
  for (std::thread& t : threads) t.join();

  uint64_t calls = 0;
  for (const Tally& tally : tallies) {
    calls += tally.calls;
    EXPECT_EQ(tally.mismatches, 0u) << tally.first;
  }
  EXPECT_GE(calls, kThreads * (work.size() + 1));
  // A thread that found a slot empty looked the name up itself; all found the same answer.
  for (const char* name : {"REALBuildString", "StringGetCString"}) {
    EXPECT_GE(Count(host::Event::kLookup, name), 1u) << name;
    EXPECT_LE(Count(host::Event::kLookup, name), static_cast<size_t>(kThreads)) << name;
  }
  EXPECT_EQ(host_->live_strings(), 0u);
  std::printf("%llu calls by %d threads over %zu different calls; REALBuildString looked up %zu times\n",
              static_cast<unsigned long long>(calls), kThreads, work.size(),
              Count(host::Event::kLookup, "REALBuildString"));
}

}  // namespace
}  // namespace zed::testing
