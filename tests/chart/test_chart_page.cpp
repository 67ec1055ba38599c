// The chart page over a series handed to it directly: the list of bars
// (newest first, live bars inserted at the top, from an empty list and from
// a list of one row), BOLL and F1 after a resize, the zoomed view under live
// bars, and the list's own fill.
#include "ChartPageFixture.h"

#include "chart/ChartSeries.h"
#include "chart/ChartTime.h"
#include "chart/KvPDAChartPage.h"
#include "pages/DataList.h"
#include "pages/PageHost.h"
#include "platform/ui/TestDriver.h"
#include "studies/Bollinger.h"
#include "studies/F1Marks.h"
#include "studies/StudyFactory.h"
#include "studies/StudySettings.h"

#include <memory>
#include <string>

namespace {

// n bars of a period type, 61 seconds apart, closes from 20 up (the live
// bars of the tests close below 10, in the list's other price format).
std::unique_ptr<CChartSeries> MakeBars(int type, int n) {
    auto s = std::make_unique<CChartSeries>(L"0005", type, 0);
    for (int i = 0; i < n; ++i) s->AppendBar(new CChartBar(ChartFromLocal(2026, 3, 2, 9, 30, 0) + i * 61LL, 20, 20 + i, 21 + i, 19,
                                                           1000 + i, 5000 + i, 7 + i, ' ', L'B'));
    return s;
}

struct ChartPageTest : PageOnHost<CKvPDAChartPage> {
    ChartPageTest() { host.settings.m_nHistNumRec = 300; }
    void Load(CChartSeries* s) {
        page->StartData();
        page->OnSeriesData(0, 0, SERIES_COMPLETE, s);
    }
    static void Append(CChartSeries* s, double close, CKvPDAChartPage* page) {
        const CChartBar* n = s->GetLastBar();
        std::int64_t t = n ? n->GetTime() + 61 : ChartFromLocal(2026, 3, 2, 9, 30, 0);
        s->AppendBar(new CChartBar(t, close, close, close, close, 50, 60, 70, ' ', L'A'));
        page->OnSeriesData(0, 0, SERIES_APPENDED, s);
    }
};

// The time and close texts of a bar as the list shows them for a period type.
void RowTexts(const CChartBar& b, int type, CString& time, CString& close) {
    ChartLocalTime f = ChartLocalFields(b.GetTime());
    if (type <= 2) time.Format(L"%02d:%02d:%02d %02d/%02d", f.hour, f.minute, f.second, f.month, f.day);
    else if (type >= 8 && type <= 11) time.Format(L"%d/%02d/%02d", f.year, f.month, f.day);
    else time.Format(L"%02d:%02d %d/%02d/%02d", f.hour, f.minute, f.year, f.month, f.day);
    close.Format(b.GetClose() >= 10 ? L"%.02f" : L"%.04f", b.GetClose());
}

// Every row holds the bar of its place from the newest, the top row marked.
void ExpectNewestFirst(CDataList* list, CChartSeries* s, const std::string& what) {
    ASSERT_EQ(list->GetRowCount(), s->GetCount()) << what;
    int type = s->GetPeriodType();
    int closeColumn = type <= 2 ? 1 : 4;
    int row = 0;
    for (POSITION p = s->GetBarList()->GetTailPosition(); p; ++row) {
        CString time, close;
        RowTexts(*s->GetBarList()->GetPrev(p), type, time, close);
        EXPECT_TRUE(list->GetCell(0, row)->GetText() == time) << what << " row " << row;
        EXPECT_TRUE(list->GetCell(closeColumn, row)->GetText() == close) << what << " row " << row;
        for (int c = 0; c < list->GetColumnCount(); ++c)
            EXPECT_EQ(list->GetCell(c, row)->GetBackColor(), row == 0 ? 0x0000FFu : 0x00FF00u) << what << " row " << row;
    }
}

TEST_F(ChartPageTest, the_bar_list_is_newest_first_and_live_bars_come_in_at_the_top) {
    for (int type : {PERIOD_TRADES, PERIOD_TICK, PERIOD_MINUTE, PERIOD_DAY}) {
        for (int start : {0, 1, 4}) {
            std::string what = "type " + std::to_string(type) + " from " + std::to_string(start) + " rows";
            auto s = MakeBars(type, start);
            Load(s.get());
            CDataList* list = page->GetDataList();
            ASSERT_NE(list, nullptr) << what;
            // Time and close (or time, open, high, low, close), then volume,
            // turnover and open interest when the series had bars.
            EXPECT_EQ(list->GetColumnCount(), (type <= 2 ? 2 : 5) + (start > 0 ? 3 : 0)) << what;
            ExpectNewestFirst(list, s.get(), what + " built");
            // Live bars: each a row of its own at the top, nothing overwritten.
            for (int k = 0; k < 3; ++k) {
                Append(s.get(), 9.5 + k, page.get());
                ExpectNewestFirst(list, s.get(), what + " after live bar " + std::to_string(k));
            }
            // The newest bar changed in place: the top row follows.
            s->GetLastBar()->SetClose(33.25);
            page->OnSeriesData(0, 0, SERIES_CHANGED, s.get());
            ExpectNewestFirst(list, s.get(), what + " after a change");
            EXPECT_TRUE(list->GetCell(type <= 2 ? 1 : 4, 0)->GetText() == L"33.25") << what;
            Renew();
        }
    }
}

// The first answer was empty, so the load ends by the busy countdown, not
// by a complete series; the trades the refresh brings later complete the
// series while nobody waits. That delivery makes the list (by the words
// "built on the complete delivery while waiting" there would be no list all
// day): every trade from the first, newest first, and live trades on top.
TEST_F(ChartPageTest, a_list_whose_first_answer_was_empty_shows_the_bars_that_come_after_the_wait) {
    for (int type : {PERIOD_TRADES, PERIOD_MINUTE}) {
        std::string what = "type " + std::to_string(type);
        Select(CKvPDAChartPage::ID_STYLE, CKvPDAChartPage::STYLE_LIST);
        page->StartData();
        ASSERT_TRUE(page->IsWaiting()) << what;
        for (int k = 0; k < 5; ++k) page->OnSecondTick();
        ASSERT_FALSE(page->IsWaiting()) << what;
        EXPECT_EQ(page->GetDataList(), nullptr) << what;
        auto s = MakeBars(type, 3);
        page->OnSeriesData(0, 0, SERIES_COMPLETE, s.get());
        CDataList* list = page->GetDataList();
        ASSERT_NE(list, nullptr) << what;
        EXPECT_TRUE(list->IsWindowVisible()) << what;
        ExpectNewestFirst(list, s.get(), what + " after the wait");
        ASSERT_NE(page->GetPageSeries(), nullptr);
        EXPECT_EQ(page->GetPageSeries()->GetCount(), 3) << what;
        for (int k = 0; k < 2; ++k) {
            Append(s.get(), 9.5 + k, page.get());
            ExpectNewestFirst(list, s.get(), what + " live " + std::to_string(k));
        }
        // A second complete delivery to a page that has its list (another
        // page joining, a study chosen) leaves the list as it is.
        page->OnSeriesData(0, 0, SERIES_COMPLETE, s.get());
        EXPECT_EQ(page->GetDataList(), list) << what;
        ExpectNewestFirst(list, s.get(), what + " again");
        Renew();
    }
}

// The list's own fill pairs the bars from the newest with the rows from the
// top until either ends.
TEST(DataListFill, newest_bar_in_the_first_row_until_bars_or_rows_run_out) {
    TestDriver::Reset();
    CWnd parent;
    ASSERT_TRUE(parent.CreateEx(0, nullptr, L"list", WS_POPUP | WS_VISIBLE, 0, 0, 240, 320, nullptr, 0));
    struct Case { int bars, rows; } cases[] = {{5, 3}, {2, 4}, {0, 2}, {3, 3}};
    for (const Case& c : cases) {
        CDataList list;
        ASSERT_TRUE(list.Create(nullptr, L"DataList", WS_CHILD, CRect(0, 20, 240, 300), &parent, 11, nullptr, 0));
        list.InsertColumns(0, 5, 0x000000, 0xFFFFFF, nullptr);
        list.InsertRows(0, c.rows, 0x000000, 0x00FF00, nullptr);
        auto s = MakeBars(PERIOD_TRADES, c.bars);
        list.FillFromBars(s->GetBarList(), 2, -1, 4);
        std::vector<const CChartBar*> newestFirst;
        for (POSITION p = s->GetBarList()->GetTailPosition(); p;) newestFirst.push_back(s->GetBarList()->GetPrev(p));
        for (int r = 0; r < c.rows; ++r) {
            std::string what = std::to_string(c.bars) + " bars, row " + std::to_string(r);
            if (r >= c.bars) {
                EXPECT_TRUE(list.GetCell(0, r)->GetText().IsEmpty()) << what;  // a row without a bar is left alone
                continue;
            }
            CString want[5];
            CDataList::FormatRow(*newestFirst[static_cast<std::size_t>(r)], 2, -1, 4, want);
            for (int k = 0; k < 5; ++k) EXPECT_TRUE(list.GetCell(k, r)->GetText() == want[k]) << what << " column " << k;
            EXPECT_TRUE(list.GetCell(3, r)->GetText().IsEmpty()) << what;  // turnover -1: empty
        }
        list.DestroyWindow();
    }
    parent.DestroyWindow();
    TestDriver::Reset();
}

// A resize asks for the series again and leaves its flag set when the page
// holds the whole range; BOLL or F1 chosen after it are still made, and a
// kept one still follows the live bars.
TEST_F(ChartPageTest, BOLL_and_F1_after_a_resize) {
    host.connected = 1;
    auto s = MakeBars(PERIOD_DAY, 120);
    Select(CKvPDAChartPage::ID_OVERLAY, OVERLAY_BOLL);
    page->ShowPage();
    page->OnSeriesData(0, 0, SERIES_COMPLETE, s.get());
    COverlayStudy* boll = page->GetOverlay();
    ASSERT_NE(boll, nullptr);
    // A turn of the screen: the page is moved to a landscape rectangle; the
    // series comes again and the BOLL made over it stays.
    page->MoveWindow(0, 0, 320, 240);
    page->OnSeriesData(0, 0, SERIES_COMPLETE, s.get());
    EXPECT_EQ(page->GetOverlay(), boll);
    // A live bar: the BOLL follows it with its own newest-bar update.
    auto kept = std::make_unique<CStudyBOLL>(host.settings);
    kept->Calculate(s->GetBarList());
    std::size_t before = kept->Upper().OldestFirst().size();
    Append(s.get(), 140.0, page.get());
    kept->UpdateLast(s->GetBarList(), 0);
    ASSERT_EQ(page->GetOverlay(), boll);
    EXPECT_EQ(kept->Upper().OldestFirst().size(), before + 1);
    EXPECT_EQ(dynamic_cast<CStudyBOLL*>(boll)->Upper().OldestFirst(), kept->Upper().OldestFirst());
    // F1, then BOLL again, chosen after the resize: each made by the series
    // that answers the choice.
    for (int ov : {OVERLAY_F1, OVERLAY_BOLL}) {
        Select(CKvPDAChartPage::ID_OVERLAY, ov);
        EXPECT_EQ(page->GetOverlay(), nullptr);
        page->OnSeriesData(0, 0, SERIES_COMPLETE, s.get());
        ASSERT_NE(page->GetOverlay(), nullptr) << ov;
        EXPECT_EQ(page->GetOverlay()->GetStudyId(), ov);
    }
    // And once more after a second resize.
    page->MoveWindow(0, 0, 240, 320);
    page->OnSeriesData(0, 0, SERIES_COMPLETE, s.get());
    Select(CKvPDAChartPage::ID_OVERLAY, OVERLAY_F1);
    page->OnSeriesData(0, 0, SERIES_COMPLETE, s.get());
    ASSERT_NE(page->GetOverlay(), nullptr);
    EXPECT_EQ(page->GetOverlay()->GetStudyId(), OVERLAY_F1);
    EXPECT_EQ(dynamic_cast<CStudyF1*>(page->GetOverlay())->GetCount(), s->GetCount());
}

// Zoomed, a live bar moves the visible range with it: the page keeps
// showing the same bars, and the studies (over the whole series, indexed
// from the newest bar) stay lined up with them. Left where they were, the
// indices would point one bar further back at every new bar.
TEST_F(ChartPageTest, a_live_bar_while_zoomed_moves_the_range_with_it) {
    auto s = MakeBars(PERIOD_DAY, 200);
    Load(s.get());
    page->UpdateWindow();
    TestDriver::Pump();
    ASSERT_GT(page->GetBarSpacing(), 0.0);
    RECT r;
    page->GetClientRect(&r);
    page->SendMessage(WM_COMMAND, MAKEWPARAM(CKvPDAChartPage::ID_PLUS, BN_CLICKED), 0);
    page->SendMessage(WM_LBUTTONDOWN, 0, MAKELPARAM(r.right / 4, r.bottom / 3));
    page->SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(r.right / 2, r.bottom / 3));
    page->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(r.right / 2, r.bottom / 3));
    page->OnSeriesData(0, 0, SERIES_COMPLETE, s.get());  // the answer to the zoom
    int first = page->GetFirstIndex(), last = page->GetLastIndex();
    ASSERT_GT(first, 0);
    ASSERT_LT(last, 199);
    auto barAt = [&](int fromNewest) {
        POSITION p = s->GetBarList()->GetTailPosition();
        const CChartBar* b = nullptr;
        for (int i = 0; i <= fromNewest && p; ++i) b = s->GetBarList()->GetPrev(p);
        return b;
    };
    const std::int64_t shownNewest = page->GetPageSeries()->GetLastBar()->GetTime();
    ASSERT_EQ(barAt(first)->GetTime(), shownNewest);
    for (int k = 0; k < 3; ++k) {
        Append(s.get(), 50.0 + k, page.get());
        EXPECT_EQ(page->GetFirstIndex(), first + k + 1);
        EXPECT_EQ(page->GetLastIndex(), last + k + 1);
        EXPECT_EQ(page->GetPageSeries()->GetLastBar()->GetTime(), shownNewest);
        EXPECT_EQ(barAt(page->GetFirstIndex())->GetTime(), shownNewest);
    }
}

