// The option page against real stores: series rows from the class record,
// cutting fields out of a series record, the month steps, the detail
// window, the page file, and the faults (offline steps, a detail row out of
// range, widths lost on a change of language, bad column indices).
#include "ChainFixture.h"

#include "pages/KvPDAFuturesPage.h"
#include "pages/KvPDAOptionPage.h"
#include "platform/ui/ListBox.h"
#include "res/ChainDialogs.h"
#include "platform/ui/ScreenScale.h"

#include <cstdio>

namespace {

// Twelve codes 8 characters apart, as the stand-in's classes offer them.
std::string OptionCodes(int groups = 12) {
    const char* codes = "SZ31!2@6O45I";
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d", groups);
    std::string s = buf;
    for (int i = 0; i < groups; ++i) {
        std::snprintf(buf, sizeof buf, "%c%02d", codes[i], i * 8);
        s += buf;
    }
    return s;
}

// A series record: every field 8 wide, right-aligned.
CString Series(const std::vector<const wchar_t*>& fields) {
    CString r;
    for (const wchar_t* f : fields) {
        CString v;
        v.Format(L"%8s", f);
        r += v;
    }
    return r;
}

class OptionTest : public ChainTest {
protected:
    CKvPDAOptionPage page;
    void SetUp() override {
        ChainTest::SetUp();
        Open(page, L"Option0");
    }
    void TearDown() override {
        page.StopData();
        page.DestroyWindow();
        ChainTest::TearDown();
    }
    void Ask(const wchar_t* symbol) {
        page.SetSymbol(symbol);
        page.StartData();
    }
    CString Text(int column, int row) { return page.GetGrid()->GetCell(column, row)->GetText(); }
};

}  // namespace

TEST_F(OptionTest, a_class_of_twenty_four_series_fills_rows_coloured_in_pairs) {
    Ask(L"HSIOH6");
    std::string codes = OptionCodes();
    Answer(L"HSIOH6", L'O', codes.c_str(), 100000);
    COptionList* grid = page.GetGrid();
    ASSERT_EQ(grid->GetRowCount(), 24);
    for (int row : {0, 1, 4, 5, 20, 21}) EXPECT_EQ(grid->GetCell(0, row)->GetBackColor(), 16759413u) << row;
    for (int row : {2, 3, 6, 7, 23}) EXPECT_EQ(grid->GetCell(0, row)->GetBackColor(), 16744448u) << row;
    EXPECT_EQ(grid->GetCell(0, 0)->GetTextColor(), 0u);
    // One record item per series row, and the name.
    EXPECT_EQ(page.GetWatchCount(), 25u);

    CString record = Series({L"21400C", L"+5", L"250", L"249", L"10", L"251", L"12", L"300", L"245", L"275", L"225", L"1000"});
    host.realtime->SetValueByKey(L"#000100003", 63, record, 2);
    // Default columns: Strike, Last, Change, Bid(Vol), Ask(Vol), High, Low, Open, Vol, O.Int.
    EXPECT_EQ(Text(0, 3), L"21400C");
    EXPECT_EQ(Text(1, 3), L"250");
    EXPECT_EQ(Text(3, 3), L"249(10)");
    EXPECT_EQ(Text(4, 3), L"251(12)");
    EXPECT_EQ(Text(9, 3), L"1000");
    EXPECT_EQ(page.GetSeries(3), record);
    std::vector<CString> lines = page.DetailLines(3);
    ASSERT_EQ(lines.size(), 10u);
    EXPECT_EQ(lines[0], L"Strike:21400C");
    EXPECT_EQ(lines[3], L"Bid(Vol):249(10)");

    page.StopData();
    EXPECT_EQ(host.realtime->GetTotalWatchers(), 0);
    EXPECT_TRUE(page.GetSeries(3).IsEmpty());
}

TEST_F(OptionTest, a_small_class_keeps_the_twenty_rows_blue_and_a_refusal_is_reported) {
    Ask(L"HSIOJ6");
    std::string codes = OptionCodes(2);  // count 4
    Answer(L"HSIOJ6", L'O', codes.c_str(), 100100);
    EXPECT_EQ(page.GetGrid()->GetRowCount(), 20);
    EXPECT_EQ(page.GetGrid()->GetCell(0, 0)->GetBackColor(), 16744448u);
    EXPECT_EQ(page.GetWatchCount(), 5u);

    Ask(L"HSIOQ9");
    Refuse(2);
    ASSERT_FALSE(host.status.empty());
    EXPECT_EQ(host.status.back(), L"Symbol (HSIOQ9) is not found.");
    // A class with no strikes shows nothing and watches only the name.
    Ask(L"HSIOK6");
    Answer(L"HSIOK6", L'O', "00", 100200);
    EXPECT_EQ(page.GetWatchCount(), 1u);
    // A symbol of another type shows nothing.
    Ask(L"HSIH6");
    Answer(L"HSIH6", L'C', "123");
    EXPECT_EQ(page.GetWatchCount(), 0u);
}

