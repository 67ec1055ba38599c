/*
 * Computes the MACD, AR/BR, DMI, TRIX and OSC panes and keeps them current as the newest bar
 * changes. Each study's Calculate reads the bar columns it needs and runs a Calc function, which
 * also records the running state before the newest bar and after it. It then stores the results as
 * value lists. UpdateNewest works only after Calculate, and only for an update of the newest bar.
 * For an appended bar, the stored after-state becomes the before-state; for a changed bar, the
 * newest values are removed and rebuilt from the unchanged before-state, in constant or
 * period-bounded time. DrawLines, DrawTitle and GetValueTexts only read the stored lists.
 */
#include "studies/MomentumPanels.h"

#include <cmath>

// --- arithmetic ------------------------------------------------------------------

// S + (a - S) x 2 / (smoothing constant + 1): multiplied by 2, then divided.
double MacdSignalStep(double s, double a, int smooth) { return s + (a - s) * 2 / (static_cast<double>(smooth) + 1); }

// The same lines as CalcMacdState, with neither state recorded.
MacdLines CalcMacd(const std::vector<double>& closes, int fast, int slow, int smooth) {
    return CalcMacdState(closes, fast, slow, smooth, nullptr, nullptr);
}

// The fast and slow EMAs of the closes give DAV as their difference, MACD as DAV smoothed by
// MacdSignalStep, and DIF as DAV minus MACD. The loop starts at index 1, so n EMA entries give n -
// 1 values of each line; for example, 5 entries give 4.
MacdLines CalcMacdState(const std::vector<double>& closes, int fast, int slow, int smooth, MacdState* before,
                        MacdState* after) {
    MacdLines out;
    ScratchValues e1Store, e2Store;
    const std::vector<double>& e1 = *e1Store;
    const std::vector<double>& e2 = *e2Store;
    CalcEmaListInto(closes, fast, *e1Store);
    CalcEmaListInto(closes, slow, *e2Store);
    std::size_t n = e2.size();
    // Both EMA lists must be non-empty and of the same length, and the smoothing constant at least
    // 1; otherwise all three lines are empty.
    if (n == 0 || e1.size() != n || smooth < 1) return out;
    for (auto* v : {&out.dav, &out.signal, &out.dif}) ReserveValues(*v, n);
    // The signal is seeded at 0.0, so its first value is a x 2 / (smooth + 1). With smooth = 9 and
    // a first DAV of 1.0, that is 0.2.
    double s = 0.0;
    for (std::size_t i = 1; i < n; ++i) {
        // Taken before the last step: the two EMAs at the entry before the newest and the signal
        // through that entry. UpdateNewest steps this state with a fresh close when the newest bar
        // changes.
        if (i + 1 == n && before) *before = {e1[i - 1], e2[i - 1], s};
        double a = e1[i] - e2[i];
        s = MacdSignalStep(s, a, smooth);
        out.dav.push_back(a);
        out.signal.push_back(s);
        out.dif.push_back(a - s);
    }
    // The EMAs and signal at the newest entry; an appended bar makes this the before-state.
    if (after) *after = {e1[n - 1], e2[n - 1], s};
    return out;
}

// AR over the last N bars: sum (H - O) / sum (O - L) x 100, from bar N - 1
// (never at the oldest bar). BR: sum max(0, H - C') / sum max(0, C' - L) x 100
// with C' the previous close, from bar N. A zero denominator gives 100.
ArBrLines CalcArBr(const StudyBars& bars, int n, ArBrSums* before, ArBrSums* after) {
    ArBrLines out;
    // There must be more bars than N, and N at least 1; otherwise both lines are empty.
    if (n < 1 || static_cast<std::size_t>(n) >= bars.size()) return out;
    std::size_t N = static_cast<std::size_t>(n);
    ReserveValues(out.ar, bars.size());
    ReserveValues(out.br, bars.size());
    // The four terms of a bar; BR's two start at bar 1 (they need the close before).
    auto termA = [&bars](std::size_t i) { return bars.high[i] - bars.open[i]; };
    auto termB = [&bars](std::size_t i) { return bars.open[i] - bars.low[i]; };
    auto termC = [&bars](std::size_t i) {
        double c = bars.high[i] - bars.close[i - 1];
        return c > 0 ? c : 0.0;
    };
    auto termD = [&bars](std::size_t i) {
        double d = bars.close[i - 1] - bars.low[i];
        return d > 0 ? d : 0.0;
    };
    // Each window sums its last N terms; once full, the term leaving it is
    // taken off after the new one is added.
    double sa = 0, sb = 0, sc = 0, sd = 0;
    for (std::size_t i = 0; i < bars.size(); ++i) {
        // The four sums through the bar before the newest, for UpdateNewest.
        if (before && i + 1 == bars.size()) *before = {sa, sb, sc, sd};
        sa = i >= N ? (sa + termA(i)) - termA(i - N) : sa + termA(i);
        sb = i >= N ? (sb + termB(i)) - termB(i - N) : sb + termB(i);
        if (i > 0) {
            // BR's window begins at bar 1, so it is full one bar later than AR's. Through bar N,
            // sc holds terms 1..N. At bar N + 1 it adds term N + 1 and drops term 1, keeping N
            // terms.
            sc = i - 1 >= N ? (sc + termC(i)) - termC(i - N) : sc + termC(i);
            sd = i - 1 >= N ? (sd + termD(i)) - termD(i - N) : sd + termD(i);
        }
        // AR starts at bar N - 1, when its window first holds N terms, but never at bar 0. With N
        // = 3, AR starts at bar 2 and BR at bar 3; with N = 1, both start at bar 1.
        if (i > 0 && i + 1 >= N) {
            // Both sums are scaled by 1/N, so the ratio is sa / sb; the zero test is on the scaled
            // denominator.
            double a = (1.0 / n) * sa, b = (1.0 / n) * sb;
            out.ar.push_back(b != 0 ? a / b * 100 : 100.0);
        }
        if (i >= N) {
            double c = (1.0 / n) * sc, d = (1.0 / n) * sd;
            out.br.push_back(d != 0 ? c / d * 100 : 100.0);
        }
    }
    // The sums after the newest bar; an appended bar makes them the before-state.
    if (after) *after = {sa, sb, sc, sd};
    return out;
}

