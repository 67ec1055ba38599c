// Lower panes on a fitted value axis: MACD, AR/BR, DMI with ADX, TRIX and OSC.
//
// Warm-up (oldest-first bar of the first value; each needs more bars than its period):
//   MACD   1 (every bar but the oldest)      AR   max(N - 1, 1), BR N
//   DMI    +DI/-DI N, ADX 2N - 1               TRIX 3N - 2, signal 3N - 3 + M
//   OSC    P - 1
#pragma once

#include "studies/FittedPanel.h"
#include "studies/StudySettings.h"

// --- arithmetic over closes/bars oldest first; results oldest first -----------

struct MacdLines { std::vector<double> dav, signal, dif; };
// DAV = EMA(fast) - EMA(slow) (both seeded with the oldest close), the
// signal an EMA with factor 2 / (smooth + 1) started from 0.0, DIF = DAV - signal;
// from the second bar on.
MacdLines CalcMacd(const std::vector<double>& closes, int fast, int slow, int smooth);
// The signal after DAV value a from the signal s before it.
double MacdSignalStep(double s, double a, int smooth);
// The two averages and the signal after one bar (for a live update).
struct MacdState { double fast = 0.0, slow = 0.0, signal = 0.0; };
// CalcMacd, also giving the state before the newest bar and after it (when
// there are values).
MacdLines CalcMacdState(const std::vector<double>& closes, int fast, int slow, int smooth, MacdState* before,
                        MacdState* after);
struct ArBrLines { std::vector<double> ar, br; };
// AR's and BR's window sums after a bar.
struct ArBrSums {
    double sa = 0, sb = 0, sc = 0, sd = 0;
    // Moves the sums on by bar i of the list, found at position j of the
    // newest bars t (t holds the bar leaving the windows and the close before it).
    void Step(const StudyBars& t, std::size_t j, std::size_t i, int n);
};
// *before and *after get the sums before the newest bar and after it.
ArBrLines CalcArBr(const StudyBars& bars, int n, ArBrSums* before = nullptr, ArBrSums* after = nullptr);
struct DmiLines { std::vector<double> plusDi, minusDi, adx; };
// The directional sums, the DX sum and ADX after a bar.
struct DmiState {
    double sp = 0, sm = 0, st = 0, dxSum = 0, adx = 0;
    // The bar at oldest-first position i >= 1 after the bar (ph, pl, pc);
    // returns 1 when +DI and -DI get a value (plus, minus), 3 when ADX does too.
    int Step(std::size_t i, int n, double h, double l, double ph, double pl, double pc, double& plus, double& minus);
};
// *before gets the state before the newest bar.
DmiLines CalcDmi(const StudyBars& bars, int n, DmiState* before = nullptr);
struct TrixLines { std::vector<double> trix, signal; };
// The three smoothings before the newest bar and after it, and the signal's
// running sum before the newest TRIX value; steady when a live update can
// step them on (every value past its seed, none 0 or the skip mark).
struct TrixState {
    double before[3] = {0, 0, 0}, after[3] = {0, 0, 0};
    double sumBefore = 0.0;
    bool steady = false;
};
TrixLines CalcTrix(const std::vector<double>& closes, int n, int m, TrixState* state = nullptr);
// The running sum of the window before the newest bar and after it go to
// *sumBefore and *sumAfter (for a live update with OscStep).
std::vector<double> CalcOsc(const std::vector<double>& closes, int p, double* sumBefore = nullptr,
                            double* sumAfter = nullptr);
// CalcOsc at position i: moves the running sum on and returns the value there.
double OscStep(const std::vector<double>& closes, std::size_t i, int p, double& sum);

class CStudyMACD : public CFittedPanelStudy {
public:
    explicit CStudyMACD(const CStudySettings& s);
    void Calculate(const CChartBarList* bars) override;
    void DrawTitle(CDC* dc, int left, int top, int right, int bottom) override;
    int GetStudyId() const override { return PANEL_MACD; }
    std::unique_ptr<StudyValueTextList> GetValueTexts(int index) const override;
    int WarmUp() const override { return 1; }
    // O(1): one step of both averages and the signal, and of the cached extremes.
    bool UpdateNewest(const CChartBarList* bars, int kind) override;
    double GetVisibleMax(unsigned last, unsigned first) const override;
    double GetVisibleMin(unsigned last, unsigned first) const override;
    const CValueList& Dav() const { return m_dav; }
    const CValueList& Signal() const { return m_macd; }
    const CValueList& Dif() const { return m_dif; }

protected:
    void DrawLines(CDC* dc, const Mapping& m, unsigned last, unsigned first) override;

private:
    void Fold(double a, double s, double c);
    int m_fast, m_slow, m_smooth;
    double m_cachedMax = 0.0, m_cachedMin = 0.0;
    // For a live update: the state and the cached extremes before the newest bar, the state after it.
    MacdState m_before, m_after;
    double m_maxBefore = 0.0, m_minBefore = 0.0;
    std::size_t m_bars = 0;
    bool m_calculated = false;
    COLORREF m_davColor, m_macdColor, m_difColor;
    CValueList m_dav, m_macd, m_dif;
};

