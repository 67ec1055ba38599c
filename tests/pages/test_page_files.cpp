// The pages' own settings files when they could not be read whole: left
// as they are until the user changes the page, then kept beside as
// "<file>.bak" and written anew; a file over its cap is never read whole.
#include "ChainFixture.h"

#include "pages/KvPDAFuturesPage.h"
#include "pages/KvPDAOptionPage.h"
#include "pages/KvPDARankPage.h"
#include "pages/SettingsText.h"
#include "platform/TextFile.h"

#include <sys/stat.h>

#include <functional>

namespace {

class PageFilesTest : public ChainTest {
protected:
    bool Exists(const std::string& name) const { return std::filesystem::exists(home + "/" + name); }
};

const std::string kGarbage = std::string("\x00\x01\xff\xfe garbage \x7f\x1b[Gen", 20) + std::string(64, '\x05');

// A sound text that grew past the cap with comment lines.
std::string Oversized(const std::string& head) {
    std::string s = head;
    while (s.size() <= kMaxTextFileBytes) s += "; a comment line the user keeps in this file\n";
    return s;
}

}  // namespace

TEST(SettingsTextCheck, only_lines_a_settings_reader_can_take_make_a_sound_file) {
    struct Case { std::string bytes; bool sound; };
    const Case cases[] = {
        {"", true},
        {"[General]\r\nColNumber=3\r\n\r\n; a comment\n# another\n  \n", true},
        {std::string("\xff\xfe[\0G\0]\0\n\0a\0=\0b\0", 16), true},
        {"[General]\nno equals sign here\n", false},
        {std::string("[General]\nA=1\0\n", 14), false},
        {"[General]\nA=\x01\n", false},
        {kGarbage, false},
    };
    for (const Case& c : cases) {
        CString text;
        EXPECT_EQ(IsSettingsText(c.bytes, text), c.sound) << c.bytes;
    }
}

TEST_F(PageFilesTest, a_damaged_futures_or_option_file_waits_for_a_change_and_is_then_kept_as_bak) {
    Write("Futures0.fut", kGarbage);
    Write("Option0.opt", kGarbage);
    {
        CKvPDAFuturesPage futures;
        Open(futures, L"Futures0");
        CKvPDAOptionPage option;
        Open(option, L"Option0");
        EXPECT_EQ(futures.GetColumns().size(), 10u);  // a new page's columns
        EXPECT_FALSE(futures.SaveFuturesSettings());
        EXPECT_FALSE(option.SaveOptionSettings());
        EXPECT_EQ(Read("Futures0.fut"), kGarbage);
        EXPECT_EQ(Read("Option0.opt"), kGarbage);
        EXPECT_FALSE(Exists("Futures0.fut.bak"));
        // The user's change: the old file goes beside, the page's own in place.
        futures.SetSymbol(L"HHI");
        option.SetSymbol(L"HSIOZ6");
        EXPECT_TRUE(futures.SaveFuturesSettings());
        EXPECT_TRUE(option.SaveOptionSettings());
        option.DestroyWindow();
        futures.DestroyWindow();
    }
    EXPECT_EQ(Read("Futures0.fut.bak"), kGarbage);
    EXPECT_EQ(Read("Option0.opt.bak"), kGarbage);
    EXPECT_NE(Read("Futures0.fut").find("Symbol=HHI"), std::string::npos);
    EXPECT_NE(Read("Option0.opt").find("Symbol=HSIOZ6"), std::string::npos);
    // Sound again: read at the next open.
    CKvPDAFuturesPage again;
    Open(again, L"Futures0");
    EXPECT_EQ(again.GetRoot(), L"HHI");
    again.DestroyWindow();
}

TEST_F(PageFilesTest, a_rank_file_over_its_cap_is_neither_read_nor_rewritten_until_the_user_changes_the_page) {
    const std::string big = Oversized("[GENERAL]\nRANKNUM=4\nIsBestFit=0\nCurrentPage=Gain.rk\n[Gain.rk]\nE0=5\n");
    Write("Rank1.conf", big);
    Write("Main.rk", "[GENERAL]\nNUMRANK=1\n[RANK0]\nFILE=Gain.rk\nENAME=Gain\nCNAME=Gain\n");
    CKvPDARankPage page;
    Open(page, L"Rank1");
    EXPECT_EQ(page.GetBestFitFlag(), 1);  // the defaults, nothing read
    EXPECT_FALSE(page.SaveRankSettings());
    page.SaveColumnWidths();
    EXPECT_TRUE(Read("Rank1.conf") == big);
    EXPECT_FALSE(Exists("Rank1.conf.bak"));
    page.OnMenuCommand(3003);  // best fit off
    EXPECT_TRUE(page.SaveRankSettings());
    EXPECT_TRUE(Read("Rank1.conf.bak") == big);
    const std::string now = Read("Rank1.conf");
    EXPECT_LT(now.size(), 1024u);
    EXPECT_NE(now.find("IsBestFit=0"), std::string::npos) << now;
    EXPECT_EQ(now.find("; a comment"), std::string::npos) << now;
    page.StopData();
    page.DestroyWindow();
}

