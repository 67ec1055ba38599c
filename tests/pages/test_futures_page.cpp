// The futures page against real stores: the chain of months with its
// misses, the totals, arrows and colours, the page file, the column dialog,
// and the faults it must not have (offline Enter, a next contract left
// pending when the stores go, watches left behind, bad column indices).
#include "ChainFixture.h"

#include "pages/ChainCommon.h"
#include "pages/KvPDAFuturesPage.h"
#include "platform/ui/ScreenScale.h"
#include "platform/ui/ListBox.h"
#include "res/ChainDialogs.h"

namespace {

// Futures offer last, bid, ask, volumes, open interest.
const char* kFutureCodes = "12306\"4V!@LPvw";

class FuturesTest : public ChainTest {
protected:
    CKvPDAFuturesPage page;
    void SetUp() override {
        ChainTest::SetUp();
        Open(page, L"Futures0");
    }
    void TearDown() override {
        page.StopData();
        page.DestroyWindow();
        ChainTest::TearDown();
    }
    // Starts a chain for a root as the page manager does.
    void Start(const wchar_t* root) {
        page.SetSymbol(root);
        page.StartData();
    }
    CString Text(int column, int row) { return page.GetGrid()->GetCell(column, row)->GetText(); }
};

}  // namespace

TEST(FuturesMonths, next_month_and_option_steps_follow_the_letters_and_wrap_the_year) {
    EXPECT_EQ(FuturesContractCode(L"HSI", 2010, 11), L"HSIZ0");
    struct Case { const wchar_t* from; const wchar_t* next; };
    const Case next[] = {{L"HSIZ0     ", L"HSIF1"}, {L"HSIF1", L"HSIG1"}, {L"HSIZ9", L"HSIF0"},
                         {L"HSIA1", L"HSIF1"},     {L"X", L"X"}};
    for (const Case& c : next) EXPECT_EQ(NextFuturesContract(c.from), c.next) << c.from;
    struct Step { const wchar_t* from; int step; const wchar_t* to; bool ok; };
    const Step steps[] = {{L"HSIOZ9", 1, L"HSIOF0", true}, {L"HSIOF0", -1, L"HSIOZ9", true},
                          {L"HSIOM6", 1, L"HSION6", true}, {L"HSIOM6", -1, L"HSIOK6", true},
                          {L"HZ9", 1, L"HZ9", false},      {L"HSIO16", 1, L"HSIO16", false}};
    for (const Step& s : steps) {
        CString code = s.from;
        EXPECT_EQ(StepOptionMonth(code, s.step), s.ok) << s.from;
        EXPECT_EQ(code, s.to) << s.from;
    }
    EXPECT_EQ(ParseCount(L"1,234,567"), 1234567ul);
    EXPECT_EQ(ParseCount(L"abc"), 0ul);
}

TEST_F(FuturesTest, the_chain_skips_seven_missing_months_and_ends_at_the_eighth) {
    Start(L" hsi ");
    // March 2026 on the test clock: the chain starts at HSIH6.
    ASSERT_EQ(host.securities->GetPendingCount(), 1u);
    Answer(L"HSIH6", L'C', kFutureCodes);
    EXPECT_EQ(page.GetNextContract(), L"HSIJ6");
    page.OnPoll();
    // Seven months missing in a row are skipped; a contract found resets.
    for (int i = 0; i < 7; ++i) {
        Refuse(2);
        page.OnPoll();
    }
    EXPECT_EQ(page.GetMissCount(), 7);
    Answer(L"HSIX6", L'C', kFutureCodes);
    EXPECT_EQ(page.GetMissCount(), 0);
    page.OnPoll();
    for (int i = 0; i < 7; ++i) {
        Refuse(2);
        page.OnPoll();
    }
    ASSERT_EQ(host.securities->GetPendingCount(), 1u);
    Refuse(2);  // the eighth in a row
    page.OnPoll();
    EXPECT_TRUE(page.GetNextContract().IsEmpty());
    EXPECT_EQ(host.securities->GetPendingCount(), 0u);
    ASSERT_EQ(page.GetContracts().size(), 2u);
    EXPECT_EQ(page.GetContracts()[1], L"HSIX6");
}

TEST_F(FuturesTest, a_refusal_other_than_not_found_ends_the_chain_and_an_older_answer_is_ignored) {
    Start(L"HSI");
    Refuse(1);
    page.OnPoll();
    EXPECT_TRUE(page.GetNextContract().IsEmpty());
    EXPECT_TRUE(page.GetContracts().empty());
    // A record for another code than the one asked for last changes nothing.
    Start(L"HSI");
    auto* other = new CSecurity(L"HHIH6", 1, 0);
    host.securities->OnSecurityRecord(other, 0);
    EXPECT_TRUE(page.GetContracts().empty());
}

