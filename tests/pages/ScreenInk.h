// Test support: what a block of the screen shows as ink, to compare a text
// drawn in a control with the same text drawn with room to spare.
#pragma once

#include "platform/ui/Geometry.h"
#include "platform/ui/TestDriver.h"

#include <algorithm>
#include <climits>
#include <map>
#include <utility>
#include <vector>

// The ink of a block of screen pixels (what is not `back`), as its pixels'
// colours by their place from the ink's top left corner.
struct ScreenInk {
    std::map<std::pair<int, int>, COLORREF> pixels;
    int top = -1, bottom = -1;  // screen rows, bottom exclusive; -1 without ink
};

inline ScreenInk InkIn(const CRect& r, COLORREF back) {
    ScreenInk ink;
    int left = INT_MAX, top = INT_MAX;
    std::vector<std::pair<CPoint, COLORREF>> found;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x) {
            const COLORREF p = TestDriver::PixelAt(x, y);
            if (p == back) continue;
            found.emplace_back(CPoint(x, y), p);
            left = std::min(left, x), top = std::min(top, y);
            ink.bottom = std::max(ink.bottom, y + 1);
        }
    ink.top = found.empty() ? -1 : top;
    for (const auto& [pt, p] : found) ink.pixels[{pt.x - left, pt.y - top}] = p;
    return ink;
}
