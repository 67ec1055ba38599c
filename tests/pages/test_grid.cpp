// The grid's behaviour: blocks, structure, repainting only what changed,
// best fit, scrolling by rows and columns, the header, taps, tap-and-hold
// and the shared in-place edit.
#include <gtest/gtest.h>

#include "GridFixture.h"
#include "pages/PageHost.h"
#include "platform/ui/Button.h"
#include "platform/ui/DC.h"
#include "platform/ui/WindowDC.h"

namespace {

// The text and back colours every cell is built with in these tests. The out-of-range test relies
// on them to prove that no bad block touched a cell.
constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kYellow = RGB(255, 255, 128);

// A page host whose IsConnected answer the test sets. Installed with PageHost::Set, it lets
// SetBestFit fit every column at once instead of waiting for new texts.
class ConnectedHost : public PageHost {
public:
    int connected = 1;
    int IsConnected() const override { return connected; }
};

// A 240 x 300 host popup holding an 8 x 20 grid. Column 0 is an edit column and column 3 an
// arrow-text column, titled "Symbol" then "F1" to "F7". Each test starts after TestDriver::Reset,
// so no window, modal hook or drawn-text log from an earlier test remains.
struct GridTest : ::testing::Test {
    GridHost host;
    RecordingGrid grid;
    static constexpr int kCols = 8;
    static constexpr int kRows = 20;

