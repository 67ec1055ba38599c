// The monitor, alert and portfolio pages in the whole program against the
// stand-in quote server: symbols typed by tapping and typing, live values,
// columns changed, an alert set and fired, the pages kept across an exit
// and a new start; PNGs of each page in three languages and both
// orientations. Beside them, every list page's and the rank page's file:
// left byte for byte when it is not the page's own, kept by a copy once
// the user changes the page, and the status line telling where it went.
#include "AppFixture.h"
#include "tests/GridDrag.h"

#include "pages/AlertPage.h"
#include "pages/KvPDAFuturesPage.h"
#include "pages/KvPDAOptionPage.h"
#include "pages/KvPDARankPage.h"
#include "pages/MonitorPage.h"
#include "pages/PortfolioPage.h"
#include "pages/RowSubscriber.h"
#include "platform/CodePage.h"
#include "platform/Registry.h"
#include "platform/TextHelpers.h"
#include "platform/ui/Menu.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TestDriver.h"
#include "res/ConvTables.h"
#include "res/ListPageDialogs.h"
#include "res/ShellResources.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {

class ListPagesE2E : public StandInAppTest {
protected:
    void Connect() {
        StartServer(Options());
        Provision(Address());
        ASSERT_TRUE(Start());
        ASSERT_TRUE(RunUntil([] { return theApp.m_bConnected == 1; })) << theApp.m_statusText.GetString();
    }
    // Taps a cell, types into it and presses Enter.
    static void TypeInto(CKVGrid* grid, int column, int row, const CString& text) {
        CRect r = grid->GetCellRect(column, row);
        ASSERT_FALSE(r.IsRectEmpty()) << column << "," << row;
        CPoint p = r.CenterPoint();
        grid->ClientToScreen(&p);
        TestDriver::Tap(p);
        ASSERT_TRUE(grid->IsEditing());
        TestDriver::Type(text);
        TestDriver::Key(VK_RETURN);
        TestDriver::Pump();
    }
    static CString Cell(CKVGrid* grid, int column, int row) { return grid->GetCell(column, row)->GetText(); }
    // Opens (or shows) a monitor page by name, which becomes the current
    // page; null when it did not open.
    static CKvPDAMonitorPage* ShowMonitor(const wchar_t* name) {
        if (theApp.OpenMonitorPage(name, L"") != 1) return nullptr;
        return dynamic_cast<CKvPDAMonitorPage*>(theApp.m_pCurrentPage);
    }
    // The market moves one step and the updates arrive.
    void Step(int ticks = 10) {
        m_server->StepMarket();
        RunUntil([] { return false; }, ticks);
    }
    // The Exit command, then the program ends.
    void Exit() {
        theApp.OnAppExit();
        RunUntil([] { return false; }, 2);
        Stop();
    }
    // The entry dialog on a row (opened by a double tap) filled and confirmed.
    static void EnterPosition(CKVGrid* grid, int row, const wchar_t* symbol, const wchar_t* open, const wchar_t* volume) {
        TestDriver::WhenModal([=](CWnd* dlg) {
            dlg->SetDlgItemText(IDC_PORTFOLIO_SYMBOL, symbol);
            dlg->SetDlgItemText(IDC_PORTFOLIO_OPEN, open);
            dlg->SetDlgItemText(IDC_PORTFOLIO_VOLUME, volume);
            dlg->SendMessage(WM_COMMAND, IDOK, 0);
        });
        CPoint p = grid->GetCellRect(0, row).CenterPoint();
        grid->ClientToScreen(&p);
        TestDriver::DoubleTap(p);
    }
    // Opens a page by its name as the menus do, without a symbol, and lets
    // it take its data.
    CKvPDAPage* ShowPage(const wchar_t* name) {
        const CString n(name);
        int opened = 0;
        if (n == L"Portfolio1") opened = theApp.OpenPortfolioPage();
        else if (n == L"Alert") opened = theApp.OpenAlertPage();
        else if (n.Left(7) == L"Futures") opened = theApp.OpenFuturesPage(n, L"");
        else if (n.Left(6) == L"Option") opened = theApp.OpenOptionPage(n, L"");
        else if (n.Left(4) == L"Rank") opened = theApp.OpenRankPage(n);
        else opened = theApp.OpenMonitorPage(n, L"");
        EXPECT_EQ(opened, 1);
        RunUntil([] { return false; }, 5);
        if (auto* rank = dynamic_cast<CKvPDARankPage*>(theApp.m_pCurrentPage))
            EXPECT_TRUE(RunUntil([&] { return rank->GetGrid() != nullptr; })) << "no sheet";
        return theApp.m_pCurrentPage;
    }
    // After an exit: the stand-in and the program start again on the same
    // data folder.
    void NextRun() {
        m_server.reset();
        StartServer(Options(m_port));
        Renew();
        ASSERT_TRUE(Start());
        ASSERT_TRUE(RunUntil([] { return theApp.m_bConnected == 1; })) << theApp.m_statusText.GetString();
    }
    // Exit, then the program and the stand-in start again.
    void Restart() {
        Stop();
        m_server.reset();
        StartServer(Options(m_port));
        Renew();
        ASSERT_TRUE(Start());
        ASSERT_TRUE(RunUntil([] { return theApp.m_bConnected == 1; })) << theApp.m_statusText.GetString() << " logon "
                                                                       << (theApp.m_pLogon != nullptr);
    }
    void Shots(const std::string& stem) {
        for (int landscape = 0; landscape < 2; ++landscape) {
            for (int language : {1, 0, 2}) {
                theApp.SetLanguage(language);
                RunUntil([] { return false; }, 15);
                TestDriver::SaveScreen((stem + (landscape ? "_landscape" : "_portrait") + "_language" +
                                        std::to_string(language)).c_str());
            }
            Screen::Instance().Rotate();
            TestDriver::Pump();
            RunUntil([] { return false; }, 15);
        }
        theApp.SetLanguage(1);
    }
};

}  // namespace

