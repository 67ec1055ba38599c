// The news page, the news search page and the story dialog in the whole
// program against the stand-in quote server over loopback, headless: today's
// headlines and live pushes, a story with its Mode fold, the settings of the
// "NEWS" section across runs, a lost connection, the Notify sound, searches
// (several, none, a Chinese keyword at its longest, dates backwards) and
// screens of both pages and the dialog in three languages on both screens.
#include "AppFixture.h"

#include "app/KVPDAView.h"
#include "pages/NewsBodyDlg.h"
#include "pages/NewsHistoryPage.h"
#include "pages/NewsPage.h"
#include "pages/NewsStory.h"
#include "platform/CodePage.h"
#include "platform/Registry.h"
#include "platform/Time.h"
#include "platform/ui/HeadlessBackend.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TestDriver.h"
#include "res/NewsDialogs.h"
#include "server/QuoteServer.h"
#include "store/NewsStore.h"

#include <fstream>
#include <functional>
#include <sstream>
#include <string>

namespace {

class NewsE2ETest : public StandInAppTest {
protected:
    void TearDown() override {
        NewsStory::CloseAll();
        StandInAppTest::TearDown();
    }
    void StartConnected(int language = 1, const CServerOptions* options = nullptr) {
        ASSERT_NO_FATAL_FAILURE(StandInAppTest::StartServer(options ? *options : Options()));
        Provision(Address());
        WriteProfileInt(L"General", L"Language", language);
        ASSERT_TRUE(Start());
        ASSERT_TRUE(RunUntil([] { return theApp.m_bConnected == 1; })) << theApp.m_statusText.GetString();
    }
    static CKVPDANewsPage* NewsPage() {
        CPageEntry* e = theApp.FindPageEntry(CString(L"News01"));
        return e ? dynamic_cast<CKVPDANewsPage*>(e->m_pPage) : nullptr;
    }
    static CKvPDANewsHistory* SearchPage() {
        CPageEntry* e = theApp.FindPageEntry(CString(L"NewsSearch1"));
        return e ? dynamic_cast<CKvPDANewsHistory*>(e->m_pPage) : nullptr;
    }
    static POINT RowPoint(CListCtrl& list, int row) {
        CRect r;
        list.GetItemRect(row, &r, LVIR_BOUNDS);
        POINT pt{r.left + 20, (r.top + r.bottom) / 2};
        list.ClientToScreen(&pt);
        return pt;
    }
    static void ShowScreen(const std::string& png) {
        theApp.m_statusText.Empty();
        theApp.m_pMainView->Invalidate(FALSE);
        TestDriver::Pump();
        TestDriver::SaveScreen(png.c_str());
    }
    // Runs a search with the page's controls; true once results came.
    bool SearchFor(const CString& keyword, int minimum = 1) {
        CKvPDANewsHistory* page = SearchPage();
        page->GetKeywordEdit().SetWindowText(keyword);
        TestDriver::TapWindow(TestDriver::FindById(page, CKvPDANewsHistory::IDC_SEARCH));
        return RunUntil([&] { return page->GetResultCount() >= minimum; }, 200);
    }
    std::string LoggedSearch() const {
        std::ifstream f(m_home + "/server.log");
        std::stringstream s;
        s << f.rdbuf();
        std::string text = s.str();
        std::size_t at = text.rfind("RQRE");
        return at == std::string::npos ? std::string() : text.substr(at, text.find('\n', at) - at);
    }
    // Logged on with the news alert on and the news page showing `groups`,
    // watching, and no sound played yet: the headless backend in `m_backend`.
    void WatchNewsWithAlert(const wchar_t* groups) {
        WriteProfileInt(L"General", L"NewAlert", 1);
        WriteProfileString(L"NEWS", L"GroupList", groups);
        StartConnected();
        ASSERT_EQ(theApp.OpenNewsPage(), 1);
        ASSERT_TRUE(RunUntil([] { return NewsPage()->IsWatching(); }, 200));
        m_backend = HeadlessBackend::Current();
        ASSERT_NE(m_backend, nullptr);
        m_backend->ClearSounds();
    }
    HeadlessBackend* m_backend = nullptr;
};

}  // namespace

