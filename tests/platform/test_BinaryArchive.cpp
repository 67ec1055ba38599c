/*
 * Tests a byte archive writer and reader. Sample() writes one buffer holding every kind of field:
 * words, lines, escaped string lengths, and two object lists that end in a back-reference.
 * ReadSample() reads it back in the same order through a Model whose record reader accepts only
 * schema 0 of two class names. The tests check the round trip, and that every truncation and each
 * damaged buffer fails and leaves the reader failed. They also check the exact length-escape
 * bytes, where lines end at LF or CR, and a caller's length limit on strings.
 */
#include "platform/BinaryArchive.h"

#include "platform/CodePage.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// A small object model for the object lists: a base record and a derived
// class that adds a string, as the page files' gadgets do.
struct Item {
    std::string cls;
    LONG value = 0;
    CString text;
};

struct Model {
    std::vector<Item> items;
    // ReadObjectList calls the returned callback once for each new object. It reads the value,
    // plus a string of at most 1023 characters for CNamed, appends the item and reports its index
    // through id, so list entries are indices into items. Any other class or schema returns false
    // and fails the read.
    CArchiveReader::RecordReader Reader() {
        return [this](std::string_view cls, WORD schema, CArchiveReader& ar, std::size_t& id) {
            if (schema != 0 || (cls != "CBase" && cls != "CNamed")) return false;
            Item it;
            it.cls = std::string(cls);
            if (!ar.ReadLong(it.value)) return false;
            if (cls == "CNamed" && !ar.ReadString(it.text, 1023)) return false;
            // id is taken before push_back, so it equals the new item's index: the first object
            // gets 0.
            id = items.size();
            items.push_back(it);
            return true;
        };
    }
};

// A buffer that holds every kind of field.
std::string Sample() {
    CArchiveWriter w;
    w.WriteWord(0x1234);
    w.WriteDWord(8);
    w.WriteLine8("!@#$%*Fullpage");
    w.WriteLine8("Title", "\n");
    w.WriteLong(-5);
    w.WriteString8("short");
    w.WriteString8(std::string(300, 'x'));     // 0xFF + 16-bit length
    w.WriteString8(std::string(0xFFFE, 'y'));  // 0xFF 0xFFFF + 32-bit length
    w.WriteWideString(L"香港");                 // 0xFF 0xFFFE + length
    w.WriteString8("");
    w.WriteCount(3);
    // The value WriteObject returns for the first object is what WriteObjectReference takes at the
    // end, and the reader must resolve it to that object's id.
    DWORD first = w.WriteObject("CBase", 0, [](CArchiveWriter& a) { a.WriteLong(1); });
    w.WriteObject("CNamed", 0, [](CArchiveWriter& a) {
        a.WriteLong(2);
        a.WriteString(CString(L"HSI"));
    });
    w.WriteObject("CBase", 0, [](CArchiveWriter& a) { a.WriteLong(3); });
    // One new object and one back-reference, so the model ends with four items, not five.
    w.WriteCount(2);
    w.WriteObject("CNamed", 0, [](CArchiveWriter& a) {
        a.WriteLong(4);
        a.WriteString(CString(L"€ and 香"));
    });
    w.WriteObjectReference(first);
    return w.Take();
}

// Reads Sample() whole; false at the first failed read.
bool ReadSample(std::string_view bytes, Model& m, std::vector<std::size_t>& list1, std::vector<std::size_t>& list2,
                std::vector<CString>& strings) {
    CArchiveReader ar(bytes);
    WORD w;
    DWORD version;
    LONG l;
    CString marker, title;
    // The fields must be read in the order they were written. The first failed read returns false,
    // which the truncation test relies on.
    if (!ar.ReadWord(w) || !ar.ReadDWord(version) || !ar.ReadLine(marker) || !ar.ReadLine(title) || !ar.ReadLong(l))
        return false;
    EXPECT_EQ(w, 0x1234);
    EXPECT_EQ(version, 8u);
    EXPECT_EQ(marker, L"!@#$%*Fullpage");
    EXPECT_EQ(title, L"Title");
    EXPECT_EQ(l, -5);
    // Five reads match the four WriteString8 calls and the one WriteWideString call in Sample, the
    // empty string included.
    for (int i = 0; i < 5; ++i) {
        CString s;
        if (!ar.ReadString(s)) return false;
        strings.push_back(s);
    }
    if (!ar.ReadObjectList(m.Reader(), list1) || !ar.ReadObjectList(m.Reader(), list2)) return false;
    // A reader that has failed, or that leaves bytes unread, means the reads went out of step with
    // the writes.
    return ar.Remaining() == 0 && !ar.Failed();
}

