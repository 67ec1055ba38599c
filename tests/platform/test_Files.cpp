#include "platform/Files.h"

#include "platform/CodePage.h"
#include "TempHome.h"
#include "tests/FileSystemFaults.h"
#include "tests/HostileFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>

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

// A rewrite keeps the mode the user gave the file; the mode asked for is a
// new file's. A private file (keepWithin 0600) never comes out wider.
TEST(FilesTest, ARewriteKeepsTheFilesModeAndANewFileGetsTheOneAsked) {
    TempHome home;
    struct Case {
        unsigned existing;  // 0: no file yet
        unsigned asked, keepWithin, expect;
    };
    const Case cases[] = {
        {0600, 0644, 0777, 0600}, {0640, 0644, 0777, 0640}, {0604, 0600, 0777, 0604}, {0, 0644, 0777, 0644},
        {0, 0640, 0777, 0640},    {0, 0600, 0600, 0600},    {0644, 0600, 0600, 0600}, {0640, 0600, 0600, 0600},
        {0666, 0600, 0600, 0600}, {0600, 0600, 0600, 0600}, {0200, 0600, 0600, 0200},
    };
    const mode_t oldMask = ::umask(077);  // a new file gets the mode asked whatever the umask
    int n = 0;
    for (const Case& c : cases) {
        const std::string name = "f" + std::to_string(n++);
        SCOPED_TRACE(name);
        if (c.existing) {
            home.Write(name, "old");
            ASSERT_EQ(::chmod((home.path() + name).c_str(), c.existing), 0);
        }
        ASSERT_TRUE(WriteFileAtomic(MakeDataPath(CString(name.c_str())), "new", c.asked, c.keepWithin));
        EXPECT_EQ(home.Read(name), "new");
        EXPECT_EQ(ModeOf(home.path() + name), c.expect);
    }
    ::umask(oldMask);
    // Text files are written the same way: Portfolio1.profit at 0600 stays so.
    home.Write("Portfolio1.profit", "[General]\n");
    ::chmod((home.path() + "Portfolio1.profit").c_str(), 0600);
    ASSERT_TRUE(WriteTextFile(MakeDataPath(L"Portfolio1.profit"), L"[General]\nCOL0=30\n"));
    EXPECT_EQ(ModeOf(home.path() + "Portfolio1.profit"), 0600u);
}

// A file its owner may not write is the user's way of saying "keep it":
// whoever runs the program (root too), the write fails and leaves it.
TEST(FilesTest, AFileItsOwnerMayNotWriteIsNeverReplaced) {
    TempHome home;
    for (unsigned mode : {0444u, 0400u, 0500u, 0000u, 0040u}) {
        SCOPED_TRACE(mode);
        home.Write("ro", "the user's bytes");
        ASSERT_EQ(::chmod((home.path() + "ro").c_str(), mode), 0);
        const std::size_t entries = EntriesIn(home.path());
        EXPECT_FALSE(OwnerMayWrite(MakeDataPath(L"RO")));
        errno = 0;
        EXPECT_FALSE(WriteFileAtomic(MakeDataPath(L"ro"), "the program's bytes"));
        EXPECT_EQ(errno, EACCES);
        EXPECT_FALSE(WriteTextFile(MakeDataPath(L"ro"), L"the program's text"));
        EXPECT_EQ(home.Read("ro"), "the user's bytes");
        EXPECT_EQ(ModeOf(home.path() + "ro"), mode);
        EXPECT_EQ(EntriesIn(home.path()), entries);  // no temporary left
        ASSERT_EQ(::unlink((home.path() + "ro").c_str()), 0);
    }
    // What a write may go to: nothing, or a regular file its owner may write.
    EXPECT_TRUE(OwnerMayWrite(MakeDataPath(L"missing")));
    home.Write("w", "x");
    for (unsigned mode : {0600u, 0200u, 0644u}) {
        ::chmod((home.path() + "w").c_str(), mode);
        EXPECT_TRUE(OwnerMayWrite(MakeDataPath(L"w"))) << mode;
    }
    ASSERT_EQ(::mkdir((home.path() + "dir").c_str(), 0700), 0);
    ASSERT_EQ(::mkfifo((home.path() + "pipe").c_str(), 0600), 0);
    ASSERT_EQ(::symlink((home.path() + "w").c_str(), (home.path() + "link").c_str()), 0);
    for (const wchar_t* other : {L"dir", L"pipe", L"link", L"dir\\..\\w"}) {
        EXPECT_FALSE(OwnerMayWrite(MakeDataPath(other))) << CString(other).GetString();
        EXPECT_FALSE(WriteFileAtomic(MakeDataPath(other), "x")) << CString(other).GetString();
        EXPECT_EQ(errno, EINVAL) << CString(other).GetString();
    }
    EXPECT_EQ(home.Read("w"), "x");
}

