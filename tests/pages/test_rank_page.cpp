// The rank page: its menu and sheet files (checked names, capped counts,
// items taken in key order), the symbol mask, the settings file, and the
// page against real stores: rows cut to the row count, updates outside the
// sheet ignored, no watch left after a change of language, files that
// arrive after the page opened.
#include "ChainFixture.h"

#include "pages/KvPDARankPage.h"
#include "pages/RankSheet.h"

namespace {

const char* kMenu =
    "[GENERAL]\nNUMRANK=3\n[RANK0]\nFILE=Gain.rk\nENAME=Top Gainers\nCNAME=\xa4\xc9\xb4\x54\xba\x5d\nMASK=*\nSYMCOL=1\n"
    "PAGE=QUOTE.FPG\n[RANK2]\nFILE=Later.rk\n";

// English and Chinese halves that differ in their symbols.
std::string Sheet(int rows = 20, int cols = 2) {
    std::string s = "[GENERAL_E]\nTITLE=Code,Last\nNUMCOL=" + std::to_string(cols) + "\nNUMROW=" + std::to_string(rows) +
                    "\nNUMSYM=1\n[SYMBOL_E]\nSYM0=A,RKA\n[ITEM_E]\n";
    int n = 0;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c)
            s += "ITEM" + std::to_string(n++) + "=" + std::to_string(r) + "," + std::to_string(c) + ",A,Relative," +
                 std::to_string(r) + ",0,0,|," + std::to_string(c + 1) + "\n";
    s += "[GENERAL_C]\nTITLE=Code,Last\nNUMCOL=2\nNUMROW=1\nNUMSYM=2\n[SYMBOL_C]\nSYM0=B,RKB\nSYM1=C,00005\n[ITEM_C]\n"
         "ITEM0=0,0,B,Relative,0,0,0,|,1\nITEM1=0,1,C,Price,51,0,0,NULL,0\n";
    return s;
}

class RankTest : public ChainTest {
protected:
    CKvPDARankPage page;
    void TearDown() override {
        page.StopData();
        page.DestroyWindow();
        ChainTest::TearDown();
    }
};

}  // namespace

TEST(RankFiles, the_menu_stops_at_the_first_entry_without_a_file_and_drops_unsafe_names) {
    auto one = ParseRankMenu(CString(L"[GENERAL]\nNUMRANK=3\n[RANK0]\nFILE=A.rk\n[RANK2]\nFILE=C.rk\n"));
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0]->file, L"A.rk");
    auto bad = ParseRankMenu(CString(
        L"[GENERAL]\nNUMRANK=5\n[RANK0]\nFILE=../x.rk\n[RANK1]\nFILE=a\\b.rk\n[RANK2]\nFILE=GENERAL\n[RANK3]\nFILE=/etc/passwd\n"
        L"[RANK4]\nFILE=Ok.rk\n"));
    ASSERT_EQ(bad.size(), 1u);
    EXPECT_EQ(bad[0]->file, L"Ok.rk");
    EXPECT_TRUE(ParseRankMenu(CString(L"[GENERAL]\nNUMRANK=999999999\n")).empty());
}

