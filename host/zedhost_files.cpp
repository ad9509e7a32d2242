/*
 * Finds, reads and replaces files named in UTF-8, and keeps Ctrl-C from cutting a write short.
 * ExpandFileArgument turns an argument into paths, and ReadFile loads one into memory.
 * WriteFileWhole fills a temporary file and renames it over the target, while WriteInPlace
 * overwrites the target itself and needs the old bytes to undo a failure. Both writers share
 * g_lock with the interrupt handler, and g_temp tells it what to delete, so
 * InstallInterruptHandler must run before either writer.
 */
#include "host/zedhost_files.h"

#include <windows.h>

#include <algorithm>
#include <new>

#include "host/zedhost_common.h"

namespace zedhost {
namespace {

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

DWORD Attributes(const std::string& path) { return GetFileAttributesW(Wide(path).c_str()); }

// The Ctrl-C handler runs on a thread of its own. It takes this lock, so it waits while a file
// is written in place, and removes the temporary file named here.
CRITICAL_SECTION g_lock;
std::wstring g_temp;  // the temporary file being written, or empty

// ExitProcess does not return, so the lock is still held when the process ends, and a writer
// waiting to rename its temporary file never gets to do it. The event kind is ignored, so closing
// the console window is handled like Ctrl-C.
BOOL WINAPI OnInterrupt(DWORD) {
  EnterCriticalSection(&g_lock);
  if (!g_temp.empty()) DeleteFileW(g_temp.c_str());
  Warn("interrupted; no file was left half-written");
  ExitProcess(kInterrupted);
  return TRUE;
}

class Locked {
 public:
  Locked() { EnterCriticalSection(&g_lock); }
  ~Locked() { LeaveCriticalSection(&g_lock); }
};

}  // namespace

void InstallInterruptHandler() {
  // The lock comes first, because the handler may run as soon as it is registered and enters the
  // lock at once.
  InitializeCriticalSection(&g_lock);
  SetConsoleCtrlHandler(OnInterrupt, TRUE);
}

bool IsDirectory(const std::string& path) {
  const DWORD attributes = Attributes(path);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool Exists(const std::string& path) { return Attributes(path) != INVALID_FILE_ATTRIBUTES; }

// Trailing separators are dropped first, then the name is taken back to the previous separator or
// drive colon: "a/b//" gives "b" and "C:x.txt" gives "x.txt". A path of separators alone gives an
// empty name.
std::string BaseName(const std::string& path) {
  size_t end = path.size();
  while (end > 0 && IsSeparator(path[end - 1])) --end;
  size_t begin = end;
  while (begin > 0 && !IsSeparator(path[begin - 1]) && path[begin - 1] != ':') --begin;
  return path.substr(begin, end - begin);
}

// Keeps the final separator, so that a file in a root yields the root: "/x" gives "/", and "C:\x"
// gives "C:\" rather than "C:", which would mean the current folder of that drive. Join adds no
// second separator to such a result.
std::string DirName(const std::string& path) {
  const size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? std::string(".") : path.substr(0, slash + 1);
}

std::string Join(const std::string& dir, const std::string& name) {
  if (dir.empty()) return name;
  return IsSeparator(dir.back()) ? dir + name : dir + "/" + name;
}

std::string ErrorText(unsigned long code) {
  // The common ones in words of our own: Wine has no message text for many codes.
  switch (code) {
    case ERROR_FILE_NOT_FOUND: return "no such file";
    case ERROR_PATH_NOT_FOUND: return "no such folder";
    case ERROR_ACCESS_DENIED: return "access denied";
    case ERROR_SHARING_VIOLATION: return "the file is in use by another program";
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return "the disk is full";
    case ERROR_INVALID_NAME: return "not a valid file name";
    case ERROR_MOD_NOT_FOUND: return "the DLL, or a DLL it needs, was not found";
    case ERROR_BAD_EXE_FORMAT: return "not a 32-bit Windows DLL";
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY: return "out of memory";
    case ERROR_WRITE_PROTECT: return "the disk is write-protected";
  }
  wchar_t text[256] = {};
  // Inserts are ignored because no arguments are passed for them. On failure n is 0, so the
  // message stays empty and the number is reported instead.
  const DWORD n = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, text,
                                 256, nullptr);
  std::string message = Utf8(std::wstring_view(text, n));
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == '.'))
    message.pop_back();
  return message.empty() ? "Windows error " + std::to_string(code) : message;
}

// Call this before another Windows call can replace the error code.
std::string LastError() { return ErrorText(GetLastError()); }

