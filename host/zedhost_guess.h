// guess: every detection answer of the plug-in for each file, and its line ends.
#pragma once

#include <string>
#include <vector>

#include "host/zedhost_common.h"

namespace zedhost {

int RunGuess(StandInHost& host, bool json, const std::vector<std::string>& args);

}  // namespace zedhost
