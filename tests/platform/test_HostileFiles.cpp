// A hostile data folder: named pipes, links and leftovers in place of the
// program's files. Nothing may block, follow a link out of the folder, or
// replace something that is not a regular file.
#include "platform/Files.h"
#include "platform/Registry.h"
#include "platform/Secret.h"
#include "platform/TextFile.h"
#include "platform/TextHelpers.h"
#include "TempHome.h"
#include "tests/HostileFolder.h"

#include <gtest/gtest.h>

#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

TEST(HostileFiles, a_named_pipe_in_place_of_a_file_is_refused_at_once_by_every_reader_and_writer) {
    HangGuard guard;
    TempHome home;
    // home.path() is joined to the bare name with no separator added, so it ends in one; the same
    // file is then reached as a data path through MakeDataPath.
    const std::string pipe = home.path() + "cache.conf";
    // The pipe has no writer and no reader, so a plain blocking open of it would wait forever;
    // every call below is expected to return without opening it that way.
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const CString path = MakeDataPath(L"cache.conf");

    std::string bytes;
    // The checked reader gives the reason as a FileRead value, NotRegular here rather than
    // Missing, while the other readers only report failure.
    EXPECT_EQ(ReadFileBytesChecked(path, bytes, 1024), FileRead::NotRegular);
    EXPECT_FALSE(ReadFileBytes(path, bytes));
    CString text;
    EXPECT_FALSE(ReadTextFile(path, text));
    CString value;
    EXPECT_FALSE(ReadIniValue(path, L"CACHE", L"0", value));
    wchar_t buffer[32] = L"unchanged";
    // The INI helpers fail in their own forms: 0 from GetIniString and WriteIniString, -1 from
    // GetIniSection8.
    EXPECT_EQ(GetIniString(L"CACHE", L"0", buffer, 32, path), 0);
    char section[64];
    EXPECT_EQ(GetIniSection8("CACHE", section, sizeof section, path), -1);
    EXPECT_EQ(_wfopen(path, L"rb"), nullptr);
    // The write modes are checked as well as "rb", because opening a FIFO for writing blocks until
    // a reader appears, just as reading waits for a writer.
    EXPECT_EQ(_wfopen(path, L"ab"), nullptr);
    EXPECT_EQ(_wfopen(path, L"wb"), nullptr);
    // Never replaced either: the pipe stays a pipe.
    EXPECT_EQ(WriteIniString(L"CACHE", L"0", L"x,1", path), 0);
    EXPECT_FALSE(WriteFileAtomic(path, "new"));
    EXPECT_FALSE(WriteTextFile(path, L"new"));
    // The return values alone would not show a write that went through a temporary and a rename;
    // that would have left a regular file here, so the type is checked afterwards.
    EXPECT_TRUE(IsFifo(pipe));
}

TEST(HostileFiles, a_pipe_as_the_registry_or_its_key_gives_defaults_and_is_never_replaced) {
    HangGuard guard;
    TempHome home;
    ASSERT_EQ(::mkfifo((home.path() + "kvpda-registry.txt").c_str(), 0600), 0);
    // With the registry text unreadable, the lookup returns the caller's default instead of
    // failing, and the write reports false.
    EXPECT_EQ(GetProfileString(L"General", L"Server1", L"def"), L"def");
    EXPECT_FALSE(WriteProfileString(L"General", L"Server1", L"host:1"));
    EXPECT_TRUE(IsFifo(home.path() + "kvpda-registry.txt"));

    // The key file is tested in a second home, so the first home's pipe plays no part in this
    // half.
    TempHome second;
    ASSERT_EQ(::mkfifo((second.path() + "kvpda-registry.key").c_str(), 0600), 0);
    // A pipe as the key still gives the default on reading and false on writing, and the pipe is
    // left as it was.
    EXPECT_EQ(GetProfileString(L"General", L"Password", L"none"), L"none");
    EXPECT_FALSE(WriteProfileString(L"General", L"Password", L"abc"));
    EXPECT_TRUE(IsFifo(second.path() + "kvpda-registry.key"));
}

