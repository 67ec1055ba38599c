// The device context's raster operations: pens and lines, shapes, fills,
// pixels and bit-block transfers.
#include "platform/ui/DC.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

// Returned by SetPixel and GetPixel when the DC cannot draw or the point is outside the clip; with
// all 32 bits set it cannot be any 24-bit colour they return on success.
constexpr COLORREF kInvalidColor = 0xFFFFFFFF;

// Scratch buffers reused across calls, so a warm frame does not allocate.
struct Scratch {
    // Row copy that BitBlt uses when source and destination share a surface; it grows to the
    // widest row seen and never shrinks.
    std::vector<std::uint32_t> row;
    // Polygon's edge crossings for one scanline: x position and edge direction (+1 downward, -1
    // upward).
    std::vector<std::pair<double, int>> crossings;
    std::vector<POINT> points;
};
// One instance serves every CDC, so a buffer's contents are valid only within a single drawing
// call.
Scratch& Tmp() {
    static Scratch s;
    return s;
}

// A ternary raster operation on 24-bit values: bit i of `code` is the result
// for pattern bit (i & 4), source bit (i & 2) and destination bit (i & 1).
inline std::uint32_t Rop3(unsigned code, std::uint32_t p, std::uint32_t s, std::uint32_t d) {
    // Common codes take a direct formula; the ones that invert mask the result back to 24 bits.
    switch (code) {
    case 0xCC: return s;
    case 0x66: return s ^ d;
    case 0x88: return s & d;
    case 0xEE: return s | d;
    case 0x33: return ~s & 0xFFFFFF;
    case 0x55: return ~d & 0xFFFFFF;
    case 0xF0: return p;
    case 0x5A: return p ^ d;
    case 0x00: return 0;
    case 0xFF: return 0xFFFFFF;
    default: break;
    }
    // General case: OR in each minterm whose bit is set. For 0xCC, bits 2, 3, 6 and 7 are set, all
    // with (i & 2), so the terms combine to s.
    std::uint32_t r = 0;
    for (unsigned i = 0; i < 8; ++i) {
        if (!((code >> i) & 1)) continue;
        r |= ((i & 4) ? p : ~p) & ((i & 2) ? s : ~s) & ((i & 1) ? d : ~d);
    }
    // Inverting the inputs sets the top byte, so only the low 24 bits are kept.
    return r & 0xFFFFFF;
}

// Shifting by 2 lines up each source-set entry with its source-clear twin, and 0x33 keeps
// positions 0, 1, 4 and 5; if they differ, the source matters. PATCOPY's 0xF0 gives 0x30 on both
// sides (no source); SRCCOPY's 0xCC gives 0x33 against 0x00.
inline bool UsesSource(unsigned code) { return ((code >> 2) & 0x33) != (code & 0x33); }

// Dash patterns of one-pixel pens (on, off, ...), in pixels.
const int* DashPattern(UINT style, int& n) {
    // Lengths alternate on, off, starting with on; dash has a period of 18 + 6 = 24 pixels.
    static const int dash[] = {18, 6};
    static const int dot[] = {3, 3};
    static const int dashdot[] = {9, 6, 3, 6};
    static const int dashdotdot[] = {9, 3, 3, 3, 3, 3};
    switch (style & PS_STYLE_MASK) {
    case PS_DASH: n = 2; return dash;
    case PS_DOT: n = 2; return dot;
    case PS_DASHDOT: n = 4; return dashdot;
    case PS_DASHDOTDOT: n = 6; return dashdotdot;
    // Solid and any other style give no pattern, which PenLine and RoundRect treat as a solid pen.
    default: n = 0; return nullptr;
    }
}

}  // namespace

// --- pixel helpers ----------------------------------------------------------------------

