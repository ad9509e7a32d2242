// help NAME: a registered function's declaration and one line per argument.
#pragma once

#include "host/zedhost_common.h"

namespace zedhost {

int PrintHelp(const Method& method);

}  // namespace zedhost
