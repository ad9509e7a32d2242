// Files as zedhost reads and writes them, by UTF-8 names passed to the wide-character Windows
// functions: whole files in; whole files out through a temporary file and a rename, or, in
// place, into the file itself so that it keeps its mode, owner and links; folders expanded to
// the files in them that are fit to convert.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace zedhost {

bool IsDirectory(const std::string& path);
bool Exists(const std::string& path);
std::string BaseName(const std::string& path);
std::string DirName(const std::string& path);
std::string Join(const std::string& dir, const std::string& name);
// The last Windows error (or `code`) as a sentence.
std::string ErrorText(unsigned long code);
std::string LastError();

// Whether a name is one of zedhost's own temporary files (".NAME.zedhost-PID-N.tmp").
bool IsTempName(const std::string& name);

// The files a FILE argument stands for: itself, or the plain files directly inside a folder,
// by name. In a folder, hidden files and zedhost's temporary files are skipped, each with a
// message on standard error; `from_folder` marks the files that came from a folder.
bool ExpandFileArgument(const std::string& arg, std::vector<std::string>& files, std::vector<bool>& from_folder,
                        std::string& error);

bool ReadStream(FILE* file, std::string& bytes);
// Reads a whole file ("-" is standard input).
bool ReadFile(const std::string& path, std::string& bytes, std::string& error);
// Replaces `path` by `bytes` whole through a temporary file and a rename, or leaves it as it
// was. Ctrl-C while the temporary file exists removes it.
bool WriteFileWhole(const std::string& path, std::string_view bytes, std::string& error);

// What --in-place needs to know about a file before it writes it.
struct FileFacts {
  bool symlink = false;
  bool read_only = false;
  uint32_t attributes = 0;
  uint32_t links = 1;
};
bool GetFileFacts(const std::string& path, FileFacts& facts, std::string& error);
// Writes `bytes` into the file itself (so its mode, owner, attributes and hard links stay),
// with Ctrl-C held off until it is done. A failed write puts `old_bytes` back.
bool WriteInPlace(const std::string& path, std::string_view bytes, std::string_view old_bytes, bool force_read_only,
                  std::string& error);

std::string FullPath(const std::string& path);
// Whether two paths name one file.
bool SameFile(const std::string& a, const std::string& b);
// Makes `dir` and any missing folder above it.
bool MakeDirectories(const std::string& dir, std::string& error);

// Installs the Ctrl-C handler: it removes the temporary file being written, if any, waits for a
// write in place to end, and exits with kInterrupted.
void InstallInterruptHandler();

}  // namespace zedhost