// Steps the four sums over one bar. j is that bar's index in the tail t, and i its index in the
// whole list. The leaving bar is j - N in t, and it needs the close before it, so t must reach
// back N + 1 bars from j when i >= N.
void ArBrSums::Step(const StudyBars& t, std::size_t j, std::size_t i, int n) {
    std::size_t N = static_cast<std::size_t>(n);
    auto terms = [&t](std::size_t k, double v[4]) {
        v[0] = t.high[k] - t.open[k];
        v[1] = t.open[k] - t.low[k];
        v[2] = v[3] = 0.0;
        // A bar at index 0 of t has no close before it, so its BR terms are 0. UpdateNewest passes
        // a tail starting at the list's first bar only when the list is short, where this matches
        // CalcArBr's rule.
        if (k == 0) return;  // BR's terms start a bar later
        double c = t.high[k] - t.close[k - 1], d = t.close[k - 1] - t.low[k];
        v[2] = c > 0 ? c : 0.0;
        v[3] = d > 0 ? d : 0.0;
    };
    double v[4], r[4] = {0.0, 0.0, 0.0, 0.0};  // r is read only once a bar leaves the windows
    terms(j, v);
    // The terms of the bar leaving the windows are read only once AR's window is full; until then
    // r stays 0.
    if (i >= N) terms(j - N, r);
    // As the sliding windows in CalcArBr: AR's from bar 0, BR's from bar 1.
    sa = i >= N ? (sa + v[0]) - r[0] : sa + v[0];
    sb = i >= N ? (sb + v[1]) - r[1] : sb + v[1];
    sc = i - 1 >= N ? (sc + v[2]) - r[2] : sc + v[2];
    sd = i - 1 >= N ? (sd + v[3]) - r[3] : sd + v[3];
}

// Directional sums over bars 1..N, then carried as (N - 1)/N of themselves
// plus the new term; up and down moves both count. ADX: the mean of the first
// N DX values, then (DX + (N - 1) ADX) / N. A zero true-range sum gives DIs
// of 0, a zero DI sum a DX of 0 (flat bars never produce a non-number).
int DmiState::Step(std::size_t i, int n, double h, double l, double ph, double pl, double pc, double& plus,
                   double& minus) {
    // Returns 0 before bar N, 1 (DIs only) from bar N to 2N - 2, and 3 (DIs and ADX) from 2N - 1
    // on. Bit 2 marks an ADX value. With N = 14, the DIs start at bar 14 and ADX at bar 27.
    std::size_t N = static_cast<std::size_t>(n);
    double up = h - ph, down = pl - l;
    if (up < 0) up = 0;
    if (down < 0) down = 0;
    // The true range: the largest of high - low and the distances from the previous close to the
    // high and to the low.
    double tr = h - l;
    if (std::fabs(h - pc) > tr) tr = std::fabs(h - pc);
    if (std::fabs(l - pc) > tr) tr = std::fabs(l - pc);
    // Bars 1..N only add to the sums, so the first DIs at bar N rest on exactly N terms.
    if (i <= N) {
        sp += up;
        sm += down;
        st += tr;
    } else {
        // Multiply, divide, add, in that order.
        double Nd = static_cast<double>(N);
        sp = (Nd - 1) * sp / Nd + up;
        sm = (Nd - 1) * sm / Nd + down;
        st = (Nd - 1) * st / Nd + tr;
    }
    if (i < N) return 0;
    plus = 0;
    minus = 0;
    // The DIs are each directional sum as a percentage of the true-range sum.
    if (st != 0) {
        double k = 1 / st;
        plus = k * sp * 100;
        minus = k * sm * 100;
    }
    double dx = (minus + plus) != 0 ? std::fabs(plus - minus) * 100 / (minus + plus) : 0.0;
    // DX values from bar N through 2N - 1 (N of them) are collected. The first ADX is their mean;
    // with N = 3, DX at bars 3, 4 and 5 gives ADX at bar 5.
    if (i < 2 * N - 1) {
        dxSum += dx;
        return 1;
    }
    if (i == 2 * N - 1) {
        dxSum += dx;
        adx = dxSum / n;
    } else {
        adx = (dx + (n - 1) * adx) / n;
    }
    return 3;
}

