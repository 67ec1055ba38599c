// Test support: the file systems the program meets beside an ordinary one.
// One without file modes (FAT through FUSE: fchmod fails with ENOSYS), one
// without hard links (link fails with EPERM), one without the renames that
// exchange two names or refuse to replace (renameat2 with a flag fails with
// EINVAL), a full disk (RLIMIT_FSIZE). And the moments a write leaves to
// others: a test may act while a file is synced (fsync) or just before a
// name is renamed. And what a look costs: every folder listed is counted.
//
// The calls are replaced in the test executable itself: the program's
// libraries are static, so their fchmod and link reach these definitions,
// which fail while a guard lives and otherwise make the system call. This
// header defines them: include it in one source file of a test executable
// only.
#pragma once

#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <functional>
#include <string>
#include <utility>

namespace fs_faults {
// The errno each call fails with; 0: it works.
inline std::atomic<int> g_fchmodError{0};
inline std::atomic<int> g_linkError{0};
inline std::atomic<int> g_renameFlagsError{0};
// Every opendir of the process, counted.
inline std::atomic<long> g_folderListings{0};
// Called while any file is synced (with its path), and just before any
// rename (with the two names), while set.
inline std::function<void(const std::string& path)> g_duringFsync;
inline std::function<void(const std::string& from, const std::string& to)> g_beforeRename;
// A hook's own syncs and renames do not call it again.
inline thread_local bool g_inHook = false;
template <class Hook, class... Args>
void RunHook(const Hook& hook, Args&&... args) {
    if (!hook || g_inHook) return;
    g_inHook = true;
    hook(std::forward<Args>(args)...);
    g_inHook = false;
}

// Makes one call fail with err while it lives.
class FailCall {
public:
    FailCall(std::atomic<int>& call, int err) : m_call(call), m_old(call.exchange(err)) {}
    ~FailCall() { m_call = m_old; }
    FailCall(const FailCall&) = delete;
    FailCall& operator=(const FailCall&) = delete;

private:
    std::atomic<int>& m_call;
    int m_old;
};
}  // namespace fs_faults

extern "C" int fchmod(int fd, mode_t mode) noexcept {
    if (const int err = fs_faults::g_fchmodError.load()) {
        errno = err;
        return -1;
    }
    return static_cast<int>(::syscall(SYS_fchmod, fd, mode));
}

extern "C" int link(const char* from, const char* to) noexcept {
    if (const int err = fs_faults::g_linkError.load()) {
        errno = err;
        return -1;
    }
    return static_cast<int>(::syscall(SYS_linkat, AT_FDCWD, from, AT_FDCWD, to, 0));
}

extern "C" int renameat2(int fromDir, const char* from, int toDir, const char* to, unsigned int flags) noexcept {
    fs_faults::RunHook(fs_faults::g_beforeRename, from, to);
    if (const int err = fs_faults::g_renameFlagsError.load(); err && flags != 0) {
        errno = err;
        return -1;
    }
    return static_cast<int>(::syscall(SYS_renameat2, fromDir, from, toDir, to, flags));
}

extern "C" int rename(const char* from, const char* to) noexcept {
    fs_faults::RunHook(fs_faults::g_beforeRename, from, to);
    return static_cast<int>(::syscall(SYS_renameat2, AT_FDCWD, from, AT_FDCWD, to, 0));
}

extern "C" int fsync(int fd) {
    if (fs_faults::g_duringFsync) {
        char path[4096];
        const std::string fdName = "/proc/self/fd/" + std::to_string(fd);
        const ssize_t n = ::readlink(fdName.c_str(), path, sizeof path - 1);
        fs_faults::RunHook(fs_faults::g_duringFsync, std::string(path, n > 0 ? static_cast<std::size_t>(n) : 0));
    }
    return static_cast<int>(::syscall(SYS_fsync, fd));
}

extern "C" DIR* opendir(const char* name) {
    ++fs_faults::g_folderListings;
    static const auto real = reinterpret_cast<DIR* (*)(const char*)>(::dlsym(RTLD_NEXT, "opendir"));
    return real(name);
}

// A file system without modes: every fchmod fails (ENOSYS unless told).
struct NoFileModes : fs_faults::FailCall {
    explicit NoFileModes(int err = ENOSYS) : FailCall(fs_faults::g_fchmodError, err) {}
};

// A file system without hard links: every link fails (EPERM unless told).
struct NoHardLinks : fs_faults::FailCall {
    explicit NoHardLinks(int err = EPERM) : FailCall(fs_faults::g_linkError, err) {}
};

// A file system whose renames take no flags: neither an exchange of two
// names nor a rename that refuses to replace (EINVAL unless told).
struct NoRenameFlags : fs_faults::FailCall {
    explicit NoRenameFlags(int err = EINVAL) : FailCall(fs_faults::g_renameFlagsError, err) {}
};

// Runs act while any file is synced, or just before any rename, while the
// object lives.
template <class Hook, class Act>
class Hooked {
public:
    Hooked(Hook& hook, Act act) : m_hook(hook) { m_hook = std::move(act); }
    ~Hooked() { m_hook = nullptr; }
    Hooked(const Hooked&) = delete;
    Hooked& operator=(const Hooked&) = delete;

private:
    Hook& m_hook;
};
template <class Act>
auto DuringFsync(Act act) {
    return Hooked<decltype(fs_faults::g_duringFsync), Act>(fs_faults::g_duringFsync, std::move(act));
}
template <class Act>
auto BeforeRename(Act act) {
    return Hooked<decltype(fs_faults::g_beforeRename), Act>(fs_faults::g_beforeRename, std::move(act));
}

// Every file written from here on may grow to `bytes` at most; writing
// past it fails (EFBIG), as a disk with that much room left would.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &m_old);
        m_oldHandler = ::signal(SIGXFSZ, SIG_IGN);
        rlimit r = m_old;
        r.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &r);
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &m_old);
        ::signal(SIGXFSZ, m_oldHandler);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit m_old{};
    sighandler_t m_oldHandler = SIG_DFL;
};
