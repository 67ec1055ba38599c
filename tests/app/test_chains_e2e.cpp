// The futures, option, rank and symbol search pages in the whole program
// against the stand-in quote server over loopback, headless: each page
// filled from the server, its gestures, its files at exit and from
// "cache.conf" at the next start, rank and symbol files that arrive after
// the page opened or change during the session, and screens of every page
// in both orientations and three languages.
#include "AppFixture.h"

#include "pages/KvPDAFuturesPage.h"
#include "pages/KvPDAOptionPage.h"
#include "pages/KvPDARankPage.h"
#include "net/Session.h"
#include "pages/KvPDASearch.h"
#include "platform/Registry.h"
#include "platform/TextHelpers.h"
#include "platform/Time.h"
#include "store/SecurityStore.h"
#include "platform/ui/ListBox.h"
#include "platform/ui/Menu.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TestDriver.h"
#include "res/ChainDialogs.h"
#include "res/ConvTables.h"
#include "res/ShellResources.h"
#include "tests/GridDrag.h"

#include <filesystem>
#include <functional>
#include <fstream>

namespace {

class ChainsE2E : public StandInAppTest {
protected:
    template <typename T>
    T* Current() {
        return dynamic_cast<T*>(theApp.m_pCurrentPage);
    }
    template <typename T>
    T* Named(const wchar_t* name) {
        CPageEntry* e = theApp.FindPageEntry(CString(name));
        return e ? dynamic_cast<T*>(e->m_pPage) : nullptr;
    }
    bool Connect() {
        StartServer(Options());
        Provision(Address());
        if (!Start()) return false;
        return RunUntil([] { return theApp.m_bConnected == 1; });
    }
    void Idle(int steps) { RunUntil([] { return false; }, steps); }
    // The search page reads the symbol menu when it opens: the logon's
    // downloads are waited for first.
    bool SymbolMenuArrived() {
        return RunUntil([this] {
            return !ReadData("kvsymbols.menu").empty() && theApp.GetSession() &&
                   theApp.GetSession()->GetFilesInTransfer().empty();
        });
    }
    // Portrait and landscape in English, Traditional and Simplified Chinese;
    // ready() tells when the page shows its values again after a relabel.
    void Shots(const std::string& stem, const std::function<bool()>& ready) {
        const struct { int language; const char* tag; } langs[] = {{1, "en"}, {0, "tc"}, {2, "sc"}};
        for (auto& l : langs) {
            theApp.SetLanguage(l.language);
            EXPECT_TRUE(RunUntil(ready, 400)) << stem << " " << l.tag;
            Idle(15);
            TestDriver::SaveScreen((stem + "_" + l.tag + "_portrait").c_str());
            Screen::Instance().Rotate();
            Idle(15);
            EXPECT_TRUE(RunUntil(ready, 400)) << stem << " " << l.tag << " landscape";
            TestDriver::SaveScreen((stem + "_" + l.tag + "_landscape").c_str());
            Screen::Instance().Rotate();
            Idle(15);
        }
        theApp.SetLanguage(1);
        Idle(5);
    }
};

CString CellText(CKVGrid* grid, int column, int row) {
    if (!grid || row >= grid->GetRowCount() || column >= grid->GetColumnCount()) return CString();
    return grid->GetCell(column, row)->GetText();
}

}  // namespace

TEST_F(ChainsE2E, futures_chain_of_a_root_fills_month_after_month_skipping_the_gaps) {
    ASSERT_TRUE(Connect());
    ASSERT_EQ(theApp.OpenFuturesPage(L"", L"HSI"), 1);
    auto* page = Current<CKvPDAFuturesPage>();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->GetPageName(), L"Futures0");
    // December 2026: Z6, F7, G7, then the quarter months to U9 (J7, K7 and
    // the other months between are skipped); eight misses after U9 end it.
    ASSERT_TRUE(RunUntil([&] {
        return page->GetContracts().size() == 14 && page->GetNextContract().IsEmpty() &&
               !CellText(page->GetGrid(), 1, 13).IsEmpty();
    })) << page->GetContracts().size();
    const std::vector<CString>& c = page->GetContracts();
    EXPECT_EQ(c[0], L"HSIZ6");
    EXPECT_EQ(c[2], L"HSIG7");
    EXPECT_EQ(c[3], L"HSIH7");
    EXPECT_EQ(c[13], L"HSIU9");
    EXPECT_FALSE(page->GetTotalVolume().IsEmpty());
    EXPECT_NE(page->GetTotalOpenInterest(), L"0");
    EXPECT_FALSE(page->GetContractName().IsEmpty());
    // "Open" (column 7) comes from the open the contracts carry.
    EXPECT_FALSE(CellText(page->GetGrid(), 7, 0).IsEmpty());
    Shots("chains_futures", [&] {
        return page->GetContracts().size() == 14 && !CellText(page->GetGrid(), 1, 0).IsEmpty() &&
               !CellText(page->GetGrid(), 1, 13).IsEmpty();
    });

    // A new root typed into the box: the CEI futures, with their own gaps.
    page->GetEdit().SetFocus();
    page->GetEdit().SetWindowText(L"");
    TestDriver::Type(L"hhi");
    TestDriver::Key(VK_RETURN);
    ASSERT_TRUE(RunUntil([&] { return page->GetContracts().size() == 6 && page->GetNextContract().IsEmpty(); }))
        << page->GetContracts().size();
    EXPECT_EQ(page->GetContracts()[5], L"HHIU7");

    // A root the server does not know: eight misses and an empty chain.
    page->SetSymbol(L"XYZ");
    page->StartData();
    ASSERT_TRUE(RunUntil([&] { return page->GetNextContract().IsEmpty() && page->GetMissCount() == 7; }));
    EXPECT_TRUE(page->GetContracts().empty());
}