// Steps from bar 1, since each step needs the bar before it. Only the before-state is kept;
// UpdateNewest re-steps the newest bar from it.
DmiLines CalcDmi(const StudyBars& bars, int n, DmiState* before) {
    DmiLines out;
    // There must be more bars than N, and N at least 1; otherwise all lines are empty.
    if (n < 1 || static_cast<std::size_t>(n) >= bars.size()) return out;
    for (auto* v : {&out.plusDi, &out.minusDi, &out.adx}) ReserveValues(*v, bars.size());
    DmiState state;
    for (std::size_t i = 1; i < bars.size(); ++i) {
        // The state before the newest bar's step.
        if (before && i + 1 == bars.size()) *before = state;
        double plus, minus;
        int r = state.Step(i, n, bars.high[i], bars.low[i], bars.high[i - 1], bars.low[i - 1], bars.close[i - 1],
                           plus, minus);
        if (r & 1) {
            out.plusDi.push_back(plus);
            out.minusDi.push_back(minus);
        }
        // The DI lists are one entry longer than ADX for each bar of the DX seeding.
        if (r & 2) out.adx.push_back(state.adx);
    }
    return out;
}

// Three exponential smoothings, each seeded with its input's first entry and
// stripped of its first N - 1 entries; TRIX = (e - e') / e x 100 with the
// current value e as divisor; the signal is the M-bar mean of TRIX.
TrixLines CalcTrix(const std::vector<double>& closes, int n, int m, TrixState* state) {
    TrixLines out;
    if (state) *state = TrixState();
    // Fewer than 3N - 1 closes gives empty lines and a default, non-steady state.
    if (n < 1 || closes.size() < 3 * static_cast<std::size_t>(n) - 1) return out;
    // The three stages run side by side in one pass: stage s smooths the
    // stripped output of the stage before, so its stripped output starts at
    // bar (s + 1)(N - 1). From 3N - 1 closes on every stage has more input
    // than its period, so none comes out empty.
    std::size_t strip = static_cast<std::size_t>(n - 1), count = closes.size();
    // The length of the third stage's stripped output: the closes less 3(N - 1).
    std::size_t e3Size = count - 3 * strip;
    ListEmaStep stage[3] = {ListEmaStep(n), ListEmaStep(n), ListEmaStep(n)};
    double e[3] = {0.0, 0.0, 0.0}, before[3] = {0.0, 0.0, 0.0};
    ReserveValues(out.trix, e3Size);
    double prev = 0.0;
    for (std::size_t i = 0; i < count; ++i) {
        e[0] = stage[0](closes[i]);
        if (i >= strip) e[1] = stage[1](e[0]);
        if (i >= 2 * strip) e[2] = stage[2](e[1]);
        // Each stage's value at the bar before the newest, for UpdateNewest.
        if (i + 2 == count)
            for (int s = 0; s < 3; ++s) before[s] = e[s];
        if (i < 3 * strip) continue;
        double v = e[2];
        // The first stripped third-stage value has no value before it, so it only seeds prev.
        if (i == 3 * strip) {
            prev = v;
            continue;
        }
        // A stage value equal to kListEmaSkip gives no TRIX value and leaves prev unchanged.
        if (v == kListEmaSkip) continue;
        // A smoothed value of 0 has no rate of change: no value for that bar.
        if (v != 0.0) out.trix.push_back((v - prev) / v * 100);
        prev = v;
    }
    // The signal is the M-value simple mean of TRIX. With exactly M TRIX values, it is the single
    // mean of all of them.
    if (m >= 1 && out.trix.size() >= static_cast<std::size_t>(m)) out.signal = CalcSmaValues(out.trix, m);
    if (m >= 1 && out.trix.size() == static_cast<std::size_t>(m)) out.signal = {SumValues(out.trix) / m};
    // The state is filled only when the third stage has at least two entries.
    if (state && e3Size >= 2) {
        TrixState& t = *state;
        for (int s = 0; s < 3; ++s) {
            t.before[s] = before[s];
            t.after[s] = e[s];
        }
        // The signal's running sum, as CalcSmaValues keeps it, before the newest TRIX value.
        double sum = 0.0;
        std::size_t w = static_cast<std::size_t>(m);
        // Runs the signal's window over every TRIX value but the newest. The sum ends holding the
        // M values up to the second newest.
        for (std::size_t i = 0; i + 1 < out.trix.size(); ++i) {
            sum += out.trix[i];
            if (i >= w) sum -= out.trix[i - w];
        }
        t.sumBefore = sum;
        // A skipped or zero stage value, at the newest bar or the one before, leaves steady false.
        // UpdateNewest then refuses, and a full Calculate is needed.
        for (double x : {e[0], e[1], e[2], t.before[0], t.before[1], t.before[2]})
            if (x == kListEmaSkip || x == 0.0) return out;
        // Steady: every stage smoothed past its seed, a TRIX value at the newest
        // bar, and the signal past its first value.
        t.steady = out.signal.size() >= 2;
    }
    return out;
}

