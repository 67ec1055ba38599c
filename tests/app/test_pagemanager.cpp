// The page manager and the page cache on a started program.
#include "AppFixture.h"

#include "platform/Registry.h"
#include "fullpage/KvPDAFpgHKEXT.h"
#include "fullpage/KvPDAFpgHkexs.h"
#include "fullpage/KvPDAFpgMarketD.h"
#include "fullpage/KvPDAFpgQuote.h"
#include "fullpage/DemoPages.h"
#include "fullpage/KvPDAFullPage.h"

#include "platform/Time.h"
#include "platform/ui/DC.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/TestDriver.h"

#include <cstdlib>
#include <filesystem>

// Start empties an existing "ticker.log" and writes "cache.conf" as the bare header, the same text
// Format gives for no entries and no current page. The only page opened is the alert page.
TEST_F(AppTest, first_start_writes_the_default_files_and_opens_the_alert_page_only) {
    RegisterAllKinds();
    WriteData("ticker.log", "old");
    ASSERT_TRUE(Start());
    EXPECT_EQ(ReadData("cache.conf"), "[CACHE]\n");
    EXPECT_EQ(ReadData("ticker.conf"), "[Record]\nHSI=133,140,148\nHSINF1=133,118,147,155\nNEWS\nNEWS\nNEWS\n");
    EXPECT_EQ(ReadData("ticker.log"), "");
    EXPECT_EQ(theApp.GetPageCount(), 1);
    ASSERT_NE(theApp.m_pAlertPage, nullptr);
    EXPECT_EQ(theApp.m_pCurrentPage, nullptr);  // restoring: opened hidden
    EXPECT_EQ(theApp.m_pLogon, nullptr);       // no password, no logon
}

// With no creators for the monitor and alert kinds, start opens no page at all, not even the alert
// page. Opening a monitor page then returns 0 and leaves its reason in the status text.
TEST_F(AppTest, a_kind_without_its_page_is_refused_with_a_status_text) {
    theApp.SetPageCreator(PAGE_MONITOR, nullptr);
    theApp.SetPageCreator(PAGE_ALERT, nullptr);
    ASSERT_TRUE(Start());
    EXPECT_EQ(theApp.GetPageCount(), 0);
    EXPECT_EQ(theApp.OpenMonitorPage(L"Monitor0", L""), 0);
    EXPECT_NE(theApp.m_statusText.Find(L"not available"), -1) << theApp.m_statusText.GetString();
}

// For each language, two refusals are checked: a kind with no creator and a name with a path in
// it. The English text names the page by its kind, while the Chinese texts give the name with kind
// number 1.
TEST_F(AppTest, page_refusals_speak_the_users_language) {
    struct Case {
        int language;
        const wchar_t* kind;
        const wchar_t* name;
    };
    const Case cases[] = {
        {1, L"The monitor page \"Monitor0\" is not available in this version", L"Page name refused (../x)"},
        {0, L"此版本未提供此頁 (Monitor0, 1)", L"拒絕頁名 (../x)"},
        {2, L"此版本未提供此页 (Monitor0, 1)", L"拒绝页名 (../x)"},
    };
    theApp.SetPageCreator(PAGE_MONITOR, nullptr);
    ASSERT_TRUE(Start());
    for (const Case& c : cases) {
        theApp.SetLanguage(c.language);
        theApp.m_statusText.Empty();
        EXPECT_EQ(theApp.OpenMonitorPage(L"Monitor0", L""), 0);
        EXPECT_NE(theApp.m_statusText.Find(c.kind), -1) << c.language;
        EXPECT_EQ(theApp.OpenMonitorPage(L"../x", L""), 0);
        EXPECT_NE(theApp.m_statusText.Find(c.name), -1) << c.language;
    }
}

// The language is read from the profile before start, here 2. Each damaged line becomes its own
// problem with "cache.conf: " in front, and both problems appear in the status text.
TEST_F(AppTest, a_damaged_cache_conf_is_reported_in_the_users_language) {
    SetProfileAppKey(L"KVPPC");
    WriteProfileInt(L"General", L"Language", 2);
    WriteData("cache.conf", "[CACHE]\n0=../x,1\n1=Monitor1,42\n");
    ASSERT_TRUE(Start());
    EXPECT_NE(theApp.m_statusText.Find(L"cache.conf: 拒绝页名 (../x)"), -1) << theApp.m_statusText.GetString();
    EXPECT_NE(theApp.m_statusText.Find(L"cache.conf: 未知的页类型 42 (Monitor1)"), -1);
}

