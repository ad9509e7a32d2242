// Times Zed_CRConvert through the DLL on growing inputs. With 1024-byte growth steps a heap that
// reallocated exactly would make the time grow with the square of the size; the ratio of the
// 64 MiB time to the 16 MiB time shows whether it stays linear (4) or not (16).
#include <windows.h>

#include <algorithm>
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

  const std::string line = "The quick brown fox jumps over the lazy dog, 0123456789.\n";
  double times[3] = {};
  const size_t mib[3] = {4, 16, 64};
  for (int k = 0; k < 3; ++k) {
    std::string text;
    while (text.size() < (mib[k] << 20)) text += line;
    text.resize(mib[k] << 20);
    zed::HostString value = host.MakeInput(text);
    std::vector<double> runs;
    for (int r = 0; r < 3; ++r) {
      const double start = Seconds();
      zed::host::CallResult result = host.Call(*method, value, {1});
      runs.push_back(Seconds() - start);
      host.ReleaseStrings();
      if (result.bytes.size() <= text.size()) return std::fprintf(stderr, "wrong result\n"), 1;
    }
    host.FreeInput(value);
    std::sort(runs.begin(), runs.end());
    times[k] = runs[1];
    std::printf("Zed_CRConvert LF -> CR LF, %3zu MiB: %8.3f s  %8.1f MB/s\n", mib[k], times[k],
                static_cast<double>(text.size()) / 1e6 / times[k]);
  }
  std::printf("ratio 64 MiB / 16 MiB: %.2f (linear: 4)\n", times[2] / times[1]);
  return 0;
}
