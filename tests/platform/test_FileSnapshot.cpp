// What a file held when the program last read, wrote or kept it: a change
// of any kind (appended, replaced through a rename as an editor or another
// run of the program does, removed, made where there was none, rewritten in
// place with the same length and times) is seen; a second name made for a
// copy, or the file merely read again, is not a change.
#include "platform/FileSnapshot.h"

#include "TempHome.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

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
    // Kept by a second name: the copy is what the snapshot answers for, so
    // the file is still the one kept, and a later change is seen.
    CString copy;
    ASSERT_TRUE(KeepCopyBeside(path, &copy));
    s.TakeNow(copy);
    EXPECT_FALSE(s.MayHaveChanged(path));
    EXPECT_TRUE(s.Holds(path));
    home.Write("a.mon", "[General]\nA=1\n; note\n");
    EXPECT_TRUE(s.MayHaveChanged(path));
    EXPECT_FALSE(s.Holds(path));
}

TEST(FileSnapshot, a_file_past_the_bound_is_known_by_its_identity) {
    TempHome home;
    const std::string native = home.path() + "big.rec";
    int fd = ::open(native.c_str(), O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(CFileSnapshot::kHashedBytes) + 1), 0);
    ::close(fd);
    const CString path = PathOf(home, "big.rec");
    CFileSnapshot s;
    s.Took(path, FileRead::TooLarge, {});
    EXPECT_TRUE(s.Holds(path));
    EXPECT_FALSE(s.MayHaveChanged(path));
    fd = ::open(native.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::pwrite(fd, "x", 1, 0), 1);
    ::close(fd);
    EXPECT_TRUE(s.MayHaveChanged(path));
    EXPECT_FALSE(s.Holds(path));
}