class CStudyARBR : public CFittedPanelStudy {
public:
    explicit CStudyARBR(const CStudySettings& s);
    void Calculate(const CChartBarList* bars) override;
    void DrawTitle(CDC* dc, int left, int top, int right, int bottom) override;
    int GetStudyId() const override { return PANEL_ARBR; }
    std::unique_ptr<StudyValueTextList> GetValueTexts(int index) const override;
    int WarmUp() const override { return m_period > 1 ? m_period - 1 : 1; }
    // O(1) arithmetic on the four window sums over the newest N + 2 bars.
    bool UpdateNewest(const CChartBarList* bars, int kind) override;
    double GetVisibleMax(unsigned last, unsigned first) const override;
    double GetVisibleMin(unsigned last, unsigned first) const override;
    const CValueList& Ar() const { return m_ar; }
    const CValueList& Br() const { return m_br; }

protected:
    void DrawLines(CDC* dc, const Mapping& m, unsigned last, unsigned first) override;

private:
    int m_period;
    COLORREF m_arColor, m_brColor;
    CValueList m_ar, m_br;
    ArBrSums m_before, m_after;
    std::size_t m_bars = 0;
    bool m_calculated = false;
};

class CStudyDMI : public CFittedPanelStudy {
public:
    explicit CStudyDMI(const CStudySettings& s);
    void Calculate(const CChartBarList* bars) override;
    void DrawTitle(CDC* dc, int left, int top, int right, int bottom) override;
    int GetStudyId() const override { return PANEL_DMI; }
    std::unique_ptr<StudyValueTextList> GetValueTexts(int index) const override;
    int WarmUp() const override { return m_period; }
    // O(1): one step from the state before the newest bar.
    bool UpdateNewest(const CChartBarList* bars, int kind) override;
    double GetVisibleMax(unsigned last, unsigned first) const override;
    double GetVisibleMin(unsigned, unsigned) const override { return 0.0; }
    const CValueList& PlusDi() const { return m_plus; }
    const CValueList& MinusDi() const { return m_minus; }
    const CValueList& Adx() const { return m_adx; }

protected:
    void DrawLines(CDC* dc, const Mapping& m, unsigned last, unsigned first) override;

private:
    int m_period;
    COLORREF m_plusColor, m_minusColor, m_adxColor;
    CValueList m_plus, m_minus, m_adx;
    DmiState m_before;
    std::size_t m_bars = 0;
    bool m_calculated = false;
};

class CStudyTRIX : public CFittedPanelStudy {
public:
    explicit CStudyTRIX(const CStudySettings& s);
    void Calculate(const CChartBarList* bars) override;
    void DrawTitle(CDC* dc, int left, int top, int right, int bottom) override;
    int GetStudyId() const override { return PANEL_TRIX; }
    std::unique_ptr<StudyValueTextList> GetValueTexts(int index) const override;
    int WarmUp() const override { return ClampToInt(3LL * m_period1 - 2); }
    // O(1): one step of the three smoothings, the signal's running sum and the extremes.
    bool UpdateNewest(const CChartBarList* bars, int kind) override;
    double GetVisibleMax(unsigned last, unsigned first) const override;
    double GetVisibleMin(unsigned last, unsigned first) const override;
    const CValueList& Trix() const { return m_trix; }
    const CValueList& Signal() const { return m_signal; }

protected:
    void DrawLines(CDC* dc, const Mapping& m, unsigned last, unsigned first) override;
    bool NothingToDraw() const override { return m_trix.IsEmpty(); }

private:
    double m_cachedMax = -1.0, m_cachedMin = -1.0;
    double m_maxBefore = -1.0, m_minBefore = -1.0;  // the extremes before the newest value
    TrixState m_state;
    std::size_t m_bars = 0;
    bool m_calculated = false;
    int m_period1, m_period2;
    COLORREF m_color1, m_color2;
    CValueList m_trix, m_signal;
};

class CStudyOSC : public CFittedPanelStudy {
public:
    explicit CStudyOSC(const CStudySettings& s);
    void Calculate(const CChartBarList* bars) override;
    void DrawTitle(CDC* dc, int left, int top, int right, int bottom) override;
    int GetStudyId() const override { return PANEL_OSC; }
    std::unique_ptr<StudyValueTextList> GetValueTexts(int index) const override;
    int WarmUp() const override { return m_period > 0 ? m_period - 1 : 0; }
    // O(P) reads of the newest closes, O(1) arithmetic on the running sum.
    bool UpdateNewest(const CChartBarList* bars, int kind) override;
    double GetVisibleMax(unsigned last, unsigned first) const override { return VisibleMax(m_values, last, first); }
    double GetVisibleMin(unsigned last, unsigned first) const override {
        double m = 0.0;
        VisibleMin(m_values, last, first, m);
        return m;
    }
    const CValueList& Values() const { return m_values; }

protected:
    void DrawLines(CDC* dc, const Mapping& m, unsigned last, unsigned first) override;
    bool NothingToDraw() const override { return m_values.IsEmpty(); }

private:
    int m_period;
    COLORREF m_color = RGB(140, 119, 55);
    CValueList m_values;
    double m_sumBefore = 0.0, m_sumAfter = 0.0;
    std::size_t m_bars = 0;
    bool m_calculated = false;
};
