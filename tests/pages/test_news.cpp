// The news page, the news search page and the story dialog against a real
// news store (a fake session behind it) and a page host of the test's own:
// filters, ordering, the settings of the "NEWS" section, the Mode fold and
// the story queue.
#include "pages/NewsBodyDlg.h"
#include "pages/NewsHistoryPage.h"
#include "pages/NewsPage.h"
#include "pages/NewsStory.h"
#include "pages/PageHost.h"
#include "PageParent.h"
#include "platform/CodePage.h"
#include "platform/Registry.h"
#include "platform/SystemInfo.h"
#include "platform/ui/FontInstance.h"
#include "platform/ui/Menu.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ScreenScale.h"
#include "platform/ui/TestDriver.h"
#include "platform/TextHelpers.h"
#include "platform/Time.h"
#include "platform/ui/WindowManager.h"
#include "res/ConvTables.h"
#include "res/NewsDialogs.h"
#include "store/NewsStore.h"
#include "tests/store/NewsTestSupport.h"
#include "tests/store/RefTestHome.h"

#include <gtest/gtest.h>

namespace {

// Each pushed headline's time is this base plus an offset, and the fake context's clock is set to
// it in SetUp, so the page's day key and every pushed headline fall on the same day.
constexpr std::int64_t kNoonHk = 1797213600;  // 2026-12-14 10:00 Hong Kong

// A story folded at 32 columns reads without a sideways scroll: the text box
// is wide enough for the folded lines on either screen, and the sideways bar
// goes while nothing is wider than the box.
TEST(NewsBodyFold, folded_lines_fit_the_text_box_in_portrait_and_landscape) {
    // The driver is reset on entry and again at the end, so the two rotations done below do not
    // carry into other tests.
    TestDriver::Reset();
    const CString text =
        L"Pearl Bank will buy back up to 2 per cent of its shares over the coming year, "
        L"the bank said on Monday.\r\n"
        L"明珠銀行將回購最多百分之二股份，銀行表示將於未來一年內完成回購計劃。\r\n";
    // Each turn checks the screen as it stands and then rotates it, so one turn runs in portrait
    // and one in landscape, whichever the screen starts in.
    for (int turn = 0; turn < 2; ++turn) {
        const bool landscape = Screen::Instance().Width() > Screen::Instance().Height();
        // cbSize and the SIF_RANGE | SIF_PAGE mask are filled in so GetScrollInfo reports nMax and
        // nPage; `folded` copies `given` to carry the same mask.
        SCROLLINFO given{sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE, 0, 0, 0, 0, 0};
        SCROLLINFO folded = given;
        // barFolded starts true and the other two start false, the opposite of what is expected,
        // so the checks pass only if the modal hook really ran and overwrote each flag.
        bool barGiven = false, barFolded = true, barAgain = false;
        CNewsBodyDlg dlg(nullptr, text);
        // The hook runs once DoModal below has the dialog up; it must end with IDOK, or DoModal
        // would not return.
        TestDriver::WhenModal([&](CWnd* d) {
            HWND box = d->GetDlgItem(IDC_NEWS_BODY_TEXT)->m_hWnd;
            auto bar = [&] { return (::GetWindowLong(box, GWL_STYLE) & WS_HSCROLL) != 0; };
            ::GetScrollInfo(box, SB_HORZ, &given);
            barGiven = bar();
            // The first Mode command switches the box to the folded text; the pump lets the box
            // lay itself out again before its scroll range is read.
            d->SendMessage(WM_COMMAND, IDC_NEWS_BODY_MODE, 0);
            TestDriver::Pump();
            ::GetScrollInfo(box, SB_HORZ, &folded);
            barFolded = bar();
            d->SendMessage(WM_COMMAND, IDC_NEWS_BODY_MODE, 0);
            barAgain = bar();
            d->SendMessage(WM_COMMAND, IDOK, 0);
        });
        dlg.DoModal();
        // With nMin 0, nMax + 1 is the width of the content; a width above nPage means the
        // unfolded long line is wider than the visible box and can scroll sideways.
        EXPECT_GT(given.nMax + 1, static_cast<int>(given.nPage)) << "the long line scrolls; landscape " << landscape;
        // After folding, the content is at most one page wide, so there is nothing left to scroll
        // sideways.
        EXPECT_LE(folded.nMax + 1, static_cast<int>(folded.nPage)) << "landscape " << landscape;
        // The sideways bar shows only while there is something to scroll.
        EXPECT_TRUE(barGiven) << landscape;
        EXPECT_FALSE(barFolded) << landscape;
        EXPECT_TRUE(barAgain) << landscape;
        Screen::Instance().Rotate();
        TestDriver::Pump();
    }
    TestDriver::Reset();
}

// A page host whose connection state, language and store are plain fields that a test can flip
// between calls; FlushSendRing only counts how often it is called.
class NewsHost : public PageHost {
public:
    int connected = 1;
    int language = 1;
    CNewsStore* store = nullptr;
    int flushes = 0;
    int IsConnected() const override { return connected; }
    CNewsStore* GetNewsStore() override { return store; }
    int GetLanguage() const override { return language; }
    void FlushSendRing() override { ++flushes; }
};

// Each test gets a fresh home, host, fake session and store; the store reads the fake context, and
// the context reaches the fake session.
struct NewsPageTest : ::testing::Test {
    RefTestHome home;
    NewsHost host;
    FakeNewsContext context;
    FakeNewsSession session;
    std::unique_ptr<CNewsStore> store;
    CWnd parent;