TEST_F(NewsE2ETest, the_news_page_lists_today_takes_pushes_at_once_and_opens_a_story_with_its_fold) {
    CServerOptions o = Options();
    o.logFile = "/tmp/news_dbg.log";
    StartConnected(1, &o);
    ASSERT_EQ(theApp.OpenNewsPage(), 1);
    CKVPDANewsPage* page = NewsPage();
    ASSERT_NE(page, nullptr);
    // Today so far: 00:05 and 09:15 Hong Kong time.
    ASSERT_TRUE(RunUntil([&] { return page->GetHeadlineCount() == 2; }, 200));
    EXPECT_GT(page->GetHeadline(0).m_time, page->GetHeadline(1).m_time);
    // A pushed headline is listed on the tick it arrives, at the top.
    m_server->PushNewsNow();
    ASSERT_TRUE(RunUntil([&] { return page->GetHeadlineCount() == 3; }, 20))
        << page->GetHeadlineCount() << " " << page->GetDayKey().GetString() << " " << m_server->Now() << " "
        << theApp.m_pNewsStore->GetItemCount(page->GetDayKey()) << " " << page->GetGroups().size() << " "
        << theApp.m_statusText.GetString() << " ticks " << theApp.GetTickDepth() << " modal " << NewsStory::IsOpen() << " C " << theApp.m_pNewsStore->GetItemCount(L"20261214C") << " 15E "
        << theApp.m_pNewsStore->GetItemCount(L"20261215E") << " 13E " << theApp.m_pNewsStore->GetItemCount(L"20261213E");

    CString given, folded;
    TestDriver::WhenModal([&](CWnd* dlg) {
        dlg->GetDlgItemText(IDC_NEWS_BODY_TEXT, given);
        TestDriver::SaveScreen("app_news_e2e_story_given");
        TestDriver::TapWindow(dlg->GetDlgItem(IDC_NEWS_BODY_MODE));
        dlg->GetDlgItemText(IDC_NEWS_BODY_TEXT, folded);
        TestDriver::SaveScreen("app_news_e2e_story_folded");
        TestDriver::TapWindow(dlg->GetDlgItem(IDOK));
    });
    TestDriver::DoubleTap(RowPoint(page->GetList(), 1));
    ASSERT_TRUE(RunUntil([&] { return !given.IsEmpty(); }, 100));
    EXPECT_EQ(given.Find(page->GetHeadline(1).m_headline.GetString()), 0) << given.GetString();
    EXPECT_NE(given.Find(L"\r\n"), -1);
    // Lines ended by a break fit 32 columns; the story's last line, which
    // has none, is shown as it came.
    int at = 0;
    for (int next; (next = folded.Find(L"\r\n", at)) >= 0; at = next + 2) EXPECT_LE(next - at, CNewsBodyDlg::kFoldColumns);
    EXPECT_EQ(folded.Mid(at), given.Mid(given.ReverseFind(L'\n') + 1)) << folded.GetString();
    EXPECT_FALSE(NewsStory::IsOpen());

    // Another day: the date picker and "GO" (the stand-in has seven
    // headlines on each earlier day).
    page->GetDatePicker().SetTime(CTime(2026, 12, 12, 12, 0, 0));
    TestDriver::TapWindow(TestDriver::FindById(page, CKVPDANewsPage::IDC_GO));
    EXPECT_EQ(page->GetDayKey(), L"20261212E");
    ASSERT_TRUE(RunUntil([&] { return page->GetHeadlineCount() == 7; }, 200)) << page->GetHeadlineCount();
    ShowScreen("app_news_e2e_page_earlier_day");
}

TEST_F(NewsE2ETest, the_session_goes_on_while_a_story_is_open_and_the_story_closes_with_the_session) {
    StartConnected();
    ASSERT_EQ(theApp.OpenNewsPage(), 1);
    CKVPDANewsPage* page = NewsPage();
    ASSERT_TRUE(RunUntil([&] { return page->GetHeadlineCount() == 2; }, 200));
    bool grew = false, closed = false;
    bool opened = false;
    TestDriver::WhenModal([&](CWnd* dlg) {
        opened = true;
        // Ticks run: the page takes a push while the story is open.
        m_server->PushNewsNow();
        grew = RunUntil([&] { return page->GetHeadlineCount() == 3; }, 40);
        // The stand-in goes away: the story of its session closes.
        m_server.reset();
        closed = RunUntil([&] { return !dlg->IsWindowVisible(); }, 200);
        EXPECT_EQ(theApp.m_bConnected, 0);
    });
    page->OpenStory(0);
    ASSERT_TRUE(RunUntil([&] { return opened && !NewsStory::IsOpen(); }, 200));
    EXPECT_TRUE(grew);
    EXPECT_TRUE(closed);
}