void CDC::BrushSpan(int y, int x0, int x1, const BrushData* b) {
    // A null brush, or a row outside the clip, draws nothing; x is clamped to the clip here, so
    // callers may pass unclipped spans.
    if (!b || b->style == BS_NULL || y < m_clip.top || y >= m_clip.bottom) return;
    x0 = std::max<int>(x0, m_clip.left);
    x1 = std::min<int>(x1, m_clip.right);
    if (x0 >= x1) return;
    std::uint32_t* row = m_target->Row(y);
    if (b->style == BS_PATTERN && b->pattern && !b->pattern->IsEmpty()) {
        const Surface& p = *b->pattern;
        // Pattern tiles are anchored at the binding origin, not at logical coordinates. The double
        // modulo keeps the index non-negative: height 8 and y - origin.y = -3 give (-3 % 8 + 8) %
        // 8 = 5.
        int py = ((y - m_origin.y) % p.Height() + p.Height()) % p.Height();
        const std::uint32_t* prow = p.Row(py);
        for (int x = x0; x < x1; ++x) row[x] = prow[((x - m_origin.x) % p.Width() + p.Width()) % p.Width()];
        return;
    }
    // Every other style, including a pattern brush whose pattern is empty, fills with the brush
    // colour.
    FillPixels(row + x0, static_cast<std::size_t>(x1 - x0), Surface::FromColorRef(b->color));
}

// Width 1 sets one pixel if it is inside the clip. Wider pens paint a square of side `width`
// around the point: width 3 at (10, 10) covers 9..11 on both axes.
void CDC::PenPixel(int x, int y, std::uint32_t color, int width) {
    if (width <= 1) {
        if (m_clip.PtInRect(CPoint(x, y))) m_target->Row(y)[x] = color;
        return;
    }
    int h = width / 2;
    CRect r(x - h, y - h, x - h + width, y - h + width);
    r &= m_clip;
    for (int yy = r.top; yy < r.bottom; ++yy) std::fill(m_target->Row(yy) + r.left, m_target->Row(yy) + r.right, color);
}

// Bresenham from (x0, y0) to (x1, y1) in device pixels; the end pixel only when asked.
void CDC::PenLine(int x0, int y0, int x1, int y1, bool lastPixel) {
    const PenData* pen = Pen();
    // Nothing is drawn for a missing or null pen, or when the DC has no drawable target or clip.
    if (!pen || (pen->lp.lopnStyle & PS_STYLE_MASK) == PS_NULL || !CanDraw()) return;
    int width = std::max<int>(1, pen->lp.lopnWidth.x);
    std::uint32_t color = Surface::FromColorRef(pen->lp.lopnColor);
    std::uint32_t bk = Surface::FromColorRef(m_bkColor);
    int n = 0;
    // Styled pens are one pixel wide; wider ones draw solid.
    const int* pattern = width == 1 ? DashPattern(pen->lp.lopnStyle, n) : nullptr;
    // Total length of one dash cycle; it stays 0 for unstyled pens, whose pattern is null.
    int period = 0;
    for (int i = 0; i < n; ++i) period += pattern[i];
    // Reject lines wholly outside the clip (with the pen's reach) early.
    int reach = width;
    if (std::max(x0, x1) + reach < m_clip.left || std::min(x0, x1) - reach >= m_clip.right ||
        std::max(y0, y1) + reach < m_clip.top || std::min(y0, y1) - reach >= m_clip.bottom)
        return;
    // Coordinates far off screen could overflow int differences, so the error terms use long long;
    // dy is kept negative as this error-term form requires.
    long long dx = std::llabs(static_cast<long long>(x1) - x0), dy = -std::llabs(static_cast<long long>(y1) - y0);
    int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
    long long err = dx + dy;
    int x = x0, y = y0;
    // Very long lines (coordinates far off screen) are walked only while near the clip.
    long long steps = 0, maxSteps = std::max(dx, -dy) + 1;
    while (steps++ < maxSteps) {
        // The end pixel is skipped by default, so consecutive LineTo calls do not draw a shared
        // vertex twice or advance the dash phase for it.
        if (x == x1 && y == y1 && !lastPixel) break;
        if (pattern) {
            // Finds the pattern entry holding the current phase; even entries are "on". With dash
            // {18, 6} and phase 20, acc stops at 18 with k = 1, so the pixel is off.
            int ph = m_penPhase % period, k = 0, acc = 0;
            while (acc + pattern[k] <= ph) acc += pattern[k++];
            bool on = (k % 2) == 0;
            if (on) PenPixel(x, y, color, 1);
            else if (m_bkMode == OPAQUE) PenPixel(x, y, bk, 1);
            // The phase carries over between calls until MoveTo resets it, so a polyline's dashes
            // continue through its corners.
            ++m_penPhase;
        } else {
            PenPixel(x, y, color, width);
        }
        if (x == x1 && y == y1) break;
        // Bresenham step: x, y or both move, depending on which error bound 2 * err passes.
        long long e2 = 2 * err;
        if (e2 >= dy) { err += dy; x += sx; }
        if (e2 <= dx) { err += dx; y += sy; }
    }
    Touch();
}