// The close as a percentage of the mean of the last P closes (itself included).
std::vector<double> CalcOsc(const std::vector<double>& closes, int p, double* sumBefore, double* sumAfter) {
    // With p < 1, or no more than p closes, the result is empty. Otherwise the values start at bar
    // p - 1, giving closes - p + 1 of them.
    std::vector<double> out;
    if (p < 1 || static_cast<std::size_t>(p) >= closes.size()) return out;
    ReserveValues(out, closes.size() - static_cast<std::size_t>(p - 1));
    double sum = 0.0;
    for (std::size_t i = 0; i < closes.size(); ++i) {
        // The running sum through the bar before the newest.
        if (sumBefore && i + 1 == closes.size()) *sumBefore = sum;
        double v = OscStep(closes, i, p, sum);
        if (i + 1 >= static_cast<std::size_t>(p)) out.push_back(v);
    }
    if (sumAfter) *sumAfter = sum;
    return out;
}

// Adds close i to the window's sum and drops close i - p once the window is full. It returns the
// close as a percentage of the window mean, p / sum x close x 100. Closes 10 and 12 with p = 2
// give 2 / 22 x 12 x 100, about 109.09. A zero sum gives 0.
double OscStep(const std::vector<double>& closes, std::size_t i, int p, double& sum) {
    sum += closes[i];
    if (i >= static_cast<std::size_t>(p)) sum -= closes[i - p];
    return sum != 0 ? (p / sum) * closes[i] * 100.0 : 0.0;
}

// --- MACD ---------------------------------------------------------------------------

CStudyMACD::CStudyMACD(const CStudySettings& s)
    : m_fast(s.CapPeriod(s.m_nMACDPeriod1)), m_slow(s.CapPeriod(s.m_nMACDPeriod2)), m_smooth(s.m_nMACDSmooth),
      m_davColor(s.m_crMACDDAV), m_macdColor(s.m_crMACD), m_difColor(s.m_crMACDDIF) {}

void CStudyMACD::Calculate(const CChartBarList* bars) {
    if (!bars) return;
    StudyBarsReader read(bars, kBarClose);
    const StudyBars& b = read.Get();
    MacdLines l = CalcMacdState(b.close, m_fast, m_slow, m_smooth, &m_before, &m_after);
    // Every triple is folded into the cached extremes. Just before the newest is folded, the
    // extremes so far are saved, so a changed newest bar can be refolded from them.
    for (std::size_t i = 0; i < l.dav.size(); ++i) {
        if (i + 1 == l.dav.size()) {
            m_maxBefore = m_cachedMax;
            m_minBefore = m_cachedMin;
        }
        Fold(l.dav[i], l.signal[i], l.dif[i]);
    }
    m_dav = CValueList(std::move(l.dav));
    m_macd = CValueList(std::move(l.signal));
    m_dif = CValueList(std::move(l.dif));
    m_bars = b.size();
    m_calculated = true;
}

// The cached extremes start at 0.0, which the first value replaces.
void CStudyMACD::Fold(double a, double s, double c) {
    // Only DAV is checked against the 0.0 sentinel; MACD and DIF are compared directly. With a
    // cached max of 0.0, a = -2 and s = -1, the max becomes -2 and then -1.
    if (m_cachedMax == 0.0) m_cachedMax = a;
    else if (a > m_cachedMax) m_cachedMax = a;
    if (s > m_cachedMax) m_cachedMax = s;
    if (c > m_cachedMax) m_cachedMax = c;
    if (m_cachedMin == 0.0) m_cachedMin = a;
    else if (m_cachedMin > a) m_cachedMin = a;
    if (m_cachedMin > s) m_cachedMin = s;
    if (m_cachedMin > c) m_cachedMin = c;
}

bool CStudyMACD::UpdateNewest(const CChartBarList* bars, int kind) {
    // Two values at least, so the state before the newest bar is one of a value.
    if (!m_calculated || !IsNewestUpdate(bars, m_bars, kind) || m_dav.GetCount() < 2) return false;
    double close;
    if (!TailClose(bars, 0, close)) return false;
    // An appended bar: the previous after-state and extremes become the base. A changed bar keeps
    // the old base and drops the newest values so they can be rebuilt.
    if (kind == kUpdateAppended) {
        m_before = m_after;
        m_maxBefore = m_cachedMax;
        m_minBefore = m_cachedMin;
    } else {
        m_dav.RemoveHead();
        m_macd.RemoveHead();
        m_dif.RemoveHead();
    }
    // As CalcEmaList and CalcMacd at the newest bar.
    double k1 = EmaWeight(m_fast), k2 = EmaWeight(m_slow);
    m_after.fast = (1.0 - k1) * m_before.fast + close * k1;
    m_after.slow = (1.0 - k2) * m_before.slow + close * k2;
    double a = m_after.fast - m_after.slow;
    double s = MacdSignalStep(m_before.signal, a, m_smooth);
    m_after.signal = s;
    m_dav.AddHead(a);
    m_macd.AddHead(s);
    m_dif.AddHead(a - s);
    // The extremes are restored to those before the newest value, so a changed bar's old value no
    // longer counts.
    m_cachedMax = m_maxBefore;
    m_cachedMin = m_minBefore;
    Fold(a, s, a - s);
    // The new bar count, which the next IsNewestUpdate compares against.
    m_bars = static_cast<std::size_t>(bars->GetCount());
    return true;
}

