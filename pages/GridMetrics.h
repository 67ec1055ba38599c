// Sizes of the grid: the cell font, the row height and the column widths
// follow the grid size setting and the screen's dots per inch. Every size
// is designed at 96 dots per inch and scaled as (v * dpi + 48) / 96.
#pragma once

#include "platform/CString.h"
#include "platform/ui/ScreenScale.h"

#include <string_view>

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

// The widest a column may be, in pixels at any density: what the grid
// holds (a drag, a best fit or a page's call never goes past it), so what a
// page writes to its file and what it takes back from one. 0 is a column
// dragged to nothing.
inline constexpr int kMaxColumnWidth = 2000;

inline int ClampColumnWidth(long long width) {
    return width < 0 ? 0 : width > kMaxColumnWidth ? kMaxColumnWidth : static_cast<int>(width);
}

// A width as a page file holds it: a whole number within 0..kMaxColumnWidth
// ("%d", blanks around it allowed). False for anything else: such a width
// is not one the page wrote, and the file cannot be written back as it was.
inline bool ParseColumnWidth(std::wstring_view text, int& width) {
    while (!text.empty() && (text.front() == L' ' || text.front() == L'\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == L' ' || text.back() == L'\t')) text.remove_suffix(1);
    if (text.empty() || text.size() > 4) return false;
    int n = 0;
    for (wchar_t c : text) {
        if (c < L'0' || c > L'9') return false;
        n = n * 10 + (c - L'0');
    }
    if (n > kMaxColumnWidth) return false;
    width = n;
    return true;
}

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
