/*
 * Reads and writes the page files' binary archive. CArchiveReader walks a borrowed byte view with
 * a position and a failure flag that stays set, and every read passes through Take, so no read
 * goes past the end. CArchiveWriter appends to a string. Strings carry a length of one, three or
 * seven bytes, which may follow a wide marker, and 8-bit text is decoded and encoded as Big5.
 * Classes and objects share one numbering, so the reader's m_map and the writer's m_next must
 * advance in the same order: a new class takes a number, and then its object takes the next.
 */
#include "platform/BinaryArchive.h"

#include "platform/CodePage.h"

#include <cstring>

namespace {
// Tags: 0 is no object, 0xFFFF brings in a new class, a tag with the high bit set names a known
// class, and any other tag refers back to an earlier object. The word 0xFFFE after a 0xFF length
// byte marks a wide string.
constexpr WORD kNullTag = 0;
constexpr WORD kNewClassTag = 0xFFFF;
constexpr WORD kClassTag = 0x8000;
constexpr WORD kWideMarker = 0xFFFE;
}  // namespace

// ---------------------------------------------------------------------------
bool CArchiveReader::Take(std::size_t n, const unsigned char*& p) {
    // When n exceeds what is left, Take fails without moving the position. Once the reader has
    // failed, every later Take fails too. The pointer returned points into the caller's bytes.
    if (m_failed || n > Remaining()) return Fail();
    p = reinterpret_cast<const unsigned char*>(m_data.data()) + m_pos;
    m_pos += n;
    return true;
}

bool CArchiveReader::ReadByte(BYTE& v) {
    const unsigned char* p;
    if (!Take(1, p)) return false;
    v = p[0];
    return true;
}

bool CArchiveReader::ReadWord(WORD& v) {
    const unsigned char* p;
    if (!Take(2, p)) return false;
    // Little-endian: the bytes 34 12 give 0x1234.
    v = static_cast<WORD>(p[0] | (p[1] << 8));
    return true;
}

bool CArchiveReader::ReadDWord(DWORD& v) {
    const unsigned char* p;
    if (!Take(4, p)) return false;
    v = static_cast<DWORD>(p[0]) | (static_cast<DWORD>(p[1]) << 8) | (static_cast<DWORD>(p[2]) << 16) |
        (static_cast<DWORD>(p[3]) << 24);
    return true;
}

bool CArchiveReader::ReadLong(LONG& v) {
    DWORD d;
    if (!ReadDWord(d)) return false;
    // Only the bits are reinterpreted, so 0xFFFFFFFF reads as -1.
    v = static_cast<LONG>(d);
    return true;
}

bool CArchiveReader::ReadBytes(void* out, std::size_t n) {
    const unsigned char* p;
    if (!Take(n, p)) return false;
    if (n) std::memcpy(out, p, n);
    return true;
}

bool CArchiveReader::ReadCount(DWORD& count) {
    WORD w;
    if (!ReadWord(w)) return false;
    // A word of 0xFFFF escapes to a 32-bit count: the bytes FF FF 00 00 01 00 give 65536.
    if (w != 0xFFFF) {
        count = w;
        return true;
    }
    return ReadDWord(count);
}

bool CArchiveReader::ReadLength(DWORD& length, bool allowWideMarker, bool& wide) {
    BYTE b;
    if (!ReadByte(b)) return false;
    // Examples: the byte 2C gives 44, and FF 2C 01 gives 300. FF FE FF 05 gives a wide string of
    // length 5.
    if (b < 0xFF) {
        length = b;
        return true;
    }
    WORD w;
    if (!ReadWord(w)) return false;
    if (w == kWideMarker) {
        // Only one marker: the length after it is a plain length.
        if (!allowWideMarker) return Fail();
        wide = true;
        // The recursive call passes allowWideMarker as false, so a second marker fails, while wide
        // stays true.
        return ReadLength(length, false, wide);
    }
    if (w < 0xFFFF) {
        length = w;
        return true;
    }
    return ReadDWord(length);
}

