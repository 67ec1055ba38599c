// The data folder and file operations with the OS names.
//
// Paths are wide text with "\" or "/" between names; "\" is mapped to "/"
// and the path is handed to the system as UTF-8. Data file names
// ignore case: opening an existing file finds it whatever the case of
// its name ("KVSymbols.Menu" and "kvsymbols.menu" are one file).
//
// A name that came from outside (the server, the user, a file) must go
// through SafeDataPath (or SafeDataSubPath) before it becomes a path: no
// "..", no absolute path, no separator where one name is expected. Names
// the program itself chooses go through MakeDataPath.
#pragma once

#include "platform/CString.h"
#include "platform/Time.h"
#include "platform/Types.h"

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

struct stat;

// ---------------------------------------------------------------------------
// The data folder
// The folder of the executable, or KVPDA_HOME when set; ends with "/".
CString GetAppFolder();
// The data folder joined with a name the program chose ("kvppc\Main.rk").
CString MakeDataPath(const CString& name);
// True when name is one plain file name: not empty, no "\" or "/", not "."
// or "..", no ":" (drive), no control characters, at most 255 characters.
constexpr std::size_t kMaxPlainName = 255;
bool IsSafeFileName(const CString& name);
// The same rule for an 8-bit name (a name in a protocol message), at most
// maxBytes bytes.
bool IsSafeFileName8(std::string_view name, std::size_t maxBytes = kMaxPlainName);
// The data path of a single outside name; false (out untouched) when the
// name is not a safe file name.
BOOL SafeDataPath(const CString& outsideName, CString& out);
// The same for a relative path of safe names ("Company\E0005"); no empty
// component, no "." or "..", not absolute.
BOOL SafeDataSubPath(const CString& outsideRelPath, CString& out);

// The system form of a path: "\" to "/", UTF-8.
std::string NativePath(const CString& path);
// The system form of an existing file, found whatever the case of its
// names; when nothing matches, the mapped path as given.
std::string ResolvePath(const CString& path);

// ---------------------------------------------------------------------------
// Links below the data folder
// Nothing below the data folder is reached through a symbolic link: every
// operation of this layer (reading, writing, creating, deleting, renaming,
// listing, asking for sizes and times) refuses a path on which a folder
// between the data folder and the last name is a link, and never follows a
// link that is the last name. Paths outside the data folder are as given.
// True when native passes through such a linked folder (or climbs out
// with "..").
bool PassesDataLink(const std::string& native);
// lstat(2) with that rule: false with errno ELOOP through a linked folder.
bool StatNoFollow(const std::string& native, struct stat& st);

// ---------------------------------------------------------------------------
// Opening files
// A data file is a regular file. Every open of the file layer refuses a
// symbolic link in the file's place (it is never followed), a folder, a
// named pipe, a socket or a device, and never blocks: a pipe with no writer
// cannot hold the program. flags as open(2) (O_RDONLY, O_WRONLY | O_CREAT
// | O_TRUNC, ...); O_NOFOLLOW, O_NONBLOCK and O_CLOEXEC are added. Returns
// the descriptor (blocking again), or -1 with errno set (ELOOP for a link,
// EINVAL for anything else that is not a regular file).
int OpenRegularFile(const std::string& native, int flags, unsigned mode = 0644);
// The same as a stream; mode as fopen ("rb", "wb", "ab", "r+b", ...).
FILE* OpenRegularStream(const std::string& native, const char* mode);
// A new file that nothing held the name of (O_CREAT | O_EXCL: a link or any
// other entry in its place makes it fail), open for writing.
FILE* CreateNewFile(const std::string& native, unsigned mode = 0644);
// Puts the finished new file tmp under native unless something holds that
// name already, even something made a moment ago: a hard link, which fails
// then (EEXIST). Where the file system has no hard links, a rename that
// never replaces (RenameNoReplace). tmp is left for the caller to remove
// (after the rename it is gone already).
bool LinkNoReplace(const std::string& tmp, const std::string& native);
// Renames from to to unless something holds to, even something made a
// moment ago: false with errno EEXIST then. A rename that refuses to
// replace where the file system has one; elsewhere a placeholder made
// exclusively under to and replaced by the rename, so nothing but the
// program's own placeholder is ever replaced.
bool RenameNoReplace(const std::string& from, const std::string& to);
// True when native names a regular file itself (not through a link).
bool IsRegularFileNative(const std::string& native);
// True when native names nothing at all (not even a dangling link).
bool IsMissingNative(const std::string& native);