// Trades and yearly bars carry only their close (open, high and low are 0).
// Drawn as bars or candles they stand at their close: taken as 0, every bar
// would reach down out of the price pane through the time axis.
TEST_F(ChartPageTest, bars_with_only_a_close_stay_inside_the_price_pane) {
    for (int type : {PERIOD_TRADES, PERIOD_YEAR}) {
        for (int style : {CKvPDAChartPage::STYLE_BAR, CKvPDAChartPage::STYLE_CANDLE}) {
            auto s = std::make_unique<CChartSeries>(L"0005", type, 0);
            for (int i = 0; i < 40; ++i)
                s->AppendBar(new CChartBar(ChartFromLocal(1990 + i, 1, 1, 0, 0, 0), 0, 20 + (i % 7), 0, 0, 100, 0, 0, ' ', L' '));
            Select(CKvPDAChartPage::ID_STYLE, style);
            Load(s.get());
            page->InvalidateChart();
            page->UpdateWindow();
            TestDriver::Pump();
            RECT r;
            page->GetClientRect(&r);
            int pane = r.bottom - 20, inked = 0, below = 0;
            for (int y = 36; y < r.bottom; ++y)
                for (int x = 0; x < r.right - 35; ++x) {
                    COLORREF c = TestDriver::PixelAt(x, y);
                    if (c != 0xFF0000 && c != 0x0000FF) continue;
                    ++inked;
                    below += y > pane + 1;
                }
            EXPECT_GT(inked, 0) << type << " " << style;
            EXPECT_EQ(below, 0) << type << " " << style;
            Renew();
        }
    }
}

}  // namespace
