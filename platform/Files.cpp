#include "platform/Files.h"

#include "platform/TextFile.h"

#include "platform/CodePage.h"

#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {
std::string ToLowerAscii(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

bool StatPath(const std::string& p, struct stat& st) { return ::stat(p.c_str(), &st) == 0; }

// The length of the data folder's prefix when native lies below it, else 0.
std::size_t DataPrefixOf(const std::string& native) {
    const std::string root = NativePath(GetAppFolder());
    if (root.empty() || native.size() <= root.size() || native.compare(0, root.size(), root) != 0) return 0;
    return root.size();
}

// The status of a path; below the data folder nothing is followed: a path
// through a linked folder fails (ELOOP) and a link as the last name is
// described as the link itself.
bool StatEntry(const std::string& native, struct stat& st) {
    if (!DataPrefixOf(native)) return StatPath(native, st);
    return StatNoFollow(native, st);
}

// Finds, in folder dir, the entry whose name equals name ignoring ASCII case.
bool FindNoCase(const std::string& dir, const std::string& name, std::string& found) {
    DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
    if (!d) return false;
    std::string want = ToLowerAscii(name);
    bool ok = false;
    std::string best;
    while (dirent* e = ::readdir(d)) {
        std::string n = e->d_name;
        if (ToLowerAscii(n) == want) {
            // Several matches: take the first in name order, so the choice
            // does not depend on the directory's order.
            if (!ok || n < best) best = n;
            ok = true;
        }
    }
    ::closedir(d);
    if (ok) found = best;
    return ok;
}

std::string JoinNative(const std::string& dir, const std::string& name) {
    if (dir.empty()) return name;
    if (dir.back() == '/') return dir + name;
    return dir + "/" + name;
}

std::string ExeFolder() {
    char buf[4096];
    ssize_t n = ::readlink("/proc/self/exe", buf, sizeof(buf) - 1);
    if (n <= 0) return "./";
    std::string p(buf, static_cast<std::size_t>(n));
    std::size_t slash = p.rfind('/');
    return slash == std::string::npos ? std::string("./") : p.substr(0, slash + 1);
}

std::atomic<unsigned> g_tempCounter{0};

std::string TempNameBeside(const std::string& native) {
    return native + ".tmp" + std::to_string(::getpid()) + "-" + std::to_string(g_tempCounter++);
}

bool WriteAllFd(int fd, const char* p, std::size_t n) {
    while (n > 0) {
        ssize_t w = ::write(fd, p, n);
        if (w < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += w;
        n -= static_cast<std::size_t>(w);
    }
    return true;
}

// Removes the temporaries an interrupted write left beside native: regular
// files named after it with ".tmp", a process number, "-" and a counter,
// whose process is gone (a live one may be writing right now).
void RemoveStaleTemporaries(const std::string& native) {
    std::size_t slash = native.rfind('/');
    std::string dir = slash == std::string::npos ? std::string(".") : native.substr(0, slash + 1);
    std::string prefix = (slash == std::string::npos ? native : native.substr(slash + 1)) + ".tmp";
    DIR* d = ::opendir(dir.c_str());
    if (!d) return;
    std::vector<std::string> stale;
    while (dirent* e = ::readdir(d)) {
        std::string n = e->d_name;
        if (n.size() <= prefix.size() || n.compare(0, prefix.size(), prefix) != 0) continue;
        std::string rest = n.substr(prefix.size());
        std::size_t dash = rest.find('-');
        if (dash == 0 || dash == std::string::npos || dash + 1 == rest.size()) continue;
        if (rest.find_first_not_of("0123456789-") != std::string::npos || rest.find('-', dash + 1) != std::string::npos)
            continue;
        long pid = std::strtol(rest.substr(0, dash).c_str(), nullptr, 10);
        // This process's own writes finish or clean up themselves; a live
        // process may be writing right now.
        if (pid <= 0 || pid == ::getpid()) continue;
        if (::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM) continue;
        stale.push_back(JoinNative(dir, n));
    }
    ::closedir(d);
    for (const std::string& f : stale)
        if (IsRegularFileNative(f)) ::unlink(f.c_str());
}

// Why link(2) failed says that no second name can be made there: a file
// system without hard links, another file system, a file with all the
// links it may have.
bool NoHardLinkHere(int err) {
    return err == EPERM || err == ENOTSUP || err == EOPNOTSUPP || err == EXDEV || err == EMLINK;
}

// Sets the mode of a file the program just made, past the umask. A file
// system without modes (FAT through FUSE) refuses with one of these: the
// file goes on without them, as every file there does.
bool SetNewFileMode(int fd, unsigned mode) {
    if (::fchmod(fd, static_cast<mode_t>(mode)) == 0) return true;
    return errno == ENOSYS || errno == ENOTSUP || errno == EOPNOTSUPP || errno == EPERM;
}

// Whether a write may put a file under native: New when nothing is there,
// Replace for a regular file its owner may write (st its status), else
// Refused with errno EINVAL (a link, folder or pipe under the name, or a
// linked folder on the way to it) or EACCES (a file without the owner's
// write bit, 0444: judged by the mode, not by access(2), for which root
// may write anything).
enum class WritePlace { New, Replace, Refused };
WritePlace PlaceOf(const std::string& native, struct stat& st) {
    if (!StatNoFollow(native, st)) {
        if (errno == ENOENT) return WritePlace::New;
        errno = EINVAL;
        return WritePlace::Refused;
    }
    if (!S_ISREG(st.st_mode)) {
        errno = EINVAL;
        return WritePlace::Refused;
    }
    if (!(st.st_mode & S_IWUSR)) {
        errno = EACCES;
        return WritePlace::Refused;
    }
    return WritePlace::Replace;
}

// Writes the new bytes of the file at native, whole and synced, to a
// temporary beside it (tmp), with the mode the file keeps (or mode for a
// new file); ours is what the temporary is. False when the name may not be
// written (PlaceOf) or the temporary could not be made whole (none is left).
bool WriteTemporary(const std::string& native, const std::string& bytes, unsigned mode, unsigned keepWithin,
                    std::string& tmp, struct stat& ours) {
    struct stat st;
    switch (PlaceOf(native, st)) {
    case WritePlace::Refused: return false;
    case WritePlace::New: break;
    case WritePlace::Replace: mode = st.st_mode & 0777 & keepWithin; break;  // the file keeps its mode
    }
    RemoveStaleTemporaries(native);
    tmp = TempNameBeside(native);
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, static_cast<mode_t>(mode));
    if (fd < 0) return false;
    bool ok = WriteAllFd(fd, bytes.data(), bytes.size());
    ok = SetNewFileMode(fd, mode) && ok;
    ok = (::fsync(fd) == 0) && ok;
    ok = (::fstat(fd, &ours) == 0) && ok;
    ok = (::close(fd) == 0) && ok;
    if (ok) return true;
    ::unlink(tmp.c_str());
    return false;
}

bool WriteAtomicNative(const std::string& native, const std::string& bytes, unsigned mode, unsigned keepWithin) {
    std::string tmp;
    struct stat ours;
    if (!WriteTemporary(native, bytes, mode, keepWithin, tmp, ours)) return false;
    if (::rename(tmp.c_str(), native.c_str()) == 0) return true;
    ::unlink(tmp.c_str());
    return false;
}

// Why renameat2 with a flag failed says the file system (or the kernel)
// has no such rename.
bool NoRenameFlagsHere(int err) { return err == EINVAL || err == ENOSYS || err == ENOTSUP || err == EOPNOTSUPP; }

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Removes native when it is still the file ours describes; anything else
// that came under the name meanwhile is not the program's to remove.
void UnlinkIfOurs(const std::string& native, const struct stat& ours) {
    struct stat st;
    if (StatNoFollow(native, st) && SameFile(st, ours)) ::unlink(native.c_str());
}

struct FindState {
    std::vector<std::string> names;
    std::string dir;
    std::size_t next = 0;
};

bool FillFindData(const FindState& s, const std::string& name, LPWIN32_FIND_DATA data) {
    std::memset(data, 0, sizeof(*data));
    struct stat st;
    std::string full = JoinNative(s.dir, name);
    if (!StatEntry(full, st)) return false;
    data->dwFileAttributes = S_ISDIR(st.st_mode) ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_ARCHIVE;
    std::int64_t ms = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000;
    data->ftLastWriteTime = FileTimeFromUnixMs(ms);
    data->ftCreationTime = data->ftLastWriteTime;
    data->ftLastAccessTime = FileTimeFromUnixMs(static_cast<std::int64_t>(st.st_atim.tv_sec) * 1000);
    std::uint64_t size = static_cast<std::uint64_t>(st.st_size);
    data->nFileSizeHigh = static_cast<DWORD>(size >> 32);
    data->nFileSizeLow = static_cast<DWORD>(size & 0xFFFFFFFFu);
    std::wstring w = Utf8ToWideLossy(name.data(), name.size());
    std::size_t n = std::min<std::size_t>(w.size(), MAX_PATH - 1);
    std::wmemcpy(data->cFileName, w.data(), n);
    data->cFileName[n] = L'\0';
    return true;
}
}  // namespace