// On a file system without modes (FAT through FUSE) fchmod fails: the
// program's files are written all the same, without a mode. Any other
// failure of fchmod still fails the write and leaves the old file.
TEST(FilesTest, WritesGoOnWhereTheFileSystemHasNoModes) {
    TempHome home;
    for (int err : {ENOSYS, ENOTSUP, EOPNOTSUPP, EPERM}) {
        SCOPED_TRACE(err);
        NoFileModes noModes(err);
        ASSERT_TRUE(WriteFileAtomic(MakeDataPath(L"new"), "new file", 0600));
        EXPECT_EQ(home.Read("new"), "new file");
        ASSERT_TRUE(WriteTextFile(MakeDataPath(L"new"), L"rewritten"));
        EXPECT_EQ(home.Read("new"), "rewritten");
        ASSERT_TRUE(CopyFile(MakeDataPath(L"new"), MakeDataPath(L"copy"), FALSE));
        EXPECT_EQ(home.Read("copy"), "rewritten");
        // A copy beside where the file system has no links either: the block copy.
        NoHardLinks noLinks;
        home.Write("user.conf", "the user's bytes");
        CString copy;
        ASSERT_TRUE(KeepCopyBeside(MakeDataPath(L"user.conf"), &copy));
        EXPECT_EQ(copy, MakeDataPath(L"user.conf.bak"));
        EXPECT_EQ(home.Read("user.conf.bak"), "the user's bytes");
        ASSERT_EQ(::unlink((home.path() + "user.conf.bak").c_str()), 0);
    }
    NoFileModes broken(EIO);
    home.Write("old", "old bytes");
    const std::size_t entries = EntriesIn(home.path());
    EXPECT_FALSE(WriteFileAtomic(MakeDataPath(L"old"), "new bytes"));
    EXPECT_FALSE(CopyFile(MakeDataPath(L"new"), MakeDataPath(L"old"), FALSE));
    EXPECT_EQ(home.Read("old"), "old bytes");
    EXPECT_EQ(EntriesIn(home.path()), entries);
}

