// F1 breakout marks: an up arrow under a bar whose close rises above the
// highest high of the P1 bars before it, a down arrow over a bar whose close
// falls below the lowest low of the P2 bars before it, the two kinds
// alternating. Kept across ticks: UpdateLast re-tests the newest bar against
// one window of max(P1, P2) bars.
//
// Warm-up: no up mark before bar P1, no down mark before bar P2.
#pragma once

#include "studies/Study.h"
#include "studies/StudySettings.h"

#include <cstdint>
#include <vector>

struct F1Mark {
    double high;
    double low;
    std::int64_t time;
    int mark;  // 0 none, 1 up, 2 down
};

// The marks of the bars, oldest first (one per bar).
std::vector<int> CalcF1Marks(const StudyBars& bars, int p1, int p2);

class CStudyF1 : public COverlayStudy {
public:
    explicit CStudyF1(const CStudySettings& s);

    void Calculate(const CChartBarList* bars) override;
    double GetMax(unsigned last, unsigned first) const override;
    double GetMin(unsigned last, unsigned first) const override;
    void Draw(CDC* dc, int left, int top, int right, int bottom, unsigned last, unsigned first,
              double priceAtBottom, double spacing, double pixelsPerUnit) override;
    void DrawTitle(CDC* dc, int x, int top, int right, int bottom) override {}
    int GetStudyId() const override { return OVERLAY_F1; }
    int DrawValueText(CDC* dc, int index, int y) override { return y; }
    int WarmUp() const override { return m_p1 < m_p2 ? m_p1 : m_p2; }

    // O(max(P1, P2)): the newest bar tested against the bars before it,
    // following the last mark before it; the cached extremes fold it in.
    bool UpdateNewest(const CChartBarList* bars, int kind) override;

    // kind 0: the bar list gained a newest bar; kind 1: the newest bar changed.
    void UpdateLast(const CChartBarList* bars, int kind);

    static void DrawUpMark(CDC* dc, int x, int y);
    static void DrawDownMark(CDC* dc, int x, int y);

    int GetCount() const { return static_cast<int>(m_records.size()); }
    // The record i bars back from the newest.
    const F1Mark& Record(int i) const { return m_records[m_records.size() - 1 - i]; }

private:
    double m_cachedHigh = 0.0;
    double m_cachedLow = 0.0;
    std::vector<F1Mark> m_records;  // oldest first
    int m_p1, m_p2;
    // For a live update: the last mark and the cached extremes before the newest bar.
    int m_stateBefore = 0;
    double m_highBefore = 0.0, m_lowBefore = 0.0;
    std::size_t m_bars = 0;
    bool m_calculated = false;
};
