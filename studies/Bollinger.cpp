#include "studies/Bollinger.h"

#include "studies/StudyPaint.h"

#include <cmath>

// The band from the sum of the squared deviations of a window.
static void BandOfSquares(double squares, int n, double m, double width, double& upper, double& lower) {
    double d = std::sqrt(squares / n);
    upper = m + width * d;
    lower = m - width * d;
    if (upper <= 0.0) upper = 0.0;
    if (lower <= 0.0) lower = 0.0;
}

// The squared deviations of a window, added up from its oldest close to its newest.
void CalcBollBand(const double* window, int n, double m, double width, double& upper, double& lower) {
    double sq = 0.0;
    for (int k = 0; k < n; ++k) sq += (window[k] - m) * (window[k] - m);
    BandOfSquares(sq, n, m, width, upper, lower);
}

CStudyBOLL::CStudyBOLL(const CStudySettings& s)
    : m_period(s.CapPeriod(s.m_nBOLLPeriod)), m_width(s.m_dBOLLWarp), m_bandColor(s.m_crBOLLP),
      m_middleColor(s.m_crBOLLW) {}

void CStudyBOLL::Calculate(const CChartBarList* bars) {
    if (!bars) return;
    StudyBarsReader read(bars, kBarClose);
    const StudyBars& b = read.Get();
    // The window sum as CalcSmaValues runs it, after the bar before the newest.
    double sumBefore = 0.0;
    std::vector<double> middle = CalcSmaValues(b.close, m_period, &sumBefore);
    if (middle.empty()) return;
    std::vector<double> upper, lower;
    ReserveValues(upper, middle.size());
    ReserveValues(lower, middle.size());
    m_sumBefore = sumBefore;
    // Eight windows at a time, each added up as CalcBollBand adds it (the
    // same additions in the same order): eight chains side by side.
    const double* c = b.close.data();
    double sq[8] = {0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0};
    for (std::size_t i = 0; i < middle.size(); ++i) {
        if (i + 1 == middle.size()) {
            m_maxBefore = m_cachedMax;
            m_minBefore = m_cachedMin;
        }
        std::size_t lane = i % 8;
        if (lane == 0 && i + 8 <= middle.size()) {
            const double* m = &middle[i];
            for (double& v : sq) v = 0.0;
            for (int k = 0; k < m_period; ++k)
                for (int l = 0; l < 8; ++l) sq[l] += (c[i + l + k] - m[l]) * (c[i + l + k] - m[l]);
        }
        double u, l;
        if (i - lane + 8 <= middle.size()) BandOfSquares(sq[lane], m_period, middle[i], m_width, u, l);
        else CalcBollBand(&c[i], m_period, middle[i], m_width, u, l);
        upper.push_back(u);
        lower.push_back(l);
        if (u > m_cachedMax) m_cachedMax = u;
        if (m_cachedMin == -1.0 || l < m_cachedMin) m_cachedMin = l;
    }
    m_middle = CValueList(std::move(middle));
    m_upper = CValueList(std::move(upper));
    m_lower = CValueList(std::move(lower));
    m_hasLists = true;
    m_bars = b.size();
}

bool CStudyBOLL::UpdateNewest(const CChartBarList* bars, int kind) {
    if (!m_hasLists || !IsNewestUpdate(bars, m_bars, kind) || m_middle.IsEmpty()) return false;
    std::size_t n = static_cast<std::size_t>(bars->GetCount());
    std::size_t p = static_cast<std::size_t>(m_period);
    // The newest p + 2 bars (fewer on a short list): the window, the bar
    // leaving it and, for a new bar, the one leaving the window before.
    std::size_t count = n < p + 2 ? n : p + 2;
    StudyBars t;
    if (!TailBars(bars, count, t)) return false;
    const std::vector<double>& c = t.close;
    std::size_t last = count - 1;  // the newest bar in t; bar n - 1 of the list
    if (kind == kUpdateAppended) {
        m_sumBefore += c[last - 1];
        if (n - 2 >= p) m_sumBefore -= c[last - 1 - p];
        m_maxBefore = m_cachedMax;
        m_minBefore = m_cachedMin;
    } else {
        m_middle.RemoveHead();
        m_upper.RemoveHead();
        m_lower.RemoveHead();
    }
    double sum = m_sumBefore + c[last];
    if (n - 1 >= p) sum -= c[last - p];
    double m = sum / m_period, u, l;
    CalcBollBand(&c[last + 1 - p], m_period, m, m_width, u, l);
    m_middle.AddHead(m);
    m_upper.AddHead(u);
    m_lower.AddHead(l);
    m_cachedMax = m_maxBefore;
    m_cachedMin = m_minBefore;
    if (u > m_cachedMax) m_cachedMax = u;
    if (m_cachedMin == -1.0 || l < m_cachedMin) m_cachedMin = l;
    m_bars = n;
    return true;
}

