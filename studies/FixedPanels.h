// Lower panes on a fixed scale: the stochastics KDL, SKDL and SKDL2 (0..100),
// SMI (-100..100), the RSI family (0..100), PSY (0..100) and William %R
// (-100..0).
//
// Warm-up (oldest-first bar of the first value; P, K, D the periods):
//   KDL   K from P + K - 2, D from P + K + D - 3 (needs more than P + K bars)
//   SKDL  K from P + K + D - 3, D from P + K + 2D - 4 (needs more than P + K bars)
//   (with K = 1 or D = 1 a test shadowed by an earlier one moves a start on
//   by a bar or shortens a collection: see the pass behind CalcKdl and CalcSkdl)
//   SKDL2 K from P + 1, D from P + 2 (needs more than P bars)
//   SMI   P1 - 1      RSI P (later while the first differences only rise or fall)
//   PSY   P - 1       WILL P - 1
#pragma once

#include "studies/Study.h"
#include "studies/StudyPaint.h"
#include "studies/StudySettings.h"

#include <utility>
#include <vector>

// --- arithmetic; results oldest first ---------------------------------------------------
struct StochLines { std::vector<double> k, d; };
StochLines CalcKdl(const StudyBars& bars, int p, int k, int d);
StochLines CalcSkdl(const StudyBars& bars, int p, int k, int d);
// SKDL2's recursive state after a bar: the raw value and the three smoothings.
struct Skdl2State { double rsv = 0.0, k = 0.0, d = 0.0, j = 0.0; };
// *before gets the state before the newest bar.
StochLines CalcSkdl2(const StudyBars& bars, int p, int k, int d, Skdl2State* before = nullptr);
// SMI's four averages (distance, its second smoothing, range, its second
// smoothing) before the newest bar and after it; steady when a live update
// can step them on.
struct SmiState {
    double before[4] = {0, 0, 0, 0}, after[4] = {0, 0, 0, 0};
    bool steady = false;
};
std::vector<double> CalcSmi(const StudyBars& bars, int p1, int p2, int p3, SmiState* state = nullptr);
// The value from the doubly smoothed distance and range.
double SmiValue(double num, double den);
std::vector<double> CalcRsi(const std::vector<double>& closes, int p);
// Wilder's running averages of rises (AU) and falls (AF) once seeded.
struct RsiState {
    double AU = 0.0, AF = 0.0;
    bool seeded = false;
    double Value() const;
    void Step(double diff, int p);  // one more difference after the seed
};
// CalcRsi, also giving the state before the newest difference and after it.
std::vector<double> CalcRsiState(const std::vector<double>& c, int p, RsiState* before, RsiState* after);
std::vector<double> CalcPsy(const std::vector<double>& closes, int p);
std::vector<double> CalcWill(const StudyBars& bars, int p);

// The frame of a fixed-scale pane: title band, plot area, axis with fixed ticks.
class CFixedPanelStudy : public CPanelStudy {
public:
    void Draw(CDC* dc, int left, int top, int right, int bottom, unsigned last, unsigned first,
              double spacing) override;
    void DrawAxis(CDC* dc, int left, int top, int right, int bottom, double max, double min,
                  double scale) override;

protected:
    struct Layout {
        double range;            // the value span of the pane
        double shift;            // added to a value before it is placed (SMI, WILL: 100)
        int tickStep;            // ticks at 0, step, ... range
        int labelShift;          // a tick's label is v + labelShift
        bool titleHeightScaled;  // the title band's 10 pixels
        bool plotTopScaled;      // the plot area's 10 pixels below the top
        bool labelOffsetScaled;  // the label box's 1 pixel right of the axis
    };
    virtual Layout GetLayout() const = 0;
    struct Mapping {
        StudyDpi dpi;
        int right, bottom;
        unsigned first;
        double spacing, scale, shift;
        PointMap Points(bool positiveOnly = false) const {
            return [this, positiveOnly](long long i, double v, int& x, int& y) {
                if (positiveOnly && !(v > 0.0)) return false;
                x = ToPixel(PanelX(dpi, right, i, first, spacing));
                y = ToPixel(bottom - (v + shift) / scale);
                return true;
            };
        }
    };
    virtual void DrawLines(CDC* dc, const Mapping& m, unsigned last, unsigned first) = 0;
};