TEST_F(NewsE2ETest, after_a_lost_connection_the_page_watches_its_day_in_the_new_session) {
    StartConnected();
    ASSERT_EQ(theApp.OpenNewsPage(), 1);
    CKVPDANewsPage* page = NewsPage();
    ASSERT_TRUE(RunUntil([&] { return page->GetHeadlineCount() == 2; }, 200));
    m_server.reset();
    ASSERT_TRUE(RunUntil([] { return theApp.m_bConnected == 0; }, 200));
    EXPECT_FALSE(page->IsWatching());
    ASSERT_NO_FATAL_FAILURE(StandInAppTest::StartServer(Options(m_port)));
    ASSERT_TRUE(RunUntil([] { return theApp.m_bConnected == 1; })) << theApp.m_statusText.GetString();
    ASSERT_TRUE(RunUntil([&] { return page->IsWatching() && page->GetHeadlineCount() == 2; }, 200));
    m_server->PushNewsNow();
    EXPECT_TRUE(RunUntil([&] { return page->GetHeadlineCount() == 3; }, 40));
}

TEST_F(NewsE2ETest, the_news_settings_come_back_at_the_next_start) {
    StartConnected();
    ASSERT_EQ(theApp.OpenNewsPage(), 1);
    CKVPDANewsPage* page = NewsPage();
    ASSERT_TRUE(RunUntil([&] { return page->GetHeadlineCount() == 2; }, 200));
    // Two groups met, so that one stays chosen when the first goes off.
    for (int i = 0; i < 20 && page->GetGroups().size() < 2; ++i) {
        m_server->PushNewsNow();
        RunUntil([&] { return page->GetHeadlineCount() == 3 + i; }, 40);
    }
    ASSERT_GE(page->GetGroups().size(), 2u);
    const WORD off = page->GetGroups()[0].group;
    page->OnGroupCommand(CKVPDANewsPage::kFirstGroupCommand);  // the first group met, off
    TestDriver::TapWindow(TestDriver::FindById(page, CKVPDANewsPage::IDC_SYMBOL_CHECK));
    page->SetFilterSymbol(L"00005");
    std::vector<WORD> chosen = page->GetSelectedGroups();
    Stop();

    // A new start: the page comes back from "cache.conf" and reads its
    // section itself.
    CKVPDAApp::RecreateForTest();
    ASSERT_TRUE(Start());
    page = NewsPage();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->GetSelectedGroups(), chosen);
    EXPECT_FALSE(chosen.empty());
    EXPECT_EQ(std::count(chosen.begin(), chosen.end(), off), 0);
    EXPECT_FALSE(page->IsAllGroups());
    EXPECT_EQ(page->GetFilterSymbol(), L"00005");
    EXPECT_TRUE(page->IsSymbolFilterOn());
}

// With the news alert on, pushes of the groups the page shows play "Notify"
// (the stand-in pushes groups 1 to 4); pushes of other groups do not.
TEST_F(NewsE2ETest, notify_sounds_for_pushes_of_the_groups_shown) {
    ASSERT_NO_FATAL_FAILURE(WatchNewsWithAlert(L"1,2,3,4"));
    HeadlessBackend* backend = m_backend;
    m_server->PushNewsNow();
    ASSERT_TRUE(RunUntil([&] { return !backend->SoundsPlayed().empty(); }, 20));
    EXPECT_EQ(backend->SoundsPlayed().front(), L"Notify");
}

TEST_F(NewsE2ETest, no_notify_for_pushes_of_groups_not_shown) {
    ASSERT_NO_FATAL_FAILURE(WatchNewsWithAlert(L"999"));
    HeadlessBackend* backend = m_backend;
    for (int i = 0; i < 3; ++i) m_server->PushNewsNow();
    RunUntil([] { return false; }, 20);
    EXPECT_TRUE(backend->SoundsPlayed().empty());
    EXPECT_EQ(NewsPage()->GetHeadlineCount(), 0);
}

