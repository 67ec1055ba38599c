// The menus and commands of a started program: the main, function and cache
// menus in three languages (with PNGs of each), the page files of the data
// folder, the language bar and the language change, the commands reached by
// tapping through the menus, and Exit.
#include "AppFixture.h"

#include "platform/ui/Backend.h"
#include "platform/ui/WindowManager.h"

#include "app/ButtonBarView.h"
#include "app/KVPDAView.h"
#include "platform/ui/ScreenScale.h"
#include "platform/CodePage.h"
#include "platform/Registry.h"
#include "platform/ui/Menu.h"
#include "platform/ui/TestDriver.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

// A counting page that tallies UpdateCommandBar calls as relabels and ReleaseData calls as
// releases. The language tests expect one relabel per change and the exit tests expect one release
// per page, so each call adds exactly one.
class CRelabelPage : public CCountingPage {
public:
    int relabels = 0;
    int releases = 0;
    void UpdateCommandBar() override { ++relabels; }
    void ReleaseData() override {
        ++releases;
        // The page's own release still runs after the count, so a counted page is released just as
        // an uncounted one.
        StandardReleaseData();
    }
};

// Gives one label per item in position order, with "-" for a separator, so an index into the
// result is also the item's menu position.
std::vector<CString> Items(HMENU menu) {
    std::vector<CString> out;
    for (int i = 0; i < GetMenuItemCount(menu); ++i) {
        // Separators are only looked for among items without a submenu. For a popup item
        // GetMenuState puts the submenu's item count in the high byte, so the 15-item Monitor
        // submenu gives 0x0F00, which includes the MF_SEPARATOR bit 0x0800.
        if (!GetSubMenu(menu, i) && (GetMenuState(menu, static_cast<UINT>(i), MF_BYPOSITION) & MF_SEPARATOR)) {
            out.emplace_back(L"-");
            continue;
        }
        // Labels longer than 199 characters come back cut, which is why the long-title test
        // compares only a prefix of the drawn label.
        wchar_t buffer[200] = {0};
        GetMenuString(menu, static_cast<UINT>(i), buffer, 200, MF_BYPOSITION);
        out.emplace_back(buffer);
    }
    return out;
}

// The submenu of the function menu with that label, or null.
HMENU Submenu(const CString& label) {
    // Matches the label as drawn in the current language, so after a language change the caller
    // must pass the translated label; the first match wins.
    HMENU f = theApp.m_functionMenu.GetSafeHmenu();
    std::vector<CString> labels = Items(f);
    for (std::size_t i = 0; i < labels.size(); ++i)
        if (labels[i] == label) return GetSubMenu(f, static_cast<int>(i));
    return nullptr;
}

// A page file's head: a word, the version, the marker and six texts.
std::string PageFile(std::uint32_t version, const std::string& marker, const std::string& englishTitle,
                     const std::string& englishGroup, const std::string& englishSub, const std::wstring& title,
                     const std::wstring& group, const std::wstring& sub) {
    // Layout: bytes 01 00, the version as four little-endian bytes, the marker, six CRLF-ended
    // lines (three English as given, three converted to Big5) and four trailing bytes. For
    // example, version 8 is written as 08 00 00 00.
    auto big5 = [](const std::wstring& w) { return WideToMultiByte(CP_BIG5, w.data(), w.size()); };
    // The length is given so the zero byte is kept; a plain literal would end before it.
    std::string s("\x01\x00", 2);
    // Byte i holds bits 8i to 8i+7, so version 9 becomes 09 00 00 00.
    for (int i = 0; i < 4; ++i) s += static_cast<char>((version >> (8 * i)) & 0xFF);
    s += marker + "\r\n" + englishTitle + "\r\n" + englishGroup + "\r\n" + englishSub + "\r\n" + big5(title) + "\r\n" +
         big5(group) + "\r\n" + big5(sub) + "\r\n";
    s += std::string("\x00\x00\x01\x02", 4);  // the binary rest of a page
    return s;
}

