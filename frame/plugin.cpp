// The plug-in's entry point, its registered methods and the table that registers them. Each
// method only adapts a byte function to the host: it reads its input, runs the function into a
// work buffer and hands the buffer back as the result.
#include <cstdint>
#include <span>

#include "frame/bridge.h"
#include "frame/first_block_heap.h"
#include "frame/host.h"
#include "frame/work_buffer.h"
#include "kanji/detect.h"
#include "kanji/dispatch.h"
#include "lineend/line_ends.h"
#include "transfer/base64.h"
#include "transfer/url.h"
#include "width/width.h"

namespace zed {
namespace {

// The heap of one call: its work buffer's first block lives in this call's stack frame, so a
// call on a short string allocates nothing but its result. A test heap in place sees every
// block itself.
class CallHeap {
 public:
  Heap& heap() noexcept { return HeapIsForTesting() ? FrameHeap() : first_; }

 private:
  FirstBlockHeap first_{FrameHeap()};
};

// A failed resize gives an empty string.
HostString Finish(WorkBuffer& out, bool ok) noexcept { return BuildResult(out, ok ? out.Size() : 0); }

ZED_HOST_ENTRY HostString __cdecl Zed_CRConvert(HostString value, int32_t after) noexcept {
  if (after < 0 || after > 2) return CopyText(value);
  CallHeap heap;
  WorkBuffer out(heap.heap());
  const bool ok = ConvertLineEnds(TextView(value), static_cast<LineBreakStyle>(after), out);
  return Finish(out, ok);
}

using ByteFunction = bool (*)(ByteView, WorkBuffer&);

// Runs `convert` on `text`; a failed resize gives an empty string.
HostString Converted(ByteView text, ByteFunction convert) noexcept {
  CallHeap heap;
  WorkBuffer out(heap.heap());
  const bool ok = convert(text, out);
  return Finish(out, ok);
}

// The same, but a failed resize gives the input back unchanged.
HostString ConvertedOrCopy(HostString value, ByteFunction convert) noexcept {
  CallHeap heap;
  WorkBuffer out(heap.heap());
  if (convert(TextView(value), out)) return BuildResult(out, out.Size());
  out.Release();
  return CopyText(value);
}

ZED_HOST_ENTRY HostString __cdecl Zed_AsciiToKanji(HostString value) noexcept { return Converted(TextView(value), AsciiToKanji); }
ZED_HOST_ENTRY HostString __cdecl Zed_KanjiToAscii(HostString value) noexcept { return Converted(TextView(value), KanjiToAscii); }
ZED_HOST_ENTRY HostString __cdecl Zed_KanaToKanji(HostString value) noexcept { return Converted(TextView(value), KanaToKanji); }

ZED_HOST_ENTRY HostString __cdecl Zed_BASE64Encode(HostString value) noexcept { return Converted(TextView(value), Base64Encode); }
ZED_HOST_ENTRY HostString __cdecl Zed_BASE64Decode(HostString value) noexcept { return Converted(TextView(value), Base64Decode); }
ZED_HOST_ENTRY HostString __cdecl Zed_URLEncode(HostString value) noexcept { return ConvertedOrCopy(value, UrlEncode); }
ZED_HOST_ENTRY HostString __cdecl Zed_URLDecode(HostString value) noexcept { return ConvertedOrCopy(value, UrlDecode); }

// A Boolean is a word of which only the low byte counts.
constexpr bool IsTrue(uint32_t word) { return (word & 0xFF) != 0; }

ZED_HOST_ENTRY int32_t __cdecl Zed_KCCheckEx(HostString value, uint32_t hkana_sjis, uint32_t hkana_euc,
                                             uint32_t priority_euc) noexcept {
  return CheckKanjiCodeEx(TextView(value), IsTrue(hkana_sjis), IsTrue(hkana_euc), IsTrue(priority_euc));
}

ZED_HOST_ENTRY int32_t __cdecl Zed_KCCheck(HostString value) noexcept { return CheckKanjiCode(TextView(value)); }

ZED_HOST_ENTRY HostString __cdecl Zed_KCConvert(HostString value, int32_t before, int32_t after) noexcept {
  const ByteView text = TextView(value);
  // The source is settled first, also when After turns out to be out of range.
  const int32_t source = SettleSource(text, before);
  if (source < 0 || source > 2 || after < 0 || after > 2) return CopyText(value);
  const Converter convert = ConverterTable[source * 3 + after];
  if (convert == nullptr) return CopyText(value);
  return Converted(text, convert);
}

// Registered in this order.
const MethodDefinition MethodTable[] = {
    {reinterpret_cast<const void*>(&Zed_CRConvert), nullptr,
     "Zed_CRConvert(Value as String, After As Integer) as String"},
    {reinterpret_cast<const void*>(&Zed_AsciiToKanji), nullptr, "Zed_AsciiToKanji(Value as String) as String"},
    {reinterpret_cast<const void*>(&Zed_KanjiToAscii), nullptr, "Zed_KanjiToAscii(Value as String) as String"},
    {reinterpret_cast<const void*>(&Zed_KanaToKanji), nullptr, "Zed_KanaToKanji(Value as String) as String"},
    {reinterpret_cast<const void*>(&Zed_KCCheckEx), nullptr,
     "Zed_KCCheckEx(Value as String, HkanaSJIS as Boolean, HkanaEUC as Boolean, priorityEUC as Boolean ) as Integer"},
    {reinterpret_cast<const void*>(&Zed_KCCheck), nullptr, "Zed_KCCheck(Value as String) as Integer"},
    {reinterpret_cast<const void*>(&Zed_KCConvert), nullptr,
     "Zed_KCConvert(Value as String, Before as Integer, After as Integer) as String"},
    {reinterpret_cast<const void*>(&Zed_BASE64Encode), nullptr, "Zed_BASE64Encode(Value as String) as String"},
    {reinterpret_cast<const void*>(&Zed_BASE64Decode), nullptr, "Zed_BASE64Decode(Value as String) as String"},
    {reinterpret_cast<const void*>(&Zed_URLEncode), nullptr, "Zed_URLEncode(Value as String) as String"},
    {reinterpret_cast<const void*>(&Zed_URLDecode), nullptr, "Zed_URLDecode(Value as String) as String"},
};

}  // namespace

std::span<const MethodDefinition> Methods() noexcept { return MethodTable; }

}  // namespace zed

extern "C" ZED_HOST_ENTRY void __cdecl REALPluginMain(zed::HostResolver resolver) {
  zed::SetResolver(resolver);
  // Looked up, called at once and not kept.
  if (resolver != nullptr) {
    if (auto declare = reinterpret_cast<zed::RegisterPluginVersionFn>(resolver("RegisterPluginVersion")))
      declare(zed::kPluginVersion);
  }
  for (const zed::MethodDefinition& method : zed::Methods()) zed::RegisterMethod(&method);
}
