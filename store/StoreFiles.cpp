/*
 * Turns each of the stores' file names into a data-folder path through SafeDataPath, then hands
 * that path to a platform file routine. A refused name therefore ends every call before any file
 * is touched, giving an empty path, false or -1. The text helpers convert between UTF-8, wide text
 * and Big5, and read single settings values.
 */
#include "store/StoreFiles.h"

#include "platform/CodePage.h"

#include "platform/Files.h"
#include "platform/TextFile.h"

#include <cstdio>

namespace StoreFiles {
namespace {

// The checked data path of a plain name, or false when it is not one.
bool DataPath(const CString& name, CString& path) { return SafeDataPath(name, path) != FALSE; }

}  // namespace

std::string PathOf(const CString& name) {
    CString p;
    if (!DataPath(name, p)) return std::string();
    return ResolvePath(p);
}

bool ReadAll(const CString& name, std::string& bytes, std::size_t maxBytes) {
    // Cleared first, so a refused name leaves bytes empty instead of holding earlier contents.
    bytes.clear();
    CString p;
    return DataPath(name, p) && ReadFileBytes(p, bytes, maxBytes);
}

bool WriteAll(const CString& name, const std::string& bytes) {
    CString p;
    return DataPath(name, p) && WriteFileAtomic(p, bytes);
}

bool Append(const CString& name, const std::string& bytes) {
    CString p;
    if (!DataPath(name, p)) return false;
    FILE* f = _wfopen(p, L"ab");
    if (!f) return false;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // The file is closed even after a short write, and a failing close also makes the append
    // false.
    ok = (std::fclose(f) == 0) && ok;
    return ok;
}

std::int64_t ModifiedTime(const CString& name) {
    CString p;
    return DataPath(name, p) ? GetFileModSeconds(p) : -1;
}

// Relies on ModifiedTime giving -1 both for a refused name and for a missing file.
bool Exists(const CString& name) { return ModifiedTime(name) >= 0; }

bool Delete(const CString& name) {
    CString p;
    return DataPath(name, p) && DeleteFile(p) != FALSE;
}

}  // namespace StoreFiles

namespace StoreFiles {

bool ReadSection8(const CString& fileName, const char* section, std::vector<std::string>& lines,
                  std::size_t maxBytes) {
    lines.clear();
    CString p;
    return DataPath(fileName, p) && ReadSectionLines8(p, section, lines, maxBytes);
}

bool IsUtf8(std::string_view s) { return ::IsUtf8(s.data(), s.size()); }

std::wstring FromUtf8(std::string_view s) {
    std::wstring out;
    // Bytes that do not decode as UTF-8 are decoded as Big5 instead, so this call has no failure
    // result.
    if (Utf8ToWide(s.data(), s.size(), out)) return out;
    return Big5ToWide(s.data(), s.size());
}

std::string ToUtf8(const std::wstring& s) { return WideToUtf8(s); }

bool ReadIniString(const CString& fileName, const wchar_t* section, const wchar_t* key, CString& value,
                   int maxChars) {
    CString p;
    return DataPath(fileName, p) && ReadIniValue(p, section, key, value, maxChars);
}

}  // namespace StoreFiles
