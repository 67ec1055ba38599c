// Lower-pane studies: value counts (warm-up), hand-checked values, and no
// non-numbers on flat series.
#include "StudyTestBars.h"
#include "studies/BWStudies.h"
#include "studies/FixedPanels.h"
#include "studies/MomentumPanels.h"
#include "studies/StudyFactory.h"
#include "studies/VolumePanels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

// (study, bar count, expected counts of the value texts' lists at index 0 and the list sizes)
struct CountCase { int id; int bars; std::vector<int> counts; };
static std::vector<int> Counts(const CPanelStudy& st) {
    if (auto* p = dynamic_cast<const CStudyStochastic*>(&st)) return {p->K().GetCount(), p->D().GetCount()};
    if (auto* p = dynamic_cast<const CStudyDMI*>(&st)) return {p->PlusDi().GetCount(), p->Adx().GetCount()};
    if (auto* p = dynamic_cast<const CStudyTRIX*>(&st)) return {p->Trix().GetCount(), p->Signal().GetCount()};
    if (auto* p = dynamic_cast<const CStudyARBR*>(&st)) return {p->Ar().GetCount(), p->Br().GetCount()};
    if (auto* p = dynamic_cast<const CStudyMACD*>(&st)) return {p->Dav().GetCount()};
    if (auto* p = dynamic_cast<const CStudyBWAC*>(&st)) return {p->Values().GetCount()};
    if (auto* p = dynamic_cast<const CStudySMI*>(&st)) return {p->Values().GetCount()};
    if (auto* p = dynamic_cast<const CStudyRSI*>(&st)) return {p->Line(0).values.GetCount(), p->Line(1).values.GetCount()};
    if (auto* p = dynamic_cast<const CStudyPSY*>(&st)) return {p->Values().GetCount()};
    if (auto* p = dynamic_cast<const CStudyWILL*>(&st)) return {p->Values().GetCount()};
    if (auto* p = dynamic_cast<const CStudyOSC*>(&st)) return {p->Values().GetCount()};
    return {};
}

// Default periods. Counts (B bars):
//   KDL (9,3,3): K n-P-K+2, D n-P-K-D+3; exactly P+K bars: none
//   SKDL: K from P+K+D-3 = 12, D from P+K+2D-4 = 14
//   SKDL2: K from P+1, D from P+2
//   DMI 14: DI B-N, ADX B-2N+1;  TRIX 12/9: B-3N+2 and that less M-1
//   ARBR 26: AR B-N+1, BR B-N;  MACD: B-1;  BW.AO: B entries; BW.AC: B-38
//   SMI 9: B-8;  RSI 12/14: B-P;  PSY/WILL 12: B-11;  OSC 10: B-9
TEST(PanelStudies, ValueCountsFollowTheWarmUps) {
    const CountCase cases[] = {
        {PANEL_KDL, 20, {10, 8}}, {PANEL_KDL, 12, {0, 0}}, {PANEL_SKDL, 20, {8, 6}},
        {PANEL_SKDL2, 10, {0, 0}}, {PANEL_SKDL2, 11, {1, 0}}, {PANEL_SKDL2, 20, {10, 9}},
        {PANEL_DMI, 27, {13, 0}}, {PANEL_DMI, 28, {14, 1}}, {PANEL_TRIX, 34, {0, 0}},
        {PANEL_TRIX, 35, {1, 0}}, {PANEL_TRIX, 43, {9, 1}}, {PANEL_ARBR, 27, {2, 1}},
        {PANEL_ARBR, 26, {0, 0}}, {PANEL_MACD, 26, {0}}, {PANEL_MACD, 40, {39}},
        {PANEL_BWAO, 100, {100}}, {PANEL_BWAC, 100, {62}}, {PANEL_BWAC, 38, {0}}, {PANEL_BWAC, 39, {1}},
        {PANEL_SMI, 20, {12}}, {PANEL_RSI, 20, {8, 6}}, {PANEL_PSY, 20, {9}}, {PANEL_WILL, 20, {9}},
        {PANEL_OSC, 20, {11}}, {PANEL_OSC, 10, {0}},
    };
    CStudySettings s;
    for (const CountCase& c : cases) {
        auto st = CreatePanelStudy(c.id, s);
        TestBars bars = TestBars::Walk(c.bars);
        st->Calculate(&bars.list);
        EXPECT_EQ(Counts(*st), c.counts) << kPanelStudyNames[c.id] << " with " << c.bars << " bars";
    }
}