// After Monitor0 and Monitor1 open, the list is Alert, Monitor0, Monitor1. Backward goes to
// Monitor0, so Rank1 is inserted after it: Alert, Monitor0, Rank1, Monitor1. That makes the count
// of 4 checked below.
TEST_F(AppTest, new_page_goes_after_the_current_one_and_backward_forward_do_not_wrap) {
    RegisterAllKinds();
    ASSERT_TRUE(Start());
    ASSERT_EQ(theApp.OpenMonitorPage(L"Monitor0", L""), 1);
    ASSERT_EQ(theApp.OpenMonitorPage(L"Monitor1", L""), 1);
    theApp.OnBackward();
    EXPECT_EQ(theApp.m_pCurrentPage, Page(L"Monitor0"));
    ASSERT_EQ(theApp.OpenRankPage(L"Rank1"), 1);  // after Monitor0, before Monitor1
    theApp.OnBackward();
    EXPECT_EQ(theApp.m_pCurrentPage, Page(L"Monitor0"));
    theApp.OnForward();
    EXPECT_EQ(theApp.m_pCurrentPage, Page(L"Rank1"));
    theApp.OnForward();
    theApp.OnForward();  // Monitor1 is the last: stays
    EXPECT_EQ(theApp.m_pCurrentPage, Page(L"Monitor1"));
    EXPECT_TRUE(Page(L"Monitor1")->IsPageVisible());
    EXPECT_FALSE(Page(L"Rank1")->IsPageVisible());
    // Opening an open page by name only switches to it.
    ASSERT_EQ(theApp.OpenMonitorPage(L"Monitor0", L""), 1);
    EXPECT_EQ(theApp.GetPageCount(), 4);
    EXPECT_EQ(theApp.m_pCurrentPage, Page(L"Monitor0"));
}

// Deleting the alert page empties the list, and the 15 monitor pages then fill it. The 16th page,
// the alert page again, is refused. m_pAlertPage stays null, so it never points to a page that was
// not added.
TEST_F(AppTest, a_sixteenth_page_is_refused_and_leaves_no_pointer_behind) {
    RegisterAllKinds();
    ASSERT_TRUE(Start());
    // Delete the alert page, fill the list, then ask for the alert page.
    theApp.OpenAlertPage();
    theApp.OnDeletePage();
    ASSERT_EQ(theApp.m_pAlertPage, nullptr);
    for (int i = 0; i < 15; ++i) {
        CString name;
        name.Format(L"Monitor%d", i);
        ASSERT_EQ(theApp.OpenMonitorPage(name, L""), 1);
    }
    // The message box is modal, so its answer is queued before the call that raises it.
    TestDriver::AnswerMessageBox(IDOK);
    EXPECT_EQ(theApp.OpenAlertPage(), 0);
    EXPECT_EQ(theApp.m_pAlertPage, nullptr);
    EXPECT_EQ(theApp.GetPageCount(), 15);
    ASSERT_FALSE(TestDriver::MessageBoxTexts().empty());
    EXPECT_EQ(TestDriver::MessageBoxTexts().back(), L"15 Cache Page is full! Please, delete some pages!");
    TestDriver::AnswerMessageBox(IDOK);
    EXPECT_EQ(theApp.OpenMonitorPage(L"Index", L""), 0);
    EXPECT_EQ(theApp.GetPageCount(), 15);
}