// The mark must come after the leading dot, and the last one counts. In
// ".a.txt.zedhost-1234-0.tmp" it is at 6, so the name matches. The process id and attempt number
// are not checked.
bool IsTempName(const std::string& name) {
  const size_t mark = name.rfind(".zedhost-");
  return name.size() > 4 && name[0] == '.' && mark != std::string::npos && mark > 0 &&
         name.compare(name.size() - 4, 4, ".tmp") == 0;
}

bool ExpandFileArgument(const std::string& arg, std::vector<std::string>& files, std::vector<bool>& from_folder,
                        std::string& error) {
  // A path that is not a folder is passed on even if it does not exist, so the failure shows when
  // it is read. A hidden file named outright is accepted; the skipping below applies only to
  // folder listings.
  if (arg == "-" || !IsDirectory(arg)) {
    if (arg != "-" && IsTempName(BaseName(arg)))
      return error = arg + " is a temporary file of zedhost, left by a run that was stopped; it is never taken as input",
             false;
    files.push_back(arg);
    from_folder.push_back(false);
    return true;
  }
  WIN32_FIND_DATAW found;
  HANDLE find = FindFirstFileW(Wide(Join(arg, "*")).c_str(), &found);
  if (find == INVALID_HANDLE_VALUE) {
    // Nothing matched the pattern, so the folder is empty: a success that adds no files.
    if (GetLastError() == ERROR_FILE_NOT_FOUND) return true;
    error = "cannot list folder " + arg + ": " + LastError();
    return false;
  }
  std::vector<std::string> names;
  do {
    const std::string name = Utf8(found.cFileName);
    // Here continue jumps to the loop condition, so FindNextFileW still advances. This also drops
    // "." and "..", and keeps the listing to one level.
    if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) continue;
    // Tested before the hidden-file rule, because a temporary name also starts with a dot and
    // would get the wrong message.
    if (IsTempName(name)) Warn("skipped " + Join(arg, name) + ": a temporary file of zedhost, left by a run that was stopped");
    else if (name[0] == '.' || (found.dwFileAttributes & FILE_ATTRIBUTE_HIDDEN) != 0)
      Warn("skipped hidden file " + Join(arg, name));
    else names.push_back(name);
  } while (FindNextFileW(find, &found));
  FindClose(find);
  // The order of a listing depends on the file system; sorting makes it repeatable. The comparison
  // is by bytes, so "B.txt" comes before "a.txt".
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) {
    files.push_back(Join(arg, name));
    from_folder.push_back(true);
  }
  return true;
}

// Appends to what bytes already holds. A zero from fread means either the end or an error, and
// ferror tells them apart.
bool ReadStream(FILE* file, std::string& bytes) {
  char chunk[1 << 16];
  size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, file)) > 0) bytes.append(chunk, n);
  return !std::ferror(file);
}

bool ReadFile(const std::string& path, std::string& bytes, std::string& error) {
  if (path == "-") {
    try {
      if (ReadStream(stdin, bytes)) return true;
      error = "cannot read standard input";
    } catch (const std::bad_alloc&) {
      error = "cannot read standard input: out of memory after " + SizeText(bytes.size());
    }
    std::string().swap(bytes);
    return false;
  }
  if (IsDirectory(path)) return error = "cannot read " + path + ": it is a folder", false;
  HANDLE file = CreateFileW(Wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                            FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (file == INVALID_HANDLE_VALUE) return error = "cannot read " + path + ": " + LastError(), false;
  LARGE_INTEGER size{};
  bool ok = GetFileSizeEx(file, &size) != 0;
  if (!ok) error = "cannot read " + path + ": " + LastError();
  const uint64_t total = ok ? static_cast<uint64_t>(size.QuadPart) : 0;
  // Must come before the cast to size_t, which would drop the high bits where size_t has 32 bits.
  // A size of 4294967295 passes and 4294967296 is refused.
  if (ok && total > 0xFFFFFFFFull) {
    ok = false;
    error = "cannot read " + path + ": it is " + SizeText(total) + ", more than a host string holds (4 GiB)";
  }
  if (ok) {
    try {
      bytes.resize(static_cast<size_t>(total));
      size_t done = 0;
      while (ok && done < bytes.size()) {
        DWORD got = 0;
        const DWORD want = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, 1u << 24));
        // The leading colons pick the Windows function, not the one being defined. A read of 0
        // bytes counts as failure: the file shrank after its size was taken, and the loop would
        // otherwise never end.
        ok = ::ReadFile(file, bytes.data() + done, want, &got, nullptr) != 0 && got > 0;
        done += got;
      }
      if (!ok) error = "cannot read " + path + ": " + LastError();
    } catch (const std::bad_alloc&) {
      ok = false;
      error = "cannot read " + path + ": it is " + SizeText(total) + ", too big to hold in memory";
    }
  }
  CloseHandle(file);
  // Swapping with an empty string gives the memory back, which clear() need not do.
  if (!ok) std::string().swap(bytes);
  return ok;
}