class MenuTest : public AppTest {
protected:
    // The language must be in the profile before Start reads it. The tests show 0 giving
    // Traditional, 1 English and 2 Simplified menus.
    bool StartIn(int language) {
        SetProfileAppKey(L"KVPPC");
        WriteProfileInt(L"General", L"Language", language);
        return Start();
    }
    // Opens a menu command and, once the popup is up, saves the screen and
    // taps the given items in turn (none: Escape).
    void RunMenu(UINT command, const char* png, std::vector<CString> taps) {
        // Recording has to be on before the popup draws, or TapText has no texts to find.
        TestDriver::RecordDrawnTexts();  // the items are found by their drawn texts
        // The hook is set before SendMessage because SendMessage does not return until the popup
        // closes, and the callback runs inside that loop. `png` is used only while RunMenu is
        // running, so a pointer into the caller's temporary string is still valid.
        TestDriver::WhenModal([png, taps](CWnd*) {
            if (png) TestDriver::SaveScreen(png);
            if (taps.empty()) TestDriver::Key(VK_ESCAPE);
            for (const CString& t : taps) EXPECT_TRUE(TestDriver::TapText(t)) << t.GetString();
        });
        // Pump then runs whatever the chosen command posted before the caller checks the result.
        theApp.m_pMainWnd->SendMessage(WM_COMMAND, command, 0);
        TestDriver::Pump();
    }
    // Starts in English with Monitor1 open beside the alert page, both
    // counting their releases; monitor pages are saved into `m_saved`.
    void StartWithMonitorAndAlert() {
        // Replacing the creators for kinds 1 and 6 makes both Monitor1 and the Alert page
        // CRelabelPages. A saver is set only for kind 1, so only monitor pages reach `m_saved`.
        theApp.SetPageCreator(1, [](const CString&) { return new CRelabelPage; });
        theApp.SetPageCreator(6, [](const CString&) { return new CRelabelPage; });
        theApp.SetPageSaver(1, [this](CKvPDAPage* p) { m_saved.push_back(p->GetPageName()); });
        ASSERT_TRUE(StartIn(1));
        ASSERT_EQ(theApp.OpenMonitorPage(L"Monitor1", L""), 1);
        m_monitor = dynamic_cast<CRelabelPage*>(Page(L"Monitor1"));
        // The Alert page is looked up without being opened here.
        m_alert = dynamic_cast<CRelabelPage*>(Page(L"Alert"));
        // A null here means the page was not made by the creator above, so its counts would be
        // meaningless.
        ASSERT_NE(m_monitor, nullptr);
        ASSERT_NE(m_alert, nullptr);
    }
    // Filled by the kind-1 saver set up in StartWithMonitorAndAlert.
    std::vector<CString> m_saved;
    CRelabelPage* m_monitor = nullptr;
    CRelabelPage* m_alert = nullptr;
};

const wchar_t* const kLanguages[] = {L"traditional", L"english", L"simplified"};

}  // namespace

TEST_F(MenuTest, the_main_menu_reads_exactly_in_each_language_and_its_first_item_follows_the_connection) {
    ASSERT_TRUE(StartIn(1));
    EXPECT_EQ(Items(theApp.m_mainMenu),
              (std::vector<CString>{L"Connect", L"Status Page", L"-", L"Ticker Setting...", L"Chart Setting...",
                                    L"Setting...", L"-", L"DISCLAIMER", L"About KVPDA...", L"Exit"}));
    // The first item has id 30000; the About and Exit items, at positions 8 and 9, have ids 57664
    // and 57665.
    EXPECT_EQ(theApp.m_mainMenu.GetMenuItemID(0), 30000u);
    EXPECT_EQ(theApp.m_mainMenu.GetMenuItemID(8), 57664u);
    EXPECT_EQ(theApp.m_mainMenu.GetMenuItemID(9), 57665u);
    theApp.m_bConnected = 1;
    theApp.SetConnectMenuText();
    EXPECT_EQ(Items(theApp.m_mainMenu)[0], L"Disconnect");
    // The connection state is reset because the rebuilt Traditional menu below is expected to
    // start with the not-connected text.
    theApp.m_bConnected = 0;

    theApp.SetLanguage(0);
    EXPECT_EQ(Items(theApp.m_mainMenu),
              (std::vector<CString>{L"連線", L"狀態頁", L"-", L"走馬燈設定...", L"圖表設定...", L"設定...", L"-",
                                    L"免責聲明", L"關於 KVPDA...", L"關閉"}));
    theApp.SetLanguage(2);
    EXPECT_EQ(Items(theApp.m_mainMenu),
              (std::vector<CString>{L"连线", L"状态页", L"-", L"走马灯设定...", L"图表设定...", L"设定...", L"-",
                                    L"免责声明", L"关于 KVPDA...", L"关闭"}));
}

