// The binary archive format of the page files: little-endian numbers,
// archive strings, 8-bit text lines and lists of tagged objects, read from
// and written to a byte buffer.
//
// Reading never goes past the end of the buffer. The first read that cannot
// be satisfied (the data ends early, a length or count larger than what is
// left, an unknown class or back-reference) fails, and every read after it
// fails too, so a caller may read a whole record and test once.
//
// Archive strings: a length, then the characters. The length is one byte
// below 0xFF; else a 16-bit word follows: below 0xFFFF it is the length,
// 0xFFFF announces a 32-bit length. The word 0xFFFE instead marks a string
// of 16-bit characters, whose length then follows by the same rule. Lengths
// count characters; 8-bit characters are converted through the ANSI code
// page.
//
// Objects: a 16-bit tag. 0 is no object. 0xFFFF introduces a class not seen
// before: its schema (16-bit), the length of its name (16-bit) and the
// name's bytes, then the object's record. 0x8000 + n names a class already
// introduced, followed by the record. Any other value refers back to an
// object already read. Classes and objects are numbered together from 1 in
// the order they first appear. A list is a count (16-bit; 0xFFFF announces
// a 32-bit count) and that many objects.
#pragma once

#include "platform/CString.h"
#include "platform/Types.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

class CArchiveReader {
public:
    // Strings longer than this many characters are refused unless a read
    // names its own limit.
    static constexpr std::size_t kDefaultMaxChars = 1u << 20;

    explicit CArchiveReader(std::string_view bytes) : m_data(bytes) {}

    bool ReadByte(BYTE& v);
    bool ReadWord(WORD& v);
    bool ReadDWord(DWORD& v);
    bool ReadLong(LONG& v);
    bool ReadBytes(void* out, std::size_t n);
    // A 16-bit count, or 0xFFFF and a 32-bit one.
    bool ReadCount(DWORD& count);

    // An archive string into wide text; more than maxChars characters fails.
    bool ReadString(CString& text, std::size_t maxChars = kDefaultMaxChars);
    // The raw form: wide tells which; an 8-bit string's bytes go to bytes,
    // a wide one's characters to wideText.
    bool ReadStringRaw(std::string& bytes, std::wstring& wideText, bool& wide, std::size_t maxChars = kDefaultMaxChars);

    // One 8-bit text line: LF ends it, a CR ends it together with the byte
    // after it (CR LF, or a CR and whatever follows), the end of the data
    // ends it (hasEnd false). Bytes past maxBytes are dropped up to the line
    // end. False only when no byte is left.
    bool ReadLine8(std::string& line, bool* hasEnd = nullptr, std::size_t maxBytes = 65536);
    // The same, converted through the ANSI code page.
    bool ReadLine(CString& line);

    // Reads one object's record: given the class name and schema, reads the
    // record from the archive and returns, in id, the caller's handle for
    // the new object; false refuses the class or the record.
    using RecordReader = std::function<bool(std::string_view className, WORD schema, CArchiveReader& ar, std::size_t& id)>;
    // One object: id of the new or earlier object; isNull when the tag is 0.
    bool ReadObject(const RecordReader& read, std::size_t& id, bool& isNull);
    // A list of objects (no null entries); ids in order.
    bool ReadObjectList(const RecordReader& read, std::vector<std::size_t>& ids);

    bool Failed() const { return m_failed; }
    std::size_t Position() const { return m_pos; }
    std::size_t Remaining() const { return m_data.size() - m_pos; }

private:
    bool Take(std::size_t n, const unsigned char*& p);
    bool Fail() { m_failed = true; return false; }
    bool ReadLength(DWORD& length, bool allowWideMarker, bool& wide);

    std::string_view m_data;
    std::size_t m_pos = 0;
    bool m_failed = false;
    // The numbering of classes and objects: an entry per number from 1; a
    // class holds its name, an object the caller's id.
    struct MapEntry {
        bool isClass;
        std::string className;
        WORD schema;
        std::size_t id;
    };
    std::vector<MapEntry> m_map;
};

class CArchiveWriter {
public:
    void WriteByte(BYTE v) { m_out.push_back(static_cast<char>(v)); }
    void WriteWord(WORD v);
    void WriteDWord(DWORD v);
    void WriteLong(LONG v) { WriteDWord(static_cast<DWORD>(v)); }
    void WriteBytes(const void* p, std::size_t n) { m_out.append(static_cast<const char*>(p), n); }
    void WriteCount(DWORD count);
    // An 8-bit archive string of these bytes.
    void WriteString8(std::string_view bytes);
    // A wide archive string (the 0xFFFE marker, then 16-bit characters).
    void WriteWideString(std::wstring_view text);
    // Text through the ANSI code page when every character survives the
    // round trip, else as a wide string.
    void WriteString(const CString& text);
    // 8-bit bytes and the line end ("\r\n" by default).
    void WriteLine8(std::string_view line, std::string_view end = "\r\n");

    // One object of a class: the class is introduced the first time and
    // named by its number after that; record writes the object's fields.
    // Returns the object's number, which WriteObjectReference takes.
    DWORD WriteObject(std::string_view className, WORD schema, const std::function<void(CArchiveWriter&)>& record);
    void WriteObjectReference(DWORD objectNumber) { WriteWord(static_cast<WORD>(objectNumber)); }
    void WriteNullObject() { WriteWord(0); }

    const std::string& Bytes() const { return m_out; }
    std::string Take() { return std::move(m_out); }

private:
    void WriteLength(DWORD length);

    std::string m_out;
    std::vector<std::string> m_classes;    // introduced classes
    std::vector<DWORD> m_classNumbers;     // their numbers
    DWORD m_next = 1;
};
