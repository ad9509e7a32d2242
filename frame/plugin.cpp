// The plug-in's entry point, its registered methods and the table that registers them. Each
// method only adapts a byte function to the host: it reads its input, runs the function into a
// work buffer and hands the buffer back as the result.
#include <cstdint>
#include <span>

#include "frame/bridge.h"
#include "frame/host.h"
#include "frame/work_buffer.h"
#include "lineend/line_ends.h"

namespace zed {
namespace {

// A failed resize gives an empty string.
HostString Finish(WorkBuffer& out, bool ok) noexcept { return BuildResult(out, ok ? out.Size() : 0); }

HostString __cdecl Zed_CRConvert(HostString value, int32_t after) noexcept {
  if (after < 0 || after > 2) return CopyText(value);
  WorkBuffer out(FrameHeap());
  const bool ok = ConvertLineEnds(TextView(value), static_cast<LineBreakStyle>(after), out);
  return Finish(out, ok);
}

// Registered in this order.
const MethodDefinition kMethodTable[] = {
    {reinterpret_cast<const void*>(&Zed_CRConvert), nullptr,
     "Zed_CRConvert(Value as String, After As Integer) as String"},
};

}  // namespace

std::span<const MethodDefinition> MethodTable() noexcept { return kMethodTable; }

}  // namespace zed

extern "C" void __cdecl REALPluginMain(zed::HostResolver resolver) {
  zed::SetResolver(resolver);
  // Looked up, called at once and not kept.
  if (resolver != nullptr) {
    if (auto declare = reinterpret_cast<zed::RegisterPluginVersionFn>(resolver("RegisterPluginVersion")))
      declare(zed::kPluginVersion);
  }
  for (const zed::MethodDefinition& method : zed::MethodTable()) zed::RegisterMethod(&method);
}
