// The full pages inside the whole program against the stand-in quote
// server over loopback: opened from the page menus and on a symbol, live
// values in their cells, in portrait and landscape, at 96 and 192 dots per
// inch, in the three languages (a contact sheet of each page is written to
// the build folder to be looked at); Exit writes every page's symbols and
// the next start restores the pages from "cache.conf"; a damaged page file
// never stops the program.
#include "app/KVPDAApp.h"
#include "app/KVPDAView.h"
#include "fullpage/DemoPages.h"
#include "fullpage/KvPDAFpgHKEXT.h"
#include "fullpage/KvPDAFpgMarketD.h"
#include "fullpage/KvPDAFpgQuote.h"
#include "platform/Files.h"
#include "platform/Registry.h"
#include "platform/SystemInfo.h"
#include "platform/TextHelpers.h"
#include "platform/Time.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ScreenScale.h"
#include "platform/ui/TestDriver.h"
#include "res/ConvTables.h"
#include "res/ShellResources.h"
#include "server/QuoteServer.h"
#include "tests/StandInFixture.h"
#include "FullPageTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>

namespace {

class FullPageE2E : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/kvpda-fpe2e-XXXXXX";
        m_home = mkdtemp(tmpl);
        setenv("KVPDA_HOME", m_home.c_str(), 1);
        UseScreen(GetParam());
        TestDriver::Reset();
        RegisterConversionTableResources();
        RegisterShellResources();
        CKVPDAApp::RecreateForTest();
        UseStandInClock();
        std::string error;
        m_server = StartStandIn(StandInOptions(), error);
        ASSERT_TRUE(m_server) << error;
        SetProfileAppKey(L"KVPPC");
        for (const wchar_t* key : {L"Server1", L"Server2", L"Server3"})
            WriteProfileString(L"General", key, LoopbackAddress(m_server->Port()));
        WriteProfileString(L"General", L"Password", L"12345678");
        WriteProfileInt(L"General", L"Language", 1);
        ASSERT_TRUE(WriteDemoPageFiles(CString(std::wstring(m_home.begin(), m_home.end()).c_str())));
    }
    void TearDown() override {
        if (m_running) Stop();
        CKVPDAApp::RecreateForTest();
        TestDriver::Reset();
        m_server.reset();
        ProgramClock::UseReal();
        UseScreen(96);
        std::error_code ec;
        std::filesystem::remove_all(m_home, ec);
    }
    static void UseScreen(int dpi) {
        if (dpi == 96) {
            unsetenv("KVPDA_SCREEN");
            unsetenv("KVPDA_DPI");
        } else {
            setenv("KVPDA_SCREEN", "480x640", 1);
            setenv("KVPDA_DPI", "192", 1);
        }
        ResetDeviceScreen();
        Screen::Instance().Reset();
        ResetScreenDpiCache();
    }
    bool Start() {
        m_running = theApp.InitInstance() != FALSE;
        TestDriver::Pump();
        return m_running;
    }
    void Stop() {
        theApp.ExitInstance();
        theApp.CloseAllDocuments(TRUE);
        m_running = false;
        TestDriver::Pump();
    }
    bool RunUntil(const std::function<bool()>& done, int maxSteps = 3000) {
        for (int i = 0; i < maxSteps; ++i) {
            m_server->RunOnce(1);
            TestDriver::Advance(80);
            m_server->RunOnce(0);
            if (++m_steps % 250 == 0 && m_server->LoggedOnCount() > 0) m_server->SendTimeNow();
            if (done()) return true;
        }
        return false;
    }
    void Run(int steps) { RunUntil([] { return false; }, steps); }
    std::string Read(const char* name) const {
        std::ifstream f(m_home + "/" + name, std::ios::binary);
        std::stringstream s;
        s << f.rdbuf();
        return s.str();
    }
    static CKvPDAFullPage* Page(const wchar_t* name) {
        CPageEntry* e = theApp.FindPageEntry(CString(name));
        return e ? dynamic_cast<CKvPDAFullPage*>(e->m_pPage) : nullptr;
    }
    // The number of value cells of the active list that hold a text.
    static int Filled(CKvPDAFullPage* p) {
        int n = 0;
        for (CGadgetObj* g : *p->GetActiveList())
            if (g->GetKind() == GADGET_ITEM && !g->GetText().IsEmpty()) ++n;
        return n;
    }
    static CString CellText(CKvPDAFullPage* p, const wchar_t* field) {
        for (CGadgetObj* g : *p->GetActiveList())
            if (g->GetKind() == GADGET_ITEM && static_cast<CGadgetItemObj*>(g)->m_fieldCode == field)
                return g->GetText();
        return CString();
    }
    bool OpenFromMenu(const wchar_t* file) {
        for (POSITION pos = theApp.m_pageMenuEntries.GetHeadPosition(); pos;) {
            CPageMenuEntry* e = theApp.m_pageMenuEntries.GetNext(pos);
            if (e->m_kind == 0 && e->m_pageName.CompareNoCase(file) == 0) {
                theApp.OpenPageByMenuId(static_cast<UINT>(e->m_id));
                return true;
            }
        }
        return false;
    }
    // Shows the page in both orientations and the three languages; each
    // screen goes into one contact sheet (columns: English, Traditional,
    // Simplified; rows: portrait, landscape) and its own PNG.
    void Shoot(CKvPDAFullPage* page, const char* stem, int minFilled) {
        const int cell = Screen::Instance().Height() > Screen::Instance().Width() ? Screen::Instance().Height()
                                                                                   : Screen::Instance().Width();
        Surface sheet(cell * 3, cell * 2, 0x404040);
        for (int turn = 0; turn < 2; ++turn) {
            int col = 0;
            for (int language : {1, 0, 2}) {
                theApp.SetLanguage(language);
                ASSERT_TRUE(RunUntil([&] { return Filled(page) >= minFilled; }, 400))
                    << stem << " language " << language << " turn " << turn << ": " << Filled(page) << " filled; "
                    << Narrow(theApp.m_statusText);
                Run(15);  // the red marks fade with the next second
                char name[96];
                std::snprintf(name, sizeof name, "fullpage_%s_%d_%s_%s", stem, GetParam(),
                              turn ? "landscape" : "portrait", language == 1 ? "en" : language == 0 ? "tc" : "sc");
                TestDriver::SaveScreen(name);
                const Surface& screen = Screen::Instance().GetSurface();
                for (int y = 0; y < screen.Height(); ++y)
                    for (int x = 0; x < screen.Width(); ++x)
                        sheet.SetPixel(col * cell + x, turn * cell + y, screen.GetPixel(x, y));
                ++col;
            }
            Screen::Instance().Rotate();
            ASSERT_TRUE(RunUntil([&] { return page->GetLandscape() == (turn == 0 ? 1 : 0); }, 100)) << stem;
        }
        theApp.SetLanguage(1);
        std::string dir = ".";
        if (const char* b = std::getenv("KVPDA_BINARY_DIR"); b && *b) dir = b;
        char name[96];
        std::snprintf(name, sizeof name, "%s/fullpage_sheet_%s_%d.png", dir.c_str(), stem, GetParam());
        SaveSurfacePng(sheet, name);
    }

    std::string m_home;
    std::unique_ptr<CQuoteServer> m_server;
    bool m_running = false;
    int m_steps = 0;
};

}  // namespace