class CStudyStochastic : public CFixedPanelStudy {
public:
    enum Kind { KDL, SKDL, SKDL2 };
    CStudyStochastic(Kind kind, const CStudySettings& s);
    void DrawTitle(CDC* dc, int left, int top, int right, int bottom) override;
    void Calculate(const CChartBarList* bars) override;
    int GetStudyId() const override { return m_kind == KDL ? PANEL_KDL : m_kind == SKDL ? PANEL_SKDL : PANEL_SKDL2; }
    std::unique_ptr<StudyValueTextList> GetValueTexts(int index) const override;
    int WarmUp() const override;
    // KDL, SKDL: the newest values over the newest P + K + 2D bars; SKDL2: one
    // step from the state before the newest bar.
    bool UpdateNewest(const CChartBarList* bars, int kind) override;
    const CValueList& K() const { return m_k; }
    const CValueList& D() const { return m_d; }

protected:
    Layout GetLayout() const override { return {100.0, 0.0, 20, 0, true, false, false}; }
    void DrawLines(CDC* dc, const Mapping& m, unsigned last, unsigned first) override;

private:
    Kind m_kind;
    int m_period, m_kPeriod, m_dPeriod;
    COLORREF m_kColor, m_dColor;
    CValueList m_k, m_d;
    Skdl2State m_before;  // SKDL2: the state before the newest bar
    std::size_t m_bars = 0;
    bool m_calculated = false;
};
class CStudyKDL : public CStudyStochastic {
public:
    explicit CStudyKDL(const CStudySettings& s) : CStudyStochastic(KDL, s) {}
};
class CStudySKDL : public CStudyStochastic {
public:
    explicit CStudySKDL(const CStudySettings& s) : CStudyStochastic(SKDL, s) {}
};
class CStudySKDL2 : public CStudyStochastic {
public:
    explicit CStudySKDL2(const CStudySettings& s) : CStudyStochastic(SKDL2, s) {}
};

class CStudySMI : public CFixedPanelStudy {
public:
    explicit CStudySMI(const CStudySettings& s);
    void DrawTitle(CDC* dc, int left, int top, int right, int bottom) override;
    void Calculate(const CChartBarList* bars) override;
    int GetStudyId() const override { return PANEL_SMI; }
    std::unique_ptr<StudyValueTextList> GetValueTexts(int index) const override;
    int WarmUp() const override { return m_p1 > 0 ? m_p1 - 1 : 0; }
    // O(P1): the newest window's extremes, then one step of each smoothing.
    bool UpdateNewest(const CChartBarList* bars, int kind) override;
    const CValueList& Values() const { return m_values; }

protected:
    Layout GetLayout() const override { return {200.0, 100.0, 50, -100, true, true, true}; }
    void DrawLines(CDC* dc, const Mapping& m, unsigned last, unsigned first) override;

private:
    int m_p1, m_p2, m_p3;
    CValueList m_values;
    SmiState m_state;
    std::size_t m_bars = 0;
    bool m_calculated = false;
    COLORREF m_color;
};

// One RSI line: its period, colour and values.
class CRSILine {
public:
    virtual ~CRSILine() = default;
    void Calculate(const StudyBars& bars) { values = CValueList(CalcRsiState(bars.close, period, &before, &after)); }
    // The newest value after a live update, from the state before the
    // newest bar; false when the line is still seeding.
    bool UpdateNewest(const CChartBarList* bars, int kind);
    int period = 0;
    RsiState before, after;
    COLORREF color = 0;
    CValueList values;
};

class CStudyRSIBase : public CFixedPanelStudy {
protected:
    Layout GetLayout() const override { return {100.0, 0.0, 20, 0, false, true, true}; }
};

class CStudyRSI : public CStudyRSIBase {
public:
    explicit CStudyRSI(const CStudySettings& s);
    void DrawTitle(CDC* dc, int left, int top, int right, int bottom) override;
    void Calculate(const CChartBarList* bars) override;
    int GetStudyId() const override { return PANEL_RSI; }
    std::unique_ptr<StudyValueTextList> GetValueTexts(int index) const override;
    int WarmUp() const override { return m_lines[0].period; }
    // O(1): one Wilder step per line from the state before the newest bar.
    bool UpdateNewest(const CChartBarList* bars, int kind) override;
    const CRSILine& Line(int k) const { return m_lines[k]; }

protected:
    void DrawLines(CDC* dc, const Mapping& m, unsigned last, unsigned first) override;

private:
    CRSILine m_lines[2];
    std::size_t m_bars = 0;
    bool m_calculated = false;
};

