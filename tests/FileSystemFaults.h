// Test support: the file systems the program meets beside an ordinary one.
// One without file modes (FAT through FUSE: fchmod fails with ENOSYS), one
// without hard links (link fails with EPERM), a full disk (RLIMIT_FSIZE).
//
// The calls are replaced in the test executable itself: the program's
// libraries are static, so their fchmod and link reach these definitions,
// which fail while a guard lives and otherwise make the system call. This
// header defines them: include it in one source file of a test executable
// only.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace fs_faults {
// The errno each call fails with; 0: it works.
inline std::atomic<int> g_fchmodError{0};
inline std::atomic<int> g_linkError{0};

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

// A file system without modes: every fchmod fails (ENOSYS unless told).
struct NoFileModes : fs_faults::FailCall {
    explicit NoFileModes(int err = ENOSYS) : FailCall(fs_faults::g_fchmodError, err) {}
};

// A file system without hard links: every link fails (EPERM unless told).
struct NoHardLinks : fs_faults::FailCall {
    explicit NoHardLinks(int err = EPERM) : FailCall(fs_faults::g_linkError, err) {}
};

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
