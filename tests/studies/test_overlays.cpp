// Price-pane overlays: moving averages, Bollinger band, SAR and F1 marks.
#include "StudyTestBars.h"
#include "studies/Bollinger.h"
#include "studies/F1Marks.h"
#include "studies/MovingAverages.h"
#include "studies/ParabolicSar.h"

#include <gtest/gtest.h>

// closes 1, 2, 3, 4 (oldest first), one line of period 3:
//   SMA: (1+2+3)/3 = 2, (2+3+4)/3 = 3
//   WMA: (1*1 + 2*2 + 3*3)/6 = 14/6, (2 + 6 + 12)/6 = 20/6
//   EMA (k = 0.5): 1, 1.5, 2.25, 3.125
struct MaCase { CStudyMovingAverage::Kind kind; std::vector<double> newestFirst; };
TEST(MovingAverages, LinesFollowTheirDefinitions) {
    const MaCase cases[] = {{CStudyMovingAverage::SMA, {3.0, 2.0}},
                            {CStudyMovingAverage::WMA, {20.0 / 6, 14.0 / 6}},
                            {CStudyMovingAverage::EMA, {3.125, 2.25, 1.5, 1.0}}};
    for (const MaCase& c : cases) {
        CStudySettings s;
        s.m_nSMANumRec[0] = s.m_nWMANumRec[0] = s.m_nEMANumRec[0] = 3;
        CStudyMovingAverage ma(c.kind, s);
        TestBars bars = TestBars::FromCloses({1, 2, 3, 4});
        ma.Calculate(&bars.list);
        const CValueList& v = ma.Line(0).values;
        ASSERT_EQ(v.GetCount(), static_cast<int>(c.newestFirst.size())) << c.kind;
        for (int i = 0; i < v.GetCount(); ++i) EXPECT_NEAR(v.At(i), c.newestFirst[i], 1e-12) << c.kind << " " << i;
        EXPECT_EQ(ma.Line(1).values.GetCount(), 0);  // period 100 needs more bars
    }
}

// 30 bars with periods 10, 100 and 250: line 1 has 21 values (SMA, WMA) or
// 30 (EMA), lines 2 and 3 none. An SMA or WMA line without a visible value
// gives 0.0, so the overlay's minimum is 0.0; an empty EMA line gives its
// unset cached minimum, so the EMA overlay's minimum is -1.0 (none). The
// maximum is the largest visible line-1 value.
TEST(MovingAverages, EmptyLinesGiveTheMinimumOfTheirKind) {
    CStudySettings s;
    TestBars bars = TestBars::Walk(30);
    for (auto kind : {CStudyMovingAverage::SMA, CStudyMovingAverage::WMA, CStudyMovingAverage::EMA}) {
        bool ema = kind == CStudyMovingAverage::EMA;
        CStudyMovingAverage ma(kind, s);
        ma.Calculate(&bars.list);
        const CValueList& line = ma.Line(0).values;
        ASSERT_EQ(line.GetCount(), ema ? 30 : 21) << kind;
        EXPECT_TRUE(ma.Line(1).values.IsEmpty());
        EXPECT_TRUE(ma.Line(2).values.IsEmpty());
        for (auto [last, first] : {std::pair<unsigned, unsigned>{29, 0}, {19, 5}, {29, 25}}) {
            EXPECT_EQ(ma.GetMin(last, first), ema ? -1.0 : 0.0) << kind << " " << last << " " << first;
            double want = 0.0;
            for (long long i = first; i <= last && line.Has(i); ++i) want = std::max(want, line.At(i));
            if (want == 0.0 || (first == 0 && line.GetCount() == static_cast<int>(last) + 1)) want = ma.Line(0).cachedMax;
            EXPECT_EQ(ma.GetMax(last, first), want) << kind << " " << last << " " << first;
        }
    }
}

