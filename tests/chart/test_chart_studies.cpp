// The chart page's studies under live ticks: a study that can follow the
// newest bar is kept and updated, one that cannot is made anew, and either
// way the page ends up with exactly the values of studies calculated afresh
// over the same bars. New study parameters, another series and a reload
// make them anew.
#include "ChartPageFixture.h"

#include "chart/ChartSeries.h"
#include "chart/ChartTime.h"
#include "chart/KvPDAChartPage.h"
#include "pages/PageHost.h"
#include "platform/ui/TestDriver.h"
#include "studies/Bollinger.h"
#include "studies/F1Marks.h"
#include "studies/MomentumPanels.h"
#include "studies/MovingAverages.h"
#include "studies/StudyFactory.h"
#include "studies/StudySettings.h"
#include "studies/VolumePanels.h"
#include "tests/studies/StudyIntParams.h"

#include <climits>

#include <memory>
#include <string>

namespace {

constexpr int kBars = 400;

std::unique_ptr<CChartSeries> MakeSeries(const wchar_t* symbol, int n, unsigned seed) {
    auto s = std::make_unique<CChartSeries>(symbol, PERIOD_DAY, 0);
    std::int64_t t = ChartFromLocal(2010, 1, 4, 0, 0, 0);
    double price = 50.0;
    for (int i = 0; i < n; ++i) {
        seed = seed * 1103515245u + 12345u;
        double close = std::max(1.0, price + (static_cast<int>((seed >> 16) % 101) - 50) / 50.0);
        s->AppendBar(new CChartBar(t + i * 86400LL, price, close, std::max(price, close) + 0.2,
                                   std::min(price, close) - 0.2, 1000.0 + (seed >> 22), 2.0e4, 0.0, ' ', L' '));
        price = close;
    }
    s->SetDecimals(3);
    return s;
}

// The page's overlay and panel hold exactly what studies made afresh over
// `bars` with `settings` hold (the overlay: what `kept` holds, when given).
void ExpectFresh(CKvPDAChartPage& page, const CChartBarList* bars, const CStudySettings& settings, const std::string& what,
                 const COverlayStudy* kept = nullptr) {
    COverlayStudy* ov = page.GetOverlay();
    CPanelStudy* pn = page.GetPanel();
    ASSERT_NE(ov, nullptr) << what;
    ASSERT_NE(pn, nullptr) << what;
    auto freshOv = CreateOverlayStudy(ov->GetStudyId(), settings);
    auto freshPn = CreatePanelStudy(pn->GetStudyId(), settings);
    freshOv->Calculate(bars);
    freshPn->Calculate(bars);
    const COverlayStudy* want = kept ? kept : freshOv.get();
    if (auto* a = dynamic_cast<CStudyMovingAverage*>(ov)) {
        auto* b = dynamic_cast<const CStudyMovingAverage*>(want);
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(a->Line(k).period, b->Line(k).period) << what << " line " << k;
            EXPECT_EQ(a->Line(k).values.OldestFirst(), b->Line(k).values.OldestFirst()) << what << " line " << k;
            EXPECT_EQ(a->Line(k).cachedMax, b->Line(k).cachedMax) << what << " line " << k;
            EXPECT_EQ(a->Line(k).cachedMin, b->Line(k).cachedMin) << what << " line " << k;
        }
    }
    if (auto* a = dynamic_cast<CStudyBOLL*>(ov)) {
        auto* b = dynamic_cast<const CStudyBOLL*>(want);
        ASSERT_EQ(a->HasLists(), b->HasLists()) << what;
        EXPECT_EQ(a->Upper().OldestFirst(), b->Upper().OldestFirst()) << what;
        EXPECT_EQ(a->Middle().OldestFirst(), b->Middle().OldestFirst()) << what;
        EXPECT_EQ(a->Lower().OldestFirst(), b->Lower().OldestFirst()) << what;
    }
    if (auto* a = dynamic_cast<CStudyF1*>(ov)) {
        auto* b = dynamic_cast<const CStudyF1*>(want);
        ASSERT_EQ(a->GetCount(), b->GetCount()) << what;
        for (int i = 0; i < a->GetCount(); ++i) {
            EXPECT_EQ(a->Record(i).mark, b->Record(i).mark) << what << " record " << i;
            EXPECT_EQ(a->Record(i).high, b->Record(i).high) << what << " record " << i;
            EXPECT_EQ(a->Record(i).low, b->Record(i).low) << what << " record " << i;
            EXPECT_EQ(a->Record(i).time, b->Record(i).time) << what << " record " << i;
        }
    }
    for (unsigned last : {10u, 100u, static_cast<unsigned>(kBars + 10)}) {
        EXPECT_EQ(ov->GetMax(last, 0), want->GetMax(last, 0)) << what << " last " << last;
        EXPECT_EQ(ov->GetMin(last, 0), want->GetMin(last, 0)) << what << " last " << last;
    }
    if (auto* a = dynamic_cast<CStudyAmount*>(pn)) {
        EXPECT_EQ(a->Values().OldestFirst(), dynamic_cast<CStudyAmount*>(freshPn.get())->Values().OldestFirst()) << what;
    }
    if (auto* a = dynamic_cast<CStudyMACD*>(pn)) {
        auto* b = dynamic_cast<CStudyMACD*>(freshPn.get());
        EXPECT_EQ(a->Dav().OldestFirst(), b->Dav().OldestFirst()) << what;
        EXPECT_EQ(a->Signal().OldestFirst(), b->Signal().OldestFirst()) << what;
        EXPECT_EQ(a->Dif().OldestFirst(), b->Dif().OldestFirst()) << what;
    }
    // What the detail window shows, at the newest bars and further back.
    for (int i : {0, 1, 2, 50, kBars - 1}) {
        auto x = pn->GetValueTexts(i), y = freshPn->GetValueTexts(i);
        ASSERT_EQ(x != nullptr, y != nullptr) << what << " index " << i;
        if (!x) continue;
        ASSERT_EQ(x->size(), y->size()) << what << " index " << i;
        for (std::size_t k = 0; k < x->size(); ++k) {
            EXPECT_EQ((*x)[k].color, (*y)[k].color) << what << " index " << i;
            EXPECT_EQ((*x)[k].text, (*y)[k].text) << what << " index " << i;
        }
    }
}

