// Drawing shared by the studies: design pixels scaled by the screen's dots
// per inch, the study font, legends, value lines of overlays, polylines of
// value lists, and the two lower-pane axes. Only drawing lives here; the
// arithmetic is in the studies' Calculate and in Study.h.
#pragma once

#include "platform/ui/DC.h"
#include "platform/ui/Gdi.h"
#include "studies/Study.h"

#include <functional>
#include <utility>
#include <vector>

// Design sizes (96 dpi) in device pixels: (v * dpi + 48) / 96.
struct StudyDpi {
    explicit StudyDpi(CDC* dc);
    int X(int v) const;
    int Y(int v) const;
    int dpiX = 96, dpiY = 96;
};

// Selects the study font ("Arial", 12 pixels at 96 dpi) and restores the
// previous font and text colour when it goes.
class StudyTextScope {
public:
    explicit StudyTextScope(CDC* dc);
    ~StudyTextScope();
    StudyTextScope(const StudyTextScope&) = delete;
    StudyTextScope& operator=(const StudyTextScope&) = delete;

private:
    CDC* m_dc;
    CFont m_font;
    CFont* m_oldFont = nullptr;
    COLORREF m_oldColor;
};

// A solid pen selected for a scope.
class PenScope {
public:
    PenScope(CDC* dc, int style, int width, COLORREF color);
    ~PenScope();
    PenScope(const PenScope&) = delete;
    PenScope& operator=(const PenScope&) = delete;

private:
    CDC* m_dc;
    CPen m_pen;
    CPen* m_old = nullptr;
};

// A double coordinate truncated to a pixel, kept within a sane range.
int ToPixel(double v);

// One legend item: `text` in `color` at (x, top) on an opaque background
// clipped to (x, top, x + width + gap, bottom). Returns x + width + gap.
int DrawLegendItem(CDC* dc, int x, int top, int bottom, const CString& text, COLORREF color, int gap);
// One value line of an overlay in (0, y, 70, y + 12) (design pixels); returns
// the y below it.
int DrawOverlayValueLine(CDC* dc, int y, const CString& text, COLORREF color);

// Draws a value list as one polyline over the visible indices: a move to the
// point of index `first`, lines to the later ones. `point` maps (index,
// value) to a pixel and returns false for an entry that is skipped; a line
// whose first visible entry is skipped is not drawn.
using PointMap = std::function<bool(long long index, double value, int& x, int& y)>;
void DrawValuePolyline(CDC* dc, const CValueList& list, unsigned last, unsigned first, COLORREF color,
                       const PointMap& point);

// The lower-pane frame's range: max and min snapped outwards to the axis
// step, the plot area's top and the scale in pixels per value unit. Not
// valid when the range is empty or not finite (then only the frame, the
// title and no labels or lines are drawn).
struct PanelFrame {
    bool valid = false;
    double max = 0.0, min = 0.0, step = 0.0, pixelsPerUnit = 0.0;
    int plotTop = 0;
};
PanelFrame ComputePanelFrame(double max, double min, int plotTop, int bottom);

// The label of an axis value: "%.0lf" for a step of 1 or more, else "%lf"
// with its trailing zeros removed (a point left at the end stays: "1.").
CString FormatAxisLabel(double value, double step);

// The two black frame lines: left edge, bottom and the axis line at
// right - 30 (design pixels). Returns the axis x.
int DrawPanelFrameLines(CDC* dc, int left, int top, int right, int bottom);

// The value axis of a fitted lower pane: the frame, then labels from min
// upwards by step with a dashed grid line at every label but the lowest.
void DrawValueAxis(CDC* dc, int left, int top, int right, int bottom, double max, double min,
                   double pixelsPerUnit, double step);

// The axis of a fixed-scale lower pane: ticks at values v (scale in value
// units per pixel, y = bottom - v / scale), each with a dashed grid line and
// the label "%d" of its number, drawn vertically centred in a box from
// axisX + labelOffset to axisX + 30 (design) and 10 (design) high.
void FixedPanelAxis(CDC* dc, int left, int top, int right, int bottom, double scale,
                    const std::vector<std::pair<double, int>>& ticks, int labelOffset);

// The x of index i in a lower pane: (right - 35 design pixels) - (i - first + 1) * spacing.
double PanelX(const StudyDpi& dpi, int right, long long i, unsigned first, double spacing);
