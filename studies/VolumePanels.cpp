/*
 * Computes one amount per bar for the volume, turnover and open-interest panes, and paints it.
 * Calculate builds every value from the bar list and keeps the largest in m_cachedMax.
 * UpdateNewest then replaces or adds only the newest value and keeps that maximum current. Draw
 * scales the visible values against GetVisibleMax, then paints the title, the axis and the lines.
 * The free functions supply the volume differences, the axis labels and the label step that
 * DrawAxis uses.
 */
#include "studies/VolumePanels.h"

#include "studies/StudyPaint.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

// Example: volumes {100, 150, 120} give {0, 50, 120}. The first bar has no previous bar, 150 rose
// by 50, and 120 fell so it counts whole.
std::vector<double> CalcVolumeChanges(const std::vector<double>& volumes) {
    std::vector<double> out;
    ReserveValues(out, volumes.size());
    double prev = 0.0;
    for (double v : volumes) {
        if (v < 0.0) v = 0.0;
        // A negative volume is clamped before it becomes prev, so the bar after it gets 0, as a
        // bar after no volume does.
        if (prev == 0.0) out.push_back(0.0);
        else if (v >= prev) out.push_back(v - prev);
        else out.push_back(v);
        prev = v;
    }
    return out;
}

CString FormatAmountLabel(double value) {
    const wchar_t* suffix = L"";
    // Example: 1500 becomes 1.5 with K, is printed "1.500000" and is trimmed to "1.5K". 2000000
    // gives "2M".
    if (value >= 1000000.0) {
        value *= 0.000001;
        suffix = L"M";
    } else if (value >= 1000.0) {
        value *= 0.001;
        suffix = L"K";
    }
    CString s;
    s.Format(L"%lf", value);
    int n = s.GetLength();
    while (n > 0 && s[n - 1] == L'0') --n;
    // The point is dropped only after every trailing zero is gone, so "0.000000" ends as "0" and a
    // whole number shows no point.
    if (n > 0 && s[n - 1] == L'.') --n;
    return s.Left(n) + suffix;
}

// u = max / 5 written with two decimals; k = |position of the point - 1|;
// the multiplier comes from u scaled by 0.1^k: up to 3 -> 2, up to 8 -> 5, else 10.
double AmountAxisStep(double max) {
    // Example: max 1000 gives u 200 and text "200.00", with the point at 3, so k is 2, s is 2 and
    // the step is 2 * 100 = 200. Max 5 gives u 1, k 0 and step 2. Max 0 gives s 0 and step 0.
    double u = max * 0.2;
    // An infinite or NaN max returns 0 before any text is made, so DrawAxis draws no labels.
    if (!std::isfinite(u)) return 0.0;
    char text[400];
    std::snprintf(text, sizeof text, "%0.2lf", u);
    const char* dot = std::strchr(text, '.');
    int p = dot ? static_cast<int>(dot - text) : -1;
    int k = p - 1 < 0 ? 1 - p : p - 1;
    double s = u * std::pow(0.1, k);
    double m = s <= 0 ? 0.0 : s <= 3 ? 2.0 : s <= 8 ? 5.0 : 10.0;
    return m * std::pow(10.0, k);
}

CStudyAmount::CStudyAmount(Kind kind, const CStudySettings& s) : m_kind(kind) {
    m_upColor = kind == Volume ? s.m_crVolumeUp : kind == Turnover ? s.m_crTurnoverUp : s.m_crOpenInterestUp;
    m_downColor = kind == Volume ? s.m_crVolumeDown : kind == Turnover ? s.m_crTurnoverDown : s.m_crOpenInterestDown;
}

int CStudyAmount::GetStudyId() const {
    return m_kind == Volume ? PANEL_VOLUME : m_kind == Turnover ? PANEL_TURNOVER : PANEL_OPEN_INTEREST;
}

void CStudyAmount::Calculate(const CChartBarList* bars) {
    // Cleared before the null check, so a null bar list leaves no values and a maximum of 0.
    m_cachedMax = 0.0;
    m_values.RemoveAll();
    if (!bars) return;
    StudyBarsReader read(bars, m_kind == Volume ? kBarVolume : m_kind == Turnover ? kBarTurnover : kBarOpenInterest);
    const StudyBars& b = read.Get();
    std::vector<double> v;
    if (m_kind == Volume) {
        v = CalcVolumeChanges(b.volume);
    } else {
        const std::vector<double>& in = m_kind == Turnover ? b.turnover : b.openInterest;
        ReserveValues(v, in.size());
        for (double a : in) v.push_back(a < 0.0 ? 0.0 : a);
    }
    for (double x : v)
        if (x > m_cachedMax) m_cachedMax = x;
    m_values = CValueList(std::move(v));
    // IsNewestUpdate compares the next bar list against this count.
    m_bars = b.size();
    m_calculated = true;
}