// A flood of distinct pushed headlines for today: the day stops at its
// bound in the store, on the page and in its archive, the program keeps
// answering (a tap on "GO" lists the day again) and the archive reads back.
TEST_F(NewsE2ETest, a_flood_of_headlines_stops_at_the_days_bound_and_the_page_keeps_answering) {
    CServerOptions o = Options();
    o.newsBurst = 6000;
    StartConnected(1, &o);
    ASSERT_EQ(theApp.OpenNewsPage(), 1);
    CKVPDANewsPage* page = NewsPage();
    ASSERT_TRUE(RunUntil([&] { return page->GetHeadlineCount() == 2; }, 200));
    for (int i = 0; i < 4; ++i) m_server->PushNewsNow();  // 24,000 in each language
    const int bound = static_cast<int>(CNewsStore::kMaxDayItems);
    ASSERT_TRUE(RunUntil([&] { return page->GetHeadlineCount() == bound; }, 2000)) << page->GetHeadlineCount();
    RunUntil([] { return false; }, 20);
    const CString today = page->GetDayKey();
    EXPECT_EQ(theApp.m_pNewsStore->GetItemCount(today), bound);
    EXPECT_EQ(page->GetList().GetItemCount(), bound);
    const std::string archive = ReadData((std::to_string(CNewsStore::DayNumberOf(today)) + "E.ar").c_str());
    EXPECT_LT(archive.size(), CNewsStore::kMaxArchiveBytes);
    EXPECT_EQ(std::count(archive.begin(), archive.end(), '\n'), bound);
    ShowScreen("app_news_e2e_flood");
    TestDriver::TapWindow(TestDriver::FindById(page, CKVPDANewsPage::IDC_GO));
    EXPECT_EQ(page->GetHeadlineCount(), bound);
    // The next start (against a stand-in without the flood) reads the whole
    // archive back.
    Stop();
    m_server.reset();
    ASSERT_NO_FATAL_FAILURE(StandInAppTest::StartServer(Options(m_port)));
    CKVPDAApp::RecreateForTest();
    TestDriver::Reset();
    UseStandInClock();
    ASSERT_TRUE(Start());
    ASSERT_TRUE(RunUntil([] { return theApp.m_bConnected == 1; })) << theApp.m_statusText.GetString();
    page = NewsPage();
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(RunUntil([&] { return page->GetHeadlineCount() == bound; }, 400)) << page->GetHeadlineCount();
}

TEST_F(NewsE2ETest, a_search_lists_results_newest_first_and_opens_one_as_a_story) {
    CServerOptions o = Options();
    o.logFile = m_home + "/server.log";
    StartConnected(1, &o);
    ASSERT_EQ(theApp.OpenNewsSearchPage(), 1);
    CKvPDANewsHistory* page = SearchPage();
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(SearchFor(L"bank", 2));
    RunUntil([] { return false; }, 10);
    EXPECT_NE(LoggedSearch().find("E010EHbank"), std::string::npos) << LoggedSearch();
    for (int i = 1; i < page->GetResultCount(); ++i) EXPECT_LE(page->GetResult(i).m_time, page->GetResult(i - 1).m_time);
    // The headline is led by its date, "yy/mm/dd ".
    EXPECT_EQ(page->GetResult(0).m_headline.Find(L"26/12/"), 0) << page->GetResult(0).m_headline.GetString();
    CString story;
    TestDriver::WhenModal([&](CWnd* dlg) {
        dlg->GetDlgItemText(IDC_NEWS_BODY_TEXT, story);
        dlg->SendMessage(WM_COMMAND, IDOK, 0);
    });
    TestDriver::DoubleTap(RowPoint(*page->GetResultList(), 0));
    ASSERT_TRUE(RunUntil([&] { return !story.IsEmpty(); }, 100));
    EXPECT_NE(story.Find(L"Bank"), -1) << story.GetString();

    // Nothing found: the list has gone and the page keeps saying to wait.
    EXPECT_FALSE(SearchFor(L"nothing-like-this"));
    EXPECT_EQ(page->GetResultList(), nullptr);
    RunUntil([] { return false; }, 300);
    EXPECT_EQ(page->GetStatusText(), L"Please Wait...");

    // Dates backwards: the search goes as asked, from after to.
    ASSERT_TRUE(SearchFor(L"bank", 2));
    const CTime to = CTime(m_server->Now());
    page->GetToPicker().SetTime(to);
    page->GetFromPicker().SetTime(CTime(m_server->Now() + 86400 * 3));
    EXPECT_TRUE(page->Search());
    EXPECT_EQ(page->GetResultCount(), 0);
    EXPECT_EQ(page->GetStatusText(), L"Please Wait...");
    RunUntil([] { return false; }, 10);
    std::string sent = LoggedSearch();
    ASSERT_GE(sent.size(), 24u) << sent;
    const long long from = std::stoll(sent.substr(4, 10)), until = std::stoll(sent.substr(14, 10));
    EXPECT_EQ(until, CTime(to.GetYear(), to.GetMonth(), to.GetDay(), 23, 59, 59).GetTime()) << sent;
    EXPECT_EQ(from, until + 1 + 86400 * 2) << sent;
}