    void SetUp() override {
        TestDriver::Reset();
        ASSERT_TRUE(host.CreateEx(0, nullptr, L"page", WS_POPUP | WS_VISIBLE, 0, 0, 240, 300, nullptr, 0));
        // The host must exist first, as the grid is its child. The last argument 0 gives the grid
        // its frozen column 0; the tests without a frozen column pass -1 here instead.
        ASSERT_TRUE(grid.Create(nullptr, L"Monitor", WS_CHILD | WS_VISIBLE, CRect(0, 0, 240, 300), &host, 100,
                                nullptr, 0));
        // One kind per column, zero for a plain text cell. The same array serves InsertColumns and
        // InsertRows, which answer 1 when they insert and 0 when they refuse.
        int colKinds[kCols] = {kGridCellEdit, 0, 0, kGridCellArrowText, 0, 0, 0, 0};
        ASSERT_EQ(grid.InsertColumns(0, kCols, kBlack, kYellow, colKinds), 1);
        ASSERT_EQ(grid.InsertRows(0, kRows, kBlack, kYellow, colKinds), 1);
        // Titles go on only after the columns exist. Column 3's "F3" is what header item 1 shows
        // once two columns are scrolled out.
        for (int c = 0; c < kCols; ++c) grid.SetColumnTitle(c, c == 0 ? CString(L"Symbol") : CString(L"F") + CString(std::to_wstring(c).c_str()));
        // Lets the first paint happen, so each test starts with nothing pending to repaint; the
        // single-cell repaint test asserts exactly that.
        TestDriver::Pump();
    }
    // The page host is cleared first because ConnectedHost lives on a test's stack and is gone
    // once the test returns.
    void TearDown() override {
        PageHost::Set(nullptr);
        TestDriver::Reset();
    }
    // Takes a header item, not a column: columns scrolled out have no item, so item 1 can be
    // column 3. The buffer starts zeroed, so an item whose text is never copied reads as empty.
    CString HeaderText(int item) {
        wchar_t buf[64] = {};
        HDITEM hdi{};
        hdi.mask = HDI_TEXT;
        hdi.pszText = buf;
        hdi.cchTextMax = 64;
        grid.GetHeader().GetItem(item, &hdi);
        return CString(buf);
    }
};

TEST_F(GridTest, a_block_with_any_bound_out_of_range_changes_nothing) {
    // Each block has one bound outside 0 to kCols - 1 or 0 to kRows - 1, or a start after its end
    // (3 before 2). Every setter must then drop the whole block.
    struct Block { int c1, r1, c2, r2; } bad[] = {
        {-1, 0, 2, 2}, {0, -1, 2, 2}, {0, 0, kCols, 2}, {0, 0, 2, kRows}, {3, 0, 2, 2}, {0, 3, 2, 2},
    };
    for (const Block& b : bad) {
        grid.SetCellText(b.c1, b.r1, b.c2, b.r2, L"X");
        grid.SetCellTextColor(b.c1, b.r1, b.c2, b.r2, RGB(1, 2, 3));
        grid.SetCellBackColor(b.c1, b.r1, b.c2, b.r2, RGB(1, 2, 3));
        grid.SetCellArrow(b.c1, b.r1, b.c2, b.r2, kGridArrowUp);
    }
    // All 160 cells keep empty text, black, yellow and no arrow, so no setter wrote even the part
    // of a block that was in range.
    for (int r = 0; r < kRows; ++r)
        for (int c = 0; c < kCols; ++c) {
            CGridTextCell* cell = grid.GetCell(c, r);
            ASSERT_TRUE(cell);
            EXPECT_TRUE(cell->GetText().IsEmpty());
            EXPECT_EQ(cell->GetTextColor(), kBlack);
            EXPECT_EQ(cell->GetBackColor(), kYellow);
            EXPECT_EQ(cell->GetArrow(), 0);
        }
    // One past the last column or row gives no cell and a width of 0 rather than failing.
    EXPECT_EQ(grid.GetCell(kCols, 0), nullptr);
    EXPECT_EQ(grid.GetCell(0, kRows), nullptr);
    EXPECT_EQ(grid.GetColumnWidth(kCols), 0);
}

TEST_F(GridTest, rows_and_columns_insert_at_the_end_and_refuse_bad_positions) {
    // Positions run from 0 to the count: kRows inserts after the last row, while kRows + 1 is
    // refused with 0 and nothing changes.
    int kinds[kCols + 1] = {};
    EXPECT_EQ(grid.InsertRows(kRows + 1, 1, kBlack, kYellow, kinds), 0);
    EXPECT_EQ(grid.InsertColumns(kCols + 1, 1, kBlack, kYellow, kinds), 0);
    grid.SetCellText(0, kRows - 1, 0, kRows - 1, L"LAST");
    ASSERT_EQ(grid.InsertRows(kRows, 1, kBlack, kYellow, kinds), 1);
    EXPECT_EQ(grid.GetRowCount(), kRows + 1);
    EXPECT_EQ(grid.GetCell(0, kRows - 1)->GetText(), L"LAST");
    EXPECT_EQ(grid.GetCell(0, kRows)->GetKind(), kGridCellText);
    ASSERT_EQ(grid.InsertColumns(kCols, 1, kBlack, kYellow, kinds), 1);
    EXPECT_EQ(grid.GetColumnCount(), kCols + 1);
    // An added column starts at the grid's default width, the same floor best fit never shrinks
    // below.
    EXPECT_EQ(grid.GetColumnWidth(kCols), grid.GetDefaultColumnWidth());
    // Deleting also refuses a start past the last column; kCols then removes the column just
    // added.
    EXPECT_EQ(grid.DeleteColumns(kCols + 1, 1), 0);
    EXPECT_EQ(grid.DeleteColumns(kCols, 1), 1);
    EXPECT_EQ(grid.GetColumnCount(), kCols);
}

TEST_F(GridTest, a_changed_cell_repaints_alone) {
    // Logs each text drawn, so the test can see that a paint redrew only one cell.
    TestDriver::RecordDrawnTexts();
    ASSERT_TRUE(PendingRepaint(grid).IsRectEmpty());
    // Drops the texts of earlier paints, leaving only what the next Pump draws.
    TextLog::Clear();
    int draws = grid.draws;
    grid.SetCellText(2, 3, 2, 3, L"88.45");
    // The pending area is the one cell's rectangle, not the client area: setters invalidate only
    // the cells they actually change.
    EXPECT_EQ(PendingRepaint(grid), grid.GetCellRect(2, 3));
    TestDriver::Pump();
    // One paint, one OnDraw call.
    EXPECT_EQ(grid.draws, draws + 1);
    // Only that cell's text was drawn again.
    ASSERT_EQ(TextLog::Entries().size(), 1u);
    EXPECT_EQ(TextLog::Entries()[0].text, L"88.45");

    // Colours and arrows: the same cell alone.
    grid.SetCellTextColor(2, 3, 2, 3, RGB(255, 0, 0));
    EXPECT_EQ(PendingRepaint(grid), grid.GetCellRect(2, 3));
    TestDriver::Pump();
    grid.SetCellArrow(3, 4, 3, 4, kGridArrowDown);
    EXPECT_EQ(PendingRepaint(grid), grid.GetCellRect(3, 4));
    TestDriver::Pump();
}

TEST_F(GridTest, writing_what_the_cells_already_show_repaints_nothing) {
    // The block covers columns 1 to 4 and rows 0 to 5. Every later call writes what those cells
    // already hold: the spaced text trims to "12.5", and yellow with no arrow are the starting
    // values.
    grid.SetCellText(1, 0, 4, 5, L"12.5");
    grid.SetCellTextColor(1, 0, 4, 5, RGB(0, 100, 0));
    TestDriver::Pump();
    int draws = grid.draws;
    grid.SetCellText(1, 0, 4, 5, L"12.5");
    grid.SetCellText(1, 0, 4, 5, L"  12.5 ");  // trimmed to the same text
    grid.SetCellTextColor(1, 0, 4, 5, RGB(0, 100, 0));
    grid.SetCellBackColor(1, 0, 4, 5, kYellow);
    grid.SetCellArrow(1, 0, 4, 5, kGridArrowNone);
    // With no cell marked changed, invalidating the whole grid leaves nothing pending and causes
    // no extra OnDraw.
    grid.InvalidateCells(0, 0, kCols - 1, kRows - 1);
    EXPECT_TRUE(PendingRepaint(grid).IsRectEmpty());
    TestDriver::Pump();
    EXPECT_EQ(grid.draws, draws);
}

TEST_F(GridTest, a_cell_changed_through_GetCell_repaints_when_its_block_is_invalidated) {
    // Writing through the cell object bypasses the grid, so nothing is invalidated until a block
    // containing it is.
    grid.GetCell(2, 2)->SetText(L"HSBC");
    EXPECT_TRUE(PendingRepaint(grid).IsRectEmpty());
    grid.InvalidateCells(1, 0, 6, 5);
    EXPECT_EQ(PendingRepaint(grid), grid.GetCellRect(2, 2));
    TestDriver::Pump();
    // RedrawCells repaints unchanged cells too.
    grid.RedrawCells(1, 1, 1, 1);
    EXPECT_EQ(PendingRepaint(grid), grid.GetCellRect(1, 1));
}

// Best fit grows a column to its widest text plus 3 pixels. A rewrite of the widest row at most 5
// pixels narrower keeps the width, a narrower text still above the floor shrinks it to that text's
// need, and a text below the floor keeps the width.
TEST_F(GridTest, best_fit_grows_and_shrinks_by_the_widest_text_with_hysteresis) {
    grid.SetBestFit(1);
    int floor = grid.GetDefaultColumnWidth();
    ASSERT_EQ(grid.GetColumnWidth(1), floor);
    CClientDC dc(&grid);
    // The grid's font, as best fit measures with it.
    auto need = [&](const CString& s) {
        LOGFONT lf{};
        lf.lfHeight = grid.GetMetrics().fontHeight;
        lf.lfWidth = grid.GetMetrics().fontWidth;
        lf.lfWeight = 550;
        lf.lfPitchAndFamily = VARIABLE_PITCH | FF_SWISS;
        wcscpy(lf.lfFaceName, L"Courier");
        CFont f;
        f.CreateFontIndirect(&lf);
        CFont* old = dc.SelectObject(&f);
        // A text 100 pixels wide needs a column of 103.
        int w = dc.GetTextExtent(s).cx + 3;  // the text and the three pixels beside it
        dc.SelectObject(old);
        return w;
    };
    CString wide = L"1,234,567,890.125";
    ASSERT_GT(need(wide), floor);
    grid.SetCellText(1, 2, 1, 2, wide);
    EXPECT_EQ(grid.GetColumnWidth(1), need(wide));
    // A narrower text elsewhere changes nothing.
    grid.SetCellText(1, 5, 1, 5, L"1");
    EXPECT_EQ(grid.GetColumnWidth(1), need(wide));
    // The widest row rewritten no more than 5 pixels narrower: kept.
    CString almost = L"9,876,543,210.999";
    // Guards the hysteresis case: if the two texts differed by more than 5 pixels in this font,
    // the next check would test a shrink instead.
    ASSERT_LE(need(wide) - need(almost), 5);
    grid.SetCellText(1, 2, 1, 2, almost);
    EXPECT_EQ(grid.GetColumnWidth(1), need(wide));
    // Much narrower but above the floor: shrinks to it.
    CString mid = L"1,234,567.1";
    ASSERT_GT(need(mid), floor);
    grid.SetCellText(1, 2, 1, 2, mid);
    EXPECT_EQ(grid.GetColumnWidth(1), need(mid));
    // Below the floor: kept (the shrink needs a text above the floor).
    grid.SetCellText(1, 2, 1, 2, L"9");
    EXPECT_EQ(grid.GetColumnWidth(1), need(mid));
    // A kind-2 cell needs room for its arrow.
    grid.SetCellText(3, 0, 3, 0, wide);
    EXPECT_EQ(grid.GetColumnWidth(3), need(wide) + grid.GetMetrics().arrowRoom);
}

TEST_F(GridTest, best_fit_switched_on_while_connected_fits_every_column_at_once) {
    ConnectedHost page;
    PageHost::Set(&page);
    // Best fit is still off, so a wide text leaves column 2 at the default width.
    grid.SetCellText(2, 7, 2, 7, L"1,234,567,890.125");
    EXPECT_EQ(grid.GetColumnWidth(2), grid.GetDefaultColumnWidth());
    // Switched on with a connected host, every column is fitted at once: column 2 grows to its
    // text, while the empty column 4 stays at the floor.
    grid.SetBestFit(1);
    EXPECT_GT(grid.GetColumnWidth(2), grid.GetDefaultColumnWidth());
    EXPECT_EQ(grid.GetColumnWidth(4), grid.GetDefaultColumnWidth());
}

TEST_F(GridTest, rows_scroll_one_at_a_time_and_the_last_row_can_be_reached) {
    int rh = grid.GetRowHeight();
    CRect c;
    grid.GetClientRect(&c);
    // Whole data rows under the header row, which is one row high. A 280-pixel client with
    // 17-pixel rows gives (280 - 17) / 17 = 15, so the scroll maximum would be 20 - 15 = 5.
    int fit = (c.Height() - rh) / rh;
    EXPECT_EQ(grid.GetVScrollMax(), kRows - fit);
    EXPECT_TRUE(grid.GetStyle() & WS_VSCROLL);
    // Page down moves one row here, as line down does: 0 to 1, then 2, and page up back to 1.
    grid.SendMessage(WM_VSCROLL, MAKEWPARAM(SB_PAGEDOWN, 0));
    EXPECT_EQ(grid.GetTopRow(), 1);
    grid.SendMessage(WM_VSCROLL, MAKEWPARAM(SB_LINEDOWN, 0));
    EXPECT_EQ(grid.GetTopRow(), 2);
    grid.SendMessage(WM_VSCROLL, MAKEWPARAM(SB_PAGEUP, 0));
    EXPECT_EQ(grid.GetTopRow(), 1);
    // A thumb position past the range clamps to the maximum.
    grid.SendMessage(WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 500));
    EXPECT_EQ(grid.GetTopRow(), grid.GetVScrollMax());
    TestDriver::Pump();
    // The last row is in view, just above the horizontal bar.
    CRect last = grid.GetCellRect(0, kRows - 1);
    ASSERT_FALSE(last.IsRectEmpty());
    EXPECT_LE(last.bottom, c.bottom);
    // Keys: Up and Down.
    grid.SetFocus();
    TestDriver::Key(VK_UP);
    EXPECT_EQ(grid.GetTopRow(), grid.GetVScrollMax() - 1);
    TestDriver::Key(VK_DOWN);
    TestDriver::Key(VK_DOWN);
    EXPECT_EQ(grid.GetTopRow(), grid.GetVScrollMax());
}