// A file changed on disk while its page is open (by the user, an editor,
// another run of the program) is no longer the page's own: it stays as it
// is while the user changes nothing; the user's change keeps it by a copy
// within the second, named on the status line, before the page writes its
// own; a later change on disk is kept by the next copy.
TEST_F(PageFilesTest, a_file_changed_on_disk_while_its_page_is_open_is_kept_by_a_copy_before_the_rewrite) {
    {
        CKvPDAFuturesPage first;
        Open(first, L"Futures0");
        ASSERT_TRUE(first.SaveFuturesSettings());
        first.DestroyWindow();
    }
    const std::string own = Read("Futures0.fut");
    CKvPDAFuturesPage page;
    Open(page, L"Futures0");
    const std::string noted = own + "; my note\n";
    Write("Futures0.fut", noted);
    CSettingsFileGuard::PollAll();
    EXPECT_FALSE(page.SaveFuturesSettings());
    EXPECT_EQ(Read("Futures0.fut"), noted);
    EXPECT_FALSE(Exists("Futures0.fut.bak"));
    // The user's change: the copy is made at the next second's look.
    host.status.clear();
    page.SetSymbol(L"HHI");
    CSettingsFileGuard::PollAll();
    EXPECT_EQ(Read("Futures0.fut.bak"), noted);
    ASSERT_FALSE(host.status.empty());
    EXPECT_EQ(host.status.back(), L"Futures0.fut kept as Futures0.fut.bak");
    EXPECT_TRUE(page.SaveFuturesSettings());
    EXPECT_NE(Read("Futures0.fut").find("Symbol=HHI\n"), std::string::npos) << Read("Futures0.fut");
    // Another program writes its own version; this page's next rewrite
    // keeps it beside first.
    const std::string other = own + "; another run\n";
    Write("Futures0.fut", other);
    EXPECT_TRUE(page.SaveFuturesSettings());
    EXPECT_EQ(Read("Futures0.fut.bak"), noted);
    EXPECT_EQ(Read("Futures0.fut.bak1"), other);
    EXPECT_NE(Read("Futures0.fut").find("Symbol=HHI\n"), std::string::npos);
    page.DestroyWindow();
}

// A file its owner may not write is left as it is, whatever the user
// changes, and the status line says it cannot be written; no copy is made
// for a rewrite that cannot come.
TEST_F(PageFilesTest, a_read_only_file_is_left_as_it_is_and_the_status_line_says_so) {
    for (bool damaged : {false, true}) {
        SCOPED_TRACE(damaged ? "not the page's own" : "the page's own");
        for (const auto& e : std::filesystem::directory_iterator(home)) std::filesystem::remove(e.path());
        Write("Main.rk", "[GENERAL]\nNUMRANK=1\n[RANK0]\nFILE=Gain.rk\nENAME=Gain\nCNAME=Gain\n");
        const std::string user = std::string("[GENERAL]\nRANKNUM=4\nIsBestFit=0\nCurrentPage=Gain.rk\n") +
                                 (damaged ? "RANKNUM=2\n" : "");
        Write("Rank1.conf", user);
        ASSERT_EQ(::chmod((home + "/Rank1.conf").c_str(), 0444), 0);
        CKvPDARankPage page;
        Open(page, L"Rank1");
        host.status.clear();
        page.OnMenuCommand(3003);  // best fit on: the user's change
        EXPECT_FALSE(page.SaveRankSettings());
        EXPECT_EQ(Read("Rank1.conf"), user);
        EXPECT_FALSE(Exists("Rank1.conf.bak"));
        ASSERT_FALSE(host.status.empty());
        EXPECT_EQ(host.status.back(), L"Rank1.conf cannot be written");
        struct stat st {};
        ASSERT_EQ(::stat((home + "/Rank1.conf").c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0444u);
        page.StopData();
        page.DestroyWindow();
    }
}

// Something other than a file put in the place of an open page's file (a
// pipe with no writer, a link to a device, a folder) is never followed,
// read to its end or replaced: the page's change leaves it as it is, no copy
// is made, and nothing waits.
TEST_F(PageFilesTest, what_takes_an_open_pages_file_place_is_left_as_it_is) {
    struct Case {
        const char* name;
        std::function<void(const std::string&)> put;
    };
    const Case cases[] = {
        {"a pipe", [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0); }},
        {"a link to a device", [](const std::string& p) { std::filesystem::create_symlink("/dev/zero", p); }},
        {"a folder", [](const std::string& p) { std::filesystem::create_directory(p); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& e : std::filesystem::directory_iterator(home)) std::filesystem::remove_all(e.path());
        CKvPDAFuturesPage page;
        Open(page, L"Futures0");
        ASSERT_TRUE(page.SaveFuturesSettings());
        const std::string path = home + "/Futures0.fut";
        std::filesystem::remove(path);
        c.put(path);
        page.SetSymbol(L"HHI");
        CSettingsFileGuard::PollAll();
        EXPECT_FALSE(page.SaveFuturesSettings());
        struct stat st {};
        ASSERT_EQ(::lstat(path.c_str(), &st), 0);
        EXPECT_FALSE(S_ISREG(st.st_mode));
        EXPECT_FALSE(Exists("Futures0.fut.bak"));
        page.DestroyWindow();
    }
}

// A copy the once-a-second look cannot make (a folder in its place) is said
// once, not every second; the rewrite tries again and says it again.
TEST_F(PageFilesTest, a_copy_the_second_look_cannot_make_is_said_once) {
    Write("Futures0.fut", kGarbage);
    std::filesystem::create_directory(home + "/Futures0.fut.bak");
    CKvPDAFuturesPage page;
    Open(page, L"Futures0");
    page.SetSymbol(L"HHI");
    host.status.clear();
    for (int second = 0; second < 5; ++second) CSettingsFileGuard::PollAll();
    const CString refused = BackupRefusedText(L"Futures0.fut");
    EXPECT_EQ(std::count(host.status.begin(), host.status.end(), refused), 1);
    EXPECT_FALSE(page.SaveFuturesSettings());
    EXPECT_EQ(std::count(host.status.begin(), host.status.end(), refused), 2);
    EXPECT_EQ(Read("Futures0.fut"), kGarbage);
    page.DestroyWindow();
}