TEST_P(FullPageE2E, every_full_page_shows_live_values_in_both_orientations_and_three_languages) {
    ASSERT_TRUE(Start());
    ASSERT_TRUE(RunUntil([] { return theApp.m_bConnected == 1; })) << Narrow(theApp.m_statusText);

    // The quote page from the menu, then again from another page on a symbol.
    ASSERT_TRUE(OpenFromMenu(L"QUOTE.FPG"));
    ASSERT_EQ(theApp.OpenFullPage(L"QUOTE.FPG", L"00005"), 1);
    CKvPDAFullPage* quote = Page(L"QUOTE.FPG");
    ASSERT_NE(quote, nullptr);
    ASSERT_TRUE(RunUntil([&] { return !CellText(quote, L"L133").IsEmpty(); }, 400)) << Narrow(theApp.m_statusText);
    // Live updates arrive and are drawn.
    const CString before = CellText(quote, L"L133");
    for (int i = 0; i < 40 && CellText(quote, L"L133") == before; ++i) {
        m_server->StepMarket();
        Run(3);
    }
    EXPECT_NE(CellText(quote, L"L133"), before);
    // The quote page's extent is its design size on any screen; its gadgets
    // are scaled.
    EXPECT_EQ(quote->m_extent, CSize(240, 248));
    EXPECT_EQ(quote->GetActiveList()->back()->m_rect.right, ScaleX(240));
    Shoot(quote, "quote", 13);
    EXPECT_EQ(quote->m_extent, CSize(240, 248));  // upright again after the two turns
    Screen::Instance().Rotate();
    ASSERT_TRUE(RunUntil([&] { return quote->GetLandscape() == 1; }, 100));
    EXPECT_EQ(quote->m_extent, CSize(320, 168));
    EXPECT_EQ(quote->GetActiveList()->back()->m_rect.bottom, ScaleY(168));
    Screen::Instance().Rotate();
    ASSERT_TRUE(RunUntil([&] { return quote->GetLandscape() == 0; }, 100));

    // A forex pair and an index on the quote page: change and open included.
    for (const wchar_t* symbol : {L"EURUSD", L"HSI", L"13456"}) {
        theApp.OpenFullPage(L"QUOTE.FPG", symbol);
        ASSERT_TRUE(RunUntil([&] { return !CellText(quote, L"L140").IsEmpty() && !CellText(quote, L"L154").IsEmpty(); },
                             400))
            << Narrow(symbol) << " " << Narrow(CellText(quote, L"L140")) << "|" << Narrow(CellText(quote, L"L154"));
    }

    ASSERT_TRUE(OpenFromMenu(L"MARKETD.FPG"));
    CKvPDAFullPage* depth = Page(L"MARKETD.FPG");
    ASSERT_NE(depth, nullptr);
    Shoot(depth, "depth", 28);
    // The contract box: its selection change (as the box sends it) puts the
    // CEI next month on the page.
    auto* depthPage = static_cast<CKvPDAFpgMarketD*>(depth);
    depthPage->m_contracts.SetCurSel(3);
    depth->SendMessage(WM_COMMAND, MAKEWPARAM(1, CBN_SELCHANGE),
                       reinterpret_cast<LPARAM>(depthPage->m_contracts.GetSafeHwnd()));
    EXPECT_EQ(depth->FirstSymbolGadget()->m_symbol, CString(L".HHIC2"));
    ASSERT_TRUE(RunUntil([&] { return Filled(depth) >= 28 && !CellText(depth, L"L133").IsEmpty(); }, 400));
    // A symbol handed to the page is followed while the box keeps its entry.
    ASSERT_EQ(theApp.OpenFullPage(L"MARKETD.FPG", L".HSINF2"), 1);
    EXPECT_EQ(depthPage->m_contracts.GetCurSel(), 3);
    EXPECT_EQ(depth->FirstSymbolGadget()->m_subscribedCode, CString(L".HSINF2"));
    ASSERT_TRUE(RunUntil([&] { return Filled(depth) >= 28 && !CellText(depth, L"L133").IsEmpty(); }, 400));

    ASSERT_TRUE(OpenFromMenu(L"HKEXT.FPG"));
    CKvPDAFullPage* counts = Page(L"HKEXT.FPG");
    ASSERT_NE(counts, nullptr);
    Shoot(counts, "counts", 21);
    // The twenty-day list shows another slice of the same records.
    auto* countPage = static_cast<CKvPDAFpgHKEXT*>(counts);
    const CString today = countPage->m_today[6]->GetText();
    countPage->m_period.SetCurSel(2);
    counts->SendMessage(WM_COMMAND, MAKEWPARAM(1, CBN_SELCHANGE),
                        reinterpret_cast<LPARAM>(countPage->m_period.GetSafeHwnd()));
    EXPECT_EQ(counts->GetActiveList(), &countPage->m_twentyDay);
    ASSERT_TRUE(RunUntil([&] { return Filled(counts) >= 21; }, 400));
    EXPECT_NE(countPage->m_twentyDay[6]->GetText(), today);
    Run(15);
    TestDriver::SaveScreen(GetParam() == 96 ? "fullpage_counts_twenty_96" : "fullpage_counts_twenty_192");

    // The page files of the data folder are in the page menus under their group.
    ASSERT_TRUE(OpenFromMenu(L"FXBOARD.fpg"));
    CKvPDAFullPage* fx = Page(L"FXBOARD.fpg");
    ASSERT_NE(fx, nullptr);
    Shoot(fx, "fxboard", 14);
    ASSERT_TRUE(OpenFromMenu(L"HSIFUT.fpg"));
    CKvPDAFullPage* fut = Page(L"HSIFUT.fpg");
    ASSERT_NE(fut, nullptr);
    Shoot(fut, "hsifut", 12);
}

