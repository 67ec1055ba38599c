#include "pages/GridPainter.h"

#include <vector>

#include "platform/ui/Gdi.h"
#include "platform/ui/UiStyle.h"

namespace gridpaint {

int FittingChars(CDC& dc, const CString& text, int x, int right) {
    int n = text.GetLength();
    if (n <= 1) return n;
    std::vector<int> widths(static_cast<size_t>(n));
    int fit = 0;
    CSize size;
    dc.GetTextExtentExPoint(text.GetString(), n, 0x7FFFFFFF, &fit, widths.data(), &size);
    int k = 0;
    for (int i = 1; i <= n - 1; ++i) {
        if (x + widths[static_cast<size_t>(i - 1)] > right) break;
        k = i;
    }
    if (k == n - 1) return n;
    return k;
}

void DrawArrow(CDC& dc, int x, int y, int arrow, int size) {
    if (arrow != 1 && arrow != 2) return;
    int half = (size * 7 + 6) / 13;  // the apex sits 7/13 across
    POINT pts[3];
    if (arrow == 1) {
        pts[0] = POINT{x + half, y};
        pts[1] = POINT{x + size, y + size};
        pts[2] = POINT{x, y + size};
    } else {
        pts[0] = POINT{x, y};
        pts[1] = POINT{x + size, y};
        pts[2] = POINT{x + half, y + size};
    }
    CBrush brush;
    brush.CreateSolidBrush(arrow == 1 ? kArrowUp : kArrowDown);
    CBrush* old = dc.SelectObject(&brush);
    dc.Polygon(pts, 3);
    dc.SelectObject(old);
}

void DrawFrame(CDC& dc, const CRect& r) {
    dc.MoveTo(r.left, r.top);
    dc.LineTo(r.right - 1, r.top);
    dc.LineTo(r.right - 1, r.bottom - 1);
    dc.LineTo(r.left, r.bottom - 1);
    dc.LineTo(r.left, r.top);
}

void DrawCell(CDC& dc, const CRect& r, const CellLook& look) {
    static const CString kEmpty;
    const CString& text = look.text ? *look.text : kEmpty;
    COLORREF oldText = dc.SetTextColor(look.textColor);
    COLORREF oldBack = dc.SetBkColor(look.backColor);
    int oldMode = dc.SetBkMode(TRANSPARENT);

    CSize ext = dc.GetTextExtent(text);
    TEXTMETRIC tm{};
    dc.GetTextMetrics(&tm);
    int textHeight = ext.cy > 0 ? ext.cy : tm.tmHeight;
    int x = r.left + (look.arrow ? look.arrowTextX : 2);
    int h = r.Height() - textHeight;
    int top = h / 2 > 0 ? r.top + h / 2 + h % 2 : r.top;

    int count = FittingChars(dc, text, x, r.right);
    // The strokes of Chinese characters rise above the face's ascent: the
    // line moves the least that keeps the ink in the cell, a pixel clear of
    // the grid line above it. Latin texts already are, and stay put.
    const int lineTop = ui::LineTopKeepingInk(dc, text.GetString(), count, top, r.top + 1, r.bottom);
    CRect cell = r;
    dc.ExtTextOut(x, lineTop, ETO_OPAQUE | ETO_CLIPPED, &cell, text.GetString(), static_cast<UINT>(count), nullptr);

    if (look.arrow) DrawArrow(dc, r.left + 2, top, look.arrow, look.arrowSize);

    dc.SetBkMode(oldMode);
    // Two dots mark a text wider than the cell itself.
    if (ext.cx > r.Width()) {
        CRect dots = r;
        dc.DrawText(L"..", 2, &dots, DT_RIGHT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    }
    if (look.framed) DrawFrame(dc, r);
    dc.SetTextColor(oldText);
    dc.SetBkColor(oldBack);
}

}  // namespace gridpaint