TEST(HostileFiles, links_in_the_data_folder_are_neither_followed_nor_replaced) {
    // The outside target holds "outside file", which is compared at the end to prove nothing wrote
    // through the link.
    Outside outside;
    TempHome home;
    const std::string link = home.path() + "ticker.conf";
    ASSERT_EQ(::symlink(outside.target().c_str(), link.c_str()), 0);
    const CString path = MakeDataPath(L"ticker.conf");

    std::string bytes;
    // A link counts as NotRegular even though its target is a regular file: the type of the name
    // itself is checked, and it is not followed.
    EXPECT_EQ(ReadFileBytesChecked(path, bytes, 1024), FileRead::NotRegular);
    EXPECT_EQ(_wfopen(path, L"rb"), nullptr);
    EXPECT_EQ(_wfopen(path, L"wb"), nullptr);
    EXPECT_EQ(_wfopen(path, L"ab"), nullptr);
    EXPECT_FALSE(WriteFileAtomic(path, "replaced"));
    // Neither the atomic writer nor the INI writer may rename a new file over the link, which
    // would swap the link for a regular file.
    EXPECT_EQ(WriteIniString(L"Record", L"HSI", L"1", path), 0);

    // A move neither puts a link in a file's place nor replaces one.
    home.Write("plain.txt", "plain");
    // Three move cases follow: a regular file onto the link's name, a link as the source, and
    // plain MoveFile onto the link. Each must fail.
    EXPECT_FALSE(MoveFileEx(MakeDataPath(L"plain.txt"), path, MOVEFILE_REPLACE_EXISTING));
    const std::string link2 = home.path() + "link2";
    ASSERT_EQ(::symlink(outside.target().c_str(), link2.c_str()), 0);
    EXPECT_FALSE(MoveFileEx(MakeDataPath(L"link2"), MakeDataPath(L"moved"), MOVEFILE_REPLACE_EXISTING));
    EXPECT_FALSE(MoveFile(MakeDataPath(L"plain.txt"), path));

    // Afterwards the link is still a link, its target is unchanged and the source of the refused
    // moves is still in place.
    EXPECT_TRUE(IsLink(link));
    EXPECT_EQ(ReadPlain(outside.target()), "outside file");
    EXPECT_EQ(home.Read("plain.txt"), "plain");
}

TEST(HostileFiles, a_new_file_is_created_exclusively) {
    Outside outside;
    TempHome home;
    const std::string link = home.path() + "Main.rk~";
    ASSERT_EQ(::symlink(outside.target().c_str(), link.c_str()), 0);
    // A link at the name counts as already existing, so creation fails and the outside target is
    // neither opened nor truncated.
    EXPECT_EQ(CreateNewFile(link), nullptr);
    EXPECT_EQ(ReadPlain(outside.target()), "outside file");
    FILE* f = CreateNewFile(home.path() + "fresh");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    EXPECT_TRUE(IsRegularFileNative(home.path() + "fresh"));
    // Creation is exclusive, not open-or-create, so a second call never reopens the file the first
    // one made.
    EXPECT_EQ(CreateNewFile(home.path() + "fresh"), nullptr);  // already there
}

TEST(HostileFiles, a_file_over_its_cap_is_refused_without_reading_it) {
    TempHome home;
    // The limit is inclusive: 5000 bytes against a cap of 4999 is TooLarge, while a cap of exactly
    // 5000 is Ok.
    home.Write("big.conf", std::string(5000, 'x'));
    std::string bytes = "old";
    EXPECT_EQ(ReadFileBytesChecked(MakeDataPath(L"big.conf"), bytes, 4999), FileRead::TooLarge);
    // On refusal the output is cleared, so a caller never keeps the stale "old" contents.
    EXPECT_TRUE(bytes.empty());
    EXPECT_EQ(ReadFileBytesChecked(MakeDataPath(L"big.conf"), bytes, 5000), FileRead::Ok);
    EXPECT_EQ(bytes.size(), 5000u);
    // An absent file gives Missing, which is kept apart from NotRegular and TooLarge.
    EXPECT_EQ(ReadFileBytesChecked(MakeDataPath(L"none.conf"), bytes, 10), FileRead::Missing);
}