// ---------------------------------------------------------------------------
CString GetAppFolder() {
    const char* home = std::getenv("KVPDA_HOME");
    std::string folder = (home && *home) ? std::string(home) : ExeFolder();
    if (folder.back() != '/') folder += '/';
    return CString(Utf8ToWideLossy(folder.data(), folder.size()));
}

CString MakeDataPath(const CString& name) {
    CString n(name);
    n.Replace(L'\\', L'/');
    while (n.GetLength() > 0 && n[0] == L'/') n.Delete(0);
    return GetAppFolder() + n;
}

namespace {
// The plain-name rule, for wide names and for 8-bit ones alike.
template <typename Char>
bool IsPlainNameOf(std::basic_string_view<Char> name, std::size_t maxLength) {
    if (name.empty() || name.size() > maxLength) return false;
    if (name.size() <= 2 && name.find_first_not_of(Char('.')) == std::basic_string_view<Char>::npos) return false;
    for (Char ch : name) {
        auto c = static_cast<std::make_unsigned_t<Char>>(ch);
        if (c == '\\' || c == '/' || c == ':' || c < 0x20 || c == 0x7F) return false;
    }
    return true;
}
}  // namespace

bool IsSafeFileName(const CString& name) { return IsPlainNameOf(std::wstring_view(name.str()), kMaxPlainName); }