double CStudyMACD::GetVisibleMax(unsigned last, unsigned first) const {
    // With every value visible (first 0 and last the newest index), the cached extreme is used.
    // Otherwise the three lines' visible maxima are chained, and a result of 0.0 falls back to the
    // cache.
    if (first == 0 && m_macd.GetCount() == static_cast<long long>(last) + 1) return m_cachedMax;
    double m = VisibleMax(m_dif, last, first, VisibleMax(m_macd, last, first, VisibleMax(m_dav, last, first)));
    return m != 0.0 ? m : m_cachedMax;
}

double CStudyMACD::GetVisibleMin(unsigned last, unsigned first) const {
    if (first == 0 && m_macd.GetCount() == static_cast<long long>(last) + 1) return m_cachedMin;
    // The minimum starts at DAV's visible minimum if there is one, else 0.0. A 0.0 result falls
    // back to the cache.
    double m = 0.0, v;
    if (VisibleMin(m_dav, last, first, v)) m = v;
    if (VisibleMin(m_macd, last, first, v) && v < m) m = v;
    if (VisibleMin(m_dif, last, first, v) && v < m) m = v;
    return m != 0.0 ? m : m_cachedMin;
}

void CStudyMACD::DrawLines(CDC* dc, const Mapping& m, unsigned last, unsigned first) {
    DrawValuePolyline(dc, m_dav, last, first, m_davColor, m.Points());
    DrawValuePolyline(dc, m_macd, last, first, m_macdColor, m.Points());
    PenScope pen(dc, PS_SOLID, 1, m_difColor);
    // DIF is drawn as vertical strokes from the zero line to each value, for every index from
    // first to last that the list holds.
    int y0 = m.Y(0.0);
    for (long long i = first; i <= static_cast<long long>(last) && m_dif.Has(i); ++i) {
        dc->MoveTo(m.X(i), y0);
        dc->LineTo(m.X(i), m.Y(m_dif.At(i)));
    }
}

void CStudyMACD::DrawTitle(CDC* dc, int left, int top, int right, int bottom) {
    if (!dc) return;
    StudyTextScope scope(dc);
    StudyDpi dpi(dc);
    CString s;
    // The three lists are filled together, so DAV's emptiness stands for all three.
    bool has = !m_dav.IsEmpty();
    if (has) s.Format(L"DAV(%d,%d,%d) %.4lf", m_fast, m_slow, m_smooth, m_dav.Newest());
    else s.Format(L"DAV(%d,%d,%d)", m_fast, m_slow, m_smooth);
    // Each legend item starts where the previous one ended.
    int x = DrawLegendItem(dc, left, top, bottom, s, m_davColor, dpi.X(5));
    if (has) s.Format(L"MACD %.4lf", m_macd.Newest());
    else s = L"MACD";
    x = DrawLegendItem(dc, x, top, bottom, s, m_macdColor, dpi.X(5));
    if (has) s.Format(L"DIF %.4lf", m_dif.Newest());
    else s = L"DIF";
    DrawLegendItem(dc, x, top, bottom, s, m_difColor, dpi.X(5));
}

std::unique_ptr<StudyValueTextList> CStudyMACD::GetValueTexts(int index) const {
    // A negative index gives no texts; otherwise one text per line at that index.
    if (index < 0) return nullptr;
    auto list = std::make_unique<StudyValueTextList>();
    AddValueText(*list, m_dav, index, m_davColor, L"DAV %.5lf");
    AddValueText(*list, m_macd, index, m_macdColor, L"MACD %.5lf");
    AddValueText(*list, m_dif, index, m_difColor, L"DIF %.5lf");
    return list;
}

// --- AR/BR --------------------------------------------------------------------------

CStudyARBR::CStudyARBR(const CStudySettings& s)
    : m_period(s.CapPeriod(s.m_nARBRPeriod)), m_arColor(s.m_crAR), m_brColor(s.m_crBR) {}

void CStudyARBR::Calculate(const CChartBarList* bars) {
    if (!bars) return;
    StudyBarsReader read(bars, kBarOpen | kBarHigh | kBarLow);
    const StudyBars& b = read.Get();
    ArBrLines l = CalcArBr(b, m_period, &m_before, &m_after);
    m_ar = CValueList(std::move(l.ar));
    m_br = CValueList(std::move(l.br));
    m_bars = b.size();
    m_calculated = true;
}

