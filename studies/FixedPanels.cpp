#include "studies/FixedPanels.h"

#include "studies/FittedPanel.h"

#include <algorithm>
#include <cmath>

// --- arithmetic ------------------------------------------------------------------------

namespace {
// A work list of one calculation: to push adds a value as the newest; to
// slide drops the oldest value (none when the list is empty) and then pushes.
// Sums run from the oldest value to the newest. The values sit in a ring
// kept twice over, so those held always lie side by side.
class WorkList {
public:
    explicit WorkList(std::size_t capacity = 4) : m_cap(capacity < 1 ? 1 : capacity), m_v(2 * m_cap) {}
    void Push(double v) {
        if (m_size == m_cap) Grow();
        std::size_t at = m_head + m_size;
        if (at >= m_cap) at -= m_cap;
        m_v[at] = m_v[at + m_cap] = v;
        ++m_size;
    }
    void Slide(double v) {
        if (m_size > 0) {
            if (++m_head == m_cap) m_head = 0;
            --m_size;
        }
        Push(v);
    }
    double Sum() const {
        double s = 0.0;
        const double* p = m_v.data() + m_head;
        for (std::size_t i = 0; i < m_size; ++i) s += p[i];
        return s;
    }
    // SumValues over the count of values held.
    double Mean() const { return Sum() / static_cast<double>(m_size); }

private:
    void Grow() {
        std::vector<double> held(m_v.begin() + static_cast<std::ptrdiff_t>(m_head),
                                 m_v.begin() + static_cast<std::ptrdiff_t>(m_head + m_size));
        m_cap *= 2;
        m_v.assign(2 * m_cap, 0.0);
        for (std::size_t i = 0; i < held.size(); ++i) m_v[i] = m_v[i + m_cap] = held[i];
        m_head = 0;
    }
    std::size_t m_cap;
    std::vector<double> m_v;
    std::size_t m_head = 0, m_size = 0;
};

// The num and den lists: close - LL and HH - LL of the P-bar window ending at
// each bar (bars closing at 0.0 take no part in HH and LL).
struct NumDen {
    explicit NumDen(std::size_t capacity) : num(capacity), den(capacity) {}
    WorkList num, den;
    void Push(const StudyBars& b, const std::vector<double>& hh, const std::vector<double>& ll, std::size_t i) {
        num.Push(b.close[i] - ll[i]);
        den.Push(hh[i] - ll[i]);
    }
    void Slide(const StudyBars& b, const std::vector<double>& hh, const std::vector<double>& ll, std::size_t i) {
        num.Slide(b.close[i] - ll[i]);
        den.Slide(hh[i] - ll[i]);
    }
    // 100 x (sum of num) / (sum of den); 0 for a range sum that is not above 0.
    double Ratio() const {
        double sd = den.Sum();
        return sd > 0.0 ? 100.0 * num.Sum() / sd : 0.0;
    }
};

// A collection the ordered bar tests fill: pushed at bar `first` and at every
// bar before `full`, pushed at `full` (unless that is `first`) and slid after
// it, giving its mean from the first of those on. It never holds more values
// than there are bars, whatever its period.
class MeanStage {
public:
    MeanStage(long long first, long long full, std::size_t bars)
        : m_first(first), m_full(full),
          m_list(std::min(static_cast<std::size_t>(full - first + 1), bars)) {}
    // Takes the value of the bar; true, with the mean, where the mean is due.
    bool Take(long long bar, double v, double& mean) {
        if (bar == m_first || bar < m_full) {
            m_list.Push(v);
            return false;
        }
        if (bar == m_full) m_list.Push(v);
        else m_list.Slide(v);
        mean = m_list.Mean();
        return true;
    }

private:
    long long m_first, m_full;
    WorkList m_list;
};

// KDL, and SKDL when `slow`. The bar-index tests run in their order and the
// first that matches decides, for every K and D. The num and den lists are
// pushed up to bar P + K - 2 (only at bar P - 1 when K = 1, whose test comes
// first) and slid after it; the ratio of their sums is KDL's K value and
// SKDL's fast K from the next test on. KDL's K values fill the collection
// whose mean is the D line (from bar P + K + D - 3); SKDL's fast K values
// fill the one whose mean is the K line (from the same bar), and its K
// values the one whose mean is the D line (from bar P + K + 2D - 4). So with
// K = 1 the first ratio comes at bar P and the collection that should have
// taken one at bar P - 1 holds one value less; with D = 1 a mean due at the
// bar of its collection's first push comes a bar later; a collection slid
// before it was ever filled takes its first value.
StochLines CalcStochastic(const StudyBars& b, int p, int k, int d, bool slow) {
    StochLines out;
    if (p < 1 || k < 1 || d < 1 || b.size() <= static_cast<std::size_t>(p) + static_cast<std::size_t>(k)) return out;
    ScratchValues highs, lows;
    CalcWindowHighLow(b, p, *highs, *lows);
    const long long P = p, K = k, D = d;
    ReserveValues(out.k, b.size());
    ReserveValues(out.d, b.size());
    NumDen nd(static_cast<std::size_t>(K));
    MeanStage first(P + K - 2, P + K + D - 3, b.size()), second(P + K + D - 3, P + K + 2 * D - 4, b.size());
    for (std::size_t i = static_cast<std::size_t>(p - 1); i < b.size(); ++i) {
        long long bar = static_cast<long long>(i);
        if (bar == P - 1 || bar < P + K - 2) {
            nd.Push(b, *highs, *lows, i);
            continue;
        }
        if (bar == P + K - 2) nd.Push(b, *highs, *lows, i);
        else nd.Slide(b, *highs, *lows, i);
        double ratio = nd.Ratio(), kv, dv;
        if (!slow) {
            out.k.push_back(ratio);
            if (first.Take(bar, ratio, dv)) out.d.push_back(dv);
            continue;
        }
        if (!first.Take(bar, ratio, kv)) continue;
        out.k.push_back(kv);
        if (second.Take(bar, kv, dv)) out.d.push_back(dv);
    }
    return out;
}
}  // namespace