bool IsSafeFileName8(std::string_view name, std::size_t maxBytes) {
    return IsPlainNameOf(name, maxBytes < kMaxPlainName ? maxBytes : kMaxPlainName);
}

BOOL SafeDataPath(const CString& outsideName, CString& out) {
    if (!IsSafeFileName(outsideName)) return FALSE;
    out = GetAppFolder() + outsideName;
    return TRUE;
}

BOOL SafeDataSubPath(const CString& outsideRelPath, CString& out) {
    CString p(outsideRelPath);
    p.Replace(L'\\', L'/');
    if (p.IsEmpty() || p.GetLength() > 1024 || p[0] == L'/') return FALSE;
    int start = 0;
    while (start <= p.GetLength()) {
        int slash = p.Find(L'/', start);
        int end = slash < 0 ? p.GetLength() : slash;
        if (!IsSafeFileName(p.Mid(start, end - start))) return FALSE;
        if (slash < 0) break;
        start = slash + 1;
    }
    out = GetAppFolder() + p;
    return TRUE;
}

std::string NativePath(const CString& path) {
    CString p(path);
    p.Replace(L'\\', L'/');
    return WideToUtf8(p.str());
}

std::string ResolvePath(const CString& path) {
    std::string native = NativePath(path);
    struct stat st;
    const std::size_t root = DataPrefixOf(native);
    // Below the data folder nothing is looked at through a link: a path on
    // which a folder is a link is left as given (every operation then
    // refuses it), and each name is tested without following it.
    if (root && PassesDataLink(native)) return native;
    auto exists = [&](const std::string& p) { return root ? ::lstat(p.c_str(), &st) == 0 : StatPath(p, st); };
    if (native.empty() || exists(native)) return native;
    // Walk the names from the root (below the data folder: from the data
    // folder as given), taking each one as it is when it exists and else the
    // entry that matches it without regard to case.
    std::string built = root ? native.substr(0, root) : native[0] == '/' ? "/" : "";
    std::size_t pos = root ? root : native[0] == '/' ? 1 : 0;
    while (pos <= native.size()) {
        std::size_t slash = native.find('/', pos);
        std::string part = native.substr(pos, slash == std::string::npos ? std::string::npos : slash - pos);
        const std::string rest = slash == std::string::npos ? std::string() : native.substr(slash);
        if (!part.empty()) {
            std::string candidate = JoinNative(built, part);
            if (!exists(candidate)) {
                std::string found;
                if (!FindNoCase(built, part, found)) {
                    // A new name under existing folders: keep the folders as
                    // found and the rest as given.
                    return candidate + rest;
                }
                candidate = JoinNative(built, found);
                if (root && !rest.empty() && ::lstat(candidate.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
                    // A folder found under another case is a link: nothing
                    // behind it is listed or looked at.
                    return candidate + rest;
                }
            } else if (root && !rest.empty() && S_ISLNK(st.st_mode)) {
                return candidate + rest;
            }
            built = candidate;
        }
        if (slash == std::string::npos) break;
        pos = slash + 1;
    }
    if (!native.empty() && native.back() == '/' && (built.empty() || built.back() != '/')) built += '/';
    return built;
}

bool PassesDataLink(const std::string& native) {
    std::size_t pos = DataPrefixOf(native);
    if (pos == 0) return false;
    // Every folder between the data folder and the last name: a link (or a
    // ".." that climbs out) refuses the whole path. The last name is each
    // operation's own (opened without following, removed as itself).
    for (;;) {
        std::size_t slash = native.find('/', pos);
        if (slash == std::string::npos) return false;
        std::string_view part(native.data() + pos, slash - pos);
        if (part == "..") return true;
        if (!part.empty() && part != ".") {
            struct stat st;
            if (::lstat(native.substr(0, slash).c_str(), &st) != 0) return false;  // nothing below it exists
            if (S_ISLNK(st.st_mode)) return true;
        }
        pos = slash + 1;
    }
}

bool StatNoFollow(const std::string& native, struct stat& st) {
    if (PassesDataLink(native)) {
        errno = ELOOP;
        return false;
    }
    return ::lstat(native.c_str(), &st) == 0;
}

// ---------------------------------------------------------------------------
int OpenRegularFile(const std::string& native, int flags, unsigned mode) {
    if (PassesDataLink(native)) {
        errno = ELOOP;
        return -1;
    }
    int fd;
    do {
        fd = ::open(native.c_str(), flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, static_cast<mode_t>(mode));
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return -1;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        errno = EINVAL;
        return -1;
    }
    int fl = ::fcntl(fd, F_GETFL);
    if (fl >= 0) ::fcntl(fd, F_SETFL, fl & ~O_NONBLOCK);
    return fd;
}

namespace {
// open(2) flags of an fopen mode; false for a mode fopen would refuse.
bool FlagsOfMode(const char* mode, int& flags) {
    if (!mode || !*mode) return false;
    bool plus = std::strchr(mode, '+') != nullptr;
    switch (mode[0]) {
    case 'r': flags = plus ? O_RDWR : O_RDONLY; return true;
    case 'w': flags = (plus ? O_RDWR : O_WRONLY) | O_CREAT | O_TRUNC; return true;
    case 'a': flags = (plus ? O_RDWR : O_WRONLY) | O_CREAT | O_APPEND; return true;
    default: return false;
    }
}
}  // namespace

FILE* OpenRegularStream(const std::string& native, const char* mode) {
    int flags = 0;
    if (!FlagsOfMode(mode, flags)) return nullptr;
    int fd = OpenRegularFile(native, flags);
    if (fd < 0) return nullptr;
    FILE* f = ::fdopen(fd, mode);
    if (!f) ::close(fd);
    return f;
}

FILE* CreateNewFile(const std::string& native, unsigned mode) {
    int fd = OpenRegularFile(native, O_WRONLY | O_CREAT | O_EXCL, mode);
    if (fd < 0) return nullptr;
    FILE* f = ::fdopen(fd, "wb");
    if (!f) ::close(fd);
    return f;
}

bool LinkNoReplace(const std::string& tmp, const std::string& native) {
    if (::link(tmp.c_str(), native.c_str()) == 0) return true;
    if (!NoHardLinkHere(errno)) return false;
    return RenameNoReplace(tmp, native);
}

bool RenameNoReplace(const std::string& from, const std::string& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (!NoRenameFlagsHere(errno)) return false;
    // The name is taken by a placeholder of the program's own first: made
    // exclusively, it fails when anything is there, and the rename then
    // replaces nothing but it.
    int fd = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    struct stat placeholder;
    const bool known = ::fstat(fd, &placeholder) == 0;
    ::close(fd);
    if (known && ::rename(from.c_str(), to.c_str()) == 0) return true;
    const int err = known ? errno : EIO;
    if (known) UnlinkIfOurs(to, placeholder);
    errno = err;
    return false;
}

bool IsRegularFileNative(const std::string& native) {
    struct stat st;
    return StatNoFollow(native, st) && S_ISREG(st.st_mode);
}

bool IsMissingNative(const std::string& native) {
    struct stat st;
    return !StatNoFollow(native, st) && errno == ENOENT;
}

FileRead ReadFileBytesChecked(const CString& path, std::string& out, std::size_t maxBytes) {
    out.clear();
    std::string native = ResolvePath(path);
    int fd = OpenRegularFile(native, O_RDONLY);
    if (fd < 0) {
        if (errno == ENOENT) return FileRead::Missing;
        if (errno == ELOOP || errno == EINVAL || errno == ENXIO || errno == EISDIR) return FileRead::NotRegular;
        return FileRead::Failed;
    }
    struct stat st;
    if (::fstat(fd, &st) == 0 && static_cast<std::uint64_t>(st.st_size) > maxBytes) {
        ::close(fd);
        return FileRead::TooLarge;
    }
    char buf[16384];
    FileRead result = FileRead::Ok;
    for (;;) {
        ssize_t r = ::read(fd, buf, sizeof(buf));
        if (r < 0) {
            if (errno == EINTR) continue;
            result = FileRead::Failed;
            break;
        }
        if (r == 0) break;
        if (out.size() + static_cast<std::size_t>(r) > maxBytes) {
            result = FileRead::TooLarge;  // grew while being read
            break;
        }
        out.append(buf, static_cast<std::size_t>(r));
    }
    ::close(fd);
    if (result != FileRead::Ok) out.clear();
    return result;
}

bool ReadFileBytes(const CString& path, std::string& out, std::size_t maxBytes) {
    return ReadFileBytesChecked(path, out, maxBytes) == FileRead::Ok;
}

bool WriteFileAtomic(const CString& path, const std::string& bytes, unsigned mode, unsigned keepWithin) {
    return WriteAtomicNative(ResolvePath(path), bytes, mode, keepWithin);
}

bool OwnerMayWrite(const CString& path) {
    struct stat st;
    return PlaceOf(ResolvePath(path), st) != WritePlace::Refused;
}

CString DecodeTextBytes(const std::string& bytes) {
    const unsigned char* b = reinterpret_cast<const unsigned char*>(bytes.data());
    std::size_t n = bytes.size();
    if (n >= 2 && b[0] == 0xFF && b[1] == 0xFE) {
        std::wstring w;
        w.reserve((n - 2) / 2);
        for (std::size_t i = 2; i + 1 < n; i += 2) {
            std::uint32_t u = b[i] | (b[i + 1] << 8);
            if (u >= 0xD800 && u <= 0xDBFF && i + 3 < n) {
                std::uint32_t lo = b[i + 2] | (b[i + 3] << 8);
                if (lo >= 0xDC00 && lo <= 0xDFFF) {
                    w += static_cast<wchar_t>(0x10000 + ((u - 0xD800) << 10) + (lo - 0xDC00));
                    i += 2;
                    continue;
                }
            }
            w += (u >= 0xD800 && u <= 0xDFFF) ? L'\xFFFD' : static_cast<wchar_t>(u);
        }
        return CString(std::move(w));
    }
    std::size_t skip = (n >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF) ? 3 : 0;
    std::wstring w;
    if (Utf8ToWide(bytes.data() + skip, n - skip, w)) return CString(std::move(w));
    // Not UTF-8: an 8-bit file from the server, in its code page.
    return CString(Big5ToWide(bytes.data(), n));
}

bool ReadTextFile(const CString& path, CString& out) {
    std::string bytes;
    if (!ReadFileBytes(path, bytes)) return false;
    out = DecodeTextBytes(bytes);
    return true;
}

bool ReadTextLines(const CString& path, std::vector<CString>& lines) {
    lines.clear();
    CString text;
    if (!ReadTextFile(path, text)) return false;
    lines = SplitLines(std::wstring_view(text.str()));
    return true;
}

bool WriteTextFile(const CString& path, const CString& text, unsigned mode) {
    return WriteFileAtomic(path, WideToUtf8(text.str()), mode);
}

bool PutWideText(FILE* f, const CString& text) {
    if (!f) return false;
    std::string bytes = WideToUtf8(text.str());
    return std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
}

// ---------------------------------------------------------------------------
FILE* _wfopen(const wchar_t* path, const wchar_t* mode) {
    if (!path || !mode) return nullptr;
    std::string m;
    for (const wchar_t* p = mode; *p && *p != L','; ++p) {
        if (*p == L'r' || *p == L'w' || *p == L'a' || *p == L'+' || *p == L'b') m += static_cast<char>(*p);
    }
    if (m.empty() || (m[0] != 'r' && m[0] != 'w' && m[0] != 'a')) return nullptr;
    if (m.find('b') == std::string::npos) m += 'b';
    return OpenRegularStream(ResolvePath(CString(path)), m.c_str());
}

BOOL DeleteFile(LPCTSTR path) {
    if (!path) return FALSE;
    std::string native = ResolvePath(path);
    struct stat st;
    if (!StatEntry(native, st) || S_ISDIR(st.st_mode)) return FALSE;
    return ::unlink(native.c_str()) == 0;
}

BOOL CopyFile(LPCTSTR src, LPCTSTR dst, BOOL bFailIfExists) {
    if (!src || !dst) return FALSE;
    const std::string dstNative = ResolvePath(dst);
    struct stat st;
    if (bFailIfExists && StatEntry(dstNative, st)) return FALSE;
    if (PassesDataLink(dstNative) || (!IsMissingNative(dstNative) && !IsRegularFileNative(dstNative))) return FALSE;
    int in = OpenRegularFile(ResolvePath(src), O_RDONLY);
    if (in < 0) return FALSE;
    struct stat sst;
    const unsigned mode = ::fstat(in, &sst) == 0 ? (sst.st_mode & 0777) : 0644;
    RemoveStaleTemporaries(dstNative);
    const std::string tmp = TempNameBeside(dstNative);
    int out = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, static_cast<mode_t>(mode));
    if (out < 0) {
        ::close(in);
        return FALSE;
    }
    // Block by block: a file of any size is copied in the same memory.
    char buf[65536];
    bool ok = true;
    for (;;) {
        ssize_t r = ::read(in, buf, sizeof buf);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) {
            ok = r == 0;
            break;
        }
        if (!WriteAllFd(out, buf, static_cast<std::size_t>(r))) {
            ok = false;
            break;
        }
    }
    ::close(in);
    ok = SetNewFileMode(out, mode) && ok;
    ok = (::fsync(out) == 0) && ok;
    ok = (::close(out) == 0) && ok;
    if (ok) ok = bFailIfExists ? LinkNoReplace(tmp, dstNative) : ::rename(tmp.c_str(), dstNative.c_str()) == 0;
    ::unlink(tmp.c_str());
    return ok ? TRUE : FALSE;
}

