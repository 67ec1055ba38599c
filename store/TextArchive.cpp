/*
 * Feeds line reading from one of three byte sources: an open stream refilled in blocks, a file
 * this object opens and later closes, or bytes already in memory. PeekByte and NextByte hand out
 * bytes from m_buffer and refill it from the file only when it runs out. ReadString collects a
 * whole line's bytes before converting them in one call.
 */
#include "store/TextArchive.h"

#include "platform/CodePage.h"
#include "platform/Files.h"
#include "platform/TextHelpers.h"
#include "store/StoreFiles.h"

// A zero buffer size would make every refill read nothing and end the file, so zero becomes the
// default size.
CTextArchive::CTextArchive(std::FILE* file, std::size_t bufferSize)
    : m_file(file), m_bufferSize(bufferSize ? bufferSize : kDefaultBufferSize) {}

CTextArchive::CTextArchive(const CString& path) {
    CString p(path);
    p.Replace(L'\\', L'/');
    std::string native;
    // Backslashes were turned into '/' just above, so one search covers both separators. A refused
    // plain name makes PathOf return empty, and the archive stays closed.
    if (p.Find(L'/') < 0)
        native = StoreFiles::PathOf(p);
    else
        native = StoreFiles::ToUtf8(p.str());
    if (!native.empty()) {
        m_file = OpenRegularStream(native, "rb");
        m_ownsFile = m_file != nullptr;
    }
}

CTextArchive CTextArchive::FromBytes(std::string bytes) {
    CTextArchive a;
    a.m_inMemory = true;
    a.m_buffer = std::move(bytes);
    // The end flag keeps PeekByte from reaching for a file once the bytes are used up.
    a.m_eof = true;
    return a;
}

CTextArchive::CTextArchive(CTextArchive&& o) noexcept
    : m_file(o.m_file), m_ownsFile(o.m_ownsFile), m_inMemory(o.m_inMemory), m_buffer(std::move(o.m_buffer)),
      m_pos(o.m_pos), m_bufferSize(o.m_bufferSize), m_eof(o.m_eof) {
    // The source gives up its stream so that only the new archive closes it.
    o.m_file = nullptr;
    o.m_ownsFile = false;
}

CTextArchive::~CTextArchive() {
    if (m_ownsFile && m_file) std::fclose(m_file);
}

int CTextArchive::PeekByte() {
    if (m_pos >= m_buffer.size()) {
        if (m_eof || !m_file) return -1;
        m_buffer.resize(m_bufferSize);
        std::size_t got = std::fread(m_buffer.data(), 1, m_bufferSize, m_file);
        m_buffer.resize(got);
        m_pos = 0;
        // A read error ends the file as the end of file does.
        if (got == 0) {
            m_eof = true;
            return -1;
        }
    }
    return static_cast<unsigned char>(m_buffer[m_pos]);
}

int CTextArchive::NextByte() {
    int c = PeekByte();
    if (c >= 0) ++m_pos;
    return c;
}

BOOL CTextArchive::ReadString(CString& text) {
    text.Empty();
    std::string line;
    bool any = false;
    for (;;) {
        int c = NextByte();
        if (c < 0) break;
        any = true;
        if (c == '\n') break;
        if (c == '\r') {
            // Only the LF of a CR LF pair belongs to this line end.
            if (PeekByte() == '\n') ++m_pos;
            break;
        }
        // Bytes past the cap are still consumed up to the line end but not kept; a 70000-byte line
        // yields its first 65536.
        if (line.size() < kMaxLineBytes) line += static_cast<char>(c);
    }
    // any separates an empty line, such as a lone "\n" that returns TRUE with empty text, from the
    // end of the data.
    if (!any) return FALSE;
    text = ServerTextToCString(line.data(), line.size());
    return TRUE;
}