struct ChartStudies : PageOnHost<CKvPDAChartPage> {
    ChartStudies() { host.settings.m_nHistNumRec = kBars; }
    std::unique_ptr<CChartSeries> series;

    void SetUp() override {
        PageOnHost::SetUp();
        series = MakeSeries(L"0005", kBars, 777);
    }
    void Load(CChartSeries* s) {
        page->StartData();
        page->OnSeriesData(0, 0, SERIES_COMPLETE, s);
    }
    // The newest bar takes a trade at `close` with `volume` traded so far.
    void Change(double close, double volume) {
        CChartBar* b = series->GetLastBar();
        b->SetClose(close);
        if (close > b->GetHigh()) b->SetHigh(close);
        if (close < b->GetLow()) b->SetLow(close);
        b->SetVolume(volume);
        series->FoldBar(b);
        page->OnSeriesData(0, 0, SERIES_CHANGED, series.get());
    }
    // A new period begins with a flat bar at the last close.
    void Append() {
        const CChartBar* n = series->GetLastBar();
        double c = n->GetClose();
        series->AppendBar(new CChartBar(n->GetTime() + 86400, c, c, c, c, n->GetVolume(), n->GetTurnover(), 0.0, ' ', L' '));
        page->OnSeriesData(0, 0, SERIES_APPENDED, series.get());
    }
    // A trade, a new period and a trade in it; then the page is painted.
    void TradesAndPaint() {
        Change(series->GetLastBar()->GetClose() + 0.5, series->GetLastBar()->GetVolume() + 100.0);
        Append();
        Change(series->GetLastBar()->GetClose() - 0.25, 300.0);
        page->UpdateWindow();
        TestDriver::Pump();
    }
};

