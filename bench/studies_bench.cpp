// Studies over a 10,000-bar series: the full computation of every study, one
// live tick (the newest bar changes) brought into every study, and, as the
// floor, a plain loop over the same 10,000 closes read from the bar list.
// Each full computation is counted per output line ("lines").
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "studies/ChartBar.h"
#include "studies/Study.h"
#include "studies/StudyFactory.h"
#include "studies/StudySettings.h"

namespace {

// Serves as both the series length and the settings' history record count, so every study works
// over the whole series.
constexpr int kBars = 10000;

// Built once: `owned` keeps each bar alive while `list` holds only raw pointers to them, so
// `owned` must outlive any use of `list`. Each bar is given the previous close and its own close,
// plus a high 0.8 above and a low 0.6 below the pair; at i = 0 both are 50, giving 50.8 and 49.4.
struct Series {
    std::vector<std::unique_ptr<CChartBar>> owned;
    CChartBarList list;
    Series() {
        double prev = 50;
        for (int i = 0; i < kBars; ++i) {
            double c = 50 + 10 * std::sin(i / 5.0) + 3 * std::sin(i * 1.7) + 0.01 * (i % 97);
            double hi = (c > prev ? c : prev) + 0.8, lo = (c < prev ? c : prev) - 0.6;
            // Precedence makes `1000 + i * 37 % 500` equal to 1000 + ((i * 37) % 500), which stays
            // within 1000 to 1499; at i = 20 it is 1000 + 240 = 1240.
            owned.push_back(std::make_unique<CChartBar>(1000 + i * 60LL, prev, c, hi, lo, 1000 + i * 37 % 500,
                                                        50000 + i * 911 % 20000, 300 + i));
            list.AddTail(owned.back().get());
            prev = c;
        }
    }
    CChartBar* Newest() { return owned.back().get(); }
};

// A function-local static, so the series is built on the first call and shared by every benchmark
// here; BM_StudyLiveTick changes the newest bar and puts it back afterwards.
Series& Bars() {
    static Series s;
    return s;
}

const CStudySettings& Settings() {
    static CStudySettings s = [] {
        CStudySettings t;
        t.m_nHistNumRec = kBars;
        return t;
    }();
    return s;
}

// Keeps only the low byte of each wide character, which is enough for a benchmark label.
std::string Narrow(const wchar_t* w) {
    std::string s;
    for (; *w; ++w) s += static_cast<char>(*w);
    return s;
}

// Pairs a study id with the number of output lines it produces, reported as the "lines" counter.
struct Lines {
    int id;
    int lines;
};
// Twenty entries, matching DenseRange(0, 19) here and live-tick picks 1 to 20.
const Lines kPanelLines[] = {{PANEL_VOLUME, 1}, {PANEL_TURNOVER, 1}, {PANEL_OPEN_INTEREST, 1}, {PANEL_RSI, 2},
                             {PANEL_RSI_SMA, 2}, {PANEL_RSI_EMA, 2}, {PANEL_MACD, 3},         {PANEL_KDL, 2},
                             {PANEL_SKDL, 2},    {PANEL_SKDL2, 2},   {PANEL_SMI, 1},          {PANEL_WILL, 1},
                             {PANEL_DMI, 3},     {PANEL_ARBR, 2},    {PANEL_PSY, 1},          {PANEL_BWAC, 1},
                             {PANEL_BWAO, 1},    {PANEL_BWAG, 3},    {PANEL_TRIX, 2},         {PANEL_OSC, 1}};
// Six entries, matching DenseRange(0, 5) and the `% 6` pairing in BM_StudyLiveTick.
const Lines kOverlayLines[] = {{OVERLAY_SMA, 3},  {OVERLAY_WMA, 3}, {OVERLAY_EMA, 3},
                               {OVERLAY_BOLL, 3}, {OVERLAY_SAR, 1}, {OVERLAY_F1, 1}};

void BM_StudiesFloor_CloseLoop(benchmark::State& state) {
    const CChartBarList& list = Bars().list;
    for (auto _ : state) {
        double sum = 0.0;
        for (POSITION pos = list.GetHeadPosition(); pos;) sum += list.GetNext(pos)->GetClose();
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_StudiesFloor_CloseLoop);

void BM_StudyFull_Panel(benchmark::State& state) {
    const Lines& l = kPanelLines[state.range(0)];
    state.SetLabel(Narrow(kPanelStudyNames[l.id]));
    for (auto _ : state) {
        // The study is created inside the timed loop, so its construction is counted along with
        // Calculate.
        auto study = CreatePanelStudy(l.id, Settings());
        study->Calculate(&Bars().list);
        benchmark::DoNotOptimize(study.get());
    }
    state.counters["lines"] = l.lines;
}
BENCHMARK(BM_StudyFull_Panel)->DenseRange(0, 19);

void BM_StudyFull_Overlay(benchmark::State& state) {
    const Lines& l = kOverlayLines[state.range(0)];
    state.SetLabel(Narrow(kOverlayNames[l.id]));
    for (auto _ : state) {
        auto study = CreateOverlayStudy(l.id, Settings());
        study->Calculate(&Bars().list);
        benchmark::DoNotOptimize(study.get());
    }
    state.counters["lines"] = l.lines;
}
BENCHMARK(BM_StudyFull_Overlay)->DenseRange(0, 5);

// One trade changes the newest bar; every study shown brings itself up to
// date. Range 0 times every study at once (the worst case); the chart shows
// one overlay and one panel, which the other ranges pair up.
struct Shown {
    std::vector<std::unique_ptr<CPanelStudy>> panels;
    std::vector<std::unique_ptr<COverlayStudy>> overlays;
};

// When UpdateNewest returns false, the study is replaced by a fresh one and fully recalculated, so
// that fallback cost is counted in the timed tick.
void Tick(Shown& shown, double& price) {
    CChartBar* newest = Bars().Newest();
    // The price climbs by 0.01 a tick and wraps to 45 once it passes 60, for example 60.005
    // becomes 60.015, and the next tick goes to 45; the high and low are then widened to include
    // it.
    price = price > 60 ? 45 : price + 0.01;
    newest->SetClose(price);
    if (price > newest->GetHigh()) newest->SetHigh(price);
    if (price < newest->GetLow()) newest->SetLow(price);
    newest->SetVolume(newest->GetVolume() + 100);
    for (auto& p : shown.panels)
        if (!p->UpdateNewest(&Bars().list, kUpdateChanged)) {
            p = CreatePanelStudy(p->GetStudyId(), Settings());
            p->Calculate(&Bars().list);
        }
    for (auto& o : shown.overlays)
        if (!o->UpdateNewest(&Bars().list, kUpdateChanged)) {
            o = CreateOverlayStudy(o->GetStudyId(), Settings());
            o->Calculate(&Bars().list);
        }
}

// Pick 0 shows all 26 studies. Pick k pairs panel k - 1 with overlay (k - 1) % 6, so pick 8 shows
// PANEL_KDL with OVERLAY_WMA.
void BM_StudyLiveTick(benchmark::State& state) {
    Shown shown;
    int pick = static_cast<int>(state.range(0));
    if (pick == 0) {
        for (const Lines& l : kPanelLines) shown.panels.push_back(CreatePanelStudy(l.id, Settings()));
        for (const Lines& l : kOverlayLines) shown.overlays.push_back(CreateOverlayStudy(l.id, Settings()));
        state.SetLabel("every study");
    } else {
        // Pair panel (pick - 1) with overlay (pick - 1) mod 6.
        const Lines& p = kPanelLines[pick - 1];
        const Lines& o = kOverlayLines[(pick - 1) % 6];
        shown.panels.push_back(CreatePanelStudy(p.id, Settings()));
        shown.overlays.push_back(CreateOverlayStudy(o.id, Settings()));
        state.SetLabel(Narrow(kPanelStudyNames[p.id]) + "+" + Narrow(kOverlayNames[o.id]));
    }
    // Full results exist before timing starts, so each tick only brings them up to date.
    for (auto& p : shown.panels) p->Calculate(&Bars().list);
    for (auto& o : shown.overlays) o->Calculate(&Bars().list);
    // The newest bar is restored afterwards because the series is shared with the benchmarks that
    // run later.
    CChartBar saved = *Bars().Newest();
    double price = saved.GetClose();
    for (auto _ : state) Tick(shown, price);
    *Bars().Newest() = saved;
}
BENCHMARK(BM_StudyLiveTick)->DenseRange(0, 20);

}  // namespace