TEST_F(MenuTest, every_menu_is_drawn_in_the_three_languages) {
    RegisterAllKinds();
    ASSERT_TRUE(StartIn(1));
    theApp.m_statusText.Empty();
    theApp.OpenMonitorPage(L"Monitor1", L"");
    // Starting with English, the language already in effect, means the first SetLanguage changes
    // nothing before the English screenshots are taken.
    for (int language : {1, 0, 2}) {
        theApp.SetLanguage(language);
        std::string l = std::to_string(language);
        RunMenu(32777, ("app_menu_main_lang" + l).c_str(), {});
        RunMenu(32772, ("app_menu_cache_lang" + l).c_str(), {});
        // The function menu with its monitor submenu (the fourth item) open.
        TestDriver::WhenModal([&](CWnd*) {
            // With nothing highlighted, the first Down selects item 0, so four Downs land on item
            // 3, Monitor, and Right opens its submenu. The first Escape closes the submenu and the
            // second closes the function menu.
            for (int i = 0; i < 4; ++i) TestDriver::Key(VK_DOWN);
            TestDriver::Key(VK_RIGHT);
            TestDriver::Pump();
            TestDriver::SaveScreen(("app_menu_function_lang" + l).c_str());
            TestDriver::Key(VK_ESCAPE);
            TestDriver::Key(VK_ESCAPE);
        });
        int pages = theApp.GetPageCount();
        theApp.m_pMainWnd->SendMessage(WM_COMMAND, 32771, 0);
        TestDriver::Pump();
        // After both Escapes no page may have been opened.
        EXPECT_EQ(theApp.GetPageCount(), pages) << "Escape chose nothing";
    }
    // Every tracked popup must be gone once the loop ends.
    EXPECT_EQ(GetTrackedMenuWindow(), nullptr);
}

TEST_F(MenuTest, the_function_menu_holds_every_group_with_ids_from_1000) {
    ASSERT_TRUE(StartIn(1));
    EXPECT_EQ(Items(theApp.m_functionMenu),
              (std::vector<CString>{L"Alert", L"Portfolio", L"Search", L"Monitor", L"World Index", L"Forex", L"Chart",
                                    L"News", L"Rank Page", L"Futures", L"Option", L"HK Stock", L"Quote"}));
    HMENU monitor = Submenu(L"Monitor");
    ASSERT_NE(monitor, nullptr);
    std::vector<CString> items = Items(monitor);
    ASSERT_EQ(items.size(), 15u);
    EXPECT_EQ(items[0], L"Monitor0");
    EXPECT_EQ(items[14], L"Monitor14");
    EXPECT_EQ(Items(Submenu(L"HK Stock")),
              (std::vector<CString>{L"HK TeleText", L"Futures Bid/Ask Queues", L"First Queues Brokers History"}));
    EXPECT_EQ(Items(Submenu(L"News")), (std::vector<CString>{L"News", L"News Search"}));
    EXPECT_EQ(Items(Submenu(L"Rank Page")), (std::vector<CString>{L"HK Rank Page", L"HK Warrant Rank Page"}));
    // Ids run from 1000 in the order of creation: Alert, Portfolio, Search,
    // then the monitors.
    EXPECT_EQ(GetMenuItemID(Submenu(L"Alert"), 0), 1000u);
    // Alert, Portfolio and Search take 1000 to 1002, so Monitor0 is 1003.
    EXPECT_EQ(GetMenuItemID(monitor, 0), 1003u);
    int count = theApp.m_pageMenuEntries.GetCount();
    // `m_nextMenuId` is one past the last id handed out, so it equals 1000 plus the number of
    // entries.
    EXPECT_EQ(static_cast<int>(theApp.m_nextMenuId), 1000 + count);
    // Rebuilding starts again at 1000.
    theApp.BuildPageMenus();
    EXPECT_EQ(GetMenuItemID(Submenu(L"Alert"), 0), 1000u);
    // A rebuild restarts the ids and adds no duplicate entries.
    EXPECT_EQ(theApp.m_pageMenuEntries.GetCount(), count);

    theApp.SetLanguage(0);
    EXPECT_EQ(Items(theApp.m_functionMenu)[0], L"到價提示");
    EXPECT_EQ(Items(Submenu(L"自選頁"))[3], L"自選頁3");
    EXPECT_EQ(Items(Submenu(L"香港股票"))[0], L"港股大利市");
    theApp.SetLanguage(2);
    EXPECT_EQ(Items(Submenu(L"自选页"))[3], L"自选页3");
    EXPECT_EQ(Items(Submenu(L"期货页"))[0], L"期货页0");
    // The built-in full pages' Simplified labels come from the Traditional ones.
    EXPECT_EQ(Items(Submenu(L"香港股票"))[1], L"期货买卖排队");
}