TEST(RankFiles, items_are_taken_in_key_order_up_to_rows_times_columns) {
    RankSheet s;
    ASSERT_TRUE(ParseRankSheetHalf(CString(L"[GENERAL_E]\nTITLE=A,B\nNUMCOL=2\nNUMROW=1\nNUMSYM=3\n[SYMBOL_E]\nSYM0=K,X\n"
                                           L"SYM2=L,Y\n[ITEM_E]\nITEM1=0,1,K,F,1,0,0,NULL,0\nITEM0=0,0,K,Relative,0,0,4,NULL,0\n"
                                           L"ITEM1=0,1,K,Relative,1,0,0,|,2\nITEM2=0,1,L,X,1,0,0,NULL,0\n[NEXT]\n"),
                                   false, s));
    EXPECT_EQ(s.titles, (std::vector<CString>{L"A", L"B"}));
    ASSERT_EQ(s.symbols.size(), 2u);  // SYM1 missing: SYM2 moves up
    EXPECT_EQ(s.symbols[1].code, L"Y");
    ASSERT_EQ(s.items.size(), 2u);  // ITEM1 before ITEM0 is passed over; ITEM2 over the limit
    EXPECT_TRUE(s.items[0].relative);
    EXPECT_EQ(s.items[0].last, 4);
    EXPECT_EQ(s.items[1].separators, L"|");
    EXPECT_EQ(s.items[1].field, 2);
    // A missing field drops the item; a half without TITLE is not loaded.
    RankItem item;
    EXPECT_FALSE(ParseRankItem(L"0,1,K,Relative,1,0,0,|", item));
    EXPECT_FALSE(ParseRankSheetHalf(CString(L"[GENERAL_C]\nNUMCOL=2\n"), true, s));
    // Counts from the server are held to what a page can show.
    RankSheet big;
    ASSERT_TRUE(ParseRankSheetHalf(CString(L"[GENERAL_E]\nTITLE=A\nNUMCOL=100000\nNUMROW=-5\nNUMSYM=2000000000\n"), false, big));
    EXPECT_EQ(big.numCol, kRankMaxColumns);
    EXPECT_EQ(big.numRow, 0);
}

TEST(RankFiles, the_symbol_mask_builds_codes_from_cell_texts) {
    struct Case { const wchar_t* mask; const wchar_t* text; const wchar_t* want; };
    const Case cases[] = {{L"^###", L"A12345", L"123"}, {L"@.HK", L"0005 ABCD", L"0005.HK"}, {L"*", L"abc", L"ABC"},
                          {L"####X", L"AB", L"AB"},     {L"^^^^@", L"A", L""},           {L"", L"ABC", L""}};
    for (const Case& c : cases) EXPECT_EQ(ApplySymbolMask(c.mask, c.text), c.want) << c.mask;
}