namespace {

// Writes from the current file position in pieces of at most 1 MiB, so 2.5 MiB takes three calls.
// An empty text succeeds without a call. On failure the position is left wherever the last write
// ended.
bool WriteAll(HANDLE file, std::string_view bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, 1u << 20));
    DWORD written = 0;
    if (!WriteFile(file, bytes.data() + done, chunk, &written, nullptr) || written != chunk) return false;
    done += written;
  }
  return true;
}

}  // namespace

bool WriteFileWhole(const std::string& path, std::string_view bytes, std::string& error) {
  if (IsDirectory(path)) return error = "cannot write " + path + ": it is a folder", false;
  const std::string dir = DirName(path);
  std::wstring temp;
  HANDLE file = INVALID_HANDLE_VALUE;
  {
    // Held from creating the file until g_temp names it; otherwise Ctrl-C in between would leave a
    // temporary file that the handler does not know of.
    Locked lock;
    for (int attempt = 0; attempt < 100 && file == INVALID_HANDLE_VALUE; ++attempt) {
      std::string name = ".";  // built in steps: GCC 12 warns falsely on one long sum of strings here
      // The temporary file sits in the target's folder, because the rename below does not work
      // across volumes. For "out/a.txt" and process 1234 the first try is
      // "out/.a.txt.zedhost-1234-0.tmp".
      name += BaseName(path);
      name += ".zedhost-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(attempt) + ".tmp";
      temp = Wide(Join(dir, name));
      // Shared for deletion, so that the Ctrl-C handler can remove it while it is written.
      file = CreateFileW(temp.c_str(), GENERIC_WRITE, FILE_SHARE_DELETE, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                         nullptr);
      // Only a name already taken is worth another number; other errors would just repeat.
      if (file == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS) break;
    }
    if (file == INVALID_HANDLE_VALUE) return error = "cannot write " + path + ": " + LastError(), false;
    g_temp = temp;
  }
  bool ok = WriteAll(file, bytes);
  if (!ok) error = "cannot write " + path + ": " + LastError();
  // The handle is closed whether or not the write succeeded, and before the rename. A failure to
  // close counts, since the target must not be replaced by a file that may be incomplete.
  if (!CloseHandle(file) && ok) {
    ok = false;
    error = "cannot write " + path + ": " + LastError();
  }
  // Taken again so that the handler sees either a temporary file still to delete or a finished
  // rename with g_temp cleared, and nothing in between.
  Locked lock;
  if (ok && !MoveFileExW(temp.c_str(), Wide(path).c_str(), MOVEFILE_REPLACE_EXISTING)) {
    ok = false;
    error = "cannot replace " + path + ": " + LastError();
  }
  if (!ok) DeleteFileW(temp.c_str());
  g_temp.clear();
  return ok;
}

namespace {

// Asks for no access rights, so a file that cannot be read may still be resolved; the backup flag
// is what lets a folder be opened. An empty result means the path is unknown.
std::wstring FinalPath(const std::wstring& path) {
  HANDLE h = CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return {};
  wchar_t buffer[4096];
  const DWORD n = GetFinalPathNameByHandleW(h, buffer, 4096, 0);
  CloseHandle(h);
  return n == 0 || n >= 4096 ? std::wstring() : std::wstring(buffer, n);
}

}  // namespace