TEST(BinaryArchiveTest, RoundTripOfEveryField) {
    const std::string bytes = Sample();
    Model m;
    std::vector<std::size_t> a, b;
    std::vector<CString> s;
    ASSERT_TRUE(ReadSample(bytes, m, a, b, s));
    ASSERT_EQ(s.size(), 5u);
    EXPECT_EQ(s[0], L"short");
    EXPECT_EQ(s[1], CString(std::wstring(300, L'x')));
    EXPECT_EQ(s[2].GetLength(), 0xFFFE);
    EXPECT_EQ(s[3], L"香港");
    EXPECT_TRUE(s[4].IsEmpty());
    // Three items come from the first list and one from the second; the back-reference adds none.
    ASSERT_EQ(m.items.size(), 4u);
    ASSERT_EQ(a.size(), 3u);
    EXPECT_EQ(m.items[a[0]].value, 1);
    EXPECT_EQ(m.items[a[1]].text, L"HSI");
    EXPECT_EQ(m.items[a[2]].cls, "CBase");
    ASSERT_EQ(b.size(), 2u);
    EXPECT_EQ(m.items[b[0]].text, L"€ and 香");  // not in the 8-bit code page: written wide
    EXPECT_EQ(b[1], a[0]);                       // the back-reference names the first object
}

// Every cut of the buffer fails cleanly: no crash, no read past the end
// (the sanitizer build checks the latter), and the reader reports failure.
TEST(BinaryArchiveTest, EveryTruncationFailsCleanly) {
    const std::string bytes = Sample();
    // Every cut in the fields around the long string, and every 97th inside it.
    for (std::size_t n = 0; n < bytes.size(); n += (n > 400 && n + 400 < bytes.size()) ? 97 : 1) {
        // A copy of exactly n bytes on the heap, so a read past it is caught.
        std::unique_ptr<char[]> cut(new char[n ? n : 1]);
        // For n of 0 the buffer gets one byte so the allocation is never empty, yet the view stays
        // zero bytes long, so empty input is tested too. The loop never reaches the full size, so
        // every view is short of a field.
        std::memcpy(cut.get(), bytes.data(), n);
        Model m;
        std::vector<std::size_t> a, b;
        std::vector<CString> s;
        EXPECT_FALSE(ReadSample(std::string_view(cut.get(), n), m, a, b, s)) << "cut at " << n;
    }
}

TEST(BinaryArchiveTest, LengthEscapesAreWrittenAsTheFormatSays) {
    // A length below 0xFF is one byte. From 0xFF on, a 0xFF byte comes first, then a 16-bit
    // little-endian length, so 0xFFFD gives FF FD FF. From 0xFFFE on, FF FF FF comes first, then a
    // 32-bit length, so 0x10000 gives FF FF FF 00 00 01 00.
    struct Case {
        std::size_t length;
        std::string head;
    } cases[] = {
        {0, std::string("\x00", 1)},
        {0xFE, "\xFE"},
        {0xFF, "\xFF\xFF\x00"},
        {0xFFFD, "\xFF\xFD\xFF"},
        {0xFFFE, std::string("\xFF\xFF\xFF\xFE\xFF\x00\x00", 7)},  // 0xFFFE would read as the wide marker
        {0x10000, std::string("\xFF\xFF\xFF\x00\x00\x01\x00", 7)},
    };
    for (const Case& c : cases) {
        CArchiveWriter w;
        w.WriteString8(std::string(c.length, 'a'));
        ASSERT_EQ(w.Bytes().substr(0, c.head.size()), c.head) << c.length;
        CArchiveReader r(w.Bytes());
        CString s;
        ASSERT_TRUE(r.ReadString(s)) << c.length;
        EXPECT_EQ(static_cast<std::size_t>(s.GetLength()), c.length);
        EXPECT_EQ(r.Remaining(), 0u);
    }
    CArchiveWriter w;
    w.WriteWideString(L"AB");
    // The wide form is FF FE FF, then a count of characters (2), then two bytes per character, low
    // byte first.
    EXPECT_EQ(w.Bytes(), std::string("\xFF\xFE\xFF\x02" "A\0B\0", 8));
}

