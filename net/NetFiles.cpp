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
    // An editor's copy of a file ("Monitor1.mon~"); it is also the name a
    // download writes its partial copy under, so no download may take it,
    // not even a market's symbol file.
    if (!l.empty() && l.back() == '~') return true;
    // The names the program asks for by their form are its own records,
    // whatever they end in: a market's symbol file, "kvsymbols." and the
    // market's key, which may well read like one of the endings below
    // ("OPT", "FUT", "AR", "CONF", "BAK"), and the reference files
    // ("TimeTable.conf" and "LME.conf" end like settings).
    if (l.rfind("kvsymbols.", 0) == 0) return false;
    for (std::string_view reference : {"broker_c.txt", "broker_e.txt", "timetable.conf", "newsgroupname.txt",
                                       "monitordbitem.cfg", "lme.conf", "main.rk", "mainsgx.rk", "mainmy.rk",
                                       "mainwt.rk"})
        if (l == reference) return false;
    // The registry and its key ("kvpda-registry.txt", ".key"), and the
    // program itself, which sits in the data folder unless KVPDA_HOME says.
    if (l.rfind("kvpda", 0) == 0) return true;
    // Page files, news archives, copies and settings: cache.conf,
    // ticker.conf, Search.conf and the rank pages'.
    for (std::string_view tail :
         {".mon", ".fut", ".opt", ".alert", ".profit", ".rec", ".fpg", ".ar", ".bak", ".conf"})
        if (EndsWith(l, tail)) return true;
    if (l.size() >= 5 && EndsWith(std::string_view(l).substr(0, l.size() - 1), ".bak") && l.back() >= '1' &&
        l.back() <= '9')
        return true;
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