// The list is Monitor0, Monitor1, Monitor2, with Monitor1 current. Deleting it shows the next
// page, Monitor2. Deleting Monitor2, now the last, shows Monitor0. Deleting Monitor0 leaves no
// page.
TEST_F(AppTest, deleting_shows_the_next_page_then_the_new_last_then_the_statistics) {
    RegisterAllKinds();
    ASSERT_TRUE(Start());
    theApp.OpenAlertPage();
    theApp.OnDeletePage();
    theApp.OpenMonitorPage(L"Monitor0", L"");
    theApp.OpenMonitorPage(L"Monitor1", L"");
    theApp.OpenMonitorPage(L"Monitor2", L"");
    theApp.OnBackward();  // Monitor1
    theApp.OnDeletePage();
    EXPECT_EQ(theApp.m_pCurrentPage, Page(L"Monitor2"));
    theApp.OnDeletePage();  // the last: the new last
    EXPECT_EQ(theApp.m_pCurrentPage, Page(L"Monitor0"));
    theApp.OnDeletePage();
    EXPECT_EQ(theApp.m_pCurrentPage, nullptr);
    EXPECT_EQ(theApp.GetPageCount(), 0);
    // Slots are free again: a new page takes slot 0.
    theApp.OpenMonitorPage(L"Monitor5", L"");
    EXPECT_EQ(theApp.FindPageEntry(CString(L"Monitor5"))->m_slot, 0);
}

// Stop writes "cache.conf" without OnAppExit. Backward twice from Rank1 passes NewsSearch1 and
// lands on QUOTE.FPG, which is why that page is the current line. After the restart, the four
// restorable pages open, only QUOTE.FPG is shown, and Rank1 is loaded once while hidden.
TEST_F(AppTest, cache_conf_is_written_at_exit_and_restored_at_the_next_start) {
    RegisterAllKinds();
    ASSERT_TRUE(Start());
    theApp.OpenMonitorPage(L"Monitor3", L"");
    theApp.OpenFullPage(L"QUOTE.FPG", L"");
    theApp.OpenNewsSearchPage();  // kind 9: listed, not reopened
    theApp.OpenRankPage(L"Rank1");
    theApp.OnBackward();
    theApp.OnBackward();  // QUOTE.FPG current
    Stop();
    EXPECT_EQ(ReadData("cache.conf"),
              "[CACHE]\n0=Alert,6\n1=Monitor3,1\n2=QUOTE.FPG,0\n3=NewsSearch1,9\n4=Rank1,7\n[OTHERS]\ncurrent=QUOTE.FPG,0\n");

    // The application object is recreated so that the second Start reads the file as a new run of
    // the program would.
    CKVPDAApp::RecreateForTest();
    RegisterAllKinds();
    ASSERT_TRUE(Start());
    EXPECT_EQ(theApp.GetPageCount(), 4);  // alert, monitor, full page, rank
    EXPECT_EQ(theApp.m_pCurrentPage, Page(L"QUOTE.FPG"));
    EXPECT_TRUE(Page(L"QUOTE.FPG")->IsPageVisible());
    EXPECT_FALSE(Page(L"Rank1")->IsPageVisible());
    EXPECT_EQ(Page(L"Rank1")->loads, 1);
    EXPECT_EQ(theApp.FindPageEntry(CString(L"NewsSearch1")), nullptr);
    TestDriver::SaveScreen("app_pagemanager_restored");
}

// A current line naming a page that has no cache line still opens that page, but hidden, so there
// is no current page.
TEST_F(AppTest, a_current_line_for_a_page_not_in_the_cache_opens_it_hidden) {
    RegisterAllKinds();
    WriteData("cache.conf", "[CACHE]\n0=Monitor1,1\n[OTHERS]\ncurrent=Rank4,7\n");
    ASSERT_TRUE(Start());
    EXPECT_NE(Page(L"Rank4"), nullptr);
    EXPECT_EQ(theApp.m_pCurrentPage, nullptr);
}