template <typename F>
void CDC::FillSpans(int top, int bottom, F&& span, const BrushData* b) {
    // Rows are clamped to the clip here; columns are clamped by BrushSpan.
    top = std::max<int>(top, m_clip.top);
    bottom = std::min<int>(bottom, m_clip.bottom);
    for (int y = top; y < bottom; ++y) {
        auto [x0, x1] = span(y);
        BrushSpan(y, x0, x1, b);
    }
}

// --- lines and shapes -------------------------------------------------------------------

CPoint CDC::MoveTo(int x, int y) {
    CPoint old = m_pos;
    m_pos = CPoint(x, y);
    // A new start point restarts the dash pattern.
    m_penPhase = 0;
    return old;
}

BOOL CDC::MoveToEx(int x, int y, LPPOINT old) {
    CPoint o = MoveTo(x, y);
    if (old) *old = o;
    return TRUE;
}

BOOL CDC::LineTo(int x, int y) {
    // Both ends are logical and converted to device pixels. The position moves even when nothing
    // is drawn, so later calls continue from here.
    if (CanDraw()) PenLine(DX(m_pos.x), DY(m_pos.y), DX(x), DY(y), false);
    m_pos = CPoint(x, y);
    return TRUE;
}

BOOL CDC::Polyline(const POINT* pts, int count) {
    if (!pts || count < 2) return FALSE;
    // Polyline leaves the current position as it found it, while the dash phase runs on through
    // its segments.
    CPoint keep = m_pos;
    MoveTo(pts[0].x, pts[0].y);
    for (int i = 1; i < count; ++i) LineTo(pts[i].x, pts[i].y);
    m_pos = keep;
    return TRUE;
}

BOOL CDC::Polygon(const POINT* pts, int count) {
    if (!pts || count < 2) return FALSE;
    // An undrawable DC still reports success and draws nothing.
    if (!CanDraw()) return TRUE;
    // Fill: scanlines through pixel centres, even-odd or winding.
    const BrushData* b = Brush();
    // Filling needs a non-null brush and at least three points; two points draw only the outline.
    if (b && b->style != BS_NULL && count >= 3) {
        int minY = DY(pts[0].y), maxY = minY;
        for (int i = 1; i < count; ++i) {
            minY = std::min(minY, DY(pts[i].y));
            maxY = std::max(maxY, DY(pts[i].y));
        }
        minY = std::max<int>(minY, m_clip.top);
        // maxY is exclusive and clamped, so only rows inside the clip are scanned.
        maxY = std::min<int>(maxY, m_clip.bottom);
        auto& cross = Tmp().crossings;
        for (int y = minY; y < maxY; ++y) {
            cross.clear();
            double yc = y + 0.5;
            for (int i = 0; i < count; ++i) {
                const POINT& a = pts[i];
                const POINT& c = pts[(i + 1) % count];
                double ay = DY(a.y), cy = DY(c.y), ax = DX(a.x), cx = DX(c.x);
                // Half-open test: a vertex shared by two edges counts once, and horizontal edges
                // never match, so the division below never divides by zero.
                if ((ay <= yc && cy > yc) || (cy <= yc && ay > yc)) {
                    double x = ax + (yc - ay) * (cx - ax) / (cy - ay);
                    cross.emplace_back(x, cy > ay ? 1 : -1);
                }
            }
            // Crossings sorted by x pair up into spans from left to right.
            std::sort(cross.begin(), cross.end());
            int wind = 0;
            for (std::size_t k = 0; k + 1 < cross.size() + 1 && k < cross.size(); ++k) {
                int before = wind;
                wind += cross[k].second;
                // Alternate mode fills from each even-indexed crossing to the next; winding mode
                // fills wherever the running direction sum is non-zero.
                bool inside = m_polyFillMode == WINDING ? wind != 0 : (k % 2) == 0;
                (void)before;
                if (inside && k + 1 < cross.size()) {
                    // A pixel is inside when its centre x + 0.5 reaches the crossing. Crossings at
                    // 3.2 and 7.5 give ceil(2.7) = 3 and ceil(7.0) = 7, so pixels 3..6 are filled.
                    int x0 = static_cast<int>(std::ceil(cross[k].first - 0.5));
                    int x1 = static_cast<int>(std::ceil(cross[k + 1].first - 0.5));
                    BrushSpan(y, x0, x1, b);
                }
            }
        }
    }
    // Outline: the closed polyline.
    CPoint keep = m_pos;
    // The outline is drawn after the fill, so it lies on top; the final LineTo closes the shape.
    MoveTo(pts[0].x, pts[0].y);
    for (int i = 1; i < count; ++i) LineTo(pts[i].x, pts[i].y);
    LineTo(pts[0].x, pts[0].y);
    m_pos = keep;
    Touch();
    return TRUE;
}

