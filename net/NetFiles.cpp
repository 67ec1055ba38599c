#include "net/NetFiles.h"

#include "platform/Files.h"

#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <climits>

namespace NetFiles {

std::string DataFolder() {
    std::string s = NativePath(GetAppFolder());
    while (s.size() > 1 && s.back() == '/') s.pop_back();
    return s;
}

std::string DataPath(const std::string& name) {
    // Case-insensitive, as the device's file system: an existing file is
    // found whatever the case of its name.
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
    return ::stat(path.c_str(), &st) == 0;
}

std::int64_t Size(const std::string& path) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return -1;
    return static_cast<std::int64_t>(st.st_size);
}

std::int64_t ModifiedTime(const std::string& path) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return -1;
    return static_cast<std::int64_t>(st.st_mtime);
}

bool SetTimes(const std::string& path, std::int64_t seconds) {
    struct timeval tv[2];
    tv[0].tv_sec = tv[1].tv_sec = static_cast<time_t>(seconds);
    tv[0].tv_usec = tv[1].tv_usec = 0;
    return ::utimes(path.c_str(), tv) == 0;
}

bool Remove(const std::string& path) { return std::remove(path.c_str()) == 0; }

bool RenameOver(const std::string& from, const std::string& to) {
    return std::rename(from.c_str(), to.c_str()) == 0;
}

bool MakeFolder(const std::string& path) { return ::mkdir(path.c_str(), 0700) == 0; }

}  // namespace NetFiles
