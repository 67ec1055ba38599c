#include "store/StoreFiles.h"

#include "platform/CodePage.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace StoreFiles {
namespace {

std::string DataFolder() {
    if (const char* home = std::getenv("KVPDA_HOME"); home && *home) {
        std::string f(home);
        if (f.back() != '/') f += '/';
        return f;
    }
    char buf[4096];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof(buf) - 1);
    if (n <= 0) return "./";
    std::string f(buf, static_cast<std::size_t>(n));
    return f.substr(0, f.rfind('/') + 1);
}

bool IsPlainName(const std::string& n) {
    if (n.empty() || n == "." || n == "..") return false;
    return n.find('/') == std::string::npos && n.find('\\') == std::string::npos &&
           n.find('\0') == std::string::npos;
}

// The data folder ignores case as the device's did: an exact match first,
// then the first entry whose name equals it without regard to case.
std::string Resolve(const std::string& folder, const std::string& name) {
    std::string exact = folder + name;
    struct stat st;
    if (stat(exact.c_str(), &st) == 0) return exact;
    if (DIR* d = opendir(folder.c_str())) {
        while (dirent* e = readdir(d)) {
            if (strcasecmp(e->d_name, name.c_str()) == 0) {
                std::string found = folder + e->d_name;
                closedir(d);
                return found;
            }
        }
        closedir(d);
    }
    return exact;
}

}  // namespace

std::string PathOf(const CString& name) {
    std::string n = WideToMultiByte(CP_UTF8, name.GetString(), static_cast<std::size_t>(name.GetLength()));
    if (!IsPlainName(n)) return std::string();
    return Resolve(DataFolder(), n);
}

bool ReadAll(const CString& name, std::string& bytes, std::size_t maxBytes) {
    bytes.clear();
    std::string p = PathOf(name);
    if (p.empty()) return false;
    FILE* f = std::fopen(p.c_str(), "rb");
    if (!f) return false;
    char buf[16384];
    while (bytes.size() < maxBytes) {
        std::size_t want = sizeof(buf);
        if (maxBytes - bytes.size() < want) want = maxBytes - bytes.size();
        std::size_t got = std::fread(buf, 1, want, f);
        if (got == 0) break;
        bytes.append(buf, got);
    }
    std::fclose(f);
    return true;
}

bool WriteAll(const CString& name, const std::string& bytes) {
    std::string p = PathOf(name);
    if (p.empty()) return false;
    std::string tmp = p + ".tmp~";
    FILE* f = std::fopen(tmp.c_str(), "wb");
    if (!f) return false;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    ok = (std::fflush(f) == 0) && ok;
    ok = (std::fclose(f) == 0) && ok;
    if (!ok || std::rename(tmp.c_str(), p.c_str()) != 0) {
        std::remove(tmp.c_str());
        return false;
    }
    return true;
}

bool Append(const CString& name, const std::string& bytes) {
    std::string p = PathOf(name);
    if (p.empty()) return false;
    FILE* f = std::fopen(p.c_str(), "ab");
    if (!f) return false;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    ok = (std::fclose(f) == 0) && ok;
    return ok;
}

std::int64_t ModifiedTime(const CString& name) {
    std::string p = PathOf(name);
    struct stat st;
    if (p.empty() || stat(p.c_str(), &st) != 0) return -1;
    return static_cast<std::int64_t>(st.st_mtime);
}

bool Exists(const CString& name) { return ModifiedTime(name) >= 0; }

bool Delete(const CString& name) {
    std::string p = PathOf(name);
    return !p.empty() && std::remove(p.c_str()) == 0;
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

bool IsUtf8(std::string_view s) {
    std::size_t i = 0, n = s.size();
    while (i < n) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        std::size_t len;
        std::uint32_t cp;
        if (c < 0x80) { ++i; continue; }
        if ((c & 0xE0) == 0xC0) { len = 2; cp = c & 0x1F; }
        else if ((c & 0xF0) == 0xE0) { len = 3; cp = c & 0x0F; }
        else if ((c & 0xF8) == 0xF0) { len = 4; cp = c & 0x07; }
        else return false;
        if (i + len > n) return false;
        for (std::size_t k = 1; k < len; ++k) {
            unsigned char t = static_cast<unsigned char>(s[i + k]);
            if ((t & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (t & 0x3F);
        }
        if ((len == 2 && cp < 0x80) || (len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ||
            (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += len;
    }
    return true;
}

std::wstring FromUtf8(std::string_view s) {
    if (!IsUtf8(s)) return MultiByteToWide(CP_ACP, s.data(), s.size());
    std::wstring out;
    out.reserve(s.size());
    std::size_t i = 0, n = s.size();
    while (i < n) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        std::uint32_t cp;
        std::size_t len;
        if (c < 0x80) { cp = c; len = 1; }
        else if ((c & 0xE0) == 0xC0) { cp = c & 0x1F; len = 2; }
        else if ((c & 0xF0) == 0xE0) { cp = c & 0x0F; len = 3; }
        else { cp = c & 0x07; len = 4; }
        for (std::size_t k = 1; k < len; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
        out += static_cast<wchar_t>(cp);
        i += len;
    }
    return out;
}

std::string ToUtf8(const std::wstring& s) {
    std::string out;
    out.reserve(s.size());
    for (wchar_t wc : s) {
        std::uint32_t c = static_cast<std::uint32_t>(wc);
        if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
        if (c < 0x80) out += static_cast<char>(c);
        else if (c < 0x800) { out += static_cast<char>(0xC0 | (c >> 6)); out += static_cast<char>(0x80 | (c & 0x3F)); }
        else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

std::wstring DecodeWideText(const std::string& bytes) {
    if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF && static_cast<unsigned char>(bytes[1]) == 0xFE) {
        std::wstring out;
        for (std::size_t i = 2; i + 1 < bytes.size(); i += 2)
            out += static_cast<wchar_t>(static_cast<unsigned char>(bytes[i]) | (static_cast<unsigned char>(bytes[i + 1]) << 8));
        return out;
    }
    std::string_view v(bytes);
    if (v.size() >= 3 && v.substr(0, 3) == "\xEF\xBB\xBF") v.remove_prefix(3);
    return FromUtf8(v);
}

bool ReadIniString(const CString& fileName, const wchar_t* section, const wchar_t* key, CString& value,
                   int maxChars) {
    std::string bytes;
    if (!ReadAll(fileName, bytes, 4u << 20)) return false;
    const std::wstring text = DecodeWideText(bytes);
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