// Flat bars (no range, no change) and bars with high = low = 0 (series that
// carry closes only) must give no non-number anywhere: every value text is
// a number.
TEST(PanelStudies, FlatSeriesGiveNumbersOnly) {
    CStudySettings s;
    TestBars flat, closesOnly;
    for (int i = 0; i < 80; ++i) {
        flat.Add(10, 10, 10, 10, 100, 1000, 5);
        closesOnly.Add(0, 0, 0, 10 + (i % 3), 100, 1000, 0);
    }
    for (TestBars* bars : {&flat, &closesOnly}) {
        for (int id = 1; id < PANEL_STUDY_COUNT; ++id) {
            auto st = CreatePanelStudy(id, s);
            st->Calculate(&bars->list);
            for (int i = 0; i < 80; ++i) {
                auto texts = st->GetValueTexts(i);
                for (const StudyValueText& t : *texts) {
                    std::ostringstream os;
                    os << t.text;
                    std::string text = os.str();
                    EXPECT_EQ(text.find("nan"), std::string::npos) << kPanelStudyNames[id] << ": " << text;
                    EXPECT_EQ(text.find("inf"), std::string::npos) << kPanelStudyNames[id] << ": " << text;
                }
            }
        }
    }
}

TEST(PanelStudies, ValueTextsNullForNegativeEmptyPastTheEnd) {
    CStudySettings s;
    TestBars bars = TestBars::Walk(30);
    for (int id = 1; id < PANEL_STUDY_COUNT; ++id) {
        auto st = CreatePanelStudy(id, s);
        st->Calculate(&bars.list);
        EXPECT_EQ(st->GetValueTexts(-1), nullptr);
        EXPECT_TRUE(st->GetValueTexts(500)->empty()) << kPanelStudyNames[id];
        EXPECT_EQ(st->GetStudyId(), id);
    }
}

// Volumes 100, 150, 120, 0, 50 give 0 (oldest), 50 (rise), 120 (fell: the
// whole volume), 0 (fell to 0), 0 (previous volume 0).
TEST(VolumePanels, VolumeShowsTheRiseSinceThePreviousBar) {
    EXPECT_EQ(CalcVolumeChanges({100, 150, 120, 0, 50}), (std::vector<double>{0, 50, 120, 0, 0}));
    EXPECT_EQ(FormatAmountLabel(0), CString(L"0"));
    EXPECT_EQ(FormatAmountLabel(20000), CString(L"20K"));
    EXPECT_EQ(FormatAmountLabel(1500000), CString(L"1.5M"));
    // max 123456: u = 24691.20, point at 5, k = 4, scaled 2.47 -> 2 x 10^4
    EXPECT_DOUBLE_EQ(AmountAxisStep(123456), 20000);
    EXPECT_EQ(AmountAxisStep(0), 0.0);
}

TEST(VolumePanels, NegativeTurnoverCountsAsZero) {
    CStudySettings s;
    CStudyTurnover t(s);
    TestBars bars;
    bars.Add(1, 1, 1, 1, 0, -5);
    bars.Add(1, 1, 1, 1, 0, 7);
    t.Calculate(&bars.list);
    EXPECT_EQ(t.Values().At(1), 0.0);
    EXPECT_EQ(t.Values().At(0), 7.0);
}

// PSY 12 over 13 rising closes: the oldest bar counts as not rising, so bar
// 11 has 11 rises of 12 (91.67) and bar 12 has 12 (100). 12 closes: none.
TEST(FixedPanels, PsyCountsRisesWithTheOldestAsNone) {
    std::vector<double> c;
    for (int i = 0; i < 13; ++i) c.push_back(10 + i);
    std::vector<double> v = CalcPsy(c, 12);
    ASSERT_EQ(v.size(), 2u);
    EXPECT_NEAR(v[0], 1100.0 / 12, 1e-12);
    EXPECT_EQ(v[1], 100.0);
    c.pop_back();
    EXPECT_TRUE(CalcPsy(c, 12).empty());
}

// William %R: at the highest high 0, at the lowest low -100, flat 0.
TEST(FixedPanels, WilliamsRangeEnds) {
    StudyBars b;
    double rows[4][3] = {{12, 8, 10}, {11, 9, 10}, {12, 9, 12}, {11, 8, 8}};
    for (auto& r : rows) {
        b.high.push_back(r[0]);
        b.low.push_back(r[1]);
        b.close.push_back(r[2]);
    }
    std::vector<double> v = CalcWill(b, 2);
    ASSERT_EQ(v.size(), 3u);
    EXPECT_EQ(v[1], 0.0);
    EXPECT_EQ(v[2], -100.0);
}

