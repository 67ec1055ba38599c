#include "net/NetFiles.h"

#include "platform/Files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include <algorithm>
#include <cctype>
#include <climits>
#include <string_view>

namespace NetFiles {

std::string DataFolder() {
    std::string s = NativePath(GetAppFolder());
    while (s.size() > 1 && s.back() == '/') s.pop_back();
    return s;
}

std::string DataPath(const std::string& name) {
    // Data file names ignore case: an existing file is found whatever the
    // case of its name.
    return ResolvePath(MakeDataPath(CString(name.c_str())));
}

// The platform's plain-name rule, with the connection's shorter cap.
bool IsPlainName(const std::string& name) { return IsSafeFileName8(name, 99); }

std::string BaseName(const std::string& name) {
    auto p = name.rfind('\\');
    return p == std::string::npos ? name : name.substr(p + 1);
}

std::string Lower(std::string s) {
    for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

bool Exists(const std::string& path) {
    struct stat st;
    return StatNoFollow(path, st);
}

bool IsRegular(const std::string& path) { return IsRegularFileNative(path); }

bool IsFolder(const std::string& path) {
    struct stat st;
    return StatNoFollow(path, st) && S_ISDIR(st.st_mode);
}

std::int64_t Size(const std::string& path) {
    struct stat st;
    if (!StatNoFollow(path, st) || !S_ISREG(st.st_mode)) return -1;
    return static_cast<std::int64_t>(st.st_size);
}

std::int64_t ModifiedTime(const std::string& path) {
    struct stat st;
    if (!StatNoFollow(path, st) || !S_ISREG(st.st_mode)) return -1;
    return static_cast<std::int64_t>(st.st_mtime);
}

bool SetTimes(const std::string& path, std::int64_t seconds) {
    if (!IsRegular(path)) return false;
    struct timespec ts[2];
    ts[0].tv_sec = ts[1].tv_sec = static_cast<time_t>(seconds);
    ts[0].tv_nsec = ts[1].tv_nsec = 0;
    return ::utimensat(AT_FDCWD, path.c_str(), ts, AT_SYMLINK_NOFOLLOW) == 0;
}

bool Remove(const std::string& path) {
    // unlink never follows a link as the last name; a folder is not a file
    // to remove, nor is anything behind a linked folder.
    if (IsFolder(path) || PassesDataLink(path)) return false;
    return ::unlink(path.c_str()) == 0;
}

std::FILE* CreateFresh(const std::string& path) {
    if (Exists(path) && !Remove(path)) return nullptr;
    return CreateNewFile(path, 0644);
}

std::FILE* OpenAppend(const std::string& path) { return OpenRegularStream(path, "ab"); }

namespace {

bool EndsWith(std::string_view s, std::string_view tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

bool IsUserFileName(const std::string& base) {
    const std::string l = Lower(base);
    // The registry and its key ("kvpda-registry.txt", ".key"), and the
    // program itself, which sits in the data folder unless KVPDA_HOME says.
    if (l.rfind("kvpda", 0) == 0) return true;
    // An editor's copy of a file ("Monitor1.mon~").
    if (!l.empty() && l.back() == '~') return true;
    for (std::string_view tail : {".mon", ".fut", ".opt", ".alert", ".profit", ".rec", ".fpg", ".ar", ".bak"})
        if (EndsWith(l, tail)) return true;
    if (l.size() >= 5 && EndsWith(std::string_view(l).substr(0, l.size() - 1), ".bak") && l.back() >= '1' &&
        l.back() <= '9')
        return true;
    // Settings: cache.conf, ticker.conf, Search.conf and the rank pages'.
    if (EndsWith(l, ".conf")) return l != "timetable.conf" && l != "lme.conf";
    if (l == "newshdrref.txt") return true;
    // The chart page's file is its page name, "Chart01".
    return l.size() > 5 && l.rfind("chart", 0) == 0 &&
           std::all_of(l.begin() + 5, l.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool RenameOver(const std::string& from, const std::string& to) {
    if (!IsRegular(from) || PassesDataLink(to)) return false;
    if (Exists(to) && !IsRegular(to)) return false;
    return std::rename(from.c_str(), to.c_str()) == 0;
}

bool MakeFolder(const std::string& path) { return !PassesDataLink(path) && ::mkdir(path.c_str(), 0700) == 0; }

}  // namespace NetFiles