    void SetUp() override {
        TestDriver::Reset();
        // 10:00 in Hong Kong, the same date as UTC.
        ProgramClock::UseManual(ProgramClock::FromUtc(2026, 12, 14, 2, 0, 0));
        // The conversion tables are registered and loaded before any page or dialog converts
        // Chinese text, which several tests below do.
        RegisterConversionTableResources();
        LoadConversionTables();
        // The key is set before any page reads or writes the "NEWS" section, so every profile call
        // in these tests goes under the same key.
        SetProfileAppKey(L"KVPPC");
        context.now = kNoonHk;
        context.SetSession(&session);
        // The store is made only after the context has its clock and session, and the host is
        // given it before the page parent opens.
        store = std::make_unique<CNewsStore>(&context);
        host.store = store.get();
        ASSERT_NO_FATAL_FAILURE(OpenPageParent(host, parent));
    }
    void TearDown() override {
        // Story dialogs are closed first, so none still queued outlives the parent window; the
        // text language goes back to 1 for tests that switched it to 2.
        NewsStory::CloseAll();
        ClosePageParent(parent);
        SetTextLanguage(1);
    }
    // Pages are made 240 by 300 inside the parent. OnInitialUpdate is called by hand, and it is
    // where the page reads its "NEWS" settings, as the settings test checks right after Create.
    void Create(CKvPDAPage& page) {
        ASSERT_TRUE(page.Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, RECT{0, 0, 240, 300}, &parent, 1));
        page.OnInitialUpdate();
    }
    // A headline of today (Hong Kong) at 10:00 + offset seconds.
    void Push(std::int64_t offset, WORD group, const wchar_t* headline, const wchar_t* search = L"",
              char language = 'E') {
        // The counter is static, so codes keep counting across tests ("000001", "000002", ...) and
        // no two pushed items in a run share a code.
        static int code = 0;
        CString c;
        c.Format(L"%06d", ++code);
        store->AddItem('Y', language, kNoonHk + offset, group, c, 'N', headline, search);
    }
    // Returns the first-column text of each row, top row first, which is the order the ordering
    // tests compare against.
    static std::vector<std::wstring> Listed(CKVPDANewsPage& page) {
        std::vector<std::wstring> out;
        for (int i = 0; i < page.GetList().GetItemCount(); ++i) out.push_back(page.GetList().GetItemText(i, 0).str());
        return out;
    }
};

}  // namespace

// ---- the story dialog's fold ----

TEST(NewsBodyFold, lines_break_at_32_columns_and_never_inside_a_character) {
    struct Case {
        const wchar_t* name;
        std::wstring in, out;
    };
    // A Chinese character takes two columns: 16 of them fill 32 exactly, and a 17th starts a new
    // line. After 31 'a' a Chinese character would need columns 32 and 33, so it moves down; after
    // 30 'a' it ends the line at column 32.
    const std::wstring a32(32, L'a'), a33(33, L'a'), c16(16, L'銀'), c17(17, L'銀');
    const Case cases[] = {
        {L"32 English stay on one line", a32 + L"\r\nx", a32 + L"\r\nx"},
        {L"33 English become 32 and 1", a33 + L"\r\n", a32 + L"\r\na"},
        {L"17 Chinese break after the 16th", c17 + L"\r\n", c16 + L"\r\n銀"},
        {L"a Chinese character at column 31 starts the next line", std::wstring(31, L'a') + L"銀\r\n",
         std::wstring(31, L'a') + L"\r\n銀"},
        {L"a Chinese character at column 30 ends the line", std::wstring(30, L'a') + L"銀b\r\n",
         std::wstring(30, L'a') + L"銀\r\nb"},
        {L"empty lines stay", L"a\r\n\r\nb", L"a\r\n\r\nb"},
        {L"the last line without a break is copied unfolded", a33 + L"\r\n" + c17, a32 + L"\r\na\r\n" + c17},
        {L"a text without any break stays whole", a33, a33},
        {L"trailing white space goes", L"a  \r\n\r\n", L"a"},
        {L"empty", L"", L""},
    };
    // Each case names itself in the failure message, so a broken rule shows which case failed.
    for (const Case& c : cases) EXPECT_EQ(CNewsBodyDlg::WrapText(c.in.c_str()).str(), c.out) << c.name;
}

