// The shared routines: axis step, averages over lists, visible extremes, period caps.
#include "studies/Study.h"
#include "studies/MovingAverages.h"
#include "studies/StudyFactory.h"
#include "studies/StudySettings.h"
#include "StudyTestBars.h"

#include <gtest/gtest.h>

#include <cmath>

// (max, min, ticks) -> step. r = (max - min) / ticks:
//   37/5 = 7.4: one integer digit, scaled 7.4 > 7 -> 10
//   0.0123: first significant digit at place 2, scaled 1.23 <= 2 -> 0.02
//   0: "0.000000", g = 7, scaled 0 -> 2e-7
//   0.5: place 1, scaled 5 -> 5 x 0.1 = 0.5
//   24.5: two integer digits, scaled 2.45 -> 5 x 10 = 50
//   3.5/1 = 3.5 -> 5
struct AxisCase { double max, min; int ticks; double step; };
TEST(SharedRoutines, AxisStepFollowsTheFirstSignificantDigit) {
    const AxisCase cases[] = {{37, 0, 5, 10}, {0.0123, 0, 1, 0.02}, {5, 5, 5, 2e-7}, {0.5, 0, 1, 0.5},
                              {24.5, 0, 1, 50}, {3.5, 0, 1, 5}, {100, 0, 8, 20}};
    for (const AxisCase& c : cases)
        EXPECT_NEAR(CalcAxisStep(c.max, c.min, c.ticks), c.step, c.step * 1e-9) << c.max << " " << c.min;
}

TEST(SharedRoutines, AxisStepOfANonFiniteRangeIsZero) {
    EXPECT_EQ(CalcAxisStep(1.0 / 0.0, 0, 5), 0.0);
    EXPECT_EQ(CalcAxisStep(std::nan(""), 0, 5), 0.0);
}

// EMA of 1, 2, 3, 4 with period 3 (k = 0.5): 1, 1.5, 2.25, 3.125.
TEST(SharedRoutines, EmaIsSeededWithTheFirstValue) {
    std::vector<double> e = CalcEmaList({1, 2, 3, 4}, 3);
    ASSERT_EQ(e.size(), 4u);
    EXPECT_DOUBLE_EQ(e[1], 1.5);
    EXPECT_DOUBLE_EQ(e[3], 3.125);
    EXPECT_TRUE(CalcEmaList({1, 2, 3}, 3).empty());  // period not below the count
    EXPECT_EQ(CalcEmaList({4, 5, 6}, 1), (std::vector<double>{4, 5, 6}));
    EXPECT_TRUE(CalcEmaList({1, 2, 3}, 0).empty());
}

// The skip mark passes through and does not move the average: 2, skip, 4 with k = 0.5 -> 2, skip, 3.
TEST(SharedRoutines, ListEmaPassesTheSkipMarkThrough) {
    std::vector<double> e = CalcListEma({2, kListEmaSkip, 4, 6}, 3);
    EXPECT_EQ(e, (std::vector<double>{2, kListEmaSkip, 3, 4.5}));
}

// SMA of 1..5 with period 3: mark, mark, 2, 3, 4.
TEST(SharedRoutines, ListSmaMarksTheFirstPeriodLessOneEntries) {
    EXPECT_EQ(CalcListSma({1, 2, 3, 4, 5}, 3), (std::vector<double>{kNoValue, kNoValue, 2, 3, 4}));
    EXPECT_TRUE(CalcListSma({1, 2}, 0).empty());
    EXPECT_EQ(CalcListSma({1, 2}, 3), (std::vector<double>{kNoValue, kNoValue}));
}

TEST(SharedRoutines, VisibleExtremesUseTheCacheOnlyForTheWholeList) {
    CValueList l({5, -2, 7, 3});  // index 0 = 3 (newest), 3 = 5
    EXPECT_EQ(VisibleMaxA(l, 3, 0, 99), 99);   // whole list visible
    EXPECT_EQ(VisibleMaxA(l, 2, 0, 99), 7);
    EXPECT_EQ(VisibleMinB(l, 2, 0, -99), -2);
    EXPECT_EQ(VisibleMinB(l, 0, 0, -99), 3);
    CValueList zeros({0, 0, 0});
    EXPECT_EQ(VisibleMaxA(zeros, 1, 0, 42), 42);  // a visible maximum of exactly 0 falls back
}

TEST(SharedRoutines, PeriodsAreCappedAtTheHistoryLengthUnsigned) {
    CStudySettings s;
    s.m_nHistNumRec = 50;
    EXPECT_EQ(s.CapPeriod(60), 50);
    EXPECT_EQ(s.CapPeriod(12), 12);
    EXPECT_EQ(s.CapPeriod(-1), 50);
}