// BOLL and F1 are brought up to date by their own newest-bar update, which
// leaves the extremes of the last full calculation as they were: they hold
// what a study calculated at the load and updated tick by tick holds.
TEST_F(ChartStudies, live_ticks_leave_the_values_of_a_fresh_calculation) {
    struct Case {
        int overlay, panel;
        bool overlayKept, panelKept;  // whether the study follows the ticks itself
    } cases[] = {
        {OVERLAY_SMA, PANEL_VOLUME, true, true},
        {OVERLAY_SMA, PANEL_MACD, true, true},
        {OVERLAY_EMA, PANEL_TURNOVER, true, true},
        {OVERLAY_WMA, PANEL_MACD, true, true},
        {OVERLAY_BOLL, PANEL_VOLUME, true, true},
        {OVERLAY_F1, PANEL_MACD, true, true},
        {OVERLAY_SAR, PANEL_TURNOVER, true, true},
    };
    for (const Case& c : cases) {
        Select(CKvPDAChartPage::ID_OVERLAY, c.overlay);
        Select(CKvPDAChartPage::ID_PANEL, c.panel);
        Load(series.get());
        std::string what = "overlay " + std::to_string(c.overlay) + " panel " + std::to_string(c.panel);
        ExpectFresh(*page, series->GetBarList(), host.settings, what + " loaded");
        std::unique_ptr<COverlayStudy> kept;
        if (c.overlay == OVERLAY_BOLL || c.overlay == OVERLAY_F1) {
            kept = CreateOverlayStudy(c.overlay, host.settings);
            kept->Calculate(series->GetBarList());
        }
        auto updateKept = [&](int change) {
            if (auto* b = dynamic_cast<CStudyBOLL*>(kept.get())) b->UpdateLast(series->GetBarList(), change);
            if (auto* f = dynamic_cast<CStudyF1*>(kept.get())) f->UpdateLast(series->GetBarList(), change);
        };
        // Trades that raise and lower the newest close past old extremes,
        // new periods, and trades in them.
        const double closes[] = {80.0, 20.0, 49.5, 0.0, 51.0, 0.0, 0.0, 90.0, 1.5, 0.0, 52.25};
        double volume = series->GetLastBar()->GetVolume();
        int step = 0;
        for (double close : closes) {
            COverlayStudy* ov = page->GetOverlay();
            int made = page->GetStudiesMade();
            if (close == 0.0) {
                Append();
                updateKept(0);
                volume = 0.0;
            } else {
                volume += 300.0;
                Change(close, volume);
                updateKept(1);
            }
            std::string at = what + " step " + std::to_string(step++);
            if (c.overlayKept) {
                EXPECT_EQ(page->GetOverlay(), ov) << at;
            }
            EXPECT_EQ(page->GetStudiesMade() - made, (c.overlayKept ? 0 : 1) + (c.panelKept ? 0 : 1)) << at;
            ExpectFresh(*page, series->GetBarList(), host.settings, at, kept.get());
        }
        EXPECT_EQ(page->GetPageSeries()->GetCount(), series->GetCount()) << what;
        // A fresh page for the next case.
        Renew();
    }
}

