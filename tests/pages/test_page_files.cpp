// The pages' own settings files when they could not be read whole: left
// as they are until the user changes the page, then kept beside as
// "<file>.bak" and written anew; a file over its cap is never read whole.
#include "ChainFixture.h"

#include "pages/KvPDAFuturesPage.h"
#include "pages/KvPDAOptionPage.h"
#include "pages/KvPDARankPage.h"
#include "pages/SettingsText.h"
#include "platform/TextFile.h"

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