// ---------------------------------------------------------------------------
// Whole-file helpers
enum class FileRead { Ok, Missing, TooLarge, NotRegular, Failed };
// Reads a whole file's bytes and tells why it could not (out empty then):
// missing, longer than maxBytes (refused, never read in part), not a
// regular file, or a read error.
FileRead ReadFileBytesChecked(const CString& path, std::string& out, std::size_t maxBytes);
// The same as a plain success flag.
bool ReadFileBytes(const CString& path, std::string& out, std::size_t maxBytes = 64u << 20);
// Writes bytes to a temporary beside path and renames it over path, so a
// failed write leaves the old file whole. mode: the permissions of a new
// file; a file already under the name keeps its own (st_mode & 0777), only
// within keepWithin (a private file passes 0600: it never comes out wider).
// On a file system without modes the file goes on without them. A file its
// owner may not write (0444, 0400: no owner write bit) is never replaced:
// the write fails with EACCES. Something other than a regular file under the
// name (a link, a folder, a pipe) is never replaced either: the write fails
// (EINVAL). Temporaries that an interrupted earlier write left beside the
// file (".tmp" and digits after its name) are removed first.
bool WriteFileAtomic(const CString& path, const std::string& bytes, unsigned mode = 0644, unsigned keepWithin = 0777);
// What a rewrite with a last look did.
enum class Rewrite {
    Written,      // the file holds the new bytes; what it replaced was expected
    WrittenKept,  // the same, and what it replaced was kept by a copy (keptAs)
    Refused,      // what stood there was not expected and no copy of it could be made: left as it is
    Failed,       // not written (errno as WriteFileAtomic): the file is as it was
};
// WriteFileAtomic with the last look at the file taken at the very moment it
// is replaced: the new file (written and synced first) and the one under the
// name change places in one step (a rename exchange), and expected(native)
// is then asked of what was there, now under native. What it does not
// expect is the user's or another program's: it stays as a copy beside
// ("<file>.bak", ".bak1" ...; keptAs names it). Something the write never
// replaces (a link, a folder, a file without the owner's write bit) that
// took the file's place meanwhile is put back and the write fails. Where the
// file system cannot exchange, the file is looked at once more after the new
// one is synced, just before the rename. Nothing under the name: the new
// file goes there without replacing anything that appears meanwhile.
using ExpectedFile = std::function<bool(const std::string& native)>;
Rewrite RewriteFileChecked(const CString& path, const std::string& bytes, const ExpectedFile& expected, CString& keptAs,
                           unsigned mode = 0644, unsigned keepWithin = 0777);
// True when a write may put a file under path: nothing is there, or a
// regular file whose mode lets its owner write it. Judged by the mode bits,
// whoever runs the program (root may write anything).
bool OwnerMayWrite(const CString& path);
// Wide text from file bytes: UTF-16LE with its byte-order mark, else UTF-8
// (a UTF-8 mark is skipped), else the ANSI code page.
CString DecodeTextBytes(const std::string& bytes);
bool ReadTextFile(const CString& path, CString& out);
// The lines of a text file, split as ForEachTextLine does (platform/TextFile.h).
bool ReadTextLines(const CString& path, std::vector<CString>& lines);
// Writes wide text as UTF-8 (atomically, as WriteFileAtomic).
bool WriteTextFile(const CString& path, const CString& text, unsigned mode = 0644);
// Appends wide text as UTF-8 to an open file.
bool PutWideText(FILE* f, const CString& text);

// ---------------------------------------------------------------------------
// The OS names
// fopen with a wide path and mode ("t", "b" and ",ccs=" are accepted and
// ignored: files are bytes). Existing files are found whatever their case.
// Opens regular files only, as OpenRegularFile.
FILE* _wfopen(const wchar_t* path, const wchar_t* mode);

