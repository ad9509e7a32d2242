// --version: the version resources of zedhost and of the DLL.
#pragma once

#include <string>

namespace zedhost {

// Prints one line for zedhost.exe and one for `plugin`; returns the exit status.
int PrintVersions(const std::string& plugin);

}  // namespace zedhost
