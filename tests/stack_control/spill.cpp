// Two entry points that hand over to code which assumes a 16-byte aligned stack, for the build
// check: one marked as every function the host calls is marked (it realigns the stack), one not
// (the check must catch it), so that the check is seen to tell them apart.
#include "frame/host.h"

int Inner(int a);

extern "C" ZED_HOST_ENTRY int __cdecl Zed_ControlMarked(int a) { return Inner(a) + 1; }

extern "C" int __cdecl Zed_ControlUnmarked(int a) { return Inner(a) + 1; }