bool CStudyARBR::UpdateNewest(const CChartBarList* bars, int kind) {
    // The update needs both lines to have values, so the state before the newest bar is that of a
    // real value.
    if (!m_calculated || !IsNewestUpdate(bars, m_bars, kind) || m_br.IsEmpty() || m_ar.IsEmpty()) return false;
    std::size_t n = static_cast<std::size_t>(bars->GetCount());
    std::size_t N = static_cast<std::size_t>(m_period);
    // The newest N + 2 bars (fewer on a short list): the terms of the newest
    // bar and of the one leaving the windows, each with the close before it.
    std::size_t count = n < N + 2 ? n : N + 2;
    StudyBars t;
    if (count < 2 || !TailBars(bars, count, t)) return false;
    std::size_t j = count - 1;  // the newest bar in t
    // An appended bar steps from the previous after-state; a changed bar re-steps from the same
    // before-state.
    if (kind == kUpdateAppended) m_before = m_after;
    ArBrSums s = m_before;
    s.Step(t, j, n - 1, m_period);
    double inv = 1.0 / m_period;
    double a = inv * s.sa, b = inv * s.sb, c = inv * s.sc, d = inv * s.sd;
    if (kind == kUpdateChanged) {
        m_ar.RemoveHead();
        m_br.RemoveHead();
    }
    // The same zero-denominator rule as CalcArBr: a zero denominator gives 100.
    m_ar.AddHead(b != 0 ? a / b * 100 : 100.0);
    m_br.AddHead(d != 0 ? c / d * 100 : 100.0);
    m_after = s;
    m_bars = n;
    return true;
}

double CStudyARBR::GetVisibleMax(unsigned last, unsigned first) const {
    // The chain starts at 0.0, so the maximum is never below 0.
    return VisibleMax(m_br, last, first, VisibleMax(m_ar, last, first, 0.0));
}

double CStudyARBR::GetVisibleMin(unsigned last, unsigned first) const {
    // The minimum starts at 0.0, so it is never above 0.
    double m = 0.0, v;
    if (VisibleMin(m_ar, last, first, v)) m = v;
    if (VisibleMin(m_br, last, first, v) && v < m) m = v;
    return m;
}

void CStudyARBR::DrawLines(CDC* dc, const Mapping& m, unsigned last, unsigned first) {
    DrawValuePolyline(dc, m_ar, last, first, m_arColor, m.Points());
    DrawValuePolyline(dc, m_br, last, first, m_brColor, m.Points());
}

void CStudyARBR::DrawTitle(CDC* dc, int left, int top, int right, int bottom) {
    if (!dc) return;
    StudyTextScope scope(dc);
    CString s;
    if (m_ar.IsEmpty()) s.Format(L"AR(%d)", m_period);
    else s.Format(L"AR(%d) %.3f", m_period, m_ar.Newest());
    int x = DrawLegendItem(dc, left, top, bottom, s, m_arColor, 5);
    if (m_br.IsEmpty()) s.Format(L"BR(%d)", m_period);
    else s.Format(L"BR(%d) %.3f", m_period, m_br.Newest());
    DrawLegendItem(dc, x, top, bottom, s, m_brColor, 5);
}

std::unique_ptr<StudyValueTextList> CStudyARBR::GetValueTexts(int index) const {
    if (index < 0) return nullptr;
    auto list = std::make_unique<StudyValueTextList>();
    AddValueText(*list, m_ar, index, m_arColor, L"Ar %.5lf");
    AddValueText(*list, m_br, index, m_brColor, L"Br %.5lf");
    return list;
}

// --- DMI ----------------------------------------------------------------------------

CStudyDMI::CStudyDMI(const CStudySettings& s)
    : m_period(s.CapPeriod(s.m_nDMIPeriod)), m_plusColor(s.m_crDMIPlus), m_minusColor(s.m_crDMIMinus),
      m_adxColor(s.m_crDMIAdx) {}

void CStudyDMI::Calculate(const CChartBarList* bars) {
    if (!bars) return;
    StudyBarsReader read(bars, kBarHigh | kBarLow);
    const StudyBars& b = read.Get();
    DmiLines l = CalcDmi(b, m_period, &m_before);
    m_plus = CValueList(std::move(l.plusDi));
    m_minus = CValueList(std::move(l.minusDi));
    m_adx = CValueList(std::move(l.adx));
    m_bars = b.size();
    m_calculated = true;
}

bool CStudyDMI::UpdateNewest(const CChartBarList* bars, int kind) {
    // ADX must have had a value at the bar before: then every step is a plain one.
    if (!m_calculated || !IsNewestUpdate(bars, m_bars, kind) || m_adx.IsEmpty()) return false;
    std::size_t n = static_cast<std::size_t>(bars->GetCount());
    StudyBars t;
    // t[0], t[1], t[2] are the three newest bars, oldest first.
    if (!TailBars(bars, 3, t)) return false;
    double plus, minus;
    // An appended bar first steps the stored state over the old newest bar, using t[1] with t[0]
    // before it. It thereby becomes the state before the new newest bar.
    if (kind == kUpdateAppended)
        m_before.Step(n - 2, m_period, t.high[1], t.low[1], t.high[0], t.low[0], t.close[0], plus, minus);
    DmiState state = m_before;
    // A step that gives no ADX rejects the update, and the lists stay as they were.
    if (state.Step(n - 1, m_period, t.high[2], t.low[2], t.high[1], t.low[1], t.close[1], plus, minus) != 3)
        return false;
    if (kind == kUpdateChanged) {
        m_plus.RemoveHead();
        m_minus.RemoveHead();
        m_adx.RemoveHead();
    }
    m_plus.AddHead(plus);
    m_minus.AddHead(minus);
    m_adx.AddHead(state.adx);
    m_bars = n;
    return true;
}

