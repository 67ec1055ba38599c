// The BW family on the median price (H + L) / 2: BW.AO, the short less the
// long moving average of the median; BW.AC, AO less its own short average;
// BW.AG, three smoothed averages each shifted by 3, 5 or 8 bars. Positions
// without a value hold kNoValue.
//
// Warm-up: AO max(p1, p2) - 1; AC p1 + p2 - 1; an AG line period + shift - 1.
#pragma once

#include "studies/FittedPanel.h"
#include "studies/StudySettings.h"

// Each returns one entry per bar, oldest first; false where it fails.
bool CalcBwaoList(const StudyBars& bars, int p1, int p2, std::vector<double>& out);
std::vector<double> CalcBwac(const StudyBars& bars, int p1, int p2);
bool CalcBwagLine(const StudyBars& bars, int period, int shift, std::vector<double>& out);
// One BW.AG value after the seed from the value before it and the close it follows.
double BwagStep(double value, double close, int period);

class CStudyBWAC : public CFittedPanelStudy {
public:
    enum Kind { AC, AO };
    CStudyBWAC(Kind kind, const CStudySettings& s);
    explicit CStudyBWAC(const CStudySettings& s) : CStudyBWAC(AC, s) {}
    ~CStudyBWAC() override { RecycleValueStorage(std::move(m_ao)); }
    void Calculate(const CChartBarList* bars) override;
    void DrawTitle(CDC* dc, int left, int top, int right, int bottom) override;
    int GetStudyId() const override { return m_kind == AC ? PANEL_BWAC : PANEL_BWAO; }
    std::unique_ptr<StudyValueTextList> GetValueTexts(int index) const override;
    int WarmUp() const override;
    // O(max(P1, P2)) reads, O(1) arithmetic on the running sums.
    bool UpdateNewest(const CChartBarList* bars, int kind) override;
    double GetVisibleMax(unsigned last, unsigned first) const override { return VisibleMax(m_values, last, first); }
    double GetVisibleMin(unsigned last, unsigned first) const override {
        double m = 0.0;
        VisibleMin(m_values, last, first, m, true);
        return m;
    }
    const CValueList& Values() const { return m_values; }

protected:
    void DrawLines(CDC* dc, const Mapping& m, unsigned last, unsigned first) override;

private:
    Kind m_kind;
    int m_period1, m_period2;
    COLORREF m_color;
    CValueList m_values;
    // For a live update: the running sums of the two median averages and of
    // AC's average of AO, before the newest bar and after it; AO (AC only).
    double m_sumBefore[3] = {0, 0, 0}, m_sumAfter[3] = {0, 0, 0};
    std::vector<double> m_ao;
    std::size_t m_bars = 0;
    bool m_calculated = false, m_steady = false;
};

class CStudyBWAO : public CStudyBWAC {
public:
    explicit CStudyBWAO(const CStudySettings& s) : CStudyBWAC(AO, s) {}
};

class CStudyBWAG : public CFittedPanelStudy {
public:
    explicit CStudyBWAG(const CStudySettings& s);
    void Calculate(const CChartBarList* bars) override;
    void DrawTitle(CDC* dc, int left, int top, int right, int bottom) override;
    int GetStudyId() const override { return PANEL_BWAG; }
    std::unique_ptr<StudyValueTextList> GetValueTexts(int index) const override;
    int WarmUp() const override { return ClampToInt(m_period[0] + 3LL - 1); }
    // O(1) per line past its seed.
    bool UpdateNewest(const CChartBarList* bars, int kind) override;
    double GetVisibleMax(unsigned last, unsigned first) const override;
    double GetVisibleMin(unsigned last, unsigned first) const override;
    const CValueList& Line(int k) const { return m_lines[k]; }

protected:
    void DrawLines(CDC* dc, const Mapping& m, unsigned last, unsigned first) override;

private:
    int m_period[3];
    COLORREF m_color[3];
    CValueList m_lines[3];
    std::size_t m_bars = 0;
    bool m_calculated = false;
};
