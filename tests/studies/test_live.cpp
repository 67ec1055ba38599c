// Live updates: a study brought up to date with UpdateNewest after each
// trade (the newest bar changed) and each new bar equals a study calculated
// afresh over the same bars, value for value, over a random series.
#include "studies/StudyFactory.h"
#include "StudyTestBars.h"
#include "StudyValueLists.h"

#include <gtest/gtest.h>

#include <random>

namespace {

struct LiveCase {
    bool overlay;
    int id;
    bool updates;  // brings itself up to date (false: the caller recalculates)
    int start = 25;  // bars before the first live update
};

// Studies with a long warm-up start on more bars, so they update from the first tick.
const LiveCase kLiveCases[] = {
    {true, OVERLAY_SMA, true},   {true, OVERLAY_WMA, true},       {true, OVERLAY_EMA, true},
    {false, PANEL_VOLUME, true}, {false, PANEL_TURNOVER, true},   {false, PANEL_OPEN_INTEREST, true},
    {true, OVERLAY_BOLL, true},    {true, OVERLAY_SAR, true},       {true, OVERLAY_F1, true},    {false, PANEL_RSI, true},    {false, PANEL_RSI_SMA, true, 80}, {false, PANEL_RSI_EMA, true, 80},
    {false, PANEL_MACD, true, 40}, {false, PANEL_KDL, true},     {false, PANEL_SKDL, true},
    {false, PANEL_SKDL2, true},    {false, PANEL_WILL, true},    {false, PANEL_PSY, true},
    {false, PANEL_DMI, true, 40},  {false, PANEL_OSC, true},     {false, PANEL_TRIX, true, 60},
    {false, PANEL_SMI, true},      {false, PANEL_ARBR, true, 40},
    {false, PANEL_ARBR, true, 27},  // the first BR value: a window not yet full
    {false, PANEL_BWAC, true, 50}, {false, PANEL_BWAO, true, 40},  {false, PANEL_BWAG, true, 30},
    // Starting inside the warm-up: refused until the first values exist, then in step.
    {false, PANEL_RSI, false, 12}, {false, PANEL_RSI_EMA, false, 60}, {false, PANEL_MACD, false, 20},
    {false, PANEL_SKDL2, false, 9}, {false, PANEL_DMI, false, 20},   {false, PANEL_TRIX, false, 30},
    {false, PANEL_SMI, false, 8},   {false, PANEL_BWAC, false, 36},  {false, PANEL_BWAG, false, 8},
    {false, PANEL_OSC, false, 8},   {true, OVERLAY_SAR, false, 3},   {true, OVERLAY_BOLL, false, 15},
};

// Random bars: the close walks, high and low around it, volumes grow. Flat
// bars keep one price (zero ranges, no rises or falls).
TestBars RandomBars(std::mt19937& rng, int n, bool flat) {
    std::uniform_real_distribution<double> step(-1.0, 1.0);
    TestBars b;
    double c = 50;
    for (int i = 0; i < n; ++i) {
        if (flat) {
            b.Add(c, c, c, c, 1000, 5000, 200);
            continue;
        }
        c += step(rng);
        b.Add(c, c + 0.5 + step(rng) * 0.2, c - 0.5 + step(rng) * 0.2, c, 1000 + i * 10, 5000 + i, 200 + i);
    }
    return b;
}

CStudySettings LiveSettings() {
    CStudySettings s;
    s.m_nHistNumRec = 400;
    s.m_nSMANumRec[0] = s.m_nWMANumRec[0] = s.m_nEMANumRec[0] = 3;
    s.m_nSMANumRec[1] = s.m_nWMANumRec[1] = s.m_nEMANumRec[1] = 7;
    s.m_nSMANumRec[2] = s.m_nWMANumRec[2] = s.m_nEMANumRec[2] = 30;  // gains its first value live
    s.m_nBOLLPeriod = 20;
    return s;
}

// 60 ticks (every fourth a new bar), each brought into the study and compared
// with a fresh calculation. On a flat series the first 30 ticks keep the price.
// Returns how many ticks the study took in place.
int RunLive(const LiveCase& c, const CStudySettings& s, bool flat) {
    int updated = 0;
    {
        std::mt19937 rng(17 + c.id);
        std::uniform_real_distribution<double> move(-0.8, 0.8);
        TestBars bars = RandomBars(rng, c.start, flat);
        std::unique_ptr<CPanelStudy> panel = c.overlay ? nullptr : CreatePanelStudy(c.id, s);
        std::unique_ptr<COverlayStudy> overlay = c.overlay ? CreateOverlayStudy(c.id, s) : nullptr;
        if (panel) panel->Calculate(&bars.list);
        if (overlay) overlay->Calculate(&bars.list);
        for (int tick = 0; tick < 60; ++tick) {
            int kind = tick % 4 == 3 ? kUpdateAppended : kUpdateChanged;
            CChartBar* newest = bars.owned.back().get();
            if (kind == kUpdateAppended) {
                double c0 = newest->GetClose();
                bars.Add(c0, c0, c0, c0, newest->GetVolume(), newest->GetTurnover(), newest->GetOpenInterest());
            } else {
                double p = newest->GetClose() + (flat && tick < 30 ? 0.0 : move(rng));
                newest->SetClose(p);
                newest->SetHigh(std::max(newest->GetHigh(), p));
                newest->SetLow(std::min(newest->GetLow(), p));
                newest->SetVolume(newest->GetVolume() + 100);
                newest->SetTurnover(newest->GetTurnover() + 1000);
                newest->SetOpenInterest(newest->GetOpenInterest() + (tick % 2 ? 5 : -5));
            }
            if (panel && panel->UpdateNewest(&bars.list, kind)) ++updated;
            else if (panel) (panel = CreatePanelStudy(c.id, s))->Calculate(&bars.list);
            if (overlay && overlay->UpdateNewest(&bars.list, kind)) ++updated;
            else if (overlay) (overlay = CreateOverlayStudy(c.id, s))->Calculate(&bars.list);
            int n = static_cast<int>(bars.owned.size());
            if (panel) {
                auto fresh = CreatePanelStudy(c.id, s);
                fresh->Calculate(&bars.list);
                EXPECT_EQ(PanelTexts(*panel, n), PanelTexts(*fresh, n)) << c.id << " tick " << tick;
                EXPECT_EQ(PanelLists(*panel), PanelLists(*fresh)) << c.id << " tick " << tick;
                if (PanelLists(*panel) != PanelLists(*fresh)) return updated;
            } else {
                auto fresh = CreateOverlayStudy(c.id, s);
                fresh->Calculate(&bars.list);
                EXPECT_EQ(OverlayLists(*overlay), OverlayLists(*fresh)) << c.id << " tick " << tick;
                if (OverlayLists(*overlay) != OverlayLists(*fresh)) return updated;
            }
        }
    }
    return updated;
}

}  // namespace

