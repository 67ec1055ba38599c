// File and folder helpers of the connection: the data folder (KVPDA_HOME or
// the executable's folder) and the checked way to build a path from a name
// that came from the server.
#pragma once

#include <cstdint>
#include <cstdio>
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
// Files of the data folder are regular files: a symbolic link, a folder, a
// pipe or a device under a file's name is never followed, read or written.
// True when anything is under the name (a dangling link too).
bool Exists(const std::string& path);
// True when path is a regular file itself (not through a link).
bool IsRegular(const std::string& path);
// True when path is a folder itself (not a link to one).
bool IsFolder(const std::string& path);
// Size in bytes, -1 when path is not a regular file.
std::int64_t Size(const std::string& path);
// Modification time in seconds, -1 when path is not a regular file.
std::int64_t ModifiedTime(const std::string& path);
// A new empty file for writing: whatever was under the name that is not a
// folder (an old partial copy, a link, a pipe) is removed first, and the
// file is created exclusively, so no link is ever followed. Null on failure.
std::FILE* CreateFresh(const std::string& path);
// An existing regular file opened for appending; null for anything else.
std::FILE* OpenAppend(const std::string& path);
// Whether a base name (any case) is one of the files the program keeps
// for the user: a name starting "kvpda" (the registry, its key, the
// program's own files), a page file (".mon", ".fut", ".opt", ".alert",
// ".profit", ".rec", ".fpg", the chart page's "Chart01"), a ".conf" file,
// a news archive (".ar") or "NewsHdrRef.txt", a copy (".bak", ".bak1" to
// ".bak9") or an editor's copy (a name ending in "~"). A download never
// takes such a name. The names the program asks for by their form are
// never the user's, whatever they end in: a market's symbol file
// ("kvsymbols." and the market's key, "kvsymbols.opt" and "kvsymbols.bak"
// too, though not one ending in "~", which is where a download keeps its
// partial copy) and the reference files ("Broker_C.Txt", "Broker_E.Txt",
// "TimeTable.conf", "newsgroupname.txt", "MonitorDBItem.cfg", "LME.conf"
// and the rank menus "Main.rk", "MainSGX.rk", "MainMy.rk", "MainWt.rk").
// Cost linear in the name.
bool IsUserFileName(const std::string& base);
bool SetTimes(const std::string& path, std::int64_t seconds);
bool Remove(const std::string& path);
// Replaces `to` atomically (the old file stays until the new one is in place).
// Both must be regular files (`to` may be missing): a link is never moved
// into place nor replaced.
bool RenameOver(const std::string& from, const std::string& to);
bool MakeFolder(const std::string& path);
}  // namespace NetFiles
