// Files as zedhost reads and writes them: whole files in, whole files out through a temporary
// file and a rename, folders expanded to the files in them.
#pragma once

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
// The last Windows error as a sentence.
std::string LastError();
// The files a FILE argument stands for: itself, or the plain files directly inside a folder.
bool ExpandFileArgument(const std::string& arg, std::vector<std::string>& files, std::string& error);
bool ReadStream(FILE* file, std::string& bytes);
bool ReadFile(const std::string& path, std::string& bytes, std::string& error);
// Replaces `path` by `bytes` whole, or leaves it as it was.
bool WriteFileWhole(const std::string& path, std::string_view bytes, std::string& error);
std::string FullPath(const std::string& path);
// Whether two paths name one file.
bool SameFile(const std::string& a, const std::string& b);
// Makes `dir` and any missing folder above it.
bool MakeDirectories(const std::string& dir, std::string& error);

}  // namespace zedhost
