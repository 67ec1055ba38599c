#include "platform/FileSnapshot.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

std::uint64_t HashBytes(std::string_view bytes, std::uint64_t seed) {
    std::uint64_t h = seed;
    for (unsigned char c : bytes) {
        h ^= c;
        h *= 1099511628211ull;
    }
    return h;
}

CFileSnapshot::Identity CFileSnapshot::IdentityOfNative(const std::string& native) {
    Identity id;
    struct stat st;
    if (!StatNoFollow(native, st)) return id;
    id.exists = true;
    id.dev = static_cast<std::uint64_t>(st.st_dev);
    id.ino = static_cast<std::uint64_t>(st.st_ino);
    id.size = static_cast<std::uint64_t>(st.st_size);
    id.mode = static_cast<std::uint64_t>(st.st_mode);
    id.mtimeNs = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    id.ctimeNs = static_cast<std::int64_t>(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
    return id;
}

CFileSnapshot::Identity CFileSnapshot::IdentityOf(const CString& path) { return IdentityOfNative(ResolvePath(path)); }

bool CFileSnapshot::HashFile(const std::string& native, std::uint64_t& size, std::uint64_t& hash) {
    int fd = OpenRegularFile(native, O_RDONLY);
    if (fd < 0) return false;
    struct stat st;
    if (::fstat(fd, &st) != 0 || static_cast<std::uint64_t>(st.st_size) > kHashedBytes) {
        ::close(fd);
        return false;
    }
    char buf[65536];
    size = 0;
    hash = HashBytes({});
    bool ok = true;
    for (;;) {
        ssize_t r = ::read(fd, buf, sizeof buf);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) {
            ok = r == 0;
            break;
        }
        size += static_cast<std::uint64_t>(r);
        // Grown past the bound while being read: not a file to compare.
        if (size > kHashedBytes) {
            ok = false;
            break;
        }
        hash = HashBytes(std::string_view(buf, static_cast<std::size_t>(r)), hash);
    }
    ::close(fd);
    return ok;
}

void CFileSnapshot::Took(const CString& path, FileRead result, std::string_view bytes) {
    switch (result) {
    case FileRead::Missing:
        m_state = State::Missing;
        m_hashed = false;
        m_identity = IdentityOf(path);
        m_folder = Identity();
        return;
    case FileRead::Ok: Wrote(path, bytes); return;
    default: TakeNow(path); return;
    }
}

void CFileSnapshot::Wrote(const CString& path, std::string_view bytes) {
    m_state = State::Present;
    m_hashed = true;
    m_size = bytes.size();
    m_hash = HashBytes(bytes);
    m_identity = IdentityOf(path);
}

void CFileSnapshot::TakeNow(const CString& path) {
    const std::string native = ResolvePath(path);
    m_identity = IdentityOfNative(native);
    m_state = m_identity.exists ? State::Present : State::Missing;
    m_hashed = m_identity.exists && HashFile(native, m_size, m_hash);
    m_folder = Identity();
}

void CFileSnapshot::KeptAs(const CString& path, const CString& copy) {
    const Identity now = IdentityOf(path);
    if (copy.IsEmpty() || !now.exists) {
        // Nothing was there, or it went under the copy's name.
        TakeNow(path);
        return;
    }
    TakeNow(copy);
    if (m_state == State::Present) m_identity = now;
}

bool CFileSnapshot::Holds(const CString& path) {
    if (m_state == State::Unknown) return true;
    const std::string native = ResolvePath(path);
    const Identity now = IdentityOfNative(native);
    if (m_state == State::Missing) return !now.exists;
    if (!now.exists) return false;
    // Past the bound the file is the one taken only while nothing touched it.
    if (!m_hashed) return now == m_identity;
    if (now.size != m_size) return false;
    // The bytes decide, whatever the times say: a copy made as a second
    // name changes the file's change time, an editor may keep the old
    // modification time.
    std::uint64_t size = 0, hash = 0;
    if (!HashFile(native, size, hash) || size != m_size || hash != m_hash) return false;
    m_identity = now;
    return true;
}

bool CFileSnapshot::Matches(const std::string& native) const {
    if (m_state == State::Unknown) return true;
    if (m_state == State::Missing) return false;
    if (!m_hashed) {
        const Identity now = IdentityOfNative(native);
        return now.exists && now.dev == m_identity.dev && now.ino == m_identity.ino && now.size == m_identity.size &&
               now.mode == m_identity.mode && now.mtimeNs == m_identity.mtimeNs;
    }
    std::uint64_t size = 0, hash = 0;
    return HashFile(native, size, hash) && size == m_size && hash == m_hash;
}

bool CFileSnapshot::OwnerMayWrite() const { return m_state != State::Present || (m_identity.mode & S_IWUSR); }

namespace {

// Whether a folder's times lie far enough in the past that any change to it
// from now on gives it other times, even on a file system that keeps them
// in steps of two seconds.
bool SettledTimes(std::int64_t mtimeNs, std::int64_t ctimeNs) {
    struct timespec now;
    if (::clock_gettime(CLOCK_REALTIME, &now) != 0) return false;
    const std::int64_t limit = static_cast<std::int64_t>(now.tv_sec - 3) * 1000000000 + now.tv_nsec;
    return mtimeNs < limit && ctimeNs < limit;
}

}  // namespace

bool CFileSnapshot::StillMissing(const CString& path) {
    const std::string exact = NativePath(path);
    struct stat st;
    if (StatNoFollow(exact, st)) return false;
    const std::size_t slash = exact.rfind('/');
    Identity folder;
    if (errno == ENOENT && slash != std::string::npos && slash > 0) folder = IdentityOfNative(exact.substr(0, slash));
    // No name can have come into a folder that is as it was when it was
    // last listed without the file.
    if (folder.exists && folder == m_folder) return true;
    const bool missing = !IdentityOf(path).exists;
    m_folder = missing && folder.exists && SettledTimes(folder.mtimeNs, folder.ctimeNs) ? folder : Identity();
    return missing;
}

bool CFileSnapshot::MayHaveChanged(const CString& path) {
    switch (m_state) {
    case State::Unknown: return false;
    case State::Missing: return !StillMissing(path);
    case State::Present: break;
    }
    return !(IdentityOf(path) == m_identity);
}
