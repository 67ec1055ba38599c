// Lower panes of one amount per bar drawn as vertical lines from the bottom
// on a zero-based axis: volume, turnover and open interest. A negative
// amount counts as 0. The volume pane shows by how much the volume rose
// since the previous bar (the bar volumes are running totals), or the whole
// volume when it fell, and 0 after a bar without volume.
//
// Warm-up: a value for every bar (the oldest volume value is always 0).
#pragma once

#include "studies/Study.h"
#include "studies/StudySettings.h"

// The per-bar values, oldest first.
std::vector<double> CalcVolumeChanges(const std::vector<double>& volumes);
// The axis label of an amount: K and M suffixes, trailing zeros and point removed.
CString FormatAmountLabel(double value);
// The label step of an amount axis up to `max`: 2, 5 or 10 times a power of ten, 0 for max <= 0.
double AmountAxisStep(double max);

class CStudyAmount : public CPanelStudy {
public:
    enum Kind { Volume, Turnover, OpenInterest };
    CStudyAmount(Kind kind, const CStudySettings& s);

    void DrawAxis(CDC* dc, int left, int top, int right, int bottom, double max, double min,
                  double scale) override;
    void DrawTitle(CDC* dc, int left, int top, int right, int bottom) override;
    void Calculate(const CChartBarList* bars) override;
    void Draw(CDC* dc, int left, int top, int right, int bottom, unsigned last, unsigned first,
              double spacing) override;
    int GetStudyId() const override;
    std::unique_ptr<StudyValueTextList> GetValueTexts(int index) const override;
    int WarmUp() const override { return 0; }
    // O(1): the newest amount from the newest two bars.
    bool UpdateNewest(const CChartBarList* bars, int kind) override;

    double GetVisibleMax(unsigned last, unsigned first) const {
        return VisibleMaxA(m_values, last, first, m_cachedMax);
    }
    const CValueList& Values() const { return m_values; }

private:
    Kind m_kind;
    CValueList m_values;
    COLORREF m_upColor, m_downColor;
    double m_cachedMax = 0.0;
    std::size_t m_bars = 0;  // bars of the last calculation or update
    bool m_calculated = false;
};

class CStudyVolume : public CStudyAmount {
public:
    explicit CStudyVolume(const CStudySettings& s) : CStudyAmount(Volume, s) {}
};
class CStudyTurnover : public CStudyAmount {
public:
    explicit CStudyTurnover(const CStudySettings& s) : CStudyAmount(Turnover, s) {}
};
class CStudyOpenInterest : public CStudyAmount {
public:
    explicit CStudyOpenInterest(const CStudySettings& s) : CStudyAmount(OpenInterest, s) {}
};
