// The monitor, alert and portfolio pages without a connection: their page
// files (missing, damaged, round trip), the row and column commands, the
// values they show and how, the alert rule and the portfolio's figures,
// the two dialogs. The pages against the stand-in server are in
// tests/app/test_listpages_e2e.cpp.
#include "pages/AlertPage.h"
#include "pages/MonitorPage.h"
#include "pages/PageHost.h"
#include "PageParent.h"
#include "ScreenInk.h"
#include "pages/PortfolioPage.h"
#include "pages/PortfolioSetting.h"
#include "pages/RowSubscriber.h"
#include "pages/SelectUnifyDlg.h"
#include "platform/ui/ListBox.h"
#include "platform/ui/Menu.h"
#include "platform/ui/ScreenScale.h"
#include "platform/ui/UiStyle.h"
#include "platform/ui/WindowDC.h"
#include "platform/ui/TestDriver.h"
#include "res/ListPageDialogs.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

class ListHost : public PageHost {
public:
    int language = 1;
    int connected = 0;  // connected without stores: nothing is asked for
    std::vector<CString> status;
    std::vector<std::wstring> sounds;
    std::vector<std::pair<int, CString>> opened;
    int IsConnected() const override { return connected; }
    int GetLanguage() const override { return language; }
    void SetStatusText(const CString& t) override { status.push_back(t); }
    void PlayNamedSound(const wchar_t* name) override { sounds.push_back(name); }
    int OpenPage(int kind, const CString& name, const CString& symbol) override {
        opened.emplace_back(kind, symbol);
        return 0;
    }
};

struct ListPagesTest : ::testing::Test {
    ListHost host;
    CWnd parent;
    std::string home;
    void SetUp() override {
        char tmpl[] = "/tmp/kvpda-lists-XXXXXX";
        home = mkdtemp(tmpl);
        setenv("KVPDA_HOME", (home + "/").c_str(), 1);
        TestDriver::Reset();
        RegisterListPageDialogs();
        ASSERT_NO_FATAL_FAILURE(OpenPageParent(host, parent));
    }
    void TearDown() override {
        ClosePageParent(parent);
        std::filesystem::remove_all(home);
    }
    void Create(CKvPDAPage& page) {
        ASSERT_TRUE(page.Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, RECT{0, 0, 240, 300}, &parent, 1));
        page.OnInitialUpdate();
    }
    void Write(const std::string& name, const std::string& bytes) {
        std::ofstream(home + "/" + name, std::ios::binary) << bytes;
    }
    std::string Read(const std::string& name) {
        std::ifstream f(home + "/" + name, std::ios::binary);
        std::stringstream s;
        s << f.rdbuf();
        return s.str();
    }
    bool Exists(const std::string& name) { return std::filesystem::exists(home + "/" + name); }
    // An alert page with a symbol and a limit in row 0 (column 2 lower, 3 upper).
    void OpenAlert(CKvPDAAlert& page, const wchar_t* symbol, int column, const wchar_t* limit) {
        Create(page);
        ASSERT_EQ(page.LoadSettings(L"Alert"), 1);
        page.OnTyped(0, 0, symbol);
        page.OnTyped(column, 0, limit);
    }
};

CString Cell(CKVGrid* grid, int column, int row) { return grid->GetCell(column, row)->GetText(); }

}  // namespace

// ---- number texts ----