TEST(RankFiles, saving_widths_rewrites_only_the_sheet_section) {
    // A column dragged to nothing keeps its line, so E2 stays the third
    // column's; the section stays where it stands, so a file the page wrote
    // comes back byte for byte; a second section of the name goes.
    struct Case { const wchar_t* before; const wchar_t* after; };
    const Case cases[] = {
        {L"[GENERAL]\nRANKNUM=2\n[Gain.rk]\nE0=10\nE1=20\n[Vol.rk]\nE0=33\n",
         L"[GENERAL]\nRANKNUM=2\n[Gain.rk]\nE0=30\nE1=0\nE2=70\nC0=41\n[Vol.rk]\nE0=33\n"},
        {L"[GENERAL]\nRANKNUM=2\n[Vol.rk]\nE0=33\n",
         L"[GENERAL]\nRANKNUM=2\n[Vol.rk]\nE0=33\n[Gain.rk]\nE0=30\nE1=0\nE2=70\nC0=41\n"},
        {L"[Gain.rk]\nE0=1\n[Vol.rk]\nE0=33\n[Gain.rk]\nE0=2\n",
         L"[Gain.rk]\nE0=30\nE1=0\nE2=70\nC0=41\n[Vol.rk]\nE0=33\n"},
        {L"[Gain.rk]\r\nE0=1\r\n[Vol.rk]\r\nE0=33", L"[Gain.rk]\nE0=30\nE1=0\nE2=70\nC0=41\n[Vol.rk]\nE0=33\n"},
        {L"", L"[Gain.rk]\nE0=30\nE1=0\nE2=70\nC0=41\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReplaceRankWidths(c.before, L"Gain.rk", {30, 0, 70, -1}, {41}), c.after) << CString(c.before).GetString();
}

// What the page writes back for a sheet it has just read is the file itself
// only when the sheet's section is exactly as the page writes it.
TEST(RankFiles, the_rewrite_of_a_sheet_read_keeps_the_file_only_when_it_is_the_pages_own) {
    RankSheet english;
    english.numCol = 2;
    RankSheet chinese = english;
    struct Case { const wchar_t* text; bool own; };
    const Case cases[] = {
        {L"[GENERAL]\nIsBestFit=0\n[Gain.rk]\nE0=30\nE1=40\nE2=0\nC0=31\nC1=41\nC2=61\n[Vol.rk]\nE0=3\n", true},
        {L"[GENERAL]\nIsBestFit=0\n[Vol.rk]\nE0=3\n", true},                  // no widths read: nothing written
        {L"[Gain.rk]\nE0=30\nE2=0\n", true},                                  // a width not held is not written
        {L"[Gain.rk]\nE0=30\nE1=40\nE1=99\n", false},                         // a key given twice
        {L"[Gain.rk]\nE0=30\n[Vol.rk]\nE0=3\n[Gain.rk]\nE0=30\n", false},   // a section given twice
        {L"[Gain.rk]\nE0=30\n; mine\n", false},
        {L"[Gain.rk]\nE0=030\n", false},                                        // read otherwise
        {L"[Gain.rk]\nE0=30\nE3=60\n", false},                                 // a column the sheet has not
        {L"[Gain.rk]\nC0=31\nE0=30\n", false},                                 // another order
        {L"[Gain.rk]\nE0=abc\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(CString(c.text).GetString());
        ReadRankWidths(c.text, L"Gain.rk", false, english);
        ReadRankWidths(c.text, L"Gain.rk", true, chinese);
        EXPECT_EQ(RankWidthsRewrite(c.text, L"Gain.rk", &english, &chinese) == CString(c.text), c.own);
    }
    // A half the page has not read keeps none of its lines.
    ReadRankWidths(L"[Gain.rk]\nE0=30\nC0=31\n", L"Gain.rk", false, english);
    EXPECT_EQ(RankWidthsRewrite(L"[Gain.rk]\nE0=30\nC0=31\n", L"Gain.rk", &english, nullptr), L"[Gain.rk]\nE0=30\n");
}

TEST_F(RankTest, rows_follow_the_row_count_and_updates_outside_the_sheet_change_nothing) {
    Write("Main.rk", kMenu);
    Write("Gain.rk", Sheet());
    Write("Rank1.conf", "[GENERAL]\nRANKNUM=0\n");  // 10 rows
    Open(page, L"Rank1");
    ASSERT_EQ(page.GetEntryCount(), 1u);
    EXPECT_EQ(page.GetRowCount(), 10);
    page.StartData();
    ASSERT_NE(page.GetGrid(), nullptr);
    EXPECT_EQ(page.GetGrid()->GetRowCount(), 10);
    EXPECT_EQ(page.GetGrid()->GetCell(0, 9)->GetText(), L"10");
    Answer(L"RKA", L'I', "3", 200000);
    // Items of rows 0 to 9 only, two columns each.
    EXPECT_EQ(page.GetWatchCount(), 20u);
    host.realtime->SetValueByKey(L"#000200003", 63, L"00005|72.60", 2);
    EXPECT_EQ(page.GetGrid()->GetCell(1, 3)->GetText(), L"00005");
    EXPECT_EQ(page.GetGrid()->GetCell(2, 3)->GetText(), L"72.60");
    EXPECT_EQ(page.OnFieldUpdate(3, 2, L"", 63, 2, L"x"), 0);   // column at NUMCOL
    EXPECT_EQ(page.OnFieldUpdate(10, 0, L"", 63, 2, L"x"), 0);  // row at the row count
    EXPECT_EQ(page.OnSymbolReply(99, 0), 0);                    // no such sheet symbol
    // The menu's commands take the symbol column of the held row.
    page.GetGrid()->SetActiveCell(1, 3);
    EXPECT_EQ(page.SymbolOfActiveRow(), L"00005");
    page.OnMenuCommand(3002);
    ASSERT_EQ(host.opened.size(), 1u);
    EXPECT_EQ(host.opened[0].name, L"QUOTE.FPG");
    EXPECT_EQ(host.opened[0].symbol, L"00005");
    page.StopData();
    EXPECT_EQ(host.realtime->GetTotalWatchers(), 0);
}

TEST_F(RankTest, a_change_of_language_leaves_no_watch_of_the_other_half) {
    Write("Main.rk", kMenu);
    Write("Gain.rk", Sheet(2));
    Open(page, L"Rank1");
    page.ShowPage();
    Answer(L"RKA", L'I', "3", 200000);
    EXPECT_EQ(page.GetWatchCount(), 4u);
    host.language = 0;
    page.UpdateCommandBar();
    // The Chinese half: two other symbols, asked for now.
    EXPECT_EQ(host.realtime->GetTotalWatchers(), 0);
    Answer(L"00005", L'S', "123");
    EXPECT_EQ(page.GetGrid()->GetColumnTitle(0), L"序");
    page.StopData();
    EXPECT_EQ(host.realtime->GetTotalWatchers(), 0);
}

// Two halves of one column count, cutting their cells differently: Chinese
// column 1 takes bytes 0 to 2, column 2 the second "#" field.
std::string TwoModeSheet(int chineseColumns) {
    std::string s =
        "[GENERAL_E]\nTITLE=Code,Last\nNUMCOL=2\nNUMROW=1\nNUMSYM=1\n[SYMBOL_E]\nSYM0=A,RKA\n[ITEM_E]\n"
        "ITEM0=0,0,A,Relative,0,0,0,|,1\nITEM1=0,1,A,Relative,0,0,0,|,2\n"
        "[GENERAL_C]\nTITLE=\xa5\x4e\xb8\xb9,\xb2\x7b\xbb\xf9,X\nNUMCOL=" +
        std::to_string(chineseColumns) +
        "\nNUMROW=1\nNUMSYM=1\n[SYMBOL_C]\nSYM0=A,RKA\n[ITEM_C]\n"
        "ITEM0=0,0,A,Relative,0,0,2,NULL,0\nITEM1=0,1,A,Relative,0,0,0,#,2\n";
    return s;
}

TEST_F(RankTest, a_change_of_language_retitles_in_place_and_the_new_half_cuts_the_next_values) {
    Write("Main.rk", kMenu);
    Write("Gain.rk", TwoModeSheet(2));
    Write("Rank1.conf", "[GENERAL]\nIsBestFit=0\n");
    Open(page, L"Rank1");
    page.ShowPage();
    Answer(L"RKA", L'I', "3", 200000);
    host.realtime->SetValueByKey(L"#000200000", 63, L"00005|72.60#1.5", 2);
    CRankListCtrl* grid = page.GetGrid();
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->GetCell(1, 0)->GetText(), L"00005");
    EXPECT_EQ(grid->GetCell(2, 0)->GetText(), L"72.60#1.5");
    grid->SetColumnWidth(2, 77);
    // Hidden, then the language changes: the same grid, its texts and the
    // user's width stay; only the titles follow.
    page.HidePage();
    host.language = 0;
    page.UpdateCommandBar();
    ASSERT_EQ(page.GetGrid(), grid);
    EXPECT_EQ(grid->GetColumnTitle(0), L"序");
    EXPECT_EQ(grid->GetColumnTitle(1), L"代號");
    EXPECT_EQ(grid->GetColumnTitle(2), L"現價");
    EXPECT_EQ(grid->GetCell(1, 0)->GetText(), L"00005");
    EXPECT_EQ(grid->GetCell(2, 0)->GetText(), L"72.60#1.5");
    EXPECT_EQ(grid->GetColumnWidth(2), 77);
    // Shown again: the values come back cut by the Chinese half's modes.
    page.ShowPage();
    EXPECT_EQ(grid->GetCell(1, 0)->GetText(), L"000");
    EXPECT_EQ(grid->GetCell(2, 0)->GetText(), L"1.5");
    // Back to English: column 1 keeps its Chinese byte range, which a
    // field cannot replace; the grid is made again and the code is whole.
    host.language = 1;
    page.UpdateCommandBar();
    ASSERT_NE(page.GetGrid(), nullptr);
    EXPECT_EQ(page.GetGrid()->GetColumnTitle(1), L"Code");
    EXPECT_EQ(page.GetGrid()->GetCell(1, 0)->GetText(), L"00005");
    EXPECT_EQ(page.GetGrid()->GetCell(2, 0)->GetText(), L"72.60#1.5");
}

TEST_F(RankTest, halves_of_different_column_counts_get_a_grid_of_their_own_on_a_change_of_language) {
    Write("Main.rk", kMenu);
    Write("Gain.rk", TwoModeSheet(3));
    Open(page, L"Rank1");
    page.ShowPage();
    ASSERT_NE(page.GetGrid(), nullptr);
    EXPECT_EQ(page.GetGrid()->GetColumnCount(), 3);
    host.language = 0;
    page.UpdateCommandBar();
    ASSERT_NE(page.GetGrid(), nullptr);
    EXPECT_EQ(page.GetGrid()->GetColumnCount(), 4);
    EXPECT_EQ(page.GetGrid()->GetColumnTitle(3), L"X");
    host.language = 1;
    page.UpdateCommandBar();
    EXPECT_EQ(page.GetGrid()->GetColumnCount(), 3);
}

// With best fit on, the new grid's columns are not fitted at once: a
// title wider than the default width gets its room when a value arrives.
// The number column fits its texts, narrower than any floor.
TEST_F(RankTest, a_new_grid_fits_only_its_number_column) {
    Write("Main.rk", kMenu);
    std::string sheet = Sheet(2);
    sheet.replace(sheet.find("TITLE=Code,Last"), 15, "TITLE=Code,Change Percent Today");
    Write("Gain.rk", sheet);
    Open(page, L"Rank1");
    page.StartData();
    CRankListCtrl* grid = page.GetGrid();
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->GetBestFit(), 1);
    EXPECT_EQ(grid->GetColumnWidth(2), 50);
    EXPECT_LT(grid->GetColumnWidth(0), 30);
    EXPECT_GT(grid->GetColumnWidth(0), 0);
    Answer(L"RKA", L'I', "3", 200000);
    host.realtime->SetValueByKey(L"#000200000", 63, L"00005|1.5", 2);
    EXPECT_GT(grid->GetColumnWidth(2), 100);
}

TEST_F(RankTest, files_that_arrive_after_the_page_opened_are_read_and_a_new_sheet_replaces_the_old) {
    Open(page, L"Rank1");
    EXPECT_EQ(page.GetEntryCount(), 0u);
    page.StartData();
    EXPECT_EQ(page.GetGrid(), nullptr);
    // The first run's downloads.
    Write("Main.rk", kMenu);
    page.OnRankFileArrived(L"Main.rk");
    EXPECT_EQ(page.GetEntryCount(), 1u);
    Write("Gain.rk", Sheet(2));
    page.ShowPage();
    page.OnRankFileArrived(L"Gain.rk");
    ASSERT_NE(page.GetGrid(), nullptr);
    EXPECT_EQ(page.GetGrid()->GetColumnTitle(1), L"Code");
    // A changed sheet during the session.
    std::string changed = Sheet(2);
    changed.replace(changed.find("TITLE=Code,Last"), 15, "TITLE=Sym,Price");
    Write("Gain.rk", changed);
    page.OnRankFileArrived(L"gain.rk");
    ASSERT_NE(page.GetGrid(), nullptr);
    EXPECT_EQ(page.GetGrid()->GetColumnTitle(1), L"Sym");
    // A file for another page changes nothing.
    page.OnRankFileArrived(L"Other.rk");
    EXPECT_EQ(page.GetGrid()->GetColumnTitle(1), L"Sym");
}

TEST_F(RankTest, damaged_files_give_an_empty_page_and_settings_are_kept) {
    Write("Main.rk", std::string("\x00\x01\xff[GENERAL]\nNUMRANK=2\n[RANK0]\nFILE=Gain.rk\n", 40));
    Write("Gain.rk", std::string(5000, '\xa4') + "\n[GENERAL_E]\nTITLE=\n");
    // The settings as the page writes them: without a sheet to show, it
    // writes back the one it was told, and the other sheet's widths.
    const std::string settings = "[GENERAL]\nCurrentPage=GAIN.RK\nIsBestFit=0\nRANKNUM=4\n[Other.rk]\nE0=5\n";
    Write("Rank1.conf", settings);
    Open(page, L"Rank1");
    page.StartData();
    EXPECT_EQ(page.GetRowCount(), 40);
    EXPECT_EQ(page.GetGrid(), nullptr);
    ASSERT_TRUE(page.SaveRankSettings());
    EXPECT_EQ(Read("Rank1.conf"), settings);
}

TEST_F(RankTest, a_fitted_column_shows_its_widest_text_whole) {
    TestDriver::RecordDrawnTexts();
    Write("Main.rk", kMenu);
    Write("Gain.rk", Sheet(4, 2));
    Open(page, L"Rank1");
    page.StartData();
    Answer(L"RKA", L'I', "3", 200000);
    const wchar_t* texts[] = {L"SOUTH MOBILE|1", L"HARBOUR HOLDINGS|2", L"PEARL BANK PUT W|3", L"DRAGON NET CALL W|4"};
    for (int r = 0; r < 4; ++r) {
        CString key;
        key.Format(L"#%09d", 200000 + r);
        host.realtime->SetValueByKey(key, 63, texts[r], 2);
    }
    page.ShowWindow(SW_SHOW);
    TestDriver::Pump();
    // The cell's text is not cut: no ".." is drawn in the widest one.
    TextLog::Clear();
    page.GetGrid()->RedrawCells(1, 3, 1, 3);
    TestDriver::Pump();
    bool cut = false;
    for (const auto& t : TextLog::Entries()) cut = cut || t.text == L"..";
    EXPECT_FALSE(cut);
}

// One cell, cut in each half by the mode named: "" whole, "range" its bytes
// 0 to 2, "field" its first "|" field. A change of language keeps the grid
// (and a hidden page its texts) unless the cell must leave a cut the new
// half does not make.
TEST_F(RankTest, a_change_of_language_makes_the_grid_again_only_where_a_cell_must_leave_its_cut) {
    auto item = [](const std::string& mode) {
        std::string cut = mode == "range" ? "0,2,NULL,0" : mode == "field" ? "0,0,|,1" : "0,0,NULL,0";
        return "ITEM0=0,0,A,Relative,0," + cut + "\n";
    };
    auto sheet = [&](const std::string& english, const std::string& chinese) {
        return "[GENERAL_E]\nTITLE=Code\nNUMCOL=1\nNUMROW=1\nNUMSYM=1\n[SYMBOL_E]\nSYM0=A,RKA\n[ITEM_E]\n" + item(english) +
               "[GENERAL_C]\nTITLE=\xa5\x4e\xb8\xb9\nNUMCOL=1\nNUMROW=1\nNUMSYM=1\n[SYMBOL_C]\nSYM0=A,RKA\n[ITEM_C]\n" +
               item(chinese);
    };
    struct Case { const char* english; const char* chinese; bool sameGrid; };
    const Case cases[] = {
        {"", "", true},           {"", "range", true},       {"", "field", true},
        {"range", "range", true}, {"field", "field", true},   {"field", "range", true},
        {"range", "", false},     {"range", "field", false}, {"field", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.english) + " then " + c.chinese);
        host.language = 1;
        Write("Main.rk", kMenu);
        Write("Gain.rk", sheet(c.english, c.chinese));
        CKvPDARankPage p;
        Open(p, L"Rank1");
        p.ShowPage();
        Answer(L"RKA", L'I', "3", 200000);
        host.realtime->SetValueByKey(L"#000200000", 63, L"00005|72.60", 2);
        CRankListCtrl* grid = p.GetGrid();
        ASSERT_NE(grid, nullptr);
        const CString shown = grid->GetCell(1, 0)->GetText();
        EXPECT_FALSE(shown.IsEmpty());
        p.HidePage();
        host.language = 0;
        p.UpdateCommandBar();
        ASSERT_NE(p.GetGrid(), nullptr);
        EXPECT_EQ(p.GetGrid()->GetColumnTitle(0), L"序");
        EXPECT_EQ(p.GetGrid()->GetColumnTitle(1), L"代號");
        if (c.sameGrid) {
            EXPECT_EQ(p.GetGrid(), grid);
            EXPECT_EQ(grid->GetCell(1, 0)->GetText(), shown);  // the hidden page keeps its cell
        } else {
            EXPECT_TRUE(p.GetGrid()->GetCell(1, 0)->GetText().IsEmpty());  // made again, filled when shown
        }
        p.StopData();
        p.DestroyWindow();
        EXPECT_EQ(host.realtime->GetTotalWatchers(), 0);
    }
}