TEST(NewsBodyFold, line_ends_become_cr_lf) {
    // A lone LF and a lone CR each become CR LF, and an existing CR LF is left as one break, not
    // doubled.
    EXPECT_EQ(CNewsBodyDlg::WithCrLf(L"a\nb\r\nc\rd").str(), L"a\r\nb\r\nc\r\nd");
}

TEST_F(NewsPageTest, mode_shows_the_folded_text_and_again_the_given_one) {
    // 40 'x' then a break: folded, that is 32 'x', a break, the other 8, and the untouched "end"
    // line.
    const CString text = CString(std::wstring(40, L'x').c_str()) + L"\r\nend";
    CNewsBodyDlg dlg(nullptr, text);
    CString first, folded, again;
    TestDriver::WhenModal([&](CWnd* d) {
        d->GetDlgItemText(IDC_NEWS_BODY_TEXT, first);
        d->SendMessage(WM_COMMAND, IDC_NEWS_BODY_MODE, 0);
        d->GetDlgItemText(IDC_NEWS_BODY_TEXT, folded);
        d->SendMessage(WM_COMMAND, IDC_NEWS_BODY_MODE, 0);
        d->GetDlgItemText(IDC_NEWS_BODY_TEXT, again);
        d->SendMessage(WM_COMMAND, IDOK, 0);
    });
    dlg.DoModal();
    EXPECT_EQ(first, text);
    EXPECT_EQ(folded.str(), std::wstring(32, L'x') + L"\r\n" + std::wstring(8, L'x') + L"\r\nend");
    EXPECT_EQ(again, text);
}

TEST_F(NewsPageTest, a_story_far_longer_than_a_screen_is_shown_whole) {
    std::wstring line(60, L'y');
    CString text;
    // 3000 lines of 60 characters plus CR LF make 186000 characters, far more than one screen; the
    // check below compares the whole length, so any cut in the box shows up.
    for (int i = 0; i < 3000; ++i) text += (line + L"\r\n").c_str();
    CString shown;
    TestDriver::WhenModal([&](CWnd* d) {
        d->GetDlgItemText(IDC_NEWS_BODY_TEXT, shown);
        d->SendMessage(WM_COMMAND, IDOK, 0);
    });
    CNewsBodyDlg(nullptr, text).DoModal();
    EXPECT_EQ(shown.GetLength(), text.GetLength());
}

// Only the story that arrived last waits while one is open: "second" is replaced by "third", and
// CloseAll both shuts the open dialog and drops the waiting "fourth", so just two dialogs are
// seen.
TEST_F(NewsPageTest, stories_queue_one_at_a_time_and_end_with_the_session) {
    std::vector<CString> seen;
    TestDriver::WhenModal([&](CWnd* d) {
        CString t;
        d->GetDlgItemText(IDC_NEWS_BODY_TEXT, t);
        seen.push_back(t);
        // Two more arrive while this one is open: only the newest waits.
        NewsStory::Show(L"second");
        NewsStory::Show(L"third");
        EXPECT_TRUE(NewsStory::IsWaiting());
        // Closing this dialog lets the waiting story, "third", open next in the second hook.
        d->SendMessage(WM_COMMAND, IDOK, 0);
    });
    TestDriver::WhenModal([&](CWnd* d) {
        CString t;
        d->GetDlgItemText(IDC_NEWS_BODY_TEXT, t);
        seen.push_back(t);
        EXPECT_TRUE(NewsStory::IsOpen());
        // The session ends: the dialog closes and nothing more opens.
        NewsStory::Show(L"fourth");
        NewsStory::CloseAll();
    });
    // Show does not open the dialog inside this call; it opens only when messages are pumped
    // below.
    NewsStory::Show(L"first");
    EXPECT_FALSE(NewsStory::IsOpen());  // not inside the caller
    TestDriver::Pump();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0], L"first");
    EXPECT_EQ(seen[1], L"third");
    EXPECT_FALSE(NewsStory::IsOpen());
    EXPECT_FALSE(NewsStory::IsWaiting());
}

TEST_F(NewsPageTest, texts_follow_the_users_chinese) {
    // As these cases show, 'S' text is turned into Traditional under the default language, and
    // with text language 2 'C' text is turned into Simplified, while 'E' text is never converted,
    // even when it holds Chinese.
    EXPECT_EQ(CNewsBodyDlg::ForDisplay(L"恆指", 'C', 0), L"恆指");
    EXPECT_EQ(CNewsBodyDlg::ForDisplay(L"国际", 'S', 0), L"國際");
    EXPECT_EQ(CNewsBodyDlg::ForDisplay(L"Index", 'E', 2), L"Index");
    SetTextLanguage(2);
    EXPECT_EQ(CNewsBodyDlg::ForDisplay(L"恆指", 'C', 2), L"恒指");
    EXPECT_EQ(CNewsBodyDlg::ForDisplay(L"恆指", 'E', 2), L"恆指");
}

// ---- the news page ----

