// What a file held when the program last read, wrote or kept it: a change
// of any kind (appended, replaced through a rename as an editor or another
// run of the program does, removed, made where there was none, rewritten in
// place with the same length and times) is seen; a second name made for a
// copy, or the file merely read again, is not a change.
#include "platform/FileSnapshot.h"

#include "TempHome.h"
#include "tests/FileSystemFaults.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

namespace {

CString PathOf(const TempHome& home, const char* name) { return home.wpath() + CString(name); }

// The file as its read returned it.
CFileSnapshot Read(const TempHome& home, const char* name) {
    std::string bytes;
    const CString path = PathOf(home, name);
    const FileRead read = ReadFileBytesChecked(path, bytes, 1 << 20);
    CFileSnapshot s;
    s.Took(path, read, bytes);
    return s;
}

// Rewrites the file in place, keeping its length and modification time, as
// a tool that restores times would.
void SameLengthSameTime(const std::string& path, const std::string& bytes) {
    struct stat before {};
    ASSERT_EQ(::stat(path.c_str(), &before), 0);
    int fd = ::open(path.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    ::close(fd);
    struct timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

// A file of size bytes that takes no disk (a hole).
void SparseFile(const std::string& native, off_t size) {
    int fd = ::open(native.c_str(), O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, size), 0);
    ::close(fd);
}

}  // namespace

TEST(FileSnapshot, every_change_of_the_bytes_is_seen_and_nothing_else) {
    struct Case {
        const char* name;
        std::function<void(TempHome&)> act;
        bool holds;
    };
    const Case cases[] = {
        {"nothing done", [](TempHome&) {}, true},
        {"read again", [](TempHome& h) { (void)h.Read("a.mon"); }, true},
        {"a second name made", [](TempHome& h) { ASSERT_EQ(::link((h.path() + "a.mon").c_str(), (h.path() + "a.mon.bak").c_str()), 0); }, true},
        {"touched", [](TempHome& h) { ASSERT_EQ(::utimensat(AT_FDCWD, (h.path() + "a.mon").c_str(), nullptr, 0), 0); }, true},
        {"rewritten with the same bytes", [](TempHome& h) { h.Write("a.mon", "[General]\nA=1\n"); }, true},
        {"a note appended", [](TempHome& h) { h.Write("a.mon", "[General]\nA=1\n; note\n"); }, false},
        {"replaced through a rename", [](TempHome& h) {
             h.Write("b.tmp", "[General]\nA=2\n");
             std::filesystem::rename(h.path() + "b.tmp", h.path() + "a.mon");
         }, false},
        {"same length, same time", [](TempHome& h) { SameLengthSameTime(h.path() + "a.mon", "[General]\nA=3\n"); }, false},
        {"removed", [](TempHome& h) { std::filesystem::remove(h.path() + "a.mon"); }, false},
        {"a link in its place", [](TempHome& h) {
             h.Write("other", "[General]\nA=1\n");
             std::filesystem::remove(h.path() + "a.mon");
             std::filesystem::create_symlink(h.path() + "other", h.path() + "a.mon");
         }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempHome home;
        home.Write("a.mon", "[General]\nA=1\n");
        CFileSnapshot s = Read(home, "a.mon");
        c.act(home);
        EXPECT_EQ(s.Holds(PathOf(home, "a.mon")), c.holds);
    }
}

TEST(FileSnapshot, a_missing_file_is_known_missing_until_one_is_made) {
    TempHome home;
    CFileSnapshot s = Read(home, "a.mon");
    EXPECT_TRUE(s.Known());
    EXPECT_TRUE(s.Holds(PathOf(home, "a.mon")));
    EXPECT_FALSE(s.MayHaveChanged(PathOf(home, "a.mon")));
    home.Write("a.mon", "");
    EXPECT_TRUE(s.MayHaveChanged(PathOf(home, "a.mon")));
    EXPECT_FALSE(s.Holds(PathOf(home, "a.mon")));
    // Nothing known: nothing to tell.
    CFileSnapshot none;
    EXPECT_TRUE(none.Holds(PathOf(home, "a.mon")));
    EXPECT_FALSE(none.MayHaveChanged(PathOf(home, "a.mon")));
}

TEST(FileSnapshot, bytes_written_are_what_it_holds_and_a_copy_stands_for_the_file) {
    TempHome home;
    const CString path = PathOf(home, "a.mon");
    ASSERT_TRUE(WriteFileAtomic(path, "[General]\nA=1\n"));
    CFileSnapshot s;
    s.Wrote(path, "[General]\nA=1\n");
    EXPECT_FALSE(s.MayHaveChanged(path));
    EXPECT_TRUE(s.Holds(path));
    // Kept by a copy: the copy is what the snapshot answers for, so the file
    // as it stood once copied is still the one kept, and a later change is
    // seen, in place too. A large file is moved aside under the copy's name
    // and leaves nothing under its own.
    const auto keptThenChanged = [&](CFileSnapshot& snap, const char* name, const std::string& change) {
        const CString file = PathOf(home, name);
        CString copy;
        ASSERT_TRUE(KeepCopyBeside(file, &copy));
        snap.KeptAs(file, copy);
        EXPECT_FALSE(snap.MayHaveChanged(file));
        EXPECT_TRUE(snap.Holds(file));
        home.Write(name, change);
        EXPECT_TRUE(snap.MayHaveChanged(file));
        EXPECT_FALSE(snap.Holds(file));
    };
    keptThenChanged(s, "a.mon", "[General]\nA=1\n; note\n");
    EXPECT_EQ(home.Read("a.mon.bak"), "[General]\nA=1\n");
    ASSERT_NO_FATAL_FAILURE(SparseFile(home.path() + "big.rec", static_cast<off_t>(kCopiedBytes) + 1));
    CFileSnapshot large;
    large.Took(PathOf(home, "big.rec"), FileRead::TooLarge, {});
    keptThenChanged(large, "big.rec", "");
}

// What stood under a file's name, looked at under the name a rename put it
// (a rewrite's last look): the bytes decide; past the bound the file itself
// unmodified, whatever its change time says; nothing known matches all.
TEST(FileSnapshot, a_file_moved_to_another_name_matches_what_was_taken_while_it_holds_it) {
    TempHome home;
    const CString path = PathOf(home, "a.mon");
    home.Write("a.mon", "[General]\nA=1\n");
    CFileSnapshot s = Read(home, "a.mon");
    ASSERT_EQ(::rename((home.path() + "a.mon").c_str(), (home.path() + "held").c_str()), 0);
    EXPECT_TRUE(s.Matches(home.path() + "held"));
    home.Write("held", "[General]\nA=1\n; note\n");
    EXPECT_FALSE(s.Matches(home.path() + "held"));
    EXPECT_TRUE(CFileSnapshot().Matches(home.path() + "held"));
    EXPECT_FALSE(Read(home, "none").Matches(home.path() + "held"));

    const std::string native = home.path() + "big.rec";
    ASSERT_NO_FATAL_FAILURE(SparseFile(native, static_cast<off_t>(CFileSnapshot::kHashedBytes) + 1));
    CFileSnapshot large;
    large.Took(PathOf(home, "big.rec"), FileRead::TooLarge, {});
    ASSERT_EQ(::rename(native.c_str(), (home.path() + "big.held").c_str()), 0);
    EXPECT_TRUE(large.Matches(home.path() + "big.held"));
    int fd = ::open((home.path() + "big.held").c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::pwrite(fd, "x", 1, 0), 1);
    ::close(fd);
    EXPECT_FALSE(large.Matches(home.path() + "big.held"));
}

// The owner's write bit as last seen: a file made read-only is seen so at
// the next look that finds it the same bytes.
TEST(FileSnapshot, the_owners_write_bit_is_as_last_seen) {
    TempHome home;
    const CString path = PathOf(home, "a.mon");
    home.Write("a.mon", "[General]\nA=1\n");
    CFileSnapshot s = Read(home, "a.mon");
    EXPECT_TRUE(s.OwnerMayWrite());
    ASSERT_EQ(::chmod((home.path() + "a.mon").c_str(), 0444), 0);
    EXPECT_TRUE(s.MayHaveChanged(path));
    EXPECT_TRUE(s.Holds(path));
    EXPECT_FALSE(s.OwnerMayWrite());
    EXPECT_TRUE(Read(home, "none").OwnerMayWrite());
    EXPECT_TRUE(CFileSnapshot().OwnerMayWrite());
}

// A missing file is looked up ignoring case, which lists its folder. While
// the folder is as it was, however many names it holds, the look lists
// nothing; a name made in it, in any case, is seen at the next look.
TEST(FileSnapshot, a_missing_files_look_lists_its_folder_only_once_the_folder_changed) {
    TempHome home;
    for (int i = 0; i < 2000; ++i) home.Write("other" + std::to_string(i), "");
    const CString path = PathOf(home, "Monitor3.mon");
    CFileSnapshot s = Read(home, "Monitor3.mon");
    // A folder's times settle after a few seconds: a change within the step
    // of a coarse clock could leave them as they were.
    std::this_thread::sleep_for(std::chrono::milliseconds(3200));
    EXPECT_FALSE(s.MayHaveChanged(path));
    const long before = fs_faults::g_folderListings;
    for (int i = 0; i < 100; ++i) EXPECT_FALSE(s.MayHaveChanged(path));
    EXPECT_EQ(fs_faults::g_folderListings - before, 0);
    home.Write("MONITOR3.MON", "[General]\n");
    EXPECT_TRUE(s.MayHaveChanged(path));
    // Another name made meanwhile: listed again, still missing.
    std::filesystem::remove(home.path() + "MONITOR3.MON");
    EXPECT_FALSE(s.MayHaveChanged(path));
    EXPECT_GT(fs_faults::g_folderListings - before, 0);
}

TEST(FileSnapshot, a_file_past_the_bound_is_known_by_its_identity) {
    TempHome home;
    const std::string native = home.path() + "big.rec";
    ASSERT_NO_FATAL_FAILURE(SparseFile(native, static_cast<off_t>(CFileSnapshot::kHashedBytes) + 1));
    const CString path = PathOf(home, "big.rec");
    CFileSnapshot s;
    s.Took(path, FileRead::TooLarge, {});
    EXPECT_TRUE(s.Holds(path));
    EXPECT_FALSE(s.MayHaveChanged(path));
    int fd = ::open(native.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::pwrite(fd, "x", 1, 0), 1);
    ::close(fd);
    EXPECT_TRUE(s.MayHaveChanged(path));
    EXPECT_FALSE(s.Holds(path));
}
