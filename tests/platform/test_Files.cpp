#include "platform/Files.h"

#include "platform/CodePage.h"
#include "TempHome.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

TEST(FilesTest, AppFolderFollowsKvpdaHomeWithTrailingSlash) {
    TempHome home;
    EXPECT_EQ(GetAppFolder(), home.wpath());
    EXPECT_EQ(MakeDataPath(L"kvppc\\Main.rk"), home.wpath() + L"kvppc/Main.rk");
}

TEST(FilesTest, OutsideNamesAreCheckedBeforeTheyBecomePaths) {
    TempHome home;
    struct Case {
        const wchar_t* name;
        bool single;
        bool sub;
    };
    const Case cases[] = {
        {L"KVSymbols.Menu", true, true},
        {L"QUOTE.FPG", true, true},
        {L"..", false, false},
        {L".", false, false},
        {L"", false, false},
        {L"../etc/passwd", false, false},
        {L"..\\x", false, false},
        {L"/etc/passwd", false, false},
        {L"\\x", false, false},
        {L"C:x", false, false},
        {L"Company\\E0005", false, true},
        {L"Company/E0005", false, true},
        {L"Company\\..\\..\\x", false, false},
        {L"Company\\\\x", false, false},
        {L"Company\\", false, false},
        {L"bad\nname", false, false},
        {L"名稱.txt", true, true},
    };
    for (const Case& c : cases) {
        CString out = L"untouched";
        EXPECT_EQ(SafeDataPath(c.name, out) != 0, c.single) << CString(c.name).GetString();
        if (!c.single) EXPECT_EQ(out, L"untouched");
        else EXPECT_EQ(out, home.wpath() + c.name);
        CString sub;
        EXPECT_EQ(SafeDataSubPath(c.name, sub) != 0, c.sub) << CString(c.name).GetString();
        // The 8-bit form of a name (a protocol message's) follows the same rule.
        EXPECT_EQ(IsSafeFileName8(WideToUtf8(std::wstring(c.name))), c.single) << CString(c.name).GetString();
    }
    EXPECT_TRUE(IsSafeFileName8(std::string(99, 'a'), 99));
    EXPECT_FALSE(IsSafeFileName8(std::string(100, 'a'), 99));
    EXPECT_FALSE(IsSafeFileName8(std::string("a\0b", 3)));
}

TEST(FilesTest, ExistingFilesOpenWhateverTheCaseOfTheirNames) {
    TempHome home;
    home.Write("KVSymbols.Menu", "menu");
    home.Write("Company/E0005", "co");
    std::string bytes;
    ASSERT_TRUE(ReadFileBytes(MakeDataPath(L"kvsymbols.menu"), bytes));
    EXPECT_EQ(bytes, "menu");
    ASSERT_TRUE(ReadFileBytes(MakeDataPath(L"COMPANY\\e0005"), bytes));
    EXPECT_EQ(bytes, "co");
    // Writing through another case replaces the one file, not a second one.
    FILE* f = _wfopen(MakeDataPath(L"KVSYMBOLS.MENU"), L"wt");
    ASSERT_NE(f, nullptr);
    std::fputs("new", f);
    std::fclose(f);
    EXPECT_EQ(home.Read("KVSymbols.Menu"), "new");
    EXPECT_FALSE(home.Exists("KVSYMBOLS.MENU"));
    EXPECT_FALSE(ReadFileBytes(MakeDataPath(L"missing"), bytes));
    // A new file in an existing folder named in another case lands in it.
    ASSERT_TRUE(WriteFileAtomic(MakeDataPath(L"COMPANY\\E0006"), "new"));
    EXPECT_EQ(home.Read("Company/E0006"), "new");
}

TEST(FilesTest, TextFilesDecodeUtf16ThenUtf8ThenTheAnsiCodePage) {
    TempHome home;
    home.Write("u16.txt", std::string("\xFF\xFE\x2D\x4E\x0A\x00", 6));  // U+4E2D, LF
    home.Write("u8.txt", "\xEF\xBB\xBF\xE4\xB8\xAD\r\nx");             // mark, U+4E2D, CRLF
    home.Write("big5.txt", "\xA4\xA4");                                  // U+4E2D in Big5
    SetACP(CP_BIG5);
    CString t;
    ASSERT_TRUE(ReadTextFile(MakeDataPath(L"u16.txt"), t));
    EXPECT_EQ(t, L"\x4E2D\n");
    std::vector<CString> lines;
    ASSERT_TRUE(ReadTextLines(MakeDataPath(L"u8.txt"), lines));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], L"\x4E2D");
    EXPECT_EQ(lines[1], L"x");
    ASSERT_TRUE(ReadTextFile(MakeDataPath(L"big5.txt"), t));
    EXPECT_EQ(t, L"\x4E2D");
    ASSERT_TRUE(WriteTextFile(MakeDataPath(L"out.txt"), L"\x4E2D\n"));
    EXPECT_EQ(home.Read("out.txt"), "\xE4\xB8\xAD\n");
}

