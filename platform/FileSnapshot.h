// What a file held when the program last read it, wrote it or kept a copy
// of it, so that a rewrite can tell whether somebody else (the user, an
// editor, another run of the program on the same folder) changed it since.
//
// The bytes are held as their length and a 64-bit hash, never whole: a
// snapshot costs the same few bytes whatever the file's size. A file of more
// than kHashedBytes is known by its identity alone (device, inode, size,
// modification and change times), which any write changes.
#pragma once

#include "platform/CString.h"
#include "platform/Files.h"

#include <cstdint>
#include <string_view>

class CFileSnapshot {
public:
    // Larger files are not read to be compared. A file within it is kept by
    // a byte copy (KeepCopyBeside), so its copy is always hashed.
    static constexpr std::uint64_t kHashedBytes = kCopiedBytes;

    // Nothing known: Holds answers true and MayHaveChanged false.
    void Forget() { *this = CFileSnapshot(); }
    bool Known() const { return m_state != State::Unknown; }
    // What a read of path returned: nothing there (Missing), these bytes
    // (Ok), or something that could not be read (what stands there now).
    void Took(const CString& path, FileRead result, std::string_view bytes);
    // The bytes just written to path.
    void Wrote(const CString& path, std::string_view bytes);
    // What stands at path now, read again.
    void TakeNow(const CString& path);
    // Whether path holds what was taken: the same bytes (or, past
    // kHashedBytes, the same file untouched), or still nothing. Reads the
    // file when its identity changed. True when nothing is known.
    bool Holds(const CString& path);
    // A quick look, without reading: whether anything may have written,
    // replaced, made or removed the file since it was taken. A missing file
    // is looked up ignoring case, which lists its folder; the folder is
    // listed again only once it changed (its identity and times), so the
    // look costs the same whatever else the folder holds.
    bool MayHaveChanged(const CString& path);
    // The file at path was kept as copy (KeepCopyBeside): what the copy
    // holds is what the file held, and the file as it stands now is the one
    // taken; a file moved aside under the copy's name leaves nothing taken.
    void KeptAs(const CString& path, const CString& copy);
    // Whether the file at native (a name it was moved to: the identity but
    // the change time is kept by a rename) is what was taken: the same bytes,
    // or past kHashedBytes the same file unmodified. True when nothing is
    // known, false when nothing was there.
    bool Matches(const std::string& native) const;
    // Whether the owner may write the file as last seen (nothing there, or
    // its owner's write bit); true when nothing is known.
    bool OwnerMayWrite() const;

private:
    enum class State { Unknown, Missing, Present };
    struct Identity {
        bool exists = false;
        std::uint64_t dev = 0, ino = 0, size = 0, mode = 0;
        std::int64_t mtimeNs = 0, ctimeNs = 0;
        bool operator==(const Identity&) const = default;
    };
    static Identity IdentityOf(const CString& path);
    static Identity IdentityOfNative(const std::string& native);
    // Hashes the regular file at native (at most kHashedBytes); false when
    // it cannot be read or is longer.
    static bool HashFile(const std::string& native, std::uint64_t& size, std::uint64_t& hash);
    bool StillMissing(const CString& path);

    State m_state = State::Unknown;
    bool m_hashed = false;  // m_size and m_hash hold the bytes
    std::uint64_t m_size = 0, m_hash = 0;
    Identity m_identity;
    // The folder of a missing file as it stood before it was last listed
    // without finding the file; exists false: to be listed.
    Identity m_folder;
};

// A 64-bit FNV-1a hash of bytes, continued from seed.
std::uint64_t HashBytes(std::string_view bytes, std::uint64_t seed = 14695981039346656037ull);