// RSI with period 3 over closes 10, 11, 10, 12, 13, 12: the first two
// differences +1, -1 seed U = 1, F = 1 (divided by P: 1/3 each); the third
// difference (+2) is skipped and gives RSI 50; then +1: AU = (2/3 * 2 + 1)/3,
// AF = (2/3 * 1/3)... written out below.
TEST(FixedPanels, RsiSeedDropsTheSeedBarsDifference) {
    std::vector<double> v = CalcRsi({10, 11, 10, 12, 13, 12}, 3);
    ASSERT_EQ(v.size(), 3u);
    EXPECT_DOUBLE_EQ(v[0], 50.0);
    double au = (2 * (1.0 / 3) + 1) / 3, af = (2 * (1.0 / 3)) / 3;
    EXPECT_NEAR(v[1], 100 - 100 / (au / af + 1), 1e-12);
    double au2 = (2 * au) / 3, af2 = (2 * af + 1) / 3;
    EXPECT_NEAR(v[2], 100 - 100 / (au2 / af2 + 1), 1e-12);
    // Only rises: the seed never has a fall, no value.
    EXPECT_TRUE(CalcRsi({1, 2, 3, 4, 5, 6, 7}, 3).empty());
}

// The RSI averages read their period from the settings block when they calculate.
TEST(FixedPanels, RsiAverageReadsItsPeriodLive) {
    CStudySettings s;
    s.m_nRSISMAPeriod2 = 3;
    CStudyRSISMA st(s);
    TestBars bars = TestBars::Walk(40);
    st.Calculate(&bars.list);
    const std::vector<double>& avg = st.Average();
    ASSERT_EQ(avg.size(), static_cast<std::size_t>(st.Line().values.GetCount()));
    EXPECT_EQ(avg[1], kNoValue);
    const std::vector<double>& rsi = st.Line().values.OldestFirst();
    EXPECT_NEAR(avg[2], (rsi[0] + rsi[1] + rsi[2]) / 3, 1e-12);
    s.m_crRSISMA2 = 0x123456;
    auto texts = st.GetValueTexts(0);
    ASSERT_EQ(texts->size(), 2u);
    EXPECT_EQ((*texts)[1].color, 0x123456u);
}

// KDL with K = 1: the test for bar P - 1 comes first, so the K values start
// at bar P, and the K collection, never pushed at bar P - 1, holds D - 1 of
// them: D is the mean of the last two K values with D = 3.
TEST(FixedPanels, StochasticsWithAOneBarKPeriod) {
    TestBars bars = TestBars::Walk(20);
    StudyBars b = StudyBars::From(&bars.list);
    StochLines l = CalcKdl(b, 5, 1, 3);
    ASSERT_EQ(l.k.size(), 15u);  // bars 5..19
    ASSERT_EQ(l.d.size(), 14u);  // bars 6..19
    EXPECT_EQ(l.d[0], (l.k[0] + l.k[1]) / 2);
    EXPECT_EQ(l.d[13], (l.k[13] + l.k[14]) / 2);
}

// DMI counts a bar whose high rises and whose low falls as both moves.
TEST(MomentumPanels, DmiCountsBothMoves) {
    StudyBars b;
    // bar 1: up = 2, down = 1, TR = max(4, |12 - 10|, |8 - 10|) = 4 -> +DI 50, -DI 25
    double rows[2][3] = {{10, 9, 10}, {12, 8, 10}};
    for (auto& r : rows) {
        b.high.push_back(r[0]);
        b.low.push_back(r[1]);
        b.close.push_back(r[2]);
    }
    b.high.push_back(12);
    b.low.push_back(8);
    b.close.push_back(10);
    DmiLines l = CalcDmi(b, 1);
    ASSERT_EQ(l.plusDi.size(), 2u);
    EXPECT_DOUBLE_EQ(l.plusDi[0], 50);
    EXPECT_DOUBLE_EQ(l.minusDi[0], 25);
}

// MACD: DIF is DAV less the signal everywhere.
TEST(MomentumPanels, MacdDifIsDavLessSignal) {
    TestBars bars = TestBars::Walk(60);
    MacdLines l = CalcMacd(StudyBars::From(&bars.list).close, 12, 26, 12);
    ASSERT_EQ(l.dav.size(), 59u);
    for (std::size_t i = 0; i < l.dav.size(); ++i) EXPECT_DOUBLE_EQ(l.dif[i], l.dav[i] - l.signal[i]);
}

// OSC on a constant close is 100 everywhere.
TEST(MomentumPanels, OscOfAConstantCloseIsOneHundred) {
    for (double v : CalcOsc(std::vector<double>(15, 7.0), 10)) EXPECT_DOUBLE_EQ(v, 100.0);
}