// Where links fail (a file system without them, another device) a copy
// beside is the block copy: the same bytes and mode in a file of its own,
// at the first free name; a disk too full for it makes no copy at all.
TEST(FilesTest, ACopyBesideWhereLinksFailIsAByteCopyAtTheFirstFreeName) {
    TempHome home;
    const CString file = MakeDataPath(L"Portfolio1.profit");
    const std::string path = home.path() + "Portfolio1.profit";
    std::string big(20 * 1024, 'u');
    big[7] = '\n';
    for (int err : {EPERM, EXDEV, EOPNOTSUPP}) {
        SCOPED_TRACE(err);
        NoHardLinks noLinks(err);
        home.Write("Portfolio1.profit", big);
        ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
        CString copy;
        ASSERT_TRUE(KeepCopyBeside(file, &copy));
        EXPECT_EQ(copy, file + L".bak");
        EXPECT_TRUE(home.Read("Portfolio1.profit.bak") == big);
        EXPECT_EQ(ModeOf(path + ".bak"), 0640u);
        EXPECT_NE(InodeOf(path + ".bak"), InodeOf(path));
        // The next copy of other bytes goes to the next free name.
        home.Write("Portfolio1.profit", "other bytes");
        ASSERT_TRUE(KeepCopyBeside(file, &copy));
        EXPECT_EQ(copy, file + L".bak1");
        EXPECT_EQ(home.Read("Portfolio1.profit.bak1"), "other bytes");
        EXPECT_EQ(home.Read("Portfolio1.profit.bak").size(), big.size());
        ASSERT_EQ(::unlink((path + ".bak").c_str()), 0);
        ASSERT_EQ(::unlink((path + ".bak1").c_str()), 0);
    }
    // A full disk: no room for the bytes, no copy and nothing half made.
    NoHardLinks noLinks;
    home.Write("Portfolio1.profit", big);
    const std::size_t entries = EntriesIn(home.path());
    {
        FileSizeLimit full(8 * 1024);
        CString copy = L"untouched";
        EXPECT_FALSE(KeepCopyBeside(file, &copy));
        EXPECT_EQ(copy, L"untouched");
    }
    EXPECT_EQ(EntriesIn(home.path()), entries);
    EXPECT_TRUE(home.Read("Portfolio1.profit") == big);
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

// A copy beside is a file of its own from the moment it is named: a write
// of the file in place (a shell's ">" or ">>", an editor saving in place)
// never changes it. A file past the bytes copied is moved aside under the
// copy's name instead, which costs no time and no disk; one its owner may
// not write is never moved.
TEST(FilesTest, ACopyBesideIsAFileOfItsOwnAndALargeFileIsMovedAside) {
    TempHome home;
    const CString file = MakeDataPath(L"Monitor1.mon");
    const std::string path = home.path() + "Monitor1.mon";
    home.Write("Monitor1.mon", "the user's bytes\n");
    // What a copy killed midway left beside the copy's name.
    home.Write("Monitor1.mon.bak.tmp999999-0", std::string(100000, 'x'));
    CString copy;
    ASSERT_TRUE(KeepCopyBeside(file, &copy));
    EXPECT_EQ(copy, file + L".bak");
    EXPECT_FALSE(home.Exists("Monitor1.mon.bak.tmp999999-0"));
    EXPECT_NE(InodeOf(path + ".bak"), InodeOf(path));
    home.Write("Monitor1.mon", "rewritten in place\n");
    {
        std::ofstream append(path, std::ios::binary | std::ios::app);
        append << "; appended\n";
    }
    EXPECT_EQ(home.Read("Monitor1.mon.bak"), "the user's bytes\n");
    EXPECT_EQ(home.Read("Monitor1.mon"), "rewritten in place\n; appended\n");

    // Past the bytes copied (a sparse file: no disk for its length).
    const off_t big = static_cast<off_t>(kCopiedBytes) + 1;
    for (unsigned mode : {0644u, 0444u}) {
        SCOPED_TRACE(mode);
        const std::string large = home.path() + "HKEXW.rec";
        int fd = ::open(large.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::ftruncate(fd, big), 0);
        ::close(fd);
        ASSERT_EQ(::chmod(large.c_str(), mode), 0);
        const ino_t inode = InodeOf(large);
        CString moved = L"untouched";
        if (mode == 0444u) {
            EXPECT_FALSE(KeepCopyBeside(MakeDataPath(L"HKEXW.rec"), &moved));
            EXPECT_EQ(moved, L"untouched");
            EXPECT_EQ(InodeOf(large), inode);
            EXPECT_FALSE(home.Exists("HKEXW.rec.bak"));
            continue;
        }
        ASSERT_TRUE(KeepCopyBeside(MakeDataPath(L"HKEXW.rec"), &moved));
        EXPECT_EQ(moved, MakeDataPath(L"HKEXW.rec.bak"));
        EXPECT_EQ(InodeOf(large + ".bak"), inode);
        EXPECT_FALSE(home.Exists("HKEXW.rec"));
        ASSERT_EQ(::unlink((large + ".bak").c_str()), 0);
    }
    // Never from anything but a regular file, never over a name taken.
    ASSERT_EQ(::symlink(path.c_str(), (home.path() + "link").c_str()), 0);
    EXPECT_FALSE(KeepCopyBeside(MakeDataPath(L"link"), &copy));
    EXPECT_FALSE(home.Exists("link.bak"));
}

// A name that appears while a file is put under it (where links fail: the
// copy beside, the registry's key) is never replaced: a rename that refuses
// to replace, or where renames take no flags a placeholder of the program's
// own made exclusively first.
TEST(FilesTest, ANameThatAppearsJustBeforeTheRenameIsNeverReplaced) {
    TempHome home;
    NoHardLinks noLinks;
    for (bool flags : {true, false}) {
        SCOPED_TRACE(flags ? "renames that refuse to replace" : "renames without flags");
        std::unique_ptr<NoRenameFlags> noFlags;
        if (!flags) noFlags = std::make_unique<NoRenameFlags>();
        home.Write("Portfolio1.profit", "the user's bytes");
        // Another program takes the copy's name just before the rename.
        {
            auto other = BeforeRename([&](const std::string&, const std::string& to) {
                if (to == home.path() + "Portfolio1.profit.bak") home.Write("Portfolio1.profit.bak", "another's copy");
            });
            CString copy;
            ASSERT_TRUE(KeepCopyBeside(MakeDataPath(L"Portfolio1.profit"), &copy));
            EXPECT_EQ(copy, MakeDataPath(L"Portfolio1.profit.bak1"));
        }
        EXPECT_EQ(home.Read("Portfolio1.profit.bak"), "another's copy");
        EXPECT_EQ(home.Read("Portfolio1.profit.bak1"), "the user's bytes");
        // The same rule at its root: nothing of anyone else's is replaced, and
        // no placeholder is left behind.
        home.Write("new", "the program's");
        {
            auto other = BeforeRename([&](const std::string&, const std::string& to) {
                if (to == home.path() + "taken") home.Write("taken", "appeared");
            });
            errno = 0;
            EXPECT_FALSE(RenameNoReplace(home.path() + "new", home.path() + "taken"));
            EXPECT_EQ(errno, EEXIST);
        }
        EXPECT_EQ(home.Read("taken"), "appeared");
        EXPECT_EQ(home.Read("new"), "the program's");
        EXPECT_TRUE(RenameNoReplace(home.path() + "new", home.path() + "free"));
        EXPECT_EQ(home.Read("free"), "the program's");
        for (const char* n : {"Portfolio1.profit.bak", "Portfolio1.profit.bak1", "taken", "free"})
            ASSERT_EQ(::unlink((home.path() + n).c_str()), 0) << n;
    }
}

namespace {

// What another program does to a file while the program rewrites it.
struct WindowCase {
    const char* name;
    std::function<void(TempHome&)> act;
    Rewrite result;
    const char* file;  // what the file holds after the rewrite
    const char* copy;  // what "a.conf.bak" holds ("": none)
};

}  // namespace

// The last look at a file comes at the moment it is replaced: whatever
// another program did while the new file was written and synced (a note
// appended, a version put in through a rename, a link or a read-only file
// put in its place) is in the file or in a copy beside afterwards, on a
// file system that exchanges two names in one step and on one that cannot.
TEST(FilesTest, WhatChangesWhileARewriteIsUnderWayIsKeptOrLeft) {
    TempHome home;
    const std::string path = home.path() + "a.conf";
    const std::string own = "[General]\nA=1\n";
    const WindowCase cases[] = {
        {"nothing", [](TempHome&) {}, Rewrite::Written, "new", ""},
        {"a note appended",
         [&](TempHome& h) { std::ofstream(path, std::ios::binary | std::ios::app) << "; note\n"; },
         Rewrite::WrittenKept, "new", "[General]\nA=1\n; note\n"},
        {"rewritten with the same bytes", [&](TempHome& h) { h.Write("a.conf", own); }, Rewrite::Written, "new", ""},
        {"another version renamed in",
         [&](TempHome& h) {
             h.Write("other", "another's");
             ASSERT_EQ(::syscall(SYS_renameat2, AT_FDCWD, (h.path() + "other").c_str(), AT_FDCWD, path.c_str(), 0), 0);
         },
         Rewrite::WrittenKept, "new", "another's"},
        {"removed", [&](TempHome&) { ASSERT_EQ(::unlink(path.c_str()), 0); }, Rewrite::Written, "new", ""},
        {"a link put in its place",
         [&](TempHome&) {
             ASSERT_EQ(::unlink(path.c_str()), 0);
             ASSERT_EQ(::symlink("/dev/zero", path.c_str()), 0);
         },
         Rewrite::Failed, nullptr, ""},
        {"made read-only", [&](TempHome&) { ASSERT_EQ(::chmod(path.c_str(), 0444), 0); }, Rewrite::Failed, "[General]\nA=1\n",
         ""},
    };
    for (bool exchange : {true, false}) {
        for (const WindowCase& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (exchange ? "" : ", renames without flags"));
            std::unique_ptr<NoRenameFlags> noFlags;
            if (!exchange) noFlags = std::make_unique<NoRenameFlags>();
            std::filesystem::remove_all(home.path());
            std::filesystem::create_directories(home.path());
            home.Write("a.conf", own);
            const std::size_t entries = EntriesIn(home.path());
            Rewrite r;
            CString kept;
            {
                auto window = DuringFsync([&](const std::string&) { c.act(home); });
                r = RewriteFileChecked(MakeDataPath(L"a.conf"), "new",
                                       [&](const std::string& old) { return ReadPlain(old) == own; }, kept);
            }
            EXPECT_EQ(static_cast<int>(r), static_cast<int>(c.result));
            if (c.file) EXPECT_EQ(home.Read("a.conf"), c.file);
            else EXPECT_TRUE(IsLink(path));
            if (*c.copy) {
                EXPECT_EQ(kept, MakeDataPath(L"a.conf.bak"));
                EXPECT_EQ(home.Read("a.conf.bak"), c.copy);
            } else {
                EXPECT_FALSE(home.Exists("a.conf.bak"));
            }
            // Nothing of the program's is left behind.
            EXPECT_EQ(EntriesIn(home.path()), entries + (*c.copy ? 1 : 0));
        }
    }
}