TEST_F(GridTest, tapping_the_scroll_bars_moves_by_whole_rows_and_columns) {
    CRect w;
    grid.GetWindowRect(&w);
    // The bar thickness. The vertical bar's down arrow sits in the last sb pixels above the
    // horizontal bar, and the horizontal bar's right arrow sits just left of the vertical bar.
    int sb = GetSystemMetrics(SM_CXVSCROLL);
    // The down arrow of the vertical bar, then the right arrow of the horizontal one.
    TestDriver::Tap(CPoint(w.right - sb / 2, w.bottom - sb - sb / 2));
    // One tap moves one whole row: top row 0 to 1.
    EXPECT_EQ(grid.GetTopRow(), 1);
    TestDriver::Tap(CPoint(w.right - sb - sb / 2, w.bottom - sb / 2));
    // One tap moves one whole column: the first scrolling column goes from 1 to 2.
    EXPECT_EQ(grid.GetFirstScrollColumn(), 2);
}

TEST_F(GridTest, sideways_scrolling_keeps_the_frozen_column_and_maps_header_items) {
    // Column 0 is frozen, so scrolling starts at column 1, and each right arrow moves one column.
    EXPECT_EQ(grid.GetFirstScrollColumn(), 1);
    EXPECT_EQ(grid.GetHeader().GetItemCount(), kCols);
    grid.HandleArrowKey(VK_RIGHT);
    grid.HandleArrowKey(VK_RIGHT);
    EXPECT_EQ(grid.GetFirstScrollColumn(), 3);
    // Columns 1 and 2 have no header item; the frozen column keeps item 0.
    EXPECT_EQ(grid.GetHeader().GetItemCount(), kCols - 2);
    EXPECT_EQ(HeaderText(0), L"Symbol");
    EXPECT_EQ(HeaderText(1), L"F3");
    EXPECT_EQ(grid.HeaderItemToColumn(0), 0);
    EXPECT_EQ(grid.HeaderItemToColumn(1), 3);
    EXPECT_EQ(grid.ColumnToHeaderItem(2), -1);
    // Cells: the frozen column first, then column 3 beside it.
    EXPECT_EQ(grid.GetCellRect(3, 0).left, grid.GetColumnWidth(0) + 1);
    EXPECT_TRUE(grid.GetCellRect(1, 0).IsRectEmpty());
    // A title set while scrolled out shows once scrolled back in.
    grid.SetColumnTitle(1, L"Last");
    grid.HandleArrowKey(VK_LEFT);
    grid.HandleArrowKey(VK_LEFT);
    grid.HandleArrowKey(VK_LEFT);  // stops at the first scrolling column
    EXPECT_EQ(grid.GetFirstScrollColumn(), 1);
    EXPECT_EQ(HeaderText(1), L"Last");
    // The range ends where the last columns are in view.
    grid.SendMessage(WM_HSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 100));
    int lastItem = grid.GetHeader().GetItemCount() - 1;
    EXPECT_EQ(grid.HeaderItemToColumn(lastItem), kCols - 1);
    CRect c;
    grid.GetClientRect(&c);
    EXPECT_LE(grid.GetCellRect(kCols - 1, 0).right, c.right);
}

