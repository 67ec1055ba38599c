// kvpda-reg: reads and provisions the client's registry (the settings
// under the application key "KVPPC" in the data folder that KVPDA_HOME
// names), as settings were provisioned into the device before first start.
//
//   kvpda-reg [--string|--dword] set SECTION KEY VALUE
//   kvpda-reg [--string|--dword] --stdin set SECTION KEY
//   kvpda-reg get SECTION KEY
//   kvpda-reg unset SECTION KEY
//   kvpda-reg list
//
// A new value that is a whole decimal number is stored as a number (read
// by GetProfileInt), anything else as text; an existing value keeps its
// type; --string and --dword choose. "Password" is always stored
// protected and never printed. With --stdin the value is the first line of
// standard input, so a password need not stand on the command line where
// other users of the machine can see it. A write that keeps the file's
// bytes in a copy beside it (a file edited by hand) says where, on standard
// error: "kvpda-reg: kvpda-registry.txt kept as kvpda-registry.txt.bak".
#include "platform/CodePage.h"
#include "platform/Registry.h"

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {
int Usage() {
    std::fprintf(stderr,
                 "usage: kvpda-reg [--string|--dword] set SECTION KEY VALUE\n"
                 "       kvpda-reg [--string|--dword] --stdin set SECTION KEY   (VALUE: a line on standard input)\n"
                 "       kvpda-reg get SECTION KEY\n"
                 "       kvpda-reg unset SECTION KEY\n"
                 "       kvpda-reg list\n"
                 "The registry file is %s (KVPDA_HOME names the data folder).\n",
                 WideToUtf8(RegistryFilePath().str()).c_str());
    return 2;
}

CString Wide(const char* s) { return CString(Utf8ToWideLossy(s, std::strlen(s))); }
std::string Utf8(const CString& s) { return WideToUtf8(s.str()); }

std::string FileNameOf(const CString& path) {
    const int slash = path.ReverseFind(L'/');
    return Utf8(path.Mid(slash + 1));
}

// Where the bytes of a file that was not the registry's own went; when no
// copy could be made the write fails and says so itself.
void TellCopy(const CString& path, const CString& copy) {
    if (!copy.IsEmpty())
        std::fprintf(stderr, "kvpda-reg: %s kept as %s\n", FileNameOf(path).c_str(), FileNameOf(copy).c_str());
}

bool ParseInt(const char* s, int& out) {
    if (!*s) return false;
    const char* p = s;
    if (*p == '-') ++p;
    if (!*p) return false;
    for (const char* q = p; *q; ++q)
        if (*q < '0' || *q > '9') return false;
    errno = 0;
    char* end = nullptr;
    long long v = std::strtoll(s, &end, 10);
    if (errno != 0 || *end || v < INT_MIN || v > static_cast<long long>(UINT_MAX)) return false;
    out = static_cast<int>(static_cast<unsigned>(v));  // 4294967295 and -1 are one DWORD
    return true;
}

bool CheckFile() {
    std::vector<RegValue> all;
    RegFileState state = ListProfileValues(all);
    if (state == RegFileState::NotOurs || state == RegFileState::Unreadable) {
        std::fprintf(stderr, "kvpda-reg: %s is not a registry file of this program; left untouched\n",
                     Utf8(RegistryFilePath()).c_str());
        return false;
    }
    return true;
}

void PrintValue(const RegValue& v) {
    if (v.type == RegValueType::Secret) std::printf("%s=(protected)\n", Utf8(v.name).c_str());
    else if (v.type == RegValueType::Dword) std::printf("%s=%u\n", Utf8(v.name).c_str(), static_cast<unsigned>(v.number));
    else {
        // One value per line: show line breaks as the file escapes them.
        std::string text;
        for (char c : Utf8(v.text)) {
            if (c == '\n') text += "\\n";
            else if (c == '\r') text += "\\r";
            else if (c == '\\') text += "\\\\";
            else text += c;
        }
        std::printf("%s=%s\n", Utf8(v.name).c_str(), text.c_str());
    }
}
}  // namespace