TEST(ListText, digits_are_grouped_by_the_monitor_and_the_portfolio_rules) {
    struct Case { const wchar_t* in; const wchar_t* monitor; const wchar_t* portfolio; };
    const Case cases[] = {
        {L"1234567", L"1,234,567", L"1,234,567"},
        {L"1234.50", L"1,234.50", L"1,234.50"},
        {L"123.45", L"123.45", L"123.45"},
        {L"-1234.50", L"-1234.50", L"-1,234.50"},  // the monitor shows signed values as received
        {L" 98765 ", L"98,765", L" 98765 "},
        {L"1,234", L"1,234", L"1,234"},
        {L"+12.5", L"+12.5", L"+12.5"},
        {L"12K", L"12K", L"12K"},
        {L"", L"", L""},
        {L"-123", L"-123", L"-123"},
        {L"-1234", L"-1234", L"-1,234"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(listtext::GroupDigits(c.in), c.monitor) << c.in;
        EXPECT_EQ(listtext::FormatThousands(c.in), c.portfolio) << c.in;
    }
}

TEST(ListText, a_volume_is_its_leading_number_times_every_multiplier_letter_it_holds) {
    struct Case { const wchar_t* text; double volume; };
    const Case cases[] = {
        {L"2k", 2000},          // a lower-case letter multiplies too
        {L"2K", 2000},
        {L"5 m", 5000000},      // anywhere in the text, not only right after the digits
        {L"3M", 3000000},
        {L"7 lots", 7},
        {L"1 km", 1e9},         // both letters: both multipliers
        {L"12x", 12},
        {L"1,000", 1000},       // the digits alone would read 1
        {L"1.5K", 1500},        // the digits alone would read 1 and make 1,000
        {L"2.5k", 2500},
        {L"  40", 40},
        {L"-3K", -3000},
        {L"abc", 0},
        {L"K", 0},
        {L"5000M", 5e9},        // beyond the 32-bit range after the multiplier: still right
    };
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(listtext::ParseVolume(c.text), c.volume) << c.text;
}

TEST(ListText, symbols_become_the_stores_key_and_refusals_read_by_language) {
    EXPECT_EQ(CRowSubscriber::Key(L" 5"), L"5");
    EXPECT_EQ(CRowSubscriber::Key(L"hsi12345678x"), L"HSI1234567");
    EXPECT_EQ(CRowSubscriber::Key(L"   "), L"");
    EXPECT_TRUE(CRowSubscriber::SameSymbol(L"00005     ", L"00005"));
    EXPECT_FALSE(CRowSubscriber::SameSymbol(L"00001     ", L"00005"));
    EXPECT_EQ(CRowSubscriber::RefusalText(1, L"XYZ ", 1), L"Symbol (XYZ) is not available to you.");
    EXPECT_EQ(CRowSubscriber::RefusalText(2, L"XYZ", 1), L"Symbol (XYZ) is not found.");
    EXPECT_EQ(CRowSubscriber::RefusalText(7, L"XYZ", 1), L"Problem accessing symbol (XYZ).");
    EXPECT_EQ(CRowSubscriber::RefusalText(2, L"XYZ", 0), L" 沒有此代號 (XYZ)");
    EXPECT_EQ(CRowSubscriber::RefusalText(1, L"XYZ", 2), L" 閣下未訂購此市場--代號(XYZ)");
}

// ---- monitor ----

TEST_F(ListPagesTest, a_new_monitor_page_takes_the_default_columns_and_writes_its_file) {
    CKvPDAMonitorPage page;
    Create(page);
    ASSERT_EQ(page.LoadMonitorSettings(L"Monitor1", 1), 1);
    EXPECT_EQ(page.GetColumnFields(), (std::vector<int>{142, 133, 140, 129, 130, 144, 145, 154, 153, 147, 148}));
    EXPECT_EQ(page.GetBestFit(), 1);
    EXPECT_EQ(page.GetGrid()->GetColumnCount(), 12);
    EXPECT_EQ(page.GetGrid()->GetRowCount(), 30);
    EXPECT_EQ(page.GetGrid()->GetColumnTitle(0), L"Symbol");
    EXPECT_EQ(page.GetGrid()->GetColumnTitle(2), L"Last");
    page.SetSymbol(L"5");
    EXPECT_EQ(page.GetSymbol(0), L"5");
    std::string file = Read("Monitor1.mon");
    EXPECT_NE(file.find("[General]\nColNumber=11\nBkColor=8454143\nIsBestFit=1\n[Symbol]\nROW0=5\n[UnifyType]\nSYMBOL="),
              std::string::npos)
        << file;
    EXPECT_NE(file.find("UNIFY10=148,"), std::string::npos);
}

TEST_F(ListPagesTest, a_monitor_file_is_read_back_and_a_damaged_one_is_kept_until_the_user_changes_the_page) {
    Write("Mine.mon",
          "[General]\nColNumber=5\nBkColor=16777215\nIsBestFit=0\n[Symbol]\nROW0=00005\nROW3=hsi\nROW45=00700\n"
          "[UnifyType]\nSYMBOL=44\nUNIFY0=133,61\nUNIFY1=nonsense\nUNIFY2=999999999,5\nUNIFY3=140,52\n"
          "UNIFY4=133,40\n");
    const std::string original = Read("Mine.mon");
    {
        CKvPDAMonitorPage page;
        Create(page);
        ASSERT_EQ(page.LoadMonitorSettings(L"Mine", 1), 1);
        // No comma: skipped (and the file kept until a change); a field no
        // list can show or shown twice: a column like any other.
        EXPECT_EQ(page.GetColumnFields(), (std::vector<int>{133, 999999999, 140, 133}));
        EXPECT_EQ(page.GetSymbol(0), L"00005");
        EXPECT_EQ(page.GetSymbol(3), L"hsi");  // as the file holds it
        EXPECT_EQ(page.GetBackColor(), RGB(255, 255, 255));
        EXPECT_EQ(page.GetGrid()->GetColumnWidth(0), 44);
        EXPECT_EQ(page.GetGrid()->GetColumnWidth(1), 61);
        EXPECT_EQ(page.GetGrid()->GetColumnWidth(2), 5);
        EXPECT_EQ(page.GetGrid()->GetColumnWidth(3), 52);
        EXPECT_EQ(page.GetGrid()->GetColumnWidth(4), 40);
        EXPECT_EQ(Cell(page.GetGrid(), 0, 3), L"hsi");
        EXPECT_FALSE(page.SaveMonitorSettings());  // nothing changed: the file stays as it was
    }
    EXPECT_EQ(Read("Mine.mon"), original);
    {
        CKvPDAMonitorPage page;
        Create(page);
        ASSERT_EQ(page.LoadMonitorSettings(L"Mine", 1), 1);
        page.SetSymbol(L"00941");  // a change: the file is written, the old one kept beside it
    }
    EXPECT_EQ(Read("Mine.mon.bak"), original);
    const std::string now = Read("Mine.mon");
    EXPECT_NE(now.find("[Symbol]\nROW0=00005\nROW1=00941\nROW3=hsi\n"), std::string::npos) << now;
    EXPECT_NE(now.find("UNIFY1=999999999,5\nUNIFY2=140,52\nUNIFY3=133,40\n"), std::string::npos) << now;
}

// The file's texts stay as they are: a symbol longer than the 10 characters
// a subscription takes, a lower-case one, names up to the 249 characters
// the file keeps.
TEST_F(ListPagesTest, monitor_file_texts_are_kept_as_the_file_holds_them_and_written_back_so) {
    const std::string name(100, 'N');
    const std::string file = "[General]\nColNumber=1\nBkColor=8454143\nIsBestFit=0\n[Symbol]\nROW0=hsbc holdings plc\n"
                             "ROW1= 00005 \n[UnifyType]\nSYMBOL=44\nUNIFY0=133,61\n[CNAME]\nROW0=" + name +
                             "\nROW1=x\n[ENAME]\nROW0=Euro against the US dollar, spot\nROW1=y\n";
    Write("Forex.mon", file);
    {
        CKvPDAMonitorPage page;
        Create(page);
        ASSERT_EQ(page.LoadMonitorSettings(L"Forex", 0), 1);
        EXPECT_EQ(page.GetSymbol(0), L"hsbc holdings plc");
        EXPECT_EQ(page.GetSymbol(1), L" 00005 ");
        EXPECT_EQ(CRowSubscriber::Key(page.GetSymbol(0)), L"HSBC HOLDI");  // what a subscription asks for
        EXPECT_EQ(Cell(page.GetGrid(), 0, 0), L"Euro against the US dollar, spot");
        EXPECT_TRUE(page.SaveMonitorSettings());
    }
    EXPECT_EQ(Read("Forex.mon"), file);
}

TEST_F(ListPagesTest, the_monitor_background_is_any_32_bit_value_and_minus_one_without_one) {
    // own: the colour as the page writes it ("%lu"), so the file is its own.
    struct Case { const char* line; COLORREF back; bool own; };
    const Case cases[] = {
        {"", 0xFFFFFFFFu, false},  // no BkColor: -1
        {"BkColor=4294967295\n", 0xFFFFFFFFu, true},
        {"BkColor=-1\n", 0xFFFFFFFFu, false},
        {"BkColor=8454143\n", RGB(255, 255, 128), true},
        {"BkColor=4278190080\n", 0xFF000000u, true},
        {"BkColor=zzz\n", 0, false},  // as an integer read takes it
        {"BkColor=12abc\n", 12, false},
        {"BkColor=0x00FF00\n", 0, false},
        {"BkColor=4294967296\n", 0xFFFFFFFFu, false},   // past 32 bits: the top
        {"BkColor=-99999999999\n", 0x80000000u, false},  // and the bottom
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        for (const auto& entry : std::filesystem::directory_iterator(home)) std::filesystem::remove(entry.path());
        const std::string file = std::string("[General]\nColNumber=1\n") + c.line +
                                 "IsBestFit=1\n[Symbol]\n[UnifyType]\nSYMBOL=30\nUNIFY0=133,61\n";
        Write("Back.mon", file);
        CKvPDAMonitorPage page;
        Create(page);
        ASSERT_EQ(page.LoadMonitorSettings(L"Back", 1), 1);
        EXPECT_EQ(page.GetBackColor(), c.back);
        EXPECT_EQ(page.GetGrid()->GetCell(1, 0)->GetBackColor(), c.back);
        // The page's own file is written back at once; any other waits for
        // a change and is then kept by a copy.
        EXPECT_EQ(page.SaveMonitorSettings(), c.own);
        if (!c.own) {
            EXPECT_EQ(Read("Back.mon"), file);
            page.OnSymbolTyped(0, L"00005", false);
            EXPECT_EQ(Read("Back.mon.bak"), file);
        }
        const std::string expected = "BkColor=" + std::to_string(static_cast<unsigned long>(c.back)) + "\n";
        EXPECT_NE(Read("Back.mon").find(expected), std::string::npos) << Read("Back.mon");
        page.DestroyWindow();
    }
}

// Best fit follows the texts only while the program is connected: offline
// the symbol column keeps its 70 units and an added column gets 70.
TEST_F(ListPagesTest, monitor_widths_are_fitted_only_while_connected) {
    {
        CKvPDAMonitorPage page;
        Create(page);
        ASSERT_EQ(page.LoadMonitorSettings(L"Fit", 1), 1);
        page.OnSymbolTyped(0, L"HSBC HOLDINGS PLC", false);
        CKVGrid* g = page.GetGrid();
        EXPECT_EQ(page.GetBestFit(), 1);
        EXPECT_EQ(g->GetColumnWidth(0), 70);
        EXPECT_EQ(g->GetColumnWidth(1), 50);  // the grid's default, not fitted to "Name"
        ASSERT_TRUE(g->SetActiveCell(3, 0));
        page.RunCommand(CKvPDAMonitorPage::ID_ADD_COLUMN);
        EXPECT_EQ(g, page.GetGrid());  // the column goes into the grid as it is
        EXPECT_EQ(g->GetColumnCount(), 13);
        EXPECT_EQ(g->GetColumnWidth(3), 70);
        EXPECT_EQ(g->GetColumnTitle(3), L"");
        EXPECT_EQ(g->GetCell(3, 0)->GetBackColor(), page.GetBackColor());
        EXPECT_EQ(g->GetColumnTitle(4), L"+/- $");  // the old column 3 moved right
        // Best Fit off and on again offline: nothing fitted.
        page.RunCommand(CKvPDAMonitorPage::ID_BEST_FIT);
        page.RunCommand(CKvPDAMonitorPage::ID_BEST_FIT);
        EXPECT_EQ(g->GetColumnWidth(0), 70);
        ASSERT_TRUE(g->SetActiveCell(3, 0));
        page.RunCommand(CKvPDAMonitorPage::ID_DEL_COLUMN);
        EXPECT_EQ(g->GetColumnCount(), 12);
        EXPECT_EQ(g->GetColumnTitle(3), L"+/- $");
    }
    EXPECT_NE(Read("Fit.mon").find("SYMBOL=70\n"), std::string::npos) << Read("Fit.mon");
    // Connected: the page made again fits every column at once.
    host.connected = 1;
    CKvPDAMonitorPage page;
    Create(page);
    ASSERT_EQ(page.LoadMonitorSettings(L"Fit", 1), 1);
    CKVGrid* g = page.GetGrid();
    EXPECT_GT(g->GetColumnWidth(0), 100);  // the long symbol's width
    host.connected = 0;
}

TEST_F(ListPagesTest, an_unreadable_monitor_file_is_refused_and_left_alone) {
    std::string binary("\x01\x02\0\xff[General]\0\0", 14);
    Write("Bin.mon", binary);
    {
        CKvPDAMonitorPage page;
        Create(page);
        EXPECT_EQ(page.LoadMonitorSettings(L"Bin", 1), 0);
    }
    EXPECT_EQ(Read("Bin.mon"), binary);
    // Too large to be a page file.
    Write("Big.mon", std::string(300 * 1024, 'x'));
    CKvPDAMonitorPage page;
    Create(page);
    EXPECT_EQ(page.LoadMonitorSettings(L"Big", 1), 0);
    // A name that is a path is never a file name.
    CKvPDAMonitorPage other;
    Create(other);
    EXPECT_EQ(other.LoadMonitorSettings(L"../escape", 1), 0);
    EXPECT_FALSE(Exists("../escape.mon"));
}

TEST_F(ListPagesTest, monitor_values_get_separators_colours_and_stale_values_are_dropped) {
    CKvPDAMonitorPage page;
    Create(page);
    ASSERT_EQ(page.LoadMonitorSettings(L"M", 1), 1);
    page.SetSymbol(L"00005");
    CKVGrid* g = page.GetGrid();
    // Column tag 1 shows field 133 in grid column 2.
    page.OnFieldUpdate(0, 1, L"00005     ", 133, 2, L"1234567.5");
    EXPECT_EQ(Cell(g, 2, 0), L"1,234,567.5");
    page.OnFieldUpdate(0, 1, L"00005     ", 133, 2, L"+12");
    EXPECT_EQ(Cell(g, 2, 0), L"+12");
    page.OnFieldUpdate(0, 1, L"00001     ", 133, 2, L"99");  // another symbol's value
    EXPECT_EQ(Cell(g, 2, 0), L"+12");
    page.OnFieldUpdate(0, 40, L"00005     ", 133, 2, L"1");  // no such column
    page.OnFieldUpdate(31, 1, L"00005     ", 133, 2, L"1");  // no such row
    struct Colour { const wchar_t* change; COLORREF expected; };
    const Colour colours[] = {{L"+0.35", RGB(0, 100, 0)}, {L"-0.10", RGB(255, 0, 0)}, {L"0.00", RGB(255, 0, 0)},
                              {L"+0", RGB(255, 0, 0)}};
    for (const Colour& c : colours) {
        page.OnFieldUpdate(0, CKvPDAMonitorPage::kPriceChangeTag, L"00005", 140, 2, c.change);
        EXPECT_EQ(g->GetCell(1, 0)->GetTextColor(), c.expected) << c.change;
        EXPECT_EQ(g->GetCell(11, 0)->GetTextColor(), c.expected) << c.change;
    }
    // An index page shows the value as received.
    CKvPDAMonitorPage index;
    Create(index);
    ASSERT_EQ(index.LoadMonitorSettings(L"Index", 0), 1);
    EXPECT_EQ(index.GetRowCount(), 15);
    EXPECT_EQ(index.IsEditable(), 0);
    index.SetSymbol(L"HSI");
    index.OnFieldUpdate(0, 1, L"HSI", 133, 2, L"22150.37");
    EXPECT_EQ(Cell(index.GetGrid(), 2, 0), L"22150.37");
}

// Only the hold menu's items depend on the page being editable: a title
// tap opens the field menu on the fixed lists too.
TEST_F(ListPagesTest, a_title_tap_opens_the_field_menu_on_fixed_and_editable_pages_alike) {
    for (const wchar_t* name : {L"Index", L"Forex", L"Monitor3"}) {
        SCOPED_TRACE(CString(name).GetString());
        CKvPDAMonitorPage page;
        Create(page);
        ASSERT_EQ(page.LoadMonitorSettings(name, 1), 1);
        EXPECT_EQ(page.IsEditable(), CString(name) == L"Monitor3" ? 1 : 0);
        const int before = page.GetColumnFields()[1];
        bool opened = false;
        TestDriver::WhenModal([&](CWnd*) {
            opened = GetTrackedMenuWindow() != nullptr;
            TestDriver::Key(VK_DOWN);
            TestDriver::Key(VK_RETURN);
        });
        page.OnTitleTap(2);
        EXPECT_TRUE(opened);
        EXPECT_NE(page.GetColumnFields()[1], before);
        EXPECT_EQ(page.GetColumnFields()[1], 128);  // the first field offered
        page.DestroyWindow();
    }
}

TEST_F(ListPagesTest, monitor_commands_act_on_the_active_row_and_do_nothing_without_one) {
    CKvPDAMonitorPage page;
    Create(page);
    ASSERT_EQ(page.LoadMonitorSettings(L"M", 1), 1);
    for (const wchar_t* s : {L"A", L"B", L"C"}) page.SetSymbol(s);
    CKVGrid* g = page.GetGrid();
    // No active cell: every row command is ignored.
    ASSERT_EQ(g->GetActiveCell(), CPoint(-1, -1));
    for (UINT id : {3001u, 3002u, 3004u, 3005u, 3006u, 3007u}) page.RunCommand(id);
    EXPECT_EQ(page.GetSymbol(0), L"A");
    EXPECT_EQ(page.GetColumnFields().size(), 11u);
    EXPECT_TRUE(host.opened.empty());
    // Add Row at row 1 pushes B and C down.
    ASSERT_TRUE(g->SetActiveCell(3, 1));
    page.RunCommand(CKvPDAMonitorPage::ID_ADD_ROW);
    EXPECT_EQ(page.GetSymbol(1), L"");
    EXPECT_EQ(page.GetSymbol(2), L"B");
    EXPECT_EQ(Cell(page.GetGrid(), 0, 3), L"C");
    // Del Row at row 0 moves all up.
    ASSERT_TRUE(page.GetGrid()->SetActiveCell(3, 0));
    page.RunCommand(CKvPDAMonitorPage::ID_DEL_ROW);
    EXPECT_EQ(page.GetSymbol(0), L"");
    EXPECT_EQ(page.GetSymbol(1), L"B");
    EXPECT_EQ(page.GetSymbol(29), L"");
    // Add Column before column 2: an unchosen column, untitled.
    ASSERT_TRUE(page.GetGrid()->SetActiveCell(2, 0));
    page.RunCommand(CKvPDAMonitorPage::ID_ADD_COLUMN);
    EXPECT_EQ(page.GetColumnFields()[1], -1);
    EXPECT_EQ(page.GetGrid()->GetColumnTitle(2), L"");
    page.SetColumnField(2, 128);
    EXPECT_EQ(page.GetColumnFields()[1], 128);
    EXPECT_EQ(page.GetGrid()->GetColumnTitle(2), L"GMT");
    ASSERT_TRUE(page.GetGrid()->SetActiveCell(2, 0));
    page.RunCommand(CKvPDAMonitorPage::ID_DEL_COLUMN);
    EXPECT_EQ(page.GetColumnFields().size(), 11u);
    EXPECT_EQ(page.GetColumnFields()[1], 133);
    // Open Chart on an empty row opens nothing; on a row with a symbol it asks.
    ASSERT_TRUE(page.GetGrid()->SetActiveCell(1, 1));
    page.RunCommand(CKvPDAMonitorPage::ID_OPEN_CHART);
    ASSERT_EQ(host.opened.size(), 1u);
    EXPECT_EQ(host.opened[0].first, PAGE_CHART);
    EXPECT_EQ(host.opened[0].second, L"B");
    // Best fit toggles.
    page.RunCommand(CKvPDAMonitorPage::ID_BEST_FIT);
    EXPECT_EQ(page.GetBestFit(), 0);
    EXPECT_EQ(page.GetGrid()->GetBestFit(), 0);
}

// The user's way: a hold on a row's symbol cell opens its box and the menu;
// the row command is picked, then another cell tapped. The box ends at its
// own row before the rows move, so no other row takes its text.
TEST_F(ListPagesTest, a_row_command_picked_while_a_symbol_box_is_open_moves_every_row_whole) {
    struct Case {
        const wchar_t* command;
        const wchar_t* typed;  // typed into the box before the hold; null: nothing typed
        std::vector<CString> after;
    };
    const Case cases[] = {
        {L"Del Row", nullptr, {L"00001", L"02800", L""}},
        {L"Add Row", nullptr, {L"00001", L"", L"00005", L"02800", L""}},
        // What was typed is the held row's symbol before the rows move.
        {L"Del Row", L"941", {L"00001", L"02800", L""}},
        {L"Add Row", L"941", {L"00001", L"", L"941", L"02800", L""}},
    };
    auto center = [](CKVGrid* g, int column, int row) {
        CPoint p = g->GetCellRect(column, row).CenterPoint();
        g->ClientToScreen(&p);
        return p;
    };
    TestDriver::RecordDrawnTexts();
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(testing::Message() << CString(c.command).GetString() << (c.typed ? " after typing" : ""));
        const CString name = CString(L"Rows") + CString(std::to_wstring(i).c_str());
        {
            CKvPDAMonitorPage page;
            Create(page);
            ASSERT_EQ(page.LoadMonitorSettings(name, 1), 1);
            for (const wchar_t* s : {L"00001", L"00005", L"02800"}) page.SetSymbol(s);
            CKVGrid* g = page.GetGrid();
            TestDriver::Advance(1000);
            if (c.typed) {
                TestDriver::Tap(center(g, 0, 1));
                ASSERT_TRUE(g->IsEditing());
                TestDriver::Type(c.typed);
                TestDriver::Advance(1000);
            }
            bool picked = false;
            TestDriver::WhenModal([&](CWnd*) { picked = TestDriver::TapText(c.command); });
            TestDriver::Hold(center(g, 0, 1));
            ASSERT_TRUE(picked);
            EXPECT_FALSE(g->IsEditing());
            TestDriver::Advance(1000);
            TestDriver::Tap(center(g, 2, 4));
            for (size_t r = 0; r < c.after.size(); ++r) {
                EXPECT_EQ(page.GetSymbol(static_cast<int>(r)), c.after[r]) << "row " << r;
                EXPECT_EQ(Cell(g, 0, static_cast<int>(r)), c.after[r]) << "row " << r;
            }
        }
        // And so the page's file.
        const std::string file = Read("Rows" + std::to_string(i) + ".mon");
        EXPECT_NE(file.find("ROW" + std::to_string(c.after.size() - 2) + "=02800\n"), std::string::npos) << file;
        EXPECT_EQ(file.find("=00005\n") != std::string::npos, c.after.size() == 5 && !c.typed) << file;
    }
}