// A new chain writes its root and has the page menus built again: the
// Futures submenu names the root at once, and its item opens the page.
TEST_F(ChainsE2E, a_chain_typed_into_a_futures_page_shows_its_root_in_the_page_menus_at_once) {
    ASSERT_TRUE(Connect());
    TextLog::Enable(true);
    ASSERT_EQ(theApp.OpenFuturesPage(L"Futures2", L""), 1);
    auto* page = Current<CKvPDAFuturesPage>();
    ASSERT_NE(page, nullptr);
    page->GetEdit().SetFocus();
    TestDriver::Type(L"hhi");
    TestDriver::Key(VK_RETURN);
    ASSERT_TRUE(RunUntil([&] { return page->GetContracts().size() == 6 && page->GetNextContract().IsEmpty(); }));
    // Another page in front, then the function menu: Futures, then "HHI".
    ASSERT_EQ(theApp.OpenRankPage(L"Rank1"), 1);
    auto tapInMenu = [](const CString& text) {
        HWND menu = GetTrackedMenuWindow();
        CRect wr;
        if (!menu || !::GetWindowRect(menu, &wr)) return false;
        const auto& entries = TextLog::Entries();
        for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
            if (!it->onScreen || it->text != text || !wr.PtInRect(it->rect.CenterPoint())) continue;
            TestDriver::Tap(it->rect.CenterPoint());
            return true;
        }
        return false;
    };
    bool found = false;
    TestDriver::WhenModal([&](CWnd*) {
        EXPECT_TRUE(tapInMenu(L"Futures"));
        TestDriver::Pump();
        TestDriver::SaveScreen("chains_futures_menu_root");
        found = tapInMenu(L"HHI");
        if (!found) {
            TestDriver::Key(VK_ESCAPE);
            TestDriver::Key(VK_ESCAPE);
        }
    });
    theApp.m_pMainWnd->SendMessage(WM_COMMAND, 32771, 0);
    TestDriver::Pump();
    ASSERT_TRUE(found);
    EXPECT_EQ(theApp.m_pCurrentPage, page);
}

TEST_F(ChainsE2E, option_series_fill_and_plus_and_minus_reach_the_neighbouring_months) {
    TestDriver::RecordDrawnTexts();
    ASSERT_TRUE(Connect());
    ASSERT_EQ(theApp.OpenOptionPage(L"", L"HSIOZ6"), 1);
    auto* page = Current<CKvPDAOptionPage>();
    ASSERT_NE(page, nullptr);
    auto filled = [&] {
        return !CellText(page->GetGrid(), 0, 0).IsEmpty() && !CellText(page->GetGrid(), 1, 23).IsEmpty() &&
               !page->GetOptionName().IsEmpty();
    };
    ASSERT_TRUE(RunUntil(filled));
    EXPECT_EQ(page->GetGrid()->GetRowCount(), 24);
    EXPECT_EQ(CellText(page->GetGrid(), 0, 0), L"21400C");
    EXPECT_EQ(CellText(page->GetGrid(), 0, 23), L"22500P");
    EXPECT_NE(CellText(page->GetGrid(), 3, 0).Find(L'('), -1);  // bid with its volume
    // Holding a row shows its details.
    Idle(5);
    CPoint pt = page->GetGrid()->GetCellRect(1, 2).CenterPoint();
    page->GetGrid()->ClientToScreen(&pt);
    TestDriver::Down(pt);
    Idle(2);
    EXPECT_TRUE(page->GetDetail().IsWindowVisible());
    TestDriver::SaveScreen("chains_option_detail");
    TestDriver::Up(pt);
    Shots("chains_option", filled);

    TestDriver::TapText(L"+");
    EXPECT_EQ(page->GetSymbolText(), L"HSIOF7");
    ASSERT_TRUE(RunUntil(filled));
    TestDriver::TapText(L"-");
    TestDriver::TapText(L"-");
    EXPECT_EQ(page->GetSymbolText(), L"HSIOX6");
    ASSERT_TRUE(RunUntil(filled));

    // A class the server refuses: the status line says so.
    page->SetSymbol(L"HSIOZ2");
    page->StartData();
    EXPECT_TRUE(RunUntil([] { return theApp.m_statusText.Find(L"Symbol (HSIOZ2) is not found.") >= 0; }))
        << theApp.m_statusText.GetString();
}