FileCompare CompareFiles(const CString& a, const CString& b) {
    int fa = OpenRegularFile(ResolvePath(a), O_RDONLY);
    if (fa < 0) return FileCompare::Failed;
    int fb = OpenRegularFile(ResolvePath(b), O_RDONLY);
    if (fb < 0) {
        ::close(fa);
        return FileCompare::Failed;
    }
    struct stat sa, sb;
    FileCompare result = FileCompare::Same;
    if (::fstat(fa, &sa) != 0 || ::fstat(fb, &sb) != 0) result = FileCompare::Failed;
    else if (sa.st_size != sb.st_size) result = FileCompare::Different;
    else if (sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino) {
        // Two names of one file: nothing to read.
        ::close(fa);
        ::close(fb);
        return FileCompare::Same;
    }
    // Read the whole length even so: a file that grew meanwhile differs.
    std::vector<char> bufA(65536), bufB(65536);
    while (result == FileCompare::Same) {
        auto fill = [](int fd, char* buf, std::size_t n) -> ssize_t {
            std::size_t got = 0;
            while (got < n) {
                ssize_t r = ::read(fd, buf + got, n - got);
                if (r < 0 && errno == EINTR) continue;
                if (r < 0) return -1;
                if (r == 0) break;
                got += static_cast<std::size_t>(r);
            }
            return static_cast<ssize_t>(got);
        };
        ssize_t ra = fill(fa, bufA.data(), bufA.size()), rb = fill(fb, bufB.data(), bufB.size());
        if (ra < 0 || rb < 0) result = FileCompare::Failed;
        else if (ra != rb || std::memcmp(bufA.data(), bufB.data(), static_cast<std::size_t>(ra)) != 0)
            result = FileCompare::Different;
        else if (ra == 0) break;
    }
    ::close(fa);
    ::close(fb);
    return result;
}