TEST_F(ListPagesTest, add_row_with_the_last_row_taken_and_set_symbol_on_a_full_page_change_nothing) {
    CKvPDAMonitorPage page;
    Create(page);
    ASSERT_EQ(page.LoadMonitorSettings(L"Full", 1), 1);
    for (int r = 0; r < 30; ++r) page.SetSymbol(CString(L"S") + CString(std::to_wstring(r).c_str()));
    page.SetSymbol(L"EXTRA");
    EXPECT_EQ(page.GetSymbol(29), L"S29");
    ASSERT_TRUE(page.GetGrid()->SetActiveCell(1, 0));
    page.RunCommand(CKvPDAMonitorPage::ID_ADD_ROW);
    EXPECT_EQ(page.GetSymbol(0), L"S0");
    EXPECT_EQ(page.GetSymbol(29), L"S29");
}

TEST_F(ListPagesTest, a_symbol_typed_into_a_row_replaces_the_old_one_and_empties_its_values) {
    CKvPDAMonitorPage page;
    Create(page);
    ASSERT_EQ(page.LoadMonitorSettings(L"T", 1), 1);
    page.SetSymbol(L"00005");
    page.OnFieldUpdate(0, 1, L"00005", 133, 2, L"72.60");
    CKVGrid* g = page.GetGrid();
    ASSERT_EQ(Cell(g, 2, 0), L"72.60");
    // Typed by the user: tap the cell, type, then tap another cell.
    ASSERT_TRUE(g->SetActiveCell(0, 0));
    ASSERT_TRUE(g->IsEditing());
    g->GetEditBox()->SetWindowText(L"941");
    g->SetActiveCell(3, 5);  // a tap elsewhere ends the edit and reaches the page
    EXPECT_EQ(page.GetSymbol(0), L"941");
    EXPECT_EQ(Cell(g, 2, 0), L"");  // the old symbol's price is gone
    EXPECT_NE(Read("T.mon").find("ROW0=941"), std::string::npos);
    // Enter moves on to the next row.
    ASSERT_TRUE(g->SetActiveCell(0, 1));
    g->GetEditBox()->SetWindowText(L"hsi");
    g->EndEdit();
    EXPECT_EQ(page.GetSymbol(1), L"HSI");
    EXPECT_EQ(g->GetActiveCell(), CPoint(0, 2));
    // Upper case, otherwise as typed: no cut to the 10 characters a
    // subscription takes.
    g->GetEditBox()->SetWindowText(L"hsbc holdings");
    g->EndEdit();
    EXPECT_EQ(page.GetSymbol(2), L"HSBC HOLDINGS");
    EXPECT_NE(Read("T.mon").find("ROW2=HSBC HOLDINGS\n"), std::string::npos);
}

