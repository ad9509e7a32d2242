// What every part of zedhost shares: the exit statuses, messages and text on the standard
// streams (UTF-8, or wide characters on a Windows console), names in UTF-8 and UTF-16, and a
// guarded input that the plug-in is called on.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "host/stand_in_host.h"

namespace zedhost {

using zed::host::ArgType;
using zed::host::CallResult;
using zed::host::Method;
using zed::host::StandInHost;

constexpr int kFailed = 1;       // a file or a call failed
constexpr int kUsageError = 2;   // bad use: nothing was tried
constexpr int kInterrupted = 130;  // Ctrl-C, as a shell reports SIGINT

// "zedhost: MESSAGE" on standard error; Fail returns kFailed and Usage kUsageError.
int Fail(const std::string& message);
int Usage(const std::string& message);
void Warn(const std::string& message);

// Text (UTF-8) on standard output: bytes to a file or pipe, wide characters to a console.
// A failed write is remembered; FinishOutput flushes and returns false if anything failed.
void Print(const std::string& text);
bool FinishOutput();

using zed::host::Utf8;
using zed::host::Wide;

// The bytes of a string record, without a copy; empty for null.
std::string_view View(zed::HostString value);

// A text as the host would pass it, ending at an inaccessible page and read-only, so that the
// plug-in cannot read past its end or write to it unnoticed. One copy serves any number of calls.
// It keeps a checksum of the text, not the text, so the caller may free its own copy at once.
class GuardedInput {
 public:
  GuardedInput(StandInHost& host, std::string_view text);
  ~GuardedInput() { host_.FreeInput(value_); }
  GuardedInput(const GuardedInput&) = delete;
  GuardedInput& operator=(const GuardedInput&) = delete;

  // False when there was no memory for the copy.
  bool made() const { return value_ != nullptr; }
  zed::HostString value() const { return value_; }
  std::string_view text() const { return View(value_); }
  CallResult Call(const Method& method, const std::vector<int32_t>& words) { return host_.Call(method, value_, words); }
  // The returned word only, with no copy of the result: see View.
  zed::HostString CallString(const Method& method, const std::vector<int32_t>& words);
  bool Intact() const;

 private:
  StandInHost& host_;
  size_t size_;
  uint64_t sum_;
  zed::HostString value_;
};

std::string NoMemoryFor(const std::string& what, size_t size);
// "12345 bytes (11.8 MiB)"
std::string SizeText(uint64_t bytes);

}  // namespace zedhost