namespace {

CString CopyName(const CString& path, int i) {
    CString copy = path + L".bak";
    if (i > 0) copy.AppendFormat(L"%d", i);
    return copy;
}

// Puts a copy of the regular file at path, a file of its own, under the free
// name copy (native): a byte copy, or for a file past kCopiedBytes the file
// itself moved there. False with errno EEXIST when the name was taken
// meanwhile.
bool PutCopy(const CString& path, const CString& copy, const std::string& native) {
    const std::string src = ResolvePath(path);
    struct stat st;
    if (!StatNoFollow(src, st) || !S_ISREG(st.st_mode)) return false;
    if (static_cast<std::uint64_t>(st.st_size) <= kCopiedBytes) {
        if (CopyFile(path, copy, TRUE)) return true;
        if (!IsMissingNative(native)) errno = EEXIST;
        return false;
    }
    // Moved, never copied: a file this large costs no time and no disk
    // aside. One its owner may not write keeps its place (a rewrite would
    // then put the program's file where it stood).
    if (!(st.st_mode & S_IWUSR)) {
        errno = EACCES;
        return false;
    }
    RemoveStaleTemporaries(native);
    return RenameNoReplace(src, native);
}

}  // namespace

bool KeepCopyBeside(const CString& path, CString* copyPath) {
    if (IsMissingNative(ResolvePath(path))) return true;
    for (int i = 0; i <= kMoreCopies; ++i) {
        const CString copy = CopyName(path, i);
        const std::string native = ResolvePath(copy);
        bool kept = false;
        if (IsMissingNative(native)) {
            if (PutCopy(path, copy, native)) kept = true;
            else if (errno == EEXIST) continue;  // taken a moment ago: the next name
            else return IsMissingNative(ResolvePath(path));
        } else if (!IsRegularFileNative(native)) {
            return false;  // a folder, a link or a pipe in a copy's place is not walked around
        } else {
            // A copy a killed run left half made beside a name now taken.
            if (!PassesDataLink(native)) RemoveStaleTemporaries(native);
            switch (CompareFiles(path, copy)) {
            case FileCompare::Same: kept = true; break;
            case FileCompare::Different: break;
            case FileCompare::Failed: return false;
            }
        }
        if (kept) {
            if (copyPath) *copyPath = copy;
            return true;
        }
    }
    return false;
}