TEST_F(ListPagesTest, the_column_dialog_moves_fields_between_its_lists_and_keeps_columns_on_an_empty_choice) {
    CKvPDAMonitorPage page;
    Create(page);
    std::vector<int> available = {128, 134};
    std::vector<int> columns = {133, 140};
    auto run = [&](std::function<void(CSelectUnifyDlg*)> fn) {
        CSelectUnifyDlg dlg(&page);
        dlg.SetLists(&available, &columns);
        TestDriver::WhenModal([&](CWnd*) { fn(&dlg); });
        return dlg.DoModal();
    };
    auto list = [](CSelectUnifyDlg* d, int id) { return static_cast<CListBox*>(d->GetDlgItem(id)); };
    // Add "GMT" before the selected "+/- $"; delete "Last".
    EXPECT_EQ(run([&](CSelectUnifyDlg* d) {
        CListBox* from = list(d, IDC_UNIFY_AVAILABLE);
        CListBox* to = list(d, IDC_UNIFY_SELECTED);
        EXPECT_EQ(from->GetCount(), 2);
        EXPECT_EQ(to->GetCount(), 2);
        from->SetCurSel(from->FindStringExact(-1, L"GMT"));
        to->SetCurSel(1);
        d->Add();
        EXPECT_EQ(from->GetCount(), 1);
        to->SetCurSel(0);
        d->Delete();
        EXPECT_EQ(from->GetCount(), 2);
        d->SendMessage(WM_COMMAND, IDOK, 0);
    }), IDOK);
    EXPECT_EQ(columns, (std::vector<int>{128, 140}));
    // Delete All empties the chosen list; OK then keeps the columns.
    EXPECT_EQ(run([&](CSelectUnifyDlg* d) {
        d->DeleteAll();
        EXPECT_EQ(list(d, IDC_UNIFY_SELECTED)->GetCount(), 0);
        EXPECT_EQ(list(d, IDC_UNIFY_AVAILABLE)->GetCount(), 2);
        d->SendMessage(WM_COMMAND, IDOK, 0);
    }), IDOK);
    EXPECT_EQ(columns, (std::vector<int>{128, 140}));
}