TEST_F(FuturesTest, totals_arrows_and_colours_follow_the_values) {
    Start(L"HSI");
    Answer(L"HSIH6", L'C', kFutureCodes);
    page.OnPoll();
    Answer(L"HSIJ6", L'C', kFutureCodes);
    page.OnPoll();
    Derived(L"HSIH6", 147, L"1,200");
    Derived(L"HSIJ6", 147, L"300");
    Derived(L"HSIH6", 155, L"2,000,000");
    EXPECT_EQ(page.GetTotalVolume(), L"1500");
    EXPECT_EQ(page.GetTotalOpenInterest(), L"2000000");
    // Arrows: "+" with a number above zero, "-" without "+", nothing else.
    struct Arrow { const wchar_t* change; int arrow; };
    const Arrow arrows[] = {{L"+12", kGridArrowUp}, {L"+0", kGridArrowNone}, {L"-5", kGridArrowDown}, {L"0", kGridArrowNone}};
    for (const Arrow& a : arrows) {
        Derived(L"HSIH6", 140, a.change);
        EXPECT_EQ(page.GetGrid()->GetCell(0, 0)->GetArrow(), a.arrow) << a.change;
    }
    // Column 1 is "Last" (field 133): the first value is not coloured, then
    // greater green, smaller red, equal white.
    Derived(L"HSIH6", 133, L"22100");
    EXPECT_EQ(Text(1, 0), L"22100");
    EXPECT_EQ(page.GetGrid()->GetCell(1, 0)->GetTextColor(), 16777215u);
    Derived(L"HSIH6", 133, L"22,150");
    EXPECT_EQ(page.GetGrid()->GetCell(1, 0)->GetTextColor(), 65280u);
    Derived(L"HSIH6", 133, L"22000");
    EXPECT_EQ(page.GetGrid()->GetCell(1, 0)->GetTextColor(), 255u);
    Derived(L"HSIH6", 133, L"22000");
    EXPECT_EQ(page.GetGrid()->GetCell(1, 0)->GetTextColor(), 16777215u);
    // The name: digits, "-" and blanks trimmed at both ends.
    Derived(L"HSIH6", 142, L"- HSI MAR 26 -");
    EXPECT_EQ(page.GetContractName(), L"HSI MAR");
}

TEST_F(FuturesTest, last_becomes_bid_for_a_contract_that_does_not_offer_it) {
    Start(L"HHI");
    Answer(L"HHIH6", L'C', "1246");  // no "3"
    EXPECT_GE(host.realtime->Find(L"HHIH6", 129), 0);
    EXPECT_LT(host.realtime->Find(L"HHIH6", 133), 0);
}

TEST_F(FuturesTest, stopping_removes_the_watches_of_every_contract_and_the_name) {
    Start(L"HSI");
    for (const wchar_t* c : {L"HSIH6", L"HSIJ6", L"HSIK6"}) {
        Answer(c, L'C', kFutureCodes);
        page.OnPoll();
    }
    EXPECT_GT(host.realtime->GetTotalWatchers(), 30);
    EXPECT_EQ(static_cast<int>(page.GetWatchCount()), host.realtime->GetTotalWatchers());
    page.StopData();
    EXPECT_EQ(host.realtime->GetTotalWatchers(), 0);
    EXPECT_TRUE(page.GetNextContract().IsEmpty());
}

TEST_F(FuturesTest, enter_while_offline_keeps_the_root_and_the_next_start_asks) {
    host.connected = 0;
    host.DropStores();
    page.GetEdit().SetFocus();
    TestDriver::Type(L"hhi");
    TestDriver::Key(VK_RETURN);
    EXPECT_EQ(page.GetRoot(), L"HHI");
    EXPECT_NE(Read("Futures0.fut").find("Symbol=HHI"), std::string::npos);
    host.MakeStores();
    host.connected = 1;
    page.StartData();
    EXPECT_EQ(host.securities->GetPendingCount(), 1u);
}

TEST_F(FuturesTest, a_next_contract_pending_when_the_stores_go_is_dropped) {
    Start(L"HSI");
    Answer(L"HSIH6", L'C', kFutureCodes);
    ASSERT_FALSE(page.GetNextContract().IsEmpty());
    // The connection goes in the same tick: no store to ask.
    host.connected = 0;
    host.DropStores();
    page.OnPoll();
    EXPECT_TRUE(page.GetNextContract().IsEmpty());
    page.ReleaseData();
}

