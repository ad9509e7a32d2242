// Times Zed_CRConvert through the DLL on growing inputs. With 1024-byte growth steps a heap that
// reallocated exactly would make the time grow with the square of the size; the ratio of the
// 64 MiB time to the 16 MiB time shows whether it stays linear (4) or not (16). The host's copy
// of the result is made inside the call ("REALBuildString") and so is timed; reading it back is
// not. The first calls (all on fresh memory) show whether the cost is linear; the repeated calls
// differ in that a result of up to 64 MiB finds the block the plug-in kept from the call before,
// while a larger one is fresh memory every time.
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "host/stand_in_host.h"

namespace {

double Seconds() {
  static LARGE_INTEGER frequency = [] {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return f;
  }();
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  return static_cast<double>(now.QuadPart) / static_cast<double>(frequency.QuadPart);
}

}  // namespace

int main(int argc, char** argv) {
  zed::host::StandInHost host;
  host.set_log_strings(false);
  std::string error;
  if (!host.Load(argc > 1 ? argv[1] : zed::host::DefaultPluginPath(), &error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 2;
  }
  const zed::host::Method* method = host.Find("Zed_CRConvert");
  if (method == nullptr) return 2;

  // The host's copy of each result goes to fresh memory too, so first calls compare like with like.
  zed::host::StandInHost::KeepFreedResults(false);
  const std::string line = "The quick brown fox jumps over the lazy dog, 0123456789.\n";
  // Largest first: each size's first call then finds no block kept from an earlier call (a
  // block above 64 MiB is never kept), so the first calls show the cost on fresh memory and the
  // repeated calls the cost a host converting many files sees.
  const size_t mib[3] = {64, 16, 4};
  double first[3] = {}, repeated[3] = {};
  for (int k = 0; k < 3; ++k) {
    std::string text;
    while (text.size() < (mib[k] << 20)) text += line;
    text.resize(mib[k] << 20);
    zed::HostString value = host.MakeInput(text);
    std::vector<double> runs;
    for (int r = 0; r < 6; ++r) {
      const double start = Seconds();
      const uint32_t word = host.CallWord(*method, value, {1});
      runs.push_back(Seconds() - start);
      const zed::HostString result = reinterpret_cast<zed::HostString>(static_cast<uintptr_t>(word));
      if (zed::host::StandInHost::Text(result).size() <= text.size()) return std::fprintf(stderr, "wrong result\n"), 1;
      host.ReleaseStrings();
    }
    host.FreeInput(value);
    first[k] = runs[0];
    std::sort(runs.begin() + 1, runs.end());
    repeated[k] = runs[3];
    std::printf("Zed_CRConvert LF -> CR LF, %3zu MiB: first call %7.3f s (%6.1f MB/s), repeated %7.3f s (%6.1f MB/s)\n",
                mib[k], first[k], static_cast<double>(text.size()) / 1e6 / first[k], repeated[k],
                static_cast<double>(text.size()) / 1e6 / repeated[k]);
  }
  std::printf("ratio 64 MiB / 16 MiB: first calls %.2f, repeated calls %.2f (linear: 4, quadratic: 16)\n",
              first[0] / first[1], repeated[0] / repeated[1]);
  return 0;
}
