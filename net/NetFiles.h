// File and folder helpers of the connection: the data folder (KVPDA_HOME or
// the executable's folder) and the checked way to build a path from a name
// that came from the server.
#pragma once

#include <cstdint>
#include <string>

namespace NetFiles {
std::string DataFolder();
// Path of `name` in the data folder ("\" becomes "/"); the name is used as
// given, so only pass names that IsPlainName accepted or the program's own.
std::string DataPath(const std::string& name);
// A plain base name (the platform's IsSafeFileName rule): non-empty, at most
// 99 bytes, printable, no "/", "\" or ":", not "." or "..".
bool IsPlainName(const std::string& name);
// The part after the last backslash (a slash stays, so IsPlainName refuses it).
std::string BaseName(const std::string& name);
std::string Lower(std::string s);
bool Exists(const std::string& path);
// Size in bytes, -1 when the file cannot be read.
std::int64_t Size(const std::string& path);
// Modification time in seconds, -1 when the file cannot be read.
std::int64_t ModifiedTime(const std::string& path);
bool SetTimes(const std::string& path, std::int64_t seconds);
bool Remove(const std::string& path);
// Replaces `to` atomically (the old file stays until the new one is in place).
bool RenameOver(const std::string& from, const std::string& to);
bool MakeFolder(const std::string& path);
}  // namespace NetFiles
