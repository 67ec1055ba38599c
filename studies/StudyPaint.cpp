/*
 * Draws study values with GDI. Sizes are given at 96 dpi and scaled to the device, and the scope
 * objects select a font or pen and restore the old one when destroyed. ComputePanelFrame snaps a
 * pane's range to an axis step and derives its pixels per unit, which DrawValueAxis uses for grid
 * lines and labels. Both axis painters start with DrawPanelFrameLines and place their labels at
 * the axis x it returns. PanelX places index columns leftward from just inside that axis.
 */
#include "studies/StudyPaint.h"

#include <algorithm>
#include <cmath>

// The 96 defaults are kept when dc is null or the device reports a non-positive resolution, so
// scaled sizes never collapse to zero.
StudyDpi::StudyDpi(CDC* dc) {
    if (dc) {
        int x = dc->GetDeviceCaps(LOGPIXELSX), y = dc->GetDeviceCaps(LOGPIXELSY);
        if (x > 0) dpiX = x;
        if (y > 0) dpiY = y;
    }
}
// Adding 48 (half of 96) rounds to nearest: at 144 dpi, X(30) = (4320 + 48) / 96 = 45.
int StudyDpi::X(int v) const { return (v * dpiX + 48) / 96; }
int StudyDpi::Y(int v) const { return (v * dpiY + 48) / 96; }

StudyTextScope::StudyTextScope(CDC* dc) : m_dc(dc), m_oldColor(dc->GetTextColor()) {
    StudyDpi dpi(dc);
    m_font.CreateFont(dpi.Y(12), 0, 0, 0, 0, 0, 0, 0, 0, 6, 0, 0, 34, L"Arial");
    m_oldFont = dc->SelectObject(&m_font);
}
// The old font is put back in the body, before m_font is destroyed after it, so the dc never holds
// a deleted font.
StudyTextScope::~StudyTextScope() {
    m_dc->SetTextColor(m_oldColor);
    m_dc->SelectObject(m_oldFont);
}

PenScope::PenScope(CDC* dc, int style, int width, COLORREF color) : m_dc(dc), m_pen(style, width, color) {
    m_old = dc->SelectObject(&m_pen);
}
// Deselecting m_pen before it is destroyed keeps the dc from holding a deleted pen.
PenScope::~PenScope() { m_dc->SelectObject(m_old); }

// NaN maps to 0 and anything beyond ±1e6 is clamped, so the int cast is always in range. Otherwise
// it truncates toward zero: 12.9 gives 12 and -3.7 gives -3.
int ToPixel(double v) {
    if (std::isnan(v)) return 0;
    if (v > 1.0e6) return 1000000;
    if (v < -1.0e6) return -1000000;
    return static_cast<int>(v);
}

// The opaque box includes the gap, so the gap is painted too. Feeding the return back in as x
// chains items: width 40 and gap 6 from x 10 return 56.
int DrawLegendItem(CDC* dc, int x, int top, int bottom, const CString& text, COLORREF color, int gap) {
    int w = dc->GetTextExtent(text).cx;
    CRect r(x, top, x + w + gap, bottom);
    dc->SetTextColor(color);
    dc->ExtTextOut(x, top, ETO_OPAQUE | ETO_CLIPPED, &r, text, nullptr);
    return x + w + gap;
}

// Unlike DrawLegendItem, this restores the text colour itself. At 96 dpi, successive lines from y
// 0 land at 0, 12 and 24.
int DrawOverlayValueLine(CDC* dc, int y, const CString& text, COLORREF color) {
    StudyDpi dpi(dc);
    COLORREF old = dc->SetTextColor(color);
    CRect r(0, y, dpi.X(70), y + dpi.Y(12));
    dc->DrawText(text, &r, DT_LEFT | DT_TOP);
    dc->SetTextColor(old);
    return y + dpi.Y(12);
}

void DrawValuePolyline(CDC* dc, const CValueList& list, unsigned last, unsigned first, COLORREF color,
                       const PointMap& point) {
    if (list.IsEmpty()) return;
    PenScope pen(dc, PS_SOLID, 1, color);
    // Points that land in one pixel column are drawn as one stroke over
    // their span: the line enters at the first, covers the highest to the
    // lowest and leaves from the last.
    bool started = false, open = false;
    // cx is the pending column, cFirst and cLast are its entry and exit y, and cMin and cMax are
    // its extent.
    int cx = 0, cFirst = 0, cLast = 0, cMin = 0, cMax = 0, cCount = 0;
    // The first column only moves the pen. Later ones draw a line from where the previous column
    // ended, and a column with several points adds a vertical stroke, then parks the pen at its
    // exit y.
    auto flush = [&] {
        if (!open) return;
        if (!started) {
            dc->MoveTo(cx, cFirst);
            started = true;
        } else {
            dc->LineTo(cx, cFirst);
        }
        if (cCount > 1) {
            dc->MoveTo(cx, cMin);
            dc->LineTo(cx, cMax);
            dc->MoveTo(cx, cLast);
        }
        open = false;
    };
    // A long long index stops the loop from wrapping when last is the largest unsigned value. The
    // loop also ends at the first index the list lacks.
    for (long long i = first; i <= static_cast<long long>(last) && list.Has(i); ++i) {
        int x = 0, y = 0;
        if (!point(i, list.At(i), x, y)) {
            // A skipped entry before any point is taken abandons the line. After that it is
            // stepped over, so the line bridges to the next taken point.
            if (!started && !open) return;
            continue;
        }
        // Suppose y values 50, 30 and 60 fall in one column: its entry is 50, its exit 60, and the
        // stroke runs from 30 to 60.
        if (open && x == cx) {
            cLast = y;
            cMin = std::min(cMin, y);
            cMax = std::max(cMax, y);
            ++cCount;
            continue;
        }
        flush();
        open = true;
        cx = x;
        cFirst = cLast = cMin = cMax = y;
        cCount = 1;
    }
    // The last column is still pending after the loop.
    flush();
}