TEST_F(ChartStudies, a_part_of_a_load_neither_remakes_nor_makes_a_BOLL_or_F1) {
    for (int ov : {OVERLAY_BOLL, OVERLAY_F1}) {
        std::string what = "overlay " + std::to_string(ov);
        Select(CKvPDAChartPage::ID_OVERLAY, ov);
        Load(series.get());
        COverlayStudy* made = page->GetOverlay();
        ASSERT_NE(made, nullptr) << what;
        // Older bars merged in arrive as a part of a load: the study stays,
        // still the one calculated over the complete series.
        auto longer = MakeSeries(L"0005", kBars + 60, 777);
        int count = page->GetStudiesMade();
        page->OnSeriesData(0, 0, SERIES_PARTIAL, longer.get());
        EXPECT_EQ(page->GetOverlay(), made) << what;
        EXPECT_EQ(page->GetStudiesMade(), count) << what;
        auto before = CreateOverlayStudy(ov, host.settings);
        before->Calculate(series->GetBarList());
        if (auto* b = dynamic_cast<CStudyBOLL*>(made)) {
            EXPECT_EQ(b->Upper().OldestFirst(), dynamic_cast<CStudyBOLL*>(before.get())->Upper().OldestFirst()) << what;
        }
        if (auto* f = dynamic_cast<CStudyF1*>(made)) { EXPECT_EQ(f->GetCount(), kBars) << what; }
        EXPECT_EQ(made->GetMax(kBars + 100, 0), before->GetMax(kBars + 100, 0)) << what;
        // A new load drops it; a part of that load makes none, the complete
        // series does.
        page->StartData();
        EXPECT_EQ(page->GetOverlay(), nullptr) << what;
        page->OnSeriesData(0, 0, SERIES_PARTIAL, longer.get());
        EXPECT_EQ(page->GetOverlay(), nullptr) << what;
        page->OnSeriesData(0, 0, SERIES_COMPLETE, longer.get());
        ASSERT_NE(page->GetOverlay(), nullptr) << what;
        EXPECT_EQ(page->GetOverlay()->GetStudyId(), ov) << what;
        Renew();
    }
}

TEST_F(ChartStudies, a_study_that_cannot_follow_a_tick_is_made_anew) {
    // Ten bars: the first average (over 10 closes) has no value yet, and a
    // newest bar that gives it its first is left to a full calculation.
    series = MakeSeries(L"0005", 10, 99);
    Select(CKvPDAChartPage::ID_OVERLAY, OVERLAY_SMA);
    Select(CKvPDAChartPage::ID_PANEL, PANEL_VOLUME);
    Load(series.get());
    ASSERT_TRUE(dynamic_cast<CStudyMovingAverage*>(page->GetOverlay())->Line(0).values.IsEmpty());
    int made = page->GetStudiesMade();
    CPanelStudy* panel = page->GetPanel();
    Append();
    EXPECT_EQ(page->GetStudiesMade() - made, 1);  // the overlay only
    EXPECT_EQ(page->GetPanel(), panel);
    EXPECT_FALSE(dynamic_cast<CStudyMovingAverage*>(page->GetOverlay())->Line(0).values.IsEmpty());
    ExpectFresh(*page, series->GetBarList(), host.settings, "first value");
    // With its value in place the next tick is followed again.
    made = page->GetStudiesMade();
    Change(52.0, 700.0);
    EXPECT_EQ(page->GetStudiesMade(), made);
    ExpectFresh(*page, series->GetBarList(), host.settings, "followed");
}

TEST_F(ChartStudies, new_study_parameters_are_taken_at_the_restart_that_follows_them) {
    Select(CKvPDAChartPage::ID_OVERLAY, OVERLAY_SMA);
    Select(CKvPDAChartPage::ID_PANEL, PANEL_VOLUME);
    Load(series.get());
    Change(60.0, 5000.0);
    int made = page->GetStudiesMade();
    Change(60.5, 5050.0);
    EXPECT_EQ(page->GetStudiesMade(), made);  // followed, not made anew
    ASSERT_EQ(dynamic_cast<CStudyMovingAverage*>(page->GetOverlay())->Line(0).period, 10);
    // The parameter dialog's OK: the settings block changes, then the
    // application stops and starts the page's data. The first event after
    // it may well be a live tick of the same series.
    host.settings.m_nSMANumRec[0] = 5;
    host.settings.m_nSMANumRec[1] = 20;
    page->StopData();
    page->StartData();
    made = page->GetStudiesMade();
    Change(61.0, 5100.0);
    EXPECT_EQ(page->GetStudiesMade() - made, 2);
    EXPECT_EQ(dynamic_cast<CStudyMovingAverage*>(page->GetOverlay())->Line(0).period, 5);
    ExpectFresh(*page, series->GetBarList(), host.settings, "live tick after the restart");
    // And the reply that completes the restart.
    page->OnSeriesData(0, 0, SERIES_COMPLETE, series.get());
    ExpectFresh(*page, series->GetBarList(), host.settings, "after the reply");
    // From then on the ticks are followed again.
    made = page->GetStudiesMade();
    Append();
    Change(62.0, 100.0);
    EXPECT_EQ(page->GetStudiesMade(), made);
    ExpectFresh(*page, series->GetBarList(), host.settings, "ticks after the restart");
}