TEST(HostileFiles, temporaries_of_an_interrupted_write_are_removed_at_the_next_write) {
    TempHome home;
    // No process has this number (above the largest the kernel gives).
    home.Write("kvpda-registry.txt.tmp99999999-0", "half a registry");
    home.Write("kvpda-registry.txt.tmp99999999-17", "another");
    // Process 1 is alive: its temporary may be in use and stays.
    home.Write("kvpda-registry.txt.tmp1-0", "in use");
    // Not a temporary of this file.
    home.Write("kvpda-registry.txt.tmpnote", "user's");
    // Cleanup runs as part of this write. The names ending tmp99999999-0 and tmp99999999-17 go,
    // tmp1-0 stays for its live process, and tmpnote is left alone because "note" does not fit the
    // process-dash-count form.
    ASSERT_TRUE(WriteProfileString(L"General", L"Server1", L"host:1"));
    EXPECT_FALSE(home.Exists("kvpda-registry.txt.tmp99999999-0"));
    EXPECT_FALSE(home.Exists("kvpda-registry.txt.tmp99999999-17"));
    EXPECT_TRUE(home.Exists("kvpda-registry.txt.tmp1-0"));
    EXPECT_TRUE(home.Exists("kvpda-registry.txt.tmpnote"));
    EXPECT_EQ(GetProfileString(L"General", L"Server1"), L"host:1");
}

TEST(HostileFiles, no_operation_reaches_through_a_linked_folder_below_the_data_folder) {
    HangGuard guard;
    // Each pass builds a fresh outside folder and home, so the two linked names are tested
    // independently.
    for (const char* folder : {"Company", "sub"}) {
        SCOPED_TRACE(folder);
        Outside outside;
        // Outside already holds its target file; with E0005 and inner that makes the three entries
        // counted at the end, and any file created through the link would raise the count.
        std::ofstream(outside.dir + "/E0005") << "outside text";
        std::filesystem::create_directory(outside.dir + "/inner");
        TempHome home;
        ASSERT_EQ(::symlink(outside.dir.c_str(), (home.path() + folder).c_str()), 0);
        home.Write("plain.txt", "plain");
        // The time is recorded so that a SetFileModTime which went through the link would show in
        // the final comparison.
        const auto modified = std::filesystem::last_write_time(outside.dir + "/E0005");
        const CString dir(folder);
        const CString inside = MakeDataPath(dir + L"\\E0005");
        const CString target = MakeDataPath(dir + L"\\target");
        const CString fresh = MakeDataPath(dir + L"\\fresh");

        std::string bytes;
        EXPECT_EQ(ReadFileBytesChecked(inside, bytes, 1024), FileRead::NotRegular);
        CString text;
        EXPECT_FALSE(ReadTextFile(inside, text));
        EXPECT_EQ(_wfopen(inside, L"rb"), nullptr);
        // fresh does not exist, so this checks creating through the link, not just opening an
        // existing file.
        EXPECT_EQ(_wfopen(fresh, L"wb"), nullptr);
        EXPECT_EQ(_wfopen(inside, L"ab"), nullptr);
        // CreateNewFile takes a native path, and even the native form of the name must not pass
        // through the linked folder.
        EXPECT_EQ(CreateNewFile(NativePath(fresh)), nullptr);
        EXPECT_FALSE(WriteFileAtomic(inside, "replaced"));
        EXPECT_FALSE(WriteTextFile(fresh, L"new"));
        EXPECT_EQ(WriteIniString(L"A", L"b", L"c", fresh), 0);
        EXPECT_FALSE(DeleteFile(inside));
        // target names the Outside file through the link, so a delete that succeeded would remove
        // a file outside the data folder.
        EXPECT_FALSE(DeleteFile(target));
        EXPECT_FALSE(MoveFile(inside, MakeDataPath(L"taken")));
        EXPECT_FALSE(MoveFileEx(inside, MakeDataPath(L"taken"), MOVEFILE_REPLACE_EXISTING));
        EXPECT_FALSE(MoveFile(MakeDataPath(L"plain.txt"), fresh));
        EXPECT_FALSE(MoveFileEx(MakeDataPath(L"plain.txt"), target, MOVEFILE_REPLACE_EXISTING));
        EXPECT_FALSE(CopyFile(MakeDataPath(L"plain.txt"), fresh, FALSE));
        EXPECT_FALSE(CopyFile(inside, MakeDataPath(L"copied"), FALSE));
        EXPECT_FALSE(CreateDirectory(MakeDataPath(dir + L"\\made")));
        EXPECT_FALSE(RemoveDirectory(MakeDataPath(dir + L"\\inner")));
        // Nothing is told about what lies behind the link either.
        EXPECT_FALSE(FileExists(inside));
        EXPECT_EQ(GetFileSizeByName(inside), -1);
        EXPECT_EQ(GetFileModSeconds(inside), -1);
        EXPECT_EQ(GetFileAttributes(inside), INVALID_FILE_ATTRIBUTES);
        EXPECT_FALSE(DirectoryExists(MakeDataPath(dir + L"\\inner")));
        FILETIME ft = FileTimeFromUnixMs(0);
        EXPECT_FALSE(SetFileModTime(inside, ft));
        WIN32_FIND_DATA data;
        EXPECT_EQ(FindFirstFile(MakeDataPath(dir + L"\\*"), &data), INVALID_HANDLE_VALUE);
        EXPECT_FALSE(IsRegularFileNative(NativePath(inside)));
        // fresh really is absent behind the link, yet it is not reported as missing either, so
        // even absence is not disclosed.
        EXPECT_FALSE(IsMissingNative(NativePath(fresh)));
        // A different case of the folder's name finds the same link.
        CString upper(dir);
        upper.MakeUpper();
        // The upper-case spelling "COMPANY" or "SUB" must reach the same refusal, not slip past it
        // as an unknown name.
        EXPECT_EQ(ReadFileBytesChecked(MakeDataPath(upper + L"\\E0005"), bytes, 1024), FileRead::NotRegular);

        // These checks show the outside folder kept its three entries, its contents and its times,
        // and that no moved or copied file landed in the data folder.
        EXPECT_EQ(outside.Entries(), 3u);
        EXPECT_EQ(ReadPlain(outside.dir + "/E0005"), "outside text");
        EXPECT_EQ(ReadPlain(outside.target()), "outside file");
        EXPECT_EQ(std::filesystem::last_write_time(outside.dir + "/E0005"), modified);
        EXPECT_TRUE(std::filesystem::is_directory(outside.dir + "/inner"));
        EXPECT_EQ(home.Read("plain.txt"), "plain");
        EXPECT_FALSE(home.Exists("taken"));
        EXPECT_FALSE(home.Exists("copied"));
        EXPECT_TRUE(IsLink(home.path() + folder));
    }
}

