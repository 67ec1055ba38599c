// The frame every lower pane with a fitted value axis shares (MACD, AR/BR,
// the BW studies, DMI, TRIX, OSC): the visible range snapped outwards to the
// axis step, the legend band above the plot area, the value axis on the
// right, then the study's own lines.
#pragma once

#include "studies/Study.h"
#include "studies/StudyPaint.h"

class CFittedPanelStudy : public CPanelStudy {
public:
    virtual double GetVisibleMax(unsigned last, unsigned first) const = 0;
    virtual double GetVisibleMin(unsigned last, unsigned first) const = 0;

    void Draw(CDC* dc, int left, int top, int right, int bottom, unsigned last, unsigned first,
              double spacing) override;
    void DrawAxis(CDC* dc, int left, int top, int right, int bottom, double max, double min,
                  double pixelsPerUnit) override {
        if (dc) DrawValueAxis(dc, left, top, right, bottom, max, min, pixelsPerUnit, m_axisStep);
    }
    double AxisStep() const { return m_axisStep; }

protected:
    // Where the pixel of a value lies: set up by Draw for DrawLines.
    struct Mapping {
        StudyDpi dpi;
        int right, bottom;
        unsigned first;
        double spacing, min, pixelsPerUnit;
        int X(long long i) const { return ToPixel(PanelX(dpi, right, i, first, spacing)); }
        int Y(double v) const { return ToPixel(bottom - (v - min) * pixelsPerUnit); }
        // A polyline point; marks are skipped when skipMarks is set.
        PointMap Points(bool skipMarks = false) const {
            return [this, skipMarks](long long i, double v, int& x, int& y) {
                if (skipMarks && v == kNoValue) return false;
                x = X(i);
                y = Y(v);
                return true;
            };
        }
    };
    virtual void DrawLines(CDC* dc, const Mapping& m, unsigned last, unsigned first) = 0;
    // True for the studies that draw nothing at all (no frame, no legend)
    // while they have no values.
    virtual bool NothingToDraw() const { return false; }

    double m_axisStep = 0.0;
};

// Helpers for value texts.
void AddValueText(StudyValueTextList& list, const CValueList& values, long long index, COLORREF color,
                  const wchar_t* format, bool skipMarks = false);