double CStudyDMI::GetVisibleMax(unsigned last, unsigned first) const {
    // The maximum chained over the +DI, -DI and ADX lines.
    return VisibleMax(m_adx, last, first, VisibleMax(m_minus, last, first, VisibleMax(m_plus, last, first)));
}

void CStudyDMI::DrawLines(CDC* dc, const Mapping& m, unsigned last, unsigned first) {
    DrawValuePolyline(dc, m_plus, last, first, m_plusColor, m.Points());
    DrawValuePolyline(dc, m_minus, last, first, m_minusColor, m.Points());
    DrawValuePolyline(dc, m_adx, last, first, m_adxColor, m.Points());
}

void CStudyDMI::DrawTitle(CDC* dc, int left, int top, int right, int bottom) {
    if (!dc) return;
    StudyTextScope scope(dc);
    StudyDpi dpi(dc);
    int x = DrawLegendItem(dc, left, top, bottom, L"+DI", m_plusColor, dpi.X(5));
    x = DrawLegendItem(dc, x, top, bottom, L"-DI", m_minusColor, dpi.X(5));
    CString s;
    s.Format(L"ADX(%d)", m_period);
    DrawLegendItem(dc, x, top, bottom, s, m_adxColor, dpi.X(5));
}

std::unique_ptr<StudyValueTextList> CStudyDMI::GetValueTexts(int index) const {
    if (index < 0) return nullptr;
    auto list = std::make_unique<StudyValueTextList>();
    AddValueText(*list, m_adx, index, m_adxColor, L"ADX %.5lf");
    AddValueText(*list, m_plus, index, m_plusColor, L"+DI %.5lf");
    AddValueText(*list, m_minus, index, m_minusColor, L"-DI %.5lf");
    return list;
}

// --- TRIX ---------------------------------------------------------------------------

CStudyTRIX::CStudyTRIX(const CStudySettings& s)
    : m_period1(s.CapPeriod(s.m_nTRIXPeriod1)), m_period2(s.CapPeriod(s.m_nTRIXPeriod2)), m_color1(s.m_crTRIX1),
      m_color2(s.m_crTRIX2) {}

void CStudyTRIX::Calculate(const CChartBarList* bars) {
    // The extremes start at -1.0. The minimum treats -1.0 as unset, and any TRIX value above -1.0
    // raises the maximum. With values -3 and -2, the max stays -1.0 and the min becomes -3.
    m_cachedMax = m_cachedMin = -1.0;
    if (!bars) return;
    StudyBarsReader read(bars, kBarClose);
    const StudyBars& b = read.Get();
    TrixLines l = CalcTrix(b.close, m_period1, m_period2, &m_state);
    // As in CStudyMACD::Calculate, the extremes before the newest value are saved for refolding.
    for (std::size_t i = 0; i < l.trix.size(); ++i) {
        if (i + 1 == l.trix.size()) {
            m_maxBefore = m_cachedMax;
            m_minBefore = m_cachedMin;
        }
        double t = l.trix[i];
        if (t > m_cachedMax) m_cachedMax = t;
        if (m_cachedMin == -1.0 || t < m_cachedMin) m_cachedMin = t;
    }
    m_trix = CValueList(std::move(l.trix));
    m_signal = CValueList(std::move(l.signal));
    m_bars = b.size();
    m_calculated = true;
}

bool CStudyTRIX::UpdateNewest(const CChartBarList* bars, int kind) {
    // Only a steady state can be stepped: every stage past its seed, and a signal with at least
    // two values.
    if (!m_calculated || !m_state.steady || !IsNewestUpdate(bars, m_bars, kind)) return false;
    double close;
    if (!TailClose(bars, 0, close) || close == kListEmaSkip) return false;
    std::size_t m = static_cast<std::size_t>(m_period2);
    std::vector<double> window;  // the TRIX values before the newest, the one leaving the signal's window first
    if (kind == kUpdateAppended) {
        // The old newest TRIX value joins the running sum.
        const std::vector<double>& t = m_trix.OldestFirst();
        std::size_t i = t.size() - 1;
        m_state.sumBefore += t[i];
        if (i >= m) m_state.sumBefore -= t[i - m];
        for (int k = 0; k < 3; ++k) m_state.before[k] = m_state.after[k];
        m_maxBefore = m_cachedMax;
        m_minBefore = m_cachedMin;
    } else {
        m_trix.RemoveHead();
        m_signal.RemoveHead();
    }
    // The three smoothings as CalcListEma steps them.
    double k = EmaWeight(m_period1), x = close;
    // Each stage smooths the previous stage's output with the same weight. A skipped or zero
    // result rejects the update.
    for (int s = 0; s < 3; ++s) {
        m_state.after[s] = (1.0 - k) * m_state.before[s] + x * k;
        x = m_state.after[s];
        if (x == kListEmaSkip || x == 0.0) return false;
    }
    double e = m_state.after[2], prev = m_state.before[2];
    // The rate of change with the current smoothed value as divisor, as in CalcTrix.
    double t = (e - prev) / e * 100;
    const std::vector<double>& list = m_trix.OldestFirst();
    std::size_t i = list.size();  // the position the newest value takes
    // With M = 3 and five earlier values (positions 0..4), sumBefore covers positions 2..4. The
    // new value at 5 is added and position 2 dropped, giving the mean of positions 3..5.
    double sum = m_state.sumBefore + t;
    if (i >= m) sum -= list[i - m];
    m_trix.AddHead(t);
    m_signal.AddHead(sum / m_period2);
    m_cachedMax = m_maxBefore;
    m_cachedMin = m_minBefore;
    if (t > m_cachedMax) m_cachedMax = t;
    if (m_cachedMin == -1.0 || t < m_cachedMin) m_cachedMin = t;
    m_bars = static_cast<std::size_t>(bars->GetCount());
    return true;
}

