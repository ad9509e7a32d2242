// A progress line on standard error for long batches.
#pragma once

#include <windows.h>

#include <cstdio>
#include <io.h>
#include <string>

namespace zedhost {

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

}  // namespace zedhost
