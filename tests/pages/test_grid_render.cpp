// The grid as the user sees it: a monitor-like list rendered at 96 and 192
// dots per inch, portrait and landscape, in the three grid sizes. Each
// screen is written as a PNG (grid_<screen>_<dpi>_<size>.png in the build
// folder) to be looked at; the assertions pin the layout.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "GridFixture.h"
#include "ScreenInk.h"
#include "platform/SystemInfo.h"
#include "platform/ui/Screen.h"
#include "platform/ui/UiStyle.h"
#include "platform/ui/WindowDC.h"

namespace {

struct RenderCase {
    const char* screen;
    const char* dpi;
    GridSize size;
    const char* sizeName;
};

std::string CaseName(const RenderCase& c) {
    return std::string("grid_") + c.screen + "_" + c.dpi + "dpi_" + c.sizeName;
}

void ApplyScreen(const char* screen, const char* dpi) {
    if (screen) setenv("KVPDA_SCREEN", screen, 1);
    else unsetenv("KVPDA_SCREEN");
    if (dpi) setenv("KVPDA_DPI", dpi, 1);
    else unsetenv("KVPDA_DPI");
    ResetDeviceScreen();
    Screen::Instance().Reset();
}

class GridRenderTest : public ::testing::TestWithParam<RenderCase> {
protected:
    void TearDown() override {
        TestDriver::Reset();
        ApplyScreen(nullptr, nullptr);
        TestDriver::Reset();
    }
};

constexpr COLORREF kBack = RGB(255, 255, 128);
constexpr COLORREF kSymbolBack = RGB(192, 192, 192);

TEST_P(GridRenderTest, a_monitor_list_is_laid_out_and_drawn) {
    const RenderCase& c = GetParam();
    ApplyScreen(c.screen, c.dpi);
    TestDriver::Reset();
    int W = Screen::Instance().Width(), H = Screen::Instance().Height();
    GridHost host;
    ASSERT_TRUE(host.CreateEx(0, nullptr, L"page", WS_POPUP | WS_VISIBLE, 0, 0, W, H, nullptr, 0));
    RecordingGrid grid(c.size);
    ASSERT_TRUE(grid.Create(nullptr, L"Monitor", WS_CHILD | WS_VISIBLE, CRect(0, 0, W, H), &host, 100, nullptr, 0));

    const int cols = 6, rows = 12;
    int kinds[cols] = {kGridCellEdit, 0, 0, kGridCellArrowText, 0, 0};
    ASSERT_EQ(grid.InsertColumns(0, cols, RGB(0, 0, 0), kBack, kinds), 1);
    ASSERT_EQ(grid.InsertRows(0, rows, RGB(0, 0, 0), kBack, kinds), 1);
    grid.SetOddRowColor(RGB(230, 240, 255));
    grid.SetEvenRowColor(RGB(255, 255, 255));
    const wchar_t* titles[cols] = {L"代號", L"Last", L"Chg", L"%Chg", L"Volume", L"名稱"};
    for (int i = 0; i < cols; ++i) grid.SetColumnTitle(i, titles[i]);
    grid.SetCellBackColor(0, 0, 0, rows - 1, kSymbolBack);
    const wchar_t* symbols[] = {L"00001", L"00005", L"00700", L"00941", L"02800", L"13456", L"HSI"};
    const wchar_t* last[] = {L"58.35", L"88.45", L"368.2", L"71.05", L"25.40", L"0.236", L"23,456.78"};
    const wchar_t* chg[] = {L"+0.35", L"-1.05", L"+4.2", L"0", L"-0.10", L"+0.012", L"+125.3"};
    const wchar_t* names[] = {L"長江和記", L"匯豐控股", L"騰訊控股", L"中國移動", L"盈富基金", L"認股證", L"恒生指數"};
    for (int r = 0; r < 7; ++r) {
        grid.SetCellText(0, r, 0, r, symbols[r]);
        grid.SetCellText(1, r, 1, r, last[r]);
        grid.SetCellText(2, r, 2, r, chg[r]);
        grid.SetCellText(3, r, 3, r, chg[r][0] == L'-' ? L"-1.17%" : L"+0.60%");
        grid.SetCellArrow(3, r, 3, r, chg[r][0] == L'-' ? kGridArrowDown : chg[r][0] == L'+' ? kGridArrowUp : 0);
        grid.SetCellText(4, r, 4, r, L"12,345,678");
        grid.SetCellText(5, r, 5, r, names[r]);
        COLORREF tc = chg[r][0] == L'-' ? RGB(255, 0, 0) : chg[r][0] == L'+' ? RGB(0, 100, 0) : RGB(0, 0, 0);
        grid.SetCellTextColor(1, r, cols - 2, r, tc);
    }
    TestDriver::Pump();
    // An active text cell (framed) and an open edit on another symbol.
    TestDriver::Tap(CellCenter(grid, 2, 1));
    TestDriver::Tap(CellCenter(grid, 0, 3));
    TestDriver::Type(L"388");
    TestDriver::Pump();
    CString png = TestDriver::SaveScreen(CaseName(c).c_str());
    SCOPED_TRACE(png.GetString());

    int rh = grid.GetRowHeight();
    int dpi = std::atoi(c.dpi);
    EXPECT_EQ(rh, kvgrid::GridMetrics::For(c.size, dpi, dpi).rowHeight);
    CRect hr;
    grid.GetHeader().GetWindowRect(&hr);
    EXPECT_EQ(hr.Height(), rh);
    EXPECT_EQ(grid.GetColumnWidth(1), kvgrid::Scale(50, dpi));
    // The first row starts under the header, the line between them drawn.
    EXPECT_EQ(grid.GetCellRect(0, 0).top, rh + 1);
    EXPECT_EQ(TestDriver::PixelAt(3, rh), RGB(0, 0, 0));
    // The symbol column's grey and the cell colour of the data.
    EXPECT_EQ(TestDriver::PixelAt(grid.GetColumnWidth(0) - 2, rh + 2 + rh), kSymbolBack);
    CRect c1 = grid.GetCellRect(1, 10);
    if (!c1.IsRectEmpty()) { EXPECT_EQ(TestDriver::PixelAt(c1.right - 2, c1.top + 1), kBack); }
    // The edit box lies over its cell.
    EXPECT_TRUE(grid.IsEditing());
    CRect box;
    grid.GetEditBox()->GetWindowRect(&box);
    grid.ScreenToClient(&box);
    EXPECT_EQ(box, grid.GetCellRect(0, 3));
    // Rows that all fit leave the grey area below them and no vertical bar;
    // otherwise the bar lets the last row be reached.
    if (grid.GetVScrollMax() == 0) {
        EXPECT_FALSE(grid.GetStyle() & WS_VSCROLL);
        CRect client;
        grid.GetClientRect(&client);
        int y = rh * (rows + 1) + 2;
        if (y < client.bottom) { EXPECT_EQ(TestDriver::PixelAt(2, y), RGB(100, 100, 100)); }
    } else {
        EXPECT_TRUE(grid.GetStyle() & WS_VSCROLL);
    }
    // Columns that do not fit give a horizontal bar; ones that do show the
    // odd and even row colours beyond the last column.
    int total = 0;
    for (int i = 0; i < cols; ++i) total += grid.GetColumnWidth(i);
    CRect client;
    grid.GetClientRect(&client);
    if (total < client.Width() - 2) {
        EXPECT_EQ(TestDriver::PixelAt(client.right - 2, rh + 2), RGB(255, 255, 255));      // row 0: even
        EXPECT_EQ(TestDriver::PixelAt(client.right - 2, 2 * rh + 2), RGB(230, 240, 255));  // row 1: odd
    } else {
        EXPECT_TRUE(grid.GetStyle() & WS_HSCROLL);
    }
}

INSTANTIATE_TEST_SUITE_P(
    All, GridRenderTest,
    ::testing::Values(RenderCase{"240x320", "96", GridSize::Small, "small"},
                      RenderCase{"240x320", "96", GridSize::Medium, "medium"},
                      RenderCase{"240x320", "96", GridSize::Big, "big"},
                      RenderCase{"320x240", "96", GridSize::Small, "small"},
                      RenderCase{"320x240", "96", GridSize::Medium, "medium"},
                      RenderCase{"320x240", "96", GridSize::Big, "big"},
                      RenderCase{"480x640", "192", GridSize::Small, "small"},
                      RenderCase{"480x640", "192", GridSize::Medium, "medium"},
                      RenderCase{"480x640", "192", GridSize::Big, "big"},
                      RenderCase{"640x480", "192", GridSize::Small, "small"},
                      RenderCase{"640x480", "192", GridSize::Medium, "medium"},
                      RenderCase{"640x480", "192", GridSize::Big, "big"}),
    [](const ::testing::TestParamInfo<RenderCase>& info) { return CaseName(info.param); });

}  // namespace