TEST_F(NewsE2ETest, search_results_cut_short_are_listed_with_what_they_hold_and_a_date_before_1970_is_sent) {
    CServerOptions o = Options();
    o.logFile = m_home + "/server.log";
    StartConnected(1, &o);
    ASSERT_EQ(theApp.OpenNewsSearchPage(), 1);
    CKvPDANewsHistory* page = SearchPage();
    ASSERT_TRUE(SearchFor(L"bank", 2));
    RunUntil([] { return false; }, 10);
    int had = page->GetResultCount();
    struct Case {
        const char* name;
        std::string text;
        const wchar_t* headline;  // the listed line after its date
    };
    const Case cases[] = {
        {"cut inside the time", "DQRENE17972", L""},
        {"no headline after the search text", "DQRENE1797213000002000077N00005 no star", L""},
        {"no language", "DQRE", L""},
    };
    for (const Case& c : cases) {
        theApp.m_statusText.Empty();
        m_server->SendTextNow(800, c.text);
        ASSERT_TRUE(RunUntil([&] { return page->GetResultCount() == had + 1; }, 40)) << c.name;
        ++had;
        EXPECT_TRUE(theApp.m_statusText.IsEmpty()) << c.name;
        // Times before the others': listed last, a date and what it holds.
        const CNewsItem& last = page->GetResult(had - 1);
        EXPECT_EQ(last.m_headline.GetLength(), 9) << c.name << " " << last.m_headline.GetString();
        EXPECT_EQ(last.m_headline.Mid(9), c.headline) << c.name;
    }
    // A whole result is still listed after them.
    // Results are not matched by their tag: one without a tag is listed too.
    m_server->SendTextNow(0, "DQRENE1797213000002000077N00005*A late whole result");
    ASSERT_TRUE(RunUntil([&] { return page->GetResultCount() == had + 1; }, 40));
    ++had;
    RunUntil([] { return false; }, 15);
    std::string dir = ".";
    if (const char* b = std::getenv("KVPDA_BINARY_DIR"); b && *b) dir = b;
    SaveScreenPng((dir + "/newssearch_cut_short.png").c_str());
    // A story asked for a result without a language or a code goes out
    // without a crash.
    TestDriver::DoubleTap(RowPoint(*page->GetResultList(), had - 2));
    RunUntil([] { return false; }, 10);

    // A from date before 1970 does not stop the search.
    const CTime to = CTime(m_server->Now());
    page->GetToPicker().SetTime(to);
    page->GetFromPicker().SetTime(CTime(1965, 1, 1, 0, 0, 0));
    EXPECT_TRUE(page->Search());
    EXPECT_EQ(page->GetResultCount(), 0);
    RunUntil([] { return false; }, 10);
    std::string sent = LoggedSearch();
    ASSERT_GE(sent.size(), 24u) << sent;
    EXPECT_EQ(std::stoll(sent.substr(14, 10)), CTime(to.GetYear(), to.GetMonth(), to.GetDay(), 23, 59, 59).GetTime())
        << sent;
}