TEST_F(NewsPageTest, headlines_end_newest_first_whatever_order_they_arrive_in) {
    // Already in the store, oldest first; then pushes newer, older than
    // all, and of the same second.
    Push(-300, 1, L"b -300");
    // These three are in the store before the page exists, so ShowPage loads them; the pushes
    // after ShowPage reach the page while it is open.
    Push(-600, 1, L"a -600");
    Push(-100, 1, L"c -100");
    CKVPDANewsPage page;
    Create(page);
    page.ShowPage();
    ASSERT_TRUE(page.IsWatching());
    // The day key is the day followed by the host language's letter: 'E' here, 'C' for language 2
    // in the Chinese test below.
    EXPECT_EQ(page.GetDayKey(), L"20261214E");
    Push(0, 1, L"d 0");
    Push(-900, 1, L"older than all");
    // This has the same time as "d 0" but arrives later, and it is listed above it.
    Push(0, 1, L"e 0 later arrival");
    std::vector<std::wstring> want = {L"e 0 later arrival", L"d 0", L"c -100", L"b -300", L"a -600", L"older than all"};
    EXPECT_EQ(Listed(page), want);
    // The page's own headline array is kept in the same order as the list rows.
    for (int i = 0; i < page.GetHeadlineCount(); ++i) EXPECT_EQ(page.GetHeadline(i).m_headline.str(), want[i]);
}

TEST_F(NewsPageTest, a_damaged_day_archive_shows_what_is_whole_and_nothing_else) {
    CNewsItem good;
    good.m_time = kNoonHk - 60;
    good.m_group = 2;
    good.m_kind = 'N';
    good.m_language = 'E';
    good.m_code = L"000001";
    good.m_headline = L"A whole line";
    std::string bytes = CNewsStore::FormatArchiveLine(good);
    bytes += "garbage that is no archive line\n";
    // The length 12 is given so that the embedded zero byte is kept rather than ending the string.
    bytes += std::string("\x01\xff\xfe\x00 binary", 12) + "\n";
    // The first 30 characters of a valid line, with no newline, make a line cut short at the end
    // of the file.
    bytes += CNewsStore::FormatArchiveLine(good).substr(0, 30);  // cut short
    // The archive file is named by the day key plus ".ar", the key this page watches.
    home.Write("20261214E.ar", bytes);
    CKVPDANewsPage page;
    Create(page);
    page.ShowPage();
    EXPECT_EQ(Listed(page), std::vector<std::wstring>{L"A whole line"});
    // The damaged file does not stop later pushes: the new headline joins the one whole line.
    Push(1, 2, L"and a push after it");
    EXPECT_EQ(page.GetHeadlineCount(), 2);
}

// An empty GroupList means every group, but group 15 is never listed even then; the page is made
// on the heap so it can be destroyed mid-test, which writes its settings.
TEST_F(NewsPageTest, an_empty_group_list_shows_every_group_and_saves_them) {
    WriteProfileString(L"NEWS", L"GroupList", L"");
    auto* page = new CKVPDANewsPage;
    Create(*page);
    page->ShowPage();
    Push(1, 3, L"three");
    Push(2, 5, L"five");
    Push(3, 15, L"fifteen never");
    EXPECT_EQ(page->GetHeadlineCount(), 2);
    EXPECT_TRUE(page->IsAllGroups());
    // Turning group 5 off hides it after the restart.
    page->OnGroupCommand(CKVPDANewsPage::kFirstGroupCommand + 1);
    EXPECT_EQ(Listed(*page), std::vector<std::wstring>{L"three"});
    page->DestroyWindow();
    delete page;
    // Group 15 is never listed, so it is no choice either.
    EXPECT_EQ(GetProfileString(L"NEWS", L"GroupList", L"?"), L"3");
}

// The page's group list holds the groups it has met; group 3 stays selected even though none of
// its headlines arrived, and group 5 is met but not selected.
TEST_F(NewsPageTest, with_groups_3_and_7_group_5_is_hidden_and_unchecked_in_the_menu) {
    WriteProfileString(L"NEWS", L"GroupList", L"3,7");
    store->LoadGroupNames();
    CKVPDANewsPage page;
    Create(page);
    page.ShowPage();
    Push(1, 5, L"five");
    Push(2, 7, L"seven");
    Push(3, 15, L"fifteen");
    EXPECT_EQ(Listed(page), std::vector<std::wstring>{L"seven"});
    ASSERT_EQ(page.GetGroups().size(), 2u);
    EXPECT_EQ(page.GetGroups()[0].group, 5);
    EXPECT_FALSE(page.GetGroups()[0].selected);
    EXPECT_TRUE(page.GetGroups()[1].selected);
    EXPECT_EQ(page.GetSelectedGroups(), (std::vector<WORD>{3, 7}));
}