// ---- alert ----

TEST_F(ListPagesTest, an_alert_fires_on_every_update_at_or_beyond_a_limit_with_its_history_and_status_text) {
    CKvPDAAlert page;
    Create(page);
    ASSERT_EQ(page.LoadSettings(L"Alert"), 1);
    page.OnTyped(0, 0, L"00005");
    page.OnTyped(2, 0, L"10");
    page.OnTyped(3, 0, L"12");
    auto update = [&](int row, const wchar_t* sym, const wchar_t* v) { page.OnFieldUpdate(row, 5, sym, 133, 2, v); };
    CListCtrl* h = page.GetHistory();
    update(0, L"00005", L"11");
    EXPECT_EQ(h->GetItemCount(), 0);
    update(0, L"00005", L"12.5");
    ASSERT_EQ(h->GetItemCount(), 1);
    EXPECT_EQ(h->GetItemText(0, 0), L"00005");
    EXPECT_EQ(h->GetItemText(0, 1), L"12.5=>12.0");
    EXPECT_EQ(host.status.back(), L"00005 Limit High");
    update(0, L"00005", L"12.6");  // still beyond: another alert
    update(0, L"00005", L"12");    // equal counts
    ASSERT_EQ(h->GetItemCount(), 3);
    EXPECT_EQ(h->GetItemText(0, 1), L"12=>12");
    EXPECT_EQ(h->GetItemText(1, 1), L"12.6=>12.0");
    update(0, L"00005", L"11.9");  // inside both limits
    EXPECT_EQ(h->GetItemCount(), 3);
    update(0, L"00005", L"9.9");
    update(0, L"00005", L"9.8");
    EXPECT_EQ(h->GetItemCount(), 5);
    EXPECT_EQ(h->GetItemText(0, 1), L" Limit Low(9.8)");
    EXPECT_EQ(h->GetItemText(1, 1), L" Limit Low(9.9)");
    EXPECT_EQ(host.status.back(), L"00005 Limit Low");
    update(0, L"00005", L"--");  // no digit: no price, no alert
    EXPECT_EQ(h->GetItemCount(), 5);
    EXPECT_EQ(page.GetCounter(), 1);
    EXPECT_EQ(page.GetSoundsDue(), 5);
    for (int i = 0; i < 7; ++i) page.OnPoll();  // one sound a tick
    EXPECT_EQ(host.sounds.size(), 5u);
    EXPECT_EQ(host.sounds[0], L"Msgbox");
}

// The history's symbol column is 25 units wide, narrower than a five-digit
// symbol: each symbol shows whole, in the list's font narrowed to the
// column (every pixel of it as the same text narrowed so draws with room to
// spare), at both densities. A picture of each to be looked at.
TEST_F(ListPagesTest, the_alert_history_shows_each_symbol_whole_in_its_narrow_column) {
    const wchar_t* symbols[] = {L"00005", L"02800", L"HSI", L"00700"};
    for (const char* dpi : {"96", "192"}) {
        SCOPED_TRACE(dpi);
        ClosePageParent(parent);
        ApplyScreenDensity(dpi);
        ASSERT_NO_FATAL_FAILURE(OpenPageParent(host, parent));
        parent.MoveWindow(0, 0, Screen::Instance().Width(), Screen::Instance().Height());
        {
            CKvPDAAlert page;
            ASSERT_TRUE(page.Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, RECT{0, 0, Screen::Instance().Width(),
                                    Screen::Instance().Height()}, &parent, 1));
            page.OnInitialUpdate();
            ASSERT_EQ(page.LoadSettings(L"Alert"), 1);
            for (int r = 0; r < 4; ++r) {
                page.OnTyped(0, r, symbols[r]);
                page.OnTyped(3, r, L"10");
                page.OnFieldUpdate(r, 5, symbols[r], 133, 2, L"10.5");
            }
            CListCtrl* h = page.GetHistory();
            ASSERT_EQ(h->GetItemCount(), 4);
            TestDriver::Pump();
            TestDriver::SaveScreen((std::string("listpages_alert_history_") + dpi + "dpi").c_str());
            const int column = h->GetColumnWidth(0);
            EXPECT_EQ(column, ScaleX(25));
            for (int i = 0; i < 4; ++i) {
                const CString text = h->GetItemText(i, 0);
                SCOPED_TRACE(text.GetString());
                CRect row;
                ASSERT_TRUE(h->GetItemRect(i, &row, LVIR_BOUNDS));
                h->ClientToScreen(&row);
                const CRect cell(row.left, row.top, row.left + column, row.bottom);
                const COLORREF back = TestDriver::PixelAt(cell.right - 1, cell.top);
                const ScreenInk shown = InkIn(cell, back);
                // The same text, narrowed to the same room, with room to spare.
                CRect spare(0, 0, Screen::Instance().Width(), 3 * row.Height());
                {
                    CClientDC dc(&parent);
                    dc.FillSolidRect(&spare, back);
                    CFont* old = dc.SelectObject(h->GetFont());
                    const int width = dc.GetTextExtent(text).cx;
                    if (text.GetLength() == 5) {
                        EXPECT_GT(width, column);  // too wide as it is
                    }
                    CFont narrow;
                    ui::NarrowToFit(dc, text.GetString(), text.GetLength(), width, column, narrow);
                    EXPECT_LE(dc.GetTextExtent(text).cx, column);
                    dc.SetTextColor(RGB(0, 0, 0));
                    dc.SetBkMode(TRANSPARENT);
                    dc.TextOut(4, row.Height(), text);
                    dc.SelectObject(old);
                }
                const ScreenInk whole = InkIn(spare, back);
                ASSERT_FALSE(whole.pixels.empty());
                EXPECT_EQ(shown.pixels, whole.pixels);
            }
        }
        ClosePageParent(parent);
        ApplyScreenDensity(nullptr);
        ASSERT_NO_FATAL_FAILURE(OpenPageParent(host, parent));
    }
}