TEST_P(FullPageE2E, exit_keeps_the_symbols_and_the_next_start_restores_the_pages) {
    ASSERT_TRUE(Start());
    ASSERT_TRUE(RunUntil([] { return theApp.m_bConnected == 1; }));
    ASSERT_EQ(theApp.OpenFullPage(L"QUOTE.FPG", L"00700"), 1);
    ASSERT_EQ(theApp.OpenFullPage(L"FXBOARD.fpg", CString()), 1);
    CKvPDAFullPage* fx = Page(L"FXBOARD.fpg");
    ASSERT_NE(fx, nullptr);
    fx->SetSymbol(L"GBPUSD");
    ASSERT_EQ(theApp.OpenFullPage(L"MARKETD.FPG", CString()), 1);
    // A damaged page file is refused with a message; the program goes on.
    std::string half = Read("HSIFUT.fpg");
    half.resize(half.size() / 2);
    {
        std::ofstream f(m_home + "/BROKEN.fpg", std::ios::binary);
        f << half;
    }
    EXPECT_EQ(theApp.OpenFullPage(L"BROKEN.fpg", CString()), 0);
    EXPECT_NE(theApp.m_statusText.Find(L"BROKEN.fpg"), -1) << Narrow(theApp.m_statusText);
    theApp.OnAppExit();
    Run(2);
    Stop();
    EXPECT_NE(Read("Quote.rec").find("Quote=00700"), std::string::npos) << Read("Quote.rec");
    EXPECT_NE(Read("FXBOARD.rec").find("Fx1=GBPUSD"), std::string::npos) << Read("FXBOARD.rec");
    EXPECT_NE(Read("cache.conf").find("FXBOARD.fpg"), std::string::npos) << Read("cache.conf");

    // A damaged page named in the cache is skipped at start-up.
    std::string cache = Read("cache.conf");
    const std::size_t at = cache.find("[CACHE]");
    ASSERT_NE(at, std::string::npos);
    cache.insert(at + 8, "9=BROKEN.fpg,0\n");
    {
        std::ofstream f(m_home + "/cache.conf", std::ios::binary);
        f << cache;
    }
    // A fresh program: no window, timer or message of the last one is left.
    CKVPDAApp::RecreateForTest();
    TestDriver::Reset();
    RegisterShellResources();
    UseStandInClock();
    ASSERT_TRUE(Start());
    CKvPDAFullPage* quote = Page(L"Quote.fpg");
    ASSERT_NE(quote, nullptr);
    EXPECT_EQ(quote->FirstSymbolGadget()->m_symbol, CString(L"00700"));
    fx = Page(L"FXBOARD.fpg");
    ASSERT_NE(fx, nullptr);
    EXPECT_EQ(fx->FirstSymbolGadget()->m_symbol, CString(L"GBPUSD"));
    EXPECT_NE(Page(L"MarketD.fpg"), nullptr);
    EXPECT_EQ(Page(L"BROKEN.fpg"), nullptr);
    ASSERT_TRUE(RunUntil([] { return theApp.m_bConnected == 1; })) << Narrow(theApp.m_statusText);
    CKvPDAFullPage* current = dynamic_cast<CKvPDAFullPage*>(theApp.m_pCurrentPage);
    ASSERT_NE(current, nullptr);
    EXPECT_TRUE(RunUntil([&] { return Filled(current) >= 5; }, 400)) << Narrow(current->GetPageName());
}

