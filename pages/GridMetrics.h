// Sizes of the grid: the cell font, the row height and the column widths
// follow the grid size setting and the screen's dots per inch. Every size
// is designed at 96 dots per inch and scaled as (v * dpi + 48) / 96.
#pragma once

#include "platform/CString.h"
#include "platform/ui/ScreenScale.h"

// The grid size setting ("BIG", "MEDIUM", anything else small).
enum class GridSize { Small, Medium, Big };

// "BIG" and "MEDIUM" (exact, as the setting stores them); any other text is Small.
inline GridSize GridSizeFromText(const CString& text) {
    if (text == L"BIG") return GridSize::Big;
    if (text == L"MEDIUM") return GridSize::Medium;
    return GridSize::Small;
}

namespace kvgrid {

inline int Scale(int v, int dpi) { return ::MulDivRound(v, dpi, 96); }

struct GridMetrics {
    int fontHeight = 14;      // cell font cell height (vertical dpi)
    int fontWidth = 6;        // cell font average width (horizontal dpi)
    int rowHeight = 15;       // also the header's height (vertical dpi)
    int minColumnWidth = 50;  // default and best-fit floor (horizontal dpi)
    int arrowRoom = 15;       // extra width a kind-2 cell needs for its arrow
    int arrowSize = 13;       // the arrow triangle's side (pixels, never scaled)
    int arrowTextX = 16;      // text start beside an arrow (pixels, never scaled)

    static GridMetrics For(GridSize size, int dpiX, int dpiY) {
        int fh = 14, fw = 6, rh = 15;
        if (size == GridSize::Big) fh = 19, fw = 7, rh = 19;
        else if (size == GridSize::Medium) fh = 17, fw = 6, rh = 17;
        GridMetrics m;
        m.fontHeight = Scale(fh, dpiY);
        m.fontWidth = Scale(fw, dpiX);
        m.rowHeight = Scale(rh, dpiY);
        m.minColumnWidth = Scale(50, dpiX);
        m.arrowRoom = Scale(15, dpiX);
        return m;
    }
};

}  // namespace kvgrid
