#include "frame/bridge.h"

#include <atomic>
#include <cstdint>
#include <cstring>

#include "frame/system_heap.h"

namespace zed {
namespace {

// Module-wide state, all null at load. Each callback's address is asked for by name at its first
// use and kept once found, until a new resolver comes; a null answer is not kept, so the next use asks again. Two threads
// that look up the same name at once both store the one answer the resolver gives: the slots are
// plain 32-bit loads and stores on x86, made atomic only so that C++ sees no data race.
std::atomic<HostResolver> g_resolver{nullptr};

struct CallbackSlot {
  const char* name;
  std::atomic<void*> address{nullptr};
};
CallbackSlot g_register_method{"PluginRegisterMethod"};
CallbackSlot g_build_string{"REALBuildString"};
CallbackSlot g_get_cstring{"StringGetCString"};

template <class Fn>
Fn Lookup(CallbackSlot& slot) noexcept {
  void* address = slot.address.load(std::memory_order_acquire);
  if (address == nullptr) {
    HostResolver resolver = g_resolver.load(std::memory_order_acquire);
    if (resolver == nullptr) return nullptr;
    address = resolver(slot.name);
    slot.address.store(address, std::memory_order_release);
  }
  return reinterpret_cast<Fn>(address);
}

// The text of a null handle.
constexpr uint8_t kNoText = 0;

constinit SystemHeap g_system_heap;
std::atomic<Heap*> g_test_heap{nullptr};

}  // namespace

ByteView TextView(HostString value) noexcept {
  if (value == nullptr) return ByteView(&kNoText, 0);
  const auto* record = reinterpret_cast<const uint8_t*>(value);
  const uint8_t* p;
  uint32_t length;
  std::memcpy(&p, record + kRecordTextOffset, sizeof p);
  std::memcpy(&length, record + kRecordLengthOffset, sizeof length);
  return ByteView(p + 1, length);
}

HostString BuildResult(WorkBuffer& out, uint32_t count) noexcept {
  auto build = Lookup<BuildStringFn>(g_build_string);
  HostString result = build != nullptr ? build(out.Data(), count) : nullptr;
  out.Release();
  return result;
}

HostString CopyText(HostString value) noexcept {
  const ByteView view = TextView(value);
  auto get_text = Lookup<GetCStringFn>(g_get_cstring);
  const void* text = get_text != nullptr ? get_text(value) : nullptr;
  // Without the host's pointer the view's own serves, so the copy still holds the input; a
  // missing pointer never goes to the host with a count above 0.
  if (text == nullptr && !view.empty()) text = view.data();
  auto build = Lookup<BuildStringFn>(g_build_string);
  return build != nullptr ? build(text, static_cast<uint32_t>(view.size())) : nullptr;
}

Heap& FrameHeap() noexcept {
  Heap* heap = g_test_heap.load(std::memory_order_acquire);
  return heap != nullptr ? *heap : g_system_heap;
}

void SetHeapForTesting(Heap* heap) noexcept { g_test_heap.store(heap, std::memory_order_release); }

bool HeapIsForTesting() noexcept { return g_test_heap.load(std::memory_order_acquire) != nullptr; }

void SetResolver(HostResolver resolver) noexcept {
  g_resolver.store(resolver, std::memory_order_release);
  // The callbacks found through an earlier resolver belong to that host: each is asked for
  // again, of the new one, at its next use.
  for (CallbackSlot* slot : {&g_register_method, &g_build_string, &g_get_cstring})
    slot->address.store(nullptr, std::memory_order_release);
}

void RegisterMethod(const MethodDefinition* method) noexcept {
  if (auto register_method = Lookup<PluginRegisterMethodFn>(g_register_method)) register_method(method);
}

}  // namespace zed