TEST_F(ListPagesE2E, a_monitor_page_takes_typed_symbols_shows_live_values_and_keeps_its_rows_after_a_new_start) {
    Connect();
    auto* page = ShowMonitor(L"Monitor1");
    ASSERT_NE(page, nullptr);
    CKVGrid* grid = page->GetGrid();
    TypeInto(grid, 0, 0, L"5");
    EXPECT_EQ(page->GetSymbol(0), L"5");
    // Enter moved the edit to the next row: type there at once.
    ASSERT_TRUE(grid->IsEditing());
    TestDriver::Type(L"00700");
    TestDriver::Key(VK_RETURN);
    TestDriver::Pump();
    // An option (its values come through the quote store) and a symbol the server refuses.
    grid->CancelEdit();
    TypeInto(grid, 0, 2, L"HSI22000L6");
    TypeInto(grid, 0, 3, L"NOSUCH");
    // "5" is not a symbol the stand-in knows; 00700 is.
    ASSERT_TRUE(RunUntil([&] { return !Cell(grid, 2, 1).IsEmpty(); })) << theApp.m_statusText.GetString();
    EXPECT_EQ(Cell(grid, 1, 1), L"DRAGON NET");  // the name column
    ASSERT_TRUE(RunUntil([&] { return theApp.m_statusText.Find(L"Symbol (NOSUCH) is not found.") >= 0; }))
        << theApp.m_statusText.GetString();
    EXPECT_TRUE(Cell(grid, 2, 3).IsEmpty());
    ASSERT_TRUE(RunUntil([&] { return !Cell(grid, 2, 2).IsEmpty(); })) << "option last trade";
    // The market moves and the values follow.
    const CString before = Cell(grid, 2, 1);
    for (int i = 0; i < 30 && Cell(grid, 2, 1) == before; ++i) Step();
    EXPECT_NE(Cell(grid, 2, 1), before);
    // Change a symbol: the old price goes at once.
    TypeInto(grid, 0, 1, L"00941");
    grid->CancelEdit();
    EXPECT_EQ(page->GetSymbol(1), L"00941");
    ASSERT_TRUE(RunUntil([&] { return Cell(grid, 1, 1) == L"SOUTH MOBILE"; }));
    // A column picked from the title menu.
    page->SetColumnField(3, 128);
    EXPECT_EQ(page->GetColumnFields()[2], 128);
    grid = page->GetGrid();
    ASSERT_TRUE(RunUntil([&] { return !Cell(grid, 2, 1).IsEmpty(); }));
    Shots("listpages_monitor");

    // Exit and a new start: the page is restored with its rows and columns.
    Restart();
    auto* again = dynamic_cast<CKvPDAMonitorPage*>(theApp.FindPageEntry(L"Monitor1") ? theApp.FindPageEntry(L"Monitor1")->m_pPage : nullptr);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->GetSymbol(1), L"00941");
    EXPECT_EQ(again->GetColumnFields()[2], 128);
    theApp.OpenMonitorPage(L"Monitor1", L"");
    ASSERT_TRUE(RunUntil([&] { return !Cell(again->GetGrid(), 2, 1).IsEmpty(); }));
}

// A hold on a row's symbol opens its box and the menu; Del Row, then Add
// Row the same way, each followed by a tap on another cell: every other
// row keeps its symbol and its values, and the file holds the rows so.
TEST_F(ListPagesE2E, row_commands_picked_on_an_open_symbol_box_leave_every_other_row_its_symbol) {
    Connect();
    auto* page = ShowMonitor(L"Monitor4");
    ASSERT_NE(page, nullptr);
    CKVGrid* grid = page->GetGrid();
    TypeInto(grid, 0, 0, L"00001");
    TypeInto(grid, 0, 1, L"00005");
    TypeInto(grid, 0, 2, L"02800");
    grid->CancelEdit();
    ASSERT_TRUE(RunUntil([&] { return !Cell(grid, 2, 0).IsEmpty() && !Cell(grid, 2, 2).IsEmpty(); }));
    auto at = [&](int column, int row) {
        CPoint p = grid->GetCellRect(column, row).CenterPoint();
        grid->ClientToScreen(&p);
        return p;
    };
    TestDriver::RecordDrawnTexts();
    auto holdAndPick = [&](const wchar_t* command) {
        TestDriver::Advance(1000);
        bool picked = false;
        TestDriver::WhenModal([&](CWnd*) {
            TestDriver::SaveScreen((std::string("listpages_monitor_hold_menu_") + (command[0] == L'D' ? "del" : "add")).c_str());
            picked = TestDriver::TapText(command);
        });
        TestDriver::Hold(at(0, 1));
        EXPECT_TRUE(picked) << CString(command).GetString();
        TestDriver::Advance(1000);
        TestDriver::Tap(at(3, 6));
        RunUntil([] { return false; }, 15);
    };
    holdAndPick(L"Del Row");
    EXPECT_EQ(page->GetSymbol(0), L"00001");
    EXPECT_EQ(page->GetSymbol(1), L"02800");
    EXPECT_EQ(page->GetSymbol(2), L"");
    ASSERT_TRUE(RunUntil([&] { return !Cell(grid, 2, 1).IsEmpty(); }));
    TestDriver::SaveScreen("listpages_monitor_after_del_row");
    holdAndPick(L"Add Row");
    EXPECT_EQ(page->GetSymbol(0), L"00001");
    EXPECT_EQ(page->GetSymbol(1), L"");
    EXPECT_EQ(page->GetSymbol(2), L"02800");
    EXPECT_EQ(Cell(grid, 0, 1), L"");
    ASSERT_TRUE(RunUntil([&] { return !Cell(grid, 2, 2).IsEmpty(); }));
    EXPECT_TRUE(Cell(grid, 2, 1).IsEmpty());
    TestDriver::SaveScreen("listpages_monitor_after_add_row");
    Exit();
    const std::string file = ReadData("Monitor4.mon");
    EXPECT_NE(file.find("ROW0=00001\n"), std::string::npos) << file;
    EXPECT_NE(file.find("ROW2=02800\n"), std::string::npos) << file;
    EXPECT_EQ(file.find("ROW1="), std::string::npos) << file;  // an empty row is not written
    EXPECT_EQ(file.find("00005"), std::string::npos) << file;
}

TEST_F(ListPagesE2E, the_index_and_forex_lists_show_their_names_and_values) {
    for (const char* f : {"Index.mon", "Forex.mon"})
        std::filesystem::copy_file(StandInDataDir() + "/pages/" + f, m_home + "/" + f);
    Connect();
    ASSERT_EQ(theApp.OpenMonitorPage(L"Index", L""), 1);
    auto* index = dynamic_cast<CKvPDAMonitorPage*>(theApp.m_pCurrentPage);
    ASSERT_NE(index, nullptr);
    EXPECT_EQ(index->IsEditable(), 0);
    EXPECT_EQ(index->GetRowCount(), 15);
    EXPECT_EQ(Cell(index->GetGrid(), 0, 0), L"HSI");
    ASSERT_TRUE(RunUntil([&] { return !Cell(index->GetGrid(), 1, 9).IsEmpty(); }));
    EXPECT_EQ(Cell(index->GetGrid(), 1, 0).Find(L','), -1);  // no separators on the index page
    Shots("listpages_index");
    // After the relabelling (the rows let go and are asked for again) and a
    // move of the market, every row shows its last trade again.
    for (int i = 0; i < 3; ++i) Step();
    for (int r = 0; r < 10; ++r) EXPECT_FALSE(Cell(index->GetGrid(), 1, r).IsEmpty()) << r;
    ASSERT_EQ(theApp.OpenMonitorPage(L"Forex", L""), 1);
    auto* forex = dynamic_cast<CKvPDAMonitorPage*>(theApp.m_pCurrentPage);
    ASSERT_NE(forex, nullptr);
    EXPECT_EQ(Cell(forex->GetGrid(), 0, 0), L"EUR/USD");  // English names in English
    ASSERT_TRUE(RunUntil([&] { return !Cell(forex->GetGrid(), 1, 8).IsEmpty(); }));
    theApp.SetLanguage(0);
    EXPECT_EQ(Cell(forex->GetGrid(), 0, 0), L"歐元/美元");
    theApp.SetLanguage(1);
    // A damaged fixed list is refused with the message, and left as it was.
    TestDriver::AnswerMessageBox(IDOK);
    WriteData("Broken.mon", std::string("\0\0\0\x01", 4));
    EXPECT_EQ(theApp.OpenMonitorPage(L"Broken", L""), 0);
    ASSERT_FALSE(TestDriver::MessageBoxTexts().empty());
    EXPECT_EQ(TestDriver::MessageBoxTexts().back(), L"Can not open file");
    EXPECT_EQ(ReadData("Broken.mon"), std::string("\0\0\0\x01", 4));
}