bool CStudyAmount::UpdateNewest(const CChartBarList* bars, int kind) {
    if (!m_calculated || !IsNewestUpdate(bars, m_bars, kind) || bars->IsEmpty()) return false;
    std::size_t n = static_cast<std::size_t>(bars->GetCount());
    StudyBars tail;
    // Two bars are read when there are two, so the volume change can use the previous bar's
    // running total. With a single bar, prev is 0 and the value is 0, as in CalcVolumeChanges.
    if (!TailBars(bars, n >= 2 ? 2 : 1, tail)) return false;
    std::size_t last = tail.size() - 1;
    double x;
    if (m_kind == Volume) {
        // As CalcVolumeChanges at the newest bar.
        double prev = last > 0 ? tail.volume[0] : 0.0;
        if (prev < 0.0) prev = 0.0;
        double v = tail.volume[last] < 0.0 ? 0.0 : tail.volume[last];
        x = prev == 0.0 ? 0.0 : v >= prev ? v - prev : v;
    } else {
        double a = m_kind == Turnover ? tail.turnover[last] : tail.openInterest[last];
        x = a < 0.0 ? 0.0 : a;
    }
    double old = m_values.IsEmpty() ? 0.0 : m_values.Newest();
    // A changed newest bar replaces the newest value; any other accepted update adds a new one.
    if (kind == kUpdateChanged) m_values.RemoveHead();
    m_values.AddHead(x);
    m_bars = n;
    // The maximum can fall only when the replaced value was the maximum and the new one is
    // smaller, so only then are all values rescanned. Otherwise comparing with x is enough.
    if (kind == kUpdateChanged && old == m_cachedMax && x < old) {
        m_cachedMax = 0.0;
        for (double y : m_values.OldestFirst())
            if (y > m_cachedMax) m_cachedMax = y;
    } else if (x > m_cachedMax) {
        m_cachedMax = x;
    }
    return true;
}

void CStudyAmount::Draw(CDC* dc, int left, int top, int right, int bottom, unsigned last, unsigned first,
                        double spacing) {
    if (!dc) return;
    StudyDpi dpi(dc);
    int plotTop = top + dpi.Y(10);
    double max = GetVisibleMax(last, first);
    // This is the amount per pixel. A plot with no height gives 0, and then only the title and the
    // frame are drawn.
    double scale = bottom > plotTop ? max / (bottom - plotTop) : 0.0;
    DrawTitle(dc, left, top, right - dpi.X(50), top + dpi.Y(10));
    DrawAxis(dc, left, plotTop, right, bottom, max, 0.0, scale);
    if (!(scale > 0.0) || !std::isfinite(scale)) return;
    PenScope pen(dc, PS_SOLID, 1, m_upColor);
    // One pen colour: in a pixel column only the tallest line shows.
    int cx = 0, peak = 0;
    bool open = false;
    // Walks the value indexes from first to last and stops at the first index with no value. Zero
    // and negative values draw nothing.
    for (long long i = first; i <= static_cast<long long>(last) && m_values.Has(i); ++i) {
        double v = m_values.At(i);
        if (!(v > 0.0)) continue;
        int x = ToPixel(PanelX(dpi, right, i, first, spacing));
        int y = bottom - ToPixel(v / scale);
        // Bars that land on one pixel column merge. The smallest y, which is the tallest line, is
        // kept and drawn once the column changes.
        if (open && x == cx) {
            peak = std::min(peak, y);
            continue;
        }
        if (open) {
            dc->MoveTo(cx, bottom);
            dc->LineTo(cx, peak);
        }
        open = true;
        cx = x;
        peak = y;
    }
    // The last column is still pending after the loop ends.
    if (open) {
        dc->MoveTo(cx, bottom);
        dc->LineTo(cx, peak);
    }
}

void CStudyAmount::DrawTitle(CDC* dc, int left, int top, int right, int bottom) {
    if (!dc) return;
    StudyTextScope scope(dc);
    const wchar_t* word = m_kind == Volume ? L"Volume" : m_kind == Turnover ? L"Turnover" : L"Open Interest";
    CRect r(left, top, right, bottom);
    dc->SetTextColor(m_upColor);
    dc->ExtTextOut(left, top, ETO_OPAQUE | ETO_CLIPPED, &r, CString(word), nullptr);
}

void CStudyAmount::DrawAxis(CDC* dc, int left, int top, int right, int bottom, double max, double min,
                            double scale) {
    if (!dc) return;
    StudyDpi dpi(dc);
    int axisX = DrawPanelFrameLines(dc, left, top, right, bottom);
    double step = AmountAxisStep(max);
    // Without a step or a usable scale, the frame lines are drawn but no labels or grid lines.
    if (!(step > 0.0) || !(scale > 0.0) || !std::isfinite(scale)) return;
    StudyTextScope text(dc);
    PenScope dashed(dc, PS_DASH, 1, RGB(100, 100, 100));
    // The label boxes: volume scales all three sizes, turnover keeps the
    // 1-pixel offset, open interest keeps all three in plain pixels.
    int off = m_kind == Volume ? dpi.X(1) : 1;
    int width = m_kind == OpenInterest ? 30 : dpi.X(30);
    int height = m_kind == OpenInterest ? 10 : dpi.Y(10);
    double pixelStep = step / scale;
    double y = bottom;
    // Labels go upward from the bottom, one step in pixels apart. The count stops at 200, so a
    // tiny pixel step cannot loop for long.
    for (int t = 0; y > top && t < 200; ++t) {
        double value = std::trunc(t * step);
        int iy = ToPixel(y);
        CRect r(axisX + off, iy, axisX + width, iy + height);
        dc->DrawText(FormatAmountLabel(value), &r, DT_VCENTER);
        // The zero label at the bottom gets no dashed line.
        if (t != 0) {
            dc->MoveTo(axisX + dpi.X(1), iy);
            dc->LineTo(left, iy);
        }
        y -= pixelStep;
    }
}

std::unique_ptr<StudyValueTextList> CStudyAmount::GetValueTexts(int index) const {
    // A negative index gives null; an index with no value gives an empty list.
    if (index < 0) return nullptr;
    auto list = std::make_unique<StudyValueTextList>();
    if (m_values.Has(index)) {
        CString s;
        s.Format(m_kind == Volume ? L"Vol %.1lf" : m_kind == Turnover ? L"Turn %.1lf" : L"OI %.1lf",
                 m_values.At(index));
        list->push_back({m_upColor, s});
    }
    return list;
}
