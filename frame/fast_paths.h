// Every fast path has a plain twin: the loop that handles one unit at a time, which is the
// reference for what the bytes must be. Tests and fuzzers switch the fast paths off to hold
// them to their twins; the shipped plug-in always runs with them on.
#pragma once

namespace zed {

bool FastPathsEnabled() noexcept;
void SetFastPathsForTesting(bool enabled) noexcept;

}  // namespace zed
