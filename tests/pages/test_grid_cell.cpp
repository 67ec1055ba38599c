// Grid cells: the text modes of SetText and how a cell draws itself.
#include <gtest/gtest.h>

#include "GridFixture.h"
#include "pages/GridPainter.h"
#include "platform/CodePage.h"
#include "platform/SystemInfo.h"
#include "platform/ui/DC.h"
#include "platform/ui/Screen.h"
#include "platform/ui/WindowDC.h"

#include <cstdlib>
#include <string>

namespace {

// One row of the field table: the source text, the characters that each end a field, the 1-based
// field to keep (0 keeps the whole text), and the trimmed result.
struct FieldCase {
    const wchar_t* text;
    const wchar_t* separators;
    int field;
    const wchar_t* expected;
};

class FieldModeTest : public ::testing::TestWithParam<FieldCase> {};

TEST_P(FieldModeTest, a_field_counts_every_separator_and_is_trimmed) {
    const FieldCase& c = GetParam();
    // The mode is set before the text, and GetText then returns only the chosen field with its
    // outer spaces removed.
    CGridTextCell cell(nullptr, 0, 0);
    cell.SetTextMode(c.separators, c.field);
    cell.SetText(c.text);
    EXPECT_EQ(cell.GetText(), c.expected);
}

// Worked example: "  A,B,,C  " split on commas gives "  A", "B", "", "C  ". Field 3 is the empty
// one between the two commas, and field 5 lies past the last comma, so both come back empty. The
// HSI row splits on '|' or ';' only, so its comma stays inside field 2.
INSTANTIATE_TEST_SUITE_P(All, FieldModeTest,
                         ::testing::Values(FieldCase{L"  A,B,,C  ", L",", 1, L"A"},
                                           FieldCase{L"  A,B,,C  ", L",", 2, L"B"},
                                           FieldCase{L"  A,B,,C  ", L",", 3, L""},
                                           FieldCase{L"  A,B,,C  ", L",", 4, L"C"},
                                           FieldCase{L"  A,B,,C  ", L",", 5, L""},
                                           FieldCase{L"HSI|23,456 ;+12", L"|;", 3, L"+12"},
                                           FieldCase{L"  plain text  ", L",", 0, L"plain text"}));

TEST(GridCell, a_range_is_kept_only_when_start_is_below_end) {
    CGridTextCell cell(nullptr, 0, 0);
    // Ranges with an equal or a smaller end are both refused, and start and end stay at 0.
    cell.SetRange(5, 5);
    cell.SetRange(6, 2);
    EXPECT_EQ(cell.GetRangeStart(), 0);
    EXPECT_EQ(cell.GetRangeEnd(), 0);
    // The end is inclusive: 0 to 4 keeps the five characters "00005". On the 18-character text, 5
    // to 30 keeps everything from index 5 on.
    cell.SetRange(0, 4);
    cell.SetText(L"00005HSBC HOLDINGS");
    EXPECT_EQ(cell.GetText(), L"00005");
    cell.SetRange(5, 30);
    cell.SetText(L"00005HSBC HOLDINGS");
    EXPECT_EQ(cell.GetText(), L"HSBC HOLDINGS");
    // A start at or past the text's end: the text as given (field mode off).
    cell.SetRange(40, 50);
    // The spaces are still stripped, so " 00700 " comes back as "00700".
    cell.SetText(L" 00700 ");
    EXPECT_EQ(cell.GetText(), L"00700");
}

TEST(GridCell, a_byte_range_that_cuts_a_chinese_character_leaves_it_out) {
    // The ANSI code page is switched to Big5 so byte offsets count two bytes per Chinese
    // character. It is restored at the end because these checks do not stop the test.
    UINT saved = GetACP();
    SetACP(CP_BIG5);
    // "AB" then two Big5 characters of two bytes each: bytes 0-1, 2-3, 4-5.
    CString text = L"AB銀行";
    EXPECT_EQ(GridTextByteRange(text, 0, 6), text);
    EXPECT_EQ(GridTextByteRange(text, 2, 2), L"銀");
    // The arguments are a start byte and a byte count. Bytes 0 to 2 end on the first byte of 銀, so
    // that half character is dropped.
    EXPECT_EQ(GridTextByteRange(text, 0, 3), L"AB");   // ends on a lead byte
    EXPECT_EQ(GridTextByteRange(text, 3, 3), L"行");   // starts on a trail byte
    // The only byte is the trail byte of 銀, and a start past the sixth byte finds nothing, so both
    // give an empty text.
    EXPECT_EQ(GridTextByteRange(text, 3, 1), L"");
    EXPECT_EQ(GridTextByteRange(text, 9, 2), L"");
    SetACP(saved);
}

// Sets up a 240 by 300 host, and a grid whose third column has the arrow-text kind. Column 1 is
// narrowed to 30 pixels so long texts overflow it.
struct CellDrawTest : ::testing::Test {
    GridHost host;
    RecordingGrid grid;
    void SetUp() override {
        TestDriver::Reset();
        ASSERT_TRUE(host.CreateEx(0, nullptr, L"page", WS_POPUP | WS_VISIBLE, 0, 0, 240, 300, nullptr, 0));
        ASSERT_TRUE(grid.Create(nullptr, L"G", WS_CHILD | WS_VISIBLE, CRect(0, 0, 240, 300), &host, 100, nullptr, 0));
        int kinds[3] = {0, 0, kGridCellArrowText};
        grid.InsertColumns(0, 3, RGB(0, 0, 0), RGB(255, 255, 255), kinds);
        grid.InsertRows(0, 3, RGB(0, 0, 0), RGB(255, 255, 255), kinds);
        grid.SetColumnWidth(1, 30);
        TestDriver::Pump();
        // The first paint is pumped through and the log is cleared, so each test sees only what it
        // draws itself.
        TextLog::Clear();
    }
    void TearDown() override { TestDriver::Reset(); }
};

TEST_F(CellDrawTest, a_long_text_shows_its_fitting_beginning_and_two_dots) {
    TestDriver::RecordDrawnTexts();
    grid.SetCellText(1, 0, 1, 0, L"ABCDEFGHIJ");
    TestDriver::Pump();
    auto drawn = TextLog::Entries();
    // A cut text gives exactly two entries: a non-empty strict beginning of the text, then the
    // dots. The dots end on the cell's right edge in screen coordinates.
    ASSERT_EQ(drawn.size(), 2u);
    EXPECT_LT(drawn[0].text.GetLength(), 10);
    EXPECT_GT(drawn[0].text.GetLength(), 0);
    EXPECT_EQ(CString(L"ABCDEFGHIJ").Left(drawn[0].text.GetLength()), drawn[0].text);
    EXPECT_EQ(drawn[1].text, L"..");
    CRect cell = grid.GetCellRect(1, 0);
    CPoint tl = cell.TopLeft();
    grid.ClientToScreen(&tl);
    EXPECT_EQ(drawn[1].rect.right, tl.x + cell.Width());
}

// The dots mark a text wider than the cell, not one whose start margin
// alone carries it past the right edge.
TEST_F(CellDrawTest, two_dots_mark_a_text_wider_than_the_cell) {
    // The text is measured on the same grid DC that DrawCell draws on, so cell widths can be set
    // against the text's own width.
    CClientDC dc(&grid);
    const CString text = L"ABCDEF";
    const int width = dc.GetTextExtent(text).cx;
    ASSERT_GT(width, 10);
    struct Case { int cellWidth; bool dots; };
    // Offsets from the text width: 1 and 8 pixels short must show the dots, while 0, +1 and +2
    // must not, even though the start margin then runs the text past the edge.
    const Case cases[] = {{width - 1, true}, {width - 8, true}, {width, false}, {width + 1, false}, {width + 2, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cellWidth - width);
        TestDriver::RecordDrawnTexts();
        TextLog::Clear();
        gridpaint::CellLook look;
        look.text = &text;
        // The cell is 15 pixels high at y 20, and only its text is set.
        gridpaint::DrawCell(dc, CRect(0, 20, c.cellWidth, 35), look);
        EXPECT_EQ(!TextLog::Find(L"..").empty(), c.dots);
        // At one pixel short the whole six letters are still drawn beside the dots. At eight short
        // only a shorter beginning is drawn.
        ASSERT_FALSE(TextLog::Entries().empty());
        // The text itself: its longest fitting beginning, whole from all but
        // its last character on.
        EXPECT_EQ(TextLog::Entries()[0].text.GetLength() == text.GetLength(), !c.dots || c.cellWidth == width - 1);
    }
}

TEST_F(CellDrawTest, a_one_character_text_is_drawn_whole_in_a_narrow_cell) {
    TestDriver::RecordDrawnTexts();
    grid.SetColumnWidth(1, 4);
    TestDriver::Pump();
    // The log is cleared after the resize repaint, so only the repaint caused by the new text is
    // checked.
    TextLog::Clear();
    grid.SetCellText(1, 1, 1, 1, L"W");
    TestDriver::Pump();
    auto drawn = TextLog::Find(L"W");
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].text, L"W");
}