namespace {
// The span of row y (pixel centre y + 0.5) of a rounded rectangle with
// corner radii (rx, ry) over [l, r) x [t, b); rx = ry = half the size is an ellipse.
inline std::pair<int, int> RoundSpan(double l, double t, double r, double b, double rx, double ry, int y) {
    double yc = y + 0.5;
    // Rows whose centre falls outside the shape, or an empty width, return {0, 0}, which callers
    // treat as no span.
    if (yc < t || yc > b || r <= l) return {0, 0};
    double inset = 0;
    if (ry > 0 && rx > 0) {
        double d = 0;
        // d runs from 0 where a corner begins to 1 at the top or bottom edge; the ellipse equation
        // turns it into a horizontal inset. With rx = ry = 4 and t = 0, row 0 has d = 0.875 and an
        // inset of about 2.06.
        if (yc < t + ry) d = (t + ry - yc) / ry;
        else if (yc > b - ry) d = (yc - (b - ry)) / ry;
        if (d > 1) return {0, 0};
        inset = rx * (1 - std::sqrt(std::max(0.0, 1 - d * d)));
    }
    // x0 is the first pixel whose centre lies at or right of the left edge, x1 one past the last
    // at or left of the right edge. With l = 0, r = 10 and no inset, the result is [0, 10).
    int x0 = static_cast<int>(std::ceil(l + inset - 0.5));
    int x1 = static_cast<int>(std::floor(r - inset - 0.5)) + 1;
    return x1 > x0 ? std::pair<int, int>{x0, x1} : std::pair<int, int>{0, 0};
}
}  // namespace

// Shapes: the pen's outline sits inside the bounds, the brush fills what is
// left. With a null pen the fill stops one pixel short of the right and
// bottom edges (layouts are drawn against that rule).
BOOL CDC::Rectangle(int l, int t, int r, int b) { return RoundRect(l, t, r, b, 0, 0); }

BOOL CDC::Ellipse(int l, int t, int r, int b) {
    // Passes the full width and height; RoundRect halves them into radii, which makes the corners
    // meet as an ellipse.
    return RoundRect(l, t, r, b, std::abs(r - l), std::abs(b - t));
}