// The window extremes equal CalcHighLow window by window, with bars
// closing at 0.0 (left out) among them and windows holding only such bars.
TEST(SharedRoutines, WindowHighLowEqualsCalcHighLowOfEveryWindow) {
    StudyBars b;
    for (int i = 0; i < 200; ++i) {
        double c = (i % 17 == 0 || (i >= 50 && i < 56)) ? 0.0 : 40 + std::sin(i * 0.7) * 9 + (i % 5);
        b.close.push_back(c);
        b.high.push_back(c + 1 + (i % 3));
        b.low.push_back(c - 1 - (i % 4));
    }
    for (int p : {1, 2, 3, 6, 9, 199, 200, 250}) {
        std::vector<double> hh, ll;
        CalcWindowHighLow(b, p, hh, ll);
        ASSERT_EQ(hh.size(), b.size());
        for (std::size_t i = static_cast<std::size_t>(p - 1); i < b.size(); ++i) {
            double h, l;
            CalcHighLow(b, i + 1 - p, i, h, l);
            EXPECT_EQ(hh[i], h) << p << " " << i;
            EXPECT_EQ(ll[i], l) << p << " " << i;
        }
    }
}

// Readers share a per-thread pool of arrays: a reader gets only the fields it
// asks for (the close always), a nested reader never writes into the arrays
// of the one around it, and arrays handed back keep no stale fields.
TEST(SharedRoutines, BarReadersReadTheirFieldsIntoArraysOfTheirOwn) {
    TestBars a = TestBars::Walk(30), b = TestBars::Walk(12);
    b.list.AddTail(static_cast<CChartBar*>(nullptr));  // null entries are left out
    StudyBarsReader outer(&a.list, kBarHigh);
    const StudyBars& o = outer.Get();
    ASSERT_EQ(o.size(), 30u);
    ASSERT_EQ(o.high.size(), 30u);
    EXPECT_TRUE(o.open.empty());
    EXPECT_TRUE(o.volume.empty());
    std::vector<double> closes = o.close, highs = o.high;
    {
        StudyBarsReader inner(&b.list, kBarAll);
        const StudyBars& in = inner.Get();
        EXPECT_NE(&in, &o);
        ASSERT_EQ(in.size(), 12u);
        for (auto* v : {&in.open, &in.high, &in.low, &in.volume, &in.turnover, &in.openInterest})
            EXPECT_EQ(v->size(), 12u);
        EXPECT_EQ(in.openInterest[11], b.owned[11]->GetOpenInterest());
        ASSERT_EQ(in.time.size(), 12u);
        EXPECT_EQ(in.time[11], b.owned[11]->GetTime());
    }
    EXPECT_EQ(o.close, closes);
    EXPECT_EQ(o.high, highs);
    // The arrays the inner reader handed back held every field; a reader
    // asking for the volume alone gets the volume and the close only.
    StudyBarsReader again(&b.list, kBarVolume);
    const StudyBars& g = again.Get();
    ASSERT_EQ(g.size(), 12u);
    EXPECT_EQ(g.volume[3], b.owned[3]->GetVolume());
    for (auto* v : {&g.open, &g.high, &g.low, &g.turnover, &g.openInterest}) EXPECT_TRUE(v->empty());
    EXPECT_TRUE(g.time.empty());
    StudyBarsReader none(nullptr, kBarAll);
    EXPECT_EQ(none.Get().size(), 0u);
}

// A study made anew over a short series after one over a long series builds
// its lists in the storage the old lists left: it holds its own values only.
TEST(SharedRoutines, ListsBuiltInRecycledStorageHoldOnlyTheirOwnValues) {
    CStudySettings s;
    s.m_nHistNumRec = 5000;
    TestBars longSeries = TestBars::Walk(4000), shortSeries = TestBars::Walk(40);
    std::vector<double> expected = CalcSmaValues(StudyBars::From(&shortSeries.list).close, s.m_nSMANumRec[0]);
    ASSERT_FALSE(expected.empty());
    for (int round = 0; round < 3; ++round) {
        auto big = CreateOverlayStudy(OVERLAY_SMA, s);
        big->Calculate(&longSeries.list);
        big.reset();
        auto small = CreateOverlayStudy(OVERLAY_SMA, s);
        small->Calculate(&shortSeries.list);
        const CValueList& line = static_cast<const CStudyMovingAverage&>(*small).Line(0).values;
        EXPECT_EQ(line.OldestFirst(), expected) << round;
    }
    std::vector<double> v;
    ReserveValues(v, 3);
    EXPECT_TRUE(v.empty());
    EXPECT_GE(v.capacity(), 3u);
}