bool GetFileFacts(const std::string& path, FileFacts& facts, std::string& error) {
  const std::wstring wide = Wide(path);
  const DWORD attributes = GetFileAttributesW(wide.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return error = "cannot read " + path + ": " + LastError(), false;
  facts.attributes = attributes;
  facts.read_only = (attributes & FILE_ATTRIBUTE_READONLY) != 0;
  // Windows marks a symbolic link as a reparse point. Wine shows a Unix symlink as a plain
  // file, but its final path is the target's: a link is a file whose final path is not its
  // folder's final path and its own name.
  facts.symlink = (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
  if (!facts.symlink) {
    // The folder is resolved separately, so a link higher up in the path does not make the file
    // count as one. If "d/l" points to "d/t", self ends in "\d\t" but expected in "\d\l", so it is
    // a link. The comparison ignores case, as the caller may spell the name differently from the
    // disk. If either path is unknown, the file is not taken for a link.
    const std::wstring self = FinalPath(wide), folder = FinalPath(Wide(DirName(path)));
    const std::wstring expected = folder + (folder.empty() || folder.back() == L'\\' ? L"" : L"\\") + Wide(BaseName(path));
    facts.symlink = !self.empty() && !folder.empty() && lstrcmpiW(self.c_str(), expected.c_str()) != 0;
  }
  HANDLE h = CreateFileW(wide.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  BY_HANDLE_FILE_INFORMATION info{};
  // If the file cannot be opened, links keeps the value the caller passed in, and the function
  // still succeeds.
  if (h != INVALID_HANDLE_VALUE && GetFileInformationByHandle(h, &info)) facts.links = info.nNumberOfLinks;
  if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
  return true;
}

bool WriteInPlace(const std::string& path, std::string_view bytes, std::string_view old_bytes, bool force_read_only,
                  std::string& error) {
  const std::wstring wide = Wide(path);
  Locked lock;  // Ctrl-C waits until the file is whole again
  const DWORD attributes = GetFileAttributesW(wide.c_str());
  const bool read_only = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0;
  // Windows refuses to open a read-only file for writing, so the attribute must be cleared first,
  // and only when the caller forces it.
  if (read_only && (!force_read_only || !SetFileAttributesW(wide.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY)))
    return error = "cannot write " + path + ": " + (force_read_only ? LastError() : "it is read-only"), false;
  // Opens without truncating, so the old contents stay until they are overwritten.
  HANDLE file = CreateFileW(wide.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  bool ok = file != INVALID_HANDLE_VALUE;
  if (!ok) error = "cannot write " + path + ": " + LastError();
  // SetEndOfFile cuts the file at the current position. With 6 new bytes over 10 old ones, the
  // last 4 old bytes would otherwise remain.
  if (ok && !(WriteAll(file, bytes) && SetEndOfFile(file))) {
    ok = false;
    // The reason is recorded before the repair, whose own Windows calls may replace the last
    // error. The repair must also go back to the start, because the failed write left the position
    // partway.
    error = "cannot write " + path + ": " + LastError();
    // The old text fits where it was: put it back.
    SetFilePointer(file, 0, nullptr, FILE_BEGIN);
    if (WriteAll(file, old_bytes) && SetEndOfFile(file)) error += "; the file was put back as it was";
    else error += "; the file may be damaged";
  }
  if (file != INVALID_HANDLE_VALUE && !CloseHandle(file) && ok) {
    ok = false;
    error = "cannot write " + path + ": " + LastError();
  }
  // Reached after a failed open or write too, so a read-only file does not stay writable.
  if (read_only) SetFileAttributesW(wide.c_str(), attributes);
  return ok;
}

std::string FullPath(const std::string& path) {
  wchar_t full[MAX_PATH * 4];
  // Works on the text of the path alone, so the file need not exist. When the buffer is too small,
  // n is the size needed, and the path is returned unchanged.
  const DWORD n = GetFullPathNameW(Wide(path).c_str(), MAX_PATH * 4, full, nullptr);
  return n == 0 || n >= MAX_PATH * 4 ? path : Utf8(std::wstring_view(full, n));
}

bool SameFile(const std::string& a, const std::string& b) {
  // Comparing names first lets two spellings of a file that does not exist yet match. The file
  // identity below catches hard links and symbolic links, whose names differ.
  if (lstrcmpiW(Wide(FullPath(a)).c_str(), Wide(FullPath(b)).c_str()) == 0) return true;
  auto identify = [](const std::string& path, BY_HANDLE_FILE_INFORMATION& info) {
    HANDLE h = CreateFileW(Wide(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    const bool ok = GetFileInformationByHandle(h, &info) != 0;
    CloseHandle(h);
    return ok;
  };
  BY_HANDLE_FILE_INFORMATION ia, ib;
  // The order matters: ia and ib are filled only if both calls succeed, so their fields must be
  // read last. If either file cannot be opened, the answer is false.
  return identify(a, ia) && identify(b, ib) && ia.dwVolumeSerialNumber == ib.dwVolumeSerialNumber &&
         ia.nFileIndexHigh == ib.nFileIndexHigh && ia.nFileIndexLow == ib.nFileIndexLow;
}

bool MakeDirectories(const std::string& dir, std::string& error) {
  if (IsDirectory(dir)) return true;
  if (Exists(dir)) return error = "--out-dir " + dir + " is a file, not a folder", false;
  // Stops at each separator and at the end, making folders from the top down: "a/b/c" is tried as
  // "a", "a/b" and "a/b/c". Folders made before a failure are left in place.
  for (size_t i = 1; i <= dir.size(); ++i) {
    if (i < dir.size() && !IsSeparator(dir[i])) continue;
    const std::string prefix = dir.substr(0, i);
    // A bare drive such as "C:" cannot be created and is passed over.
    if (prefix.empty() || prefix.back() == ':' || IsDirectory(prefix)) continue;
    // Another process may make the folder after the check above, so finding it there is no error.
    if (!CreateDirectoryW(Wide(prefix).c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
      return error = "cannot make folder " + prefix + ": " + LastError(), false;
  }
  return true;
}

}  // namespace zedhost
