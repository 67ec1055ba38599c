// Chart page costs on a 10,000-bar series at 240 x 320: a live tick (the
// newest bar changed in place, and a new bar appended) applied to the page
// with an overlay and a lower study shown and the chart repainted; and a
// full repaint of a candle chart.
#include <benchmark/benchmark.h>

#include "chart/ChartSeries.h"
#include "chart/ChartTime.h"
#include "chart/KvPDAChartPage.h"
#include "pages/PageHost.h"
#include "platform/Time.h"
#include "platform/ui/DC.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TestDriver.h"
#include "studies/StudySettings.h"

#include <cstdlib>
#include <memory>

namespace {

constexpr int kBars = 10000;

// A host that keeps every bar of the series on the chart.
class BenchHost : public PageHost {
public:
    BenchHost() { settings.m_nHistNumRec = kBars; }
    int IsConnected() const override { return 0; }
    CStudySettings* GetStudySettings() override { return &settings; }
    int GetHistoryLength() const override { return kBars; }
    CStudySettings settings;
};

// A deterministic daily series of `n` bars around 100.
std::unique_ptr<CChartSeries> MakeSeries(int n) {
    auto s = std::make_unique<CChartSeries>(L"00005", PERIOD_DAY, 0);
    std::int64_t t = ChartFromLocal(1990, 1, 2, 0, 0, 0);
    double price = 100.0;
    unsigned seed = 12345;
    for (int i = 0; i < n; ++i) {
        seed = seed * 1103515245u + 12345u;
        double move = (static_cast<int>((seed >> 16) % 201) - 100) / 100.0;
        double open = price, close = std::max(1.0, price + move);
        double high = std::max(open, close) + 0.3, low = std::min(open, close) - 0.3;
        s->AppendBar(new CChartBar(t + i * 86400LL, open, close, high, low, 1000.0 + (seed >> 20), 1.0e5, 0.0, ' ', L' '));
        price = close;
    }
    s->SetDecimals(3);
    return s;
}

// The chart page in a top-level window, with a loaded series.
struct ChartFixture {
    BenchHost host;
    CWnd parent;
    CKvPDAChartPage* page = nullptr;
    std::unique_ptr<CChartSeries> series;

    ChartFixture(int style, int overlay, int panel) {
        setenv("KVPDA_HEADLESS", "1", 1);
        TestDriver::Reset();
        TextLog::Enable(false);  // the program on a screen keeps no log of its texts
        PageHost::Set(&host);
        parent.CreateEx(0, nullptr, L"bench", WS_POPUP | WS_VISIBLE, 0, 0, 240, 320, nullptr, 0);
        page = new CKvPDAChartPage();
        page->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, RECT{0, 0, 240, 320}, &parent, 1);
        page->OnInitialUpdate();
        Select(CKvPDAChartPage::ID_STYLE, style);
        Select(CKvPDAChartPage::ID_OVERLAY, overlay);
        Select(CKvPDAChartPage::ID_PANEL, panel);
        series = MakeSeries(kBars);
        page->StartData();  // waiting for the series
        page->OnSeriesData(0, 0, SERIES_COMPLETE, series.get());
        Repaint();
    }
    ~ChartFixture() {
        page->DestroyWindow();
        delete page;
        parent.DestroyWindow();
        PageHost::Set(nullptr);
        TestDriver::Reset();
    }
    void Select(int id, int index) {
        page->GetCombo(id)->SetCurSel(index);
        page->SendMessage(WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), 0);
    }
    void Repaint() {
        page->Invalidate(FALSE);
        page->UpdateWindow();
    }
};

// A trade moves the newest bar's close: the page takes it and repaints.
void BM_ChartLiveTickChangeAndRepaint(benchmark::State& state) {
    ChartFixture f(CKvPDAChartPage::STYLE_CANDLE, static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    if (!f.page->GetPageSeries() || f.page->GetPageSeries()->GetCount() != kBars) {
        state.SkipWithError("series not loaded");
        return;
    }
    int i = 0;
    for (auto _ : state) {
        CChartBar* b = f.series->GetLastBar();
        double v = 100.0 + (i++ % 7) * 0.1;
        b->SetClose(v);
        if (v > b->GetHigh()) b->SetHigh(v);
        if (v < b->GetLow()) b->SetLow(v);
        f.series->FoldBar(b);
        f.page->OnSeriesData(0, 0, SERIES_CHANGED, f.series.get());
        f.Repaint();
    }
    state.counters["bars"] = f.page->GetPageSeries()->GetCount();
}
BENCHMARK(BM_ChartLiveTickChangeAndRepaint)
    ->ArgNames({"overlay", "panel"})
    ->Args({OVERLAY_SMA, PANEL_MACD})
    ->Args({OVERLAY_BOLL, PANEL_VOLUME})
    ->Args({OVERLAY_EMA, PANEL_RSI})
    ->Unit(benchmark::kMicrosecond);

// A new period begins: a bar is appended to the series and the page.
void BM_ChartLiveTickAppendAndRepaint(benchmark::State& state) {
    ChartFixture f(CKvPDAChartPage::STYLE_CANDLE, static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    std::int64_t t = f.series->GetLastBar()->GetTime();
    for (auto _ : state) {
        t += 86400;
        f.series->AppendBar(new CChartBar(t, 100.0, 100.2, 100.5, 99.8, 1500.0, 1.0e5, 0.0, ' ', L' '));
        f.page->OnSeriesData(0, 0, SERIES_APPENDED, f.series.get());
        f.Repaint();
    }
    state.counters["bars"] = f.page->GetPageSeries()->GetCount();
}
BENCHMARK(BM_ChartLiveTickAppendAndRepaint)
    ->ArgNames({"overlay", "panel"})
    ->Args({OVERLAY_SMA, PANEL_MACD})
    ->Args({OVERLAY_BOLL, PANEL_VOLUME})
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(2000);

// The whole chart drawn again (after a resize or a zoom), no studies.
void BM_ChartFullRepaint(benchmark::State& state) {
    ChartFixture f(static_cast<int>(state.range(0)), OVERLAY_NONE, PANEL_NONE);
    for (auto _ : state) {
        f.page->InvalidateChart();
        f.page->UpdateWindow();
    }
    state.counters["bars"] = f.page->GetPageSeries()->GetCount();
}
BENCHMARK(BM_ChartFullRepaint)
    ->ArgName("style")
    ->Arg(CKvPDAChartPage::STYLE_CANDLE)
    ->Arg(CKvPDAChartPage::STYLE_BAR)
    ->Arg(CKvPDAChartPage::STYLE_LINE)
    ->Unit(benchmark::kMicrosecond);

}  // namespace