TEST_F(MenuTest, futures_and_option_items_take_the_symbol_of_their_settings_file) {
    // The symbol is trimmed of its spaces, so "  HSIZ6 " becomes the label "HSIZ6".
    WriteData("Futures2.fut", "[General]\nSymbol=  HSIZ6 \n");
    // An empty symbol falls back to the file's stem as the label.
    WriteData("Futures3.fut", "[General]\nSymbol=\n");
    WriteData("Option1.opt", "[General]\nSymbol=HSI22000\n");
    // The explicit length keeps the zero bytes in the ten bytes of data; an unreadable file also
    // falls back to its stem.
    WriteData("Futures4.fut", std::string("\x00\xff\x00garbage", 10));
    ASSERT_TRUE(StartIn(1));
    std::vector<CString> futures = Items(Submenu(L"Futures"));
    ASSERT_EQ(futures.size(), 10u);
    EXPECT_EQ(futures[2], L"HSIZ6");
    EXPECT_EQ(futures[3], L"Futures3");
    EXPECT_EQ(futures[4], L"Futures4");
    EXPECT_EQ(Items(Submenu(L"Option"))[1], L"HSI22000");
    theApp.SetLanguage(0);
    EXPECT_EQ(Items(Submenu(L"期貨頁"))[3], L"期貨頁3");
    // A symbol label stays the same in every language, while a fallback label such as item 3 is
    // translated.
    EXPECT_EQ(Items(Submenu(L"期貨頁"))[2], L"HSIZ6");
}