TEST_F(CellDrawTest, arrows_are_green_up_and_red_down_beside_the_text) {
    TestDriver::RecordDrawnTexts();
    grid.SetCellText(2, 0, 2, 1, L"1.5");
    grid.SetCellArrow(2, 0, 2, 0, kGridArrowUp);
    grid.SetCellArrow(2, 1, 2, 1, kGridArrowDown);
    TestDriver::Pump();
    // Scans the strip from the cell's left edge up to the metrics' arrow-text offset, in screen
    // coordinates, for any pixel of the given colour.
    auto seen = [&](int row, COLORREF color) {
        CRect r = grid.GetCellRect(2, row);
        grid.ClientToScreen(&r);
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.left + grid.GetMetrics().arrowTextX; ++x)
                if (TestDriver::PixelAt(x, y) == color) return true;
        return false;
    };
    EXPECT_TRUE(seen(0, gridpaint::kArrowUp));
    EXPECT_FALSE(seen(0, gridpaint::kArrowDown));
    EXPECT_TRUE(seen(1, gridpaint::kArrowDown));
    // The text moves right of the arrow.
    auto drawn = TextLog::Find(L"1.5");
    ASSERT_FALSE(drawn.empty());
    CRect r = grid.GetCellRect(2, 0);
    grid.ClientToScreen(&r);
    EXPECT_GE(drawn[0].rect.left, r.left + grid.GetMetrics().arrowTextX - 1);
}