TEST(LiveUpdate, TheUpdateOfTheNewestBarEqualsAFullRecalculation) {
    CStudySettings s = LiveSettings();
    for (const LiveCase& c : kLiveCases) {
        int updated = RunLive(c, s, false);
        // Every tick but the one where a line gains its first value updates in place.
        if (c.updates) {
            EXPECT_GE(updated, 55) << c.id;
        }
    }
}

// Flat bars: zero ranges, zero true ranges, no rises or falls, zero window
// sums of differences; every study still matches a fresh calculation.
TEST(LiveUpdate, AFlatSeriesThatStartsMovingMatchesAFullRecalculation) {
    CStudySettings s = LiveSettings();
    for (int id = 1; id < PANEL_STUDY_COUNT; ++id) RunLive({false, id, false, 80}, s, true);
    for (int id = 1; id < OVERLAY_COUNT; ++id) RunLive({true, id, false, 80}, s, true);
}

// The stochastics with short KPeriods and DPeriods, where the ordered bar
// tests shorten a collection or start a line a bar later, and the recursive
// one with short smoothings: brought up to date tick by tick, each still
// equals a fresh calculation.
TEST(LiveUpdate, StochasticsWithShortPeriodsMatchAFullRecalculation) {
    for (int k : {1, 2, 3}) {
        for (int d : {1, 2, 3}) {
            CStudySettings s = LiveSettings();
            s.m_nKDLKPeriod = s.m_nSKDLKPeriod = s.m_nSKDL2KPeriod = k;
            s.m_nKDLDPeriod = s.m_nSKDLDPeriod = s.m_nSKDL2DPeriod = d;
            for (int id : {PANEL_KDL, PANEL_SKDL, PANEL_SKDL2})
                EXPECT_GE(RunLive({false, id, true}, s, false), 55) << id << " k=" << k << " d=" << d;
        }
    }
}

TEST(LiveUpdate, AnUpdateThatDoesNotFollowTheCalculatedBarsIsRefused) {
    CStudySettings s;
    TestBars bars = TestBars::Walk(40);
    auto sma = CreateOverlayStudy(OVERLAY_SMA, s);
    EXPECT_FALSE(sma->UpdateNewest(&bars.list, kUpdateChanged));  // never calculated
    sma->Calculate(&bars.list);
    EXPECT_FALSE(sma->UpdateNewest(&bars.list, kUpdateAppended));  // no bar was added
    EXPECT_FALSE(sma->UpdateNewest(nullptr, kUpdateChanged));
    EXPECT_FALSE(sma->UpdateNewest(&bars.list, 7));
    EXPECT_TRUE(sma->UpdateNewest(&bars.list, kUpdateChanged));
}
