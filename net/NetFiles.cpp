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
#include <iterator>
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

bool AllDigits(std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A temporary of a write through a rename or of a copy:
// "<name>.tmp<digits>-<digits>" (lower case).
bool IsTemporaryName(std::string_view l) {
    const std::size_t at = l.rfind(".tmp");
    if (at == std::string_view::npos) return false;
    const std::string_view rest = l.substr(at + 4);
    const std::size_t dash = rest.find('-');
    return dash != std::string_view::npos && AllDigits(rest.substr(0, dash)) && AllDigits(rest.substr(dash + 1));
}

// Whether a base name is one the program downloads into the data folder.
bool IsDownloadedName(const std::string& base, const std::vector<std::string>& rankSheets) {
    if (!IsPlainName(base) || IsUserFileName(base)) return false;
    const std::string l = Lower(base);
    if (l.rfind("kvsymbols.", 0) == 0 || l == "lme.conf") return true;
    auto named = [&](const char* name) { return Lower(BaseName(name)) == l; };
    return std::any_of(std::begin(kLogonFiles), std::end(kLogonFiles), named) ||
           std::any_of(std::begin(kRankMenus), std::end(kRankMenus), named) ||
           std::any_of(rankSheets.begin(), rankSheets.end(), [&](const std::string& s) { return named(s.c_str()); });
}

}  // namespace

bool IsUserFileName(const std::string& base) {
    const std::string l = Lower(base);
    // The registry, its key and their temporaries, the data folder's write
    // test and the program's own executables.
    if (l.rfind("kvpda", 0) == 0) return true;
    // A partial copy, an editor's backup.
    if (!l.empty() && l.back() == '~') return true;
    for (std::string_view tail : {".mon", ".fut", ".opt", ".alert", ".profit", ".rec", ".fpg", ".ar", ".log", ".bak"})
        if (EndsWith(l, tail)) return true;
    if (l.size() >= 5 && EndsWith(std::string_view(l).substr(0, l.size() - 1), ".bak") && l.back() >= '1' &&
        l.back() <= '9')
        return true;
    // Settings: cache.conf, ticker.conf, Search.conf and the rank pages'.
    if (EndsWith(l, ".conf")) return l != "timetable.conf" && l != "lme.conf";
    if (l == "newshdrref.txt") return true;
    // The chart page's file is its page name, "Chart01" ("ChartAnalysis"
    // until it is named).
    if (l.rfind("chart", 0) == 0 && (AllDigits(std::string_view(l).substr(5)) || l == "chartanalysis")) return true;
    return IsTemporaryName(l);
}

int RemoveLeftoverPartials(const std::vector<std::string>& rankSheets) {
    std::string folder = DataFolder();
    DIR* d = ::opendir(folder.c_str());
    if (!d) return 0;
    std::vector<std::string> names;
    while (dirent* e = ::readdir(d)) {
        std::string n = e->d_name;
        if (n.size() > 1 && n.back() == '~' && IsDownloadedName(n.substr(0, n.size() - 1), rankSheets))
            names.push_back(n);
    }
    ::closedir(d);
    int removed = 0;
    for (const std::string& n : names) {
        std::string path = folder + "/" + n;
        if (!IsFolder(path) && ::unlink(path.c_str()) == 0) ++removed;
    }
    return removed;
}

bool RenameOver(const std::string& from, const std::string& to) {
    if (!IsRegular(from) || PassesDataLink(to)) return false;
    if (Exists(to) && !IsRegular(to)) return false;
    return std::rename(from.c_str(), to.c_str()) == 0;
}

bool MakeFolder(const std::string& path) { return !PassesDataLink(path) && ::mkdir(path.c_str(), 0700) == 0; }

}  // namespace NetFiles
