// The string bridge: how a method reads its input and hands back its result, and the host
// callbacks behind that.
#pragma once

#include <cstdint>
#include <span>

#include "frame/bytes.h"
#include "frame/host.h"
#include "frame/work_buffer.h"

namespace zed {

// The input's bytes as the record gives them; a null handle reads as empty text.
ByteView TextView(HostString value) noexcept;

// Hands the first `count` bytes of `out` to the host as a new string, then frees the buffer.
// Null when the host has no "REALBuildString".
HostString BuildResult(WorkBuffer& out, uint32_t count) noexcept;

// A new string with the same bytes as `value`.
HostString CopyText(HostString value) noexcept;

// The heap every work buffer of the plug-in draws on.
Heap& FrameHeap() noexcept;
// Tests put a recording or failing heap in its place; null restores the shipped one.
void SetHeapForTesting(Heap* heap) noexcept;
bool HeapIsForTesting() noexcept;

// Keeps the host's resolver for every later lookup of a callback, and forgets the callbacks
// found through the one before.
void SetResolver(HostResolver resolver) noexcept;

// Registers one record through "PluginRegisterMethod" (looked up on first use).
void RegisterMethod(const MethodDefinition* method) noexcept;

// The records the plug-in registers, in order.
std::span<const MethodDefinition> Methods() noexcept;

}  // namespace zed