TEST_F(NewsE2ETest, company_information_opens_in_the_story_dialog_in_the_users_chinese) {
    StartConnected(2);
    std::wstring text = L"飛龍網絡\n主要業務";
    CString shown;
    TestDriver::WhenModal([&](CWnd* dlg) {
        dlg->GetDlgItemText(IDC_NEWS_BODY_TEXT, shown);
        dlg->SendMessage(WM_COMMAND, IDOK, 0);
    });
    theApp.OnCompanyInfo(WideToMultiByte(CP_BIG5, text.data(), text.size()));
    TestDriver::Pump();
    EXPECT_EQ(shown, L"飞龙网络\r\n主要业务");
}

TEST_F(NewsE2ETest, a_chinese_keyword_at_its_longest_and_a_short_one_in_simplified_chinese) {
    CServerOptions o = Options();
    o.logFile = m_home + "/server.log";
    StartConnected(2, &o);
    ASSERT_EQ(theApp.OpenNewsSearchPage(), 1);
    CKvPDANewsHistory* page = SearchPage();
    // 60 characters typed: 50 go, 100 bytes of GB2312.
    std::wstring sixty(60, L'银');
    EXPECT_FALSE(SearchFor(sixty.c_str()));
    std::string sent = LoggedSearch();
    std::string want = WideToMultiByte(CP_GB2312, sixty.data(), 50);
    ASSERT_EQ(want.size(), 100u);
    ASSERT_GE(sent.size(), 100u) << sent;
    EXPECT_EQ(sent.substr(sent.size() - 100), want);
    EXPECT_EQ(sent.substr(30, 100), want);
    // "银行" finds the Big5 headlines, shown in simplified characters.
    ASSERT_TRUE(SearchFor(L"银行", 1));
    EXPECT_NE(page->GetResult(0).m_headline.Find(L"银行"), -1) << page->GetResult(0).m_headline.GetString();
}

TEST_F(NewsE2ETest, screens_of_both_pages_and_the_story_in_three_languages_on_both_screens) {
    StartConnected();
    for (int turn = 0; turn < 2; ++turn) {
        const std::string screen = turn == 0 ? "portrait" : "landscape";
        for (int language : {1, 0, 2}) {
            theApp.SetLanguage(language);
            const std::string tag = "_lang" + std::to_string(language) + "_" + screen;
            ASSERT_EQ(theApp.OpenNewsPage(), 1);
            CKVPDANewsPage* news = NewsPage();
            ASSERT_TRUE(RunUntil([&] { return news->IsWatching() && news->GetHeadlineCount() >= 2; }, 200)) << tag;
            const wchar_t want = language == 1 ? L'E' : L'C';
            EXPECT_EQ(news->GetDayKey()[8], want);
            ShowScreen("app_news_e2e_page" + tag);

            ASSERT_EQ(theApp.OpenNewsSearchPage(), 1);
            CKvPDANewsHistory* search = SearchPage();
            const wchar_t* keyword = language == 1 ? L"bank" : language == 0 ? L"銀行" : L"银行";
            ASSERT_TRUE(SearchFor(keyword, 1)) << tag;
            RunUntil([] { return false; }, 5);
            ShowScreen("app_news_e2e_search" + tag);

            bool shown = false;
            TestDriver::WhenModal([&](CWnd* dlg) {
                RECT r;
                dlg->GetWindowRect(&r);
                EXPECT_GE(r.top, 0) << tag;
                EXPECT_LE(r.bottom, Screen::Instance().Height()) << tag;
                EXPECT_LE(r.right, Screen::Instance().Width()) << tag;
                TestDriver::SaveScreen(("app_news_e2e_story" + tag).c_str());
                TestDriver::TapWindow(dlg->GetDlgItem(IDC_NEWS_BODY_MODE));
                TestDriver::SaveScreen(("app_news_e2e_story_folded" + tag).c_str());
                shown = true;
                dlg->SendMessage(WM_COMMAND, IDOK, 0);
            });
            search->OpenStory(0);
            ASSERT_TRUE(RunUntil([&] { return shown; }, 100)) << tag;
        }
        Screen::Instance().Rotate();
        TestDriver::Pump();
        RunUntil([] { return false; }, 15);
    }
}