// The lookup that finds a name whatever its case refuses a linked folder
// before it looks: the outside folder is never opened (listed), and what
// lies behind the link never shapes the path it gives.
TEST(HostileFiles, the_lookup_that_ignores_case_never_lists_a_linked_folder) {
    Outside outside;
    std::ofstream(outside.dir + "/EH700") << "outside text";
    std::filesystem::create_directory(outside.dir + "/Inner");
    TempHome home;
    ASSERT_EQ(::symlink(outside.dir.c_str(), (home.path() + "Company").c_str()), 0);
    // The queue is non-blocking, so a read with no events pending returns -1 instead of waiting.
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(::inotify_add_watch(watch, outside.dir.c_str(), IN_OPEN | IN_ACCESS | IN_ATTRIB | IN_MODIFY), 0);
    // Listing either folder would raise IN_OPEN on it, so these two watches catch any lookup that
    // opened the outside side.
    ASSERT_GE(::inotify_add_watch(watch, (outside.dir + "/Inner").c_str(), IN_OPEN | IN_ACCESS), 0);

    for (const wchar_t* name : {L"company\\eh700", L"Company\\eh700", L"COMPANY\\EH700", L"Company\\EH700",
                                L"company\\inner\\x", L"Company\\INNER\\x", L"company\\"}) {
        SCOPED_TRACE(CString(name).GetString());
        const CString path = MakeDataPath(name);
        std::string bytes;
        // Any result except Ok is accepted, since "company\\" names a folder rather than a file.
        EXPECT_NE(ReadFileBytesChecked(path, bytes, 1024), FileRead::Ok);
        EXPECT_FALSE(FileExists(path));
        EXPECT_EQ(GetFileSizeByName(path), -1);
        EXPECT_EQ(_wfopen(path, L"rb"), nullptr);
        EXPECT_FALSE(DeleteFile(path));
    }
    // Names behind the link keep the case they were asked in: the outside's
    // own spelling ("EH700", "Inner") is never learned.
    EXPECT_EQ(ResolvePath(MakeDataPath(L"company\\eh700")), NativePath(MakeDataPath(L"Company\\eh700")));
    EXPECT_EQ(ResolvePath(MakeDataPath(L"company\\inner\\x")), NativePath(MakeDataPath(L"Company\\inner\\x")));
    WIN32_FIND_DATA data;
    EXPECT_EQ(FindFirstFile(MakeDataPath(L"company\\*"), &data), INVALID_HANDLE_VALUE);
    // A wildcard search in the linked folder or below it fails instead of listing what lies
    // outside.
    EXPECT_EQ(FindFirstFile(MakeDataPath(L"COMPANY\\inner\\*"), &data), INVALID_HANDLE_VALUE);

    char events[4096];
    // This read runs only after every call above, and any queued event would make it return a
    // positive count.
    const ssize_t n = ::read(watch, events, sizeof events);
    EXPECT_EQ(n, -1) << "the outside folder was opened or read";
    ::close(watch);
    EXPECT_EQ(ReadPlain(outside.dir + "/EH700"), "outside text");
}