TEST_F(ChainsE2E, rank_pages_fill_from_files_that_arrive_after_they_opened_and_follow_the_market) {
    StartServer(Options());
    Provision(Address());
    ASSERT_TRUE(Start());
    // Opened before the logon: no rank files yet.
    ASSERT_EQ(theApp.OpenRankPage(L"Rank1"), 1);
    auto* rank = Current<CKvPDARankPage>();
    ASSERT_NE(rank, nullptr);
    EXPECT_EQ(rank->GetEntryCount(), 0u);
    auto filled = [&] { return rank->GetGrid() && !CellText(rank->GetGrid(), 1, 0).IsEmpty() && !CellText(rank->GetGrid(), 4, 6).IsEmpty(); };
    ASSERT_TRUE(RunUntil(filled)) << rank->GetEntryCount();
    EXPECT_EQ(rank->GetEntryCount(), 3u);
    EXPECT_EQ(rank->GetGrid()->GetColumnTitle(1), L"Code");
    CString first = CellText(rank->GetGrid(), 1, 0);
    // The market moves and the ranking with it.
    std::vector<CString> before;
    for (int r = 0; r < 8; ++r) before.push_back(CellText(rank->GetGrid(), 3, r));
    bool changed = false;
    for (int i = 0; i < 40 && !changed; ++i) {
        m_server->StepMarket();
        Idle(2);
        for (int r = 0; r < 8; ++r) changed = changed || CellText(rank->GetGrid(), 3, r) != before[static_cast<size_t>(r)];
    }
    EXPECT_TRUE(changed);
    Shots("chains_rank", filled);

    // The second sheet through the combo.
    rank->GetSheetCombo().SetCurSel(1);
    rank->SendMessage(WM_COMMAND, MAKEWPARAM(1, CBN_SELCHANGE), 0);
    ASSERT_TRUE(RunUntil(filled));
    EXPECT_EQ(rank->GetGrid()->GetColumnTitle(4), L"Volume");

    // The other rank menus came unasked with the reference files: their
    // pages read them and show the sheets that "Main.rk" had fetched, the
    // warrant sheet among them.
    const struct { const wchar_t* page; const wchar_t* sheet; const char* shot; } others[] = {
        {L"Rank2", L"SGX Volume", "chains_rank2_en_portrait"},
        {L"Rank3", L"My Gainers", "chains_rank3_en_portrait"},
        {L"Rank4", L"Warrant Volume", "chains_rank4_en_portrait"}};
    for (const auto& o : others) {
        SCOPED_TRACE(CString(o.page).GetString());
        ASSERT_EQ(theApp.OpenRankPage(o.page), 1);
        auto* other = Current<CKvPDARankPage>();
        ASSERT_NE(other, nullptr);
        ASSERT_TRUE(RunUntil([&] { return other->GetGrid() && !CellText(other->GetGrid(), 1, 1).IsEmpty(); }));
        ASSERT_EQ(other->GetEntryCount(), 1u);
        CString shown;
        other->GetSheetCombo().GetLBText(0, shown);
        EXPECT_EQ(shown, o.sheet);
        TestDriver::SaveScreen(o.shot);
    }
    // In the server's log: "Main.rk" and the three sheets it names, each once.
    std::vector<std::string> rankQueries;
    for (const std::string& line : m_server->Received()) {
        std::size_t at = line.find("RFVkvppc\\");
        if (at != std::string::npos) rankQueries.push_back(line.substr(at + 9));
    }
    EXPECT_EQ(rankQueries, (std::vector<std::string>{"Main.rk", "TopGain.rk", "TopVol.rk", "TopWt.rk"}));
}

// A user's first run in each language: every rank page of the demo fills,
// its sheet named in that language, its titles and values drawn.
class RankColdStart : public ChainsE2E, public ::testing::WithParamInterface<int> {};

TEST_P(RankColdStart, every_rank_page_of_the_demo_fills) {
    const int language = GetParam();
    const char* const tags[3] = {"tc", "en", "sc"};
    StartServer(Options());
    Provision(Address());
    WriteProfileInt(L"General", L"Language", language);
    ASSERT_TRUE(Start());
    ASSERT_TRUE(RunUntil([] { return theApp.m_bConnected == 1; }));
    auto name = [&](const wchar_t* english, const wchar_t* big5) {
        return language == 1 ? CString(english) : language == 2 ? ConvertBig5ToGb(big5) : CString(big5);
    };
    const struct { const wchar_t* page; const char* tag; CString sheet; CString lastTitle; } pages[] = {
        {L"Rank1", "rank1", name(L"Top Gainers", L"升幅榜"), name(L"Chg%", L"升跌%")},
        {L"Rank2", "rank2", name(L"SGX Volume", L"新交所成交量榜"), name(L"Volume", L"成交量")},
        {L"Rank3", "rank3", name(L"My Gainers", L"自選升幅榜"), name(L"Chg%", L"升跌%")},
        {L"Rank4", "rank4", name(L"Warrant Volume", L"認股證成交量榜"), name(L"Volume", L"成交量")},
    };
    for (const auto& p : pages) {
        SCOPED_TRACE(CString(p.page).GetString());
        ASSERT_EQ(theApp.OpenRankPage(p.page), 1);
        auto* rank = Current<CKvPDARankPage>();
        ASSERT_NE(rank, nullptr);
        ASSERT_TRUE(RunUntil([&] {
            CKVGrid* g = rank->GetGrid();
            return g && !CellText(g, 1, 1).IsEmpty() && !CellText(g, 2, 1).IsEmpty() && !CellText(g, 4, 1).IsEmpty();
        }));
        CString shown;
        rank->GetSheetCombo().GetLBText(rank->GetSheetCombo().GetCurSel(), shown);
        EXPECT_TRUE(shown == p.sheet) << shown.GetString();
        EXPECT_TRUE(rank->GetGrid()->GetColumnTitle(4) == p.lastTitle);
        Idle(10);
        TestDriver::SaveScreen(("rank_cold_" + std::string(tags[language]) + "_" + p.tag).c_str());
    }
}