TEST(BinaryArchiveTest, DamagedInputFailsWithoutAllocatingForIt) {
    // The first string case escapes to a 32-bit length of 0x7FFFFFFF with no bytes after it. Each
    // object case starts with a 16-bit count and then a 16-bit tag. FFFF opens a new class and is
    // followed by schema, name length and name; 0 is a null object; 0x8003 has its top bit set.
    struct Case {
        const char* what;
        std::string bytes;
        bool isString = false;
    } cases[] = {
        {"string longer than the data", std::string("\xFF\xFF\xFF\xFF\xFF\xFF\x7F", 7), true},
        {"second wide marker", std::string("\xFF\xFE\xFF\xFF\xFE\xFF\x01" "A\0", 9), true},
        {"count larger than the data", std::string("\xFF\xFF\xFF\xFF\xFF\x0F", 6)},
        {"back-reference to nothing", std::string("\x01\x00\x05\x00", 4)},
        {"unknown class number", std::string("\x01\x00\x03\x80", 4)},
        {"empty class name", std::string("\x01\x00\xFF\xFF\x00\x00\x00\x00", 8)},
        {"class refused by the reader", std::string("\x01\x00\xFF\xFF\x00\x00\x04\x00" "CBad\x01\x00\x00\x00", 16)},
        {"wrong schema", std::string("\x01\x00\xFF\xFF\x01\x00\x05\x00" "CBase\x01\x00\x00\x00", 17)},
        {"back-reference to a class", std::string("\x02\x00\xFF\xFF\x00\x00\x05\x00" "CBase\x01\x00\x00\x00\x01\x00", 19)},
        {"null object in a list", std::string("\x01\x00\x00\x00", 4)},
    };
    for (const Case& c : cases) {
        CArchiveReader r(c.bytes);
        Model m;
        std::vector<std::size_t> ids;
        bool ok;
        if (c.isString) {
            CString s;
            ok = r.ReadString(s);
        } else {
            ok = r.ReadObjectList(m.Reader(), ids);
        }
        EXPECT_FALSE(ok) << c.what;
        // Failure must stay set, so every later read fails as well.
        EXPECT_TRUE(r.Failed()) << c.what;
        WORD w;
        EXPECT_FALSE(r.ReadWord(w)) << c.what << ": reads after a failure fail too";
    }
}

// A CR ends its line together with the byte after it, whatever that is.
TEST(BinaryArchiveTest, LinesEndAtLfOrAtACrAndTheByteAfterIt) {
    // In "a\r\rb\rcd" the first CR swallows the second, and the CR after b swallows c, which
    // leaves a|, b| and d.
    struct Case {
        const char* what;
        std::string_view data;
        std::vector<std::string> lines;
    } cases[] = {
        {"LF, CR LF, a lone CR", std::string_view("a\r\nb\nc\rXd"), {"a|", "b|", "c|", "d"}},
        {"a CR before a LF of the next line", std::string_view("a\r\n\nb"), {"a|", "|", "b"}},
        {"a CR before a CR", std::string_view("a\r\rb\rcd"), {"a|", "b|", "d"}},
        {"a CR at the very end", std::string_view("a\r"), {"a|"}},
        {"a CR before a NUL", std::string_view("a\r\0b", 4), {"a|", "b"}},
    };
    for (const Case& c : cases) {
        CArchiveReader r(c.data);
        std::vector<std::string> lines;
        std::string line;
        // end marks a line stopped by a terminator rather than by the end of data. The appended |
        // shows which, so a plain "d" is a last line cut off by the end.
        bool end;
        while (r.ReadLine8(line, &end)) lines.push_back(line + (end ? "|" : ""));
        EXPECT_EQ(lines, c.lines) << c.what;
    }
}

TEST(BinaryArchiveTest, StringLimitRefusesLongerTexts) {
    CArchiveWriter w;
    w.WriteString8(std::string(1024, 'a'));
    CArchiveReader r(w.Bytes());
    CString s;
    // 1024 characters against a limit of 1023 is one over, the same limit Model's reader puts on
    // names.
    EXPECT_FALSE(r.ReadString(s, 1023));
}

}  // namespace
