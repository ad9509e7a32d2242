#include "host/zedhost_files.h"

#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>

namespace zedhost {

bool IsDirectory(const std::string& path) {
  const DWORD attributes = GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

std::string BaseName(const std::string& path) {
  size_t end = path.size();
  while (end > 0 && IsSeparator(path[end - 1])) --end;
  size_t begin = end;
  while (begin > 0 && !IsSeparator(path[begin - 1]) && path[begin - 1] != ':') --begin;
  return path.substr(begin, end - begin);
}

std::string DirName(const std::string& path) {
  const size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? std::string(".") : path.substr(0, slash + 1);
}

std::string Join(const std::string& dir, const std::string& name) {
  if (dir.empty()) return name;
  return IsSeparator(dir.back()) ? dir + name : dir + "/" + name;
}

std::string LastError() {
  const DWORD code = GetLastError();
  char text[256] = {};
  const DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0,
                                 text, sizeof text, nullptr);
  std::string message(text, n);
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == '.'))
    message.pop_back();
  return message.empty() ? "error " + std::to_string(code) : message;
}

// The files a FILE argument stands for: itself, or the plain files directly inside a folder,
// by name.
bool ExpandFileArgument(const std::string& arg, std::vector<std::string>& files, std::string& error) {
  if (!IsDirectory(arg)) {
    files.push_back(arg);
    return true;
  }
  WIN32_FIND_DATAA found;
  HANDLE find = FindFirstFileA(Join(arg, "*").c_str(), &found);
  if (find == INVALID_HANDLE_VALUE) {
    if (GetLastError() == ERROR_FILE_NOT_FOUND) return true;
    error = "cannot list folder " + arg + ": " + LastError();
    return false;
  }
  std::vector<std::string> names;
  do {
    if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) names.push_back(found.cFileName);
  } while (FindNextFileA(find, &found));
  FindClose(find);
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) files.push_back(Join(arg, name));
  return true;
}

bool ReadStream(FILE* file, std::string& bytes) {
  char chunk[1 << 16];
  size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, file)) > 0) bytes.append(chunk, n);
  return !std::ferror(file);
}

bool ReadFile(const std::string& path, std::string& bytes, std::string& error) {
  if (IsDirectory(path)) return error = "cannot read " + path + ": it is a folder", false;
  FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return error = "cannot read " + path + ": " + std::strerror(errno), false;
  bool ok = false;
  try {
    ok = ReadStream(file, bytes);
    if (!ok) error = "cannot read " + path;
  } catch (const std::bad_alloc&) {
    bytes.clear();
    bytes.shrink_to_fit();
    error = "cannot read " + path + ": not enough memory to hold it";
  }
  std::fclose(file);
  return ok;
}

// Writes `bytes` to a new temporary file beside `path` and renames it over `path`, so that
// `path` holds either its old bytes or all the new ones, never a part.
bool WriteFileWhole(const std::string& path, std::string_view bytes, std::string& error) {
  if (IsDirectory(path)) return error = "cannot write " + path + ": it is a folder", false;
  const std::string dir = DirName(path);
  std::string temp;
  HANDLE file = INVALID_HANDLE_VALUE;
  for (int attempt = 0; attempt < 100 && file == INVALID_HANDLE_VALUE; ++attempt) {
    std::string name = ".";
    name += BaseName(path);
    name += ".zedhost-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(attempt) + ".tmp";
    temp = Join(dir, name);
    file = CreateFileA(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS) break;
  }
  if (file == INVALID_HANDLE_VALUE) return error = "cannot write " + path + ": " + LastError(), false;
  bool ok = true;
  size_t done = 0;
  while (ok && done < bytes.size()) {
    const DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, 1u << 20));
    DWORD written = 0;
    ok = WriteFile(file, bytes.data() + done, chunk, &written, nullptr) && written == chunk;
    done += written;
  }
  if (!ok) error = "cannot write " + path + ": " + LastError();
  if (!CloseHandle(file) && ok) {
    ok = false;
    error = "cannot write " + path + ": " + LastError();
  }
  if (ok && !MoveFileExA(temp.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING)) {
    ok = false;
    error = "cannot replace " + path + ": " + LastError();
  }
  if (!ok) DeleteFileA(temp.c_str());
  return ok;
}

std::string FullPath(const std::string& path) {
  char full[MAX_PATH * 4];
  const DWORD n = GetFullPathNameA(path.c_str(), sizeof full, full, nullptr);
  return n == 0 || n >= sizeof full ? path : std::string(full, n);
}

// Whether two paths name one file: the same full path (letter case aside), or, for files that
// exist, the same volume and file index (links included).
bool SameFile(const std::string& a, const std::string& b) {
  if (lstrcmpiA(FullPath(a).c_str(), FullPath(b).c_str()) == 0) return true;
  auto identify = [](const std::string& path, BY_HANDLE_FILE_INFORMATION& info) {
    HANDLE h = CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    const bool ok = GetFileInformationByHandle(h, &info) != 0;
    CloseHandle(h);
    return ok;
  };
  BY_HANDLE_FILE_INFORMATION ia, ib;
  return identify(a, ia) && identify(b, ib) && ia.dwVolumeSerialNumber == ib.dwVolumeSerialNumber &&
         ia.nFileIndexHigh == ib.nFileIndexHigh && ia.nFileIndexLow == ib.nFileIndexLow;
}

// Makes `dir` and any missing folder above it.
bool MakeDirectories(const std::string& dir, std::string& error) {
  if (IsDirectory(dir)) return true;
  if (Exists(dir)) return error = "--out-dir " + dir + " is a file, not a folder", false;
  for (size_t i = 1; i <= dir.size(); ++i) {
    if (i < dir.size() && !IsSeparator(dir[i])) continue;
    const std::string prefix = dir.substr(0, i);
    if (prefix.empty() || prefix.back() == ':' || IsDirectory(prefix)) continue;
    if (!CreateDirectoryA(prefix.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
      return error = "cannot make folder " + prefix + ": " + LastError(), false;
  }
  return true;
}

}  // namespace zedhost