TEST_F(GridTest, without_a_frozen_column_every_column_scrolls) {
    RecordingGrid plain;
    // Create's last argument -1 gives no frozen column: scrolling starts at column 0, and two
    // moves put column 2 at item 0, one pixel from the left edge.
    ASSERT_TRUE(plain.Create(nullptr, L"Alert", WS_CHILD | WS_VISIBLE, CRect(0, 0, 240, 300), &host, 101, nullptr, -1));
    int kinds[6] = {};
    plain.InsertColumns(0, 6, kBlack, kYellow, kinds);
    plain.InsertRows(0, 3, kBlack, kYellow, kinds);
    plain.SetColumnTitle(0, L"A");
    plain.SetColumnTitle(2, L"C");
    EXPECT_EQ(plain.GetFirstScrollColumn(), 0);
    plain.HandleArrowKey(VK_RIGHT);
    plain.HandleArrowKey(VK_RIGHT);
    EXPECT_EQ(plain.HeaderItemToColumn(0), 2);
    EXPECT_EQ(plain.GetCellRect(2, 0).left, 1);
    // Three rows fit: no vertical bar, and the area under them is grey.
    EXPECT_FALSE(plain.GetStyle() & WS_VSCROLL);
    TestDriver::Pump();
    // Five row heights is below the header and the three rows, in the empty area the grid paints
    // grey.
    CPoint under(10, plain.GetRowHeight() * 5);
    plain.ClientToScreen(&under);
    EXPECT_EQ(TestDriver::PixelAt(under.x, under.y), RGB(100, 100, 100));
}