namespace {

class FittedTextTest : public GridRenderTest {};

// The screen at a density ("96": 240 x 320, "192": 480 x 640) and the
// page's stand-in over its top square.
void OpenAtDensity(const char* dpi, GridHost& host) {
    ApplyScreen(std::string(dpi) == "96" ? "240x320" : "480x640", dpi);
    TestDriver::Reset();
    const int W = Screen::Instance().Width();
    ASSERT_TRUE(host.CreateEx(0, nullptr, L"page", WS_POPUP | WS_VISIBLE, 0, 0, W, W, nullptr, 0));
}

// The rightmost pixel that is not the cell's white, as an offset from the
// text's start (2 pixels into the cell); -1 when the cell shows nothing.
int InkRight(CKVGrid& grid, int column) {
    CRect r = grid.GetCellRect(column, 0);
    grid.ClientToScreen(&r);
    int right = -1;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x)
            if (TestDriver::PixelAt(x, y) != RGB(255, 255, 255)) right = std::max(right, x);
    return right < 0 ? -1 : right - (r.left + 2);
}

}  // namespace

// A fitted column is its widest text and three pixels: the cell starts one
// pixel in from the column's line and its text two further, so with only
// two pixels beside it a glyph whose ink reaches the end of its advance
// (the "0" or the "M" of these texts) loses its last pixel column.
TEST_F(FittedTextTest, a_fitted_column_shows_its_widest_text_to_the_last_pixel) {
    ApplyScreen("480x640", "96");
    TestDriver::Reset();
    GridHost host;
    ASSERT_TRUE(host.CreateEx(0, nullptr, L"page", WS_POPUP | WS_VISIBLE, 0, 0, 480, 640, nullptr, 0));
    const wchar_t* texts[] = {L"1,234,567,890", L"HSBC HOLDINGS", L"12,345,678", L"MMMMMMMM", L"DRAGON NET", L"23,456.70"};
    std::vector<std::unique_ptr<RecordingGrid>> grids;
    int clippedAtTwo = 0;
    int y = 0;
    for (const wchar_t* text : texts) {
        SCOPED_TRACE(CString(text).GetString());
        auto grid = std::make_unique<RecordingGrid>(GridSize::Medium);
        const int rh = grid->GetRowHeight();
        ASSERT_TRUE(grid->Create(nullptr, L"G", WS_CHILD | WS_VISIBLE, CRect(0, y, 480, y + 2 * rh + 1), &host, 100, nullptr, -1));
        y += 2 * rh + 4;
        ASSERT_EQ(grid->InsertColumns(0, 3, RGB(0, 0, 0), RGB(255, 255, 255), nullptr), 1);
        ASSERT_EQ(grid->InsertRows(0, 1, RGB(0, 0, 0), RGB(255, 255, 255), nullptr), 1);
        grid->SetCellText(0, 0, 2, 0, text);
        grid->SetColumnTitle(0, L"+2");
        grid->SetColumnWidth(2, 200);  // room to spare: the text as it is
        grid->FitColumn(1);            // fitted: the text's width and 3
        const int fitted = grid->GetColumnWidth(1);
        grid->SetColumnWidth(0, fitted - 1);  // what two pixels would give
        TestDriver::Pump();
        const int whole = InkRight(*grid, 2);
        ASSERT_GT(whole, 10);
        EXPECT_EQ(InkRight(*grid, 1), whole);
        if (InkRight(*grid, 0) < whole) ++clippedAtTwo;
        grids.push_back(std::move(grid));
    }
    TestDriver::SaveScreen("grid_fitted_text_plus2_plus3");
    EXPECT_GT(clippedAtTwo, 0);
}