StochLines CalcKdl(const StudyBars& b, int p, int k, int d) { return CalcStochastic(b, p, k, d, false); }

StochLines CalcSkdl(const StudyBars& b, int p, int k, int d) { return CalcStochastic(b, p, k, d, true); }

// rsv = 100 (C - LL) / (HH - LL), kept from the bar before on a flat window
// (0 on the first); k, d and j smooth it recursively, seeded one after the
// other; d is the K line from P + 1, j the D line from P + 2.
namespace {
// One bar of CalcSkdl2 at oldest-first position i >= p - 1; returns 1 when the
// K line gains a value (st.d), 2 when the D line does too (st.j).
int Skdl2Step(Skdl2State& st, std::size_t i, std::size_t p, double hh, double ll, double close, double K, double D) {
    if (hh != ll) st.rsv = (close - ll) * 100.0 / (hh - ll);
    else if (i == p - 1) st.rsv = 0.0;
    if (i == p - 1) {
        st.k = st.rsv;
        return 0;
    }
    st.k = ((K - 1) * st.k + st.rsv) / K;
    if (i == p) {
        st.d = st.k;
        return 0;
    }
    st.d = ((D - 1) * st.d + st.k) / D;
    if (i == p + 1) {
        st.j = st.d;
        return 1;
    }
    st.j = ((D - 1) * st.j + st.d) / D;
    return 3;
}
}  // namespace

StochLines CalcSkdl2(const StudyBars& b, int p, int kp, int dp, Skdl2State* before) {
    StochLines out;
    if (p < 1 || kp < 1 || dp < 1 || b.size() <= static_cast<std::size_t>(p)) return out;
    Skdl2State st;
    ScratchValues highStore, lowStore;
    CalcWindowHighLow(b, p, *highStore, *lowStore);
    const std::vector<double>& highs = *highStore;
    const std::vector<double>& lows = *lowStore;
    ReserveValues(out.k, b.size());
    ReserveValues(out.d, b.size());
    for (std::size_t i = static_cast<std::size_t>(p - 1); i < b.size(); ++i) {
        if (before && i + 1 == b.size()) *before = st;
        int r = Skdl2Step(st, i, static_cast<std::size_t>(p), highs[i], lows[i], b.close[i], kp, dp);
        if (r & 1) out.k.push_back(st.d);
        if (r & 2) out.d.push_back(st.j);
    }
    return out;
}