// A file that was missing when the page read it: what appears under its name
// while the new one is written is kept beside, never replaced without a copy.
TEST(FilesTest, AFileMadeWhileANewOneIsWrittenIsKeptBeside) {
    TempHome home;
    for (bool exchange : {true, false}) {
        SCOPED_TRACE(exchange ? "exchange" : "renames without flags");
        std::unique_ptr<NoRenameFlags> noFlags;
        if (!exchange) noFlags = std::make_unique<NoRenameFlags>();
        CString kept;
        Rewrite r;
        {
            auto window = DuringFsync([&](const std::string&) { home.Write("Alert", "the user's alerts"); });
            r = RewriteFileChecked(MakeDataPath(L"Alert"), "the program's", [](const std::string&) { return false; }, kept);
        }
        EXPECT_EQ(static_cast<int>(r), static_cast<int>(Rewrite::WrittenKept));
        EXPECT_EQ(home.Read("Alert"), "the program's");
        EXPECT_EQ(home.Read("Alert.bak"), "the user's alerts");
        // Nothing there: written, nothing kept.
        ASSERT_EQ(::unlink((home.path() + "Alert").c_str()), 0);
        ASSERT_EQ(::unlink((home.path() + "Alert.bak").c_str()), 0);
        EXPECT_EQ(static_cast<int>(RewriteFileChecked(MakeDataPath(L"Alert"), "again", [](const std::string&) { return false; }, kept)),
                  static_cast<int>(Rewrite::Written));
        EXPECT_EQ(home.Read("Alert"), "again");
        EXPECT_EQ(EntriesIn(home.path()), 1u);
        ASSERT_EQ(::unlink((home.path() + "Alert").c_str()), 0);
    }
}