// RSI with a simple (RSI_SMA) or exponential (RSI_EMA) average. The average's
// period and colour are read from the settings block at every use.
class CStudyRSIAverage : public CStudyRSIBase {
public:
    enum Kind { SMA, EMA };
    CStudyRSIAverage(Kind kind, const CStudySettings& s);
    ~CStudyRSIAverage() override { RecycleValueStorage(std::move(m_average)); }
    void DrawTitle(CDC* dc, int left, int top, int right, int bottom) override;
    void Calculate(const CChartBarList* bars) override;
    int GetStudyId() const override { return m_kind == SMA ? PANEL_RSI_SMA : PANEL_RSI_EMA; }
    std::unique_ptr<StudyValueTextList> GetValueTexts(int index) const override;
    int WarmUp() const override { return m_line.period; }
    // O(1): the RSI step, then one step of the average.
    bool UpdateNewest(const CChartBarList* bars, int kind) override;
    const CRSILine& Line() const { return m_line; }
    // Oldest first, one entry per RSI value.
    const std::vector<double>& Average() const { return m_average; }
    void DrawAverage(CDC* dc, const Mapping& m, unsigned last, unsigned first);

protected:
    void DrawLines(CDC* dc, const Mapping& m, unsigned last, unsigned first) override;

private:
    int Period2() const { return m_kind == SMA ? m_settings.m_nRSISMAPeriod2 : m_settings.m_nRSIEMAPeriod2; }
    COLORREF Color2() const { return m_kind == SMA ? m_settings.m_crRSISMA2 : m_settings.m_crRSIEMA2; }
    Kind m_kind;
    const CStudySettings& m_settings;
    CRSILine m_line;
    std::vector<double> m_average;
    std::size_t m_bars = 0;
    bool m_calculated = false;
    int m_period2 = 0;                              // the average's period at the calculation
    double m_sumBefore = 0.0, m_sumAfter = 0.0;     // SMA running sums before / after the newest entry
};
class CStudyRSISMA : public CStudyRSIAverage {
public:
    explicit CStudyRSISMA(const CStudySettings& s) : CStudyRSIAverage(SMA, s) {}
};
class CStudyRSIEMA : public CStudyRSIAverage {
public:
    explicit CStudyRSIEMA(const CStudySettings& s) : CStudyRSIAverage(EMA, s) {}
};

// PSY (0..100) and William %R (-100..0): one line each.
class CStudyPSY : public CFixedPanelStudy {
public:
    explicit CStudyPSY(const CStudySettings& s);
    void DrawTitle(CDC* dc, int left, int top, int right, int bottom) override;
    void Calculate(const CChartBarList* bars) override;
    int GetStudyId() const override { return PANEL_PSY; }
    // O(P): the newest value over the P + 1 newest bars.
    bool UpdateNewest(const CChartBarList* bars, int kind) override;
    std::unique_ptr<StudyValueTextList> GetValueTexts(int index) const override;
    int WarmUp() const override { return m_period > 0 ? m_period - 1 : 0; }
    const CValueList& Values() const { return m_values; }

protected:
    Layout GetLayout() const override { return {100.0, 0.0, 20, 0, true, true, true}; }
    void DrawLines(CDC* dc, const Mapping& m, unsigned last, unsigned first) override;

private:
    int m_period;
    COLORREF m_color;
    CValueList m_values;
    std::size_t m_bars = 0;
    bool m_calculated = false;
};

class CStudyWILL : public CFixedPanelStudy {
public:
    explicit CStudyWILL(const CStudySettings& s);
    void DrawTitle(CDC* dc, int left, int top, int right, int bottom) override;
    void Calculate(const CChartBarList* bars) override;
    int GetStudyId() const override { return PANEL_WILL; }
    // O(P): the newest value over the P + 1 newest bars.
    bool UpdateNewest(const CChartBarList* bars, int kind) override;
    std::unique_ptr<StudyValueTextList> GetValueTexts(int index) const override;
    int WarmUp() const override { return m_period > 0 ? m_period - 1 : 0; }
    const CValueList& Values() const { return m_values; }

protected:
    Layout GetLayout() const override { return {100.0, 100.0, 20, -100, true, true, true}; }
    void DrawLines(CDC* dc, const Mapping& m, unsigned last, unsigned first) override;

private:
    int m_period;
    CValueList m_values;
    COLORREF m_color;
    std::size_t m_bars = 0;
    bool m_calculated = false;
};