// SMI = 200 x EMA(EMA(C - (HH + LL) / 2)) / EMA(EMA(HH - LL)), the first P1 - 1
// positions padded with 0.0 into both smoothings; 0 where the range is 0.
// The four smoothings run side by side in one pass; each is CalcListEma of
// its input list.
std::vector<double> CalcSmi(const StudyBars& b, int p1, int p2, int p3, SmiState* state) {
    std::vector<double> out;
    if (state) *state = SmiState();
    std::size_t n = b.size();
    if (p1 < 1 || n <= static_cast<std::size_t>(p1)) return out;
    ScratchValues highs, lows;
    CalcWindowHighLow(b, p1, *highs, *lows);
    const double* hi = highs->data();
    const double* lo = lows->data();
    // CalcListEma gives no list for a period below 1 or not below its input's size.
    bool first = p2 >= 1 && static_cast<std::size_t>(p2) < n;
    bool second = first && p3 >= 1 && static_cast<std::size_t>(p3) < n;
    ListEmaStep s1(p2), r1(p2), s2(p3), r2(p3);
    std::size_t from = static_cast<std::size_t>(p1 - 1);
    ReserveValues(out, n - from);
    double e[4] = {0.0, 0.0, 0.0, 0.0}, dist = 0.0, range = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        dist = range = 0.0;
        if (i >= from) {
            dist = b.close[i] - (lo[i] + hi[i]) * 0.5;
            range = hi[i] - lo[i];
        }
        if (second) {
            e[0] = s1(dist);
            e[1] = s2(e[0]);
            e[2] = r1(range);
            e[3] = r2(e[2]);
            if (state && n >= 3 && i + 2 == n)
                for (int k = 0; k < 4; ++k) state->before[k] = e[k];
        }
        if (i >= from) out.push_back(second ? SmiValue(e[1], e[3]) : SmiValue(0.0, 0.0));
    }
    if (state && second && n >= 3) {
        SmiState& st = *state;
        for (int k = 0; k < 4; ++k) st.after[k] = e[k];
        // No skip marks anywhere near the newest: each list steps as a plain average.
        st.steady = true;
        for (double x : {st.before[0], st.before[1], st.before[2], st.before[3], st.after[0], st.after[1],
                         st.after[2], st.after[3], dist, range})
            if (x == kListEmaSkip) st.steady = false;
    }
    return out;
}

double SmiValue(double num, double den) {
    bool ok = den != 0.0 && den != kListEmaSkip && num != kListEmaSkip;
    return ok ? num / den * 2.0 * 100.0 : 0.0;
}

// Wilder's RSI seeded with the first P - 1 differences divided by P; while
// those hold no rise or no fall the seed window moves on. The difference at
// the seed bar is not used. With no average fall the RSI is 100 (50 when
// there is no average rise either).
std::vector<double> CalcRsi(const std::vector<double>& c, int p) { return CalcRsiState(c, p, nullptr, nullptr); }

double RsiState::Value() const {
    if (AF == 0.0) return AU > 0.0 ? 100.0 : 50.0;
    return 100.0 - 100.0 / (AU / AF + 1.0);
}

// Wilder's smoothing, multiplied, added and divided in that order.
void RsiState::Step(double diff, int p) {
    double P = p;
    if (diff > 0) {
        AU = ((P - 1) * AU + diff) / P;
        AF = ((P - 1) * AF) / P;
    } else {
        AU = ((P - 1) * AU) / P;
        AF = ((P - 1) * AF - diff) / P;
    }
}

std::vector<double> CalcRsiState(const std::vector<double>& c, int p, RsiState* before, RsiState* after) {
    std::vector<double> out;
    std::size_t n = c.size();
    if (before) *before = RsiState();
    if (after) *after = RsiState();
    if (p < 1 || n <= static_cast<std::size_t>(p) || n < 2) return out;
    ReserveValues(out, n - 1);
    double U = 0, F = 0, P = p;
    RsiState st;
    auto add = [&](double diff) {
        if (diff > 0) U += diff;
        else F += -diff;
    };
    for (std::size_t i = 0; i + 1 < n; ++i) {
        if (i + 2 == n && before) *before = st;
        double diff = c[i + 1] - c[i];
        if (i + 1 < static_cast<std::size_t>(p)) {
            add(diff);
        } else if (!st.seeded && (U == 0.0 || F == 0.0)) {
            std::size_t o = i + 1 - p;
            double old = c[o + 1] - c[o];
            if (old > 0) U -= old;
            else F -= -old;
            add(diff);
        } else if (!st.seeded) {
            st.AU = (1.0 / P) * U;
            st.AF = (1.0 / P) * F;
            st.seeded = true;
            out.push_back(st.Value());
        } else {
            st.Step(diff, p);
            out.push_back(st.Value());
        }
    }
    if (after) *after = st;
    return out;
}

bool CRSILine::UpdateNewest(const CChartBarList* bars, int kind) {
    if (kind == kUpdateAppended) before = after;
    // Seeding takes a window of differences: a line not yet past it is made anew.
    if (!before.seeded || values.IsEmpty()) return false;
    double c0, c1;
    if (!TailClose(bars, 0, c0) || !TailClose(bars, 1, c1)) return false;
    after = before;
    after.Step(c0 - c1, period);
    if (kind == kUpdateChanged) values.RemoveHead();
    values.AddHead(after.Value());
    return true;
}