// Three lines with values: the smallest visible value of the three; with
// the whole of a line visible its cached minimum; an SMA line that ends
// before the visible range gives 0.0.
TEST(MovingAverages, MinimumOfLinesWithValues) {
    CStudySettings s;
    s.m_nSMANumRec[0] = 2, s.m_nSMANumRec[1] = 3, s.m_nSMANumRec[2] = 25;
    TestBars bars = TestBars::Walk(30);
    CStudySMA ma(s);
    ma.Calculate(&bars.list);
    ASSERT_EQ(ma.Line(2).values.GetCount(), 6);
    auto smallest = [&](unsigned last, unsigned first) {
        double m = 0.0;
        bool any = false;
        for (int k = 0; k < 3; ++k) {
            const CValueList& l = ma.Line(k).values;
            for (long long i = first; i <= last && l.Has(i); ++i)
                if (!any || l.At(i) < m) m = l.At(i), any = true;
        }
        return m;
    };
    EXPECT_EQ(ma.GetMin(5, 0), smallest(5, 0));
    EXPECT_EQ(ma.GetMin(5, 2), smallest(5, 2));
    // Line 3 holds exactly indices 0..5: its cached minimum.
    EXPECT_EQ(ma.GetMin(5, 0), std::min({smallest(5, 0), ma.Line(2).cachedMin}));
    EXPECT_EQ(ma.GetMin(20, 10), 0.0);  // line 3 ends before index 10
}

// Closes 1..5 then 6 (period 5, width 2): the window 1..5 has mean 3 and
// population deviation sqrt((4+1+0+1+4)/5) = sqrt 2, so 3 +- 2.8284.
TEST(Bollinger, BandOfAWindowAndTheZeroFloor) {
    CStudySettings s;
    s.m_nBOLLPeriod = 5;
    CStudyBOLL boll(s);
    TestBars five = TestBars::FromCloses({1, 2, 3, 4, 5});
    boll.Calculate(&five.list);
    EXPECT_FALSE(boll.HasLists());  // exactly `period` bars give no band
    TestBars bars = TestBars::FromCloses({1, 2, 3, 4, 5, 6});
    boll.Calculate(&bars.list);
    ASSERT_EQ(boll.Middle().GetCount(), 2);
    EXPECT_DOUBLE_EQ(boll.Middle().At(1), 3.0);
    EXPECT_NEAR(boll.Upper().At(1), 3 + 2 * std::sqrt(2.0), 1e-12);
    EXPECT_NEAR(boll.Lower().At(1), 3 - 2 * std::sqrt(2.0), 1e-12);
    CStudySettings wide = s;
    wide.m_dBOLLWarp = 5.0;  // 3 - 5 sqrt 2 < 0 -> 0
    CStudyBOLL b2(wide);
    b2.Calculate(&bars.list);
    EXPECT_EQ(b2.Lower().At(1), 0.0);
}

TEST(Bollinger, UpdateLastReplacesOrAddsTheNewestBand) {
    CStudySettings s;
    s.m_nBOLLPeriod = 5;
    CStudyBOLL boll(s);
    TestBars bars = TestBars::FromCloses({1, 2, 3, 4, 5, 6});
    boll.Calculate(&bars.list);
    double cachedMax = boll.GetMax(1, 0);
    bars.owned.back()->SetClose(11);  // window 2..5, 11: mean 5
    boll.UpdateLast(&bars.list, 1);
    EXPECT_EQ(boll.Middle().GetCount(), 2);
    EXPECT_DOUBLE_EQ(boll.Middle().At(0), 5.0);
    EXPECT_EQ(boll.GetMax(1, 0), cachedMax);  // the cache stays that of Calculate
    bars.Add(7, 8, 6, 7);
    boll.UpdateLast(&bars.list, 0);
    EXPECT_EQ(boll.Middle().GetCount(), 3);
}

// A band made from too few bars used to have no lists to update: now the
// first tick that makes the series long enough calculates the whole band.
TEST(Bollinger, UpdateLastAfterTooFewBarsCalculates) {
    CStudySettings s;
    s.m_nBOLLPeriod = 5;
    CStudyBOLL boll(s);
    TestBars bars = TestBars::FromCloses({1, 2, 3, 4});
    boll.Calculate(&bars.list);
    boll.UpdateLast(&bars.list, 1);
    EXPECT_FALSE(boll.HasLists());
    bars.Add(5, 6, 4, 5);
    bars.Add(6, 7, 5, 6);
    boll.UpdateLast(&bars.list, 0);
    ASSERT_TRUE(boll.HasLists());
    EXPECT_EQ(boll.Middle().GetCount(), 2);
}