TEST_F(NewsPageTest, the_group_menu_names_groups_checked_as_shown) {
    // Group names are read per language section, and only the text before the comma becomes the
    // menu item; group 9 has no name and the menu gets no item for it.
    home.Write("newsgroupname.txt", "[English]\n5=Stocks,x\n7=Economy,x\n[Chinese]\n5=\xaa\xd1\xb2\xbc,x\n");
    store->LoadGroupNames();
    WriteProfileString(L"NEWS", L"GroupList", L"7");
    CKVPDANewsPage page;
    Create(page);
    page.ShowPage();
    Push(1, 5, L"five");
    Push(2, 7, L"seven");
    Push(3, 9, L"nine has no name");
    CString item5, item7;
    UINT state5 = 0, state7 = 0, count = 0;
    // The menu tracks modally inside OnGroupButton; the hook reads it while it is open, then
    // Escape closes it so OnGroupButton returns.
    TestDriver::WhenModal([&](CWnd*) {
        CMenu& m = page.GetGroupMenu();
        count = m.GetMenuItemCount();
        m.GetMenuString(0, item5, MF_BYPOSITION);
        m.GetMenuString(1, item7, MF_BYPOSITION);
        state5 = m.GetMenuState(0, MF_BYPOSITION);
        state7 = m.GetMenuState(1, MF_BYPOSITION);
        TestDriver::Key(VK_ESCAPE);
    });
    page.OnGroupButton();
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(item5, L"Stocks");
    EXPECT_EQ(item7, L"Economy");
    EXPECT_FALSE(state5 & MF_CHECKED);
    EXPECT_TRUE(state7 & MF_CHECKED);
}

// The group menu opens at the screen point (30, 30), scaled like every
// other point: (60, 60) at 192 dots per inch.
TEST_F(NewsPageTest, the_group_menu_opens_at_the_scaled_screen_point_30_30) {
    home.Write("newsgroupname.txt", "[English]\n5=Stocks,x\n");
    store->LoadGroupNames();
    WriteProfileString(L"NEWS", L"GroupList", L"");
    struct Case { const char* dpi; int at; };
    // At 96 dots per inch the point stays (30, 30); at 192 it doubles to (60, 60).
    for (const Case& c : {Case{"96", 30}, Case{"192", 60}}) {
        SCOPED_TRACE(c.dpi);
        ApplyScreenDensity(c.dpi);
        CKVPDANewsPage page;
        Create(page);
        page.ShowPage();
        Push(1, 5, L"five");
        CRect menu;
        TestDriver::WhenModal([&](CWnd*) {
            if (HWND w = GetTrackedMenuWindow()) ::GetWindowRect(w, &menu);
            TestDriver::Key(VK_ESCAPE);
        });
        page.OnGroupButton();
        EXPECT_EQ(menu.TopLeft(), CPoint(c.at, c.at));
        // Each turn destroys its page before the next density is applied; after the loop the
        // density goes back to the default.
        page.DestroyWindow();
    }
    ApplyScreenDensity(nullptr);
}

TEST_F(NewsPageTest, the_symbol_filter_takes_the_first_occurrence_ended_by_a_comma_or_the_text_else_the_headline) {
    struct Case {
        const wchar_t* search;
        const wchar_t* headline;
        bool listed;
    };
    // The first occurrence of the symbol in the search text counts only if a comma or the end of
    // the text follows it; what comes before it is not checked ("10005" matches). If the search
    // text does not match, the headline is searched, ignoring case.
    const Case cases[] = {
        {L"0005,0011", L"a", true},
        {L"0011,0005", L"b", true},
        {L"0011,10005", L"ends the text", true},
        {L"10005,0011", L"followed by a comma", true},
        {L"00050", L"c", false},
        {L"00050,0005", L"only the first occurrence counts", false},
        {L"0005 0011", L"followed by a blank", false},
        {L"", L"Results of 0005 today", true},
        {L"00050", L"results of 0005 in lower case", true},
        {L"HSI", L"f", false},
    };
    for (const Case& c : cases) {
        CNewsItem item;
        item.m_searchText = c.search;
        item.m_headline = c.headline;
        EXPECT_EQ(CKVPDANewsPage::MatchesSymbol(item, L"0005"), c.listed) << c.search << " / " << c.headline;
    }
    CNewsItem hsi;
    hsi.m_headline = L"Hsi opens higher";
    EXPECT_TRUE(CKVPDANewsPage::MatchesSymbol(hsi, L"HSI"));
    // With the stored filter on, only "pearl" is listed: "other" lacks 0005, and group 15 stays
    // hidden even when its symbol matches.
    WriteProfileInt(L"NEWS", L"IsSymbol", 1);
    WriteProfileString(L"NEWS", L"Symbol", L"0005");
    CKVPDANewsPage page;
    Create(page);
    page.ShowPage();
    Push(1, 15, L"group 15 never", L"0005");
    Push(2, 3, L"pearl", L"0005,0011");
    Push(3, 3, L"other", L"0011");
    EXPECT_EQ(Listed(page), std::vector<std::wstring>{L"pearl"});
}

