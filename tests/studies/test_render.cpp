// Studies drawn into a memory bitmap: a price pane with an overlay above a
// lower pane, as the chart page lays them out, written as PNG files to look
// at; and every study drawn with too few bars or flat bars without fault.
#include "StudyCanvas.h"
#include "StudyTestBars.h"
#include "platform/ui/DC.h"
#include "platform/ui/Gdi.h"
#include "platform/ui/TestDriver.h"
#include "studies/FixedPanels.h"
#include "studies/StudyFactory.h"
#include "studies/StudyPaint.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

namespace {
// The chart page's layout in short: price pane from 35 to P, lower pane below,
// bars centred at left + (m + 1) * spacing.
void DrawChart(Canvas& c, TestBars& bars, COverlayStudy* overlay, CPanelStudy* panel) {
    int left = 0, top = 0, right = c.w, B = c.h;
    int P = (B - top) * 3 / 5;
    int n = static_cast<int>(bars.list.GetCount());
    double spacing = (right - 30 - left - 5) / static_cast<double>(n + 1);
    StudyBars b = StudyBars::From(&bars.list);
    double max = 0, min = 0;
    CalcHighLow(b, 0, b.size() - 1, max, min);
    unsigned last = n - 1, first = 0;
    if (overlay) {
        overlay->Calculate(&bars.list);
        if (overlay->GetMax(last, first) > max) max = overlay->GetMax(last, first);
        double m = overlay->GetMin(last, first);
        if (m != -1.0 && m < min) min = m;
    }
    double step = CalcAxisStep(max, min, 8);
    if (std::fmod(max, step) > 0) max = max - std::fmod(max, step) + step;
    if (std::fmod(min, step) > 0) min = min - std::fmod(min, step);
    double ppu = (P - (top + 35)) / (max - min);
    // price axis frame and candles-as-lines
    DrawValueAxis(&c.dc, left, top + 35, right, P, max, min, ppu, step);
    {
        PenScope pen(&c.dc, PS_SOLID, 1, 0x000000);
        for (int m = 0; m < n; ++m) {
            int x = static_cast<int>(left + (m + 1) * spacing);
            c.dc.MoveTo(x, static_cast<int>(P - (b.high[m] - min) * ppu));
            c.dc.LineTo(x, static_cast<int>(P - (b.low[m] - min) * ppu));
        }
    }
    // The overlay draws in the bar area's own right edge (right - 30 less
    // half a spacing lines its index 0 up with the newest bar).
    int barRight = static_cast<int>(left + (n + 1) * spacing);
    if (overlay) {
        overlay->DrawTitle(&c.dc, left, top + 20, right - 50, top + 35);
        overlay->Draw(&c.dc, left, top + 35, barRight, P, last, first, min, spacing, ppu);
    }
    if (panel) {
        panel->Calculate(&bars.list);
        panel->Draw(&c.dc, left, P + 1, barRight + StudyDpi(&c.dc).X(35) - static_cast<int>(spacing) + 0, B - 20,
                    last, first, spacing);
    }
}
}  // namespace

TEST(StudyRendering, PricePaneWithBollingerAndMacdBelow) {
    TestDriver::RecordDrawnTexts();
    CStudySettings s;
    s.m_nBOLLPeriod = 20;
    TestBars bars = TestBars::Walk(90);
    auto boll = CreateOverlayStudy(OVERLAY_BOLL, s);
    auto macd = CreatePanelStudy(PANEL_MACD, s);
    Canvas c(240, 320);
    TextLog::Clear();
    DrawChart(c, bars, boll.get(), macd.get());
    std::string path = c.Save("studies_boll_macd.png");
    EXPECT_GT(c.CountColor(s.m_crBOLLP), 100);   // the two band lines
    EXPECT_GT(c.CountColor(s.m_crMACDDIF), 50);  // the DIF bars
    EXPECT_FALSE(TextLog::Find(L"BOLL(S,20,2.0)").empty());
    EXPECT_FALSE(TextLog::Find(L"DAV(12,26,12)").empty());
    std::printf("wrote %s\n", path.c_str());
}

TEST(StudyRendering, PricePaneWithSmaAndRsiBelow) {
    TestDriver::RecordDrawnTexts();
    CStudySettings s;
    s.m_nSMANumRec[1] = 30;
    TestBars bars = TestBars::Walk(90);
    auto sma = CreateOverlayStudy(OVERLAY_SMA, s);
    auto rsi = CreatePanelStudy(PANEL_RSI, s);
    Canvas c(320, 240);
    TextLog::Clear();
    DrawChart(c, bars, sma.get(), rsi.get());
    c.Save("studies_sma_rsi.png");
    EXPECT_GT(c.CountColor(s.m_crSMA[0]), 100);
    EXPECT_GT(c.CountColor(s.m_crRSI[1]), 50);
    EXPECT_FALSE(TextLog::Find(L"SMA 10").empty());
    EXPECT_FALSE(TextLog::Find(L"RSI(14)").empty());
}