// The fixed "Index" list opens the title menu too; the menu, far taller
// than the screen, pages down to its last field, which is then picked.
TEST_F(ListPagesE2E, the_index_page_title_menu_reaches_its_last_field) {
    std::filesystem::copy_file(StandInDataDir() + "/pages/Index.mon", m_home + "/Index.mon");
    Connect();
    TextLog::Enable(true);
    ASSERT_EQ(theApp.OpenMonitorPage(L"Index", L""), 1);
    auto* index = dynamic_cast<CKvPDAMonitorPage*>(theApp.m_pCurrentPage);
    ASSERT_NE(index, nullptr);
    ASSERT_EQ(index->IsEditable(), 0);
    ASSERT_TRUE(RunUntil([&] { return !Cell(index->GetGrid(), 1, 0).IsEmpty(); }));
    const std::vector<int> offered = index->AvailableFields();
    ASSERT_GT(offered.size(), 30u);
    const CString last = CListFieldNames::Name(offered.back());
    // The title of column 2.
    CKVGrid* grid = index->GetGrid();
    CRect title;
    ASSERT_TRUE(grid->GetHeader().GetItemRect(grid->ColumnToHeaderItem(2), &title));
    grid->GetHeader().ClientToScreen(&title);
    int pages = 0;
    TestDriver::WhenModal([&](CWnd*) {
        ASSERT_NE(GetTrackedMenuWindow(), nullptr);
        EXPECT_FALSE(TestDriver::TextShown(last));
        pages = TestDriver::PageMenuTo(last);
        TestDriver::SaveScreen("listpages_index_title_menu_end");
        EXPECT_TRUE(TestDriver::TapText(last)) << last.GetString();
    });
    TestDriver::Tap(title.CenterPoint());
    TestDriver::Pump();
    EXPECT_GT(pages, 1);
    EXPECT_EQ(index->GetColumnFields()[1], offered.back());
    EXPECT_EQ(index->GetGrid()->GetColumnTitle(2), last);
    // The fixed list keeps its rows and takes the new column live.
    EXPECT_EQ(Cell(index->GetGrid(), 0, 0), L"HSI");
}

TEST_F(ListPagesE2E, an_alert_set_by_typing_fires_on_every_update_while_another_page_is_shown) {
    Connect();
    ASSERT_EQ(theApp.OpenAlertPage(), 1);
    auto* alert = dynamic_cast<CKvPDAAlert*>(theApp.m_pAlertPage);
    ASSERT_NE(alert, nullptr);
    CKVGrid* grid = alert->GetGrid();
    TypeInto(grid, 0, 0, L"00005");
    ASSERT_TRUE(RunUntil([&] { return !Cell(grid, 1, 0).IsEmpty(); }));
    const double price = ParseDecimal(Cell(grid, 1, 0));
    CString upper;
    upper.Format(L"%.2f", price * 0.9);  // the price is beyond it at the next update
    TypeInto(grid, 3, 0, upper);
    grid->CancelEdit();
    EXPECT_EQ(alert->GetUpper(0), upper);
    // Another page is shown; the alert page keeps watching.
    ASSERT_EQ(theApp.OpenMonitorPage(L"Monitor1", L""), 1);
    EXPECT_FALSE(alert->IsPageVisible());
    CString shown = Cell(grid, 1, 0);
    for (int i = 0; i < 30 && Cell(grid, 1, 0) == shown; ++i) Step();
    ASSERT_TRUE(RunUntil([&] { return alert->GetHistory()->GetItemCount() >= 1; }, 50));
    EXPECT_NE(theApp.m_statusText.Find(L"00005 Limit High"), -1) << theApp.m_statusText.GetString();
    // Each further update beyond the limit raises another alert: three in a row.
    for (int fired = alert->GetHistory()->GetItemCount(), n = 0; n < 3; ++n) {
        shown = Cell(grid, 1, 0);
        for (int i = 0; i < 30 && Cell(grid, 1, 0) == shown; ++i) Step();
        ASSERT_NE(Cell(grid, 1, 0), shown) << "no update";
        ASSERT_TRUE(RunUntil([&] { return alert->GetHistory()->GetItemCount() == std::min(fired + 1, 10); }, 50)) << n;
        fired = alert->GetHistory()->GetItemCount();
        EXPECT_EQ(alert->GetHistory()->GetItemText(0, 1).Find(Cell(grid, 1, 0) + L"=>"), 0)
            << alert->GetHistory()->GetItemText(0, 1).GetString();
    }
    theApp.OpenAlertPage();
    RunUntil([] { return false; }, 5);
    Shots("listpages_alert");
    // Kept across a new start, and fired again after it.
    Restart();
    auto* again = dynamic_cast<CKvPDAAlert*>(theApp.m_pAlertPage);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->GetSymbol(0), L"00005");
    EXPECT_EQ(again->GetUpper(0), upper);
    ASSERT_TRUE(RunUntil([&] { return again->GetHistory()->GetItemCount() >= 1; }));
}

TEST_F(ListPagesE2E, a_portfolio_position_entered_in_the_dialog_shows_its_profit_and_is_kept) {
    Connect();
    ASSERT_EQ(theApp.OpenPortfolioPage(), 1);
    auto* page = dynamic_cast<CKvPDAPortfolio*>(theApp.m_pCurrentPage);
    ASSERT_NE(page, nullptr);
    CKVGrid* grid = page->GetGrid();
    // A double tap on row 0 opens the entry dialog.
    EnterPosition(grid, 0, L"700", L"390", L"1,000");
    EXPECT_EQ(page->GetPosition(0).symbol, L"700");
    EXPECT_EQ(page->GetPosition(0).volume, L"1,000");
    // "700" is not the stand-in's code of the stock; "00700" is.
    ASSERT_TRUE(RunUntil([&] { return theApp.m_statusText.Find(L"Symbol (700) is not found.") >= 0; }));
    page->SetPosition(0, {L"00700", 0, L"390", L"1,000"});
    page->SetPosition(1, {L"HSI22000L6", 1, L"300", L"10"});
    ASSERT_TRUE(RunUntil([&] { return !Cell(grid, 5, 0).IsEmpty() && !Cell(grid, 4, 1).IsEmpty(); }));
    const double price = ParseDecimal(Cell(grid, 4, 0));
    EXPECT_NEAR(page->GetTotalCost(), 390000 + 3000, 1e-6);
    EXPECT_GT(page->GetTotalValue(), 0);
    EXPECT_EQ(Cell(grid, 5, 0), CKvPDAPortfolio::FormatProfit((price - 390) * 1000));
    Shots("listpages_portfolio");
    Restart();
    ASSERT_EQ(theApp.OpenPortfolioPage(), 1);
    auto* again = dynamic_cast<CKvPDAPortfolio*>(theApp.m_pCurrentPage);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->GetPosition(0).symbol, L"00700");
    EXPECT_EQ(again->GetPosition(1).side, 1);
    ASSERT_TRUE(RunUntil([&] { return !Cell(again->GetGrid(), 4, 0).IsEmpty(); }));
}