// A limit that is not a number is kept as typed and reads as the number
// ParseDecimal makes of it.
TEST_F(ListPagesTest, a_limit_that_is_not_a_number_is_kept_and_reads_as_its_parsed_number) {
    CKvPDAAlert page;
    Create(page);
    ASSERT_EQ(page.LoadSettings(L"Alert"), 1);
    struct Case { const wchar_t* limit; int column; const wchar_t* price; int alerts; };
    const Case cases[] = {
        {L"abc", 3, L"0.01", 1},  // upper "abc" reads 0: any price fires
        {L"abc", 2, L"0.01", 0},  // lower "abc" reads 0: a positive price does not
        {L"abc", 2, L"0", 1},
    };
    int row = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(row);
        CString sym;
        sym.Format(L"%05d", row + 1);
        page.OnTyped(0, row, sym);
        page.OnTyped(c.column, row, c.limit);
        EXPECT_EQ(c.column == 2 ? page.GetLower(row) : page.GetUpper(row), c.limit);
        EXPECT_EQ(Cell(page.GetGrid(), c.column, row), c.limit);
        const int before = page.GetHistory()->GetItemCount();
        page.OnFieldUpdate(row, 5, sym, 133, 2, c.price);
        EXPECT_EQ(page.GetHistory()->GetItemCount() - before, c.alerts);
        ++row;
    }
    for (const CString& s : host.status) EXPECT_EQ(s.Find(L"number"), -1) << s.GetString();
}

TEST_F(ListPagesTest, the_alert_history_keeps_ten_and_a_zero_counter_plays_nothing) {
    CKvPDAAlert page;
    Create(page);
    ASSERT_EQ(page.LoadSettings(L"Alert"), 1);
    page.CounterDown();
    EXPECT_EQ(page.GetCounter(), 0);
    page.CounterDown();
    EXPECT_EQ(page.GetCounter(), 0);
    page.OnTyped(0, 0, L"X");
    page.OnTyped(3, 0, L"10.4");
    for (int i = 0; i < 12; ++i) {
        page.OnFieldUpdate(0, 5, L"X", 133, 2, L"1");
        page.OnFieldUpdate(0, 5, L"X", 133, 2, CString(std::to_wstring(11 + i).c_str()));
    }
    EXPECT_EQ(page.GetHistory()->GetItemCount(), 10);
    EXPECT_EQ(page.GetHistory()->GetItemText(0, 1), L"22=>10");  // no decimals in the value: none in the limit
    for (int i = 0; i < 5; ++i) page.OnPoll();
    EXPECT_TRUE(host.sounds.empty());
    for (int i = 0; i < 25; ++i) page.CounterUp();
    EXPECT_EQ(page.GetCounter(), 20);
    EXPECT_EQ(CKvPDAAlert::UpperText(L"10.55", 10.5), L"10.55=>10.50");
    EXPECT_EQ(CKvPDAAlert::UpperText(L".5", 10.25), L".5=>10");
}

TEST_F(ListPagesTest, limits_are_kept_as_typed_through_the_file_and_the_columns_share_the_page_width) {
    const CString longLimit = L"123.456789012345678901234567890";
    {
        CKvPDAAlert page;
        Create(page);
        ASSERT_EQ(page.LoadSettings(L"Alert"), 1);
        CRect c;
        page.GetClientRect(&c);
        for (int col = 0; col < 4; ++col) EXPECT_EQ(page.GetGrid()->GetColumnWidth(col), c.Width() / 4) << col;
        page.OnTyped(0, 0, L"00005");
        page.OnTyped(2, 0, L" 10.5 ");
        page.OnTyped(3, 0, longLimit);
        EXPECT_EQ(page.GetLower(0), L" 10.5 ");
        EXPECT_EQ(Cell(page.GetGrid(), 2, 0), L"10.5");  // the cell shows it trimmed
        EXPECT_EQ(page.GetUpper(0), longLimit);
        page.OnFieldUpdate(0, 5, L"00005", 133, 2, L"10.4");
        EXPECT_EQ(page.GetHistory()->GetItemCount(), 1);
    }
    EXPECT_NE(Read("Alert.alert").find("[LOWER]\nROW0= 10.5 \n"), std::string::npos) << Read("Alert.alert");
    CKvPDAAlert page;
    Create(page);
    ASSERT_EQ(page.LoadSettings(L"Alert"), 1);
    EXPECT_EQ(page.GetLower(0), L" 10.5 ");
    EXPECT_EQ(page.GetUpper(0), longLimit);
}

// Deleting a row's symbol clears its limits; kept, they would fire for
// the next symbol typed into the row.
TEST_F(ListPagesTest, a_symbol_deleted_from_its_row_takes_the_row_limits_with_it) {
    CKvPDAAlert page;
    ASSERT_NO_FATAL_FAILURE(OpenAlert(page, L"00005", 2, L"50"));
    page.OnTyped(0, 0, L"");
    EXPECT_EQ(page.GetLower(0), L"");
    EXPECT_EQ(Cell(page.GetGrid(), 2, 0), L"");
    page.OnTyped(0, 0, L"00700");
    page.OnFieldUpdate(0, 5, L"00700", 133, 2, L"45");
    EXPECT_EQ(page.GetHistory()->GetItemCount(), 0);
}

// One alert plays the sound counter times; the queue holds at most 40, so
// a burst of alerts cannot keep the sound going for minutes.
TEST_F(ListPagesTest, queued_alert_sounds_stop_at_forty) {
    CKvPDAAlert page;
    ASSERT_NO_FATAL_FAILURE(OpenAlert(page, L"X", 3, L"1"));
    for (int i = 0; i < 25; ++i) page.CounterUp();
    ASSERT_EQ(page.GetCounter(), 20);
    for (int i = 0; i < 3; ++i) page.OnFieldUpdate(0, 5, L"X", 133, 2, L"2");
    EXPECT_EQ(page.GetHistory()->GetItemCount(), 3);
    EXPECT_EQ(page.GetSoundsDue(), 40);  // not 60
    for (int i = 0; i < 50; ++i) page.OnPoll();
    EXPECT_EQ(host.sounds.size(), 40u);
}