INSTANTIATE_TEST_SUITE_P(Languages, RankColdStart, ::testing::Values(1, 0, 2));

// "Main.rk" read by its sections: a count far beyond them, a gap, a
// section without a file and one out of order ask for what is named, in
// section order.
TEST_F(ChainsE2E, only_the_sheets_named_in_the_main_rank_menu_are_asked_for_in_section_order) {
    std::string data = m_home + "/server-data";
    std::filesystem::copy(StandInDataDir(), data, std::filesystem::copy_options::recursive);
    std::ofstream(data + "/kvppc/Main.rk", std::ios::binary)
        << "[GENERAL]\nNUMRANK=2000000000\n[RANK7]\nFILE=TopVol.rk\n[RANK0]\nFILE=TopWt.rk\n[RANK3]\nENAME=none\n"
           "[RANK4]\nFILE=\n[RANK12]\nFILE=TopGain.rk\n";
    StartServer(StandInOptions(data));
    Provision(Address());
    ASSERT_TRUE(Start());
    ASSERT_TRUE(RunUntil([&] {
        return !ReadData("TopGain.rk").empty() && !ReadData("TopVol.rk").empty() && !ReadData("TopWt.rk").empty() &&
               !ReadData("MainSGX.rk").empty();
    }));
    Idle(10);
    std::vector<std::string> rankQueries;
    for (const std::string& line : m_server->Received()) {
        std::size_t at = line.find("RFVkvppc\\");
        if (at != std::string::npos) rankQueries.push_back(line.substr(at + 9));
    }
    EXPECT_EQ(rankQueries, (std::vector<std::string>{"Main.rk", "TopWt.rk", "TopVol.rk", "TopGain.rk"}));
}

// A server whose rank menu names the user's settings files among its
// sheets, and has newer files of those names to send: none of them is
// replaced, the status line names each refused name, the real sheets
// arrive and the rank page fills; the settings still log on next time.
TEST_F(ChainsE2E, a_rank_menu_naming_the_users_files_replaces_none_of_them) {
    std::string data = m_home + "/server-data";
    std::filesystem::copy(StandInDataDir(), data, std::filesystem::copy_options::recursive);
    const char* users[] = {"kvpda-registry.txt", "Monitor1.mon", "ticker.conf"};
    std::string menu = "[GENERAL]\nNUMRANK=6\n";
    const char* sheets[] = {"TopGain.rk", users[0], users[1], users[2], "TopVol.rk", "TopWt.rk"};
    for (int i = 0; i < 6; ++i)
        menu += "[RANK" + std::to_string(i) + "]\nFILE=" + sheets[i] + "\nENAME=Sheet " + std::to_string(i) +
                "\nCNAME=Sheet\nMASK=*\nSYMCOL=1\nPAGE=QUOTE.FPG\n";
    std::ofstream(data + "/kvppc/Main.rk", std::ios::binary) << menu;
    for (const char* n : users) std::ofstream(data + "/kvppc/" + n, std::ios::binary) << "[SERVER]\nBYTES=1\n";
    CServerOptions o = StandInOptions(data);
    o.fileTime = 2000000000;  // newer than any file of the client's
    StartServer(o);
    Provision(Address());
    const std::string monitor = "[General]\nColNumber=1\n[Field]\nFIELD0=0,50\n";
    const std::string ticker = "[Record]\nHSI=133,140,148\n";
    WriteData("Monitor1.mon", monitor);
    WriteData("ticker.conf", ticker);
    ASSERT_TRUE(Start());
    ASSERT_TRUE(RunUntil([] { return theApp.m_bConnected == 1; }));
    ASSERT_EQ(theApp.OpenRankPage(L"Rank1"), 1);
    auto* rank = Current<CKvPDARankPage>();
    ASSERT_NE(rank, nullptr);
    // Each refused name is said once, in a text of its own.
    const CString prefix = L"Refused file name from server: ";
    std::vector<CString> refused;
    auto watch = [&] {
        for (std::size_t at = theApp.m_statusText.str().find(prefix.str()); at != std::wstring::npos;
             at = theApp.m_statusText.str().find(prefix.str(), at + 1)) {
            // Up to the next status text, joined with two blanks.
            CString shown = theApp.m_statusText.Mid(static_cast<int>(at + prefix.str().size()));
            if (const int end = shown.Find(L"  "); end >= 0) shown = shown.Left(end);
            if (std::find(refused.begin(), refused.end(), shown) == refused.end()) refused.push_back(shown);
        }
    };
    ASSERT_TRUE(RunUntil([&] {
        watch();
        return rank->GetGrid() && !CellText(rank->GetGrid(), 1, 0).IsEmpty() && !ReadData("TopVol.rk").empty() &&
               !ReadData("TopWt.rk").empty() && !ReadData("MainWt.rk").empty();
    }));
    RunUntil([&] { watch(); return false; }, 125);  // ten seconds more
    std::ifstream served(data + "/kvppc/TopGain.rk", std::ios::binary);
    EXPECT_EQ(ReadData("TopGain.rk"), std::string(std::istreambuf_iterator<char>(served), {}));
    EXPECT_EQ(ReadData("Monitor1.mon"), monitor);
    EXPECT_EQ(ReadData("ticker.conf"), ticker);
    const std::string registry = ReadData("kvpda-registry.txt");
    EXPECT_EQ(registry.find("[SERVER]"), std::string::npos) << registry;
    for (const char* n : users) EXPECT_TRUE(ReadData((std::string(n) + "~").c_str()).empty()) << n;
    EXPECT_EQ(refused, (std::vector<CString>{L"kvppc\\kvpda-registry.txt", L"kvppc\\Monitor1.mon", L"kvppc\\ticker.conf"}));
    // The settings are all there: the next run logs on with them.
    Stop();
    EXPECT_EQ(GetProfileString(L"General", L"Server1"), Address());
    EXPECT_EQ(GetProfileInt(L"General", L"Language", 0), 1u);
    Renew();
    ASSERT_TRUE(Start());
    EXPECT_TRUE(RunUntil([] { return theApp.m_bConnected == 1; })) << theApp.m_statusText.GetString();
}