TEST_F(CellDrawTest, the_active_text_cell_is_framed) {
    TestDriver::Tap(CellCenter(grid, 0, 1));
    TestDriver::Pump();
    CRect r = grid.GetCellRect(0, 1);
    grid.ClientToScreen(&r);
    // The frame is black on the top edge and the right column. One pixel below the top is the
    // cell's white again, so the top line is one pixel thick.
    EXPECT_EQ(TestDriver::PixelAt(r.left + 5, r.top), RGB(0, 0, 0));
    EXPECT_EQ(TestDriver::PixelAt(r.right - 1, r.top + 5), RGB(0, 0, 0));
    EXPECT_EQ(TestDriver::PixelAt(r.left + 5, r.top + 1), RGB(255, 255, 255));
}

// The arrow and the text beside it keep their pixel sizes whatever the
// screen's dots per inch: a 13-pixel triangle from 2 pixels in, the text
// from 16 pixels in.
class ArrowDpiTest : public ::testing::TestWithParam<const char*> {
protected:
    static void Apply(const char* dpi) {
        // After the variable changes, the device screen, the Screen singleton and the driver are
        // rebuilt in turn so the new density is read. Passing null in TearDown returns later tests
        // to the default.
        if (dpi) setenv("KVPDA_DPI", dpi, 1);
        else unsetenv("KVPDA_DPI");
        ResetDeviceScreen();
        Screen::Instance().Reset();
        TestDriver::Reset();
    }
    void TearDown() override { Apply(nullptr); }
};