// Every "*.fpg" found makes one record, also a file named like a built-in
// page; its header lines are read up to 4,096 bytes each, and the last may
// end with the file.
TEST_F(MenuTest, every_page_file_joins_its_group_by_key_and_damaged_or_foreign_ones_are_left_out) {
    // Only files with this marker and version 8 or 9 are expected in the menus. Old (version 7)
    // and Other (wrong marker) are left out, as are Short, which ends inside its version, and
    // Endless, whose marker line runs 8,000 bytes without a line end.
    const std::string marker = "!@#$%*Fullpage";
    const std::string longTitle(3000, 'L');
    WriteData("Long.fpg", PageFile(8, marker, longTitle, "WORLD", "World Pages", L"長", L"環球", L"環球頁"));
    std::string unended = PageFile(8, marker, "Unended", "WORLD", "World Pages", L"末", L"環球", L"環球頁");
    // The search finds the CRLF before the sub-group line; 2 bytes of CRLF plus 3 Big5 characters
    // of 2 bytes each make 8, so the file ends right after that text.
    unended.resize(unended.find("\r\n" + WideToMultiByte(CP_BIG5, L"環球頁", 3)) + 8);  // no line end, no rest
    WriteData("Unended.fpg", unended);
    WriteData("Mine.fpg", PageFile(8, marker, "My Page", "HK", "HK Stock", L"我的頁", L"港股", L"港股組"));
    WriteData("World.fpg", PageFile(9, marker, "World", "WORLD", "World Pages", L"環球", L"環球", L"環球頁"));
    WriteData("Old.fpg", PageFile(7, marker, "Old", "HK", "HK Stock", L"舊", L"港股", L"港股組"));
    WriteData("Other.fpg", PageFile(8, "not a page", "Other", "HK", "HK Stock", L"其他", L"港股", L"港股組"));
    WriteData("Short.fpg", std::string("\x01\x00\x08", 3));
    WriteData("Endless.fpg", std::string("\x01\x00\x08\x00\x00\x00", 6) + marker + std::string(8000, 'x'));
    WriteData("QUOTE.fpg", PageFile(8, marker, "Twice", "Quote", "Quote", L"兩次", L"報價", L"報價"));
    ASSERT_TRUE(StartIn(1));
    EXPECT_EQ(Items(Submenu(L"HK Stock")),
              (std::vector<CString>{L"HK TeleText", L"Futures Bid/Ask Queues", L"First Queues Brokers History",
                                    L"My Page(Mine.fpg)"}));
    // In the order the folder lists them; the long title whole in its entry.
    std::vector<CString> world = Items(Submenu(L"World Pages"));
    // The sort makes the check independent of folder order.
    std::sort(world.begin(), world.end());
    ASSERT_EQ(world.size(), 3u);
    EXPECT_EQ(world[0].Left(100), CString(std::wstring(100, L'L').c_str()));
    EXPECT_EQ(world[1], L"Unended(Unended.fpg)");
    EXPECT_EQ(world[2], L"World(World.fpg)");
    CString longLabel;
    // The full label is read from the entry itself, because the drawn text from Items is cut at
    // 199 characters.
    for (POSITION pos = theApp.m_pageMenuEntries.GetHeadPosition(); pos;) {
        CPageMenuEntry* e = theApp.m_pageMenuEntries.GetNext(pos);
        if (e->m_pageName == L"Long.fpg") longLabel = e->m_labelEnglish;
    }
    EXPECT_EQ(longLabel, CString((std::wstring(longTitle.begin(), longTitle.end()) + L"(Long.fpg)").c_str()));
    EXPECT_EQ(Items(Submenu(L"Quote")), (std::vector<CString>{L"Quote", L"Twice(QUOTE.fpg)"}));
    std::vector<CString> top = Items(theApp.m_functionMenu);
    // A group found only in page files is added as the last top-level item.
    EXPECT_EQ(top.back(), L"World Pages");
    // The entry opens the page file by its name, as a full page.
    bool found = false;
    for (POSITION pos = theApp.m_pageMenuEntries.GetHeadPosition(); pos;) {
        CPageMenuEntry* e = theApp.m_pageMenuEntries.GetNext(pos);
        // Kind 0 is the full-page kind the entry opens.
        if (e->m_pageName == L"Mine.fpg") found = e->m_kind == 0;
    }
    EXPECT_TRUE(found);

    // Traditional: the group key is the Traditional text, so the file makes
    // its own submenu labelled by it.
    theApp.SetLanguage(0);
    // The Traditional built-in group keeps only its 3 built-in items.
    EXPECT_EQ(Items(Submenu(L"香港股票")).size(), 3u);
    EXPECT_EQ(Items(Submenu(L"港股組")), (std::vector<CString>{L"我的頁(Mine.fpg)"}));
    theApp.SetLanguage(2);
    EXPECT_EQ(Items(Submenu(L"港股组")), (std::vector<CString>{L"我的页(Mine.fpg)"}));
}

TEST_F(MenuTest, page_menu_ids_stop_at_1300_however_many_page_files_there_are) {
    const std::string marker = "!@#$%*Fullpage";
    // 300 files is more than the ids above 1000 that are allowed up to 1300 can hold.
    for (int i = 0; i < 300; ++i)
        WriteData(("P" + std::to_string(1000 + i) + ".fpg").c_str(),
                  PageFile(8, marker, "P", "G", "Many", L"頁", L"組", L"多"));
    ASSERT_TRUE(StartIn(1));
    // 1301 means 1300 was the last id handed out.
    EXPECT_EQ(theApp.m_nextMenuId, 1301u);
    for (POSITION pos = theApp.m_pageMenuEntries.GetHeadPosition(); pos;)
        EXPECT_LE(theApp.m_pageMenuEntries.GetNext(pos)->m_id, 1300);
}