// The settings file is the page's own only when it is byte for byte what the
// page writes back for what it read; any other waits for a change of the
// user's and is then kept by a copy.
TEST_F(RankTest, settings_not_in_the_pages_own_form_wait_for_a_change_and_are_kept_by_a_copy) {
    const std::string own = "[GENERAL]\nCurrentPage=Gain.rk\nIsBestFit=0\nRANKNUM=1\n[Gain.rk]\nE0=30\nE1=40\nE2=60\n"
                            "C0=30\nC1=40\nC2=60\n[Vol.rk]\nE0=5\n";
    auto otherwise = [&](const std::string& line, const std::string& with) {
        std::string s = own;
        s.replace(s.find(line), line.size(), with);
        return s;
    };
    struct Case { const char* name; std::string bytes; bool own; };
    const Case cases[] = {
        {"own", own, true},
        {"no entries of its own", "[Vol.rk]\nE0=5\n", true},
        {"other line ends, no entries of its own", "[Vol.rk]\r\nE0=5\r\n", false},
        {"other line ends", otherwise("RANKNUM=1\n", "RANKNUM=1\r\n"), false},
        {"a width given twice", otherwise("E1=40\n", "E1=40\nE1=99\n"), false},
        {"the sheet's section given twice", own + "[Gain.rk]\nE0=31\n", false},
        {"a row count read otherwise", otherwise("RANKNUM=1\n", "RANKNUM=1 ; fifteen\n"), false},
        // The sheet's name is written back as it was read until the user
        // picks a sheet.
        {"the sheet named otherwise", otherwise("CurrentPage=Gain.rk\n", "CurrentPage=GAIN.RK\n"), true},
        {"entries in another order", otherwise("IsBestFit=0\nRANKNUM=1\n", "RANKNUM=1\nIsBestFit=0\n"), false},
        {"a comment", otherwise("[Vol.rk]\n", "; mine\n[Vol.rk]\n"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& e : std::filesystem::directory_iterator(home)) std::filesystem::remove(e.path());
        Write("Main.rk", kMenu);
        Write("Gain.rk", Sheet(4, 2));
        Write("Rank1.conf", c.bytes);
        CKvPDARankPage p;
        Open(p, L"Rank1");
        p.StartData();
        ASSERT_NE(p.GetGrid(), nullptr);
        EXPECT_EQ(p.SaveRankSettings() != FALSE, c.own);
        if (!c.own) {
            EXPECT_EQ(Read("Rank1.conf"), c.bytes);
            p.OnMenuCommand(3003);  // best fit: a change of the user's
            EXPECT_TRUE(p.SaveRankSettings());
            EXPECT_EQ(Read("Rank1.conf.bak"), c.bytes);
            // Beside the copy the page's own entries start afresh.
            EXPECT_EQ(Read("Rank1.conf").find("[GENERAL]\nCurrentPage=Gain.rk\nIsBestFit="), 0u)
                << Read("Rank1.conf");
        } else {
            EXPECT_NE(Read("Rank1.conf").find("[Vol.rk]\nE0=5\n"), std::string::npos) << Read("Rank1.conf");
        }
        p.StopData();
        p.DestroyWindow();
    }
}

// The sheet the settings file names is written back as it was read (a name
// not on the menu, in another case, with a note or spaces after it) while
// the user picks no sheet, also when the menu arrives after the page opened
// (a first run): no byte of it goes without a copy. A sheet the user picks
// is written as the menu names it.
TEST_F(RankTest, the_sheet_name_read_stays_until_the_user_picks_a_sheet_also_when_the_menu_arrives_later) {
    struct Case { const char* name; std::string current; std::string rest; bool own; };
    const Case cases[] = {
        {"not_on_the_menu", "Old.rk", "", true},
        {"with_a_note", "Gain.rk ; my note", "", true},
        {"in_another_case", "gain.RK", "", true},
        {"with_spaces_around", " Gain.rk ", "", true},
        {"not_on_the_menu_beside_a_comment", "Old.rk", "; my sheets\n", true},
        {"not_on_the_menu_with_a_key_given_twice", "Old.rk", "RANKNUM=2\n", false},
    };
    for (bool menuFirst : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (menuFirst ? " menu first" : " menu later"));
            for (const auto& e : std::filesystem::directory_iterator(home)) std::filesystem::remove(e.path());
            const std::string before = "[GENERAL]\nCurrentPage=" + c.current + "\nIsBestFit=0\nRANKNUM=1\n" + c.rest;
            Write("Rank1.conf", before);
            if (menuFirst) {
                Write("Main.rk", kMenu);
                Write("Gain.rk", Sheet(4, 2));
            }
            CKvPDARankPage p;
            Open(p, L"Rank1");
            if (!menuFirst) {
                Write("Main.rk", kMenu);
                Write("Gain.rk", Sheet(4, 2));
                p.OnRankFileArrived(L"Main.rk");
            }
            p.StartData();
            ASSERT_NE(p.GetGrid(), nullptr);
            // Saved with no change of the user's: the page's own file only
            // gains the sheet's widths; any other is left as it is.
            EXPECT_EQ(p.SaveRankSettings() != FALSE, c.own);
            if (c.own) EXPECT_EQ(Read("Rank1.conf").rfind(before, 0), 0u) << Read("Rank1.conf");
            else EXPECT_EQ(Read("Rank1.conf"), before);
            EXPECT_FALSE(std::filesystem::exists(home + "/Rank1.conf.bak"));
            // The user picks the sheet shown.
            p.GetSheetCombo().SetCurSel(0);
            p.SendMessage(WM_COMMAND, MAKEWPARAM(1, CBN_SELCHANGE), 0);
            EXPECT_TRUE(p.SaveRankSettings());
            EXPECT_EQ(Read("Rank1.conf").find("[GENERAL]\nCurrentPage=Gain.rk\nIsBestFit=0\nRANKNUM=1\n"), 0u)
                << Read("Rank1.conf");
            if (c.own) EXPECT_FALSE(std::filesystem::exists(home + "/Rank1.conf.bak"));
            else EXPECT_EQ(Read("Rank1.conf.bak"), before);
            p.StopData();
            p.DestroyWindow();
        }
    }
}
