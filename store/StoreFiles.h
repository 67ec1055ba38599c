// File access for the stores' own files in the data folder: whole-file reads
// with a size cap, atomic rewrites, appends, status and deletion. Every name
// is a plain file name (no folder); a name with a separator or ".." is
// refused, so a name that came from outside never reaches another folder.
#pragma once

#include "platform/CString.h"
#include "platform/TextFile.h"
#include "platform/Types.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace StoreFiles {

// The full path of a data-folder file, or an empty string when the name is
// not a plain file name.
std::string PathOf(const CString& name);

// Reads the whole file into bytes; false when it cannot be read (missing,
// unreadable, longer than maxBytes) or the name is refused.
bool ReadAll(const CString& name, std::string& bytes, std::size_t maxBytes);

// Replaces the file with bytes through a temporary file and a rename, so a
// failed write leaves the old file whole. False when nothing was replaced.
bool WriteAll(const CString& name, const std::string& bytes);

// Appends bytes to the file (created when missing).
bool Append(const CString& name, const std::string& bytes);

// Modification time in seconds since 1970, or -1 when the file is missing.
std::int64_t ModifiedTime(const CString& name);

bool Exists(const CString& name);
bool Delete(const CString& name);

// The lines of one section of an 8-bit section file ("[name]" anywhere in a
// line starts it; a line holding both '[' and ']' ends it; lines starting
// with '#' are comments), each without its line end, at most maxBytes of
// text in all (a line that does not fit is left out, as are those after it).
// False when the file cannot be read or holds no such section.
bool ReadSection8(const CString& fileName, const char* section, std::vector<std::string>& lines,
                  std::size_t maxBytes);

// UTF-8 of a wide text and back; bytes that are not UTF-8 decode through
// the ANSI code page instead (callers pass whole lines).
std::string ToUtf8(const std::wstring& s);
bool IsUtf8(std::string_view bytes);
std::wstring FromUtf8(std::string_view bytes);

// The value of key in [section] of a wide-text settings file, at most
// maxChars characters; false when the file, the section or the key is
// missing. The key compares exactly, over its whole length.
bool ReadIniString(const CString& fileName, const wchar_t* section, const wchar_t* key, CString& value,
                   int maxChars);

// Splits bytes into lines at LF, CR LF or a lone CR; the line ends are not
// kept. A final line without its end is a line too (platform/TextFile.h).
template <typename F>
void ForEachLine(const std::string& bytes, F&& f) {
    ForEachTextLine(std::string_view(bytes), [&f](std::string_view line, bool) { f(line); });
}

}  // namespace StoreFiles