namespace {

// What stood under native at the moment the new file took its place, now
// under the copy's name held: left there when it is the user's, removed when
// it is what the caller expected, put back when the write never replaces
// it. ours is the new file.
Rewrite Settle(const std::string& native, const std::string& held, const struct stat& ours,
               const ExpectedFile& expected) {
    struct stat old;
    if (!StatNoFollow(held, old)) return Rewrite::Written;  // gone already: nothing to keep
    if (!S_ISREG(old.st_mode) || !(old.st_mode & S_IWUSR)) {
        // A link, a folder or a read-only file came meanwhile: never replaced.
        const int why = S_ISREG(old.st_mode) ? EACCES : EINVAL;
        if (::renameat2(AT_FDCWD, held.c_str(), AT_FDCWD, native.c_str(), RENAME_EXCHANGE) == 0)
            UnlinkIfOurs(held, ours);
        errno = why;
        return Rewrite::Failed;
    }
    if (!expected(held)) return Rewrite::WrittenKept;
    ::unlink(held.c_str());
    return Rewrite::Written;
}

}  // namespace

Rewrite RewriteFileChecked(const CString& path, const std::string& bytes, const ExpectedFile& expected, CString& keptAs,
                           unsigned mode, unsigned keepWithin) {
    const std::string native = ResolvePath(path);
    std::string tmp;
    struct stat ours;
    if (!WriteTemporary(native, bytes, mode, keepWithin, tmp, ours)) return Rewrite::Failed;
    // The new file waits under the first free copy name: the exchange puts
    // what it replaces there, so the user's version is under a copy's name
    // from the moment it leaves the file's, whatever happens next.
    CString held;
    std::string heldNative;
    for (int i = 0; i <= kMoreCopies && heldNative.empty(); ++i) {
        const CString copy = CopyName(path, i);
        const std::string n = ResolvePath(copy);
        if (!IsMissingNative(n)) continue;
        if (RenameNoReplace(tmp, n)) {
            held = copy;
            heldNative = n;
        } else if (errno != EEXIST) {
            break;
        }
    }
    if (heldNative.empty()) {
        // Every copy's name taken: the look just before the rename.
        heldNative = tmp;
    }
    for (int attempt = 0; attempt < 4; ++attempt) {
        if (heldNative != tmp &&
            ::renameat2(AT_FDCWD, heldNative.c_str(), AT_FDCWD, native.c_str(), RENAME_EXCHANGE) == 0) {
            const Rewrite r = Settle(native, heldNative, ours, expected);
            if (r == Rewrite::WrittenKept) keptAs = held;
            return r;
        }
        if (heldNative != tmp) {
            if (errno != ENOENT && !NoRenameFlagsHere(errno)) break;
            if (errno != ENOENT) {
                // No exchange here: the copy's name is freed for what the
                // look below may find.
                if (::rename(heldNative.c_str(), tmp.c_str()) != 0) break;
                heldNative = tmp;
            }
        }
        struct stat st;
        if (!StatNoFollow(native, st)) {
            if (errno != ENOENT) break;
            // Nothing there: the new file goes in without replacing what
            // may appear meanwhile (then looked at as above).
            if (RenameNoReplace(heldNative, native)) return Rewrite::Written;
            if (errno == EEXIST) continue;
            break;
        }
        // No exchange on this file system: the last look comes now, after
        // the new file is synced, just before the rename.
        if (!S_ISREG(st.st_mode) || !(st.st_mode & S_IWUSR)) {
            UnlinkIfOurs(heldNative, ours);
            errno = S_ISREG(st.st_mode) ? EACCES : EINVAL;
            return Rewrite::Failed;
        }
        Rewrite r = Rewrite::Written;
        if (!expected(native)) {
            if (!KeepCopyBeside(path, &keptAs)) {
                UnlinkIfOurs(heldNative, ours);
                return Rewrite::Refused;
            }
            r = Rewrite::WrittenKept;
        }
        if (::rename(heldNative.c_str(), native.c_str()) == 0) return r;
        break;
    }
    const int err = errno;
    UnlinkIfOurs(heldNative, ours);
    errno = err;
    return Rewrite::Failed;
}