TEST_F(ChainsE2E, a_rank_sheet_changed_on_the_server_is_read_again_when_it_arrives) {
    // The server's files in a folder of this test, dated as they are.
    std::string data = m_home + "/server-data";
    std::filesystem::copy(StandInDataDir(), data, std::filesystem::copy_options::recursive);
    CServerOptions o = StandInOptions(data);
    o.fileTime = -1;
    StartServer(o);
    Provision(Address());
    ASSERT_TRUE(Start());
    ASSERT_TRUE(RunUntil([] { return theApp.m_bConnected == 1; }));
    ASSERT_EQ(theApp.OpenRankPage(L"Rank1"), 1);
    auto* rank = Current<CKvPDARankPage>();
    ASSERT_TRUE(RunUntil([&] { return rank->GetGrid() && !CellText(rank->GetGrid(), 1, 0).IsEmpty(); }));
    EXPECT_EQ(rank->GetGrid()->GetColumnTitle(1), L"Code");
    // The server's sheet changes; the next logon fetches it.
    {
        std::string path = data + "/kvppc/TopGain.rk";
        std::ifstream in(path, std::ios::binary);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        text.replace(text.find("TITLE=Code,Name"), 15, "TITLE=Stock,Name");
        std::ofstream(path, std::ios::binary) << text;
        std::filesystem::last_write_time(path, std::filesystem::file_time_type::clock::now() + std::chrono::hours(1));
    }
    m_server.reset();
    ASSERT_TRUE(RunUntil([] { return theApp.m_bConnected == 0; }, 300));
    o.port = m_port;
    StartServer(o);
    ASSERT_TRUE(RunUntil([&] {
        return theApp.m_bConnected == 1 && rank->GetGrid() && rank->GetGrid()->GetColumnTitle(1) == L"Stock" &&
               !CellText(rank->GetGrid(), 1, 0).IsEmpty();
    })) << rank->GetGrid()->GetColumnTitle(1).GetString();
}