TEST_F(FuturesTest, the_page_file_round_trips_and_bad_column_indices_are_skipped) {
    page.SetSymbol(L"HSI");
    ASSERT_TRUE(page.SaveFuturesSettings());
    std::string text = Read("Futures0.fut");
    EXPECT_NE(text.find("[General]\nColNumber=10\nBkColor=16777147\nSymbol=HSI\nIsBestFit=1\n[FutField]\nFIELD0=0,"),
              std::string::npos) << text;

    Write("Futures1.fut",
          "[General]\nColNumber=5\nSymbol=HHI\nIsBestFit=0\n[FutField]\nFIELD0=7,30\nFIELD1=-1,50\nFIELD2=13,50\n"
          "FIELD3=9,44\nFIELD4=x\n");
    CKvPDAFuturesPage other;
    Open(other, L"Futures1");
    std::vector<int> want = {0, 9};  // the first is always "Name"
    EXPECT_EQ(other.GetColumns(), want);
    EXPECT_EQ(other.GetRoot(), L"HHI");
    EXPECT_EQ(other.GetGrid()->GetColumnWidth(1), 44);
    other.DestroyWindow();

    // A damaged file gives the default columns.
    Write("Futures2.fut", std::string("\x00\xff\xfe[General]\nColNumber=99999999\n\x01\x02", 28));
    CKvPDAFuturesPage damaged;
    Open(damaged, L"Futures2");
    EXPECT_EQ(damaged.GetColumns().size(), 10u);
    damaged.DestroyWindow();
}

TEST_F(FuturesTest, the_column_dialog_adds_before_the_selection_and_delete_all_restores_the_available) {
    TestDriver::RecordDrawnTexts();
    // Columns Name, Last, Vol only.
    Write("Futures3.fut", "[General]\nColNumber=3\n[FutField]\nFIELD0=0,50\nFIELD1=2,50\nFIELD2=7,50\n");
    CKvPDAFuturesPage p;
    Open(p, L"Futures3");
    TestDriver::WhenModal([](CWnd* dlg) {
        auto* avail = static_cast<CListBox*>(dlg->GetDlgItem(IDC_FIELD_AVAILABLE));
        auto* chosen = static_cast<CListBox*>(dlg->GetDlgItem(IDC_FIELD_CHOSEN));
        EXPECT_EQ(avail->GetCount(), 10);
        ASSERT_EQ(chosen->GetCount(), 2);
        // Add with nothing selected does nothing.
        avail->SetCurSel(-1);
        TestDriver::TapText(L"Add");
        EXPECT_EQ(chosen->GetCount(), 2);
        // "High" goes before the selected "Vol".
        avail->SetCurSel(avail->FindStringExact(-1, L"High"));
        chosen->SetCurSel(1);
        TestDriver::TapText(L"Add");
        CString t;
        chosen->GetText(1, t);
        EXPECT_EQ(t, L"High");
        TestDriver::TapText(L"OK");
    });
    p.EditColumns();
    std::vector<int> want = {0, 2, 9, 7};
    EXPECT_EQ(p.GetColumns(), want);
    EXPECT_NE(Read("Futures3.fut").find("FIELD2=9,"), std::string::npos);

    TestDriver::WhenModal([](CWnd* dlg) {
        TestDriver::TapText(L"Delete All");
        EXPECT_EQ(static_cast<CListBox*>(dlg->GetDlgItem(IDC_FIELD_CHOSEN))->GetCount(), 0);
        // Only what was available when the dialog opened.
        EXPECT_EQ(static_cast<CListBox*>(dlg->GetDlgItem(IDC_FIELD_AVAILABLE))->GetCount(), 9);
        TestDriver::TapText(L"OK");
    });
    p.EditColumns();
    EXPECT_EQ(p.GetColumns(), std::vector<int>{0});
    p.DestroyWindow();
}

