// Loads a private copy of the built zedtext.dll for each test, so that every test starts from a
// freshly loaded module (no callback looked up yet), as the host would see it.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <string_view>
#include <vector>

#include "host/stand_in_host.h"

namespace zed::testing {

// The declarations the plug-in registers, in order: all eleven, with their exact texts.
inline const std::vector<std::string> kDeclarations = {
    "Zed_CRConvert(Value as String, After As Integer) as String",
    "Zed_AsciiToKanji(Value as String) as String",
    "Zed_KanjiToAscii(Value as String) as String",
    "Zed_KanaToKanji(Value as String) as String",
    "Zed_KCCheckEx(Value as String, HkanaSJIS as Boolean, HkanaEUC as Boolean, priorityEUC as Boolean ) as Integer",
    "Zed_KCCheck(Value as String) as Integer",
    "Zed_KCConvert(Value as String, Before as Integer, After as Integer) as String",
    "Zed_BASE64Encode(Value as String) as String",
    "Zed_BASE64Decode(Value as String) as String",
    "Zed_URLEncode(Value as String) as String",
    "Zed_URLDecode(Value as String) as String",
};

inline std::string FreshPluginCopy() {
  static std::atomic<int> counter{0};
  char temp[MAX_PATH];
  GetTempPathA(MAX_PATH, temp);
  const std::string copy = std::string(temp) + "zedtext-test-" + std::to_string(GetCurrentProcessId()) + "-" +
                           std::to_string(counter++) + ".dll";
  if (!CopyFileA(host::DefaultPluginPath().c_str(), copy.c_str(), FALSE)) return {};
  return copy;
}

class PluginTest : public ::testing::Test {
 protected:
  // Loads the plug-in into a host whose resolver knows `callbacks`.
  void Load(host::Callbacks callbacks = {}) {
    host_ = std::make_unique<host::StandInHost>(callbacks);
    path_ = FreshPluginCopy();
    ASSERT_FALSE(path_.empty()) << "cannot copy " << host::DefaultPluginPath();
    std::string error;
    ASSERT_TRUE(host_->Load(path_, &error)) << error;
  }
  void TearDown() override {
    host_.reset();
    if (!path_.empty()) DeleteFileA(path_.c_str());
  }

  const host::Method& M(std::string_view name) {
    const host::Method* m = host_->Find(name);
    EXPECT_NE(m, nullptr) << name << " is not registered";
    static host::Method none;
    return m != nullptr ? *m : none;
  }
  // Calls NAME on a guarded copy of `input`, checking the input was left untouched.
  host::CallResult Call(std::string_view name, std::string_view input, std::vector<int32_t> words = {}) {
    bool intact = false;
    host::CallResult r = host_->CallOn(M(name), input, words, &intact);
    EXPECT_TRUE(intact) << name << " wrote to its input";
    return r;
  }
  std::string Bytes(std::string_view name, std::string_view input, std::vector<int32_t> words = {}) {
    host::CallResult r = Call(name, input, std::move(words));
    EXPECT_FALSE(r.is_null) << name << " returned a null string";
    return r.bytes;
  }
  size_t Count(host::Event::Kind kind, std::string_view name = {}) const {
    size_t n = 0;
    for (const host::Event& e : host_->events()) n += e.kind == kind && (name.empty() || e.name == name);
    return n;
  }

  std::unique_ptr<host::StandInHost> host_;
  std::string path_;
};

}  // namespace zed::testing
