// Price-pane overlays of three moving averages of the close: simple (SMA),
// linearly weighted (WMA) and exponential (EMA), each with three lines of
// their own period and colour.
//
// Warm-up: an SMA or WMA line of period n has its first value at bar n - 1
// and needs more than n bars; an EMA line has a value at every bar (seeded
// with the oldest close) and also needs more than n bars.
#pragma once

#include "studies/Study.h"
#include "studies/StudySettings.h"

#include <vector>

// One line of a moving-average overlay.
struct CMALine {
    double cachedMax = -1.0;
    double cachedMin = -1.0;
    int period = 0;
    COLORREF color = 0;
    CValueList values;
    // SMA: the running window sum after the bar before the newest (for a
    // live update of the newest bar).
    double sumBefore = 0.0;
};

// The arithmetic, over closes oldest first; each returns the values oldest
// first (empty when the period is below 1 or not smaller than the bar count).
std::vector<double> CalcSmaLine(const std::vector<double>& closes, int period);
// WMA: each window's weighted sum taken afresh, oldest close first.
std::vector<double> CalcWmaLine(const std::vector<double>& closes, int period);
// The weighted average of the `period` closes from `window` on (oldest
// first): sum of (1-based position x close) over period (period + 1) / 2,
// that divisor in integer arithmetic.
double WmaValue(const double* window, int period);

class CStudyMovingAverage : public COverlayStudy {
public:
    enum Kind { SMA, WMA, EMA };
    CStudyMovingAverage(Kind kind, const CStudySettings& s);

    void Calculate(const CChartBarList* bars) override;
    double GetMax(unsigned last, unsigned first) const override;
    double GetMin(unsigned last, unsigned first) const override;
    void Draw(CDC* dc, int left, int top, int right, int bottom, unsigned last, unsigned first,
              double priceAtBottom, double spacing, double pixelsPerUnit) override;
    void DrawTitle(CDC* dc, int x, int top, int right, int bottom) override;
    int GetStudyId() const override;
    int DrawValueText(CDC* dc, int index, int y) override;
    int WarmUp() const override;
    // O(period) per line for SMA and WMA (the window read from the tail),
    // O(1) for EMA; the cached extremes are walked again only when the
    // changed newest value was one of them.
    bool UpdateNewest(const CChartBarList* bars, int kind) override;

    const CMALine& Line(int k) const { return m_lines[k]; }

private:
    void CalcLine(CMALine& line, const std::vector<double>& closes);
    static void FoldExtremes(CMALine& line, bool ema);
    Kind m_kind;
    std::size_t m_bars = 0;  // bars of the last calculation or update
    CMALine m_lines[3];
};

class CStudySMA : public CStudyMovingAverage {
public:
    explicit CStudySMA(const CStudySettings& s) : CStudyMovingAverage(SMA, s) {}
};
class CStudyWMA : public CStudyMovingAverage {
public:
    explicit CStudyWMA(const CStudySettings& s) : CStudyMovingAverage(WMA, s) {}
};
class CStudyEMA : public CStudyMovingAverage {
public:
    explicit CStudyEMA(const CStudySettings& s) : CStudyMovingAverage(EMA, s) {}
};