// The file holds two refused names ("../../etc/passwd" and "sub/dir.fpg"), an unknown kind 42, an
// empty entry, and a line of raw bytes that includes a NUL. Only Good opens besides the alert
// page. "Monitor1.mon" keeps its bytes.
TEST_F(AppTest, a_damaged_cache_conf_starts_the_program_says_so_and_loses_no_file) {
    RegisterAllKinds();
    const char bytes[] = "[CACHE]\n0=../../etc/passwd,0\n1=Monitor1,42\n2=Good,1\n3=\n\x01\x02\xff\xfe\x00junk=,\n"
                         "4=sub/dir.fpg,0\n[OTHERS]\ncurrent=Good,1\n";
    // Passing the length keeps the bytes after the embedded "\x00"; read as a C string, the text
    // would end there.
    std::string damaged(bytes, sizeof(bytes) - 1);
    WriteData("cache.conf", damaged);
    WriteData("Monitor1.mon", "user's own file");
    ASSERT_TRUE(Start());
    EXPECT_EQ(theApp.GetPageCount(), 2);  // alert and Good
    EXPECT_EQ(theApp.m_pCurrentPage, Page(L"Good"));
    EXPECT_NE(theApp.m_statusText.Find(L"refused"), -1);
    EXPECT_NE(theApp.m_statusText.Find(L"unknown page kind"), -1);
    EXPECT_EQ(ReadData("Monitor1.mon"), "user's own file");
    Stop();
    // Not rewritten while the open pages are those it gave.
    EXPECT_TRUE(ReadData("cache.conf") == damaged);
    EXPECT_FALSE(std::filesystem::exists(m_home + "/cache.conf.bak"));
    // A page opened: the file is kept beside, and the entry of a kind this
    // program does not know is kept for later; the refused names are not.
    CKVPDAApp::RecreateForTest();
    TestDriver::Reset();
    RegisterAllKinds();
    ASSERT_TRUE(Start());
    // Opening "Other" changes the open pages, so at Stop the file is kept as "cache.conf.bak" and
    // then rewritten. The kind-42 entry is written after the open pages, and the refused names are
    // dropped.
    ASSERT_EQ(theApp.OpenPage(PAGE_MONITOR, L"Other", CString()), 1);
    Stop();
    EXPECT_TRUE(ReadData("cache.conf.bak") == damaged);
    EXPECT_EQ(ReadData("cache.conf"),
              "[CACHE]\n0=Alert,6\n1=Good,1\n2=Other,1\n3=Monitor1,42\n[OTHERS]\ncurrent=Other,1\n");
}

// 4096 bytes of noise give no page, so the alert page, opened at every start, is the only one.
TEST_F(AppTest, pure_binary_cache_conf_opens_only_the_alert_page) {
    RegisterAllKinds();
    std::string noise;
    for (int i = 0; i < 4096; ++i) noise += static_cast<char>((i * 131 + 7) & 0xFF);
    WriteData("cache.conf", noise);
    ASSERT_TRUE(Start());
    EXPECT_EQ(theApp.GetPageCount(), 1);
}

// Each symbol file holds its symbol between spaces, yet "S4" still finds Futures4. Once all ten
// names are used, opening "NEW" drops Futures0 and moves the others down one name, files and pages
// alike: Futures3 becomes Futures2, and the new page takes Futures9.
TEST_F(AppTest, futures_names_follow_the_symbol_files_and_rotate_when_all_ten_are_used) {
    RegisterAllKinds();
    ASSERT_TRUE(Start());
    for (int i = 0; i < 10; ++i) {
        std::string body = "[General]\nSymbol= S" + std::to_string(i) + " \n";
        WriteData(("Futures" + std::to_string(i) + ".fut").c_str(), body);
    }
    ASSERT_EQ(theApp.OpenFuturesPage(L"", L"S4"), 1);
    EXPECT_NE(Page(L"Futures4"), nullptr);
    ASSERT_EQ(theApp.OpenFuturesPage(L"Futures0", L""), 1);
    ASSERT_EQ(theApp.OpenFuturesPage(L"Futures3", L""), 1);
    ASSERT_EQ(theApp.OpenFuturesPage(L"", L"NEW"), 1);
    EXPECT_EQ(Page(L"Futures0"), nullptr);  // the oldest was dropped
    EXPECT_NE(Page(L"Futures2"), nullptr);  // Futures3 moved down
    EXPECT_NE(Page(L"Futures3"), nullptr);  // Futures4 moved down
    EXPECT_NE(Page(L"Futures9"), nullptr);  // the new page
    // After the shift, Futures0.fut holds the symbol that was in Futures1.fut, and Futures8.fut
    // holds the one that was in Futures9.fut.
    EXPECT_EQ(ReadData("Futures0.fut"), "[General]\nSymbol= S1 \n");
    EXPECT_EQ(ReadData("Futures8.fut"), "[General]\nSymbol= S9 \n");
}

