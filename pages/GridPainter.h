// The look of the grid, apart from its behaviour: how one cell, the grid
// lines and the empty parts are drawn over a CDC. Pure drawing; no state.
#pragma once

#include "platform/CString.h"
#include "platform/ui/DC.h"
#include "platform/ui/Geometry.h"

namespace gridpaint {

constexpr COLORREF kBelowRows = RGB(100, 100, 100);  // the area under the last row
constexpr COLORREF kArrowUp = RGB(0, 255, 0);
constexpr COLORREF kArrowDown = RGB(255, 0, 0);

struct CellLook {
    const CString* text = nullptr;
    COLORREF textColor = RGB(0, 0, 0);
    COLORREF backColor = RGB(255, 255, 255);
    int arrow = 0;         // 0 none, 1 up, 2 down
    bool framed = false;   // the active cell's frame
    int arrowSize = 13;    // pixels
    int arrowTextX = 16;   // text offset beside an arrow
};

// One cell in r (its own pixels: left/top inclusive, right/bottom
// exclusive): the text's longest fitting beginning over the back colour,
// its ink inside the cell and clear of its top row, ".." at the right edge
// when the text is wider than the cell, the arrow, the frame.
void DrawCell(CDC& dc, const CRect& r, const CellLook& look);

// A filled triangle at (x, y): up (1) or down (2), side `size`.
void DrawArrow(CDC& dc, int x, int y, int arrow, int size);

// The one-pixel frame of an active cell, with the DC's current pen.
void DrawFrame(CDC& dc, const CRect& r);

// How many characters of text, drawn from x, stay left of right: 0 for an
// empty text, 1 for a one-character text, else the longest fitting
// beginning (the whole text once all but its last character fit).
int FittingChars(CDC& dc, const CString& text, int x, int right);

}  // namespace gridpaint