TEST_F(MenuTest, a_page_menu_command_opens_its_page_and_an_id_past_the_last_opens_nothing) {
    RegisterAllKinds();
    ASSERT_TRUE(StartIn(1));
    int pages = theApp.GetPageCount();
    // Through the menus: Monitor, then Monitor2.
    RunMenu(32771, nullptr, {L"Monitor", L"Monitor2"});
    ASSERT_NE(Page(L"Monitor2"), nullptr);
    EXPECT_EQ(theApp.m_pCurrentPage, Page(L"Monitor2"));
    EXPECT_EQ(theApp.GetPageCount(), pages + 1);
    // `m_nextMenuId` is one past the last assigned id, so no entry answers it and the page count
    // must stay the same.
    theApp.m_pMainWnd->SendMessage(WM_COMMAND, theApp.m_nextMenuId, 0);
    TestDriver::Pump();
    EXPECT_EQ(theApp.GetPageCount(), pages + 1);
}

TEST_F(MenuTest, the_cache_menu_lists_the_open_pages_that_have_a_menu_entry) {
    RegisterAllKinds();
    ASSERT_TRUE(StartIn(1));
    ASSERT_EQ(theApp.OpenMonitorPage(L"Monitor3", L""), 1);
    // The intraday page is open but has no menu entry, so it is absent from the list below.
    ASSERT_EQ(theApp.OpenIntradayPage(L"00005"), 1);
    ASSERT_EQ(theApp.OpenRankPage(L"Rank4"), 1);
    // The menu is rebuilt explicitly here so the list can be read without opening the popup.
    theApp.BuildCacheMenu();
    // Alert appears too, as it is open from startup; Rank4 is shown under its menu label.
    EXPECT_EQ(Items(theApp.m_cacheMenu), (std::vector<CString>{L"Alert", L"Monitor3", L"HK Warrant Rank Page"}));
    // Choosing one switches to that page.
    RunMenu(32772, nullptr, {L"Monitor3"});
    EXPECT_EQ(theApp.m_pCurrentPage, Page(L"Monitor3"));
}

TEST_F(MenuTest, status_page_hides_the_current_page) {
    RegisterAllKinds();
    ASSERT_TRUE(StartIn(1));
    ASSERT_EQ(theApp.OpenMonitorPage(L"Monitor3", L""), 1);
    CKvPDAPage* page = theApp.m_pCurrentPage;
    RunMenu(32777, nullptr, {L"Status Page"});
    // After Status Page there is no current page, and the page that was shown is hidden.
    EXPECT_EQ(theApp.m_pCurrentPage, nullptr);
    EXPECT_FALSE(page->IsWindowVisible());
}

TEST_F(MenuTest, a_change_of_language_relabels_every_page_rebuilds_the_menus_and_is_saved) {
    theApp.SetPageCreator(1, [](const CString&) { return new CRelabelPage; });
    ASSERT_TRUE(StartIn(1));
    ASSERT_EQ(theApp.OpenMonitorPage(L"Monitor1", L""), 1);
    ASSERT_EQ(theApp.OpenMonitorPage(L"Monitor2", L""), 1);
    auto* one = dynamic_cast<CRelabelPage*>(Page(L"Monitor1"));
    auto* two = dynamic_cast<CRelabelPage*>(Page(L"Monitor2"));
    theApp.SetLanguage(0);
    EXPECT_EQ(one->relabels, 1);
    EXPECT_EQ(two->relabels, 1);
    // The new language is written to the profile as well.
    EXPECT_EQ(GetProfileInt(L"General", L"Language", -1), 0u);
    EXPECT_EQ(Items(theApp.m_mainMenu)[1], L"狀態頁");
    // The same language again changes nothing.
    theApp.SetLanguage(0);
    EXPECT_EQ(one->relabels, 1);
    // Any other value is Traditional.
    theApp.SetLanguage(1);
    theApp.SetLanguage(7);
    EXPECT_EQ(theApp.m_settings.m_nLanguage, 0);
    EXPECT_EQ(GetProfileInt(L"General", L"Language", -1), 0u);
}