namespace {

// Records the text each LoadSettings call got.
class CLoadRecordingPage : public CCountingPage {
public:
    // Pages are built by the registered creators, so they reach the test's log through this
    // static. It must point to a live log whenever such a page loads; the test sets it before
    // Start and clears it at the end.
    static std::vector<std::pair<int, CString>>* s_log;
    int kind;
    explicit CLoadRecordingPage(int k) : kind(k) {}
    // This records the kind and the name, and returns 1 so that every open succeeds.
    int LoadSettings(CString name) override {
        s_log->push_back({kind, name});
        return 1;
    }
};
std::vector<std::pair<int, CString>>* CLoadRecordingPage::s_log = nullptr;

}  // namespace

// Kind 10 is not registered, and the loads made during start are cleared before the cases run.
// Kind 12 opened with no name loads "Portfolio1". Kinds 1, 3, 9 and 11 load nothing when opened.
TEST_F(AppTest, each_kind_loads_its_settings_as_its_registration_says) {
    std::vector<std::pair<int, CString>> log;
    CLoadRecordingPage::s_log = &log;
    for (int kind : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 12})
        theApp.SetPageCreator(kind, [kind](const CString&) { return new CLoadRecordingPage(kind); });
    ASSERT_TRUE(Start());
    log.clear();
    // (kind, name given) -> what LoadSettings must receive; kinds that load
    // nothing when opened are absent from the log.
    struct Case { int kind; const wchar_t* name; const wchar_t* loaded; };
    const Case cases[] = {
        {0, L"QUOTE.FPG", L"QUOTE.FPG"}, {1, L"Monitor1", nullptr}, {2, L"", L""},
        {3, L"", nullptr}, {4, L"Futures3", L"Futures3"}, {5, L"", L""},
        {7, L"Rank1", L"Rank1"}, {8, L"Option2", L"Option2"}, {9, L"", nullptr},
        {11, L"", nullptr}, {12, L"", L"Portfolio1"},
    };
    for (const Case& c : cases) {
        log.clear();
        EXPECT_EQ(theApp.OpenPage(c.kind, c.name, CString()), 1) << c.kind;
        if (c.loaded) {
            ASSERT_EQ(log.size(), 1u) << c.kind;
            EXPECT_EQ(log[0].first, c.kind);
            EXPECT_EQ(log[0].second, CString(c.loaded)) << c.kind;
        } else {
            EXPECT_TRUE(log.empty()) << c.kind;
        }
    }
    CLoadRecordingPage::s_log = nullptr;
}

TEST_F(AppTest, a_monitor_page_whose_file_cannot_be_read_is_not_added_and_says_so) {
    RegisterAllKinds();
    // The loader returns 0, so every monitor page fails to load its file.
    theApp.SetPageLoader(PAGE_MONITOR, [](CKvPDAPage*, const CString&) { return 0; });
    ASSERT_TRUE(Start());
    int before = theApp.GetPageCount();
    TestDriver::AnswerMessageBox(IDOK);
    EXPECT_EQ(theApp.OpenMonitorPage(L"Monitor1", CString()), 0);
    EXPECT_EQ(theApp.GetPageCount(), before);
    ASSERT_FALSE(TestDriver::MessageBoxTexts().empty());
    EXPECT_EQ(TestDriver::MessageBoxTexts().back(), L"Can not open file");
}