TEST_F(ChainsE2E, symbol_search_finds_by_market_sector_code_and_name_and_opens_a_futures_root) {
    TestDriver::RecordDrawnTexts();
    ASSERT_TRUE(Connect());
    ASSERT_TRUE(SymbolMenuArrived());
    ASSERT_EQ(theApp.OpenSearchPage(), 1);
    auto* search = Current<CKvPDASearch>();
    ASSERT_NE(search, nullptr);
    EXPECT_EQ(search->SelectedMarketKey(), L"HKSE");
    auto listed = [&] { return search->GetGrid() && search->GetGrid()->GetRowCount() > 0; };
    ASSERT_TRUE(RunUntil(listed));
    EXPECT_EQ(search->GetGrid()->GetRowCount(), 8);  // "ALL" of HKSE
    // Name contains, in Traditional Chinese.
    theApp.SetLanguage(0);
    search->GetTypeCombo().SetCurSel(2);
    search->GetInput().SetWindowText(L"銀行");
    TestDriver::TapText(L"Go");
    ASSERT_EQ(search->GetGrid()->GetRowCount(), 1);
    EXPECT_EQ(CellText(search->GetGrid(), 0, 0), L"00005");
    EXPECT_EQ(CellText(search->GetGrid(), 1, 0), L"明珠銀行");
    theApp.SetLanguage(1);
    search->GetInput().SetWindowText(L"");
    search->GetTypeCombo().SetCurSel(0);
    TestDriver::TapText(L"Go");
    Shots("chains_search", listed);

    // The futures market: its sector lists the roots.
    int hkfe = -1;
    for (int i = 0; i < search->GetMarketCombo().GetCount(); ++i) {
        CString t;
        search->GetMarketCombo().GetLBText(i, t);
        if (t == L"HK Futures") hkfe = i;
    }
    ASSERT_GE(hkfe, 0);
    search->GetMarketCombo().SetCurSel(hkfe);
    search->SendMessage(WM_COMMAND, MAKEWPARAM(1, CBN_SELCHANGE), 0);
    ASSERT_TRUE(RunUntil([&] { return search->GetSectorCombo().GetCount() == 4 && listed(); }));
    search->GetSectorCombo().SetCurSel(1);  // FUTURE
    search->SendMessage(WM_COMMAND, MAKEWPARAM(2, CBN_SELCHANGE), 0);
    ASSERT_EQ(search->GetGrid()->GetRowCount(), 2);
    EXPECT_EQ(CellText(search->GetGrid(), 0, 1), L"HSI");
    Idle(3);
    CPoint pt = search->GetGrid()->GetCellRect(0, 1).CenterPoint();
    search->GetGrid()->ClientToScreen(&pt);
    TestDriver::DoubleTap(pt);
    auto* futures = Current<CKvPDAFuturesPage>();
    ASSERT_NE(futures, nullptr);
    EXPECT_EQ(futures->GetRoot(), L"HSI");
    ASSERT_TRUE(RunUntil([&] { return futures->GetContracts().size() == 14 && futures->GetNextContract().IsEmpty(); }));
    EXPECT_EQ(search->SelectedMarketKey(), L"HKFE");
}