TEST_P(ArrowDpiTest, the_arrow_and_the_text_start_are_not_scaled) {
    Apply(GetParam());
    TextLog::Enable(true);
    int W = Screen::Instance().Width(), H = Screen::Instance().Height();
    GridHost host;
    ASSERT_TRUE(host.CreateEx(0, nullptr, L"page", WS_POPUP | WS_VISIBLE, 0, 0, W, H, nullptr, 0));
    RecordingGrid grid;
    ASSERT_TRUE(grid.Create(nullptr, L"G", WS_CHILD | WS_VISIBLE, CRect(0, 0, W, H), &host, 100, nullptr, 0));
    int kinds[2] = {0, kGridCellArrowText};
    grid.InsertColumns(0, 2, RGB(0, 0, 0), RGB(255, 255, 255), kinds);
    grid.InsertRows(0, 2, RGB(0, 0, 0), RGB(255, 255, 255), kinds);
    grid.SetColumnWidth(1, W / 2);
    grid.SetCellText(1, 0, 1, 1, L"+1.5");
    grid.SetCellArrow(1, 0, 1, 0, kGridArrowUp);
    grid.SetCellArrow(1, 1, 1, 1, kGridArrowDown);
    TestDriver::Pump();
    // The log is cleared and the grid invalidated, so the entries hold one full repaint at this
    // density only.
    TextLog::Clear();
    grid.Invalidate();
    TestDriver::Pump();
    TestDriver::SaveScreen((std::string("grid_arrows_") + GetParam() + "dpi").c_str());
    for (int row = 0; row < 2; ++row) {
        SCOPED_TRACE(row);
        const COLORREF colour = row == 0 ? gridpaint::kArrowUp : gridpaint::kArrowDown;
        CRect r = grid.GetCellRect(1, row);
        grid.ClientToScreen(&r);
        // The bounding box starts inverted, so a row with no pixel of the arrow's colour leaves
        // left past right and fails the next check.
        int left = r.right, right = r.left - 1, top = r.bottom, bottom = r.top - 1;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                if (TestDriver::PixelAt(x, y) == colour) {
                    left = std::min(left, x), right = std::max(right, x);
                    top = std::min(top, y), bottom = std::max(bottom, y);
                }
        ASSERT_LE(left, right) << "no arrow";
        // The fill lies inside the 13-pixel triangle from x = 2 (the down
        // arrow's outline, in the pen's colour, takes its widest row).
        EXPECT_GE(left, r.left + 2);
        EXPECT_LE(right, r.left + 2 + 13);
        EXPECT_LE(bottom - top + 1, 14);
        // Only the up arrow is checked to start exactly at x 2 and to span at least 12 pixels. The
        // down arrow's fill sits inside its outline.
        if (row == 0) {
            EXPECT_EQ(left, r.left + 2);
            EXPECT_GE(right - left + 1, 12);
        }
        bool found = false;
        for (const auto& e : TextLog::Entries()) {
            // Only on-screen draws of "+1.5" whose top falls inside this row count. Each must
            // start exactly 16 pixels into the cell at both densities.
            if (!e.onScreen || e.text != L"+1.5" || e.rect.top < r.top || e.rect.top >= r.bottom) continue;
            found = true;
            EXPECT_EQ(e.rect.left, r.left + 16);
        }
        EXPECT_TRUE(found);
    }
}

// 192 doubles 96, so any scaling of the arrow or the text start would move them past the fixed
// pixel bounds.
INSTANTIATE_TEST_SUITE_P(Dpi, ArrowDpiTest, ::testing::Values("96", "192"));

}  // namespace