TEST_F(ListPagesE2E, quote_page_and_open_chart_open_those_pages_and_the_rows_come_back_after_a_reconnection) {
    Connect();
    auto* page = ShowMonitor(L"Monitor2");
    ASSERT_NE(page, nullptr);
    page->SetSymbol(L"00005");
    page->StartData();
    ASSERT_TRUE(RunUntil([&] { return !Cell(page->GetGrid(), 2, 0).IsEmpty(); }));
    ASSERT_TRUE(page->GetGrid()->SetActiveCell(2, 0));
    theApp.m_statusText.Empty();
    page->RunCommand(CKvPDAMonitorPage::ID_QUOTE_PAGE);
    // The quote command opens the row's symbol on the stock page.
    EXPECT_NE(theApp.FindPageEntry(CString(L"HKEXS.FPG")), nullptr) << theApp.m_statusText.GetString();
    ASSERT_TRUE(page->GetGrid()->SetActiveCell(2, 0));
    theApp.m_statusText.Empty();
    page->RunCommand(CKvPDAMonitorPage::ID_OPEN_CHART);
    if (!theApp.HasPageCreator(PAGE_CHART)) {
        EXPECT_NE(theApp.m_statusText.Find(L"not available in this version"), -1) << theApp.m_statusText.GetString();
    } else {
        // The chart opened after the monitor (and the quote page, when it
        // is built): back to the monitor, whose rows start again when shown.
        EXPECT_NE(theApp.m_pCurrentPage, page);
        for (int i = 0; i < 3 && theApp.m_pCurrentPage != page; ++i) theApp.OnBackward();
        ASSERT_EQ(theApp.m_pCurrentPage, page);
        ASSERT_TRUE(RunUntil([&] { return !Cell(page->GetGrid(), 2, 0).IsEmpty(); }));
    }
    // The connection drops: every row lets go; the new logon starts them again.
    m_server.reset();
    ASSERT_TRUE(RunUntil([] { return theApp.m_bConnected == 0; }, 200));
    EXPECT_TRUE(Cell(page->GetGrid(), 2, 0).IsEmpty());
    StartServer(Options(m_port));
    ASSERT_TRUE(RunUntil([] { return theApp.m_bConnected == 1; }));
    ASSERT_TRUE(RunUntil([&] { return !Cell(page->GetGrid(), 2, 0).IsEmpty(); }));
}

TEST_F(ListPagesE2E, the_column_and_entry_dialogs_in_three_languages_and_both_orientations) {
    Connect();
    ASSERT_EQ(theApp.OpenMonitorPage(L"Monitor3", L""), 1);
    auto* monitor = dynamic_cast<CKvPDAMonitorPage*>(theApp.m_pCurrentPage);
    ASSERT_NE(monitor, nullptr);
    ASSERT_EQ(theApp.OpenPortfolioPage(), 1);
    auto* portfolio = dynamic_cast<CKvPDAPortfolio*>(theApp.m_pCurrentPage);
    ASSERT_NE(portfolio, nullptr);
    struct Labels { int language; const wchar_t* add; const wchar_t* symbol; const wchar_t* sell; };
    const Labels labels[] = {{1, L"Add", L"Symbol:", L"Sell"}, {0, L"加入", L"代碼:", L"賣"}, {2, L"加入", L"代码:", L"卖"}};
    for (int landscape = 0; landscape < 2; ++landscape) {
        for (const Labels& l : labels) {
            theApp.SetLanguage(l.language);
            std::string tail = std::string(landscape ? "_landscape" : "_portrait") + "_language" + std::to_string(l.language);
            theApp.OpenMonitorPage(L"Monitor3", L"");
            TestDriver::WhenModal([&](CWnd* dlg) {
                CString add;
                dlg->GetDlgItemText(IDC_UNIFY_ADD, add);
                EXPECT_EQ(add, l.add);
                TestDriver::SaveScreen(("listpages_column_dialog" + tail).c_str());
                dlg->SendMessage(WM_COMMAND, IDCANCEL, 0);
            });
            monitor->ChangeColumns();
            theApp.OpenPortfolioPage();
            TestDriver::WhenModal([&](CWnd* dlg) {
                CString symbol;
                dlg->GetDlgItemText(IDC_PORTFOLIO_SYMBOL_LABEL, symbol);
                EXPECT_EQ(symbol, l.symbol);
                dlg->SetDlgItemText(IDC_PORTFOLIO_SYMBOL, L"00005");
                TestDriver::SaveScreen(("listpages_entry_dialog" + tail).c_str());
                dlg->SendMessage(WM_COMMAND, IDCANCEL, 0);
            });
            EXPECT_FALSE(portfolio->EditRow(0));
            EXPECT_EQ(portfolio->GetPosition(0).symbol, L"");  // Cancel changes nothing
        }
        Screen::Instance().Rotate();
        TestDriver::Pump();
        RunUntil([] { return false; }, 15);
    }
    theApp.SetLanguage(1);
}

// ---------------------------------------------------------------------------
// A first run: the monitor item set arrives after the restored page was
// made, and the page titles its columns from it then.

namespace {

class FirstRunTitles : public ListPagesE2E, public ::testing::WithParamInterface<int> {};

}  // namespace

TEST_P(FirstRunTitles, item_set_columns_are_titled_when_the_set_arrives) {
    const int language = GetParam();
    WriteData("Monitor1.mon", "[General]\nColNumber=3\nBkColor=8454143\nIsBestFit=1\n[Symbol]\nROW0=00005\nROW1=00700\n"
                              "[UnifyType]\nSYMBOL=70\nUNIFY0=133,70\nUNIFY1=257,60\nUNIFY2=258,60\n");
    WriteData("cache.conf", "[CACHE]\n0=Monitor1,1\n[OTHERS]\ncurrent=Monitor1,1\n");
    ASSERT_FALSE(std::filesystem::exists(m_home + "/MonitorDBItem.cfg"));
    StartServer(Options());
    Provision(Address());
    WriteProfileInt(L"General", L"Language", language);
    ASSERT_TRUE(Start());
    CPageEntry* e = theApp.FindPageEntry(CString(L"Monitor1"));
    ASSERT_NE(e, nullptr);
    auto* page = dynamic_cast<CKvPDAMonitorPage*>(e->m_pPage);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->GetGrid()->GetColumnTitle(2), L"");  // no item set yet
    ASSERT_TRUE(RunUntil([] { return theApp.m_bConnected == 1; })) << theApp.m_statusText.GetString();
    ASSERT_TRUE(RunUntil([&] { return !page->GetGrid()->GetColumnTitle(2).IsEmpty(); }));
    EXPECT_TRUE(std::filesystem::exists(m_home + "/MonitorDBItem.cfg"));
    EXPECT_EQ(page->GetGrid()->GetColumnTitle(2), CListFieldNames::Name(257));
    EXPECT_EQ(page->GetGrid()->GetColumnTitle(3), CListFieldNames::Name(258));
    if (language == 1) {
        EXPECT_EQ(page->GetGrid()->GetColumnTitle(2), L"Lot");
        EXPECT_EQ(page->GetGrid()->GetColumnTitle(3), L"SMA10");
    }
    ASSERT_TRUE(RunUntil([&] { return !Cell(page->GetGrid(), 2, 0).IsEmpty(); }));
    TestDriver::SaveScreen(("listpages_monitor_first_run_titles_language" + std::to_string(language)).c_str());
}