TEST_F(GridTest, a_title_tap_reaches_the_hook_with_its_column_and_a_divider_drag_sets_the_width) {
    // After one move, header item 1 is column 2, so the hook gets 2 through HeaderItemToColumn.
    grid.HandleArrowKey(VK_RIGHT);  // columns 2.. beside the frozen one
    CRect item;
    grid.GetHeader().GetItemRect(1, &item);
    CPoint p = item.CenterPoint();
    grid.GetHeader().ClientToScreen(&p);
    TestDriver::Tap(p);
    ASSERT_EQ(grid.titleTaps.size(), 1u);
    EXPECT_EQ(grid.titleTaps[0], 2);

    // Drag the divider right of item 1 (column 2) by 20 pixels.
    CPoint from(item.right, item.CenterPoint().y);
    grid.GetHeader().ClientToScreen(&from);
    int before = grid.GetColumnWidth(2);
    // Pumps first so the draw count excludes paints still pending from the tap.
    TestDriver::Pump();
    int draws = grid.draws;
    // The drag widens column 2 by exactly its distance and moves column 3 to keep the gap. It is
    // not reported as a title tap.
    TestDriver::Drag(from, CPoint(from.x + 20, from.y));
    EXPECT_EQ(grid.GetColumnWidth(2), before + 20);
    EXPECT_EQ(grid.GetCellRect(3, 0).left, grid.GetCellRect(2, 0).right + 1);
    EXPECT_GT(grid.draws, draws);
    EXPECT_EQ(grid.titleTaps.size(), 1u);
}

TEST_F(GridTest, a_tap_makes_a_text_cell_active_and_a_tap_below_the_rows_changes_nothing) {
    // A plain text cell becomes active without opening the edit box, and a tap on another text
    // cell takes the mark over.
    TestDriver::Tap(CellCenter(grid, 2, 1));
    EXPECT_EQ(grid.GetActiveCell(), CPoint(2, 1));
    EXPECT_TRUE(grid.GetCell(2, 1)->IsActive());
    TestDriver::Tap(CellCenter(grid, 3, 2));
    EXPECT_FALSE(grid.GetCell(2, 1)->IsActive());
    EXPECT_EQ(grid.GetActiveCell(), CPoint(3, 2));
    EXPECT_FALSE(grid.IsEditing());

    // A short grid: a tap under its rows keeps the active cell.
    RecordingGrid small;
    ASSERT_TRUE(small.Create(nullptr, L"Small", WS_CHILD | WS_VISIBLE, CRect(0, 0, 240, 300), &host, 102, nullptr, 0));
    int kinds[2] = {};
    small.InsertColumns(0, 2, kBlack, kYellow, kinds);
    small.InsertRows(0, 2, kBlack, kYellow, kinds);
    TestDriver::Pump();
    TestDriver::Tap(CellCenter(small, 1, 1));
    // Six row heights lies below the header and both rows. The second point is in row 0's band but
    // right of both columns. Neither tap moves the active cell from (1, 1).
    CPoint under(20, small.GetRowHeight() * 6);
    small.ClientToScreen(&under);
    TestDriver::Tap(under);
    CPoint right(230, small.GetRowHeight() + 3);
    small.ClientToScreen(&right);
    TestDriver::Tap(right);
    EXPECT_EQ(small.GetActiveCell(), CPoint(1, 1));
}