BOOL MoveFile(LPCTSTR src, LPCTSTR dst) {
    if (!src || !dst) return FALSE;
    std::string s = ResolvePath(src);
    std::string d = ResolvePath(dst);
    if (!IsRegularFileNative(s) || !IsMissingNative(d)) return FALSE;
    return ::rename(s.c_str(), d.c_str()) == 0;
}

BOOL MoveFileEx(LPCTSTR src, LPCTSTR dst, DWORD flags) {
    if (!(flags & MOVEFILE_REPLACE_EXISTING)) return MoveFile(src, dst);
    if (!src || !dst) return FALSE;
    std::string s = ResolvePath(src);
    std::string d = ResolvePath(dst);
    // Regular files only, on both sides: a link is neither moved into the
    // place of a data file nor replaced.
    if (!IsRegularFileNative(s) || (!IsMissingNative(d) && !IsRegularFileNative(d))) return FALSE;
    return ::rename(s.c_str(), d.c_str()) == 0;
}

BOOL CreateDirectory(LPCTSTR path, void*) {
    if (!path) return FALSE;
    std::string native = NativePath(path);
    while (native.size() > 1 && native.back() == '/') native.pop_back();
    if (PassesDataLink(native)) return FALSE;
    return ::mkdir(native.c_str(), 0755) == 0;
}

