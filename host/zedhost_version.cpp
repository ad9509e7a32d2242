#include "host/zedhost_version.h"

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string_view>

#include "host/zedhost_common.h"
#include "host/zedhost_files.h"

namespace zedhost {
namespace {

struct VersionStrings {
  std::string file_version, product_version, product_name, description;
};

uint16_t Word(const uint8_t* data, size_t at) { return static_cast<uint16_t>(data[at] | data[at + 1] << 8); }
size_t Align4(size_t at) { return (at + 3) & ~size_t{3}; }

// One node of a VS_VERSIONINFO tree, read from `data` below `limit`: a length, a value
// length and a type (three 16-bit words), a NUL-terminated UTF-16 key, padding to 32 bits, the
// value, padding, then the children up to the node's length. Nothing outside [at, end) is read.
struct VersionNode {
  size_t end = 0;
  std::u16string key;
  size_t value = 0;     // where the value begins
  size_t children = 0;  // where the first child begins
};

bool ReadVersionNode(const uint8_t* data, size_t limit, size_t at, VersionNode& node) {
  if (at + 6 > limit) return false;
  const size_t length = Word(data, at);
  const size_t value_length = Word(data, at + 2);
  const bool text = Word(data, at + 4) == 1;
  if (length < 6 || at + length > limit) return false;
  node.end = at + length;
  node.key.clear();
  size_t p = at + 6;
  for (; p + 2 <= node.end; p += 2) {
    const char16_t c = Word(data, p);
    if (c == 0) break;
    node.key.push_back(c);
  }
  node.value = std::min(Align4(p + 2), node.end);
  node.children = std::min(Align4(node.value + (text ? value_length * 2 : value_length)), node.end);
  return true;
}

std::string Narrow(std::u16string_view text) {
  std::string out;
  for (char16_t c : text) out.push_back(c < 0x80 ? static_cast<char>(c) : '?');
  return out;
}

// The four strings of the first string table, from the version resource of `module` (null for
// this program). False when there is none.
bool ReadVersionStrings(HMODULE module, VersionStrings& strings) {
  HRSRC resource = FindResourceA(module, MAKEINTRESOURCEA(1), MAKEINTRESOURCEA(16));  // RT_VERSION
  if (resource == nullptr) return false;
  const DWORD size = SizeofResource(module, resource);
  HGLOBAL loaded = LoadResource(module, resource);
  const auto* data = loaded != nullptr ? static_cast<const uint8_t*>(LockResource(loaded)) : nullptr;
  if (data == nullptr) return false;
  VersionNode root, file_info, table, entry;
  if (!ReadVersionNode(data, size, 0, root) || root.key != u"VS_VERSION_INFO") return false;
  bool found = false;
  for (size_t a = root.children; ReadVersionNode(data, root.end, a, file_info) && !found; a = Align4(file_info.end)) {
    if (file_info.key != u"StringFileInfo") continue;
    if (!ReadVersionNode(data, file_info.end, file_info.children, table)) break;
    for (size_t b = table.children; ReadVersionNode(data, table.end, b, entry); b = Align4(entry.end)) {
      std::u16string value;
      for (size_t p = entry.value; p + 2 <= entry.end && Word(data, p) != 0; p += 2) value.push_back(Word(data, p));
      const std::string v = Narrow(value);
      if (entry.key == u"FileVersion") strings.file_version = v;
      else if (entry.key == u"ProductVersion") strings.product_version = v;
      else if (entry.key == u"ProductName") strings.product_name = v;
      else if (entry.key == u"FileDescription") strings.description = v;
    }
    found = true;
  }
  return found;
}

std::string VersionLine(const std::string& name, const VersionStrings& v) {
  return name + ": FileVersion " + v.file_version + ", ProductVersion " + v.product_version + ", ProductName " +
         v.product_name + ", FileDescription " + v.description;
}


}  // namespace

int PrintVersions(const std::string& plugin) {
  VersionStrings own;
  if (ReadVersionStrings(nullptr, own)) Print(VersionLine("zedhost.exe", own) + "\n");
  else Print("zedhost.exe: no version resource\n");
  HMODULE module = LoadLibraryExW(Wide(plugin).c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  if (module == nullptr) return Fail("cannot read " + plugin + ": " + LastError());
  VersionStrings dll;
  const bool found = ReadVersionStrings(module, dll);
  FreeLibrary(module);
  if (!found) return Fail(plugin + " has no version resource");
  Print(VersionLine(BaseName(plugin), dll) + " (" + FullPath(plugin) + ")\n");
  return FinishOutput() ? 0 : Fail("cannot write standard output");
}

}  // namespace zedhost