// Widths the user dragged stay with their columns through the dialog and
// the page file (best fit off: with it on, widths follow the texts).
TEST_F(FuturesTest, the_column_dialog_keeps_the_widths_of_the_columns_that_stay) {
    TestDriver::RecordDrawnTexts();
    Write("Futures4.fut", "[General]\nColNumber=3\nIsBestFit=0\n[FutField]\nFIELD0=0,50\nFIELD1=2,50\nFIELD2=7,50\n");
    {
        CKvPDAFuturesPage p;
        Open(p, L"Futures4");
        // Last and Vol dragged, High added before Vol.
        EXPECT_EQ(DragThenAddField(p, {{1, 77}, {2, 66}}, L"High", 1), (std::vector<int>{50, 77, ScaleX(50), 66}));
        EXPECT_EQ(p.GetColumns(), (std::vector<int>{0, 2, 9, 7}));
        p.DestroyWindow();
    }
    const std::string file = Read("Futures4.fut");
    EXPECT_NE(file.find("FIELD1=2,77\nFIELD2=9,50\nFIELD3=7,66\n"), std::string::npos) << file;
    // And so at the next start.
    CKvPDAFuturesPage again;
    Open(again, L"Futures4");
    EXPECT_EQ(again.GetGrid()->GetColumnWidth(1), 77);
    EXPECT_EQ(again.GetGrid()->GetColumnWidth(3), 66);
    again.DestroyWindow();
}

TEST_F(FuturesTest, a_double_tap_on_a_contract_row_opens_its_chart) {
    Start(L"HSI");
    Answer(L"HSIH6", L'C', kFutureCodes);
    page.OnPoll();
    page.ShowWindow(SW_SHOW);
    TestDriver::Pump();
    CRect r = page.GetGrid()->GetCellRect(2, 0);
    CPoint pt = r.CenterPoint();
    page.GetGrid()->ClientToScreen(&pt);
    TestDriver::DoubleTap(pt);
    ASSERT_EQ(host.opened.size(), 1u);
    EXPECT_EQ(host.opened[0].kind, PAGE_CHART);
    EXPECT_EQ(host.opened[0].symbol, L"HSIH6");
}

TEST_F(FuturesTest, a_change_of_language_keeps_every_column_at_least_as_wide_as_its_title_and_floor) {
    page.ShowPage();
    Start(L"HSI");
    Answer(L"HSIH6", L'C', kFutureCodes);
    page.OnPoll();
    Derived(L"HSIH6", 133, L"22150");
    host.language = 0;
    page.UpdateCommandBar();
    // The full fit after the relabel: the narrow "22150" does not cut the
    // title below the grid's floor.
    CFuturesList* grid = page.GetGrid();
    for (int c = 1; c < grid->GetColumnCount(); ++c)
        EXPECT_GE(grid->GetColumnWidth(c), grid->GetDefaultColumnWidth()) << c;
}

// Starting a new chain writes the root to the page file and has the
// application rebuild its page menus, whose Futures items show the roots.
TEST_F(FuturesTest, a_new_chain_has_the_page_menus_rebuilt_after_the_root_is_written) {
    EXPECT_EQ(host.menuRebuilds, 0);
    Start(L"HHI");
    EXPECT_EQ(host.menuRebuilds, 1);
    EXPECT_NE(Read("Futures0.fut").find("Symbol=HHI\n"), std::string::npos);
    // The months that follow are no new chain.
    Answer(L"HHIH6", L'C', kFutureCodes);
    page.OnPoll();
    Answer(L"HHIJ6", L'C', kFutureCodes);
    page.OnPoll();
    EXPECT_EQ(host.menuRebuilds, 1);
    // Enter in the symbol box starts another.
    page.OnRootEntered(L"mhi");
    EXPECT_EQ(host.menuRebuilds, 2);
    EXPECT_NE(Read("Futures0.fut").find("Symbol=MHI\n"), std::string::npos);
}

// A single tap gets the window's default handling only: no cell of the
// chain becomes the active one.
TEST_F(FuturesTest, a_single_tap_on_the_grid_selects_no_cell) {
    Start(L"HSI");
    Answer(L"HSIH6", L'C', kFutureCodes);
    page.OnPoll();
    page.ShowWindow(SW_SHOW);
    TestDriver::Pump();
    CPoint pt = page.GetGrid()->GetCellRect(2, 0).CenterPoint();
    page.GetGrid()->ClientToScreen(&pt);
    TestDriver::Tap(pt);
    TestDriver::Pump();
    EXPECT_EQ(page.GetGrid()->GetActiveCell(), CPoint(-1, -1));
}

