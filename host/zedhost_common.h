// What every part of zedhost shares: the exit statuses, messages on standard error, and a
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

constexpr int kFileFailed = 1;
constexpr int kUsageError = 2;

// Prints "zedhost: MESSAGE" on standard error and returns kUsageError.
int Fail(const std::string& message);
// Prints "zedhost: MESSAGE" on standard error.
void Warn(const std::string& message);

// A text as the host would pass it, ending at an inaccessible page and read-only, so that the
// plug-in cannot read past its end or write to it unnoticed. One copy serves any number of calls.
class GuardedInput {
 public:
  GuardedInput(StandInHost& host, std::string_view text) : host_(host), text_(text), value_(host.MakeInput(text)) {}
  ~GuardedInput() { host_.FreeInput(value_); }
  GuardedInput(const GuardedInput&) = delete;
  GuardedInput& operator=(const GuardedInput&) = delete;

  // False when there was no memory for the copy.
  bool made() const { return value_ != nullptr; }
  CallResult Call(const Method& method, const std::vector<int32_t>& words) { return host_.Call(method, value_, words); }
  bool Intact() const { return host_.InputIntact(value_, text_); }

 private:
  StandInHost& host_;
  std::string_view text_;
  zed::HostString value_;
};


std::string NoMemoryFor(const std::string& what, size_t size);

}  // namespace zedhost