BOOL CDC::RoundRect(int l, int t, int r, int b, int ew, int eh) {
    if (!CanDraw()) return TRUE;
    CRect d(DX(l), DY(t), DX(r), DY(b));
    // Normalizing lets callers pass corners in either order.
    d.NormalizeRect();
    const PenData* pen = Pen();
    bool nullPen = !pen || (pen->lp.lopnStyle & PS_STYLE_MASK) == PS_NULL;
    if (nullPen) {
        d.right -= 1;
        d.bottom -= 1;
    }
    if (d.IsRectEmpty()) return TRUE;
    // Corner radii are half the requested ellipse size, capped at half the rectangle.
    double rx = std::min(std::abs(ew), d.Width()) / 2.0, ry = std::min(std::abs(eh), d.Height()) / 2.0;
    // w is the outline thickness in pixels and is 0 with a null pen, which makes the brush cover
    // the whole shape.
    int w = nullPen ? 0 : std::max<int>(1, pen->lp.lopnWidth.x);
    const BrushData* brush = Brush();
    std::uint32_t penColor = nullPen ? 0 : Surface::FromColorRef(pen->lp.lopnColor);
    int nDash = 0;
    // Only one-pixel pens with a dash style count as styled.
    bool styled = !nullPen && w == 1 && DashPattern(pen->lp.lopnStyle, nDash);
    int top = std::max<int>(d.top, m_clip.top), bottom = std::min<int>(d.bottom, m_clip.bottom);
    for (int y = top; y < bottom; ++y) {
        auto [o0, o1] = RoundSpan(d.left, d.top, d.right, d.bottom, rx, ry, y);
        if (o0 >= o1) continue;
        // The inner span is the same shape inset by the pen width, and pixels between the inner
        // and outer spans belong to the outline. Rows inside the top or bottom band get an empty
        // inner span, which becomes [o1, o1), so the whole row is pen.
        auto [i0, i1] = w ? RoundSpan(d.left + w, d.top + w, d.right - w, d.bottom - w, std::max(0.0, rx - w),
                                      std::max(0.0, ry - w), y)
                          : std::pair<int, int>{o0, o1};
        if (i0 >= i1) i0 = i1 = o1;
        BrushSpan(y, i0, i1, brush);
        // Styled outlines skip this solid band; they are drawn below, after the fill.
        if (w && !styled) {
            int a0 = std::max<int>(o0, m_clip.left), a1 = std::min<int>(i0, m_clip.right);
            if (a0 < a1) std::fill(m_target->Row(y) + a0, m_target->Row(y) + a1, penColor);
            int b0 = std::max<int>(i1, m_clip.left), b1 = std::min<int>(o1, m_clip.right);
            if (b0 < b1) std::fill(m_target->Row(y) + b0, m_target->Row(y) + b1, penColor);
        }
    }
    if (styled) {
        // Dashed outlines of plain rectangles; a dashed ellipse draws solid.
        if (ew == 0 && eh == 0) {
            m_penPhase = 0;
            PenLine(d.left, d.top, d.right - 1, d.top, false);
            PenLine(d.right - 1, d.top, d.right - 1, d.bottom - 1, false);
            PenLine(d.right - 1, d.bottom - 1, d.left, d.bottom - 1, false);
            PenLine(d.left, d.bottom - 1, d.left, d.top, false);
        } else {
            // Rounded corners draw the one-pixel band solid, pixel by pixel and clipped.
            for (int y = top; y < bottom; ++y) {
                auto [o0, o1] = RoundSpan(d.left, d.top, d.right, d.bottom, rx, ry, y);
                auto [i0, i1] = RoundSpan(d.left + 1, d.top + 1, d.right - 1, d.bottom - 1, std::max(0.0, rx - 1),
                                          std::max(0.0, ry - 1), y);
                if (i0 >= i1) i0 = i1 = o1;
                for (int x = o0; x < i0; ++x) PenPixel(x, y, penColor, 1);
                for (int x = i1; x < o1; ++x) PenPixel(x, y, penColor, 1);
            }
        }
    }
    Touch();
    return TRUE;
}

COLORREF CDC::SetPixel(int x, int y, COLORREF c) {
    // On success the returned colour is `c` without its top byte, not a value read back from the
    // target.
    if (!CanDraw()) return kInvalidColor;
    int px = DX(x), py = DY(y);
    if (!m_clip.PtInRect(CPoint(px, py))) return kInvalidColor;
    m_target->Row(py)[px] = Surface::FromColorRef(c);
    Touch();
    return c & 0xFFFFFF;
}

COLORREF CDC::GetPixel(int x, int y) const {
    // Reading needs only a target, but the clip still limits which pixels can be read.
    if (!m_target) return kInvalidColor;
    int px = DX(x), py = DY(y);
    if (!m_clip.PtInRect(CPoint(px, py))) return kInvalidColor;
    return Surface::ToColorRef(m_target->Row(py)[px]);
}

// --- fills ----------------------------------------------------------------------------

void CDC::FillRect(LPCRECT r, CBrush* brush) {
    if (!r || !brush || !CanDraw()) return;
    // The handle is resolved through the GDI table; a handle that is not a brush draws nothing.
    auto d = GdiLookup(brush->m_hObject);
    if (!d || d->kind != GdiKind::Brush) return;
    CRect dr(DX(r->left), DY(r->top), DX(r->right), DY(r->bottom));
    // The rectangle is not normalized, so one with reversed corners draws nothing, unlike
    // FillSolidRect.
    if (dr.IsRectEmpty()) return;
    const auto* b = static_cast<const BrushData*>(d.get());
    FillSpans(dr.top, dr.bottom, [&](int) { return std::pair<int, int>{dr.left, dr.right}; }, b);
    Touch();
}