// The share of rising closes among the last P bars in per cent; the oldest
// bar counts as not rising, so the first value (bar P - 1) counts P - 1 flags.
std::vector<double> CalcPsy(const std::vector<double>& c, int p) {
    std::vector<double> out;
    if (p < 1 || c.size() <= static_cast<std::size_t>(p)) return out;
    std::size_t P = static_cast<std::size_t>(p);
    ReserveValues(out, c.size() - P + 1);
    // The flag of bar b: it closed above the bar before (the oldest bar never does).
    auto flag = [&c](std::size_t b) { return b > 0 && c[b] > c[b - 1] ? 1 : 0; };
    int u = 0;
    for (std::size_t b = 0; b < c.size(); ++b) {
        if (b >= P) u -= flag(b - P);  // the flag leaving the window of P
        u += flag(b);
        if (b + 1 >= P && b > 0) out.push_back(u * 100.0 / p);  // never at the oldest bar
    }
    return out;
}

// ((C - LL) / (HH - LL) - 1) x 100 over the P-bar window; 0 for a flat window.
std::vector<double> CalcWill(const StudyBars& b, int p) {
    std::vector<double> out;
    if (p < 1 || b.size() <= static_cast<std::size_t>(p)) return out;
    ScratchValues highs, lows;
    CalcWindowHighLow(b, p, *highs, *lows);
    ReserveValues(out, b.size() - static_cast<std::size_t>(p - 1));
    for (std::size_t i = static_cast<std::size_t>(p - 1); i < b.size(); ++i) {
        double hh = (*highs)[i], ll = (*lows)[i];
        out.push_back(hh - ll != 0.0 ? ((b.close[i] - ll) / (hh - ll) - 1.0) * 100.0 : 0.0);
    }
    return out;
}

// --- the fixed-scale frame --------------------------------------------------------------

void CFixedPanelStudy::Draw(CDC* dc, int left, int top, int right, int bottom, unsigned last, unsigned first,
                            double spacing) {
    if (!dc) return;
    StudyDpi dpi(dc);
    Layout l = GetLayout();
    int plotTop = top + (l.plotTopScaled ? dpi.Y(10) : 10);
    DrawTitle(dc, left, top, right - dpi.X(50), top + (l.titleHeightScaled ? dpi.Y(10) : 10));
    if (bottom <= plotTop) return;
    double scale = l.range / (bottom - plotTop);
    DrawAxis(dc, left, plotTop, right, bottom, 0.0, 0.0, scale);
    Mapping m{dpi, right, bottom, first, spacing, scale, l.shift};
    DrawLines(dc, m, last, first);
}

void CFixedPanelStudy::DrawAxis(CDC* dc, int left, int top, int right, int bottom, double, double, double scale) {
    if (!dc) return;
    StudyDpi dpi(dc);
    Layout l = GetLayout();
    std::vector<std::pair<double, int>> ticks;
    for (int v = 0; v <= static_cast<int>(l.range); v += l.tickStep) ticks.push_back({v, v + l.labelShift});
    FixedPanelAxis(dc, left, top, right, bottom, scale, ticks, l.labelOffsetScaled ? dpi.X(1) : 1);
}

// --- stochastics ------------------------------------------------------------------------

CStudyStochastic::CStudyStochastic(Kind kind, const CStudySettings& s) : m_kind(kind) {
    if (kind == KDL) {
        m_period = s.CapPeriod(s.m_nKDLPeriod); m_kPeriod = s.m_nKDLKPeriod; m_dPeriod = s.m_nKDLDPeriod;
        m_kColor = s.m_crKDLK; m_dColor = s.m_crKDLD;
    } else if (kind == SKDL) {
        m_period = s.CapPeriod(s.m_nSKDLPeriod); m_kPeriod = s.m_nSKDLKPeriod; m_dPeriod = s.m_nSKDLDPeriod;
        m_kColor = s.m_crSKDLK; m_dColor = s.m_crSKDLD;
    } else {
        m_period = s.CapPeriod(s.m_nSKDL2Period); m_kPeriod = s.m_nSKDL2KPeriod; m_dPeriod = s.m_nSKDL2DPeriod;
        m_kColor = s.m_crSKDL2K; m_dColor = s.m_crSKDL2D;
    }
}

int CStudyStochastic::WarmUp() const {
    // A first value whose test an earlier one shadows comes a bar later.
    const long long P = m_period, K = m_kPeriod, D = m_dPeriod;
    if (m_kind == KDL) return ClampToInt(K == 1 ? P : P + K - 2);
    if (m_kind == SKDL) return ClampToInt(D == 1 ? P + K - 1 : P + K + D - 3);
    return ClampToInt(P + 1);
}

