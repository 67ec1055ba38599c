/*
 * Tests the text readers and the settings writer: line splitting on LF, CRLF or a lone CR for
 * narrow and wide text, a key looked up in one exact section, the lines of an 8-bit section, a
 * size cap that refuses a file whole, and a write that leaves a damaged file as it was.
 */
#include "platform/TextFile.h"

#include "TempHome.h"
#include "platform/Files.h"
#include "platform/TextHelpers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(TextFileTest, LinesEndAtLfCrLfOrALoneCr) {
    // In "a\n\rb" the CR after the LF ends a line of its own; in "a\r\r\nb" the first CR ends "a"
    // and the CRLF ends an empty line.
    struct Case {
        std::string text;
        std::vector<std::string> lines;  // "|" marks a line that had its end
    } cases[] = {
        {"", {}},
        {"a", {"a"}},
        {"a\n", {"a|"}},
        {"a\r\nb", {"a|", "b"}},
        {"a\rb\r", {"a|", "b|"}},
        {"\n\n", {"|", "|"}},
        {"a\n\rb", {"a|", "|", "b"}},
        {"a\r\r\nb", {"a|", "|", "b"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> got;
        ForEachTextLine(std::string_view(c.text), [&](std::string_view l, bool end) { got.push_back(std::string(l) + (end ? "|" : "")); });
        EXPECT_EQ(got, c.lines) << c.text;
        std::vector<std::string> wideGot;
        // Both overloads must split the same text the same way.
        std::wstring w(c.text.begin(), c.text.end());
        ForEachTextLine(std::wstring_view(w), [&](std::wstring_view l, bool end) {
            wideGot.push_back(std::string(l.begin(), l.end()) + (end ? "|" : ""));
        });
        EXPECT_EQ(wideGot, c.lines) << c.text;
    }
}

TEST(TextFileTest, WideValuesComeFromTheirOwnSectionByExactKey) {
    // In Main only "Key=yes" matches, since "key" and "Key2" do not; junk after "]" still opens
    // the section, and end tells whether the value's line had its end.
    const std::wstring text = L"[Other]\nKey=no\n[Main]junk\nkey=lower\nKey2=no\nKey=yes\n[Next]\nKey=late";
    std::wstring_view v;
    bool end = false;
    ASSERT_TRUE(FindIniValue(text, L"Main", L"Key", v, &end));
    EXPECT_EQ(v, L"yes");
    EXPECT_TRUE(end);
    ASSERT_TRUE(FindIniValue(text, L"Next", L"Key", v, &end));
    EXPECT_EQ(v, L"late");
    EXPECT_FALSE(end);
    EXPECT_FALSE(FindIniValue(text, L"Main", L"Missing", v));
    EXPECT_FALSE(FindIniValue(text, L"main", L"Key", v));
    EXPECT_FALSE(FindIniValue(text, L"Mai", L"Key", v));
}

TEST(TextFileTest, EightBitSectionsSkipCommentsAndEndAtTheNextHeader) {
    // The header is found with text around it on its line; the "#" line is skipped, the blank line
    // is kept, and the next header ends the section.
    const std::string bytes = "x [Holidays] y\r\n# note\n20240101\n\n20241225\n[Session Time]\n0930";
    std::vector<std::string> lines;
    EXPECT_TRUE(ForEachSectionLine8(bytes, "Holidays", [&](std::string_view l) { lines.emplace_back(l); }));
    EXPECT_EQ(lines, (std::vector<std::string>{"20240101", "", "20241225"}));
    lines.clear();
    EXPECT_FALSE(ForEachSectionLine8(bytes, "Missing", [&](std::string_view l) { lines.emplace_back(l); }));
    EXPECT_TRUE(lines.empty());
}

TEST(TextFileTest, FilesOverTheCapAreRefusedWhole) {
    TempHome home;
    // The file is 108 bytes, so a cap of 50 refuses it and a cap of 200 takes it; a refused read
    // leaves value as it was, while ReadFileBytes empties its output.
    home.Write("big.txt", "[S]\nk=v\n" + std::string(100, 'x'));
    CString value = L"untouched";
    EXPECT_FALSE(ReadIniValue(MakeDataPath(L"big.txt"), L"S", L"k", value, -1, 50));
    EXPECT_EQ(value, L"untouched");
    EXPECT_TRUE(ReadIniValue(MakeDataPath(L"big.txt"), L"S", L"k", value, -1, 200));
    EXPECT_EQ(value, L"v");
    std::string bytes = "old";
    EXPECT_FALSE(ReadFileBytes(MakeDataPath(L"big.txt"), bytes, 50));
    EXPECT_TRUE(bytes.empty());
    std::vector<std::string> lines;
    EXPECT_FALSE(ReadSectionLines8(MakeDataPath(L"big.txt"), "S", lines, 1000, 50));
    EXPECT_TRUE(ReadSectionLines8(MakeDataPath(L"big.txt"), "S", lines, 1000, 200));
    EXPECT_EQ(lines.size(), 2u);
}

// The settings writer on damaged input: a file it cannot take as text stays
// as it was, byte for byte.
TEST(TextFileTest, SettingsWriterLeavesADamagedFileUntouched) {
    TempHome home;
    const std::string damaged = std::string("[S]\nk=v\n\0\xFF\xFE", 11);
    home.Write("conf.ini", damaged);
    // Returns 0 and keeps all 11 bytes.
    EXPECT_EQ(WriteIniString(L"S", L"k", L"new", MakeDataPath(L"conf.ini")), 0);
    EXPECT_EQ(home.Read("conf.ini"), damaged);
    // Lone CR line ends are lines too, and survive a rewrite as LF.
    home.Write("cr.ini", "[S]\rk=v\r[T]\rk=w\r");
    EXPECT_EQ(WriteIniString(L"T", L"k", L"x", MakeDataPath(L"cr.ini")), 1);
    EXPECT_EQ(home.Read("cr.ini"), "[S]\nk=v\n[T]\nk=x\n");
}

}  // namespace