// A later FIELD line naming index 0 adds "Name" again; BkColor is a 32-bit
// colour kept whole ("%lu"), 4294967295 when the file has none.
TEST_F(FuturesTest, the_page_file_keeps_a_repeated_name_column_and_a_32_bit_background) {
    // own: the file is byte for byte what the page writes back, so it is
    // rewritten as it is; any other form of the colour waits for a change
    // and is then kept by a copy.
    struct Case { const char* general; const char* bkColor; bool own; };
    const Case cases[] = {
        {"BkColor=4294967295\n", "BkColor=4294967295\n", true},
        {"BkColor=-1\n", "BkColor=4294967295\n", false},
        {"", "BkColor=4294967295\n", false},
        {"BkColor=16777147\n", "BkColor=16777147\n", true},
        {"BkColor=99999999999\n", "BkColor=4294967295\n", false},
        {"BkColor=0x00FF00\n", "BkColor=0\n", false},
    };
    int n = 4;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.general);
        std::string name = "Futures" + std::to_string(n++);
        const std::string file = name + ".fut";
        const std::string bytes = std::string("[General]\nColNumber=4\n") + c.general +
                                  "Symbol=HSI\nIsBestFit=1\n[FutField]\nFIELD0=0,50\nFIELD1=2,50\nFIELD2=0,50\nFIELD3=7,50\n";
        Write(file.c_str(), bytes);
        CKvPDAFuturesPage p;
        Open(p, CString(name.c_str()).GetString());
        EXPECT_EQ(p.GetColumns(), (std::vector<int>{0, 2, 0, 7}));
        EXPECT_EQ(p.GetGrid()->GetColumnTitle(2), L"Name");
        EXPECT_EQ(p.SaveFuturesSettings() != FALSE, c.own);
        if (!c.own) {
            EXPECT_EQ(Read(file.c_str()), bytes);
            p.SetSymbol(L"HHI");
            ASSERT_TRUE(p.SaveFuturesSettings());
            EXPECT_EQ(Read((file + ".bak").c_str()), bytes);
        }
        std::string text = Read(file.c_str());
        EXPECT_NE(text.find(c.bkColor), std::string::npos) << text;
        EXPECT_NE(text.find("FIELD2=0,"), std::string::npos) << text;
        p.DestroyWindow();
    }
}

// The strip: captions from x 140, totals right-aligned in 195 to 240 (at
// 96 dots per inch), also in the wider landscape page.
TEST_F(FuturesTest, the_totals_are_drawn_right_aligned_between_195_and_240) {
    TestDriver::RecordDrawnTexts();
    Start(L"HSI");
    Answer(L"HSIH6", L'C', kFutureCodes);
    page.OnPoll();
    Derived(L"HSIH6", 147, L"1,234,567");
    Derived(L"HSIH6", 155, L"89");
    for (int width : {240, 320}) {
        SCOPED_TRACE(width);
        page.MoveWindow(0, 0, width, 200);
        page.ShowWindow(SW_SHOW);
        TestDriver::Pump();
        for (const wchar_t* caption : {L"Total Vol", L"Total OI"}) EXPECT_EQ(DrawnOnPage(page, caption).left, 140) << caption;
        for (const wchar_t* total : {L"1234567", L"89"}) {
            CRect r = DrawnOnPage(page, total);
            EXPECT_GE(r.left, 195) << total;
            EXPECT_LE(r.right, 240) << total;
            EXPECT_GE(r.right, 236) << total;
        }
    }
}

// The strip's contract name is drawn whole: one wider than its place is
// narrowed so that every character lies inside it, left-aligned as before;
// one that fits draws as it did.
TEST(ChainLabel, a_name_wider_than_its_place_shows_every_character_inside_it) {
    CDC dc;
    dc.BindScreen(POINT{0, 0}, RECT{0, 0, 240, 320});
    auto inkRuns = [](int top, int bottom) {
        std::vector<std::pair<int, int>> runs;
        for (int x = 0; x < 240; ++x) {
            bool ink = false;
            for (int y = top; y < bottom && !ink; ++y) ink = TestDriver::PixelAt(x, y) != 0xFFFFFF;
            if (!ink) continue;
            if (!runs.empty() && runs.back().second == x - 1) runs.back().second = x;
            else runs.emplace_back(x, x);
        }
        return runs;
    };
    CBrush white;
    white.CreateSolidBrush(0xFFFFFF);
    for (const wchar_t* name : {L"1 1 1 1 1 1 1 1 1 1 1 1 1", L"1 1 1"}) {
        SCOPED_TRACE(testing::Message() << std::wcslen(name) << " characters");
        CRect all(0, 0, 240, 40);
        dc.FillRect(&all, &white);
        DrawLabel(&dc, RECT{50, 0, 140, 30}, name, 18, 6, 0x0000FF, DT_LEFT, true);
        const auto runs = inkRuns(0, 30);
        const std::size_t ones = (std::wcslen(name) + 1) / 2;
        ASSERT_EQ(runs.size(), ones);
        EXPECT_GE(runs.front().first, 50);
        EXPECT_LE(runs.front().first, 54);
        EXPECT_LT(runs.back().second, 140);
    }
}