void CStudyStochastic::Calculate(const CChartBarList* bars) {
    if (!bars) return;
    StudyBarsReader read(bars, kBarHigh | kBarLow);
    const StudyBars& b = read.Get();
    StochLines l = m_kind == KDL    ? CalcKdl(b, m_period, m_kPeriod, m_dPeriod)
                   : m_kind == SKDL ? CalcSkdl(b, m_period, m_kPeriod, m_dPeriod)
                                    : CalcSkdl2(b, m_period, m_kPeriod, m_dPeriod, &m_before);
    m_k = CValueList(std::move(l.k));
    m_d = CValueList(std::move(l.d));
    m_bars = b.size();
    m_calculated = true;
}

// KDL and SKDL are windowed: their newest values are those of the same
// computation over the few newest bars (the window extremes and the sums
// over K and D values come out the same). SKDL2 smooths recursively and
// steps on from the state before the newest bar.
bool CStudyStochastic::UpdateNewest(const CChartBarList* bars, int kind) {
    if (!m_calculated || !IsNewestUpdate(bars, m_bars, kind) || m_k.IsEmpty() || m_d.IsEmpty()) return false;
    std::size_t n = static_cast<std::size_t>(bars->GetCount());
    double k, d;
    if (m_kind == SKDL2) {
        // Both lines had a value at the bar before, so the step is a plain one.
        if (kind == kUpdateAppended) {
            if (m_d.GetCount() < 1) return false;
            // The state after the old newest bar: step it again from the saved one.
            StudyBars prev;
            if (!TailBars(bars, static_cast<std::size_t>(m_period) + 1, prev)) return false;
            std::vector<double> hi, lo;
            CalcWindowHighLow(prev, m_period, hi, lo);
            std::size_t i = n - 2;
            Skdl2Step(m_before, i, static_cast<std::size_t>(m_period), hi[m_period - 1], lo[m_period - 1],
                      prev.close[m_period - 1], m_kPeriod, m_dPeriod);
        }
        StudyBars tail;
        if (!TailBars(bars, static_cast<std::size_t>(m_period), tail)) return false;
        std::vector<double> hi, lo;
        CalcWindowHighLow(tail, m_period, hi, lo);
        Skdl2State st = m_before;
        if (Skdl2Step(st, n - 1, static_cast<std::size_t>(m_period), hi[m_period - 1], lo[m_period - 1],
                      tail.close[m_period - 1], m_kPeriod, m_dPeriod) != 3)
            return false;
        k = st.d;
        d = st.j;
    } else {
        // Each period is at least 1 here (the lines have values).
        std::size_t len = static_cast<std::size_t>(m_period) + static_cast<std::size_t>(m_kPeriod) +
                          2 * static_cast<std::size_t>(m_dPeriod);
        StudyBars tail;
        if (len > n || !TailBars(bars, len, tail)) return false;
        StochLines l = m_kind == KDL ? CalcKdl(tail, m_period, m_kPeriod, m_dPeriod)
                                     : CalcSkdl(tail, m_period, m_kPeriod, m_dPeriod);
        if (l.k.empty() || l.d.empty()) return false;
        k = l.k.back();
        d = l.d.back();
    }
    if (kind == kUpdateChanged) {
        m_k.RemoveHead();
        m_d.RemoveHead();
    }
    m_k.AddHead(k);
    m_d.AddHead(d);
    m_bars = n;
    return true;
}

void CStudyStochastic::DrawLines(CDC* dc, const Mapping& m, unsigned last, unsigned first) {
    DrawValuePolyline(dc, m_k, last, first, m_kColor, m.Points());
    DrawValuePolyline(dc, m_d, last, first, m_dColor, m.Points());
}

void CStudyStochastic::DrawTitle(CDC* dc, int left, int top, int right, int bottom) {
    if (!dc) return;
    StudyTextScope scope(dc);
    StudyDpi dpi(dc);
    const wchar_t* k = m_kind == KDL ? L"FStk(%d,%d,%d)" : m_kind == SKDL ? L"SStk(%d,%d,%d)" : L"S2Stk(%d,%d,%d)";
    const wchar_t* d = m_kind == KDL ? L"FStD" : m_kind == SKDL ? L"SStD" : L"S2StD";
    CString s;
    s.Format(k, m_period, m_kPeriod, m_dPeriod);
    int x = DrawLegendItem(dc, left, top, bottom, s, m_kColor, dpi.X(5));
    DrawLegendItem(dc, x, top, bottom, d, m_dColor, dpi.X(5));
}

std::unique_ptr<StudyValueTextList> CStudyStochastic::GetValueTexts(int index) const {
    if (index < 0) return nullptr;
    auto list = std::make_unique<StudyValueTextList>();
    AddValueText(*list, m_k, index, m_kColor,
                 m_kind == KDL ? L"FStK %.5lf" : m_kind == SKDL ? L"SStK %.5lf" : L"S2StK %.5lf");
    AddValueText(*list, m_d, index, m_dColor,
                 m_kind == KDL ? L"FStD %.5lf" : m_kind == SKDL ? L"SStD %.5lf" : L"S2StD %.5lf");
    return list;
}

