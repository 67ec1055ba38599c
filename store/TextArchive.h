// Reads 8-bit text files line by line into wide text (the page list and
// page files). LF, CR LF and a lone CR each end a line; a line's bytes are
// converted as a whole through the ANSI code page, so a double-byte
// character is never split.
#pragma once

#include "platform/CString.h"
#include "platform/Types.h"

#include <cstdio>
#include <string>

class CTextArchive {
public:
    static constexpr std::size_t kDefaultBufferSize = 4096;
    // A longer line keeps its first bytes; the rest up to its end is dropped.
    static constexpr std::size_t kMaxLineBytes = 65536;

    // Reads from an open file, which stays the caller's.
    explicit CTextArchive(std::FILE* file, std::size_t bufferSize = kDefaultBufferSize);
    // Opens a file: a plain name is found in the data folder (any case),
    // a path with a separator ('\' or '/') is taken as it stands.
    explicit CTextArchive(const CString& path);
    // Reads from bytes in memory.
    static CTextArchive FromBytes(std::string bytes);

    ~CTextArchive();
    CTextArchive(CTextArchive&& other) noexcept;
    CTextArchive(const CTextArchive&) = delete;
    CTextArchive& operator=(const CTextArchive&) = delete;
    CTextArchive& operator=(CTextArchive&&) = delete;

    BOOL IsOpen() const { return m_file != nullptr || m_inMemory; }

    // The next line without its line end; FALSE at the end of the file
    // (text is then empty). A last line without a line end is a line.
    BOOL ReadString(CString& text);

private:
    CTextArchive() = default;
    int NextByte();   // -1 at the end
    int PeekByte();

    std::FILE* m_file = nullptr;
    bool m_ownsFile = false;
    bool m_inMemory = false;
    std::string m_buffer;
    std::size_t m_pos = 0;
    std::size_t m_bufferSize = kDefaultBufferSize;
    bool m_eof = false;
};
