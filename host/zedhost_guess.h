// guess: what each file is, and every detection answer of the plug-in for it, with its line
// ends. Text the plug-in cannot read (UTF-8, UTF-16 and UTF-32, binary) is named as such, and
// pure 7-bit ASCII as readable as any of the three encodings, before the plug-in's answers.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "host/zedhost_common.h"

namespace zedhost {

enum class Kind { kJapanese, kAscii, kEmpty, kForeign, kBinary };
struct Sniff {
  Kind kind = Kind::kJapanese;  // kJapanese: one of the three, or bytes nothing else explains
  const char* name = "";        // "UTF-8", "UTF-16LE", "binary", ...
  const char* state = "";       // "unreadable", "any", "empty"
  const char* note = "";
};
Sniff SniffText(std::string_view text);

// The key to the fields of a guess line, for --help and help guess.
extern const char kGuessKey[];

int RunGuess(StandInHost& host, bool json, const std::vector<std::string>& args);

}  // namespace zedhost
