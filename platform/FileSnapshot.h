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
    // Larger files are not read to be compared.
    static constexpr std::uint64_t kHashedBytes = 16u << 20;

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
    // replaced, made or removed the file since it was taken.
    bool MayHaveChanged(const CString& path) const;

private:
    enum class State { Unknown, Missing, Present };
    struct Identity {
        bool exists = false;
        std::uint64_t dev = 0, ino = 0, size = 0, mode = 0;
        std::int64_t mtimeNs = 0, ctimeNs = 0;
        bool operator==(const Identity&) const = default;
    };
    static Identity IdentityOf(const CString& path);
    // Hashes the regular file at path (at most kHashedBytes); false when it
    // cannot be read or is longer.
    static bool HashFile(const CString& path, std::uint64_t& size, std::uint64_t& hash);

    State m_state = State::Unknown;
    bool m_hashed = false;  // m_size and m_hash hold the bytes
    std::uint64_t m_size = 0, m_hash = 0;
    Identity m_identity;
};

// A 64-bit FNV-1a hash of bytes, continued from seed.
std::uint64_t HashBytes(std::string_view bytes, std::uint64_t seed = 14695981039346656037ull);