// Every copy's name taken by other bytes: what changed while the rewrite
// was under way cannot be kept, so the file is left as it is.
TEST(FilesTest, AChangeThatNoCopyCanKeepLeavesTheFileAsItIs) {
    TempHome home;
    home.Write("a.conf", "own");
    home.Write("a.conf.bak", "copy");
    for (int i = 1; i <= kMoreCopies; ++i) home.Write("a.conf.bak" + std::to_string(i), "copy " + std::to_string(i));
    CString kept;
    Rewrite r;
    {
        auto window = DuringFsync([&](const std::string&) { home.Write("a.conf", "the user's"); });
        r = RewriteFileChecked(MakeDataPath(L"a.conf"), "new", [](const std::string& old) { return ReadPlain(old) == "own"; }, kept);
    }
    EXPECT_EQ(static_cast<int>(r), static_cast<int>(Rewrite::Refused));
    EXPECT_EQ(home.Read("a.conf"), "the user's");
    EXPECT_EQ(EntriesIn(home.path()), 11u);
    // Unchanged meanwhile, it is written all the same.
    home.Write("a.conf", "own");
    EXPECT_EQ(static_cast<int>(RewriteFileChecked(MakeDataPath(L"a.conf"), "new",
                                                  [](const std::string& old) { return ReadPlain(old) == "own"; }, kept)),
              static_cast<int>(Rewrite::Written));
    EXPECT_EQ(home.Read("a.conf"), "new");
}

// A copy beside a file goes to the first name free or already holding its
// bytes, is a file of its own with the file's mode, and a half-made copy a
// killed run left under any of the names goes first.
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
    EXPECT_NE(a.st_ino, b.st_ino);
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