// BW.AG line 1 (period 5, shift 3): 7 marks, then the seed, then closes.
TEST(BWStudies, AlligatorLineSeedsThenFollowsTheClose) {
    TestBars bars = TestBars::Walk(12);
    StudyBars b = StudyBars::From(&bars.list);
    std::vector<double> v;
    ASSERT_TRUE(CalcBwagLine(b, 5, 3, v));
    for (int i = 0; i < 7; ++i) EXPECT_EQ(v[i], kNoValue);
    double seed = 0;
    for (int i = 0; i < 5; ++i) seed += (b.high[i] + b.low[i]) * 0.5;
    EXPECT_NEAR(v[7], seed / 5, 1e-12);
    EXPECT_NEAR(v[8], (b.close[6] - v[7]) / 5 + v[7], 1e-12);
}

namespace {
void SetEveryPeriod(CStudySettings& s, int p) {
    for (int k = 0; k < 3; ++k) s.m_nSMANumRec[k] = s.m_nWMANumRec[k] = s.m_nEMANumRec[k] = p;
    s.m_nSARPeriod = s.m_nARBRPeriod = s.m_nBOLLPeriod = s.m_nDMIPeriod = p;
    s.m_nKDLPeriod = s.m_nKDLKPeriod = s.m_nKDLDPeriod = s.m_nSKDLPeriod = s.m_nSKDLKPeriod = s.m_nSKDLDPeriod = p;
    s.m_nSKDL2Period = s.m_nSKDL2KPeriod = s.m_nSKDL2DPeriod = p;
    s.m_nMACDPeriod1 = s.m_nMACDPeriod2 = s.m_nMACDSmooth = s.m_nPSYPeriod = p;
    s.m_nRSIPeriod[0] = s.m_nRSIPeriod[1] = s.m_nSMIPeriod1 = s.m_nSMIPeriod2 = s.m_nSMIPeriod3 = p;
    s.m_nWILLPeriod = s.m_nBWACPeriod1 = s.m_nBWACPeriod2 = s.m_nBWAOPeriod1 = s.m_nBWAOPeriod2 = p;
    s.m_nBWAGPeriod1 = s.m_nBWAGPeriod2 = s.m_nBWAGPeriod3 = s.m_nTRIXPeriod1 = s.m_nTRIXPeriod2 = p;
    s.m_nRSISMAPeriod1 = s.m_nRSISMAPeriod2 = s.m_nRSIEMAPeriod1 = s.m_nRSIEMAPeriod2 = p;
    s.m_nF1Period1 = s.m_nF1Period2 = s.m_nOSCPeriod1 = p;
}
}  // namespace

// Periods of 0, negative (capped to the history length), 1, and longer than
// the series, over 0, 1, 2 and 31 bars and 30 flat bars: every study
// calculates, draws and gives value texts that are numbers.
TEST(PanelStudies, EveryPeriodFromZeroToLongerThanTheSeries) {
    for (int p : {0, -4, 1, 2, 29, 30, 31, 5000}) {
        CStudySettings s;
        SetEveryPeriod(s, p);
        s.m_nHistNumRec = 6000;
        for (int n : {0, 1, 2, 30, 31}) {
            TestBars bars = n == 30 ? TestBars::FromCloses(std::vector<double>(30, 7.0)) : TestBars::Walk(n);
            for (int id = 1; id < PANEL_STUDY_COUNT; ++id) {
                auto st = CreatePanelStudy(id, s);
                st->Calculate(&bars.list);
                for (int i = 0; i < n; ++i) {
                    auto texts = st->GetValueTexts(i);
                    for (const StudyValueText& t : *texts) {
                        std::ostringstream os;
                        os << t.text;
                        EXPECT_EQ(os.str().find("nan"), std::string::npos) << kPanelStudyNames[id] << " p=" << p;
                        EXPECT_EQ(os.str().find("inf"), std::string::npos) << kPanelStudyNames[id] << " p=" << p;
                    }
                }
            }
            for (int id = 1; id < OVERLAY_COUNT; ++id) {
                auto st = CreateOverlayStudy(id, s);
                st->Calculate(&bars.list);
                unsigned last = n > 0 ? static_cast<unsigned>(n - 1) : 0;
                EXPECT_TRUE(std::isfinite(st->GetMax(last, 0))) << kOverlayNames[id] << " p=" << p;
                EXPECT_TRUE(std::isfinite(st->GetMin(last, 0))) << kOverlayNames[id] << " p=" << p;
            }
        }
    }
}