// Each page made here is owned by a unique_ptr, so it is deleted right after the check. Names are
// matched whatever their case, and any other name gives the generic page.
TEST_F(AppTest, full_pages_are_chosen_by_file_name_and_unbuilt_classes_are_refused) {
    ASSERT_TRUE(Start());
    // The built-in classes by name, whatever its case; any other name is the
    // generic page built from its file.
    auto created = [](const wchar_t* name) { return std::unique_ptr<CKvPDAPage>(CKVPDAApp::CreateFullPage(name)); };
    EXPECT_NE(dynamic_cast<CKvPDAFpgQuote*>(created(L"quote.fpg").get()), nullptr);
    EXPECT_NE(dynamic_cast<CKvPDAFpgMarketD*>(created(L"MARKETD.FPG").get()), nullptr);
    EXPECT_NE(dynamic_cast<CKvPDAFpgHKEXT*>(created(L"HkExT.fpg").get()), nullptr);
    auto generic = created(L"MY.FPG");
    ASSERT_NE(generic, nullptr);
    EXPECT_EQ(generic->GetRuntimeClass(), RUNTIME_CLASS(CKvPDAFullPage));
    // The stock page by its own name; the name it takes while it shows a
    // warrant is no built-in page: that is a page file like any other.
    EXPECT_NE(dynamic_cast<CKvPDAFpgHkexs*>(created(L"hkexs.fpg").get()), nullptr);
    auto warrant = created(L"HKEXW.FPG");
    ASSERT_NE(warrant, nullptr);
    EXPECT_EQ(warrant->GetRuntimeClass(), RUNTIME_CLASS(CKvPDAFullPage));
    // A page file that is not there opens nothing.
    int before = theApp.GetPageCount();
    EXPECT_EQ(theApp.OpenFullPage(L"MY.FPG", CString()), 0);
    EXPECT_EQ(theApp.GetPageCount(), before);
    EXPECT_EQ(theApp.OpenFullPage(L"QUOTE.FPG", CString()), 1);
    EXPECT_EQ(theApp.GetPageCount(), before + 1);
    // "HKEXW.FPG" opens only as the page file of that name.
    EXPECT_EQ(theApp.OpenFullPage(L"HKEXW.FPG", CString()), 0);
    EXPECT_EQ(theApp.GetPageCount(), before + 1);
    // Once a page file of that name exists, HKEXW.FPG opens as a generic page. Its first symbol,
    // EURUSD, comes from the design written here.
    WriteData("HKEXW.FPG", WritePageFile(ForexBoardDesign()));
    ASSERT_EQ(theApp.OpenFullPage(L"HKEXW.FPG", CString()), 1);
    auto* page = dynamic_cast<CKvPDAFullPage*>(theApp.m_pCurrentPage);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->GetRuntimeClass(), RUNTIME_CLASS(CKvPDAFullPage));
    EXPECT_EQ(page->GetPageName(), CString(L"HKEXW.FPG"));
    ASSERT_NE(page->FirstSymbolGadget(), nullptr);
    EXPECT_EQ(page->FirstSymbolGadget()->m_symbol, CString(L"EURUSD"));
}

// FindPage with "rank1" finds the page opened as "Rank1", so the lookup ignores case. The
// real-time store stays null while the program is not connected.
TEST_F(AppTest, the_application_is_the_page_host_and_opens_pages_through_it) {
    RegisterAllKinds();
    ASSERT_TRUE(Start());
    PageHost* host = PageHost::Get();
    ASSERT_EQ(host, static_cast<PageHost*>(&theApp));
    EXPECT_EQ(host->OpenPage(PAGE_RANK, L"Rank1", CString()), 1);
    EXPECT_EQ(host->GetCurrentPage(), host->FindPage(L"rank1"));
    EXPECT_NE(host->GetBrokerNames(), nullptr);
    EXPECT_NE(host->GetMonitorItems(), nullptr);
    EXPECT_EQ(host->GetRealTimeStore(), nullptr);  // not connected
}