PanelFrame ComputePanelFrame(double max, double min, int plotTop, int bottom) {
    PanelFrame f;
    f.plotTop = plotTop;
    // Non-finite input returns a frame with only plotTop set, so it stays invalid.
    if (!std::isfinite(max) || !std::isfinite(min)) return f;
    double step = CalcAxisStep(max, min, 5);
    if (!(step > 0.0) || !std::isfinite(step)) return f;
    // A positive remainder snaps max up and min down to step multiples. fmod keeps the sign of its
    // first argument, so with step 5, max 23 becomes 25, min 7 becomes 5, and min -7 becomes -7 -
    // (5 - 2) = -10.
    double r = std::fmod(max, step);
    if (r > 0) max = max - r + step;
    r = std::fmod(min, step);
    if (r > 0) min = min - r;
    else if (r < 0) min = min - (step + r);
    f.max = max;
    f.min = min;
    f.step = step;
    // An empty range (every visible value equal, or nothing visible) has no
    // scale: the frame and title are drawn, no labels or lines.
    if (!(max - min > 0.0) || bottom <= plotTop) return f;
    // As an example, a range of 0..100 over a 200-pixel plot gives 0.5 units per pixel, which is 2
    // pixels per unit.
    double unitsPerPixel = (max - min) / (bottom - plotTop);
    f.pixelsPerUnit = 1.0 / unitsPerPixel;
    f.valid = std::isfinite(f.pixelsPerUnit) && f.pixelsPerUnit > 0.0;
    return f;
}

CString FormatAxisLabel(double value, double step) {
    CString s;
    // "%.0lf" rounds, so 12.6 prints as "13".
    if (step >= 1.0) {
        s.Format(L"%.0lf", value);
        return s;
    }
    // Smaller steps print six decimals and then strip trailing zeros: "0.250000" becomes "0.25".
    s.Format(L"%lf", value);
    int n = s.GetLength();
    while (n > 0 && s[n - 1] == L'0') --n;
    return s.Left(n);
}

// The thick stroke continues from (left, bottom), where the thin stroke left the pen, so the two
// strokes must run in this order.
int DrawPanelFrameLines(CDC* dc, int left, int top, int right, int bottom) {
    StudyDpi dpi(dc);
    int axisX = right - dpi.X(30);
    {
        PenScope thin(dc, PS_SOLID, 1, 0x000000);
        dc->MoveTo(left, top);
        dc->LineTo(left, bottom);
    }
    PenScope thick(dc, PS_SOLID, 2, 0x000000);
    dc->LineTo(axisX, bottom);
    dc->LineTo(axisX, top);
    return axisX;
}

void DrawValueAxis(CDC* dc, int left, int top, int right, int bottom, double max, double min,
                   double pixelsPerUnit, double step) {
    StudyDpi dpi(dc);
    int axisX = DrawPanelFrameLines(dc, left, top, right, bottom);
    // The frame is always drawn. Labels and grid lines need a positive step and scale and a
    // non-empty range.
    if (!(step > 0.0) || !(pixelsPerUnit > 0.0) || !std::isfinite(pixelsPerUnit) || !(max > min)) return;
    StudyTextScope text(dc);
    PenScope dashed(dc, PS_DASH, 1, RGB(100, 100, 100));
    double count = (max - min) / step;
    // The label count is capped at 200. For example, a range of 0..100 with step 20 gives labels
    // at 0, 20 and so on up to 100.
    int n = count > 200.0 ? 200 : static_cast<int>(count);
    double v = 0.0;
    for (int k = 0; k <= n; ++k) {
        // v is the offset from min, accumulated by step and measured upward from bottom.
        if (k > 0) v = step + v;
        int y = ToPixel(bottom - v * pixelsPerUnit);
        // No grid line is drawn at offset 0, where the bottom frame line already lies.
        if (v != 0.0) {
            dc->MoveTo(left, y);
            dc->LineTo(axisX, y);
        }
        CRect r(axisX + dpi.X(2), y, axisX + dpi.X(30), y + dpi.Y(12));
        dc->DrawText(FormatAxisLabel(v + min, step), &r, DT_LEFT | DT_TOP);
    }
}

void FixedPanelAxis(CDC* dc, int left, int top, int right, int bottom, double scale,
                    const std::vector<std::pair<double, int>>& ticks, int labelOffset) {
    StudyDpi dpi(dc);
    int axisX = DrawPanelFrameLines(dc, left, top, right, bottom);
    // scale is in value units per pixel. A non-positive or non-finite scale leaves only the frame.
    if (!(scale > 0.0) || !std::isfinite(scale)) return;
    StudyTextScope text(dc);
    PenScope dashed(dc, PS_DASH, 1, RGB(100, 100, 100));
    for (const auto& [v, label] : ticks) {
        int y = ToPixel(bottom - v / scale);
        dc->MoveTo(left, y);
        dc->LineTo(axisX, y);
        CString s;
        s.Format(L"%d", label);
        // labelOffset is added as given, without dpi scaling.
        CRect r(axisX + labelOffset, y, axisX + dpi.X(30), y + dpi.Y(10));
        dc->DrawText(s, &r, DT_VCENTER);
    }
}

double PanelX(const StudyDpi& dpi, int right, long long i, unsigned first, double spacing) {
    // Converting i to double before subtracting avoids unsigned wrap. For example, with right 500
    // at 96 dpi and spacing 4, index first lands at 461 and first + 2 at 453.
    return (right - dpi.X(35)) - (static_cast<double>(i) - first + 1) * spacing;
}
