// The chart page's own copy of the bars under live changes, and long series
// drawn a pixel column at a time: a column shows every extreme of the bars
// that fall in it, in each style, and the studies keep their spikes too.
#include "ChartPageFixture.h"

#include "chart/ChartSeries.h"
#include "chart/ChartTime.h"
#include "chart/KvPDAChartPage.h"
#include "pages/PageHost.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TestDriver.h"
#include "studies/StudySettings.h"

#include <memory>

namespace {

// ---- the statistics after a live change --------------------------------------------

CChartBar Bar(int day, double close, double high, double low, double volume) {
    return CChartBar(ChartFromLocal(2026, 1, day, 0, 0, 0), close, close, high, low, volume, volume * close, 0.0, ' ', L' ');
}

// A series of five bars with the newest given.
std::unique_ptr<CChartSeries> Five(const CChartBar& newest) {
    auto s = std::make_unique<CChartSeries>(L"0005", PERIOD_DAY, 0);
    const double closes[4] = {10, 12, 9, 11};
    for (int i = 0; i < 4; ++i) s->AppendBar(new CChartBar(Bar(i + 1, closes[i], closes[i] + 1, closes[i] - 1, 100 + i)));
    s->AppendBar(new CChartBar(newest));
    return s;
}

TEST(ChartSeriesLive, replacing_the_newest_bar_keeps_the_statistics_of_a_full_pass) {
    struct Case {
        const char* what;
        CChartBar before, after;
    } cases[] = {
        {"inside the range", Bar(5, 10.5, 11, 10, 120), Bar(5, 10.7, 11.2, 10, 130)},
        {"a new maximum", Bar(5, 10.5, 11, 10, 120), Bar(5, 15, 15.5, 10, 120)},
        {"the maximum given up", Bar(5, 15, 15.5, 14, 500), Bar(5, 10.2, 15.5, 10, 500)},
        {"the lowest low given up", Bar(5, 8, 9, 2, 120), Bar(5, 8.5, 9, 7.5, 120)},
        {"the volume minimum given up", Bar(5, 10, 11, 9.5, 1), Bar(5, 10, 11, 9.5, 250)},
        {"the volume maximum given up", Bar(5, 10, 11, 9.5, 900), Bar(5, 10, 11, 9.5, 50)},
        {"a zero volume taken", Bar(5, 10, 11, 9.5, 120), Bar(5, 10, 11, 9.5, 0)},
    };
    for (const Case& c : cases) {
        auto live = Five(c.before);
        auto full = Five(c.after);
        live->ReplaceLastBar(c.after);
        EXPECT_TRUE(CChartBar::IsSame(*live->GetLastBar(), c.after)) << c.what;
        EXPECT_EQ(live->GetMaxClose(), full->GetMaxClose()) << c.what;
        EXPECT_EQ(live->GetMinClose(), full->GetMinClose()) << c.what;
        EXPECT_EQ(live->GetMaxHigh(), full->GetMaxHigh()) << c.what;
        EXPECT_EQ(live->GetMinLow(), full->GetMinLow()) << c.what;
        EXPECT_EQ(live->GetMaxVolume(), full->GetMaxVolume()) << c.what;
        EXPECT_EQ(live->GetMinVolume(), full->GetMinVolume()) << c.what;
        EXPECT_EQ(live->GetCount(), 5) << c.what;
    }
    CChartSeries empty(L"0005", PERIOD_DAY, 0);
    empty.ReplaceLastBar(Bar(1, 10, 11, 9, 1));  // nothing to replace
    EXPECT_EQ(empty.GetCount(), 0);
}

// ---- long series on the screen --------------------------------------------------------

constexpr int kBars = 3000;

struct LongChart : PageOnHost<CKvPDAChartPage> {
    LongChart() { host.settings.m_nHistNumRec = kBars; }
    std::unique_ptr<CChartSeries> series;
    int spike = kBars / 2;  // the bar with the far high, low and close

