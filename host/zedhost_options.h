// zedhost's command line: one table of options drives both the parser and the usage text.
#pragma once

#include <string>
#include <vector>

#include "host/stand_in_host.h"

namespace zedhost {

struct Options {
  std::string plugin = zed::host::DefaultPluginPath();  // beside zedhost.exe, in UTF-8
  std::string in_path, out_path, out_dir;
  bool in_place = false;
  bool json = false;
  bool force = false;
  bool follow_symlinks = false;
  bool help = false;
  bool version = false;
  zed::host::Callbacks callbacks;
  std::vector<std::string> positional;
};

// Parses the arguments after the program's name; on a usage error returns false with `error`
// set to one line.
bool ParseOptions(const std::vector<std::string>& args, Options& options, std::string& error);
// The usage text, options and key included.
std::string UsageText();

}  // namespace zedhost