TEST_F(NewsPageTest, settings_of_the_news_section_are_read_when_the_page_is_made_and_written_when_it_goes) {
    // This list reads as 2 and 4: the blank after a comma is allowed, while "x", 4000 and the
    // repeated 2 are dropped.
    WriteProfileString(L"NEWS", L"GroupList", L"2, 4,x,4000,2");
    WriteProfileString(L"NEWS", L"Symbol", L"00700");
    WriteProfileInt(L"NEWS", L"IsSymbol", 1);
    auto* page = new CKVPDANewsPage;
    Create(*page);
    EXPECT_EQ(page->GetSelectedGroups(), (std::vector<WORD>{2, 4}));
    EXPECT_FALSE(page->IsAllGroups());
    EXPECT_EQ(page->GetFilterSymbol(), L"00700");
    EXPECT_TRUE(page->IsSymbolFilterOn());
    // The symbol is stored trimmed, so " 00005 " is written back as "00005" when the page is
    // destroyed.
    page->SetFilterSymbol(L" 00005 ");
    page->DestroyWindow();
    delete page;
    EXPECT_EQ(GetProfileString(L"NEWS", L"GroupList", L""), L"2,4");
    EXPECT_EQ(GetProfileString(L"NEWS", L"Symbol", L""), L"00005");
    EXPECT_EQ(GetProfileInt(L"NEWS", L"IsSymbol", 0), 1u);
}

// With no group chosen "GroupList" is empty, which the next start reads
// as every group.
TEST_F(NewsPageTest, every_group_turned_off_saves_an_empty_group_list) {
    auto* page = new CKVPDANewsPage;
    Create(*page);
    page->ShowPage();
    Push(1, 3, L"three");
    // The first command turns off group 3, the only group met, leaving nothing shown.
    page->OnGroupCommand(CKVPDANewsPage::kFirstGroupCommand);
    EXPECT_EQ(page->GetHeadlineCount(), 0);
    page->DestroyWindow();
    delete page;
    EXPECT_EQ(GetProfileString(L"NEWS", L"GroupList", L"?"), L"");
    // The next page reads the empty list as every group and lists the earlier headline from the
    // store again.
    CKVPDANewsPage again;
    Create(again);
    again.ShowPage();
    EXPECT_TRUE(again.IsAllGroups());
    EXPECT_EQ(again.GetHeadlineCount(), 1);
}

TEST_F(NewsPageTest, after_the_store_goes_with_its_session_the_page_watches_the_new_one) {
    CKVPDANewsPage page;
    Create(page);
    page.ShowPage();
    ASSERT_TRUE(page.IsWatching());
    // The connection is lost: pages release, then the store is deleted.
    page.ReleaseData();
    store.reset();
    host.store = nullptr;
    EXPECT_FALSE(page.IsWatching());
    // The new logon makes a new store and restarts the current page.
    store = std::make_unique<CNewsStore>(&context);
    host.store = store.get();
    // RestartData watches the new store's day key once; the new store starts empty, so only the
    // headline pushed after this is listed.
    page.RestartData();
    EXPECT_TRUE(page.IsWatching());
    EXPECT_EQ(store->GetWatcherCount(L"20261214E"), 1);
    Push(5, 1, L"after the logon");
    EXPECT_EQ(Listed(page), std::vector<std::wstring>{L"after the logon"});
}

TEST_F(NewsPageTest, a_double_tap_asks_for_the_story_of_the_row_and_nothing_on_an_empty_list) {
    CKVPDANewsPage page;
    Create(page);
    page.ShowPage();
    // With no row, or with row 5 on an empty list, nothing is requested.
    page.OpenStory();  // empty list: nothing
    page.OpenStory(5);
    EXPECT_EQ(session.Count("RQRM"), 0);
    Push(1, 1, L"one");
    Push(2, 1, L"two");
    CRect r;
    page.GetList().GetItemRect(1, &r, LVIR_BOUNDS);
    POINT pt{r.left + 5, (r.top + r.bottom) / 2};
    page.GetList().ClientToScreen(&pt);
    // The tap lands 5 pixels inside row 1, halfway down; newest first, row 1 is the older
    // headline, so the request carries its time, kNoonHk + 1.
    TestDriver::DoubleTap(pt);
    ASSERT_EQ(session.Count("RQRM"), 1);
    EXPECT_EQ(session.sent.back().number, kNoonHk + 1);  // row 1 is the older one
    EXPECT_EQ(session.sent.back().letter, 'E');
    EXPECT_EQ(store->GetStoryWatcherCount(), 0);  // the watcher handed over is not kept
    // Offline nothing is asked.
    host.connected = 0;
    page.OpenStory(0);
    EXPECT_EQ(session.Count("RQRM"), 1);
}

