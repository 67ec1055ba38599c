/*
 * Lays out a fitted lower pane in order: the legend band, a value axis fitted to the visible
 * range, then the study's lines. It also formats one value into a value-text list.
 */
#include "studies/FittedPanel.h"

void CFittedPanelStudy::Draw(CDC* dc, int left, int top, int right, int bottom, unsigned last, unsigned first,
                             double spacing) {
    if (!dc || NothingToDraw()) return;
    StudyDpi dpi(dc);
    int plotTop = top + dpi.Y(10);
    PanelFrame f = ComputePanelFrame(GetVisibleMax(last, first), GetVisibleMin(last, first), plotTop, bottom);
    // Stored before DrawAxis, which reads m_axisStep for its ticks.
    m_axisStep = f.step;
    DrawTitle(dc, left, top, right - dpi.X(50), plotTop);
    // An empty range has no scale: the frame and legend only.
    DrawAxis(dc, left, plotTop, right, bottom, f.max, f.min, f.valid ? f.pixelsPerUnit : 0.0);
    if (!f.valid) return;
    Mapping m{dpi, right, bottom, first, spacing, f.min, f.pixelsPerUnit};
    DrawLines(dc, m, last, first);
}

void AddValueText(StudyValueTextList& list, const CValueList& values, long long index, COLORREF color,
                  const wchar_t* format, bool skipMarks) {
    // An index with no value adds no text.
    if (!values.Has(index)) return;
    double v = values.At(index);
    // The no-value mark is left out only when skipMarks is set.
    if (skipMarks && v == kNoValue) return;
    CString s;
    s.Format(format, v);
    list.push_back({color, s});
}