TEST_F(GridTest, tap_and_hold_goes_to_the_grid_hook_or_on_to_the_page_menu) {
    TestDriver::RecordDrawnTexts();
    // Without answerHolds, the grid passes the hold to its parent as GN_CONTEXTMENU, which
    // GridHost counts. The held cell still becomes active.
    TestDriver::Hold(CellCenter(grid, 2, 3));
    EXPECT_EQ(host.holds, 1);
    EXPECT_EQ(grid.GetActiveCell(), CPoint(2, 3));

    grid.answerHolds = true;
    // Now OnTapAndHold returns TRUE, so the parent hears nothing and host.holds stays at 1.
    TestDriver::Hold(CellCenter(grid, 4, 5));
    ASSERT_EQ(grid.holds.size(), 1u);
    EXPECT_EQ(grid.holds[0], CPoint(4, 5));
    EXPECT_EQ(host.holds, 1);

    // The page answers with its popup menu; the chosen command reaches it.
    grid.answerHolds = false;
    host.menuOnHold = true;
    // Runs while the popup menu tracks. Tapping "Del Row" sends command 3002 to the host's
    // OnCommand.
    TestDriver::WhenModal([](CWnd*) { EXPECT_TRUE(TestDriver::TapText(L"Del Row")); });
    TestDriver::Hold(CellCenter(grid, 1, 6));
    TestDriver::Pump();
    ASSERT_EQ(host.commands.size(), 1u);
    EXPECT_EQ(host.commands[0], 3002u);
    EXPECT_EQ(grid.GetActiveCell(), CPoint(1, 6));
}

TEST_F(GridTest, enter_takes_the_typed_text_and_tells_the_page) {
    grid.SetCellText(0, 2, 0, 2, L"00005");
    // A tap on an edit cell opens the shared box over exactly that cell, with the focus and the
    // cell's text.
    TestDriver::Tap(CellCenter(grid, 0, 2));
    ASSERT_TRUE(grid.IsEditing());
    CGridEdit* box = grid.GetEditBox();
    EXPECT_TRUE(box->IsWindowVisible());
    EXPECT_EQ(CWnd::GetFocus(), box);
    CRect br;
    box->GetWindowRect(&br);
    grid.ScreenToClient(&br);
    EXPECT_EQ(br, grid.GetCellRect(0, 2));
    CString shown;
    box->GetWindowText(shown);
    EXPECT_EQ(shown, L"00005");
    // The text is selected: typing replaces it.
    TestDriver::Type(L"700");
    TestDriver::Key(VK_RETURN);
    // Enter stores the typed text in the cell and reports it with EditEnd::Enter. It then hides
    // the box, clears the active cell and returns the focus to the grid.
    ASSERT_EQ(grid.edits.size(), 1u);
    EXPECT_EQ(grid.edits[0].column, 0);
    EXPECT_EQ(grid.edits[0].row, 2);
    EXPECT_EQ(grid.edits[0].text, L"700");
    EXPECT_EQ(grid.edits[0].how, CKVGrid::EditEnd::Enter);
    EXPECT_EQ(grid.GetCell(0, 2)->GetText(), L"700");
    EXPECT_FALSE(box->IsWindowVisible());
    EXPECT_FALSE(grid.IsEditing());
    EXPECT_EQ(grid.GetActiveCell(), CPoint(-1, -1));
    EXPECT_EQ(CWnd::GetFocus(), &grid);
    // The page moves the edit on to the next row, as the monitor page does.
    ASSERT_TRUE(grid.SetActiveCell(0, 3));
    EXPECT_TRUE(grid.IsEditing());
    EXPECT_EQ(grid.GetActiveCell(), CPoint(0, 3));
}

TEST_F(GridTest, escape_leaves_the_cell_as_it_was) {
    grid.SetCellText(0, 1, 0, 1, L"00001");
    TestDriver::Tap(CellCenter(grid, 0, 1));
    TestDriver::Type(L"999");
    TestDriver::Key(VK_ESCAPE);
    // Escape is still reported through OnEditEnd, but with the cell's old text, and the cell keeps
    // it.
    ASSERT_EQ(grid.edits.size(), 1u);
    EXPECT_EQ(grid.edits[0].how, CKVGrid::EditEnd::Escape);
    EXPECT_EQ(grid.edits[0].text, L"00001");
    EXPECT_EQ(grid.GetCell(0, 1)->GetText(), L"00001");
    EXPECT_FALSE(grid.IsEditing());
}

TEST_F(GridTest, tapping_a_second_edit_cell_stores_the_first_and_tells_the_page) {
    TestDriver::Tap(CellCenter(grid, 0, 1));
    TestDriver::Type(L"5");
    // The first cell's text is stored and reported as EditEnd::Tap before the same box moves to
    // the new cell.
    TestDriver::Tap(CellCenter(grid, 0, 4));
    ASSERT_EQ(grid.edits.size(), 1u);
    EXPECT_EQ(grid.edits[0].row, 1);
    EXPECT_EQ(grid.edits[0].text, L"5");
    EXPECT_EQ(grid.edits[0].how, CKVGrid::EditEnd::Tap);
    EXPECT_EQ(grid.GetCell(0, 1)->GetText(), L"5");
    EXPECT_TRUE(grid.IsEditing());
    EXPECT_EQ(grid.GetActiveCell(), CPoint(0, 4));
    CRect br;
    grid.GetEditBox()->GetWindowRect(&br);
    grid.ScreenToClient(&br);
    EXPECT_EQ(br, grid.GetCellRect(0, 4));
    // A text cell tapped next also ends the edit.
    TestDriver::Type(L"11");
    // A text cell tapped next stores the edit and closes the box, and it becomes the active cell.
    TestDriver::Tap(CellCenter(grid, 2, 2));
    ASSERT_EQ(grid.edits.size(), 2u);
    EXPECT_EQ(grid.edits[1].text, L"11");
    EXPECT_FALSE(grid.IsEditing());
    EXPECT_EQ(grid.GetActiveCell(), CPoint(2, 2));
}