// --- SMI --------------------------------------------------------------------------------

CStudySMI::CStudySMI(const CStudySettings& s)
    : m_p1(s.CapPeriod(s.m_nSMIPeriod1)), m_p2(s.CapPeriod(s.m_nSMIPeriod2)), m_p3(s.CapPeriod(s.m_nSMIPeriod3)),
      m_color(s.m_crSMI) {}

void CStudySMI::Calculate(const CChartBarList* bars) {
    if (!bars) return;
    StudyBarsReader read(bars, kBarHigh | kBarLow);
    const StudyBars& b = read.Get();
    m_values = CValueList(CalcSmi(b, m_p1, m_p2, m_p3, &m_state));
    m_bars = b.size();
    m_calculated = true;
}

bool CStudySMI::UpdateNewest(const CChartBarList* bars, int kind) {
    if (!m_calculated || !m_state.steady || !IsNewestUpdate(bars, m_bars, kind) || m_values.IsEmpty()) return false;
    StudyBars t;
    if (!TailBars(bars, static_cast<std::size_t>(m_p1), t)) return false;
    std::vector<double> highs, lows;
    CalcWindowHighLow(t, m_p1, highs, lows);
    double hh = highs[m_p1 - 1], ll = lows[m_p1 - 1];
    double dist = t.close[m_p1 - 1] - (ll + hh) * 0.5, range = hh - ll;
    if (dist == kListEmaSkip || range == kListEmaSkip) return false;
    if (kind == kUpdateAppended) {
        for (int k = 0; k < 4; ++k) m_state.before[k] = m_state.after[k];
    } else {
        m_values.RemoveHead();
    }
    // The two smoothings of each as CalcListEma steps them.
    double k2 = EmaWeight(m_p2), k3 = EmaWeight(m_p3);
    double* b = m_state.before;
    double* a = m_state.after;
    a[0] = (1.0 - k2) * b[0] + dist * k2;
    a[1] = (1.0 - k3) * b[1] + a[0] * k3;
    a[2] = (1.0 - k2) * b[2] + range * k2;
    a[3] = (1.0 - k3) * b[3] + a[2] * k3;
    for (int k = 0; k < 4; ++k)
        if (a[k] == kListEmaSkip) return false;
    m_values.AddHead(SmiValue(a[1], a[3]));
    m_bars = static_cast<std::size_t>(bars->GetCount());
    return true;
}

void CStudySMI::DrawLines(CDC* dc, const Mapping& m, unsigned last, unsigned first) {
    DrawValuePolyline(dc, m_values, last, first, m_color, m.Points());
}

void CStudySMI::DrawTitle(CDC* dc, int left, int top, int right, int bottom) {
    if (!dc) return;
    StudyTextScope scope(dc);
    CString s;
    s.Format(L"SMI(%d,%d,%d)", m_p1, m_p2, m_p3);
    DrawLegendItem(dc, left, top, bottom, s, m_color, 0);
}

std::unique_ptr<StudyValueTextList> CStudySMI::GetValueTexts(int index) const {
    if (index < 0) return nullptr;
    auto list = std::make_unique<StudyValueTextList>();
    AddValueText(*list, m_values, index, m_color, L"SMI %.5lf");
    return list;
}

// --- RSI --------------------------------------------------------------------------------

CStudyRSI::CStudyRSI(const CStudySettings& s) {
    for (int k = 0; k < 2; ++k) {
        m_lines[k].period = s.CapPeriod(s.m_nRSIPeriod[k]);
        m_lines[k].color = s.m_crRSI[k];
    }
}

void CStudyRSI::Calculate(const CChartBarList* bars) {
    if (!bars) return;
    StudyBarsReader read(bars, kBarClose);
    const StudyBars& b = read.Get();
    for (CRSILine& l : m_lines) l.Calculate(b);
    m_bars = b.size();
    m_calculated = true;
}

bool CStudyRSI::UpdateNewest(const CChartBarList* bars, int kind) {
    if (!m_calculated || !IsNewestUpdate(bars, m_bars, kind)) return false;
    for (CRSILine& l : m_lines)
        if (!l.UpdateNewest(bars, kind)) return false;
    m_bars = static_cast<std::size_t>(bars->GetCount());
    return true;
}

void CStudyRSI::DrawLines(CDC* dc, const Mapping& m, unsigned last, unsigned first) {
    for (CRSILine& l : m_lines) DrawValuePolyline(dc, l.values, last, first, l.color, m.Points());
}