TEST_F(ChartStudies, another_series_a_reload_or_a_changed_study_makes_the_studies_anew) {
    Select(CKvPDAChartPage::ID_OVERLAY, OVERLAY_SMA);
    Select(CKvPDAChartPage::ID_PANEL, PANEL_VOLUME);
    Load(series.get());

    // Older bars merged in at the oldest end arrive as a partial reply.
    auto longer = MakeSeries(L"0005", kBars + 60, 777);
    series = std::move(longer);
    int made = page->GetStudiesMade();
    page->OnSeriesData(0, 0, SERIES_PARTIAL, series.get());
    EXPECT_EQ(page->GetStudiesMade() - made, 2);
    ExpectFresh(*page, series->GetBarList(), host.settings, "older bars merged");

    // A live event of a series the studies were not made over (another
    // symbol's series that took the same watcher) is calculated afresh.
    auto other = MakeSeries(L"0011", kBars, 4242);
    other->AppendBar(new CChartBar(other->GetLastBar()->GetTime() + 86400, 10, 10, 10, 10, 1, 1, 0, ' ', L' '));
    made = page->GetStudiesMade();
    page->OnSeriesData(0, 0, SERIES_APPENDED, other.get());
    EXPECT_EQ(page->GetStudiesMade() - made, 2);
    ExpectFresh(*page, other->GetBarList(), host.settings, "another series");

    // Another panel study chosen: made anew at the next event, even a tick.
    page->OnSeriesData(0, 0, SERIES_COMPLETE, series.get());
    Select(CKvPDAChartPage::ID_PANEL, PANEL_TURNOVER);
    Change(55.0, 9000.0);
    ASSERT_NE(page->GetPanel(), nullptr);
    EXPECT_EQ(page->GetPanel()->GetStudyId(), PANEL_TURNOVER);
    ExpectFresh(*page, series->GetBarList(), host.settings, "panel changed");
    // No panel: none is kept.
    Select(CKvPDAChartPage::ID_PANEL, PANEL_NONE);
    Change(56.0, 9100.0);
    EXPECT_EQ(page->GetPanel(), nullptr);
}

