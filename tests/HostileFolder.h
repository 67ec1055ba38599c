// Test support for a hostile data folder: named pipes, links and leftovers
// in place of the program's files.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

// A pipe with no writer: an ordinary open for reading would wait for ever.
// The alarm ends the test process if anything still blocks on one.
struct HangGuard {
    explicit HangGuard(unsigned seconds = 20) { ::alarm(seconds); }
    ~HangGuard() { ::alarm(0); }
    HangGuard(const HangGuard&) = delete;
    HangGuard& operator=(const HangGuard&) = delete;
};

inline bool IsFifo(const std::string& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0 && S_ISFIFO(st.st_mode);
}

inline bool IsLink(const std::string& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

// The permission bits of the entry itself (0 when there is none).
inline unsigned ModeOf(const std::string& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0 ? (st.st_mode & 0777) : 0;
}

// The inode of the entry itself (0 when there is none): two names of one
// file share it.
inline ino_t InodeOf(const std::string& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

// The names in a folder (temporaries a write left included).
inline std::size_t EntriesIn(const std::string& dir) {
    return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(dir), {}));
}

// The bytes of a file, read without the program's file layer.
inline std::string ReadPlain(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A folder outside the data folder that planted links point into; removed
// afterwards.
struct Outside {
    std::string dir;
    Outside() {
        char tmpl[] = "/tmp/kvpda-outside-XXXXXX";
        dir = ::mkdtemp(tmpl);
        std::ofstream(dir + "/target") << "outside file";
    }
    ~Outside() { std::filesystem::remove_all(dir); }
    Outside(const Outside&) = delete;
    Outside& operator=(const Outside&) = delete;
    std::string target() const { return dir + "/target"; }
    std::size_t Entries() const { return EntriesIn(dir); }
};