bool CArchiveReader::ReadStringRaw(std::string& bytes, std::wstring& wideText, bool& wide, std::size_t maxChars) {
    bytes.clear();
    wideText.clear();
    wide = false;
    DWORD length;
    if (!ReadLength(length, true, wide)) return false;
    // Checked against what is left before anything is allocated.
    const std::size_t unit = wide ? 2 : 1;
    // Dividing what is left by the unit avoids the overflow of length * unit. A wide length of 10
    // needs 20 bytes left.
    if (length > maxChars || length > Remaining() / unit) return Fail();
    const unsigned char* p;
    if (!Take(length * unit, p)) return false;
    if (wide) {
        wideText.resize(length);
        for (std::size_t i = 0; i < length; ++i) wideText[i] = static_cast<wchar_t>(p[2 * i] | (p[2 * i + 1] << 8));
    } else {
        bytes.assign(reinterpret_cast<const char*>(p), length);
    }
    return true;
}

bool CArchiveReader::ReadString(CString& text, std::size_t maxChars) {
    std::string bytes;
    std::wstring wideText;
    bool wide;
    if (!ReadStringRaw(bytes, wideText, wide, maxChars)) return false;
    // 8-bit strings are decoded as Big5.
    text = wide ? CString(std::move(wideText)) : CString(Big5ToWide(bytes.data(), bytes.size()));
    return true;
}

bool CArchiveReader::ReadLine8(std::string& line, bool* hasEnd, std::size_t maxBytes) {
    line.clear();
    if (hasEnd) *hasEnd = false;
    // An empty line followed by more data still returns true with line empty.
    if (m_failed || Remaining() == 0) return Fail();
    while (m_pos < m_data.size()) {
        const char c = m_data[m_pos++];
        if (c == '\n' || c == '\r') {
            // A CR ends the line together with the byte after it, whatever
            // that byte is (so CR LF is one line end).
            if (c == '\r' && m_pos < m_data.size()) ++m_pos;
            if (hasEnd) *hasEnd = true;
            return true;
        }
        // Bytes past maxBytes are still consumed, so the position reaches the line end.
        if (line.size() < maxBytes) line += c;
    }
    // The data ended without a line end, so hasEnd stays false.
    return true;
}

bool CArchiveReader::ReadLine(CString& line) {
    std::string bytes;
    if (!ReadLine8(bytes)) return false;
    line = CString(Big5ToWide(bytes.data(), bytes.size()));
    return true;
}

bool CArchiveReader::ReadObject(const RecordReader& read, std::size_t& id, bool& isNull) {
    isNull = false;
    WORD tag;
    if (!ReadWord(tag)) return false;
    if (tag == kNullTag) {
        isNull = true;
        return true;
    }
    std::size_t classIndex;
    if (tag == kNewClassTag) {
        WORD schema, nameLength;
        if (!ReadWord(schema) || !ReadWord(nameLength)) return false;
        const unsigned char* p;
        // A class with an empty name is refused.
        if (nameLength == 0 || !Take(nameLength, p)) return Fail();
        m_map.push_back(MapEntry{true, std::string(reinterpret_cast<const char*>(p), nameLength), schema, 0});
        classIndex = m_map.size() - 1;
    } else if (tag & kClassTag) {
        // For example, the tag 0x8001 names entry 1, which must be a class.
        const std::size_t n = tag & ~kClassTag;
        if (n == 0 || n > m_map.size() || !m_map[n - 1].isClass) return Fail();
        classIndex = n - 1;
    } else {
        // Tag 0 was handled above, so tag - 1 cannot underflow.
        if (tag > m_map.size() || m_map[tag - 1].isClass) return Fail();
        id = m_map[tag - 1].id;
        return true;
    }
    // The object takes its number before its record is read, so that the
    // record may refer back to it.
    m_map.push_back(MapEntry{false, std::string(), 0, 0});
    const std::size_t objectIndex = m_map.size() - 1;
    // The name is copied because read may push entries onto m_map, and a reallocation would leave
    // a reference dangling. Failures inside read count even when read returns true.
    const std::string className = m_map[classIndex].className;
    std::size_t newId = 0;
    if (!read(className, m_map[classIndex].schema, *this, newId) || m_failed) return Fail();
    m_map[objectIndex].id = newId;
    id = newId;
    return true;
}

