/*
 * Carries messages and results to the standard streams, and wraps a plug-in input so that a change
 * to it can be noticed. Print and Warn both go through WriteStream; a failed Print sets a flag
 * that is not cleared again, which FinishOutput reports. GuardedInput records the size and
 * checksum of a text before the host makes its copy, and Intact compares them with what View reads
 * back.
 */
#include "host/zedhost_common.h"

#include <windows.h>

#include <cstring>

namespace zedhost {
namespace {

bool g_output_failed = false;

// Writes UTF-8 text to a standard stream: as wide characters when it is a console (whose code
// page may not be UTF-8), else as the bytes themselves.
bool WriteStream(FILE* stream, DWORD handle_id, const std::string& text) {
  HANDLE handle = GetStdHandle(handle_id);
  DWORD mode;
  if (handle != INVALID_HANDLE_VALUE && handle != nullptr && GetConsoleMode(handle, &mode)) {
    // WriteConsoleW bypasses the stdio buffer, so text already buffered must go out first to keep
    // the order.
    std::fflush(stream);
    const std::wstring wide = Wide(text);
    DWORD written = 0;
    return WriteConsoleW(handle, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr) != 0;
  }
  return std::fwrite(text.data(), 1, text.size(), stream) == text.size();
}

uint64_t Checksum(std::string_view text) {  // FNV-1a
  uint64_t h = 14695981039346656037ull;
  for (unsigned char c : text) h = (h ^ c) * 1099511628211ull;
  return h;
}

}  // namespace

void Warn(const std::string& message) {
  std::fflush(stdout);
  WriteStream(stderr, STD_ERROR_HANDLE, "zedhost: " + message + "\n");
  std::fflush(stderr);
}

int Fail(const std::string& message) {
  Warn(message);
  return kFailed;
}

int Usage(const std::string& message) {
  Warn(message);
  return kUsageError;
}

void Print(const std::string& text) {
  if (!WriteStream(stdout, STD_OUTPUT_HANDLE, text)) g_output_failed = true;
}

bool FinishOutput() {
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) g_output_failed = true;
  return !g_output_failed;
}

std::string_view View(zed::HostString value) {
  if (value == nullptr) return {};
  const auto* record = reinterpret_cast<const uint8_t*>(value);
  const uint8_t* p;
  uint32_t length;
  // The record holds a pointer and a byte count, and the text starts one byte after the pointer.
  // Copying 4 bytes fills p only where pointers have 32 bits.
  std::memcpy(&p, record + zed::kRecordTextOffset, 4);
  std::memcpy(&length, record + zed::kRecordLengthOffset, 4);
  return {reinterpret_cast<const char*>(p + 1), length};
}

GuardedInput::GuardedInput(StandInHost& host, std::string_view text)
    : host_(host), size_(text.size()), sum_(Checksum(text)), value_(host.MakeInput(text)) {}

zed::HostString GuardedInput::CallString(const Method& method, const std::vector<int32_t>& words) {
  return reinterpret_cast<zed::HostString>(static_cast<uintptr_t>(host_.CallWord(method, value_, words)));
}

// Check made() first: with a null value_ the view is empty, so a non-empty text gives false here.
bool GuardedInput::Intact() const {
  const std::string_view now = View(value_);
  return now.size() == size_ && Checksum(now) == sum_;
}

std::string SizeText(uint64_t bytes) {
  char text[64];
  std::snprintf(text, sizeof text, "%llu bytes (%.1f MiB)", static_cast<unsigned long long>(bytes),
                static_cast<double>(bytes) / (1024.0 * 1024.0));
  return text;
}

std::string NoMemoryFor(const std::string& what, size_t size) {
  return "out of memory: no room to pass " + what + ", " + SizeText(size) + ", to the plug-in";
}

}  // namespace zedhost
