// The frame through the real DLL: loading, registration, callback lookups and the string bridge.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/plugin_fixture.h"
#include "tests/support/run.h"

namespace zed::testing {
namespace {

using host::Event;

class Frame : public PluginTest {};

TEST_F(Frame, DeclaresVersion5ThenRegistersTheTableInOrder) {
  Load();
  const std::vector<Event> events = host_->events();
  ASSERT_GE(events.size(), 3u);
  EXPECT_EQ(events[0].kind, Event::kLookup);
  EXPECT_EQ(events[0].name, "RegisterPluginVersion");
  EXPECT_EQ(events[1].kind, Event::kVersion);
  EXPECT_EQ(events[1].value, 5);
  EXPECT_EQ(events[2].kind, Event::kLookup);
  EXPECT_EQ(events[2].name, "PluginRegisterMethod");
  std::vector<std::string> registered;
  for (size_t i = 3; i < events.size(); ++i) {
    EXPECT_EQ(events[i].kind, Event::kRegister) << "event " << i;
  }
  const auto& methods = host_->methods();
  for (const host::Method& m : methods) {
    registered.push_back(m.copy.declaration);
    EXPECT_EQ(m.copy.setter, nullptr) << m.declaration;
    EXPECT_NE(m.copy.function, nullptr) << m.declaration;
    EXPECT_TRUE(m.parsed) << m.declaration;
  }
  EXPECT_EQ(registered, kDeclarations);
  // Nothing else was looked up during loading: the string callbacks wait for their first use.
  EXPECT_EQ(Count(Event::kLookup), 2u);
}

TEST_F(Frame, RecordsStayValidAndUnchangedWhileLoaded) {
  Load();
  Bytes("Zed_CRConvert", "a\nb", {1});
  for (const host::Method& m : host_->methods()) {
    EXPECT_EQ(m.record->function, m.copy.function);
    EXPECT_EQ(m.record->setter, nullptr);
    EXPECT_STREQ(m.record->declaration, m.declaration.c_str());
  }
}

TEST_F(Frame, WithoutPluginRegisterMethodItIsAskedForEachRecord) {
  Load({.register_method = false});
  EXPECT_EQ(Count(Event::kLookup, "PluginRegisterMethod"), kDeclarations.size());
  EXPECT_EQ(Count(Event::kRegister), 0u);
  EXPECT_TRUE(host_->methods().empty());
}

TEST_F(Frame, WithoutRegisterPluginVersionRegistrationGoesOn) {
  Load({.register_version = false});
  EXPECT_EQ(Count(Event::kLookup, "RegisterPluginVersion"), 1u);
  EXPECT_EQ(Count(Event::kVersion), 0u);
  EXPECT_EQ(host_->methods().size(), kDeclarations.size());
  EXPECT_EQ(Bytes("Zed_CRConvert", "a\r\nb", {2}), "a\nb");
}

TEST_F(Frame, WithoutREALBuildStringEveryResultIsNullAndTheLookupIsRepeated) {
  Load({.build_string = false});
  for (int32_t after : {0, 1, 2, 3, -1}) {
    for (const char* input : {"", "x", "a\r\nb"}) {
      host::CallResult r = Call("Zed_CRConvert", input, {after});
      EXPECT_TRUE(r.is_null) << after << " " << input;
    }
  }
  EXPECT_EQ(Count(Event::kLookup, "REALBuildString"), 15u);  // a null answer is not kept
}

TEST_F(Frame, CallbacksAreLookedUpOnceAndKept) {
  Load();
  for (int i = 0; i < 5; ++i) {
    Bytes("Zed_CRConvert", "a\nb", {1});
    Bytes("Zed_CRConvert", "a\nb", {7});
  }
  EXPECT_EQ(Count(Event::kLookup, "REALBuildString"), 1u);
  EXPECT_EQ(Count(Event::kLookup, "StringGetCString"), 1u);
}

TEST_F(Frame, NullValueReadsAsEmptyText) {
  Load();
  for (int32_t after : {0, 1, 2}) {
    host_->ClearEvents();
    host::CallResult r = host_->Call(M("Zed_CRConvert"), nullptr, {after});
    EXPECT_FALSE(r.is_null);
    EXPECT_EQ(r.bytes, "");
    // The empty result is built from no storage at all.
    const auto events = host_->events();
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back().kind, Event::kBuildString);
    EXPECT_EQ(events.back().value, 0);
    EXPECT_EQ(events.back().pointer, nullptr);
  }
}

TEST_F(Frame, CopyTextOfNullPassesTheNullHandleOn) {
  Load();
  host_->Call(M("Zed_CRConvert"), nullptr, {5});  // looks both callbacks up first
  host_->ClearEvents();
  host::CallResult r = host_->Call(M("Zed_CRConvert"), nullptr, {5});
  EXPECT_FALSE(r.is_null);
  EXPECT_EQ(r.bytes, "");
  const auto events = host_->events();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].kind, Event::kGetCString);
  EXPECT_EQ(events[0].pointer, nullptr);
  EXPECT_EQ(events[1].kind, Event::kBuildString);
  EXPECT_EQ(events[1].value, 0);
}