// A count list's title row in Chinese, from a cold start in each Chinese
// language: the day's list cuts every row to its span, the title row too, and
// the title fits it, so each list shows the title whole.
TEST_P(FullPageE2E, a_chinese_count_list_title_shows_whole_in_every_list) {
    struct Case {
        int language;
        const wchar_t* whole;
        const char* png;
    } cases[] = {
        {0, L"00005 明珠銀行 頭牌經紀次數", "tc"},
        {2, L"00005 明珠银行 头牌经纪次数", "sc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.png);
        if (c.language == 2) {
            // A fresh data folder for the second cold start.
            Stop();
            CKVPDAApp::RecreateForTest();
            TestDriver::Reset();
            RegisterShellResources();
            UseStandInClock();
            std::error_code ec;
            std::filesystem::remove_all(m_home, ec);
            std::filesystem::create_directories(m_home);
            SetProfileAppKey(L"KVPPC");
            for (const wchar_t* key : {L"Server1", L"Server2", L"Server3"})
                WriteProfileString(L"General", key, LoopbackAddress(m_server->Port()));
            WriteProfileString(L"General", L"Password", L"12345678");
        }
        WriteProfileInt(L"General", L"Language", c.language);
        ASSERT_TRUE(Start());
        ASSERT_EQ(theApp.m_settings.m_nLanguage, c.language);
        ASSERT_TRUE(RunUntil([] { return theApp.m_bConnected == 1; })) << Narrow(theApp.m_statusText);
        ASSERT_EQ(theApp.OpenFullPage(L"HKEXT.FPG", CString()), 1);
        auto* counts = dynamic_cast<CKvPDAFpgHKEXT*>(Page(L"HKEXT.FPG"));
        ASSERT_NE(counts, nullptr);
        CGadgetObj* title = counts->m_today[1];
        ASSERT_EQ(static_cast<CGadgetItemObj*>(title)->m_fieldCode, CString(L"+0"));
        ASSERT_TRUE(RunUntil([&] { return !title->GetText().IsEmpty(); }, 400)) << Narrow(theApp.m_statusText);
        EXPECT_EQ(title->GetText(), CString(c.whole));
        counts->m_period.SetCurSel(1);
        counts->SendMessage(WM_COMMAND, MAKEWPARAM(1, CBN_SELCHANGE),
                            reinterpret_cast<LPARAM>(counts->m_period.GetSafeHwnd()));
        ASSERT_EQ(counts->GetActiveList(), &counts->m_fiveDay);
        title = counts->m_fiveDay[1];
        ASSERT_TRUE(RunUntil([&] { return !title->GetText().IsEmpty(); }, 400)) << Narrow(theApp.m_statusText);
        EXPECT_EQ(title->GetText(), CString(c.whole));
        // Turned, so the page's whole width is on the screen.
        Screen::Instance().Rotate();
        ASSERT_TRUE(RunUntil([&] { return counts->GetLandscape() == 1; }, 100));
        EXPECT_EQ(counts->m_fiveDay[1]->GetText(), CString(c.whole));
        Run(15);
        char name[80];
        std::snprintf(name, sizeof name, "fullpage_counts_title_%d_%s", GetParam(), c.png);
        TestDriver::SaveScreen(name);
        Screen::Instance().Rotate();
        ASSERT_TRUE(RunUntil([&] { return counts->GetLandscape() == 0; }, 100));
    }
}

// Page files a hostile author may write open in the whole program, take the
// stand-in's reply and values, and close: boxes that follow the key they
// share, a 40-level tree of two followers each and 1,000 and 3,000 cells of
// one field.
// Each file is also left in the build folder, to be tried with the program.
TEST_P(FullPageE2E, hostile_follow_keys_and_thousands_of_cells_open_take_values_and_close) {
    if (GetParam() != 96) GTEST_SKIP() << "one screen is enough";
    struct Case {
        const wchar_t* name;
        std::string bytes;
        int cells;
    } cases[] = {
        {L"CYCLE.fpg", FollowCyclePageFile(), 1},
        {L"TREE.fpg", FollowTreePageFile(40), 2},
        {L"CELLS1000.fpg", CellsPageFile(1000), 1000},
        {L"CELLS3000.fpg", CellsPageFile(3000), 3000},
    };
    std::string dir = ".";
    if (const char* b = std::getenv("KVPDA_BINARY_DIR"); b && *b) dir = b;
    for (const Case& c : cases) {
        const std::string file = Narrow(CString(c.name));
        std::ofstream(m_home + "/" + file, std::ios::binary) << c.bytes;
        std::ofstream(dir + "/fullpage_hostile_" + file, std::ios::binary) << c.bytes;
    }
    ASSERT_TRUE(Start());
    ASSERT_TRUE(RunUntil([] { return theApp.m_bConnected == 1; })) << Narrow(theApp.m_statusText);
    for (const Case& c : cases) {
        SCOPED_TRACE(Narrow(CString(c.name)));
        ASSERT_EQ(theApp.OpenFullPage(c.name, CString()), 1);
        CKvPDAFullPage* page = Page(c.name);
        ASSERT_NE(page, nullptr);
        ASSERT_TRUE(RunUntil([&] { return Filled(page) == c.cells; }, 400))
            << Filled(page) << " filled; " << Narrow(theApp.m_statusText);
        // Live values go on reaching every cell.
        const CString before = CellText(page, L"L133");
        for (int i = 0; i < 60 && CellText(page, L"L133") == before; ++i) {
            m_server->StepMarket();
            Run(3);
        }
        EXPECT_NE(CellText(page, L"L133"), before);
        for (CGadgetObj* g : *page->GetActiveList()) {
            if (g->GetKind() == GADGET_ITEM) {
                ASSERT_EQ(g->GetText(), CellText(page, L"L133"));
            }
        }
        Run(15);
        const std::string file = Narrow(CString(c.name));
        TestDriver::SaveScreen(("fullpage_hostile_" + file.substr(0, file.find('.'))).c_str());
    }
    Stop();
}

INSTANTIATE_TEST_SUITE_P(Dpi, FullPageE2E, ::testing::Values(96, 192));