// As the framework's: it leaves the background colour set to `c`.
void CDC::FillSolidRect(LPCRECT r, COLORREF c) {
    // The background colour is set before any check, so it changes even when nothing is drawn.
    SetBkColor(c);
    if (!r || !CanDraw()) return;
    CRect dr(DX(r->left), DY(r->top), DX(r->right), DY(r->bottom));
    dr.NormalizeRect();
    dr &= m_clip;
    if (dr.IsRectEmpty()) return;
    m_target->Fill(dr, Surface::FromColorRef(c));
    Touch();
}

void CDC::FillSolidRect(int x, int y, int cx, int cy, COLORREF c) {
    // Takes a width and height rather than right and bottom; a negative size is normalized by the
    // other overload.
    CRect r(x, y, x + cx, y + cy);
    FillSolidRect(&r, c);
}

void CDC::FrameRect(LPCRECT r, CBrush* brush) {
    if (!r || !brush) return;
    CRect rc(r);
    if (rc.IsRectEmpty()) return;
    // Four one-pixel strips in logical coordinates, each drawn through FillRect, so conversion,
    // clipping and brush lookup apply to each.
    CRect edges[4] = {CRect(rc.left, rc.top, rc.right, rc.top + 1), CRect(rc.left, rc.bottom - 1, rc.right, rc.bottom),
                      CRect(rc.left, rc.top, rc.left + 1, rc.bottom), CRect(rc.right - 1, rc.top, rc.right, rc.bottom)};
    for (auto& e : edges) FillRect(&e, brush);
}

void CDC::InvertRect(LPCRECT r) {
    if (!r || !CanDraw()) return;
    CRect dr(DX(r->left), DY(r->top), DX(r->right), DY(r->bottom));
    // XOR on the low 24 bits inverts the colour, and inverting the same rectangle again restores
    // it.
    dr &= m_clip;
    for (int y = dr.top; y < dr.bottom; ++y) {
        std::uint32_t* row = m_target->Row(y);
        for (int x = dr.left; x < dr.right; ++x) row[x] ^= 0xFFFFFF;
    }
    Touch();
}

void CDC::Draw3dRect(LPCRECT r, COLORREF topLeft, COLORREF bottomRight) {
    if (!r) return;
    Draw3dRect(r->left, r->top, r->right - r->left, r->bottom - r->top, topLeft, bottomRight);
}

void CDC::Draw3dRect(int x, int y, int cx, int cy, COLORREF topLeft, COLORREF bottomRight) {
    if (cx <= 0 || cy <= 0) return;
    // FillSolidRect changes the background colour, so it is saved and restored. For a 4 x 4 square
    // at (0, 0), the bottom-right colour is drawn last and wins the corners (3, 0) and (0, 3).
    COLORREF keep = m_bkColor;
    FillSolidRect(x, y, cx - 1, 1, topLeft);
    FillSolidRect(x, y, 1, cy - 1, topLeft);
    FillSolidRect(x + cx - 1, y, 1, cy, bottomRight);
    FillSolidRect(x, y + cy - 1, cx, 1, bottomRight);
    m_bkColor = keep;
}

void CDC::DrawFocusRect(LPCRECT r) {
    if (!r || !CanDraw()) return;
    CRect d(DX(r->left), DY(r->top), DX(r->right), DY(r->bottom));
    if (d.IsRectEmpty()) return;
    // Dots are XORed, so drawing the same focus rectangle twice removes it.
    auto dot = [&](int x, int y) {
        if (m_clip.PtInRect(CPoint(x, y))) m_target->Row(y)[x] ^= 0xFFFFFF;
    };
    for (int x = d.left; x < d.right; x += 2) {
        dot(x, d.top);
        // One-pixel-high or one-pixel-wide rectangles skip the second edge; toggling the same
        // pixel twice would cancel it.
        if (d.bottom - 1 != d.top) dot(x, d.bottom - 1);
    }
    // The sides start two rows down and stop above the bottom row, keeping the spacing of every
    // other pixel next to the corners.
    for (int y = d.top + 2; y < d.bottom - 1; y += 2) {
        dot(d.left, y);
        if (d.right - 1 != d.left) dot(d.right - 1, y);
    }
    Touch();
}

