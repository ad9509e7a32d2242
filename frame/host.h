// What passes between the host and the plug-in. Every call either way is cdecl on 32-bit x86:
// each argument and each result is one 32-bit word.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zed {

// A host-owned string record, or null for an empty string. The plug-in reads two of its four
// words: at offset 4 a pointer p whose text starts at p + 1, at offset 12 the length in bytes.
struct HostStringRecord;
using HostString = HostStringRecord*;

inline constexpr size_t kRecordTextOffset = 4;
inline constexpr size_t kRecordLengthOffset = 12;
inline constexpr size_t kRecordSize = 16;

// One registered method: its address, a setter (always null) and its BASIC declaration.
struct MethodDefinition {
  const void* function;
  const void* setter;
  const char* declaration;
};

using HostResolver = void*(__cdecl*)(const char* name);
using RegisterPluginVersionFn = void(__cdecl*)(int32_t version);
using PluginRegisterMethodFn = void(__cdecl*)(const MethodDefinition* method);
using BuildStringFn = HostString(__cdecl*)(const void* bytes, uint32_t count);
using GetCStringFn = const char*(__cdecl*)(HostString value);

inline constexpr int32_t kPluginVersion = 5;

// Marks every function the host calls: the entry point and each registered method (and the
// DLL's own entry, which the system calls). A 32-bit Windows caller promises its callee a stack
// aligned to 4 bytes only, so such a function realigns the stack to 16 bytes on entry; all the
// code it calls may then assume the 16 bytes the compiler keeps from there on, and the SSE
// loops inside keep every register for their work.
#if defined(__i386__)
#define ZED_HOST_ENTRY __attribute__((force_align_arg_pointer))
#else
#define ZED_HOST_ENTRY
#endif

}  // namespace zed

extern "C" ZED_HOST_ENTRY void __cdecl REALPluginMain(zed::HostResolver resolver);