double CStudyTRIX::GetVisibleMax(unsigned last, unsigned first) const {
    // With no TRIX values, or with all of them visible, the cached maximum is used. A visible
    // maximum of 0.0 falls back to it.
    if (m_trix.IsEmpty() || (first == 0 && m_trix.GetCount() == static_cast<long long>(last) + 1)) return m_cachedMax;
    double m = VisibleMax(m_trix, last, first, 0.0);
    return m == 0.0 ? m_cachedMax : m;
}

double CStudyTRIX::GetVisibleMin(unsigned last, unsigned first) const {
    if (first == 0 && m_trix.GetCount() == static_cast<long long>(last) + 1) return m_cachedMin;
    double m = 0.0;
    // m stays 0.0 unless VisibleMin sets it.
    VisibleMin(m_trix, last, first, m);
    return m;
}

void CStudyTRIX::DrawLines(CDC* dc, const Mapping& m, unsigned last, unsigned first) {
    DrawValuePolyline(dc, m_trix, last, first, m_color1, m.Points());
    DrawValuePolyline(dc, m_signal, last, first, m_color2, m.Points());
}

void CStudyTRIX::DrawTitle(CDC* dc, int left, int top, int right, int bottom) {
    // Nothing is drawn until TRIX has a value, and the signal's text only once the signal has one.
    if (!dc || m_trix.IsEmpty()) return;
    StudyTextScope scope(dc);
    CString s;
    s.Format(L"TRIX(%d,%d) %.6f", m_period1, m_period2, m_trix.Newest());
    int x = DrawLegendItem(dc, left, top, bottom, s, m_color1, 5);
    if (m_signal.IsEmpty()) return;
    s.Format(L" %.6f", m_signal.Newest());
    DrawLegendItem(dc, x, top, bottom, s, m_color2, 5);
}

std::unique_ptr<StudyValueTextList> CStudyTRIX::GetValueTexts(int index) const {
    if (index < 0) return nullptr;
    auto list = std::make_unique<StudyValueTextList>();
    AddValueText(*list, m_trix, index, m_color1, L"TRIX %.6lf");
    AddValueText(*list, m_signal, index, m_color2, L"     %.6lf");
    return list;
}

// --- OSC ----------------------------------------------------------------------------

CStudyOSC::CStudyOSC(const CStudySettings& s) : m_period(s.CapPeriod(s.m_nOSCPeriod1)) {}

void CStudyOSC::Calculate(const CChartBarList* bars) {
    if (!bars) return;
    StudyBarsReader read(bars, kBarClose);
    const StudyBars& b = read.Get();
    m_values = CValueList(CalcOsc(b.close, m_period, &m_sumBefore, &m_sumAfter));
    m_bars = b.size();
    m_calculated = true;
}

bool CStudyOSC::UpdateNewest(const CChartBarList* bars, int kind) {
    // The update needs a value to exist, which Calculate gives only with more than P closes.
    if (!m_calculated || !IsNewestUpdate(bars, m_bars, kind) || m_values.IsEmpty()) return false;
    std::size_t n = static_cast<std::size_t>(bars->GetCount());
    std::size_t p = static_cast<std::size_t>(m_period);
    // The closes from the one leaving the window to the newest.
    StudyBars t;
    if (!TailBars(bars, p + 1, t)) return false;
    const std::vector<double>& c = t.close;
    // An appended bar starts from the previous after-sum; a changed bar redoes the step from the
    // same before-sum.
    if (kind == kUpdateAppended) m_sumBefore = m_sumAfter;
    m_sumAfter = m_sumBefore;
    // The newest bar sits at position p of c, and has a bar leaving the window (n > p).
    double v = OscStep(c, p, m_period, m_sumAfter);
    if (kind == kUpdateChanged) m_values.RemoveHead();
    m_values.AddHead(v);
    m_bars = n;
    return true;
}

void CStudyOSC::DrawLines(CDC* dc, const Mapping& m, unsigned last, unsigned first) {
    DrawValuePolyline(dc, m_values, last, first, m_color, m.Points());
}

void CStudyOSC::DrawTitle(CDC* dc, int left, int top, int right, int bottom) {
    if (!dc) return;
    StudyTextScope scope(dc);
    CString s;
    s.Format(L"OSC(%d) ", m_period);
    DrawLegendItem(dc, left, top, bottom, s, m_color, 5);
}

std::unique_ptr<StudyValueTextList> CStudyOSC::GetValueTexts(int index) const {
    if (index < 0) return nullptr;
    auto list = std::make_unique<StudyValueTextList>();
    AddValueText(*list, m_values, index, m_color, L"OSC %.6lf");
    return list;
}