    void SetUp() override {
        PageOnHost::SetUp();
        series = std::make_unique<CChartSeries>(L"0005", PERIOD_DAY, 0);
        std::int64_t t = ChartFromLocal(2010, 1, 4, 0, 0, 0);
        for (int i = 0; i < kBars; ++i) {
            double c = 100 + (i % 10) * 0.5, h = c + 1, l = c - 1;
            if (i == spike) { h = 150; l = 60; }
            series->AppendBar(new CChartBar(t + i * 86400LL, c - 0.2, c, h, l, 1000 + (i == spike ? 90000 : 0), 1.0, 0.0, ' ', L' '));
        }
    }
    void Load() {
        page->StartData();
        page->OnSeriesData(0, 0, SERIES_COMPLETE, series.get());
        page->InvalidateChart();
        page->UpdateWindow();
        TestDriver::Pump();
    }
    // The spike's pixel column.
    int SpikeX() const { return static_cast<int>((spike + 1) * page->GetBarSpacing()); }
    // Whether anything but the white ground and the grey grid is drawn in
    // column x between y0 and y1.
    static bool Inked(int x, int y0, int y1) {
        for (int y = y0; y <= y1; ++y) {
            COLORREF c = TestDriver::PixelAt(x, y);
            if (c != RGB(255, 255, 255) && c != RGB(100, 100, 100)) return true;
        }
        return false;
    }
    // The y of a price in the price pane.
    int PriceY(double v, int pane) const {
        double ppu = (pane - 35) / (page->GetPriceMax() - page->GetPriceMin());
        return static_cast<int>(pane - (v - page->GetPriceMin()) * ppu + 0.5);
    }
};

// Two neighbours in one pixel column, a rising bar high above the others and
// a falling one far below: each is drawn in its own colour, the rising one
// red (0x0000FF), the falling one blue (0xFF0000); in the bar style every bar
// is blue.
TEST_F(LongChart, every_bar_of_a_shared_column_is_drawn_in_its_own_colour) {
    int rising = spike - 10, falling = spike - 9;
    int i = 0;
    for (POSITION p = series->GetBarList()->GetHeadPosition(); p; ++i) {
        CChartBar* b = series->GetBarList()->GetNext(p);
        if (i == rising) b->SetOpen(120), b->SetClose(140), b->SetHigh(140), b->SetLow(120);
        if (i == falling) b->SetOpen(85), b->SetClose(65), b->SetHigh(85), b->SetLow(65);
    }
    series->Refold();
    for (int style : {CKvPDAChartPage::STYLE_CANDLE, CKvPDAChartPage::STYLE_BAR}) {
        Select(CKvPDAChartPage::ID_STYLE, style);
        Load();
        double sp = page->GetBarSpacing();
        int x = static_cast<int>((rising + 1) * sp);
        ASSERT_EQ(static_cast<int>((falling + 1) * sp), x);  // one column
        RECT r;
        page->GetClientRect(&r);
        int pane = r.bottom - 20;
        COLORREF up = style == CKvPDAChartPage::STYLE_CANDLE ? 0x0000FF : 0xFF0000;
        EXPECT_EQ(TestDriver::PixelAt(x, PriceY(130, pane)), up) << style;
        EXPECT_EQ(TestDriver::PixelAt(x, PriceY(75, pane)), 0xFF0000u) << style;
        if (style == CKvPDAChartPage::STYLE_CANDLE) TestDriver::SaveScreen("chart_dense_candle_shared_columns");
    }
}

TEST_F(LongChart, every_style_shows_the_extremes_of_a_column_of_merged_bars) {
    for (int style : {CKvPDAChartPage::STYLE_CANDLE, CKvPDAChartPage::STYLE_BAR}) {
        Select(CKvPDAChartPage::ID_STYLE, style);
        Load();
        ASSERT_LT(page->GetBarSpacing(), 1.0);  // many bars a column
        RECT r;
        page->GetClientRect(&r);
        int pane = r.bottom - 20;
        int x = SpikeX();
        // The wick reaches the spike's high and low; the columns far from
        // it stay inside the ordinary range.
        EXPECT_TRUE(Inked(x, PriceY(149, pane), PriceY(148, pane))) << style;
        EXPECT_TRUE(Inked(x, PriceY(62, pane), PriceY(61, pane))) << style;
        EXPECT_FALSE(Inked(x - 20, PriceY(149, pane), PriceY(110, pane))) << style;
        EXPECT_FALSE(Inked(x - 20, PriceY(90, pane), PriceY(61, pane))) << style;
    }
}

TEST_F(LongChart, a_line_and_a_volume_panel_keep_a_lone_spike) {
    // The spike's close far above the rest.
    int i = 0;
    for (POSITION p = series->GetBarList()->GetHeadPosition(); p; ++i) {
        CChartBar* b = series->GetBarList()->GetNext(p);
        if (i == spike) b->SetClose(140);
    }
    series->Refold();
    Select(CKvPDAChartPage::ID_STYLE, CKvPDAChartPage::STYLE_LINE);
    Select(CKvPDAChartPage::ID_PANEL, PANEL_VOLUME);
    Load();
    ASSERT_NE(page->GetPanel(), nullptr);
    RECT r;
    page->GetClientRect(&r);
    int pane = r.bottom * 3 / 5;
    int x = SpikeX();
    EXPECT_TRUE(Inked(x, PriceY(140, pane) - 1, PriceY(140, pane) + 1));
    EXPECT_FALSE(Inked(x - 20, PriceY(130, pane), PriceY(120, pane)));
    // The volume panel: the spike's bar stands full height, its neighbours
    // far lower.
    int bottom = r.bottom - 20;
    int top = pane + 1 + 10;
    int panelX = -1;
    for (int dx = -8; dx <= 8 && panelX < 0; ++dx)
        if (Inked(x + dx, top + 2, top + 8)) panelX = x + dx;
    EXPECT_GE(panelX, 0);
    EXPECT_FALSE(Inked(x - 20, top + 2, (top + bottom) / 2));
}

TEST_F(LongChart, a_live_change_of_the_newest_bar_moves_the_page_and_its_range) {
    Select(CKvPDAChartPage::ID_STYLE, CKvPDAChartPage::STYLE_CANDLE);
    Load();
    double before = page->GetPriceMax();
    CChartBar* last = series->GetLastBar();
    last->SetClose(170);
    last->SetHigh(171);
    series->FoldBar(last);
    page->OnSeriesData(0, 0, SERIES_CHANGED, series.get());
    EXPECT_EQ(page->GetPageSeries()->GetCount(), kBars);
    EXPECT_EQ(page->GetPageSeries()->GetLastBar()->GetClose(), 170);
    EXPECT_GT(page->GetPriceMax(), before);
    EXPECT_GE(page->GetPriceMax(), 171);
    // Back down: the range comes back with it.
    last->SetClose(100);
    last->SetHigh(101);
    page->OnSeriesData(0, 0, SERIES_CHANGED, series.get());
    EXPECT_EQ(page->GetPageSeries()->GetMaxHigh(), 150);
    EXPECT_LT(page->GetPriceMax(), 171);
    // A new bar is appended to the page's copy.
    series->AppendBar(new CChartBar(last->GetTime() + 86400, 100, 100.5, 101, 99, 10, 1, 0, ' ', L' '));
    page->OnSeriesData(0, 0, SERIES_APPENDED, series.get());
    EXPECT_EQ(page->GetPageSeries()->GetCount(), kBars + 1);
    page->UpdateWindow();
    TestDriver::SaveScreen("chart_long_candle");
}

// The live texts as they came, blanks and all, right-aligned in the header
// band: the price ending at the right edge, field 130 two pixels to its
// left, field 129 two pixels further left.
TEST_F(LongChart, live_texts_keep_their_blanks_and_their_two_pixel_gaps) {
    Load();
    TestDriver::RecordDrawnTexts();
    const CString price = L" 101.500", t130 = L"+1.25 ", t129 = L" 1.25% ";
    page->OnFieldUpdate(0, 0, L"0005", 129, 2, price);
    page->OnFieldUpdate(0, 2, L"0005", 130, 2, t130);
    page->OnFieldUpdate(0, 1, L"0005", 129, 2, t129);
    TextLog::Clear();
    page->Invalidate(FALSE);
    page->UpdateWindow();
    TestDriver::Pump();
    auto find = [](const CString& text) {
        for (const DrawnText& d : TextLog::Entries())
            if (d.text == text) return d;
        ADD_FAILURE() << "not drawn: " << text.str().size();
        return DrawnText{};
    };
    DrawnText p = find(price), a = find(t130), b = find(t129);
    RECT r;
    page->GetClientRect(&r);
    EXPECT_EQ(p.rect.right, r.right);
    EXPECT_EQ(p.color, 0xFF0000u);
    EXPECT_EQ(a.rect.right, p.rect.left - 2);
    EXPECT_EQ(b.rect.right, a.rect.left - 2);
    EXPECT_GT(a.rect.Width(), 0);
    EXPECT_EQ(TestDriver::PixelAt(a.rect.left, (a.rect.top + a.rect.bottom) / 2), 0x0000FFu);  // white on red
    EXPECT_EQ(TestDriver::PixelAt(b.rect.left, (b.rect.top + b.rect.bottom) / 2), 0xFF0000u);  // white on blue
    TestDriver::SaveScreen("chart_live_texts");
    TextLog::Clear();
}

}  // namespace