// A timed headless run (KVPDA_RUN_SECONDS) ends on time also when start-up
// raises a message box that nobody answers, and keeps no record of the texts
// it draws. Each case plants the files that make start-up raise its box.
TEST_F(AppTest, a_timed_run_ends_on_time_while_a_box_raised_at_start_up_waits) {
    // countingPages picks whether the counting pages of RegisterAllKinds are registered. Without
    // them, the monitor page has to read "Broken.mon", which holds four bytes including a NUL.
    struct Case {
        const char* what;
        bool countingPages;
        std::string cacheConf;
        std::string monitorFile;  // Broken.mon, when not empty
        const wchar_t* box;
    } cases[] = {
        {"sixteen cached pages", true,
         [] {
             std::string c = "[CACHE]\n";
             for (int i = 0; i < 16; ++i) c += std::to_string(i) + "=Monitor" + std::to_string(i) + ",1\n";
             return c;
         }(),
         "", L"15 Cache Page is full! Please, delete some pages!"},
        {"a monitor whose file cannot be read", false, "[CACHE]\n0=Broken,1\n", std::string("\0\0\0\x01", 4),
         L"Can not open file"},
    };
    // The run limit is set for the whole loop and removed when the test leaves, even if an
    // assertion returns early.
    struct RunLimit {
        RunLimit() { setenv("KVPDA_RUN_SECONDS", "3", 1); }
        ~RunLimit() { unsetenv("KVPDA_RUN_SECONDS"); }
    } limit;
    for (const Case& c : cases) {
        CKVPDAApp::RecreateForTest();
        TestDriver::Reset();
        // The home directory is emptied, so each case starts from only the files it plants.
        for (const auto& f : std::filesystem::directory_iterator(m_home)) std::filesystem::remove_all(f.path());
        SetProfileAppKey(L"KVPPC");
        WriteProfileInt(L"General", L"Language", 1);
        if (c.countingPages) RegisterAllKinds();
        WriteData("cache.conf", c.cacheConf);
        if (!c.monitorFile.empty()) WriteData("Broken.mon", c.monitorFile);
        // Nobody is at the screen: each look at the box finds a second gone.
        int waited = 0;
        // Each time a box comes up, the program clock moves on by one second, and the handler
        // registers itself again for the next look, stopping after 100.
        std::function<void(CWnd*)> nobody = [&](CWnd*) {
            ++waited;
            ProgramClock::Advance(1000);
            if (waited < 100) TestDriver::WhenModal(nobody);
        };
        TestDriver::WhenModal(nobody);
        const std::int64_t start = ProgramClock::MonotonicMs();
        // This runs the whole program, which returns once the limit has passed. Three looks at one
        // second each give the 3000 ms checked below.
        AfxWinMain(0, nullptr);
        EXPECT_EQ(waited, 3) << c.what;
        EXPECT_EQ(ProgramClock::MonotonicMs() - start, 3000) << c.what;
        const auto& boxes = TestDriver::MessageBoxTexts();
        EXPECT_NE(std::find(boxes.begin(), boxes.end(), CString(c.box)), boxes.end()) << c.what;
        EXPECT_TRUE(TextLog::Entries().empty()) << c.what << ": no record of drawn texts";
    }
}

// A page file keeps the name it was opened by, whatever name its design
// carries inside: "cache.conf", the page menus and its symbol file find it
// by that name, and the next start restores it.
TEST_F(AppTest, a_page_file_named_otherwise_inside_is_found_again_by_its_file_name) {
    // The design calls itself "FXBOARD.fpg" but is saved as "Board.fpg". The page keeps the file
    // name, and the lowercase symbol it was opened with is shown in upper case.
    CPageFileData design = ForexBoardDesign();
    ASSERT_EQ(design.title, CString(L"FXBOARD.fpg"));
    WriteData("Board.fpg", WritePageFile(design));
    ASSERT_TRUE(Start());
    ASSERT_EQ(theApp.OpenFullPage(L"Board.fpg", L"gbpusd"), 1);
    auto* page = dynamic_cast<CKvPDAFullPage*>(theApp.m_pCurrentPage);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->GetPageName(), CString(L"Board.fpg"));
    EXPECT_EQ(page->FirstSymbolGadget()->m_symbol, CString(L"GBPUSD"));
    const int open = theApp.GetPageCount();
    // Opening it again by its file name only switches to the page that is already open.
    ASSERT_EQ(theApp.OpenFullPage(L"Board.fpg", CString()), 1);
    EXPECT_EQ(theApp.GetPageCount(), open);
    EXPECT_EQ(theApp.m_pCurrentPage, page);
    theApp.OnAppExit();
    TestDriver::Pump();
    Stop();
    EXPECT_NE(ReadData("cache.conf").find("=Board.fpg,0\n"), std::string::npos) << ReadData("cache.conf");
    EXPECT_NE(ReadData("Board.rec").find("Fx1=GBPUSD"), std::string::npos) << ReadData("Board.rec");
    // No "FXBOARD.rec" is written, because the symbol file follows the file name, not the design's
    // name.
    EXPECT_EQ(ReadData("FXBOARD.rec"), "");

    CKVPDAApp::RecreateForTest();
    TestDriver::Reset();
    ASSERT_TRUE(Start());
    // On the next start, the page is restored under its file name with the symbol read back from
    // "Board.rec".
    CPageEntry* again = theApp.FindPageEntry(CString(L"Board.fpg"));
    ASSERT_NE(again, nullptr);
    auto* restored = dynamic_cast<CKvPDAFullPage*>(again->m_pPage);
    ASSERT_NE(restored, nullptr);
    EXPECT_EQ(restored->FirstSymbolGadget()->m_symbol, CString(L"GBPUSD"));
}