TEST_F(NewsPageTest, chinese_headlines_show_in_simplified_for_language_2_and_go_caption_follows) {
    // Both the host language and the text language are 2, so the day key takes 'C' and a 'C'
    // headline is listed in Simplified.
    host.language = 2;
    SetTextLanguage(2);
    CKVPDANewsPage page;
    Create(page);
    page.ShowPage();
    EXPECT_EQ(page.GetDayKey(), L"20261214C");
    Push(1, 1, L"恆指高開", L"HSI", 'C');
    EXPECT_EQ(Listed(page), std::vector<std::wstring>{L"恒指高开"});
    CString go;
    TestDriver::FindById(&page, CKVPDANewsPage::IDC_GO)->GetWindowText(go);
    EXPECT_EQ(go, L"去");
    host.language = 1;
    // UpdateCommandBar picks up the host's new language: the caption becomes "GO" and the day key
    // goes back to 'E'.
    page.UpdateCommandBar();
    TestDriver::FindById(&page, CKVPDANewsPage::IDC_GO)->GetWindowText(go);
    EXPECT_EQ(go, L"GO");
    EXPECT_EQ(page.GetDayKey(), L"20261214E");
}

// The Simplified "GO" caption stays the Traditional "去": the private-use
// U+F7EF would draw as the missing-glyph box, the same box any other
// unassigned private-use character gets, in every face the page uses.
TEST(NewsGoCaption, u_f7ef_has_no_glyph_in_the_faces_here_and_draws_the_missing_box) {
    // A glyph is compared by its metrics plus its coverage bytes, width times height of them, so
    // two glyphs count as equal only if they draw alike.
    auto bits = [](FontInstance* f, std::uint32_t ch) {
        const Glyph& g = f->GetGlyph(ch);
        const std::uint8_t* c = f->Coverage(g);
        return std::make_pair(std::vector<int>{g.width, g.height, g.left, g.top, g.advance},
                              std::vector<std::uint8_t>(c, c + g.width * g.height));
    };
    std::vector<FontInstance*> fonts{FontInstance::Default()};
    // The shared pointers keep the made fonts alive while their raw pointers sit in `fonts`.
    std::vector<std::shared_ptr<FontInstance>> held;
    for (const wchar_t* face : {L"Courier", L"Tahoma", L"細明體"}) {
        LOGFONT lf{};
        lf.lfHeight = -14;
        // lf is zeroed and at most LF_FACESIZE - 1 characters are copied, so the face name stays
        // terminated.
        std::wcsncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
        held.push_back(FontInstance::Get(lf));
        fonts.push_back(held.back().get());
    }
    for (FontInstance* f : fonts) {
        SCOPED_TRACE(f->FilePath());
        // U+E000 is a private-use character; U+F7EF drawing the same as it means both get the
        // missing-glyph box.
        EXPECT_EQ(bits(f, 0xF7EF), bits(f, 0xE000));
        EXPECT_NE(bits(f, 0x53BB), bits(f, 0xE000));  // 去
    }
}

TEST_F(NewsPageTest, new_headlines_of_the_groups_shown_play_notify_and_others_do_not) {
    // Only group 3 is shown, so the group 3 headline plays "Notify" and the group 4 headline plays
    // nothing.
    context.SetNewAlert(true);
    WriteProfileString(L"NEWS", L"GroupList", L"3");
    CKVPDANewsPage page;
    Create(page);
    page.ShowPage();
    Push(1, 3, L"three");
    Push(2, 4, L"four");
    ASSERT_EQ(context.sounds.size(), 1u);
    EXPECT_EQ(context.sounds[0], L"Notify");
}

// Every group shown: each group becomes an alert group once the page has met
// it; before any page has chosen, no group alerts.
TEST_F(NewsPageTest, with_every_group_shown_the_groups_met_alert) {
    context.SetNewAlert(true);
    // No page has chosen groups yet, so this headline makes no sound.
    Push(1, 3, L"before the page");
    EXPECT_TRUE(context.sounds.empty());
    WriteProfileString(L"NEWS", L"GroupList", L"");
    CKVPDANewsPage page;
    Create(page);
    page.ShowPage();
    EXPECT_TRUE(context.sounds.empty());
    // Group 3 was met when ShowPage loaded the earlier headline, so this one alerts. The first
    // group 4 headline only makes group 4 met; the second one alerts, for two sounds in all.
    Push(2, 3, L"a group met");
    Push(3, 4, L"a new group: met with this headline");
    Push(4, 4, L"now an alert group");
    EXPECT_EQ(context.sounds.size(), 2u);
    EXPECT_TRUE(store->IsAlertGroup(3));
    EXPECT_TRUE(store->IsAlertGroup(4));
}

// ---- the news search page ----