BOOL CDC::PatBlt(int x, int y, int w, int h, DWORD rop) {
    // With no source DC, only raster operations that ignore the source succeed; the others make
    // BitBlt return FALSE.
    return BitBlt(x, y, w, h, nullptr, 0, 0, rop);
}

// --- bitmaps ---------------------------------------------------------------------------

BOOL CDC::BitBlt(int x, int y, int w, int h, CDC* src, int sx, int sy, DWORD rop) {
    if (!CanDraw()) return TRUE;
    // The operation code is bits 16-23 of the raster operation: SRCCOPY 0x00CC0020 gives 0xCC.
    unsigned code = (rop >> 16) & 0xFF;
    bool needSrc = UsesSource(code);
    // A source-dependent operation without a usable source fails; operations without a source
    // ignore `src` entirely.
    if (needSrc && (!src || !src->m_target || src->m_target->IsEmpty())) return FALSE;
    // A negative size shifts the start back by that size without mirroring, moving destination and
    // source together.
    if (w < 0) { x += w; sx += w; w = -w; }
    if (h < 0) { y += h; sy += h; h = -h; }
    CRect dst(DX(x), DY(y), DX(x) + w, DY(y) + h);
    int srcX = needSrc ? src->DX(sx) : 0, srcY = needSrc ? src->DY(sy) : 0;
    CRect clipped = dst & m_clip;
    if (needSrc) {
        // Only the part of the source that exists is copied.
        CRect srcInDst = src->m_target->Bounds();
        srcInDst.OffsetRect(dst.left - srcX, dst.top - srcY);
        clipped &= srcInDst;
    }
    if (clipped.IsRectEmpty()) return TRUE;
    const BrushData* b = Brush();
    // A solid brush supplies the pattern colour; a null brush or no brush gives 0.
    std::uint32_t pat = (b && b->style != BS_NULL) ? Surface::FromColorRef(b->color) : 0;
    bool patTiled = b && b->style == BS_PATTERN && b->pattern && !b->pattern->IsEmpty();
    int width = clipped.Width();
    auto& tmp = Tmp().row;
    if (tmp.size() < static_cast<std::size_t>(width)) tmp.resize(width);
    // When source and destination share a surface, each source row is copied to scratch first, so
    // overlap within a row is read before it is written.
    bool same = needSrc && src->m_target == m_target;
    // Overlapping copies within one surface go bottom-up when moving down.
    bool upward = same && (srcY + (clipped.top - dst.top)) < clipped.top;
    for (int i = 0; i < clipped.Height(); ++i) {
        int yy = upward ? clipped.bottom - 1 - i : clipped.top + i;
        std::uint32_t* drow = m_target->Row(yy) + clipped.left;
        const std::uint32_t* srow = nullptr;
        if (needSrc) {
            const std::uint32_t* s = src->m_target->Row(srcY + (yy - dst.top)) + srcX + (clipped.left - dst.left);
            if (same) {
                std::memcpy(tmp.data(), s, width * sizeof(std::uint32_t));
                srow = tmp.data();
            } else {
                srow = s;
            }
        }
        // SRCCOPY is a straight row copy, top byte included.
        if (code == 0xCC) {
            std::memcpy(drow, srow, width * sizeof(std::uint32_t));
            continue;
        }
        for (int k = 0; k < width; ++k) {
            std::uint32_t p = pat;
            if (patTiled) {
                const Surface& ps = *b->pattern;
                // The tiled pattern is anchored at the binding origin, as in BrushSpan.
                int px = ((clipped.left + k - m_origin.x) % ps.Width() + ps.Width()) % ps.Width();
                int py = ((yy - m_origin.y) % ps.Height() + ps.Height()) % ps.Height();
                p = ps.Row(py)[px];
            }
            // The top byte of source and destination is dropped before the operation, and the
            // result keeps 24 bits.
            drow[k] = Rop3(code, p, srow ? srow[k] & 0xFFFFFF : 0, drow[k] & 0xFFFFFF);
        }
    }
    Touch();
    return TRUE;
}