TEST_F(ListPagesTest, a_limit_typed_into_a_row_without_a_symbol_is_discarded) {
    CKvPDAAlert page;
    Create(page);
    ASSERT_EQ(page.LoadSettings(L"Alert"), 1);
    page.GetGrid()->SetCellText(2, 4, 2, 4, L"10");
    page.OnTyped(2, 4, L"10");
    EXPECT_EQ(page.GetLower(4), L"");
    EXPECT_EQ(Cell(page.GetGrid(), 2, 4), L"");
}

TEST_F(ListPagesTest, the_alert_file_round_trips_and_a_damaged_counter_is_clamped) {
    {
        CKvPDAAlert page;
        Create(page);
        ASSERT_EQ(page.LoadSettings(L"Alert"), 1);
        page.OnTyped(0, 2, L"00700");
        page.OnTyped(2, 2, L"390");
        page.OnTyped(3, 2, L"410.5");
        page.CounterUp();
    }
    std::string file = Read("Alert.alert");
    EXPECT_EQ(file.rfind("[General]\nCounter=2\n[SYMBOL]\nROW0=\nROW1=\nROW2=00700\n", 0), 0u) << file;
    EXPECT_NE(file.find("[LOWER]\nROW0=\nROW1=\nROW2=390\n"), std::string::npos);
    EXPECT_NE(file.find("[UPPER]\nROW0=\nROW1=\nROW2=410.5\n"), std::string::npos);
    {
        CKvPDAAlert page;
        Create(page);
        ASSERT_EQ(page.LoadSettings(L"Alert"), 1);
        EXPECT_EQ(page.GetCounter(), 2);
        EXPECT_EQ(page.GetSymbol(2), L"00700");
        EXPECT_EQ(page.GetUpper(2), L"410.5");
        EXPECT_EQ(Cell(page.GetGrid(), 3, 2), L"410.5");
    }
    Write("Alert.alert", "[General]\nCounter=5000\n[SYMBOL]\nROW0=00005\n[LOWER]\nROW0=1\nROW7=5\n");
    CKvPDAAlert page;
    Create(page);
    ASSERT_EQ(page.LoadSettings(L"Alert"), 1);
    EXPECT_EQ(page.GetCounter(), 20);
    EXPECT_EQ(page.GetLower(7), L"5");  // a limit without a symbol is read as the file holds it
    EXPECT_FALSE(page.SaveAlertSettings());  // kept until the user changes something
    // A binary file: every row empty, the counter 1, the file untouched.
    std::string binary("\0\x01\x02\x03", 4);
    Write("Other.alert", binary);
    CKvPDAAlert other;
    Create(other);
    ASSERT_EQ(other.LoadSettings(L"Other"), 1);
    EXPECT_EQ(other.GetCounter(), 1);
    EXPECT_EQ(other.GetSymbol(0), L"");
    other.SaveAlertSettings();
    EXPECT_EQ(Read("Other.alert"), binary);
}

// ---- portfolio ----

TEST_F(ListPagesTest, portfolio_profit_totals_and_texts) {
    CKvPDAPortfolio page;
    Create(page);
    ASSERT_EQ(page.LoadSettings(L"Portfolio1"), 1);
    page.SetPosition(0, {L"00005", 0, L"10.00", L"2K"});
    page.OnFieldUpdate(0, 0, L"00005     ", 133, 2, L"10.50");
    CKVGrid* g = page.GetGrid();
    EXPECT_EQ(Cell(g, 4, 0), L"10.50");
    EXPECT_EQ(Cell(g, 5, 0), L"1.00K");
    EXPECT_DOUBLE_EQ(page.GetTotalCost(), 20000);
    std::vector<CString> t = page.TotalsTexts();
    EXPECT_EQ(t[0], L"Profit:1,000.00");
    EXPECT_EQ(t[1], L"Profit%:5.00%");
    EXPECT_EQ(t[2], L"Cost:20,000.00");
    EXPECT_EQ(t[3], L"Value:21,000.00");
    page.SetPosition(0, {L"00005", 1, L"10.00", L"2K"});
    EXPECT_EQ(Cell(g, 5, 0), L"-1.00K");
    EXPECT_EQ(Cell(g, 1, 0), L"S");
    // Volume "1,000" is a thousand.
    page.SetPosition(0, {L"00005", 0, L"10", L"1,000"});
    EXPECT_EQ(Cell(g, 5, 0), L"500.00");
    // A new symbol in the row drops the old price.
    page.SetPosition(0, {L"00001", 0, L"10", L"1,000"});
    EXPECT_EQ(Cell(g, 4, 0), L"");
    EXPECT_EQ(Cell(g, 5, 0), L"");
    EXPECT_DOUBLE_EQ(page.GetTotalCost(), 0);
    EXPECT_EQ(page.TotalsTexts()[1], L"");
    struct P { double v; const wchar_t* text; };
    for (P p : {P{1000000, L"1.00M"}, P{999.5, L"999.50"}, P{5, L"5.000"}, P{0.25, L"0.2500"}, P{-1500, L"-1.50K"}})
        EXPECT_EQ(CKvPDAPortfolio::FormatProfit(p.v), p.text) << p.v;
}

// A price without a digit (a dash while nothing traded) counts in no
// total: read as 0 it would show the whole cost as a loss. An open price
// or volume that is not a number is read as the page reads numbers.
TEST_F(ListPagesTest, a_portfolio_price_without_a_digit_counts_in_no_total) {
    CKvPDAPortfolio page;
    Create(page);
    ASSERT_EQ(page.LoadSettings(L"Portfolio1"), 1);
    page.SetPosition(0, {L"00005", 0, L"10", L"2k"});
    page.SetPosition(1, {L"00700", 0, L"390", L"5 m"});
    page.SetPosition(2, {L"00941", 0, L"abc", L"100"});
    page.OnFieldUpdate(0, 0, L"00005", 133, 2, L"11");
    page.OnFieldUpdate(1, 0, L"00700", 133, 2, L"-");
    page.OnFieldUpdate(2, 0, L"00941", 133, 2, L"80");
    CKVGrid* g = page.GetGrid();
    EXPECT_EQ(Cell(g, 5, 0), L"2.00K");  // 2,000 shares
    EXPECT_EQ(Cell(g, 5, 1), L"");       // no price, no profit
    EXPECT_EQ(Cell(g, 5, 2), L"8.00K");  // "abc" reads 0
    EXPECT_DOUBLE_EQ(page.GetTotalCost(), 20000);
    EXPECT_DOUBLE_EQ(page.GetTotalValue(), 22000 + 8000);
    EXPECT_DOUBLE_EQ(page.GetTotalProfit(), 2000 + 8000);
    // The price arrives: 5,000,000 shares count.
    page.OnFieldUpdate(1, 0, L"00700", 133, 2, L"391");
    EXPECT_EQ(Cell(g, 5, 1), L"5.00M");
    EXPECT_DOUBLE_EQ(page.GetTotalCost(), 20000 + 390.0 * 5e6);
}

