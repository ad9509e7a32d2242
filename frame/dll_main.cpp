// What the DLL does when it is unloaded: it gives back the one block its heap keeps between
// calls, so a host that loads and unloads the plug-in again and again holds nothing of it. At
// process exit the system takes everything back anyway, so only FreeLibrary is handled.
#include <windows.h>

#include "frame/host.h"
#include "frame/system_heap.h"

extern "C" ZED_HOST_ENTRY BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID reserved) {
  if (reason == DLL_PROCESS_DETACH && reserved == nullptr) zed::SystemHeap::DropKept();
  return TRUE;
}