TEST_F(OptionTest, fields_are_cut_by_the_positions_of_the_record) {
    Ask(L"HSIOH6");
    Answer(L"HSIOH6", L'O', "03S00Z05310", 100000);
    struct Case { const wchar_t* record; wchar_t code; const wchar_t* want; };
    const Case cases[] = {
        {L"(123)+4/5\\6789", L'S', L"123"},   // 0..4, brackets removed
        {L"(123)+4/5\\6789", L'Z', L"+45"},   // 5..9
        {L"(123)+4/5\\6789", L'3', L"6789"},  // the last runs to the end
        {L"(123)+4/5\\6", L'3', L""},         // 10..10: start not below end - 1
        {L" ", L'S', L""},                    // a single blank
        {L"123", L'Z', L""},                  // positions past the text
        {L"(123)+4/5\\6789", L'Q', L""},      // a code not offered
    };
    for (const Case& c : cases)
        EXPECT_EQ(page.ExtractOptionField(L"HSIOH6", c.code, c.record), c.want) << c.record << " " << static_cast<char>(c.code);
    EXPECT_EQ(page.ExtractOptionField(L"NOSUCH", L'S', L"12345"), L"");
}

TEST_F(OptionTest, plus_and_minus_step_the_month_and_work_offline) {
    Ask(L"HSIOZ9");
    page.SendMessage(WM_COMMAND, 3, 0);
    EXPECT_EQ(page.GetSymbolText(), L"HSIOF0");
    EXPECT_EQ(page.GetRequestSymbol(), L"HSIOF0");
    page.SendMessage(WM_COMMAND, 4, 0);
    EXPECT_EQ(page.GetSymbolText(), L"HSIOZ9");
    // Offline: the symbol steps, nothing is asked, nothing breaks.
    host.connected = 0;
    host.DropStores();
    page.SendMessage(WM_COMMAND, 4, 0);
    EXPECT_EQ(page.GetSymbolText(), L"HSIOX9");
    CString box;
    page.GetEdit().GetWindowText(box);
    EXPECT_EQ(box, L"HSIOX9");
    // Too short or no month letter: left alone.
    page.SetSymbol(L"HS1");
    page.SendMessage(WM_COMMAND, 3, 0);
    EXPECT_EQ(page.GetSymbolText(), L"HS1");
}

TEST_F(OptionTest, enter_on_a_class_without_month_adds_the_current_month_to_the_symbol_only) {
    page.GetEdit().SetFocus();
    TestDriver::Type(L"hsio");
    TestDriver::Key(VK_RETURN);
    // March 2026 on the test clock.
    EXPECT_EQ(page.GetSymbolText(), L"HSIOH6");
    CString box;
    page.GetEdit().GetWindowText(box);
    EXPECT_EQ(box, L"HSIO");
    EXPECT_EQ(host.securities->GetPendingCount(), 1u);
}

TEST_F(OptionTest, the_detail_window_follows_the_tap_and_ignores_rows_out_of_range) {
    EXPECT_TRUE(page.DetailLines(-1).empty());
    EXPECT_TRUE(page.DetailLines(250).empty());
    Ask(L"HSIOH6");
    std::string codes = OptionCodes();
    Answer(L"HSIOH6", L'O', codes.c_str(), 100000);
    host.realtime->SetValueByKey(L"#000100000", 63, Series({L"21400C", L"+5", L"250"}), 2);
    page.ShowWindow(SW_SHOW);
    TestDriver::Pump();
    CPoint pt = page.GetGrid()->GetCellRect(1, 0).CenterPoint();
    page.GetGrid()->ClientToScreen(&pt);
    TestDriver::Down(pt);
    EXPECT_TRUE(page.GetDetail().IsWindowVisible());
    TestDriver::Up(pt);
    EXPECT_FALSE(page.GetDetail().IsWindowVisible());
}