// Markets keyed like the endings of the user's page files: the symbol menu
// of a server of this test adds "OPT" and "FUT", whose files are
// "kvsymbols.opt" and "kvsymbols.fut". Picked on the search page, each
// arrives in the data folder with the server's bytes, no name is refused,
// and the OPT market lists its symbols.
TEST_F(ChainsE2E, markets_keyed_opt_and_fut_get_their_symbol_files_and_list_them) {
    std::string data = m_home + "/server-data";
    std::filesystem::copy(StandInDataDir(), data, std::filesystem::copy_options::recursive);
    // Big5 names: 期權 (options), 指數期貨 (index futures), 認購 (calls),
    // 認沽 (puts), 恆指認購期權, 恆指認沽期權, 恆指期貨, 國企期指.
    std::ofstream(data + "/kvsymbols.menu", std::ios::binary | std::ios::app)
        << "[main]\n"
           "OPT=HK Options,\xB4\xC1\xC5\x76\n"
           "FUT=Index Futures,\xAB\xFC\xBC\xC6\xB4\xC1\xB3\x66\n"
           "[OPT]\n"
           "CALL=Calls,\xBB\x7B\xC1\xCA,QUOTE.FPG\n"
           "PUT=Puts,\xBB\x7B\xAA\x66,QUOTE.FPG\n"
           "[FUT]\n"
           "INDEX=Index Futures,\xAB\xFC\xBC\xC6\xB4\xC1\xB3\x66,FUTURE\n";
    const std::string options =
        "[CALL]\n"
        "HSI22000L6=HSI 22000 CALL DEC,\xAB\xED\xAB\xFC\xBB\x7B\xC1\xCA\xB4\xC1\xC5\x76 22000\n"
        "HSI22200L6=HSI 22200 CALL DEC,\xAB\xED\xAB\xFC\xBB\x7B\xC1\xCA\xB4\xC1\xC5\x76 22200\n"
        "[PUT]\n"
        "HSI21800X6=HSI 21800 PUT DEC,\xAB\xED\xAB\xFC\xBB\x7B\xAA\x66\xB4\xC1\xC5\x76 21800\n"
        "HSI22000X6=HSI 22000 PUT DEC,\xAB\xED\xAB\xFC\xBB\x7B\xAA\x66\xB4\xC1\xC5\x76 22000\n";
    const std::string futures =
        "[INDEX]\n"
        "HSI=HSI FUTURES,\xAB\xED\xAB\xFC\xB4\xC1\xB3\x66\n"
        "HHI=CEI FUTURES,\xB0\xEA\xA5\xF8\xB4\xC1\xAB\xFC\n";
    std::ofstream(data + "/kvsymbols.opt", std::ios::binary) << options;
    std::ofstream(data + "/kvsymbols.fut", std::ios::binary) << futures;
    StartServer(StandInOptions(data));
    Provision(Address());
    ASSERT_TRUE(Start());
    ASSERT_TRUE(RunUntil([] { return theApp.m_bConnected == 1; }));
    // Every status text on the way is looked at before it scrolls away.
    bool refused = false;
    auto until = [&](const std::function<bool()>& done, int steps = 3000) {
        return RunUntil(
            [&] {
                refused = refused || theApp.m_statusText.Find(L"Refused file name from server") >= 0;
                return done();
            },
            steps);
    };
    ASSERT_TRUE(until([this] {
        return !ReadData("kvsymbols.menu").empty() && theApp.GetSession() &&
               theApp.GetSession()->GetFilesInTransfer().empty();
    }));
    ASSERT_EQ(theApp.OpenSearchPage(), 1);
    auto* search = Current<CKvPDASearch>();
    ASSERT_NE(search, nullptr);
    auto pick = [&](const wchar_t* shown) {
        for (int i = 0; i < search->GetMarketCombo().GetCount(); ++i) {
            CString t;
            search->GetMarketCombo().GetLBText(i, t);
            if (t != shown) continue;
            search->GetMarketCombo().SetCurSel(i);
            search->SendMessage(WM_COMMAND, MAKEWPARAM(1, CBN_SELCHANGE), 0);
            return true;
        }
        return false;
    };
    // "ALL" and the market's sectors, and its symbols listed.
    auto listed = [&](int sectors, int rows) {
        return search->GetSectorCombo().GetCount() == sectors && search->GetGrid() &&
               search->GetGrid()->GetRowCount() == rows;
    };

    // The first market's listing is in before another is picked.
    ASSERT_TRUE(until([&] { return listed(4, 8); }));
    ASSERT_TRUE(pick(L"Index Futures"));
    EXPECT_EQ(search->SelectedMarketKey(), L"FUT");
    ASSERT_TRUE(until([&] { return ReadData("kvsymbols.fut") == futures && listed(2, 2); }))
        << ReadData("kvsymbols.fut");

    ASSERT_TRUE(pick(L"HK Options"));
    EXPECT_EQ(search->SelectedMarketKey(), L"OPT");
    ASSERT_TRUE(until([&] { return ReadData("kvsymbols.opt") == options && listed(3, 4); }))
        << ReadData("kvsymbols.opt");
    until([] { return false; }, 60);  // five seconds more: no late refusal either
    EXPECT_FALSE(refused);
    EXPECT_EQ(ReadData("kvsymbols.opt"), options);
    EXPECT_EQ(ReadData("kvsymbols.fut"), futures);
    CKVGrid* grid = search->GetGrid();
    const wchar_t* rows[][2] = {{L"HSI21800X6", L"HSI 21800 PUT DEC"},
                                {L"HSI22000L6", L"HSI 22000 CALL DEC"},
                                {L"HSI22000X6", L"HSI 22000 PUT DEC"},
                                {L"HSI22200L6", L"HSI 22200 CALL DEC"}};
    for (int r = 0; r < 4; ++r) {
        EXPECT_EQ(CellText(grid, 0, r), rows[r][0]) << r;
        EXPECT_EQ(CellText(grid, 1, r), rows[r][1]) << r;
    }
    Idle(10);
    TestDriver::SaveScreen("chains_search_opt_market");
}

TEST_F(ChainsE2E, pages_save_their_files_at_exit_and_come_back_from_the_cache) {
    ASSERT_TRUE(Connect());
    ASSERT_EQ(theApp.OpenFuturesPage(L"", L"HHI"), 1);
    ASSERT_EQ(theApp.OpenOptionPage(L"", L"HSIOZ6"), 1);
    ASSERT_EQ(theApp.OpenRankPage(L"Rank1"), 1);
    auto* rank = Named<CKvPDARankPage>(L"Rank1");
    ASSERT_TRUE(SymbolMenuArrived());
    ASSERT_EQ(theApp.OpenSearchPage(), 1);
    auto* search = Current<CKvPDASearch>();
    ASSERT_TRUE(RunUntil([&] { return rank->GetCurrentEntry() && search->GetGrid(); }));
    Stop();
    EXPECT_NE(ReadData("Futures0.fut").find("Symbol=HHI"), std::string::npos);
    EXPECT_NE(ReadData("Option0.opt").find("Symbol=HSIOZ6"), std::string::npos);
    EXPECT_NE(ReadData("Rank1.conf").find("CurrentPage=TopGain.rk"), std::string::npos) << ReadData("Rank1.conf");
    EXPECT_NE(ReadData("Search.conf").find("MARKET=HKSE"), std::string::npos);
    std::string cache = ReadData("cache.conf");
    EXPECT_NE(cache.find("Futures0"), std::string::npos) << cache;
    EXPECT_NE(cache.find("Option0"), std::string::npos) << cache;

    CKVPDAApp::RecreateForTest();
    UseStandInClock();
    ASSERT_TRUE(Start());
    auto* futures = Named<CKvPDAFuturesPage>(L"Futures0");
    auto* option = Named<CKvPDAOptionPage>(L"Option0");
    ASSERT_NE(futures, nullptr);
    ASSERT_NE(option, nullptr);
    EXPECT_NE(Named<CKvPDARankPage>(L"Rank1"), nullptr);
    EXPECT_EQ(futures->GetRoot(), L"HHI");
    EXPECT_EQ(option->GetSymbolText(), L"HSIOZ6");
}