TEST(NewsSearchKeyword, is_cut_to_50_characters_and_100_bytes_without_control_characters) {
    std::wstring sixty(60, L'k');
    // 60 characters are cut to 50, which gives 50 bytes here.
    EXPECT_EQ(CKvPDANewsHistory::KeywordBytes(sixty.c_str(), CP_BIG5), std::string(50, 'k'));
    std::wstring chinese(50, L'銀');
    std::string big5 = CKvPDANewsHistory::KeywordBytes(chinese.c_str(), CP_BIG5);
    // 50 Chinese characters make 100 Big5 bytes, exactly the limit, and match a plain conversion.
    EXPECT_EQ(big5.size(), 100u);
    EXPECT_EQ(big5, WideToMultiByte(CP_BIG5, chinese.data(), chinese.size()));
    std::wstring mixed = L"a" + std::wstring(50, L'銀');  // 101 bytes: the last character does not fit
    EXPECT_EQ(CKvPDANewsHistory::KeywordBytes(mixed.c_str(), CP_GB2312).size(), 99u);
    // Control characters, the CR LF included, are removed and the rest is kept in order.
    EXPECT_EQ(CKvPDANewsHistory::KeywordBytes(L"pearl\x01\x04 bank\r\n", CP_BIG5), "pearl bank");
    EXPECT_EQ(CKvPDANewsHistory::CountOfIndex(0), 5);
    // Index 8 gives 200, and so does index 20.
    EXPECT_EQ(CKvPDANewsHistory::CountOfIndex(8), 200);
    EXPECT_EQ(CKvPDANewsHistory::CountOfIndex(20), 200);
}

TEST_F(NewsPageTest, search_results_end_newest_first_with_later_equal_times_below) {
    CKvPDANewsHistory page;
    Create(page);
    // The result list is only made when the first result arrives.
    EXPECT_EQ(page.GetResultList(), nullptr);
    auto result = [&](std::int64_t t, const wchar_t* h) {
        CNewsItem item;
        item.m_time = t;
        item.m_headline = h;
        page.OnSearchResult(&item);
    };
    result(200, L"b");
    result(100, L"a");
    result(300, L"c");
    result(200, L"b2");
    ASSERT_NE(page.GetResultList(), nullptr);
    std::vector<std::wstring> rows;
    for (int i = 0; i < page.GetResultList()->GetItemCount(); ++i) rows.push_back(page.GetResultList()->GetItemText(i, 0).str());
    // Results end newest first; "b2" has the same time as "b" but came later, and it sits below
    // it.
    EXPECT_EQ(rows, (std::vector<std::wstring>{L"c", L"b", L"b2", L"a"}));
    // Without a session the Search button does nothing.
    EXPECT_FALSE(page.Search());
    EXPECT_EQ(page.GetResultCount(), 4);
}

TEST_F(NewsPageTest, the_keyword_box_spans_50_to_240_beside_its_label_and_takes_any_length) {
    TestDriver::RecordDrawnTexts();
    // Languages 1, 0 and 2 each give the same box; only the label text changes.
    for (int language : {1, 0, 2}) {
        host.language = language;
        CKvPDANewsHistory page;
        Create(page);
        TextLog::Clear();
        page.Invalidate();
        TestDriver::Pump();
        CRect box;
        page.GetKeywordEdit().GetWindowRect(&box);
        // The box is checked in the page's client coordinates: from 50 to 240 across, 20 high.
        page.ScreenToClient(&box);
        EXPECT_EQ(box, CRect(50, 0, 240, 20)) << language;
        const wchar_t* label = language == 1 ? L"KeyWord" : language == 0 ? L"關鍵字" : L"关键字";
        std::vector<DrawnText> drawn = TextLog::Find(CString(label));
        ASSERT_FALSE(drawn.empty()) << language;
        CPoint origin(0, 0);
        page.ClientToScreen(&origin);
        // The label is drawn from the page's left edge, beside the box.
        EXPECT_EQ(drawn.back().rect.left, origin.x) << language;
        // Typed beyond 50 characters: the box keeps them all (the search
        // sends the first 50).
        page.GetKeywordEdit().SetFocus();
        TestDriver::Type(std::wstring(60, L'k').c_str());
        // The box keeps all 60 characters; the cut to 50 happens only when the keyword is sent.
        EXPECT_EQ(page.GetKeywordEdit().GetWindowTextLength(), 60) << language;
        page.DestroyWindow();
    }
}

// The choices and the button caption are those of the language in force
// when the page was made; the labels follow the language at every paint.
TEST_F(NewsPageTest, the_search_choices_keep_the_language_of_the_pages_creation) {
    TestDriver::RecordDrawnTexts();
    CKvPDANewsHistory page;
    Create(page);
    host.language = 0;
    page.UpdateCommandBar();
    // Thirty second ticks pass, and after them the status text is still empty.
    for (int i = 0; i < 30; ++i) page.OnSecondTick();
    CString text;
    page.GetTargetCombo().GetLBText(2, text);
    EXPECT_EQ(text, L"Symbols");
    page.GetLogicCombo().GetLBText(0, text);
    EXPECT_EQ(text, L"Exact match");
    TestDriver::FindById(&page, CKvPDANewsHistory::IDC_SEARCH)->GetWindowText(text);
    EXPECT_EQ(text, L"Search");
    EXPECT_EQ(page.GetStatusText(), L"");
    TextLog::Clear();
    page.Invalidate();
    TestDriver::Pump();
    // The label follows the new language at this paint, while the choices and the button keep
    // English.
    EXPECT_FALSE(TextLog::Find(L"關鍵字").empty());
    EXPECT_TRUE(TextLog::Find(L"KeyWord").empty());
    page.DestroyWindow();
}