void CStudyBOLL::UpdateLast(const CChartBarList* bars, int kind) {
    if (!bars) return;
    // A band made from too few bars has no lists yet: once the series is
    // long enough the whole band is calculated instead.
    if (!m_hasLists) {
        Calculate(bars);
        return;
    }
    // Only the newest `period` bars take part: read them from the tail.
    if (m_period < 1 || static_cast<std::size_t>(m_period) >= static_cast<std::size_t>(bars->GetCount())) return;
    StudyBars b;
    if (!TailBars(bars, static_cast<std::size_t>(m_period), b)) return;
    const double* window = b.close.data();
    double sum = 0.0;
    for (int k = 0; k < m_period; ++k) sum += window[k];
    double m = sum / m_period;
    if (kind == 1) m_middle.RemoveHead();
    m_middle.AddHead(m);
    double u, l;
    CalcBollBand(window, m_period, m, m_width, u, l);
    if (kind == 1) {
        m_upper.RemoveHead();
        m_lower.RemoveHead();
    }
    m_upper.AddHead(u);
    m_lower.AddHead(l);
}

double CStudyBOLL::GetMax(unsigned last, unsigned first) const {
    return m_hasLists ? VisibleMaxA(m_upper, last, first, m_cachedMax) : m_cachedMax;
}

double CStudyBOLL::GetMin(unsigned last, unsigned first) const {
    return m_hasLists ? VisibleMinB(m_lower, last, first, m_cachedMin) : m_cachedMin;
}

void CStudyBOLL::Draw(CDC* dc, int left, int top, int right, int bottom, unsigned last, unsigned first,
                      double priceAtBottom, double spacing, double pixelsPerUnit) {
    if (!dc || !m_hasLists) return;
    PointMap map = [&](long long i, double v, int& x, int& y) {
        x = ToPixel(right - (static_cast<double>(i) - first + 1) * spacing);
        y = ToPixel(bottom - (v - priceAtBottom) * pixelsPerUnit);
        return true;
    };
    DrawValuePolyline(dc, m_upper, last, first, m_bandColor, map);
    DrawValuePolyline(dc, m_lower, last, first, m_bandColor, map);
    DrawValuePolyline(dc, m_middle, last, first, m_middleColor, map);
}

void CStudyBOLL::DrawTitle(CDC* dc, int x, int top, int right, int bottom) {
    if (!dc) return;
    StudyTextScope scope(dc);
    StudyDpi dpi(dc);
    CString s;
    s.Format(L"BOLL(S,%d,%0.1lf)", m_period, m_width);
    x = DrawLegendItem(dc, x, top, bottom, s, m_bandColor, dpi.X(5));
    x = DrawLegendItem(dc, x, top, bottom, L"Mid", m_middleColor, dpi.X(5));
    DrawLegendItem(dc, x, top, bottom, L"Low", m_bandColor, dpi.X(5));
}

int CStudyBOLL::DrawValueText(CDC* dc, int index, int y) {
    if (!dc || !m_hasLists) return y;
    StudyTextScope scope(dc);
    CString s;
    if (m_upper.Has(index)) {
        s.Format(L"Upper:%.4lf", m_upper.At(index));
        y = DrawOverlayValueLine(dc, y, s, m_bandColor);
    }
    if (m_lower.Has(index)) {
        s.Format(L"Lower:%.4lf", m_lower.At(index));
        y = DrawOverlayValueLine(dc, y, s, m_bandColor);
    }
    if (m_middle.Has(index)) {
        s.Format(L"Warp:%.4lf", m_middle.At(index));
        y = DrawOverlayValueLine(dc, y, s, m_middleColor);
    }
    return y;
}