INSTANTIATE_TEST_SUITE_P(Language, FirstRunTitles, ::testing::Values(1, 0),
                         [](const ::testing::TestParamInfo<int>& i) { return "language" + std::to_string(i.param); });

// Offline the monitor's widths stay as made (the symbol column 70 units, a
// new column 70); connected, best fit fits every column to its texts.
TEST_F(ListPagesE2E, monitor_widths_are_fitted_only_while_connected) {
    {
        ASSERT_TRUE(Start());  // no password: offline
        auto* page = ShowMonitor(L"Monitor1");
        ASSERT_NE(page, nullptr);
        CKVGrid* grid = page->GetGrid();
        TypeInto(grid, 0, 0, L"00005");
        TypeInto(grid, 0, 1, L"HSBC HOLDINGS PLC");
        grid->CancelEdit();
        ASSERT_TRUE(grid->SetActiveCell(2, 0));
        page->RunCommand(CKvPDAMonitorPage::ID_ADD_COLUMN);
        EXPECT_EQ(grid->GetColumnWidth(0), 70);
        EXPECT_EQ(grid->GetColumnWidth(1), 50);
        EXPECT_EQ(grid->GetColumnWidth(2), 70);  // the added column
        TestDriver::SaveScreen("listpages_monitor_widths_offline");
        Exit();
    }
    const std::string file = ReadData("Monitor1.mon");
    EXPECT_NE(file.find("SYMBOL=70\n"), std::string::npos) << file;
    EXPECT_NE(file.find("ROW1=HSBC HOLDINGS PLC\n"), std::string::npos) << file;
    // The same page connected.
    Renew();
    Connect();
    auto* page = ShowMonitor(L"Monitor1");
    ASSERT_NE(page, nullptr);
    CKVGrid* grid = page->GetGrid();
    ASSERT_TRUE(RunUntil([&] { return !Cell(grid, 1, 0).IsEmpty() && !Cell(grid, 3, 0).IsEmpty(); }));
    RunUntil([] { return false; }, 10);
    // Restored before the logon: the values fit their columns as they come;
    // the symbols were written before, so column 0 waits for a full fit.
    EXPECT_EQ(grid->GetColumnWidth(0), 70);
    EXPECT_GT(grid->GetColumnWidth(1), 50);  // the name
    TestDriver::SaveScreen("listpages_monitor_widths_online_values");
    // Best Fit off and on again while connected: every column at once.
    page->RunCommand(CKvPDAMonitorPage::ID_BEST_FIT);
    page->RunCommand(CKvPDAMonitorPage::ID_BEST_FIT);
    EXPECT_GT(grid->GetColumnWidth(0), 70);  // the long symbol
    EXPECT_LT(grid->GetColumnWidth(2), 70);  // the empty added column: its floor
    RunUntil([] { return false; }, 5);
    TestDriver::SaveScreen("listpages_monitor_widths_online_fitted");
}

// Volumes with a multiplier letter in either case, and a position whose
// texts are longer than any field, kept byte for byte.
TEST_F(ListPagesE2E, portfolio_totals_count_2k_as_two_thousand_and_long_texts_are_kept_byte_for_byte) {
    std::string file = "[General]\nCOL0=30\nCOL1=30\nCOL2=30\nCOL3=50\nCOL4=50\nCOL5=50\n[REC0]\n"
                       "SYMBOL=00941\nBUYSELL=1\nOPEN=72.1234567890123456789012\nVOL=1,000.000000000000000000001\n";
    for (int r = 1; r < 30; ++r) file += "[REC" + std::to_string(r) + "]\n";
    WriteData("Portfolio1.profit", file);
    Connect();
    ASSERT_EQ(theApp.OpenPortfolioPage(), 1);
    auto* page = dynamic_cast<CKvPDAPortfolio*>(theApp.m_pCurrentPage);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->GetPosition(0).open, L"72.1234567890123456789012");
    CKVGrid* grid = page->GetGrid();
    EnterPosition(grid, 1, L"00005", L"70", L"2k");
    ASSERT_EQ(page->GetPosition(1).volume, L"2k");
    ASSERT_TRUE(RunUntil([&] { return !Cell(grid, 5, 0).IsEmpty() && !Cell(grid, 5, 1).IsEmpty(); }));
    const double p0 = ParseDecimal(Cell(grid, 4, 0)), p1 = ParseDecimal(Cell(grid, 4, 1));
    const double open0 = 72.1234567890123456789012, vol0 = 1000.000000000000000000001;
    EXPECT_NEAR(page->GetTotalCost(), vol0 * open0 + 2000 * 70, 1e-6);
    EXPECT_NEAR(page->GetTotalValue(), vol0 * p0 + 2000 * p1, 1e-6);
    EXPECT_NEAR(page->GetTotalProfit(), vol0 * (open0 - p0) + 2000 * (p1 - 70), 1e-6);
    EXPECT_EQ(Cell(grid, 5, 1), CKvPDAPortfolio::FormatProfit(2000 * (p1 - 70)));
    RunUntil([] { return false; }, 5);
    TestDriver::SaveScreen("listpages_portfolio_2k");
    Exit();
    std::string expected = file;
    expected.replace(expected.find("[REC1]\n"), 7, "[REC1]\nSYMBOL=00005\nBUYSELL=0\nOPEN=70\nVOL=2k\n");
    EXPECT_EQ(ReadData("Portfolio1.profit"), expected);
}

// ---------------------------------------------------------------------------
// A user's file over two runs of the program, each with a change: the
// first run keeps a copy of the file it could not read whole, the second
// reads the first's file as its own, and the user's file stays byte for
// byte beside it.