namespace {

// Pixels of a header item other than the header's face and lines: the ink
// of its title.
int TitleInk(CKVGrid& grid, int item) {
    CRect r;
    grid.GetHeader().GetItemRect(item, &r);
    grid.GetHeader().ClientToScreen(&r);
    int ink = 0;
    for (int y = r.top; y < r.bottom - 1; ++y)
        for (int x = r.left; x < r.right - 1; ++x) {
            const COLORREF p = TestDriver::PixelAt(x, y);
            ink += p != ui::kFace && p != ui::kShadow;
        }
    return ink;
}

}  // namespace

// A column fitted to its title (title width + 2) shows the title whole, at
// 96 and 192 dpi, in every grid size: the header's margins give way inside
// those two pixels. The same title in a wide column draws the same ink.
TEST_F(FittedTextTest, a_column_fitted_to_its_title_shows_the_title_whole) {
    for (const char* dpi : {"96", "192"}) {
        GridHost host;
        ASSERT_NO_FATAL_FAILURE(OpenAtDensity(dpi, host));
        const int W = Screen::Instance().Width();
        for (GridSize size : {GridSize::Small, GridSize::Medium, GridSize::Big}) {
            for (const wchar_t* title : {L"Num", L"序", L"Symbol", L"名稱", L"%Chg"}) {
                SCOPED_TRACE(testing::Message() << dpi << " dpi, size " << static_cast<int>(size) << ", "
                                                << CString(title).GetLength() << " characters");
                RecordingGrid grid(size);
                ASSERT_TRUE(grid.Create(nullptr, L"G", WS_CHILD | WS_VISIBLE, CRect(0, 0, W, W / 2), &host, 100, nullptr, -1));
                ASSERT_EQ(grid.InsertColumns(0, 2, RGB(0, 0, 0), RGB(255, 255, 255), nullptr), 1);
                ASSERT_EQ(grid.InsertRows(0, 1, RGB(0, 0, 0), RGB(255, 255, 255), nullptr), 1);
                grid.SetColumnTitle(0, title);
                grid.SetColumnTitle(1, L"");
                grid.SetCellText(0, 0, 0, 0, L"1");
                grid.FitColumn(0);
                CClientDC dc(&grid);
                CFont* old = dc.SelectObject(grid.GetHeader().GetFont());
                const int titleWidth = dc.GetTextExtent(CString(title)).cx;
                dc.SelectObject(old);
                ASSERT_EQ(grid.GetColumnWidth(0), titleWidth + 2);
                TestDriver::Pump();
                const int fitted = TitleInk(grid, 0);
                grid.SetColumnWidth(0, titleWidth + 40);
                TestDriver::Pump();
                EXPECT_EQ(fitted, TitleInk(grid, 0));
                EXPECT_GT(fitted, 0);
            }
        }
    }
}


