#include "host/zedhost_common.h"

namespace zedhost {

int Fail(const std::string& message) {
  std::fflush(stdout);
  std::fprintf(stderr, "zedhost: %s\n", message.c_str());
  return kUsageError;
}

void Warn(const std::string& message) {
  std::fflush(stdout);
  std::fprintf(stderr, "zedhost: %s\n", message.c_str());
}


std::string NoMemoryFor(const std::string& what, size_t size) {
  return "not enough memory to pass " + what + " (" + std::to_string(size) + " bytes) to the plug-in";
}

}  // namespace zedhost
