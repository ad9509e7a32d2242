// The plug-in never reports an error: when memory runs out, a function returns an empty string
// or, for the URL functions, its input unchanged. zedhost tells those answers apart from real
// results, function by function, so that a failure is never written out as a success.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/zedhost_common.h"

namespace zedhost {

// Whether `result`, the answer of `method` for `input` with `words`, can only be its answer to
// running out of memory (or a null string from the host).
bool IsOutOfMemory(StandInHost& host, GuardedInput& input, const Method& method, const std::vector<int32_t>& words,
                   zed::HostString result);

// Warnings before a call: a code outside its range (the text comes back unchanged), and
// detection asked of a text the plug-in cannot read. `what` names the input.
void WarnBeforeCall(const Method& method, const std::vector<int32_t>& words, std::string_view text,
                    const std::string& what);

}  // namespace zedhost