TEST_F(MenuTest, the_language_bar_sets_the_language_of_the_tapped_button_and_hides) {
    ASSERT_TRUE(StartIn(1));
    CButtonBarView& bar = theApp.m_wndButtonBar;
    ASSERT_NE(bar.GetSafeHwnd(), nullptr);
    EXPECT_FALSE(bar.IsWindowVisible());
    struct Case {
        int y;
        int language;
    };
    // Each tap is 10 pixels in from the left. The cases probe both edges of each band: 0 to 19
    // scaled pixels is Simplified, 20 to 39 is Traditional, and 40 and below is English.
    const Case cases[] = {{ScaleY(19), 2}, {ScaleY(20), 0}, {ScaleY(39), 0}, {ScaleY(40), 1}, {ScaleY(3), 2}};
    for (const Case& c : cases) {
        theApp.m_pMainWnd->SendMessage(WM_COMMAND, 32773, 0);
        TestDriver::Pump();
        ASSERT_TRUE(bar.IsWindowVisible());
        // Only one screenshot is taken, for the first case.
        if (c.y == ScaleY(19)) TestDriver::SaveScreen("app_language_bar");
        // Its bottom sits on the band's bottom, 130 pixels from the left.
        RECT r;
        bar.GetWindowRect(&r);
        RECT view;
        theApp.m_pMainView->GetWindowRect(&view);
        EXPECT_EQ(r.bottom, view.bottom);
        EXPECT_EQ(r.left - view.left, ScaleX(130));
        // Each pass starts from the language set by the previous tap, so each case checks a change
        // or a repeat rather than a fixed start.
        TestDriver::TapClient(&bar, CPoint(10, c.y));
        EXPECT_EQ(theApp.m_settings.m_nLanguage, c.language) << c.y;
        EXPECT_FALSE(bar.IsWindowVisible());
    }
    // The command hides the bar when it is shown.
    theApp.OnLanguage();
    EXPECT_TRUE(bar.IsWindowVisible());
    theApp.OnLanguage();
    EXPECT_FALSE(bar.IsWindowVisible());
}

TEST_F(MenuTest, exit_releases_every_page_saves_it_by_kind_and_closes_it) {
    ASSERT_NO_FATAL_FAILURE(StartWithMonitorAndAlert());
    // The fixture's pointers are copied into locals for the checks after Exit.
    auto* monitor = m_monitor;
    auto* alert = m_alert;
    const std::vector<CString>& saved = m_saved;
    RunMenu(32777, nullptr, {L"Exit"});
    EXPECT_EQ(monitor->releases, 1);
    EXPECT_EQ(alert->releases, 1);  // saved by nothing: no saver for its kind
    EXPECT_EQ(saved, (std::vector<CString>{L"Monitor1"}));
    // The page's window is gone after Exit.
    EXPECT_EQ(monitor->GetSafeHwnd(), nullptr);
}

TEST_F(MenuTest, the_window_close_button_takes_the_exit_path) {
    theApp.SetPageCreator(1, [](const CString&) { return new CRelabelPage; });
    std::vector<CString> saved;
    theApp.SetPageSaver(1, [&](CKvPDAPage* p) { saved.push_back(p->GetPageName()); });
    ASSERT_TRUE(StartIn(1));
    ASSERT_EQ(theApp.OpenMonitorPage(L"Monitor1", L""), 1);
    InputEvent quit{};
    quit.type = InputEvent::Quit;
    // A Quit input event stands for the window's close button and is fed in through the window
    // manager.
    wm::FeedEvent(quit);
    TestDriver::Pump();
    // Only the kind-1 monitor page is saved, exactly as on the Exit path.
    EXPECT_EQ(saved, (std::vector<CString>{L"Monitor1"}));
    // The window manager must be left with a quit request.
    EXPECT_TRUE(wm::QuitRequested());
}

TEST_F(MenuTest, closing_the_window_releases_and_saves_every_page_as_exit_does) {
    ASSERT_NO_FATAL_FAILURE(StartWithMonitorAndAlert());
    auto* monitor = m_monitor;
    auto* alert = m_alert;
    const std::vector<CString>& saved = m_saved;
    theApp.m_pMainWnd->SendMessage(WM_CLOSE);
    // A second close while the quit is on its way does the work only once.
    theApp.m_pMainWnd->SendMessage(WM_CLOSE);
    // The quit is allowed to arrive only after both closes have been sent.
    TestDriver::Pump();
    EXPECT_EQ(monitor->releases, 1);
    EXPECT_EQ(alert->releases, 1);
    EXPECT_EQ(saved, (std::vector<CString>{L"Monitor1"}));
    // The page's window has been destroyed.
    EXPECT_EQ(monitor->GetSafeHwnd(), nullptr);
    // The frame stays until the program ends, as after Exit.
    EXPECT_NE(theApp.m_pMainWnd->GetSafeHwnd(), nullptr);
}