TEST_F(GridTest, a_tap_outside_the_grid_ends_the_edit_and_reaches_the_page) {
    // A button of the page below a shorter grid.
    grid.MoveWindow(0, 0, 240, 250);
    CButton button;
    ASSERT_TRUE(button.Create(L"Go", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, CRect(0, 260, 80, 290), &host, 7));
    TestDriver::Pump();
    TestDriver::Tap(CellCenter(grid, 0, 0));
    TestDriver::Type(L"2800");
    // The focus leaving for the button stores the typed text with EditEnd::FocusLost.
    TestDriver::TapWindow(&button);
    ASSERT_EQ(grid.edits.size(), 1u);
    EXPECT_EQ(grid.edits[0].text, L"2800");
    EXPECT_EQ(grid.edits[0].how, CKVGrid::EditEnd::FocusLost);
    EXPECT_FALSE(grid.GetEditBox()->IsWindowVisible());
    EXPECT_FALSE(grid.IsEditing());
    // The header counts as elsewhere too.
    TestDriver::Tap(CellCenter(grid, 0, 1));
    TestDriver::Type(L"1");
    CRect item;
    grid.GetHeader().GetItemRect(2, &item);
    CPoint p = item.CenterPoint();
    grid.GetHeader().ClientToScreen(&p);
    // A header tap is reported as Tap, not FocusLost.
    TestDriver::Tap(p);
    ASSERT_EQ(grid.edits.size(), 2u);
    EXPECT_EQ(grid.edits[1].how, CKVGrid::EditEnd::Tap);
}

// A tap on the grid where there is no cell (under the last row, right of
// the last column) ends an open edit too: left open, the typed text would
// reach the page only at some later tap.
TEST_F(GridTest, a_tap_where_the_grid_has_no_cell_ends_the_edit_and_reaches_the_page) {
    RecordingGrid small;
    ASSERT_TRUE(small.Create(nullptr, L"Small", WS_CHILD | WS_VISIBLE, CRect(0, 0, 240, 300), &host, 102, nullptr, 0));
    int kinds[2] = {kGridCellEdit, 0};
    small.InsertColumns(0, 2, kBlack, kYellow, kinds);
    small.InsertRows(0, 2, kBlack, kYellow, kinds);
    TestDriver::Pump();
    const CPoint nowhere[] = {CPoint(20, small.GetRowHeight() * 6), CPoint(230, small.GetRowHeight() + 3)};
    // For each point a fresh edit opens on cell (0, 1) and gets typed text. Each tap ends it with
    // Tap and keeps the text, so there are two records in all.
    for (CPoint p : nowhere) {
        TestDriver::Tap(CellCenter(small, 0, 1));
        ASSERT_TRUE(small.IsEditing());
        TestDriver::Type(L"941");
        small.ClientToScreen(&p);
        TestDriver::Tap(p);
        EXPECT_FALSE(small.IsEditing());
        ASSERT_FALSE(small.edits.empty());
        EXPECT_EQ(small.edits.back().text, L"941");
        EXPECT_EQ(small.edits.back().how, CKVGrid::EditEnd::Tap);
        EXPECT_EQ(small.GetCell(0, 1)->GetText(), L"941");
    }
    EXPECT_EQ(small.edits.size(), 2u);
}

TEST_F(GridTest, scrolling_the_edited_cell_out_of_view_finishes_the_edit) {
    // An edit column that scrolls: a grid without a frozen column.
    RecordingGrid plain;
    // The edit column must be able to scroll, so -1 gives no frozen column.
    ASSERT_TRUE(plain.Create(nullptr, L"Alert", WS_CHILD | WS_VISIBLE, CRect(0, 0, 240, 300), &host, 101, nullptr, -1));
    int kinds[6] = {kGridCellEdit, 0, 0, 0, 0, 0};
    plain.InsertColumns(0, 6, kBlack, kYellow, kinds);
    plain.InsertRows(0, 3, kBlack, kYellow, kinds);
    TestDriver::Pump();
    TestDriver::Tap(CellCenter(plain, 0, 1));
    TestDriver::Type(L"12");
    ASSERT_TRUE(plain.IsEditing());
    plain.HandleArrowKey(VK_RIGHT);  // refused while the box is open
    EXPECT_EQ(plain.GetFirstScrollColumn(), 0);
    // A scroll-bar message still scrolls while editing. Once column 0 leaves view, the edit ends
    // with ScrolledOut and the typed text stays in the cell.
    plain.SendMessage(WM_HSCROLL, MAKEWPARAM(SB_LINEDOWN, 0));
    EXPECT_EQ(plain.GetFirstScrollColumn(), 1);
    ASSERT_EQ(plain.edits.size(), 1u);
    EXPECT_EQ(plain.edits[0].how, CKVGrid::EditEnd::ScrolledOut);
    EXPECT_EQ(plain.GetCell(0, 1)->GetText(), L"12");
    EXPECT_FALSE(plain.GetEditBox()->IsWindowVisible());
}