BOOL CDC::StretchBlt(int x, int y, int w, int h, CDC* src, int sx, int sy, int sw, int sh, DWORD rop) {
    // Equal positive sizes need no scaling and go through BitBlt, which clips to the source as
    // well.
    if (w == sw && h == sh && w > 0 && h > 0) return BitBlt(x, y, w, h, src, sx, sy, rop);
    if (!CanDraw() || w == 0 || h == 0 || sw == 0 || sh == 0) return TRUE;
    unsigned code = (rop >> 16) & 0xFF;
    bool needSrc = UsesSource(code);
    if (needSrc && (!src || !src->m_target || src->m_target->IsEmpty())) return FALSE;
    // A negative width or height on either side mirrors.
    bool flipX = (w < 0) != (sw < 0), flipY = (h < 0) != (sh < 0);
    // (x, w) = (w - 1, -w) covers [0, w).
    if (w < 0) { x += w + 1; w = -w; }
    if (h < 0) { y += h + 1; h = -h; }
    if (sw < 0) { sx += sw + 1; sw = -sw; }
    if (sh < 0) { sy += sh + 1; sh = -sh; }
    CRect dst(DX(x), DY(y), DX(x) + w, DY(y) + h);
    CRect clipped = dst & m_clip;
    if (clipped.IsRectEmpty()) return TRUE;
    // Operations without a source read nothing, so `ss` stays null.
    const Surface* ss = needSrc ? src->m_target : nullptr;
    int srcX = needSrc ? src->DX(sx) : 0, srcY = needSrc ? src->DY(sy) : 0;
    // Stretching within one surface reads from a copy.
    Surface copy;
    // Stretching within one surface reads from a full copy, so pixels already written are not read
    // again.
    if (ss == m_target && ss) {
        copy = *ss;
        ss = &copy;
    }
    const BrushData* b = Brush();
    std::uint32_t pat = (b && b->style != BS_NULL) ? Surface::FromColorRef(b->color) : 0;
    for (int yy = clipped.top; yy < clipped.bottom; ++yy) {
        int ry = yy - dst.top;
        if (flipY) ry = h - 1 - ry;
        // Nearest neighbour: the destination offset is scaled by sh / h and truncated, in long
        // long to avoid overflow. With h = 4 and sh = 2, rows 0 and 1 read source row 0, and rows
        // 2 and 3 read source row 1.
        int syy = srcY + static_cast<int>((static_cast<long long>(ry) * sh) / h);
        // Rows and columns that map outside the source leave the destination pixel unchanged.
        if (ss && (syy < 0 || syy >= ss->Height())) continue;
        std::uint32_t* drow = m_target->Row(yy);
        for (int xx = clipped.left; xx < clipped.right; ++xx) {
            int rx = xx - dst.left;
            if (flipX) rx = w - 1 - rx;
            int sxx = srcX + static_cast<int>((static_cast<long long>(rx) * sw) / w);
            std::uint32_t s = 0;
            if (ss) {
                if (sxx < 0 || sxx >= ss->Width()) continue;
                s = ss->Row(syy)[sxx];
            }
            // Unlike BitBlt, a pattern brush is not tiled here; only the brush's solid colour is
            // used.
            drow[xx] = Rop3(code, pat, s & 0xFFFFFF, drow[xx] & 0xFFFFFF);
        }
    }
    Touch();
    return TRUE;
}

// --- raw calls ------------------------------------------------------------------------------

int FillRect(HDC dc, const RECT* r, HBRUSH brush) {
    // A null DC or rectangle returns 0; every other path returns 1.
    if (!dc || !r) return 0;
    CGdiObject* w = CGdiObject::FromHandle(brush);
    // A handle that is not a known object is read as an integer index instead.
    if (!w) {
        // A system colour index plus one, as window classes pass it.
        auto idx = reinterpret_cast<std::uintptr_t>(brush);
        // 16 gives light grey, 6 gives white, and any other value gives black.
        COLORREF c = idx == 16 ? RGB(192, 192, 192) : idx == 6 ? RGB(255, 255, 255) : RGB(0, 0, 0);
        CRect rc(r);
        if (rc.IsRectEmpty()) return 1;
        // Unlike the member call, this path restores the background colour that FillSolidRect
        // changes.
        COLORREF keep = dc->GetBkColor();
        dc->FillSolidRect(&rc, c);
        dc->SetBkColor(keep);
        return 1;
    }
    // Known objects go to CDC::FillRect, which ignores anything that is not a brush.
    dc->FillRect(r, static_cast<CBrush*>(w));
    return 1;
}