TEST_F(ListPagesTest, portfolio_rows_move_with_their_prices_and_commands_need_a_row) {
    CKvPDAPortfolio page;
    Create(page);
    ASSERT_EQ(page.LoadSettings(L"Portfolio1"), 1);
    CKVGrid* g = page.GetGrid();
    for (int r = 0; r < 30; ++r) page.SetPosition(r, {CString(L"S") + CString(std::to_wstring(r).c_str()), 0, L"1", L"1"});
    page.OnFieldUpdate(0, 0, L"S0", 133, 2, L"2");
    page.InsertRow(0);  // row 29 taken: nothing
    EXPECT_EQ(page.GetPosition(0).symbol, L"S0");
    page.DeleteRow(0);
    EXPECT_EQ(page.GetPosition(0).symbol, L"S1");
    EXPECT_EQ(Cell(g, 4, 0), L"");  // S0's price went with it
    for (int c = 0; c < 4; ++c) EXPECT_EQ(Cell(g, c, 29), L"");
    page.OnFieldUpdate(0, 0, L"S1", 133, 2, L"3");
    page.InsertRow(0);
    EXPECT_EQ(page.GetPosition(1).symbol, L"S1");
    EXPECT_EQ(Cell(g, 4, 1), L"3");
    EXPECT_EQ(Cell(g, 5, 1), L"2.000");
    EXPECT_EQ(Cell(g, 4, 0), L"");
    // No active row: the menu commands do nothing.
    ASSERT_EQ(g->GetActiveCell(), CPoint(-1, -1));
    page.RunCommand(CKvPDAPortfolio::ID_DEL_ROW);
    EXPECT_EQ(page.GetPosition(1).symbol, L"S1");
}

TEST_F(ListPagesTest, the_portfolio_file_round_trips_and_a_sell_without_open_shows_S) {
    Write("Portfolio1.profit",
          "[General]\nCOL0=40\n[REC0]\nSYMBOL=00005\nBUYSELL=1\n[REC1]\nSYMBOL=00700\nBUYSELL=0\nOPEN=390.2\nVOL=5K\n"
          "[REC2]\nOPEN=5\n");
    {
        CKvPDAPortfolio page;
        Create(page);
        ASSERT_EQ(page.LoadSettings(L"Portfolio1"), 1);
        CKVGrid* g = page.GetGrid();
        EXPECT_EQ(Cell(g, 1, 0), L"S");
        EXPECT_EQ(Cell(g, 2, 0), L"");
        EXPECT_EQ(Cell(g, 3, 1), L"5K");
        EXPECT_EQ(g->GetColumnWidth(0), 40);
        EXPECT_EQ(page.GetPosition(2).open, L"5");  // no symbol: read all the same
        EXPECT_EQ(Cell(g, 2, 2), L"5");
        page.SetPosition(3, {L"00941", 0, L"80", L"500"});
    }
    std::string file = Read("Portfolio1.profit");
    EXPECT_NE(file.find("[REC1]\nSYMBOL=00700\nBUYSELL=0\nOPEN=390.2\nVOL=5K\n[REC2]\n[REC3]\nSYMBOL=00941\n"), std::string::npos)
        << file;
    EXPECT_EQ(file.rfind("[General]\nCOL0=40\nCOL1=", 0), 0u);
}

// Symbols, open prices and volumes (up to the 249 characters the file
// keeps) stay as the file and the user give them.
TEST_F(ListPagesTest, long_portfolio_texts_are_kept_whole_through_the_file_and_the_dialog) {
    const std::string file = "[General]\nCOL0=30\nCOL1=30\nCOL2=30\nCOL3=50\nCOL4=50\nCOL5=50\n[REC0]\n"
                             "SYMBOL=hsbc holdings plc\nBUYSELL=0\nOPEN=72.1234567890123456789012\n"
                             "VOL=1234567890123456789012345k\n" + [] {
                                 std::string rest;
                                 for (int r = 1; r < 30; ++r) rest += "[REC" + std::to_string(r) + "]\n";
                                 return rest;
                             }();
    Write("Portfolio1.profit", file);
    {
        CKvPDAPortfolio page;
        Create(page);
        ASSERT_EQ(page.LoadSettings(L"Portfolio1"), 1);
        EXPECT_EQ(page.GetPosition(0).open, L"72.1234567890123456789012");
        EXPECT_EQ(page.GetPosition(0).volume, L"1234567890123456789012345k");
        EXPECT_EQ(page.GetPosition(0).symbol, L"hsbc holdings plc");
        EXPECT_TRUE(page.SavePortfolioSettings());
        EXPECT_EQ(Read("Portfolio1.profit"), file);
        // The dialog takes its texts as typed.
        TestDriver::WhenModal([](CWnd* dlg) {
            dlg->SetDlgItemText(IDC_PORTFOLIO_SYMBOL, L" hsbc holdings plc ");
            dlg->SetDlgItemText(IDC_PORTFOLIO_OPEN, L" 72.1234567890123456789012");
            dlg->SetDlgItemText(IDC_PORTFOLIO_VOLUME, L"2k ");
            dlg->SendMessage(WM_COMMAND, IDOK, 0);
        });
        ASSERT_TRUE(page.EditRow(1));
        EXPECT_EQ(page.GetPosition(1).symbol, L" hsbc holdings plc ");
        EXPECT_EQ(page.GetPosition(1).open, L" 72.1234567890123456789012");
        EXPECT_EQ(page.GetPosition(1).volume, L"2k ");
        EXPECT_EQ(Cell(page.GetGrid(), 0, 1), L"hsbc holdings plc");  // the cell shows it trimmed
    }
    EXPECT_NE(Read("Portfolio1.profit").find("[REC1]\nSYMBOL= hsbc holdings plc \nBUYSELL=0\n"
                                             "OPEN= 72.1234567890123456789012\nVOL=2k \n"),
              std::string::npos);
}

TEST_F(ListPagesTest, the_entry_dialog_asks_for_each_missing_text_in_order) {
    EXPECT_EQ(CPortfolioSetting::Check(L"", L"", L""), L"Symbol is empty!");
    EXPECT_EQ(CPortfolioSetting::Check(L"5", L"", L""), L"Open Price is empty!");
    EXPECT_EQ(CPortfolioSetting::Check(L"5", L"", L"100"), L"Open Price is empty!");
    EXPECT_EQ(CPortfolioSetting::Check(L"5", L"1", L""), L"Volume is empty!");
    // The texts are not checked further: letters and blanks pass as typed.
    EXPECT_EQ(CPortfolioSetting::Check(L" ", L" ", L" "), L"");
    EXPECT_EQ(CPortfolioSetting::Check(L"5", L"abc", L"1"), L"");
    EXPECT_EQ(CPortfolioSetting::Check(L"5", L"1", L"lots"), L"");
    EXPECT_EQ(CPortfolioSetting::Check(L"5", L"1", L"5K"), L"");
    // Through the dialog: OK with an empty open price keeps it open.
    CKvPDAPortfolio page;
    Create(page);
    ASSERT_EQ(page.LoadSettings(L"Portfolio1"), 1);
    TestDriver::AnswerMessageBox(IDOK);
    TestDriver::WhenModal([](CWnd* dlg) {
        dlg->SetDlgItemText(IDC_PORTFOLIO_SYMBOL, L"700");
        dlg->SetDlgItemText(IDC_PORTFOLIO_VOLUME, L"100");
        dlg->SendMessage(WM_COMMAND, IDOK, 0);
        EXPECT_TRUE(dlg->IsWindowVisible());
        dlg->SetDlgItemText(IDC_PORTFOLIO_OPEN, L"398.2");
        dlg->SendMessage(WM_COMMAND, IDOK, 0);
    });
    EXPECT_TRUE(page.EditRow(4));
    ASSERT_FALSE(TestDriver::MessageBoxTexts().empty());
    EXPECT_EQ(TestDriver::MessageBoxTexts()[0], L"Open Price is empty!");
    EXPECT_EQ(page.GetPosition(4).symbol, L"700");
    EXPECT_EQ(page.GetPosition(4).open, L"398.2");
}
