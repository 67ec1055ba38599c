#include "store/StoreFiles.h"

#include "platform/CodePage.h"

#include "platform/Files.h"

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
    ok = (std::fclose(f) == 0) && ok;
    return ok;
}

std::int64_t ModifiedTime(const CString& name) {
    CString p;
    return DataPath(name, p) ? GetFileModSeconds(p) : -1;
}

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
    std::string bytes;
    if (!ReadAll(fileName, bytes, 4u << 20)) return false;
    const std::string header = std::string("[") + section + "]";
    bool in = false, found = false, done = false;
    std::size_t total = 0;
    ForEachLine(bytes, [&](std::string_view line) {
        if (done) return;
        if (!line.empty() && line[0] == '#') return;
        if (!in) {
            if (line.find(header) != std::string_view::npos) in = found = true;
            return;
        }
        if (line.find('[') != std::string_view::npos && line.find(']') != std::string_view::npos) {
            done = true;
            return;
        }
        if (total + line.size() + 1 > maxBytes) {
            done = true;
            return;
        }
        total += line.size() + 1;
        lines.emplace_back(line);
    });
    return found;
}

bool IsUtf8(std::string_view s) { return ::IsUtf8(s.data(), s.size()); }

std::wstring FromUtf8(std::string_view s) {
    std::wstring out;
    if (Utf8ToWide(s.data(), s.size(), out)) return out;
    return MultiByteToWide(CP_ACP, s.data(), s.size());
}

std::string ToUtf8(const std::wstring& s) { return WideToUtf8(s); }

bool ReadIniString(const CString& fileName, const wchar_t* section, const wchar_t* key, CString& value,
                   int maxChars) {
    std::string bytes;
    if (!ReadAll(fileName, bytes, 4u << 20)) return false;
    const std::wstring text = DecodeTextBytes(bytes).str();
    const std::wstring header = std::wstring(L"[") + section + L"]";
    const std::wstring k(key);
    bool in = false;
    std::size_t i = 0, n = text.size();
    while (i < n) {
        std::size_t j = text.find_first_of(L"\r\n", i);
        if (j == std::wstring::npos) j = n;
        std::wstring_view line(text.data() + i, j - i);
        i = (j < n && text[j] == L'\r' && j + 1 < n && text[j + 1] == L'\n') ? j + 2 : j + 1;
        if (!in) {
            if (line.substr(0, header.size()) == header) in = true;
            continue;
        }
        if (!line.empty() && line[0] == L'[' && line.find(L']') != std::wstring_view::npos) return false;
        std::size_t eq = line.find(L'=');
        if (eq == std::wstring_view::npos || line.substr(0, eq) != k) continue;
        std::wstring_view v = line.substr(eq + 1);
        if (maxChars >= 0 && v.size() > static_cast<std::size_t>(maxChars)) v = v.substr(0, static_cast<std::size_t>(maxChars));
        value = CString(v);
        return true;
    }
    return false;
}

}  // namespace StoreFiles