void CStudyRSI::DrawTitle(CDC* dc, int left, int top, int right, int bottom) {
    if (!dc) return;
    StudyTextScope scope(dc);
    StudyDpi dpi(dc);
    int x = left;
    for (CRSILine& l : m_lines) {
        CString s;
        s.Format(L"RSI(%d)", l.period);
        x = DrawLegendItem(dc, x, top, bottom, s, l.color, dpi.X(5));
    }
}

std::unique_ptr<StudyValueTextList> CStudyRSI::GetValueTexts(int index) const {
    if (index < 0) return nullptr;
    auto list = std::make_unique<StudyValueTextList>();
    AddValueText(*list, m_lines[0].values, index, m_lines[0].color, L"RSI %.1lf");
    AddValueText(*list, m_lines[1].values, index, m_lines[1].color, L"RSI %.5lf");
    return list;
}

CStudyRSIAverage::CStudyRSIAverage(Kind kind, const CStudySettings& s) : m_kind(kind), m_settings(s) {
    m_line.period = s.CapPeriod(kind == SMA ? s.m_nRSISMAPeriod1 : s.m_nRSIEMAPeriod1);
    m_line.color = kind == SMA ? s.m_crRSISMA1 : s.m_crRSIEMA1;
}

void CStudyRSIAverage::Calculate(const CChartBarList* bars) {
    if (!bars) return;
    StudyBarsReader read(bars, kBarClose);
    const StudyBars& b = read.Get();
    m_line.Calculate(b);
    m_bars = b.size();
    m_calculated = true;
    m_average.clear();
    m_period2 = Period2();
    if (m_line.period == 0) return;
    const std::vector<double>& rsi = m_line.values.OldestFirst();
    if (m_kind == SMA) CalcListSmaInto(rsi, m_period2, m_average, &m_sumBefore, &m_sumAfter);
    else CalcEmaListInto(rsi, m_period2, m_average);
}

bool CStudyRSIAverage::UpdateNewest(const CChartBarList* bars, int kind) {
    if (!m_calculated || !IsNewestUpdate(bars, m_bars, kind) || m_period2 != Period2() || m_average.empty())
        return false;
    std::size_t before = m_line.values.OldestFirst().size();
    if (!m_line.UpdateNewest(bars, kind)) return false;
    const std::vector<double>& rsi = m_line.values.OldestFirst();
    if (rsi.size() != m_average.size() + (kind == kUpdateAppended ? 1 : 0) || rsi.size() < before) return false;
    if (kind == kUpdateChanged) m_average.pop_back();
    if (m_kind == SMA) {
        if (kind == kUpdateAppended) m_sumBefore = m_sumAfter;
        m_sumAfter = m_sumBefore;
        m_average.push_back(SmaListStep(rsi, rsi.size() - 1, m_period2, m_sumAfter));
    } else {
        // The exponential average, seeded with the first RSI value.
        double k = EmaWeight(m_period2);
        m_average.push_back((1.0 - k) * m_average.back() + rsi.back() * k);
    }
    m_bars = static_cast<std::size_t>(bars->GetCount());
    return true;
}

// The average runs oldest first; entries at or below 0 (the no-value marks) are not drawn.
void CStudyRSIAverage::DrawAverage(CDC* dc, const Mapping& m, unsigned last, unsigned first) {
    if (m_average.empty()) return;
    DrawValuePolyline(dc, CValueList(m_average), last, first, Color2(), m.Points(true));
}

void CStudyRSIAverage::DrawLines(CDC* dc, const Mapping& m, unsigned last, unsigned first) {
    DrawValuePolyline(dc, m_line.values, last, first, m_line.color, m.Points());
    DrawAverage(dc, m, last, first);
}

void CStudyRSIAverage::DrawTitle(CDC* dc, int left, int top, int right, int bottom) {
    if (!dc) return;
    StudyTextScope scope(dc);
    StudyDpi dpi(dc);
    int x = left;
    CString s;
    if (!m_line.values.IsEmpty()) {
        s.Format(L"RSI(%d) %.2lf ", m_line.period, m_line.values.Newest());
        x = DrawLegendItem(dc, x, top, bottom, s, m_line.color, dpi.X(5));
    }
    if (!m_average.empty()) {
        // The newest entry as it is, the no-value mark too.
        s.Format(m_kind == SMA ? L"SMA(%d) %.2lf " : L"EMA(%d) %.2lf ", Period2(), m_average.back());
        DrawLegendItem(dc, x, top, bottom, s, Color2(), 5);
    }
}