int main(int argc, char** argv) {
    SetRegistryCopyNotice(TellCopy);
    int i = 1;
    enum { Auto, String, Dword } want = Auto;
    bool fromStdin = false;
    for (; i < argc && std::strncmp(argv[i], "--", 2) == 0; ++i) {
        if (std::strcmp(argv[i], "--string") == 0) want = String;
        else if (std::strcmp(argv[i], "--dword") == 0) want = Dword;
        else if (std::strcmp(argv[i], "--stdin") == 0) fromStdin = true;
        else return Usage();
    }
    if (i >= argc) return Usage();
    std::string cmd = argv[i++];
    int rest = argc - i;
    if (cmd == "list" && rest == 0) {
        std::vector<RegValue> all;
        RegFileState state = ListProfileValues(all);
        if (state == RegFileState::NotOurs || state == RegFileState::Unreadable) return CheckFile() ? 0 : 1;
        CString section;
        bool first = true;
        for (const RegValue& v : all) {
            if (first || v.section.CompareNoCase(section) != 0) {
                std::printf("[%s]\n", Utf8(v.section).c_str());
                section = v.section;
                first = false;
            }
            PrintValue(v);
        }
        return 0;
    }
    if (cmd == "get" && rest == 2) {
        if (!CheckFile()) return 1;
        CString section = Wide(argv[i]), key = Wide(argv[i + 1]);
        std::vector<RegValue> all;
        ListProfileValues(all);
        for (const RegValue& v : all) {
            if (v.section.CompareNoCase(section) == 0 && v.name.CompareNoCase(key) == 0) {
                if (v.type == RegValueType::Secret) std::printf("(protected)\n");
                else if (v.type == RegValueType::Dword) std::printf("%u\n", static_cast<unsigned>(v.number));
                else std::printf("%s\n", Utf8(v.text).c_str());
                return 0;
            }
        }
        std::fprintf(stderr, "kvpda-reg: %s\\%s is not set\n", argv[i], argv[i + 1]);
        return 1;
    }
    if (cmd == "unset" && rest == 2) {
        if (!CheckFile()) return 1;
        if (!WriteProfileString(Wide(argv[i]), Wide(argv[i + 1]), nullptr)) {
            std::fprintf(stderr, "kvpda-reg: cannot write %s\n", Utf8(RegistryFilePath()).c_str());
            return 1;
        }
        return 0;
    }
    if (cmd == "set" && rest == (fromStdin ? 2 : 3)) {
        std::string line;
        if (fromStdin) {
            // One line, without its end; a longer input is refused.
            int c;
            while ((c = std::getchar()) != EOF && c != '\n') {
                if (line.size() >= 4096) {
                    std::fprintf(stderr, "kvpda-reg: the value on standard input is too long\n");
                    return 1;
                }
                line += static_cast<char>(c);
            }
            if (!line.empty() && line.back() == '\r') line.pop_back();
        }
        if (!CheckFile()) return 1;
        CString section = Wide(argv[i]), key = Wide(argv[i + 1]);
        const char* value = fromStdin ? line.c_str() : argv[i + 2];
        RegValueType existing = GetProfileValueType(section, key);
        int number = 0;
        bool asNumber;
        if (IsSecretProfileEntry(key)) asNumber = false;
        else if (want == Dword) asNumber = true;
        else if (want == String) asNumber = false;
        else if (existing == RegValueType::Dword) asNumber = true;
        else if (existing == RegValueType::String) asNumber = false;
        else asNumber = ParseInt(value, number);
        BOOL ok;
        if (asNumber) {
            if (!ParseInt(value, number)) {
                std::fprintf(stderr, "kvpda-reg: %s is not a whole number\n", value);
                return 1;
            }
            ok = WriteProfileInt(section, key, number);
        } else {
            ok = WriteProfileString(section, key, Wide(value));
        }
        if (!ok) {
            std::fprintf(stderr, "kvpda-reg: cannot write %s\n", Utf8(RegistryFilePath()).c_str());
            return 1;
        }
        return 0;
    }
    return Usage();
}