// Period 2, start 0.02, cap 0.2. Bars (H, L, C):
//   0: 10, 8, 9   1: 11, 9, 10   -> window: level = min low 8, extreme = max high 11
//   2: 12, 10, 11 (close 11 >= 9: up) stored level 8; extreme = 12
//   3: 13, 11, 12 level = 8 + 0.02 (12 - 8) = 8.08; high 13 > 12: factor 0.04, extreme 13
//   4: 12, 7, 8   level = 8.08 + 0.04 (13 - 8.08) = 8.2768; low 7 < level: reverse, level 13
struct SarCase { std::vector<double> newestFirst; };
TEST(ParabolicSar, LevelsFollowTheRules) {
    StudyBars b;
    double rows[5][3] = {{10, 8, 9}, {11, 9, 10}, {12, 10, 11}, {13, 11, 12}, {12, 7, 8}};
    for (auto& r : rows) {
        b.high.push_back(r[0]);
        b.low.push_back(r[1]);
        b.close.push_back(r[2]);
    }
    std::vector<double> v = CalcSarLevels(b, 2, 0.02, 0.2);
    ASSERT_EQ(v.size(), 3u);
    EXPECT_DOUBLE_EQ(v[0], 8);
    EXPECT_DOUBLE_EQ(v[1], 8.08);
    EXPECT_DOUBLE_EQ(v[2], 13);
    // A first stored bar closing below the oldest close starts down at the highest high.
    b.close[2] = 5;
    EXPECT_DOUBLE_EQ(CalcSarLevels(b, 2, 0.02, 0.2)[0], 11);
    EXPECT_TRUE(CalcSarLevels(b, 5, 0.02, 0.2).empty());
}

TEST(ParabolicSar, NothingVisibleIsNoMinimum) {
    CStudySettings s;
    CStudySAR sar(s);
    TestBars bars = TestBars::Walk(3);
    sar.Calculate(&bars.list);
    EXPECT_EQ(sar.GetMin(2, 0), -1.0);
    EXPECT_EQ(sar.GetMax(2, 0), 0.0);
}

// Highs 10, 11, lows 9, 10, a third close 11.5 (P1 = P2 = 2) breaks out up;
// a fourth close 11.8 does not (the last mark was up); a fifth close 9 falls
// below the lows 10.5, 11 of the two bars before it: down.
TEST(F1Marks, MarksAlternate) {
    TestBars bars;
    bars.Add(9.5, 10, 9, 9.5);
    bars.Add(10.5, 11, 10, 10.5);
    bars.Add(11, 11.6, 10.5, 11.5);
    bars.Add(11.5, 12, 11, 11.8);
    bars.Add(11, 11.5, 8.5, 9);
    CStudySettings s;
    CStudyF1 f1(s);
    f1.Calculate(&bars.list);
    ASSERT_EQ(f1.GetCount(), 5);
    EXPECT_EQ(f1.Record(2).mark, 1);
    EXPECT_EQ(f1.Record(1).mark, 0);
    EXPECT_EQ(f1.Record(0).mark, 2);
    // A close of exactly the highest high + 0.000001 is no breakout.
    TestBars edge;
    edge.Add(10, 10, 9, 10);
    edge.Add(10, 11, 9, 10);
    edge.Add(11, 12, 10, 11.000001);
    CStudyF1 f2(s);
    f2.Calculate(&edge.list);
    EXPECT_EQ(f2.Record(0).mark, 0);
}

TEST(F1Marks, UpdateLastRetestsTheNewestBar) {
    TestBars bars;
    bars.Add(9.5, 10, 9, 9.5);
    bars.Add(10.5, 11, 10, 10.5);
    bars.Add(10.5, 10.8, 10.1, 10.6);
    CStudySettings s;
    CStudyF1 f1(s);
    f1.Calculate(&bars.list);
    EXPECT_EQ(f1.Record(0).mark, 0);
    bars.owned.back()->SetClose(11.5);
    f1.UpdateLast(&bars.list, 1);
    EXPECT_EQ(f1.GetCount(), 3);
    EXPECT_EQ(f1.Record(0).mark, 1);
    bars.Add(11, 11.2, 8, 8.5);
    f1.UpdateLast(&bars.list, 0);
    EXPECT_EQ(f1.GetCount(), 4);
    EXPECT_EQ(f1.Record(0).mark, 2);
}