constexpr DWORD INVALID_FILE_ATTRIBUTES = 0xFFFFFFFFu;
constexpr DWORD FILE_ATTRIBUTE_READONLY = 0x01;
constexpr DWORD FILE_ATTRIBUTE_DIRECTORY = 0x10;
constexpr DWORD FILE_ATTRIBUTE_ARCHIVE = 0x20;
constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x80;
constexpr DWORD MOVEFILE_REPLACE_EXISTING = 0x01;

BOOL DeleteFile(LPCTSTR path);
// Copies through a temporary, so dst is whole or untouched, in blocks (a
// file of any size costs the same memory), with src's mode (none on a file
// system without modes). With bFailIfExists an existing dst is never
// replaced, not even one made while the copy was written. Regular files
// only on both sides.
BOOL CopyFile(LPCTSTR src, LPCTSTR dst, BOOL bFailIfExists);
// Whether two regular files hold the same bytes, read in blocks (two names
// of one file at once); Failed when either cannot be read (missing, not a
// regular file, a read error).
enum class FileCompare { Same, Different, Failed };
FileCompare CompareFiles(const CString& a, const CString& b);
// Keeps a copy of the file beside it before the program replaces the
// file's bytes with its own, never replacing another: "<file>.bak", or
// where that holds other bytes the first free of "<file>.bak1" to
// "<file>.bak<kMoreCopies>". The one place that says where copies go. A
// copy already holding the file's bytes serves as it is. A new copy is a
// file of its own, with the file's mode: nothing written to the file later,
// in place or otherwise, changes it. A file of at most kCopiedBytes is
// copied byte for byte; a larger one (never a settings text the pages
// write) is moved aside under the copy's name, which costs no time and no
// disk whatever its size, and the file is then missing until the program
// writes it; one its owner may not write is never moved. Temporaries that a
// killed copy left under any of the names are removed. True when the file is
// missing or a copy of it stands beside (its path to copy then); false when
// none could be made (something other than a regular file under one of the
// names, a full disk, every name taken, a large file its owner may not
// write).
inline constexpr int kMoreCopies = 9;
inline constexpr std::uint64_t kCopiedBytes = 16u << 20;
bool KeepCopyBeside(const CString& path, CString* copy = nullptr);
// Fails when dst exists, as the OS did.
BOOL MoveFile(LPCTSTR src, LPCTSTR dst);
// MOVEFILE_REPLACE_EXISTING renames over dst.
BOOL MoveFileEx(LPCTSTR src, LPCTSTR dst, DWORD flags);
BOOL CreateDirectory(LPCTSTR path, void* securityAttributes = nullptr);
BOOL RemoveDirectory(LPCTSTR path);
DWORD GetFileAttributes(LPCTSTR path);
bool FileExists(const CString& path);
bool DirectoryExists(const CString& path);
// Size in bytes, -1 when the file is missing.
LONGLONG GetFileSizeByName(const CString& path);
// Modification time of a file (UTC).
BOOL GetFileModTime(const CString& path, FILETIME& ft);
// Sets access and modification time of a file.
BOOL SetFileModTime(const CString& path, const FILETIME& ft);
// Modification time as seconds since 1970, -1 when missing.
std::int64_t GetFileModSeconds(const CString& path);

struct WIN32_FIND_DATA {
    DWORD dwFileAttributes;
    FILETIME ftCreationTime;
    FILETIME ftLastAccessTime;
    FILETIME ftLastWriteTime;
    DWORD nFileSizeHigh;
    DWORD nFileSizeLow;
    WCHAR cFileName[MAX_PATH];
};
using WIN32_FIND_DATAW = WIN32_FIND_DATA;
using LPWIN32_FIND_DATA = WIN32_FIND_DATA*;

// Lists the entries of a folder matching a pattern ("folder\*.fpg"); the
// wildcard ignores case. Entries come in name order, "." and ".." never.
HANDLE FindFirstFile(LPCTSTR pattern, LPWIN32_FIND_DATA data);
BOOL FindNextFile(HANDLE h, LPWIN32_FIND_DATA data);
BOOL FindClose(HANDLE h);