TEST(HostileFiles, a_real_folder_below_the_data_folder_works_as_before) {
    TempHome home;
    ASSERT_TRUE(CreateDirectory(MakeDataPath(L"Company")));
    const CString path = MakeDataPath(L"Company\\E0005");
    ASSERT_TRUE(WriteTextFile(path, L"text"));
    EXPECT_TRUE(FileExists(path));
    // Four characters give four bytes, so the text is written without a byte-order mark or a wider
    // encoding.
    EXPECT_EQ(GetFileSizeByName(path), 4);
    EXPECT_GE(GetFileModSeconds(path), 0);
    std::string bytes;
    // The lower-case name finds the file written as "Company\\E0005", so case is ignored through a
    // real folder.
    EXPECT_EQ(ReadFileBytesChecked(MakeDataPath(L"company\\e0005"), bytes, 100), FileRead::Ok);
    EXPECT_EQ(bytes, "text");
    EXPECT_TRUE(MoveFile(path, MakeDataPath(L"Company\\C0005")));
    EXPECT_TRUE(DeleteFile(MakeDataPath(L"Company\\C0005")));
    // The folder is empty by this point, after the move and the delete, so removing it can
    // succeed.
    EXPECT_TRUE(RemoveDirectory(MakeDataPath(L"Company")));
}

TEST(HostileFiles, a_data_folder_named_with_doubled_separators_still_refuses_a_linked_folder) {
    Outside outside;
    TempHome home;
    ASSERT_EQ(::symlink(outside.dir.c_str(), (home.path() + "Company").c_str()), 0);
    const std::string plain = home.path();
    const char* old = std::getenv("KVPDA_HOME");
    const std::string saved = old ? old : "";
    // "/tmp/x/" as "/tmp//x/./": the same folder, another spelling.
    const std::size_t slash = plain.rfind('/', plain.size() - 2);
    const std::string doubled = plain.substr(0, slash) + "/" + plain.substr(slash) + "./";
    ::setenv("KVPDA_HOME", doubled.c_str(), 1);
    // Both the exact case and the lower-case spelling of the linked folder are tried under the
    // respelt data folder.
    EXPECT_FALSE(WriteTextFile(MakeDataPath(L"Company\\fresh"), L"new"));
    EXPECT_FALSE(WriteTextFile(MakeDataPath(L"company\\fresh"), L"new"));
    ::setenv("KVPDA_HOME", saved.c_str(), 1);
    // Only Outside's own target remains, so neither write created fresh behind the link.
    EXPECT_EQ(outside.Entries(), 1u);
}