TEST_F(Frame, CopyTextUsesTheHostsPointer) {
  Load();
  HostString value = host_->MakeInput("a\rb");
  host_->ClearEvents();
  host::CallResult r = host_->Call(M("Zed_CRConvert"), value, {3});
  EXPECT_EQ(r.bytes, "a\rb");
  const auto events = host_->events();
  ASSERT_GE(events.size(), 2u);
  const Event& build = events.back();
  EXPECT_EQ(build.kind, Event::kBuildString);
  EXPECT_EQ(build.pointer, host::StandInHost::GetCString(value));
  EXPECT_EQ(build.value, 3);
  host_->FreeInput(value);
}

TEST_F(Frame, CopyTextWithoutStringGetCStringStillCopiesTheInput) {
  Load({.get_cstring = false});
  EXPECT_EQ(Bytes("Zed_CRConvert", "a\r\nb\n", {3}), "a\r\nb\n");
  EXPECT_EQ(Bytes("Zed_CRConvert", "", {3}), "");
}

TEST_F(Frame, InputsEndAtAnInaccessiblePage) {
  Load();
  HostString value = host_->MakeInput("abc");
  const char* text = host::StandInHost::GetCString(value);
  MEMORY_BASIC_INFORMATION info;
  ASSERT_NE(VirtualQuery(text + 3, &info, sizeof info), 0u);
  EXPECT_EQ(info.Protect, static_cast<DWORD>(PAGE_NOACCESS));
  ASSERT_NE(VirtualQuery(text, &info, sizeof info), 0u);
  EXPECT_EQ(info.Protect, static_cast<DWORD>(PAGE_READONLY));
  host_->FreeInput(value);
}

}  // namespace
}  // namespace zed::testing

namespace zed::testing {
namespace {

// The stand-in host really calls with the stack it is set to: a probe called the way every
// method is called sees its stack pointer `below` bytes under a 16-byte boundary at the call
// (four more below that on entry, for the return address), on this thread and on new ones.
TEST(StandInHost, CallsWithTheStackMisalignedAsSet) {
  const bool saved_threads = host::CallsOnNewThreads();
  for (bool new_threads : {false, true}) {
    host::SetCallsOnNewThreads(new_threads);
    for (uint32_t below : {0u, 4u, 8u, 12u}) {
      const uint32_t words[3] = {1, 2, 3};
      const uint32_t esp = host::CallWithStack(reinterpret_cast<const void*>(&host::zed_stack_probe), words, 3, below);
      EXPECT_EQ((esp + 4 + below) % 16, 0u) << "below " << below << (new_threads ? " on a new thread" : "");
    }
  }
  host::SetCallsOnNewThreads(saved_threads);
}

// A second host's resolver, with callbacks of its own that count their calls.
struct SecondHost {
  static inline std::vector<std::string> asked;
  static inline int versions = 0, registrations = 0, builds = 0, texts = 0;

  static void __cdecl Version(int32_t) { ++versions; }
  static void __cdecl Register(const MethodDefinition*) { ++registrations; }
  static HostString __cdecl Build(const void* bytes, uint32_t count) {
    ++builds;
    return host::StandInHost::BuildString(bytes, count);
  }
  static const char* __cdecl Text(HostString value) {
    ++texts;
    return host::StandInHost::GetCString(value);
  }
  static void* __cdecl Resolve(const char* name) {
    asked.emplace_back(name);
    const std::string n = name;
    if (n == "RegisterPluginVersion") return reinterpret_cast<void*>(&Version);
    if (n == "PluginRegisterMethod") return reinterpret_cast<void*>(&Register);
    if (n == "REALBuildString") return reinterpret_cast<void*>(&Build);
    if (n == "StringGetCString") return reinterpret_cast<void*>(&Text);
    return nullptr;
  }
};

TEST_F(Frame, ASecondEntryWithANewResolverReplacesEveryCallback) {
  SecondHost::asked.clear();
  SecondHost::versions = SecondHost::registrations = SecondHost::builds = SecondHost::texts = 0;
  Load();
  Bytes("Zed_CRConvert", "a\nb", {1});  // REALBuildString found through the first resolver
  Bytes("Zed_CRConvert", "a\nb", {7});  // and StringGetCString
  host_->ClearEvents();

  const auto entry = reinterpret_cast<const void*>(GetProcAddress(GetModuleHandleA(path_.c_str()), "REALPluginMain"));
  ASSERT_NE(entry, nullptr);
  const auto resolver = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&SecondHost::Resolve));
  host::CallWithStack(entry, &resolver, 1, host::StackMisalignment());
  EXPECT_EQ(SecondHost::asked, (std::vector<std::string>{"RegisterPluginVersion", "PluginRegisterMethod"}));
  EXPECT_EQ(SecondHost::versions, 1);
  EXPECT_EQ(SecondHost::registrations, 11);

  EXPECT_EQ(Bytes("Zed_CRConvert", "a\nb", {1}), "a\r\nb");
  EXPECT_EQ(Bytes("Zed_CRConvert", "a\nb", {7}), "a\nb");
  EXPECT_EQ(SecondHost::builds, 2);
  EXPECT_EQ(SecondHost::texts, 1);
  EXPECT_EQ(SecondHost::asked.size(), 4u);
  // The first resolver was asked nothing more and the first host registered nothing more. (Its
  // string functions did the second host's work, called from the second host's callbacks.)
  EXPECT_EQ(Count(Event::kLookup), 0u);
  EXPECT_EQ(Count(Event::kVersion), 0u);
  EXPECT_EQ(Count(Event::kRegister), 0u);
}

}  // namespace
}  // namespace zed::testing