// The user drags a column of a futures page (its best fit turned off from
// the hold menu) and of an option page, then taps a title and adds a field
// in the column dialog: the dragged column keeps its width, also after an
// exit and a new start.
TEST_F(ChainsE2E, a_dragged_width_stays_through_the_column_dialog_and_a_new_start) {
    ASSERT_TRUE(Connect());
    TestDriver::RecordDrawnTexts();
    // Column 1 dragged to 90 pixels, a title tapped and the first available
    // field added at the end of the dialog's list: one column more, column
    // 1 still 90 pixels wide while the values come in. The page's grid is
    // made again on the way, so it is asked for each time.
    auto dragThenAddField = [this](const std::function<CKVGrid*()>& grid, const std::vector<int>& columns,
                                   const std::string& stem) {
        DragColumnTo(*grid(), 1, 90);
        const size_t before = columns.size();
        TestDriver::Advance(1000);
        bool confirmed = false;
        TestDriver::WhenModal([&](CWnd* dlg) {
            static_cast<CListBox*>(dlg->GetDlgItem(IDC_FIELD_AVAILABLE))->SetCurSel(0);
            TestDriver::TapText(L"Add");
            TestDriver::SaveScreen((stem + "_column_dialog").c_str());
            confirmed = TestDriver::TapText(L"OK");
        });
        CRect title;
        grid()->GetHeader().GetItemRect(grid()->ColumnToHeaderItem(2), &title);
        CPoint p = title.CenterPoint();
        grid()->GetHeader().ClientToScreen(&p);
        TestDriver::Tap(p);
        EXPECT_TRUE(confirmed);
        EXPECT_EQ(columns.size(), before + 1);
        EXPECT_EQ(grid()->GetColumnWidth(1), 90);
        EXPECT_TRUE(RunUntil([&] { return !CellText(grid(), 1, 0).IsEmpty(); }));
        Idle(10);
        EXPECT_EQ(grid()->GetColumnWidth(1), 90);
        TestDriver::SaveScreen((stem + "_width_kept").c_str());
        return columns.size();
    };

    ASSERT_EQ(theApp.OpenFuturesPage(L"", L"HSI"), 1);
    auto* futures = Current<CKvPDAFuturesPage>();
    ASSERT_NE(futures, nullptr);
    ASSERT_TRUE(RunUntil([&] { return !CellText(futures->GetGrid(), 1, 0).IsEmpty(); }));
    bool off = false;
    TestDriver::WhenModal([&](CWnd*) { off = TestDriver::TapText(L"Best Fit"); });
    CPoint cell = futures->GetGrid()->GetCellRect(1, 0).CenterPoint();
    futures->GetGrid()->ClientToScreen(&cell);
    TestDriver::Hold(cell);
    ASSERT_TRUE(off);
    ASSERT_EQ(futures->GetBestFitFlag(), 0);
    const size_t futuresColumns =
        dragThenAddField([&] { return futures->GetGrid(); }, futures->GetColumns(), "chains_futures");

    ASSERT_EQ(theApp.OpenOptionPage(L"", L"HSIOZ6"), 1);
    auto* option = Current<CKvPDAOptionPage>();
    ASSERT_NE(option, nullptr);
    ASSERT_TRUE(RunUntil([&] { return !CellText(option->GetGrid(), 1, 0).IsEmpty(); }));
    const size_t optionColumns = dragThenAddField([&] { return option->GetGrid(); }, option->GetColumns(), "chains_option");

    // Exit, and the program and the stand-in start again on the same folder.
    Stop();
    RestartServerAndRenew();
    ASSERT_TRUE(Start());
    ASSERT_TRUE(RunUntil([] { return theApp.m_bConnected == 1; }));
    auto* futuresAgain = Named<CKvPDAFuturesPage>(L"Futures0");
    auto* optionAgain = Named<CKvPDAOptionPage>(L"Option0");
    ASSERT_NE(futuresAgain, nullptr);
    ASSERT_NE(optionAgain, nullptr);
    EXPECT_EQ(futuresAgain->GetColumns().size(), futuresColumns);
    EXPECT_EQ(futuresAgain->GetGrid()->GetColumnWidth(1), 90);
    EXPECT_EQ(optionAgain->GetColumns().size(), optionColumns);
    EXPECT_EQ(optionAgain->GetGrid()->GetColumnWidth(1), 90);
    ASSERT_EQ(theApp.OpenFuturesPage(L"Futures0", L""), 1);
    ASSERT_TRUE(RunUntil([&] { return !CellText(futuresAgain->GetGrid(), 1, 0).IsEmpty(); }));
    Idle(10);
    EXPECT_EQ(futuresAgain->GetGrid()->GetColumnWidth(1), 90);
    TestDriver::SaveScreen("chains_futures_width_after_new_start");
}