TEST(FilesTest, AtomicWriteSetsModeAndKeepsTheOldFileWhenItCannotWrite) {
    TempHome home;
    ASSERT_TRUE(WriteFileAtomic(MakeDataPath(L"secret"), "abc", 0600));
    struct stat st;
    ASSERT_EQ(::stat((home.path() + "secret").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // A missing folder: the write fails and leaves nothing behind.
    EXPECT_FALSE(WriteFileAtomic(MakeDataPath(L"nofolder\\x"), "abc"));
    EXPECT_EQ(home.Read("secret"), "abc");
}

TEST(FilesTest, CopyMoveDeleteSizeAndTime) {
    TempHome home;
    home.Write("a.txt", "12345");
    EXPECT_EQ(GetFileSizeByName(MakeDataPath(L"A.TXT")), 5);
    EXPECT_EQ(GetFileSizeByName(MakeDataPath(L"none")), -1);
    EXPECT_TRUE(CopyFile(MakeDataPath(L"a.txt"), MakeDataPath(L"b.txt"), TRUE));
    EXPECT_FALSE(CopyFile(MakeDataPath(L"a.txt"), MakeDataPath(L"b.txt"), TRUE));
    EXPECT_FALSE(MoveFile(MakeDataPath(L"a.txt"), MakeDataPath(L"b.txt")));
    home.Write("c.txt", "xyz");
    EXPECT_TRUE(MoveFileEx(MakeDataPath(L"c.txt"), MakeDataPath(L"b.txt"), MOVEFILE_REPLACE_EXISTING));
    EXPECT_EQ(home.Read("b.txt"), "xyz");
    EXPECT_FALSE(home.Exists("c.txt"));
    FILETIME ft = FileTimeFromUnixMs(1700000000000LL);
    ASSERT_TRUE(SetFileModTime(MakeDataPath(L"b.txt"), ft));
    EXPECT_EQ(GetFileModSeconds(MakeDataPath(L"b.txt")), 1700000000);
    FILETIME back;
    ASSERT_TRUE(GetFileModTime(MakeDataPath(L"b.txt"), back));
    EXPECT_EQ(CompareFileTime(&back, &ft), 0);
    EXPECT_TRUE(DeleteFile(MakeDataPath(L"B.TXT")));
    EXPECT_FALSE(DeleteFile(MakeDataPath(L"b.txt")));
    EXPECT_TRUE(CreateDirectory(MakeDataPath(L"kvppc")));
    EXPECT_EQ(GetFileAttributes(MakeDataPath(L"kvppc")) & FILE_ATTRIBUTE_DIRECTORY, FILE_ATTRIBUTE_DIRECTORY);
    EXPECT_EQ(GetFileAttributes(MakeDataPath(L"none")), INVALID_FILE_ATTRIBUTES);
}

// Copies and comparisons go block by block: files larger than any block
// come out whole, and a copy that may not replace leaves what is there.
TEST(FilesTest, LargeFilesAreCopiedAndComparedWhole) {
    TempHome home;
    std::string big(200000, 'x');
    for (std::size_t i = 0; i < big.size(); i += 997) big[i] = static_cast<char>('a' + i % 26);
    home.Write("big", big);
    ASSERT_TRUE(CopyFile(MakeDataPath(L"big"), MakeDataPath(L"copy"), TRUE));
    EXPECT_TRUE(home.Read("copy") == big);
    EXPECT_EQ(CompareFiles(MakeDataPath(L"big"), MakeDataPath(L"copy")), FileCompare::Same);
    std::string last = big;
    last.back() = 'y';  // the same size, one byte apart at the very end
    home.Write("last", last);
    EXPECT_EQ(CompareFiles(MakeDataPath(L"big"), MakeDataPath(L"last")), FileCompare::Different);
    home.Write("short", big.substr(0, 70000));
    EXPECT_EQ(CompareFiles(MakeDataPath(L"big"), MakeDataPath(L"short")), FileCompare::Different);
    EXPECT_EQ(CompareFiles(MakeDataPath(L"big"), MakeDataPath(L"none")), FileCompare::Failed);
    EXPECT_FALSE(CopyFile(MakeDataPath(L"last"), MakeDataPath(L"copy"), TRUE));
    EXPECT_TRUE(home.Read("copy") == big);
    ASSERT_TRUE(CopyFile(MakeDataPath(L"last"), MakeDataPath(L"copy"), FALSE));
    EXPECT_TRUE(home.Read("copy") == last);
}

// A second name costs nothing: it is the file itself until a rewrite
// replaces the file through a rename, and then it keeps the old bytes.
TEST(FilesTest, ASecondNameKeepsTheOldBytesThroughARewriteAndNeverReplaces) {
    TempHome home;
    home.Write("Quote.rec", "the user's bytes");
    const CString file = MakeDataPath(L"Quote.rec"), copy = MakeDataPath(L"Quote.rec.bak");
    // What a copy killed midway left beside the copy's name.
    home.Write("Quote.rec.bak.tmp999999-0", std::string(100000, 'x'));
    ASSERT_TRUE(LinkOrCopyFile(file, copy));
    EXPECT_FALSE(home.Exists("Quote.rec.bak.tmp999999-0"));
    struct stat a, b;
    ASSERT_EQ(::stat((home.path() + "Quote.rec").c_str(), &a), 0);
    ASSERT_EQ(::stat((home.path() + "Quote.rec.bak").c_str(), &b), 0);
    EXPECT_EQ(a.st_ino, b.st_ino);
    EXPECT_EQ(CompareFiles(file, copy), FileCompare::Same);
    ASSERT_TRUE(WriteFileAtomic(file, "the program's bytes"));
    EXPECT_EQ(home.Read("Quote.rec.bak"), "the user's bytes");
    EXPECT_EQ(CompareFiles(file, copy), FileCompare::Different);
    // Never over a name that is taken, nor from anything but a regular file.
    EXPECT_FALSE(LinkOrCopyFile(file, copy));
    EXPECT_EQ(home.Read("Quote.rec.bak"), "the user's bytes");
    ASSERT_EQ(::symlink((home.path() + "Quote.rec").c_str(), (home.path() + "link").c_str()), 0);
    EXPECT_FALSE(LinkOrCopyFile(MakeDataPath(L"link"), MakeDataPath(L"link.bak")));
    EXPECT_FALSE(home.Exists("link.bak"));
    EXPECT_FALSE(LinkOrCopyFile(MakeDataPath(L"none"), MakeDataPath(L"none.bak")));
    EXPECT_FALSE(home.Exists("none.bak"));
}

// A copy beside a file goes to the first name free or already holding its
// bytes, is a second name of the file (its mode with it, as the block copy
// where links fail keeps it too), and a half-made copy a killed run left
// under any of the names goes first.
TEST(FilesTest, ACopyBesideTakesTheFirstFreeNameKeepsTheModeAndClearsHalfMadeCopies) {
    TempHome home;
    const CString file = MakeDataPath(L"kvpda-registry.txt");
    ASSERT_TRUE(WriteFileAtomic(file, "the user's bytes", 0600));
    home.Write("kvpda-registry.txt.bak", "an older copy");
    for (const char* stale : {"kvpda-registry.txt.bak.tmp999999-0", "kvpda-registry.txt.bak1.tmp999999-1"})
        home.Write(stale, std::string(100000, 'x'));
    CString copy;
    ASSERT_TRUE(KeepCopyBeside(file, &copy));
    EXPECT_EQ(copy, file + L".bak1");
    EXPECT_FALSE(home.Exists("kvpda-registry.txt.bak.tmp999999-0"));
    EXPECT_FALSE(home.Exists("kvpda-registry.txt.bak1.tmp999999-1"));
    EXPECT_EQ(home.Read("kvpda-registry.txt.bak"), "an older copy");
    struct stat a, b;
    ASSERT_EQ(::stat((home.path() + "kvpda-registry.txt").c_str(), &a), 0);
    ASSERT_EQ(::stat((home.path() + "kvpda-registry.txt.bak1").c_str(), &b), 0);
    EXPECT_EQ(a.st_ino, b.st_ino);
    EXPECT_EQ(b.st_mode & 0777, 0600u);
    // Asked again, the copy that holds the bytes serves.
    ASSERT_TRUE(KeepCopyBeside(file, &copy));
    EXPECT_EQ(copy, file + L".bak1");
    EXPECT_FALSE(home.Exists("kvpda-registry.txt.bak2"));
    ASSERT_TRUE(CopyFile(file, MakeDataPath(L"block"), TRUE));
    ASSERT_EQ(::stat((home.path() + "block").c_str(), &b), 0);
    EXPECT_EQ(b.st_mode & 0777, 0600u);
}

TEST(FilesTest, FindFilesMatchesThePatternWithoutRegardToCase) {
    TempHome home;
    home.Write("QUOTE.FPG", "q");
    home.Write("b.fpg", "bb");
    home.Write("c.txt", "c");
    WIN32_FIND_DATA fd;
    HANDLE h = FindFirstFile(MakeDataPath(L"*.fpg"), &fd);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    std::vector<CString> names;
    do {
        names.push_back(fd.cFileName);
    } while (FindNextFile(h, &fd));
    FindClose(h);
    EXPECT_EQ(names, (std::vector<CString>{L"QUOTE.FPG", L"b.fpg"}));
    EXPECT_EQ(FindFirstFile(MakeDataPath(L"*.none"), &fd), INVALID_HANDLE_VALUE);
}