namespace {

// The ink of a text drawn in a face on a colour with room to spare, at the
// bottom of the host's screen.
ScreenInk WholeInk(CWnd& host, CFont* face, const wchar_t* text, COLORREF color, COLORREF back, int rowHeight) {
    CRect client;
    host.GetClientRect(&client);
    CRect spare(0, client.bottom - 3 * rowHeight, client.right, client.bottom);
    {
        CClientDC dc(&host);
        dc.FillSolidRect(&spare, back);
        CFont* old = dc.SelectObject(face);
        dc.SetTextColor(color);
        dc.SetBkMode(TRANSPARENT);
        dc.TextOut(4, spare.top + rowHeight, text, static_cast<int>(wcslen(text)));
        dc.SelectObject(old);
    }
    host.ClientToScreen(&spare);
    return InkIn(spare, back);
}

}  // namespace

// A Chinese text rises above the ascent of the grid's Latin face: its title
// row shows every pixel of it as a title (the same text drawn with room to
// spare), a pixel clear of the row's top edge and above the line under the
// row, and so does its cell as a value, a pixel clear of the grid line
// above it; at both densities and in every grid size.
TEST_F(FittedTextTest, a_chinese_title_and_value_are_drawn_whole_inside_their_rows) {
    const wchar_t* texts[] = {L"下限", L"成交價", L"代號", L"名稱", L"成交价", L"代号", L"名称", L"Symbol", L"00005"};
    for (const char* dpi : {"96", "192"}) {
        GridHost host;
        ASSERT_NO_FATAL_FAILURE(OpenAtDensity(dpi, host));
        const int W = Screen::Instance().Width();
        for (GridSize size : {GridSize::Small, GridSize::Medium, GridSize::Big}) {
            RecordingGrid grid(size);
            ASSERT_TRUE(grid.Create(nullptr, L"G", WS_CHILD | WS_VISIBLE, CRect(0, 0, W, W / 4), &host, 100, nullptr, -1));
            ASSERT_EQ(grid.InsertColumns(0, 2, RGB(0, 0, 0), RGB(255, 255, 255), nullptr), 1);
            ASSERT_EQ(grid.InsertRows(0, 1, RGB(0, 0, 0), RGB(255, 255, 255), nullptr), 1);
            grid.SetColumnWidth(0, W / 2);
            const int rh = grid.GetRowHeight();
            for (size_t i = 0; i < std::size(texts); ++i) {
                SCOPED_TRACE(testing::Message() << dpi << " dpi, size " << static_cast<int>(size) << ", text " << i);
                grid.SetColumnTitle(0, texts[i]);
                grid.SetCellText(0, 0, 0, 0, texts[i]);
                TestDriver::Pump();
                CRect item;
                grid.GetHeader().GetItemRect(0, &item);
                grid.GetHeader().ClientToScreen(&item);
                ASSERT_EQ(item.Height(), rh);
                // The item less its divider and the line under it.
                const ScreenInk title = InkIn(CRect(item.left, item.top, item.right - 1, item.bottom - 1), ui::kFace);
                const ScreenInk whole = WholeInk(host, grid.GetHeader().GetFont(), texts[i], ui::kText, ui::kFace, rh);
                ASSERT_FALSE(whole.pixels.empty());
                EXPECT_EQ(title.pixels, whole.pixels);
                EXPECT_GT(title.top, item.top);
                // The value in its cell, which lies between the grid lines.
                CRect cell = grid.GetCellRect(0, 0);
                grid.ClientToScreen(&cell);
                const ScreenInk value = InkIn(cell, RGB(255, 255, 255));
                EXPECT_EQ(value.pixels, WholeInk(host, grid.GetHeader().GetFont(), texts[i], RGB(0, 0, 0), RGB(255, 255, 255), rh).pixels);
                EXPECT_GT(value.top, cell.top);
            }
        }
        TestDriver::SaveScreen((std::string("grid_chinese_titles_") + dpi + "dpi").c_str());
    }
}
