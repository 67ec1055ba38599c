#include "platform/FileSnapshot.h"

#include <fcntl.h>
#include <sys/stat.h>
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

CFileSnapshot::Identity CFileSnapshot::IdentityOf(const CString& path) {
    Identity id;
    struct stat st;
    if (!StatNoFollow(ResolvePath(path), st)) return id;
    id.exists = true;
    id.dev = static_cast<std::uint64_t>(st.st_dev);
    id.ino = static_cast<std::uint64_t>(st.st_ino);
    id.size = static_cast<std::uint64_t>(st.st_size);
    id.mode = static_cast<std::uint64_t>(st.st_mode);
    id.mtimeNs = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    id.ctimeNs = static_cast<std::int64_t>(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
    return id;
}

bool CFileSnapshot::HashFile(const CString& path, std::uint64_t& size, std::uint64_t& hash) {
    int fd = OpenRegularFile(ResolvePath(path), O_RDONLY);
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
    m_identity = IdentityOf(path);
    m_state = m_identity.exists ? State::Present : State::Missing;
    m_hashed = m_identity.exists && HashFile(path, m_size, m_hash);
}

bool CFileSnapshot::Holds(const CString& path) {
    if (m_state == State::Unknown) return true;
    const Identity now = IdentityOf(path);
    if (m_state == State::Missing) return !now.exists;
    if (!now.exists) return false;
    // Past the bound the file is the one taken only while nothing touched it.
    if (!m_hashed) return now == m_identity;
    if (now.size != m_size) return false;
    // The bytes decide, whatever the times say: a copy made as a second
    // name changes the file's change time, an editor may keep the old
    // modification time.
    std::uint64_t size = 0, hash = 0;
    if (!HashFile(path, size, hash) || size != m_size || hash != m_hash) return false;
    m_identity = now;
    return true;
}

bool CFileSnapshot::MayHaveChanged(const CString& path) const {
    return m_state != State::Unknown && !(IdentityOf(path) == m_identity);
}