TEST_F(OptionTest, a_change_of_language_makes_the_grid_again_and_a_shown_page_asks_for_its_class_again) {
    page.ShowPage();
    Ask(L"HSIOH6");
    std::string codes = OptionCodes();
    Answer(L"HSIOH6", L'O', codes.c_str(), 100000);
    host.realtime->SetValueByKey(L"#000100003", 63, Series({L"21400C", L"+5", L"250"}), 2);
    page.GetGrid()->SetColumnWidth(1, 97);
    host.language = 0;
    page.UpdateCommandBar();
    COptionList* grid = page.GetGrid();
    EXPECT_EQ(grid->GetColumnTitle(0), L"行駛價");
    EXPECT_EQ(grid->GetColumnTitle(3), L"買入(量)");
    EXPECT_EQ(grid->GetColumnWidth(1), 60);
    // The class is known: its rows and values come back at once, watched
    // once each.
    EXPECT_EQ(grid->GetRowCount(), 24);
    EXPECT_EQ(grid->GetCell(0, 3)->GetText(), L"21400C");
    EXPECT_EQ(page.GetWatchCount(), 25u);
    EXPECT_EQ(host.realtime->GetTotalWatchers(), 25);
    // A hidden page gets the new grid and asks for nothing.
    page.HidePage();
    host.language = 1;
    page.UpdateCommandBar();
    EXPECT_EQ(page.GetGrid()->GetColumnTitle(0), L"Strike");
    EXPECT_EQ(page.GetGrid()->GetRowCount(), 20);
    EXPECT_EQ(page.GetGrid()->GetCell(0, 3)->GetText(), L"");
    EXPECT_EQ(host.realtime->GetTotalWatchers(), 0);
}

TEST_F(OptionTest, the_page_file_round_trips_and_bad_indices_are_skipped) {
    page.SetSymbol(L"HSIOH6");
    ASSERT_TRUE(page.SaveOptionSettings());
    EXPECT_NE(Read("Option0.opt").find("[General]\nColNumber=10\nSymbol=HSIOH6\n[Field]\nFIELD0=0,60\n"), std::string::npos)
        << Read("Option0.opt");
    Write("Option1.opt", "[General]\nColNumber=4\nSymbol=HSIOJ6\n[Field]\nFIELD0=5,70\nFIELD1=-3,60\nFIELD2=12,60\nFIELD3=7,80\n");
    CKvPDAOptionPage other;
    Open(other, L"Option1");
    EXPECT_EQ(other.GetColumns(), (std::vector<int>{0, 7}));
    EXPECT_EQ(other.GetGrid()->GetColumnWidth(0), 70);
    EXPECT_EQ(other.GetGrid()->GetColumnWidth(1), 80);
    EXPECT_EQ(other.GetSymbolText(), L"HSIOJ6");
    other.DestroyWindow();
}

TEST_F(OptionTest, the_column_dialog_lists_the_chosen_and_appends_an_added_column) {
    TestDriver::RecordDrawnTexts();
    Write("Option2.opt", "[General]\nColNumber=3\n[Field]\nFIELD0=0,60\nFIELD1=2,60\nFIELD2=7,60\n");
    CKvPDAOptionPage p;
    Open(p, L"Option2");
    TestDriver::WhenModal([](CWnd* dlg) {
        auto* avail = static_cast<CListBox*>(dlg->GetDlgItem(IDC_FIELD_AVAILABLE));
        auto* chosen = static_cast<CListBox*>(dlg->GetDlgItem(IDC_FIELD_CHOSEN));
        EXPECT_EQ(avail->GetCount(), 9);
        ASSERT_EQ(chosen->GetCount(), 2);
        CString a, b;
        chosen->GetText(0, a);
        chosen->GetText(1, b);
        EXPECT_EQ(a, L"Last");
        EXPECT_EQ(b, L"Vol");
        avail->SetCurSel(avail->FindStringExact(-1, L"High"));
        chosen->SetCurSel(-1);
        TestDriver::TapText(L"Add");
        TestDriver::TapText(L"OK");
    });
    p.EditColumns();
    EXPECT_EQ(p.GetColumns(), (std::vector<int>{0, 2, 7, 9}));
    p.DestroyWindow();
}

// Widths the user dragged stay with their columns through the dialog and
// the page file; an added column starts at the default.
TEST_F(OptionTest, the_column_dialog_keeps_the_widths_of_the_columns_that_stay) {
    TestDriver::RecordDrawnTexts();
    Write("Option5.opt", "[General]\nColNumber=3\n[Field]\nFIELD0=0,60\nFIELD1=2,60\nFIELD2=7,60\n");
    {
        CKvPDAOptionPage p;
        Open(p, L"Option5");
        // Last and Vol dragged, High added at the end.
        EXPECT_EQ(DragThenAddField(p, {{1, 77}, {2, 66}}, L"High", -1), (std::vector<int>{60, 77, 66, ScaleX(60)}));
        EXPECT_EQ(p.GetColumns(), (std::vector<int>{0, 2, 7, 9}));
        p.DestroyWindow();
    }
    const std::string file = Read("Option5.opt");
    EXPECT_NE(file.find("FIELD1=2,77\nFIELD2=7,66\nFIELD3=9,60\n"), std::string::npos) << file;
    // And so at the next start.
    CKvPDAOptionPage again;
    Open(again, L"Option5");
    EXPECT_EQ(again.GetGrid()->GetColumnWidth(1), 77);
    EXPECT_EQ(again.GetGrid()->GetColumnWidth(2), 66);
    again.DestroyWindow();
}

