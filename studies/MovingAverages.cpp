#include "studies/MovingAverages.h"

#include "studies/StudyPaint.h"

std::vector<double> CalcSmaLine(const std::vector<double>& closes, int period) {
    return CalcSmaValues(closes, period);
}

// Weights 1 (oldest) to n (newest) over the window, divided by n (n + 1) / 2.
std::vector<double> CalcWmaLine(const std::vector<double>& closes, int period) {
    std::vector<double> out;
    if (period < 1 || static_cast<std::size_t>(period) >= closes.size()) return out;
    std::size_t n = static_cast<std::size_t>(period);
    int divisor = period * (period + 1) / 2;
    for (std::size_t b = n - 1; b < closes.size(); ++b) {
        double sum = 0.0;
        for (std::size_t k = 0; k < n; ++k) sum += static_cast<double>(k + 1) * closes[b + 1 - n + k];
        out.push_back(sum / divisor);
    }
    return out;
}

CStudyMovingAverage::CStudyMovingAverage(Kind kind, const CStudySettings& s) : m_kind(kind) {
    const int* periods = kind == SMA ? s.m_nSMANumRec : kind == WMA ? s.m_nWMANumRec : s.m_nEMANumRec;
    const COLORREF* colors = kind == SMA ? s.m_crSMA : kind == WMA ? s.m_crWMA : s.m_crEMA;
    for (int k = 0; k < 3; ++k) {
        m_lines[k].period = s.CapPeriod(periods[k]);
        m_lines[k].color = colors[k];
    }
}

void CStudyMovingAverage::Calculate(const CChartBarList* bars) {
    if (!bars) return;
    StudyBars b = StudyBars::From(bars);
    for (CMALine& line : m_lines) {
        std::vector<double> v = m_kind == SMA   ? CalcSmaLine(b.close, line.period)
                                : m_kind == WMA ? CalcWmaLine(b.close, line.period)
                                                : CalcEmaList(b.close, line.period);
        // The EMA's seed (the oldest close) takes no part in its extremes.
        for (std::size_t i = (m_kind == EMA ? 1 : 0); i < v.size(); ++i) {
            if (v[i] > line.cachedMax) line.cachedMax = v[i];
            if (line.cachedMin == -1.0 || v[i] < line.cachedMin) line.cachedMin = v[i];
        }
        line.values = CValueList(std::move(v));
    }
}

double CStudyMovingAverage::GetMax(unsigned last, unsigned first) const {
    double m = -1.0;
    for (const CMALine& line : m_lines) {
        double v = line.values.IsEmpty() ? line.cachedMax : VisibleMaxA(line.values, last, first, line.cachedMax);
        if (v > m) m = v;
    }
    return m;
}

// A line takes part only where it has a visible value: a line that is empty
// or ends before the visible range must not pull the price axis down to 0.
double CStudyMovingAverage::GetMin(unsigned last, unsigned first) const {
    bool any = false;
    double m = -1.0;
    for (const CMALine& line : m_lines) {
        if (line.values.IsEmpty()) continue;
        double v;
        if (first == 0 && line.values.GetCount() == static_cast<long long>(last) + 1) {
            v = line.cachedMin;
        } else {
            if (!VisibleMin(line.values, last, first, v)) continue;
            if (m_kind == EMA && v == 0.0) v = line.cachedMin;
        }
        if (!any || v < m) m = v;
        any = true;
    }
    return any ? m : -1.0;
}

void CStudyMovingAverage::Draw(CDC* dc, int left, int top, int right, int bottom, unsigned last,
                               unsigned first, double priceAtBottom, double spacing, double pixelsPerUnit) {
    if (!dc) return;
    for (const CMALine& line : m_lines) {
        DrawValuePolyline(dc, line.values, last, first, line.color, [&](long long i, double v, int& x, int& y) {
            x = ToPixel(right - (static_cast<double>(i) - first + 1) * spacing);
            y = ToPixel(bottom - (v - priceAtBottom) * pixelsPerUnit);
            return true;
        });
    }
}

void CStudyMovingAverage::DrawTitle(CDC* dc, int x, int top, int right, int bottom) {
    if (!dc) return;
    StudyTextScope scope(dc);
    StudyDpi dpi(dc);
    const wchar_t* name = m_kind == SMA ? L"SMA %d" : m_kind == WMA ? L"WMA %d" : L"EMA %d";
    for (int k = 0; k < 3; ++k) {
        CString s;
        s.Format(k == 0 ? name : L"%d", m_lines[k].period);
        x = DrawLegendItem(dc, x, top, bottom, s, m_lines[k].color, dpi.X(5));
    }
}

int CStudyMovingAverage::GetStudyId() const {
    return m_kind == SMA ? OVERLAY_SMA : m_kind == WMA ? OVERLAY_WMA : OVERLAY_EMA;
}

int CStudyMovingAverage::DrawValueText(CDC* dc, int index, int y) {
    if (!dc) return y;
    StudyTextScope scope(dc);
    const wchar_t* fmt = m_kind == SMA ? L"SMA:%.4lf" : m_kind == WMA ? L"WMA:%.4lf" : L"EMA:%.4lf";
    for (const CMALine& line : m_lines) {
        if (!line.values.Has(index)) continue;
        CString s;
        s.Format(fmt, line.values.At(index));
        y = DrawOverlayValueLine(dc, y, s, line.color);
    }
    return y;
}

int CStudyMovingAverage::WarmUp() const {
    if (m_kind == EMA) return 0;
    int w = m_lines[0].period;
    for (const CMALine& line : m_lines) w = line.period < w ? line.period : w;
    return w > 0 ? w - 1 : 0;
}
