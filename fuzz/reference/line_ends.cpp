#include <string>

#include "fuzz/reference/reference.h"

namespace zed::reference {

std::string LineEnds(const std::string& in, int after) {
  const std::string breaks[3] = {"\r", "\r\n", "\n"};
  const std::string& brk = breaks[after];
  std::string out;
  size_t i = 0;
  while (i < in.size()) {
    if (in[i] == '\r' && i + 1 < in.size() && in[i + 1] == '\n') {
      out += brk;  // CR LF is one break
      i += 2;
    } else if (in[i] == '\r' || in[i] == '\n') {
      out += brk;  // a lone CR, or an LF that no CR opened
      i += 1;
    } else {
      out += in[i];
      i += 1;
    }
  }
  return out;
}

}  // namespace zed::reference