TEST_F(OptionTest, a_damaged_page_file_gives_the_default_columns) {
    Write("Option3.opt", std::string("\x00\xff[General]\nColNumber=2147483647\nSymbol=\x01\x02\n[Field]\nFIELD0=", 56));
    CKvPDAOptionPage other;
    Open(other, L"Option3");
    EXPECT_EQ(other.GetColumns().size(), 10u);
    other.DestroyWindow();
}

// A later FIELD line naming index 0 adds "Strike" again.
TEST_F(OptionTest, a_later_field_line_naming_the_first_index_adds_that_column_again) {
    const std::string own = "[General]\nColNumber=3\nSymbol=HSIOZ6\n[Field]\nFIELD0=0,60\nFIELD1=0,55\nFIELD2=2,60\n";
    Write("Option4.opt", own);
    CKvPDAOptionPage other;
    Open(other, L"Option4");
    EXPECT_EQ(other.GetColumns(), (std::vector<int>{0, 0, 2}));
    EXPECT_EQ(other.GetGrid()->GetColumnTitle(1), L"Strike");
    // The file is the page's own: written back as it was.
    ASSERT_TRUE(other.SaveOptionSettings());
    EXPECT_EQ(Read("Option4.opt"), own);
    other.DestroyWindow();
}

// The option name starts at x 80 (96 dots per inch), beside the buttons.
TEST_F(OptionTest, the_option_name_is_drawn_from_x_80) {
    TestDriver::RecordDrawnTexts();
    page.ShowPage();
    Ask(L"HSIOH6");
    std::string codes = OptionCodes();
    Answer(L"HSIOH6", L'O', codes.c_str(), 100000);
    Derived(L"HSIOH6", 142, L"HSI MAR 26 OPT");
    ASSERT_EQ(page.GetOptionName(), L"HSI MAR 26 OPT");
    TestDriver::Pump();
    EXPECT_EQ(DrawnOnPage(page, L"HSI MAR 26 OPT").left, 80);
    EXPECT_EQ(TextLog::Find(L"HSI MAR 26 OPT").back().color, 255u);
}

// A chain page saved without its grid (its window never made) writes the
// widths its file held, as it writes every other value: its own file comes
// back byte for byte, and a change keeps them.
TEST_F(OptionTest, a_page_saved_without_its_grid_writes_the_widths_it_read) {
    const std::string option = "[General]\nColNumber=3\nSymbol=HSIOZ6\n[Field]\nFIELD0=0,0\nFIELD1=2,123\nFIELD2=7,2000\n";
    const std::string futures = "[General]\nColNumber=3\nBkColor=16777147\nSymbol=HSI\nIsBestFit=0\n[FutField]\n"
                                "FIELD0=0,0\nFIELD1=2,123\nFIELD2=7,2000\n";
    Write("Option5.opt", option);
    Write("Futures5.fut", futures);
    {
        CKvPDAOptionPage o;
        ASSERT_EQ(o.LoadSettings(L"Option5"), 1);
        CKvPDAFuturesPage f;
        ASSERT_EQ(f.LoadSettings(L"Futures5"), 1);
        ASSERT_EQ(o.GetGrid(), nullptr);
        ASSERT_EQ(f.GetGrid(), nullptr);
        EXPECT_TRUE(o.SaveOptionSettings());
        EXPECT_TRUE(f.SaveFuturesSettings());
        EXPECT_EQ(Read("Option5.opt"), option);
        EXPECT_EQ(Read("Futures5.fut"), futures);
        o.SetSymbol(L"HSIOF7");
        f.SetSymbol(L"HHI");
    }
    EXPECT_EQ(Read("Option5.opt"), "[General]\nColNumber=3\nSymbol=HSIOF7\n[Field]\nFIELD0=0,0\nFIELD1=2,123\nFIELD2=7,2000\n");
    EXPECT_NE(Read("Futures5.fut").find("Symbol=HHI\nIsBestFit=0\n[FutField]\nFIELD0=0,0\nFIELD1=2,123\nFIELD2=7,2000\n"),
              std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(home + "/Option5.opt.bak"));
}