BOOL RemoveDirectory(LPCTSTR path) {
    if (!path) return FALSE;
    std::string native = ResolvePath(path);
    while (native.size() > 1 && native.back() == '/') native.pop_back();
    if (PassesDataLink(native)) return FALSE;
    return ::rmdir(native.c_str()) == 0;
}

DWORD GetFileAttributes(LPCTSTR path) {
    if (!path) return INVALID_FILE_ATTRIBUTES;
    struct stat st;
    if (!StatEntry(ResolvePath(path), st)) return INVALID_FILE_ATTRIBUTES;
    DWORD a = S_ISDIR(st.st_mode) ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_ARCHIVE;
    if (!(st.st_mode & S_IWUSR)) a |= FILE_ATTRIBUTE_READONLY;
    return a;
}

bool FileExists(const CString& path) {
    struct stat st;
    return StatEntry(ResolvePath(path), st) && !S_ISDIR(st.st_mode);
}

bool DirectoryExists(const CString& path) {
    struct stat st;
    return StatEntry(ResolvePath(path), st) && S_ISDIR(st.st_mode);
}

LONGLONG GetFileSizeByName(const CString& path) {
    struct stat st;
    if (!StatEntry(ResolvePath(path), st) || S_ISDIR(st.st_mode)) return -1;
    return static_cast<LONGLONG>(st.st_size);
}

BOOL GetFileModTime(const CString& path, FILETIME& ft) {
    struct stat st;
    if (!StatEntry(ResolvePath(path), st)) return FALSE;
    ft = FileTimeFromUnixMs(static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000);
    return TRUE;
}

BOOL SetFileModTime(const CString& path, const FILETIME& ft) {
    std::int64_t ms = UnixMsFromFileTime(ft);
    struct timespec ts[2];
    ts[0].tv_sec = static_cast<time_t>(ms / 1000);
    ts[0].tv_nsec = static_cast<long>((ms % 1000) * 1000000);
    if (ts[0].tv_nsec < 0) {
        ts[0].tv_sec -= 1;
        ts[0].tv_nsec += 1000000000L;
    }
    ts[1] = ts[0];
    std::string native = ResolvePath(path);
    if (!DataPrefixOf(native)) return ::utimensat(AT_FDCWD, native.c_str(), ts, 0) == 0;
    // Below the data folder a link is never followed.
    if (PassesDataLink(native)) return FALSE;
    return ::utimensat(AT_FDCWD, native.c_str(), ts, AT_SYMLINK_NOFOLLOW) == 0;
}

std::int64_t GetFileModSeconds(const CString& path) {
    struct stat st;
    if (!StatEntry(ResolvePath(path), st)) return -1;
    return static_cast<std::int64_t>(st.st_mtim.tv_sec);
}

HANDLE FindFirstFile(LPCTSTR pattern, LPWIN32_FIND_DATA data) {
    if (!pattern || !data) return INVALID_HANDLE_VALUE;
    std::string native = NativePath(pattern);
    std::size_t slash = native.rfind('/');
    std::string dir = slash == std::string::npos ? std::string(".") : native.substr(0, slash + 1);
    std::string wild = slash == std::string::npos ? native : native.substr(slash + 1);
    if (wild == "*.*") wild = "*";
    dir = ResolvePath(CString(Utf8ToWideLossy(dir.data(), dir.size())));
    if (PassesDataLink(dir)) return INVALID_HANDLE_VALUE;
    auto state = std::make_unique<FindState>();
    state->dir = dir;
    DIR* d = ::opendir(dir.c_str());
    if (!d) return INVALID_HANDLE_VALUE;
    while (dirent* e = ::readdir(d)) {
        std::string n = e->d_name;
        if (n == "." || n == "..") continue;
        if (::fnmatch(wild.c_str(), n.c_str(), FNM_CASEFOLD) == 0) state->names.push_back(n);
    }
    ::closedir(d);
    std::sort(state->names.begin(), state->names.end());
    while (state->next < state->names.size()) {
        if (FillFindData(*state, state->names[state->next++], data)) return static_cast<HANDLE>(state.release());
    }
    return INVALID_HANDLE_VALUE;
}

BOOL FindNextFile(HANDLE h, LPWIN32_FIND_DATA data) {
    if (!h || h == INVALID_HANDLE_VALUE || !data) return FALSE;
    FindState* s = static_cast<FindState*>(h);
    while (s->next < s->names.size()) {
        if (FillFindData(*s, s->names[s->next++], data)) return TRUE;
    }
    return FALSE;
}

BOOL FindClose(HANDLE h) {
    if (!h || h == INVALID_HANDLE_VALUE) return FALSE;
    delete static_cast<FindState*>(h);
    return TRUE;
}