namespace {

struct TwoRunsCase {
    const char* name;
    const char* file;
    std::string userFile;  // the file as the user left it before the first run
    const wchar_t* page;  // "Portfolio1" or a monitor page
    // What the user does in each run on the page shown.
    std::function<void(CKvPDAPage&)> first, second;
};

void PrintTo(const TwoRunsCase& c, std::ostream* os) { *os << c.name; }

// Where the user taps a row's first cell: inside the part that shows, be
// the column ever so wide.
CPoint FirstCell(CKVGrid* grid, int row) {
    CRect r = grid->GetCellRect(0, row);
    CPoint pt(r.left + 8, r.CenterPoint().y);
    grid->ClientToScreen(&pt);
    return pt;
}

std::string ManyRows(const char* format, int count) {
    std::string out;
    char line[128];
    for (int i = 0; i < count; ++i) {
        std::snprintf(line, sizeof line, format, i, i + 1);
        out += line;
    }
    return out;
}

std::string Utf8(const std::wstring& s) { return WideToUtf8(s); }

class TwoRuns : public ListPagesE2E, public ::testing::WithParamInterface<TwoRunsCase> {
protected:
    CKvPDAPage* Show(const wchar_t* name) { return ShowPage(name); }
};

CKvPDAPortfolio& Portfolio(CKvPDAPage& p) { return dynamic_cast<CKvPDAPortfolio&>(p); }
CKvPDAMonitorPage& Monitor(CKvPDAPage& p) { return dynamic_cast<CKvPDAMonitorPage&>(p); }
CKVGrid& GridOf(CKvPDAPage& p) {
    if (auto* page = dynamic_cast<CKvPDAPortfolio*>(&p)) return *page->GetGrid();
    if (auto* page = dynamic_cast<CKvPDAMonitorPage*>(&p)) return *page->GetGrid();
    if (auto* page = dynamic_cast<CKvPDAFuturesPage*>(&p)) return *page->GetGrid();
    if (auto* page = dynamic_cast<CKvPDAOptionPage*>(&p)) return *page->GetGrid();
    return *dynamic_cast<CKvPDARankPage&>(p).GetGrid();
}

// A position typed into the entry dialog of a row.
void Position(CKvPDAPage& p, int row, const wchar_t* symbol) {
    CKVGrid* grid = Portfolio(p).GetGrid();
    TestDriver::Advance(1000);
    TestDriver::WhenModal([=](CWnd* dlg) {
        dlg->SetDlgItemText(IDC_PORTFOLIO_SYMBOL, symbol);
        dlg->SetDlgItemText(IDC_PORTFOLIO_OPEN, L"10");
        dlg->SetDlgItemText(IDC_PORTFOLIO_VOLUME, L"2k");
        dlg->SendMessage(WM_COMMAND, IDOK, 0);
    });
    TestDriver::DoubleTap(FirstCell(grid, row));
    EXPECT_EQ(Portfolio(p).GetPosition(row).symbol, symbol);
}

// A symbol typed into a monitor row.
void Symbol(CKvPDAPage& p, int row, const wchar_t* symbol) {
    CKVGrid* grid = Monitor(p).GetGrid();
    TestDriver::Advance(1000);
    TestDriver::Tap(FirstCell(grid, row));
    ASSERT_TRUE(grid->IsEditing());
    TestDriver::Type(symbol);
    TestDriver::Key(VK_RETURN);
    grid->CancelEdit();
    TestDriver::Pump();
    EXPECT_EQ(Monitor(p).GetSymbol(row), symbol);
}

const std::string kPortfolioGeneral = "[General]\nCOL0=30\nCOL1=30\nCOL2=30\nCOL3=50\nCOL4=50\nCOL5=50\n";
const std::string kChinese300 = Utf8(std::wstring(300, L'\x6E2F'));

// Numbered lines from 1 on: what follows a first line of its own.
std::string AfterFirst(const char* format, int count) {
    const std::string all = ManyRows(format, count);
    return all.substr(all.find('\n') + 1);
}

// Each page's file byte for byte as the page writes it back.
const std::string kOwnAlert = "[General]\nCounter=5\n[SYMBOL]\nROW0=00005\n" + AfterFirst("ROW%d=\n", 30) + "[LOWER]\n" +
                              ManyRows("ROW%d=\n", 30) + "[UPPER]\n" + ManyRows("ROW%d=\n", 30);
const std::string kOwnPortfolio =
    kPortfolioGeneral + "[REC0]\nSYMBOL=00005\nBUYSELL=1\nOPEN=10\nVOL=1k\n" + AfterFirst("[REC%d]\n", 30);
const std::string kOwnMonitor = "[General]\nColNumber=2\nBkColor=8454143\nIsBestFit=0\n[Symbol]\nROW0=00005\nROW1=00700\n"
                                "[UnifyType]\nSYMBOL=60\nUNIFY0=142,123\nUNIFY1=133,60\n";
const std::string kOwnFutures = "[General]\nColNumber=3\nBkColor=16777147\nSymbol=HSI\nIsBestFit=1\n[FutField]\n"
                                "FIELD0=0,60\nFIELD1=2,50\nFIELD2=7,50\n";
const std::string kOwnFuturesFixed = "[General]\nColNumber=3\nBkColor=16777147\nSymbol=HSI\nIsBestFit=0\n[FutField]\n"
                                     "FIELD0=0,60\nFIELD1=2,50\nFIELD2=7,50\n";
const std::string kOwnOption = "[General]\nColNumber=10\nSymbol=HSIOZ6\n[Field]\nFIELD0=0,60\nFIELD1=2,60\nFIELD2=1,60\n"
                               "FIELD3=3,60\nFIELD4=5,60\nFIELD5=9,60\nFIELD6=10,60\nFIELD7=8,60\nFIELD8=7,60\nFIELD9=11,60\n";
const std::string kOwnRank = "[GENERAL]\nCurrentPage=TopGain.rk\nIsBestFit=0\nRANKNUM=1\n[TopGain.rk]\n"
                             "E0=30\nE1=40\nE2=60\nE3=60\nE4=60\nC0=30\nC1=40\nC2=60\nC3=60\nC4=60\n";

// text with its first line holding line written otherwise.
std::string Otherwise(std::string text, const std::string& line, const std::string& with) {
    const std::size_t at = text.find(line);
    EXPECT_NE(at, std::string::npos) << line;
    if (at != std::string::npos) text.replace(at, line.size(), with);
    return text;
}

std::string CrLf(const std::string& text) {
    std::string out;
    for (char c : text) out += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return out;
}

std::string Shipped(const char* name) {
    std::ifstream f(StandInDataDir() + "/pages/" + name, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// A column of the page dragged to 77 pixels, and found so at the next start.
constexpr int kDragged = 77;
std::function<void(CKvPDAPage&)> DragTo77(int column) {
    return [column](CKvPDAPage& p) { DragColumnTo(GridOf(p), column, kDragged); };
}
std::function<void(CKvPDAPage&)> Dragged77(int column) {
    return [column](CKvPDAPage& p) { EXPECT_EQ(GridOf(p).GetColumnWidth(column), kDragged) << "the drag was lost"; };
}

std::vector<TwoRunsCase> TwoRunsCases() {
    const std::string rows40 = ManyRows("[REC%d]\nSYMBOL=%05d\nBUYSELL=0\nOPEN=10\nVOL=1k\n", 40);
    const std::string monitorHead = "[General]\nColNumber=2\nBkColor=8454143\nIsBestFit=0\n[Symbol]\n";
    const std::string monitorUnify = "[UnifyType]\nSYMBOL=60\nUNIFY0=142,80\nUNIFY1=133,60\n";
    std::string forex;
    {
        std::ifstream f(StandInDataDir() + "/pages/Forex.mon", std::ios::binary);
        std::stringstream s;
        s << f.rdbuf();
        forex = s.str();
        forex.replace(forex.find("ROW0=EUR/USD"), 12, "ROW0=" + std::string(3000, 'E'));
    }
    return {
        {"portfolio_a_column_dragged_to_nothing", "Portfolio1.profit", kPortfolioGeneral + rows40, L"Portfolio1",
         [](CKvPDAPage& p) {
             DragColumnTo(*Portfolio(p).GetGrid(), 3, 0);
             Position(p, 0, L"00700");
         },
         [](CKvPDAPage& p) { Position(p, 1, L"00941"); }},
        {"portfolio_best_fit_on_300_chinese_characters", "Portfolio1.profit",
         kPortfolioGeneral + "[REC0]\nSYMBOL=" + kChinese300 + "\nBUYSELL=1\nOPEN=1\nVOL=1\n", L"Portfolio1",
         [](CKvPDAPage& p) {
             Portfolio(p).RunCommand(CKvPDAPortfolio::ID_BEST_FIT);
             Position(p, 1, L"00700");
         },
         [](CKvPDAPage& p) { Position(p, 2, L"00941"); }},
        {"portfolio_rows_past_the_page", "Portfolio1.profit", kPortfolioGeneral + rows40, L"Portfolio1",
         [](CKvPDAPage& p) { Position(p, 0, L"00700"); }, [](CKvPDAPage& p) { Position(p, 1, L"00941"); }},
        {"monitor_a_column_dragged_to_nothing", "Monitor1.mon",
         monitorHead + ManyRows("ROW%d=%05d\n", 46) + monitorUnify, L"Monitor1",
         [](CKvPDAPage& p) {
             DragColumnTo(*Monitor(p).GetGrid(), 1, 0);
             Symbol(p, 0, L"00700");
         },
         [](CKvPDAPage& p) { Symbol(p, 1, L"00941"); }},
        {"monitor_best_fit_on_a_long_symbol", "Monitor1.mon",
         "[General]\nColNumber=2\nBkColor=8454143\nIsBestFit=1\n[Symbol]\nROW0=" + std::string(3000, 'W') + "\n" + monitorUnify,
         L"Monitor1", [](CKvPDAPage& p) { Symbol(p, 1, L"00700"); }, [](CKvPDAPage& p) { Symbol(p, 2, L"00941"); }},
        {"forex_with_a_long_english_name", "Forex.mon", forex, L"Forex", [](CKvPDAPage&) {},
         [](CKvPDAPage& p) {
             Monitor(p).RunCommand(CKvPDAMonitorPage::ID_BEST_FIT);
             Monitor(p).RunCommand(CKvPDAMonitorPage::ID_BEST_FIT);
         }},
        // A file that is not the page's own, and a column dragged: the drag
        // is the user's change, so the file is rewritten with it beside a
        // copy of what the user had.
        {"portfolio_a_column_dragged_on_a_side_with_a_comment", "Portfolio1.profit",
         Otherwise(kOwnPortfolio, "BUYSELL=1\n", "BUYSELL=1 ; bought in 1998\n"), L"Portfolio1", DragTo77(3), Dragged77(3)},
        {"futures_a_column_dragged_on_a_background_in_hex", "Futures0.fut",
         Otherwise(kOwnFuturesFixed, "BkColor=16777147\n", "BkColor=0x00FF00\n"), L"Futures0", DragTo77(1), Dragged77(1)},
        {"futures_a_column_dragged_on_best_fit_with_a_comment", "Futures0.fut",
         Otherwise(kOwnFuturesFixed, "IsBestFit=0\n", "IsBestFit=0 ; my widths\n"), L"Futures0", DragTo77(2), Dragged77(2)},
        {"monitor_a_column_dragged_on_a_background_in_hex", "Monitor1.mon",
         Otherwise(kOwnMonitor, "BkColor=8454143\n", "BkColor=0x00FF00\n"), L"Monitor1", DragTo77(1), Dragged77(1)},
        {"option_a_column_dragged_on_a_count_with_a_comment", "Option0.opt",
         Otherwise(kOwnOption, "ColNumber=10\n", "ColNumber=10 ; ten columns\n"), L"Option0", DragTo77(1), Dragged77(1)},
        {"rank_a_column_dragged_on_a_width_given_twice", "Rank1.conf", Otherwise(kOwnRank, "E1=40\n", "E1=40\nE1=99\n"),
         L"Rank1", DragTo77(2), Dragged77(2)},
    };
}

}  // namespace

TEST_P(TwoRuns, keep_the_users_file_in_place_or_in_a_copy_beside_it) {
    const TwoRunsCase& c = GetParam();
    WriteData(c.file, c.userFile);
    const std::string bak = std::string(c.file) + ".bak";
    Connect();
    CKvPDAPage* page = Show(c.page);
    ASSERT_NE(page, nullptr);
    c.first(*page);
    Exit();
    // A page that did not change the user's file leaves it in place;
    // one that did keeps it in the copy beside.
    const std::string afterFirst = ReadData(c.file);
    if (afterFirst != c.userFile) {
        EXPECT_TRUE(ReadData(bak.c_str()) == c.userFile) << "the user's file was rewritten without a copy";
    }
    ASSERT_NO_FATAL_FAILURE(NextRun());
    page = Show(c.page);
    ASSERT_NE(page, nullptr);
    c.second(*page);
    Exit();
    EXPECT_TRUE(ReadData(bak.c_str()) == c.userFile) << "the copy beside the file no longer holds the user's file";
    EXPECT_FALSE(std::filesystem::exists(m_home + "/" + bak + "1")) << "the first run's own file was read as damaged";
    EXPECT_NE(ReadData(c.file), c.userFile);
}

INSTANTIATE_TEST_SUITE_P(Cases, TwoRuns, ::testing::ValuesIn(TwoRunsCases()),
                         [](const ::testing::TestParamInfo<TwoRunsCase>& i) { return std::string(i.param.name); });

// ---------------------------------------------------------------------------
// A run with no action of the user's: a page file that is not byte for
// byte what its page writes back for what it read (a value read otherwise,
// a line it does not read, a section or key given twice, other line ends)
// is left as it is, with no copy; the page's own file is written back with
// no copy, and the next run writes it the same.

namespace {

struct UntouchedCase {
    const char* name;
    const char* file;
    std::string bytes;
    const wchar_t* page;
    bool own;  // the page's own form
    // Best fit on: the widths follow the values and the order they came in,
    // so the next run may write others; a change of the user's then shows
    // that the page read the file as its own (no copy).
    bool fitted = false;
};

void PrintTo(const UntouchedCase& c, std::ostream* os) { *os << c.name; }

std::vector<UntouchedCase> UntouchedCases() {
    return {
        {"alert_own", "Alert.alert", kOwnAlert, L"Alert", true},
        {"alert_counter_with_a_comment", "Alert.alert", Otherwise(kOwnAlert, "Counter=5\n", "Counter=5 ; five beeps\n"),
         L"Alert", false},
        {"alert_a_section_given_twice", "Alert.alert", kOwnAlert + "[General]\nCounter=3\n", L"Alert", false},
        {"portfolio_own", "Portfolio1.profit", kOwnPortfolio, L"Portfolio1", true},
        {"portfolio_side_with_a_comment", "Portfolio1.profit",
         Otherwise(kOwnPortfolio, "BUYSELL=1\n", "BUYSELL=1 ; bought in 1998\n"), L"Portfolio1", false},
        {"portfolio_cr_lf_line_ends", "Portfolio1.profit", CrLf(kOwnPortfolio), L"Portfolio1", false},
        {"monitor_own", "Monitor1.mon", kOwnMonitor, L"Monitor1", true},
        {"monitor_best_fit_off_in_words", "Monitor1.mon", Otherwise(kOwnMonitor, "IsBestFit=0\n", "IsBestFit=off\n"),
         L"Monitor1", false},
        {"monitor_background_in_hex", "Monitor1.mon", Otherwise(kOwnMonitor, "BkColor=8454143\n", "BkColor=0x00FF00\n"),
         L"Monitor1", false},
        {"index_as_shipped", "Index.mon", Shipped("Index.mon"), L"Index", true, true},
        {"forex_as_shipped", "Forex.mon", Shipped("Forex.mon"), L"Forex", true, true},
        {"index_with_a_comment", "Index.mon", Shipped("Index.mon") + "; my indices\n", L"Index", false},
        {"futures_own", "Futures0.fut", kOwnFutures, L"Futures0", true},
        {"futures_best_fit_with_a_comment", "Futures0.fut",
         Otherwise(kOwnFutures, "IsBestFit=1\n", "IsBestFit=1 ; fit to data\n"), L"Futures0", false},
        {"futures_background_in_hex", "Futures0.fut", Otherwise(kOwnFutures, "BkColor=16777147\n", "BkColor=0x00FF00\n"),
         L"Futures0", false},
        {"option_own", "Option0.opt", kOwnOption, L"Option0", true},
        {"option_count_with_a_comment", "Option0.opt",
         Otherwise(kOwnOption, "ColNumber=10\n", "ColNumber=10 ; ten columns\n"), L"Option0", false},
        {"option_a_key_it_does_not_know", "Option0.opt", Otherwise(kOwnOption, "[Field]\n", "NOTE=mine\n[Field]\n"),
         L"Option0", false},
        {"rank_own", "Rank1.conf", kOwnRank, L"Rank1", true},
        {"rank_a_sheet_section_given_twice", "Rank1.conf", kOwnRank + "[TopGain.rk]\nE0=30\nE1=41\n", L"Rank1", false},
        {"rank_a_width_given_twice", "Rank1.conf", Otherwise(kOwnRank, "E1=40\n", "E1=40\nE1=99\n"), L"Rank1", false},
        {"rank_row_count_read_otherwise", "Rank1.conf", Otherwise(kOwnRank, "RANKNUM=1\n", "RANKNUM=01\n"), L"Rank1", false},
    };
}

class UntouchedFiles : public ListPagesE2E, public ::testing::WithParamInterface<UntouchedCase> {};

}  // namespace

TEST_P(UntouchedFiles, keep_every_byte_of_the_users_and_make_no_copy) {
    const UntouchedCase& c = GetParam();
    WriteData(c.file, c.bytes);
    std::string first;
    for (int run = 0; run < (c.own ? 2 : 1); ++run) {
        SCOPED_TRACE(run);
        // Each run opens the page after the logon, as the first did (a page
        // restored before it fits its widths otherwise).
        std::filesystem::remove(m_home + "/cache.conf");
        if (run == 0) ASSERT_NO_FATAL_FAILURE(Connect());
        else ASSERT_NO_FATAL_FAILURE(NextRun());
        CKvPDAPage* page = ShowPage(c.page);
        ASSERT_NE(page, nullptr);
        Step(40);  // the page takes its values
        if (run == 1 && c.fitted) DragTo77(1)(*page);
        Exit();
        const std::string now = ReadData(c.file);
        if (!c.own) {
            EXPECT_TRUE(now == c.bytes) << "the user's file was rewritten:\n" << now.substr(0, 600);
        } else if (run == 0) {
            first = now;
        } else if (!c.fitted) {
            EXPECT_TRUE(now == first) << "the page read its own file otherwise:\n" << first << "\n--\n" << now;
        }
        for (const auto& e : std::filesystem::directory_iterator(m_home))
            EXPECT_EQ(e.path().filename().string().find(".bak"), std::string::npos) << e.path().filename().string();
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, UntouchedFiles, ::testing::ValuesIn(UntouchedCases()),
                         [](const ::testing::TestParamInfo<UntouchedCase>& i) { return std::string(i.param.name); });

// The status line tells where the user's file went when the first change
// of a page kept it by a copy, in the language the program started in.
namespace {

class CopyStatus : public ListPagesE2E, public ::testing::WithParamInterface<int> {};

}  // namespace

TEST_P(CopyStatus, the_status_line_names_the_copy) {
    const int language = GetParam();
    const std::string user = Otherwise(kOwnPortfolio, "BUYSELL=1\n", "BUYSELL=1 ; bought in 1998\n");
    WriteData("Portfolio1.profit", user);
    WriteData("Portfolio1.profit.bak", "an earlier copy");
    StartServer(Options());
    Provision(Address());
    WriteProfileInt(L"General", L"Language", language);
    ASSERT_TRUE(Start());
    ASSERT_TRUE(RunUntil([] { return theApp.m_bConnected == 1; })) << theApp.m_statusText.GetString();
    CKvPDAPage* page = ShowPage(L"Portfolio1");
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(ReadData("Portfolio1.profit") == user);
    Position(*page, 1, L"00700");
    // The status line's newest text comes last.
    const wchar_t* kept[] = {L" 已備份為 ", L" kept as ", L" 已备份为 "};
    const CString expected = CString(L"Portfolio1.profit") + kept[language] + L"Portfolio1.profit.bak1";
    EXPECT_EQ(theApp.m_statusText.Right(expected.GetLength()), expected) << theApp.m_statusText.GetString();
    EXPECT_TRUE(ReadData("Portfolio1.profit.bak1") == user);
    EXPECT_EQ(ReadData("Portfolio1.profit.bak"), "an earlier copy");
    // The text scrolls in from the right: shown once it reaches the left.
    ASSERT_TRUE(RunUntil([] { return theApp.m_statusText.Find(L"Portfolio1.profit") == 0; }, 200));
    TestDriver::SaveScreen(("listpages_copy_status_language" + std::to_string(language)).c_str());
    Exit();
}

INSTANTIATE_TEST_SUITE_P(Language, CopyStatus, ::testing::Values(1, 0, 2),
                         [](const ::testing::TestParamInfo<int>& i) { return "language" + std::to_string(i.param); });
