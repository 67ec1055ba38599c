#include "studies/ParabolicSar.h"

#include "studies/StudyPaint.h"

std::vector<double> CalcSarLevels(const StudyBars& bars, int n, double start, double cap) {
    std::vector<double> out;
    if (n < 0 || static_cast<std::size_t>(n) >= bars.size()) return out;
    double level = bars.low[0], extreme = 0.0, factor = start;
    bool up = true;
    double refClose = bars.close[0];
    for (std::size_t i = 0; i < bars.size(); ++i) {
        double h = bars.high[i], l = bars.low[i];
        if (i < static_cast<std::size_t>(n)) {
            if (l < level) level = l;
            if (h > extreme) extreme = h;
            continue;
        }
        if (i == static_cast<std::size_t>(n)) {
            if (bars.close[i] < refClose) {
                up = false;
                level = extreme;
            }
            out.push_back(level);
            if (up) extreme = h > extreme ? h : extreme;
            else extreme = l < level ? l : level;
            continue;
        }
        level = level + factor * (extreme - level);
        auto grow = [&] { factor = factor + start < cap ? factor + start : cap; };
        if (up) {
            if (h > extreme) { grow(); extreme = h; }
            if (l < level) { level = extreme; extreme = l; factor = start; up = false; }
        } else {
            if (l < extreme) { grow(); extreme = l; }
            if (h > level) { level = extreme; extreme = h; factor = start; up = true; }
        }
        out.push_back(level);
    }
    return out;
}

CStudySAR::CStudySAR(const CStudySettings& s)
    : m_period(s.CapPeriod(s.m_nSARPeriod)), m_cap(s.m_dSARAccelerationCap), m_start(s.m_dSARAccelerationStep), m_color(s.m_crSAR) {}

void CStudySAR::Calculate(const CChartBarList* bars) {
    if (!bars) return;
    m_values = CValueList(CalcSarLevels(StudyBars::From(bars), m_period, m_start, m_cap));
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
        double x = right - (static_cast<double>(i) - first + 1) * spacing;
        int y = ToPixel(bottom - (m_values.At(i) - priceAtBottom) * pixelsPerUnit);
        dc->MoveTo(ToPixel(x - spacing * 0.5), y);
        dc->LineTo(ToPixel(x + spacing * 0.5), y);
    }
}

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