// Every study drawn over too few bars and over flat bars: frames and legends
// only, no fault (an empty or flat range has no scale).
TEST(StudyRendering, EveryStudyDrawsWithTooFewOrFlatBars) {
    CStudySettings s;
    TestBars few = TestBars::Walk(3), flat;
    for (int i = 0; i < 60; ++i) flat.Add(10, 10, 10, 10, 100, 100, 100);
    for (TestBars* bars : {&few, &flat}) {
        unsigned last = static_cast<unsigned>(bars->list.GetCount() - 1);
        for (int id = 1; id < PANEL_STUDY_COUNT; ++id) {
            Canvas c(240, 120);
            auto st = CreatePanelStudy(id, s);
            st->Calculate(&bars->list);
            st->Draw(&c.dc, 0, 0, 240, 120, last, 0, 3.0);
        }
        for (int id = 1; id < OVERLAY_COUNT; ++id) {
            Canvas c(240, 120);
            auto st = CreateOverlayStudy(id, s);
            st->Calculate(&bars->list);
            st->Draw(&c.dc, 0, 0, 240, 120, last, 0, 9.0, 3.0, 4.0);
            st->DrawTitle(&c.dc, 0, 0, 190, 15);
            st->DrawValueText(&c.dc, 0, 0);
        }
    }
}

// All twenty lower panes side by side in one picture to look at.
TEST(StudyRendering, GalleryOfLowerPanes) {
    CStudySettings s;
    TestBars bars = TestBars::Walk(120);
    Canvas c(4 * 240, 5 * 110);
    for (int id = 1; id < PANEL_STUDY_COUNT; ++id) {
        int col = (id - 1) % 4, row = (id - 1) / 4;
        auto st = CreatePanelStudy(id, s);
        st->Calculate(&bars.list);
        st->Draw(&c.dc, col * 240 + 2, row * 110 + 2, col * 240 + 238, row * 110 + 106, 59, 0, 3.4);
    }
    c.Save("studies_gallery.png");
}

// RSI_SMA with fewer RSI values than its average period (20 bars: 8 RSI
// values, period 50): every average is the no-value mark; none is drawn,
// and the legend and the value text show that number.
TEST(StudyRendering, RsiSmaShowsTheNoValueMarkWhileTheAverageIsShort) {
    TestDriver::RecordDrawnTexts();
    TextLog::Clear();
    CStudySettings s;
    s.m_crRSISMA2 = 0x00FF00;
    TestBars bars = TestBars::Walk(20);
    CStudyRSISMA st(s);
    st.Calculate(&bars.list);
    ASSERT_EQ(st.Line().values.GetCount(), 8);
    for (double v : st.Average()) EXPECT_EQ(v, kNoValue);
    Canvas c(240, 120);
    st.Draw(&c.dc, 0, 0, 240, 120, 19, 0, 10.0);
    EXPECT_FALSE(TextLog::Find(L"SMA(50) -100000.00").empty());
    EXPECT_GT(c.CountColor(0x00FF00), 0);      // the legend item
    EXPECT_EQ(c.CountColor(0x00FF00, 12), 0);  // no average below the title band
    auto texts = st.GetValueTexts(0);
    ASSERT_EQ(texts->size(), 2u);
    EXPECT_TRUE((*texts)[1].text == L"SMA -100000.00000");
    EXPECT_EQ((*texts)[1].color, 0x00FF00u);
    TextLog::Clear();
    TextLog::Enable(false);
}

// The SMI period and the SAR's two factors are stored as typed: any value
// calculates, draws, writes its legend and value texts and ends.
TEST(StudyRendering, ValuesTakenAsTypedStaySafe) {
    const double inf = std::numeric_limits<double>::infinity();
    TestBars bars = TestBars::Walk(60);
    for (int p : {std::numeric_limits<int>::min(), -1, 0, 1, 59, 60, std::numeric_limits<int>::max()}) {
        CStudySettings s;
        s.m_nHistNumRec = std::numeric_limits<int>::max();
        s.m_nSMIPeriod1 = p;
        Canvas c(240, 120);
        auto st = CreatePanelStudy(PANEL_SMI, s);
        st->Calculate(&bars.list);
        st->Draw(&c.dc, 0, 0, 240, 120, 59, 0, 3.0);
        for (int i : {0, 30, 59}) st->GetValueTexts(i);
    }
    const double factors[] = {0.0, -0.5, 1e300, inf, -inf, std::nan("")};
    for (double step : factors)
        for (double max : factors) {
            CStudySettings s;
            s.m_dSARAccelerationCap = step;   // under "Step"
            s.m_dSARAccelerationStep = max;   // under "Max"
            Canvas c(240, 120);
            auto st = CreateOverlayStudy(OVERLAY_SAR, s);
            st->Calculate(&bars.list);
            double hi = st->GetMax(59, 0), lo = st->GetMin(59, 0);
            (void)hi, (void)lo;
            st->Draw(&c.dc, 0, 0, 240, 120, 59, 0, 40.0, 3.0, 4.0);
            st->DrawTitle(&c.dc, 0, 0, 190, 15);
            for (int i : {0, 30, 59}) st->DrawValueText(&c.dc, i, 0);
        }
}
