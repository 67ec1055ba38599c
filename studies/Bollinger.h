// Bollinger band overlay: the simple average of the close (middle) and an
// upper and a lower line `width` population standard deviations of the same
// closes away; a line value at or below 0 is shown as 0. Kept across ticks:
// UpdateLast brings the newest band up to date.
//
// Warm-up: the first band is at bar period - 1; more than `period` bars are needed.
#pragma once

#include "studies/Study.h"
#include "studies/StudySettings.h"

// The band of one average over its window of closes: m +- w * sqrt(sum (c - m)^2 / n),
// each line at least 0.
void CalcBollBand(const double* window, int n, double m, double width, double& upper, double& lower);

class CStudyBOLL : public COverlayStudy {
public:
    explicit CStudyBOLL(const CStudySettings& s);

    void Calculate(const CChartBarList* bars) override;
    double GetMax(unsigned last, unsigned first) const override;
    double GetMin(unsigned last, unsigned first) const override;
    void Draw(CDC* dc, int left, int top, int right, int bottom, unsigned last, unsigned first,
              double priceAtBottom, double spacing, double pixelsPerUnit) override;
    void DrawTitle(CDC* dc, int x, int top, int right, int bottom) override;
    int GetStudyId() const override { return OVERLAY_BOLL; }
    int DrawValueText(CDC* dc, int index, int y) override;
    int WarmUp() const override { return m_period > 0 ? m_period - 1 : 0; }

    // O(period): the window sum moves on as the full pass runs it, the band
    // is taken over the newest window, the cached extremes fold the new band in.
    bool UpdateNewest(const CChartBarList* bars, int kind) override;

    // kind 0: the bar list gained a newest bar; kind 1: the newest bar changed.
    void UpdateLast(const CChartBarList* bars, int kind);

    bool HasLists() const { return m_hasLists; }
    const CValueList& Upper() const { return m_upper; }
    const CValueList& Lower() const { return m_lower; }
    const CValueList& Middle() const { return m_middle; }

private:
    double m_cachedMax = -1.0;
    double m_cachedMin = -1.0;
    bool m_hasLists = false;
    // For a live update: the window sum and the cached extremes before the newest bar.
    double m_sumBefore = 0.0, m_maxBefore = -1.0, m_minBefore = -1.0;
    std::size_t m_bars = 0;
    CValueList m_upper, m_lower, m_middle;
    int m_period;
    double m_width;
    COLORREF m_bandColor, m_middleColor;
};