// Every study period and the history length stored as the same value, any
// int: every study is drawn on the page (legends with the periods as
// stored), follows live bars and trades, and the page keeps working after
// a turn of the screen, which leaves its last index at the history length
// until the data comes again, and after a zoom out.
TEST_F(ChartStudies, any_stored_period_is_drawn_and_followed_live) {
    for (int v : {INT_MIN, -1, 0, 1, 700000000, INT_MAX}) {
        const std::string what = "every period " + std::to_string(v);
        SetEveryStudyInt(host.settings, v);
        host.settings.m_nHistNumRec = v;
        host.connected = 1;
        page->ShowPage();
        for (int k = 1; k < PANEL_STUDY_COUNT; ++k) {
            int overlay = 1 + (k - 1) % (OVERLAY_COUNT - 1);
            const std::string at = what + " overlay " + std::to_string(overlay) + " panel " + std::to_string(k);
            Select(CKvPDAChartPage::ID_OVERLAY, overlay);
            Select(CKvPDAChartPage::ID_PANEL, k);
            page->StartData();
            page->MoveWindow(0, 0, k % 2 ? 320 : 240, k % 2 ? 240 : 320);
            page->OnSeriesData(0, 0, SERIES_COMPLETE, series.get());
            ASSERT_NE(page->GetOverlay(), nullptr) << at;
            ASSERT_NE(page->GetPanel(), nullptr) << at;
            TradesAndPaint();
            // At least the history length's bars stay in view, the newest included.
            EXPECT_GE(page->GetLastIndex(), page->GetFirstIndex()) << at;
            EXPECT_GE(page->GetPageSeries()->GetCount(), std::min(std::max(1, v), series->GetCount())) << at;
            EXPECT_EQ(page->GetPageSeries()->GetLastBar()->GetTime(), series->GetLastBar()->GetTime()) << at;
            // A zoom by dragging near the newest bars, from where the history
            // length put the last index, then "-".
            page->SendMessage(WM_COMMAND, MAKEWPARAM(CKvPDAChartPage::ID_PLUS, BN_CLICKED), 0);
            page->SendMessage(WM_LBUTTONDOWN, 0, MAKELPARAM(5, 100));
            page->SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(70, 100));
            page->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(70, 100));
            page->OnSeriesData(0, 0, SERIES_COMPLETE, series.get());
            page->SendMessage(WM_COMMAND, MAKEWPARAM(CKvPDAChartPage::ID_MINUS, BN_CLICKED), 0);
            page->OnSeriesData(0, 0, SERIES_COMPLETE, series.get());
            Append();
            page->UpdateWindow();
            TestDriver::Pump();
            EXPECT_GE(page->GetLastIndex(), 0) << at;
        }
        // BOLL over MACD, to look at.
        Select(CKvPDAChartPage::ID_OVERLAY, OVERLAY_BOLL);
        Select(CKvPDAChartPage::ID_PANEL, PANEL_MACD);
        page->StartData();
        page->OnSeriesData(0, 0, SERIES_COMPLETE, series.get());
        page->UpdateWindow();
        TestDriver::Pump();
        TestDriver::SaveScreen(("chart_any_period_" + std::to_string(v)).c_str());
        series = MakeSeries(L"0005", kBars, 777);
        Renew();
    }
}

// The band width of BOLL and the SAR's two factors stored as any number:
// each overlay is drawn over the price pane (whose range takes the finite
// extremes only) and follows live bars and trades.
TEST_F(ChartStudies, any_stored_factor_is_drawn_and_followed_live) {
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        const char* name;
        double value;
    } factors[] = {{"0", 0.0}, {"-0.5", -0.5}, {"1e300", 1e300}, {"inf", inf}, {"-inf", -inf}, {"nan", std::nan("")}};
    for (const auto& f : factors) {
        host.settings.m_dBOLLWarp = f.value;
        host.settings.m_dSARAccelerationCap = f.value;   // under "Step"
        host.settings.m_dSARAccelerationStep = f.value;  // under "Max"
        for (int overlay : {OVERLAY_BOLL, OVERLAY_SAR}) {
            const std::string at = std::string("factor ") + f.name + " overlay " + std::to_string(overlay);
            Select(CKvPDAChartPage::ID_OVERLAY, overlay);
            Select(CKvPDAChartPage::ID_PANEL, PANEL_VOLUME);
            Load(series.get());
            ASSERT_NE(page->GetOverlay(), nullptr) << at;
            TradesAndPaint();
            EXPECT_EQ(page->GetPageSeries()->GetCount(), series->GetCount()) << at;
            TestDriver::SaveScreen((std::string("chart_any_factor_") + f.name + "_" + std::to_string(overlay)).c_str());
        }
        series = MakeSeries(L"0005", kBars, 777);
        Renew();
    }
}

}  // namespace
