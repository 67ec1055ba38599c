// Parabolic stop-and-reverse overlay, drawn as a short dash at every bar.
// The starting level comes from a window of `period` bars: the lowest low,
// or the highest high when the first stored bar closes below the oldest
// close (a down trend). The factor starts at the value stored under "Max"
// and grows by it up to the value stored under "Step". The level is not
// limited by the lows or highs of earlier bars.
//
// Warm-up: the first level is at bar `period`; more than `period` bars are needed.
#pragma once

#include "studies/Study.h"
#include "studies/StudySettings.h"

// The levels oldest first, from bar n on (empty unless 0 <= n < bar count).
// The level, the extreme price, the factor and the direction after a bar.
struct SarState {
    double level = 0.0, extreme = 0.0, factor = 0.0;
    bool up = true;
    // One bar after the first level; returns the new level.
    double Step(double h, double l, double start, double cap);
};
// *before and *after get the state before the newest bar and after it.
std::vector<double> CalcSarLevels(const StudyBars& bars, int n, double start, double cap,
                                  SarState* before = nullptr, SarState* after = nullptr);

class CStudySAR : public COverlayStudy {
public:
    explicit CStudySAR(const CStudySettings& s);

    void Calculate(const CChartBarList* bars) override;
    double GetMax(unsigned last, unsigned first) const override;
    double GetMin(unsigned last, unsigned first) const override;
    void Draw(CDC* dc, int left, int top, int right, int bottom, unsigned last, unsigned first,
              double priceAtBottom, double spacing, double pixelsPerUnit) override;
    void DrawTitle(CDC* dc, int x, int top, int right, int bottom) override;
    int GetStudyId() const override { return OVERLAY_SAR; }
    int DrawValueText(CDC* dc, int index, int y) override;
    int WarmUp() const override { return m_period; }
    // O(1): one step from the state before the newest bar.
    bool UpdateNewest(const CChartBarList* bars, int kind) override;

    const CValueList& Values() const { return m_values; }

private:
    int m_period;
    double m_cap;    // under "Step"
    double m_start;  // under "Max"
    CValueList m_values;
    COLORREF m_color;
    SarState m_before, m_after;
    std::size_t m_bars = 0;
    bool m_calculated = false;
};