std::unique_ptr<StudyValueTextList> CStudyRSIAverage::GetValueTexts(int index) const {
    if (index < 0) return nullptr;
    auto list = std::make_unique<StudyValueTextList>();
    AddValueText(*list, m_line.values, index, m_line.color, L"RSI %.2lf");
    AddValueText(*list, CValueList(m_average), index, Color2(), m_kind == SMA ? L"SMA %.5lf" : L"EMA %.5lf");
    return list;
}

// --- PSY and WILL -----------------------------------------------------------------------

CStudyPSY::CStudyPSY(const CStudySettings& s) : m_period(s.CapPeriod(s.m_nPSYPeriod)), m_color(s.m_crPSY) {}

void CStudyPSY::Calculate(const CChartBarList* bars) {
    if (!bars) return;
    StudyBarsReader read(bars, kBarClose);
    const StudyBars& b = read.Get();
    m_values = CValueList(CalcPsy(b.close, m_period));
    m_bars = b.size();
    m_calculated = true;
}

namespace {
// A windowed line's newest value is the last of the same computation over
// the newest `count` bars: replaces the newest value or adds one.
template <class Calc>
bool UpdateWindowed(CValueList& values, std::size_t& barCount, bool calculated, const CChartBarList* bars,
                    int kind, std::size_t count, Calc calc) {
    if (!calculated || !IsNewestUpdate(bars, barCount, kind) || values.IsEmpty()) return false;
    StudyBars tail;
    if (!TailBars(bars, count, tail)) return false;
    std::vector<double> v = calc(tail);
    if (v.empty()) return false;
    if (kind == kUpdateChanged) values.RemoveHead();
    values.AddHead(v.back());
    barCount = static_cast<std::size_t>(bars->GetCount());
    return true;
}
}  // namespace

// The share of rising closes over the last P bars counts whole flags, so the
// P + 1 newest bars give the same value as the full pass.
bool CStudyPSY::UpdateNewest(const CChartBarList* bars, int kind) {
    return UpdateWindowed(m_values, m_bars, m_calculated, bars, kind, static_cast<std::size_t>(m_period) + 1,
                          [this](const StudyBars& t) { return CalcPsy(t.close, m_period); });
}

void CStudyPSY::DrawLines(CDC* dc, const Mapping& m, unsigned last, unsigned first) {
    DrawValuePolyline(dc, m_values, last, first, m_color, m.Points());
}

void CStudyPSY::DrawTitle(CDC* dc, int left, int top, int right, int bottom) {
    if (!dc) return;
    StudyTextScope scope(dc);
    CString s;
    if (m_values.IsEmpty()) s.Format(L"PSY(%d)", m_period);
    else s.Format(L"PSY(%d)  %.3f", m_period, m_values.Newest());
    CRect r(left, top, right, bottom);
    dc->SetTextColor(m_color);
    dc->ExtTextOut(left, top, ETO_OPAQUE | ETO_CLIPPED, &r, s, nullptr);
}

std::unique_ptr<StudyValueTextList> CStudyPSY::GetValueTexts(int index) const {
    if (index < 0) return nullptr;
    auto list = std::make_unique<StudyValueTextList>();
    AddValueText(*list, m_values, index, m_color, L"PSY %.5lf");
    return list;
}

CStudyWILL::CStudyWILL(const CStudySettings& s) : m_period(s.CapPeriod(s.m_nWILLPeriod)), m_color(s.m_crWILL) {}

void CStudyWILL::Calculate(const CChartBarList* bars) {
    if (!bars) return;
    StudyBarsReader read(bars, kBarHigh | kBarLow);
    const StudyBars& b = read.Get();
    m_values = CValueList(CalcWill(b, m_period));
    m_bars = b.size();
    m_calculated = true;
}

bool CStudyWILL::UpdateNewest(const CChartBarList* bars, int kind) {
    return UpdateWindowed(m_values, m_bars, m_calculated, bars, kind, static_cast<std::size_t>(m_period) + 1,
                          [this](const StudyBars& t) { return CalcWill(t, m_period); });
}

void CStudyWILL::DrawLines(CDC* dc, const Mapping& m, unsigned last, unsigned first) {
    DrawValuePolyline(dc, m_values, last, first, m_color, m.Points());
}

void CStudyWILL::DrawTitle(CDC* dc, int left, int top, int right, int bottom) {
    if (!dc) return;
    StudyTextScope scope(dc);
    CString s;
    s.Format(L"William%cR(%d)", L'%', m_period);
    DrawLegendItem(dc, left, top, bottom, s, m_color, 0);
}

std::unique_ptr<StudyValueTextList> CStudyWILL::GetValueTexts(int index) const {
    if (index < 0) return nullptr;
    auto list = std::make_unique<StudyValueTextList>();
    AddValueText(*list, m_values, index, m_color, L"WMS %.5lf");
    return list;
}