bool CArchiveReader::ReadObjectList(const RecordReader& read, std::vector<std::size_t>& ids) {
    ids.clear();
    DWORD count;
    if (!ReadCount(count)) return false;
    // Every object takes at least its 2-byte tag.
    if (count > Remaining() / 2) return Fail();
    ids.reserve(count);
    for (DWORD i = 0; i < count; ++i) {
        std::size_t id;
        bool isNull;
        if (!ReadObject(read, id, isNull)) return false;
        // A null entry makes the whole list fail.
        if (isNull) return Fail();
        ids.push_back(id);
    }
    return true;
}

// ---------------------------------------------------------------------------
void CArchiveWriter::WriteWord(WORD v) {
    WriteByte(static_cast<BYTE>(v & 0xFF));
    WriteByte(static_cast<BYTE>(v >> 8));
}

void CArchiveWriter::WriteDWord(DWORD v) {
    WriteWord(static_cast<WORD>(v & 0xFFFF));
    WriteWord(static_cast<WORD>(v >> 16));
}

void CArchiveWriter::WriteCount(DWORD count) {
    // A count of 0xFFFF itself takes the long form, because that word is the escape.
    if (count < 0xFFFF) {
        WriteWord(static_cast<WORD>(count));
    } else {
        WriteWord(0xFFFF);
        WriteDWord(count);
    }
}

void CArchiveWriter::WriteLength(DWORD length) {
    if (length < 0xFF) {
        WriteByte(static_cast<BYTE>(length));
        return;
    }
    WriteByte(0xFF);
    // The limit is 0xFFFE, not 0xFFFF: a word of 0xFFFE would read back as the wide marker, so
    // lengths from 0xFFFE up take the 32-bit form.
    if (length < 0xFFFE) {
        WriteWord(static_cast<WORD>(length));
        return;
    }
    WriteWord(0xFFFF);
    WriteDWord(length);
}

void CArchiveWriter::WriteString8(std::string_view bytes) {
    WriteLength(static_cast<DWORD>(bytes.size()));
    m_out.append(bytes);
}

void CArchiveWriter::WriteWideString(std::wstring_view text) {
    // The byte 0xFF and then the marker word, as ReadLength expects, followed by the length by the
    // usual rule.
    WriteByte(0xFF);
    WriteWord(kWideMarker);
    WriteLength(static_cast<DWORD>(text.size()));
    // Each wchar_t is cut to 16 bits.
    for (wchar_t c : text) WriteWord(static_cast<WORD>(c));
}

void CArchiveWriter::WriteString(const CString& text) {
    const std::wstring& w = text.str();
    // 8-bit strings are Big5 whatever the language, so a file reads the
    // same after a change of language; other text goes wide.
    std::string bytes = WideToMultiByte(CP_BIG5, w.data(), w.size());
    // Text survives only when decoding its Big5 bytes gives it back. Characters that Big5 lacks
    // break the round trip and send the text wide.
    if (Big5ToWide(bytes.data(), bytes.size()) == w)
        WriteString8(bytes);
    else
        WriteWideString(w);
}

void CArchiveWriter::WriteLine8(std::string_view line, std::string_view end) {
    m_out.append(line);
    m_out.append(end);
}

DWORD CArchiveWriter::WriteObject(std::string_view className, WORD schema, const std::function<void(CArchiveWriter&)>& record) {
    std::size_t i = 0;
    while (i < m_classes.size() && m_classes[i] != className) ++i;
    if (i == m_classes.size()) {
        WriteWord(kNewClassTag);
        WriteWord(schema);
        WriteWord(static_cast<WORD>(className.size()));
        m_out.append(className);
        m_classes.emplace_back(className);
        // The class takes a number of its own, just as the reader pushes a class entry.
        m_classNumbers.push_back(m_next++);
    } else {
        WriteWord(static_cast<WORD>(kClassTag | m_classNumbers[i]));
    }
    // The object's number is taken before record runs, so objects nested in the record get later
    // numbers. This matches the reader, which pushes the object's entry before calling read.
    const DWORD number = m_next++;
    if (record) record(*this);
    return number;
}