TEST_F(GridTest, deleting_the_active_column_forgets_the_active_cell) {
    TestDriver::Tap(CellCenter(grid, 3, 1));
    ASSERT_EQ(grid.GetActiveCell(), CPoint(3, 1));
    // Deleting columns 2 and 3 removes the active cell (3, 1), so no cell is active.
    grid.DeleteColumns(2, 2);
    EXPECT_EQ(grid.GetActiveCell(), CPoint(-1, -1));
    TestDriver::Tap(CellCenter(grid, 4, 1));
    // Deleting column 1 shifts the active (4, 1) to (3, 1) with its cell.
    grid.DeleteColumns(1, 1);
    EXPECT_EQ(grid.GetActiveCell(), CPoint(3, 1));  // follows its cell
}

TEST_F(GridTest, a_turned_screen_lays_the_grid_out_again) {
    int vmax = grid.GetVScrollMax();
    // A shorter window shows fewer rows, so the scroll maximum grows. The header is laid out again
    // to the client width and one row height.
    grid.MoveWindow(0, 0, 320, 220);
    TestDriver::Pump();
    EXPECT_GT(grid.GetVScrollMax(), vmax);
    CRect hr;
    grid.GetHeader().GetWindowRect(&hr);
    CRect c;
    grid.GetClientRect(&c);
    EXPECT_EQ(hr.Width(), c.Width());
    EXPECT_EQ(hr.Height(), grid.GetRowHeight());
    // Everything fits: positions back to 0 and no bars.
    grid.SendMessage(WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 3));
    grid.HandleArrowKey(VK_RIGHT);
    // At 2000 x 2000 everything fits: the top row goes back to 0, scrolling starts at column 1
    // after the frozen one, and both bars go.
    grid.MoveWindow(0, 0, 2000, 2000);
    EXPECT_EQ(grid.GetTopRow(), 0);
    EXPECT_EQ(grid.GetFirstScrollColumn(), 1);
    EXPECT_FALSE(grid.GetStyle() & (WS_VSCROLL | WS_HSCROLL));
}

// Metrics expected for one grid size at one dots-per-inch value.
struct SizeCase {
    GridSize size;
    int dpi;
    int rowHeight, fontHeight, fontWidth, minWidth;
};

class GridSizeTest : public ::testing::TestWithParam<SizeCase> {};

TEST_P(GridSizeTest, sizes_follow_the_setting_and_the_dots_per_inch) {
    const SizeCase& c = GetParam();
    // The same value is passed for both dots-per-inch arguments.
    kvgrid::GridMetrics m = kvgrid::GridMetrics::For(c.size, c.dpi, c.dpi);
    EXPECT_EQ(m.rowHeight, c.rowHeight);
    EXPECT_EQ(m.fontHeight, c.fontHeight);
    EXPECT_EQ(m.fontWidth, c.fontWidth);
    EXPECT_EQ(m.minColumnWidth, c.minWidth);
}

// Every 192 case is its 96 case doubled: row and font heights, font width, and the minimum width
// of 50.
INSTANTIATE_TEST_SUITE_P(All, GridSizeTest,
                         ::testing::Values(SizeCase{GridSize::Small, 96, 15, 14, 6, 50},
                                           SizeCase{GridSize::Medium, 96, 17, 17, 6, 50},
                                           SizeCase{GridSize::Big, 96, 19, 19, 7, 50},
                                           SizeCase{GridSize::Small, 192, 30, 28, 12, 100},
                                           SizeCase{GridSize::Medium, 192, 34, 34, 12, 100},
                                           SizeCase{GridSize::Big, 192, 38, 38, 14, 100}));

TEST(GridSizeText, the_setting_text_names_the_size) {
    EXPECT_EQ(GridSizeFromText(L"BIG"), GridSize::Big);
    EXPECT_EQ(GridSizeFromText(L"MEDIUM"), GridSize::Medium);
    EXPECT_EQ(GridSizeFromText(L"SMALL"), GridSize::Small);
    // An empty text gives Small.
    EXPECT_EQ(GridSizeFromText(L""), GridSize::Small);
}

TEST_F(GridTest, changing_the_grid_size_changes_the_rows_and_the_header) {
    // Big gives 19-pixel rows, as in the 96 Big case. The header takes the same height, so row 0
    // starts at 20, one pixel below it.
    grid.SetGridSize(GridSize::Big);
    EXPECT_EQ(grid.GetRowHeight(), 19);
    CRect hr;
    grid.GetHeader().GetWindowRect(&hr);
    EXPECT_EQ(hr.Height(), 19);
    EXPECT_EQ(grid.GetCellRect(1, 0).top, 20);
}

}  // namespace
