/*
 * Computes parabolic stop-and-reverse levels from bar highs and lows and serves them as a price
 * overlay. CalcSarLevels runs a start window, then a first level, then SarState::Step for each
 * later bar, and hands back the state before and after the newest bar. Calculate keeps both
 * states, so UpdateNewest can redo only the newest bar with one Step.
 */
#include "studies/ParabolicSar.h"

#include "studies/StudyPaint.h"

// The level moves `factor` of the way to the extreme. A new extreme grows the factor by `start`,
// up to `cap`. A bar crossing the level reverses the trend: the level jumps to the extreme, the
// extreme becomes that bar's price, and the factor restarts. Example: level 10, extreme 12 and
// factor 0.02 give 10.04.
double SarState::Step(double h, double l, double start, double cap) {
    level = level + factor * (extreme - level);
    auto grow = [&] { factor = factor + start < cap ? factor + start : cap; };
    if (up) {
        if (h > extreme) { grow(); extreme = h; }
        if (l < level) { level = extreme; extreme = l; factor = start; up = false; }
    } else {
        if (l < extreme) { grow(); extreme = l; }
        if (h > level) { level = extreme; extreme = h; factor = start; up = true; }
    }
    return level;
}

std::vector<double> CalcSarLevels(const StudyBars& bars, int n, double start, double cap, SarState* before,
                                  SarState* after) {
    std::vector<double> out;
    if (n < 0 || static_cast<std::size_t>(n) >= bars.size()) return out;
    ReserveValues(out, bars.size() - static_cast<std::size_t>(n));
    // During the start window, level holds the lowest low and extreme the highest high. The
    // extreme begins at 0.0.
    SarState st{bars.low[0], 0.0, start, true};
    double refClose = bars.close[0];
    for (std::size_t i = 0; i < bars.size(); ++i) {
        // Saved at the top of the newest bar's pass, so *before is the state that the newest bar
        // steps from.
        if (before && i + 1 == bars.size()) *before = st;
        double h = bars.high[i], l = bars.low[i];
        if (i < static_cast<std::size_t>(n)) {
            if (l < st.level) st.level = l;
            if (h > st.extreme) st.extreme = h;
            continue;
        }
        // Bar n gets its level without a Step. A close below the oldest close turns the trend
        // down, and the level becomes the window's highest high.
        if (i == static_cast<std::size_t>(n)) {
            if (bars.close[i] < refClose) {
                st.up = false;
                st.level = st.extreme;
            }
            out.push_back(st.level);
            // Seeds the extreme for the first Step: bar n's high when up, or the lower of its low
            // and the level when down.
            if (st.up) st.extreme = h > st.extreme ? h : st.extreme;
            else st.extreme = l < st.level ? l : st.level;
            continue;
        }
        out.push_back(st.Step(h, l, start, cap));
    }
    if (after) *after = st;
    return out;
}

CStudySAR::CStudySAR(const CStudySettings& s)
    : m_period(s.CapPeriod(s.m_nSARPeriod)), m_cap(s.m_dSARAccelerationCap), m_start(s.m_dSARAccelerationStep), m_color(s.m_crSAR) {}

void CStudySAR::Calculate(const CChartBarList* bars) {
    if (!bars) return;
    StudyBarsReader read(bars, kBarHigh | kBarLow);
    const StudyBars& b = read.Get();
    m_values = CValueList(CalcSarLevels(b, m_period, m_start, m_cap, &m_before, &m_after));
    m_bars = b.size();
    m_calculated = true;
}

bool CStudySAR::UpdateNewest(const CChartBarList* bars, int kind) {
    // The level before the newest bar must be past its start (two values at least).
    if (!m_calculated || !IsNewestUpdate(bars, m_bars, kind)) return false;
    if (m_values.GetCount() < (kind == kUpdateAppended ? 1 : 2)) return false;
    StudyBars t;
    if (!TailBars(bars, 1, t)) return false;
    // An appended bar steps from the state after the former newest bar. A changed newest bar drops
    // its old level and steps again from the saved state before it, which stays valid for repeated
    // changes.
    if (kind == kUpdateAppended) m_before = m_after;
    else m_values.RemoveHead();
    m_after = m_before;
    m_values.AddHead(m_after.Step(t.high[0], t.low[0], m_start, m_cap));
    m_bars = static_cast<std::size_t>(bars->GetCount());
    return true;
}

double CStudySAR::GetMax(unsigned last, unsigned first) const { return VisibleMax(m_values, last, first, 0.0); }

// Nothing visible gives -1.0 (none), so the price axis keeps its own minimum.
double CStudySAR::GetMin(unsigned last, unsigned first) const {
    double m;
    return VisibleMin(m_values, last, first, m) ? m : -1.0;
}

void CStudySAR::Draw(CDC* dc, int left, int top, int right, int bottom, unsigned last, unsigned first,
                     double priceAtBottom, double spacing, double pixelsPerUnit) {
    if (!dc || m_values.IsEmpty()) return;
    PenScope pen(dc, PS_SOLID, 1, m_color);
    for (long long i = first; i <= static_cast<long long>(last) && m_values.Has(i); ++i) {
        // Bar i's dash spans one spacing, centred spacing * (i - first + 0.5) left of right. For
        // example, i = first spans right - 1.5 spacing to right - 0.5 spacing.
        double x = right - (static_cast<double>(i) - first + 1) * spacing;
        int y = ToPixel(bottom - (m_values.At(i) - priceAtBottom) * pixelsPerUnit);
        dc->MoveTo(ToPixel(x - spacing * 0.5), y);
        dc->LineTo(ToPixel(x + spacing * 0.5), y);
    }
}

// Above 100 the value gets two decimals, above 10 three, else four.
static const wchar_t* SarDecimals(double v, bool title) {
    if (v > 100) return title ? L"SAR(%d,%.2lf,%.2lf)%.2lf" : L"SAR:%.2lf";
    if (v > 10) return title ? L"SAR(%d,%.2lf,%.2lf)%.3lf" : L"SAR:%.3lf";
    return title ? L"SAR(%d,%.2lf,%.2lf)%.4lf" : L"SAR:%.4lf";
}

void CStudySAR::DrawTitle(CDC* dc, int x, int top, int right, int bottom) {
    if (!dc) return;
    StudyTextScope scope(dc);
    CString s;
    // Without a level yet the legend shows the parameters only.
    if (m_values.IsEmpty()) s.Format(L"SAR(%d,%.2lf,%.2lf)", m_period, m_cap, m_start);
    else s.Format(SarDecimals(m_values.Newest(), true), m_period, m_cap, m_start, m_values.Newest());
    DrawLegendItem(dc, x, top, bottom, s, m_color, 0);
}

int CStudySAR::DrawValueText(CDC* dc, int index, int y) {
    if (!dc || !m_values.Has(index)) return y;
    StudyTextScope scope(dc);
    CString s;
    s.Format(SarDecimals(m_values.At(index), false), m_values.At(index));
    return DrawOverlayValueLine(dc, y, s, m_color);
}
