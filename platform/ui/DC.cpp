/*
 * Draws in software into a Surface of 32-bit pixel rows. CDC keeps the selected pen, brush and
 * font, the text state, the origins and a device clip rectangle, and its primitives map logical
 * coordinates through DX/DY, clip to m_clip and write rows directly. A CDC is bound either to the
 * screen surface or, as a memory DC, to its selected bitmap; unbound, its clip is empty. SaveDC
 * and RestoreDC stack the drawing state, and drawn text can be recorded in a process-wide TextLog.
 * Free functions at the end serve raw HDC calls, where a CDC pointer is the handle.
 */
#include "platform/ui/DC.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_set>

#include "platform/ui/FontInstance.h"
#include "platform/ui/Screen.h"

namespace {

constexpr COLORREF kInvalidColor = 0xFFFFFFFF;

// Scratch buffers reused across calls, so a warm frame does not allocate.
struct Scratch {
    std::vector<std::uint32_t> row;
    // Each entry is the x where a polygon edge crosses the current scanline and that edge's
    // direction, +1 downward and -1 upward.
    std::vector<std::pair<double, int>> crossings;
    std::vector<POINT> points;
    std::wstring text;
    std::vector<std::pair<int, int>> lines;  // start, length in `text`
};
Scratch& Tmp() {
    static Scratch s;
    return s;
}

// Mixes src over dst, both 0x00RRGGBB, with coverage a from 0 to 255; each channel product fits in
// 16 bits, so red and blue never carry into each other. Example: a = 128, src red 255, dst red 0:
// 255 * 128 + 128 = 32768, adding 32768 >> 8 gives 32896, and >> 8 yields 128.
inline std::uint32_t Blend(std::uint32_t dst, std::uint32_t src, unsigned a) {
    if (a >= 255) return src;
    // Red and blue together in one word, then green: v * a / 255 rounded
    // as (t + 128 + ((t + 128) >> 8)) >> 8.
    unsigned ia = 255 - a;
    std::uint32_t rb = (src & 0xFF00FF) * a + (dst & 0xFF00FF) * ia + 0x800080;
    rb = ((rb + ((rb >> 8) & 0xFF00FF)) >> 8) & 0xFF00FF;
    std::uint32_t g = (src & 0x00FF00) * a + (dst & 0x00FF00) * ia + 0x008000;
    g = ((g + ((g >> 8) & 0x00FF00)) >> 8) & 0x00FF00;
    return rb | g;
}

// A ternary raster operation on 24-bit values: bit i of `code` is the result
// for pattern bit (i & 4), source bit (i & 2) and destination bit (i & 1).
inline std::uint32_t Rop3(unsigned code, std::uint32_t p, std::uint32_t s, std::uint32_t d) {
    // Common codes return at once; any other code ORs one term per set bit, each an AND of p, s
    // and d or their complements over all 24 bits. Example: 0xC0 sets bits 6 and 7, giving (p & s
    // & ~d) | (p & s & d), which is p & s.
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
    std::uint32_t r = 0;
    for (unsigned i = 0; i < 8; ++i) {
        if (!((code >> i) & 1)) continue;
        r |= ((i & 4) ? p : ~p) & ((i & 2) ? s : ~s) & ((i & 1) ? d : ~d);
    }
    return r & 0xFFFFFF;
}

// A code ignores the source when its truth-table entries with source bit 1, shifted down by 2,
// equal those with source bit 0, both masked by 0x33. Example: 0xF0 gives 0x30 both ways, so no
// source; 0xCC gives 0x33 against 0, so it needs one.
inline bool UsesSource(unsigned code) { return ((code >> 2) & 0x33) != (code & 0x33); }

// Dash patterns of one-pixel pens (on, off, ...), in pixels.
const int* DashPattern(UINT style, int& n) {
    // Lengths alternate on and off, starting on; n gets their count, and solid, null or any other
    // style gets nullptr with n = 0.
    static const int dash[] = {18, 6};
    static const int dot[] = {3, 3};
    static const int dashdot[] = {9, 6, 3, 6};
    static const int dashdotdot[] = {9, 3, 3, 3, 3, 3};
    switch (style & PS_STYLE_MASK) {
    case PS_DASH: n = 2; return dash;
    case PS_DOT: n = 2; return dot;
    case PS_DASHDOT: n = 4; return dashdot;
    case PS_DASHDOTDOT: n = 6; return dashdotdot;
    default: n = 0; return nullptr;
    }
}

bool HeadlessByDefault() {
    const char* h = std::getenv("KVPDA_HEADLESS");
    return h && *h && std::strcmp(h, "0") != 0;
}

struct LogState {
    bool enabled = HeadlessByDefault();
    std::vector<DrawnText> entries;
};
LogState& Log() {
    static auto* s = new LogState();
    return *s;
}

// Holds the CDCs made by the raw CreateCompatibleDC; raw DeleteDC deletes only these and merely
// resets any other, and ~CDC removes itself.
std::unordered_set<CDC*>& RawDCs() {
    static auto* s = new std::unordered_set<CDC*>();
    return *s;
}

}  // namespace

// --- text log -----------------------------------------------------------------

void TextLog::Enable(bool on) { Log().enabled = on; }
bool TextLog::IsEnabled() { return Log().enabled; }
void TextLog::Clear() { Log().entries.clear(); }
const std::vector<DrawnText>& TextLog::Entries() { return Log().entries; }
// Returns copies of every entry whose text contains `text` as a case-sensitive substring, oldest
// first.
std::vector<DrawnText> TextLog::Find(const CString& text) {
    std::vector<DrawnText> out;
    for (const auto& e : Log().entries)
        if (e.text.str().find(text.str()) != std::wstring::npos) out.push_back(e);
    return out;
}
void TextLog::Add(DrawnText entry) {
    auto& l = Log();
    if (!l.enabled) return;
    // A program left running headless keeps only the recent half.
    if (l.entries.size() >= 50000) l.entries.erase(l.entries.begin(), l.entries.begin() + 25000);
    l.entries.push_back(std::move(entry));
}

// --- construction and binding -------------------------------------------------------

CDC::CDC() {
    // A new CDC holds the stock black pen, white brush and system font; the *Wrap pointers are
    // what SelectObject later hands back as the previous object.
    m_pen = GdiLookup(GetStockObject(BLACK_PEN));
    m_brush = GdiLookup(GetStockObject(WHITE_BRUSH));
    m_font = GdiLookup(GetStockObject(SYSTEM_FONT));
    m_penWrap = CGdiObject::FromHandle(m_pen.get());
    m_brushWrap = CGdiObject::FromHandle(m_brush.get());
    m_fontWrap = CGdiObject::FromHandle(m_font.get());
}

// Erasing is a no-op for a CDC not in the set, and keeps RawDCs from holding a destroyed pointer.
CDC::~CDC() { RawDCs().erase(this); }

// Makes the CDC its own HDC and resets the clip to the normalized bind clip within the surface,
// discarding any IntersectClipRect narrowing; a null target leaves the clip empty.
void CDC::BindTarget(Surface* target, POINT origin, const RECT& clip) {
    m_target = target;
    m_hDC = this;
    m_origin = origin;
    m_bindClip = clip;
    m_bindClip.NormalizeRect();
    if (target) m_clip = m_bindClip & target->Bounds();
    else m_clip.SetRectEmpty();
}

void CDC::BindScreen(POINT origin, const RECT& clip) { BindTarget(&Screen::Instance().GetSurface(), origin, clip); }

void CDC::Unbind() {
    m_target = nullptr;
    m_clip.SetRectEmpty();
    m_bindClip.SetRectEmpty();
}

bool CDC::IsOnScreen() const { return m_target == &Screen::Instance().GetSurface(); }

// The argument is ignored; the default bitmap is selected and its whole surface becomes the target
// at origin (0, 0).
BOOL CDC::CreateCompatibleDC(CDC*) {
    m_memory = true;
    m_bitmap = GdiLookup(GetDefaultBitmap());
    m_bitmapWrap = CGdiObject::FromHandle(m_bitmap.get());
    auto* b = static_cast<BitmapData*>(m_bitmap.get());
    BindTarget(b->surface.get(), POINT{0, 0}, b->surface->Bounds());
    return TRUE;
}

// Drops the bitmap and binding; the selected pen, brush, font and saved states remain.
BOOL CDC::DeleteDC() {
    Unbind();
    m_bitmap.reset();
    m_bitmapWrap = nullptr;
    m_memory = false;
    m_hDC = nullptr;
    return TRUE;
}

// --- state ----------------------------------------------------------------------

COLORREF CDC::SetTextColor(COLORREF c) { std::swap(c, m_textColor); return c; }
COLORREF CDC::SetBkColor(COLORREF c) { std::swap(c, m_bkColor); return c; }
// An unknown mode returns 0 and changes nothing; SetPolyFillMode does the same.
int CDC::SetBkMode(int mode) {
    if (mode != TRANSPARENT && mode != OPAQUE) return 0;
    std::swap(mode, m_bkMode);
    return mode;
}
UINT CDC::SetTextAlign(UINT align) { std::swap(align, m_textAlign); return align; }
int CDC::SetPolyFillMode(int mode) {
    if (mode != ALTERNATE && mode != WINDING) return 0;
    std::swap(mode, m_polyFillMode);
    return mode;
}
CPoint CDC::SetViewportOrg(int x, int y) { CPoint o = m_viewportOrg; m_viewportOrg = CPoint(x, y); return o; }
CPoint CDC::OffsetViewportOrg(int dx, int dy) { CPoint o = m_viewportOrg; m_viewportOrg.Offset(dx, dy); return o; }
CPoint CDC::SetWindowOrg(int x, int y) { CPoint o = m_windowOrg; m_windowOrg = CPoint(x, y); return o; }

// Device = logical + viewport origin - window origin. Example: window origin (10, 0), viewport
// origin (0, 0): logical (15, 5) becomes (5, 5). The bind origin m_origin is not added here.
void CDC::LPtoDP(LPPOINT pts, int count) const {
    for (int i = 0; pts && i < count; ++i) {
        pts[i].x += m_viewportOrg.x - m_windowOrg.x;
        pts[i].y += m_viewportOrg.y - m_windowOrg.y;
    }
}
void CDC::LPtoDP(LPRECT r) const { LPtoDP(reinterpret_cast<LPPOINT>(r), 2); }
void CDC::DPtoLP(LPPOINT pts, int count) const {
    for (int i = 0; pts && i < count; ++i) {
        pts[i].x -= m_viewportOrg.x - m_windowOrg.x;
        pts[i].y -= m_viewportOrg.y - m_windowOrg.y;
    }
}
void CDC::DPtoLP(LPRECT r) const { DPtoLP(reinterpret_cast<LPPOINT>(r), 2); }

int CDC::GetDeviceCaps(int index) const {
    Screen& s = Screen::Instance();
    switch (index) {
    case LOGPIXELSX:
    case LOGPIXELSY: return s.Dpi();
    case HORZRES: return s.Width();
    case VERTRES: return s.Height();
    // Millimetres as pixels * 25.4 / dpi in integers. Example: 800 pixels at 96 dpi: 203200 / 960
    // = 211.
    case HORZSIZE: return s.Width() * 254 / (s.Dpi() * 10);
    case VERTSIZE: return s.Height() * 254 / (s.Dpi() * 10);
    case BITSPIXEL: return 32;
    case PLANES: return 1;
    case NUMCOLORS: return -1;
    default: return 0;
    }
}

// The bitmap and target are not saved. The result is the new stack depth, the index RestoreDC
// takes.
int CDC::SaveDC() {
    State st{m_pen, m_brush, m_font, m_penWrap, m_brushWrap, m_fontWrap, m_textColor, m_bkColor, m_bkMode,
             m_polyFillMode, m_textAlign, m_viewportOrg, m_windowOrg, m_pos, m_clip};
    m_saved.push_back(std::move(st));
    return static_cast<int>(m_saved.size());
}

// A negative index counts from the top: with 3 saved, -1 means 3. Restoring index k pops it and
// every state saved after it; an out-of-range index returns FALSE and changes nothing.
BOOL CDC::RestoreDC(int saved) {
    int n = static_cast<int>(m_saved.size());
    if (saved < 0) saved = n + 1 + saved;
    if (saved < 1 || saved > n) return FALSE;
    State st = std::move(m_saved[saved - 1]);
    m_saved.resize(saved - 1);
    m_pen = st.pen; m_brush = st.brush; m_font = st.font;
    m_penWrap = st.penWrap; m_brushWrap = st.brushWrap; m_fontWrap = st.fontWrap;
    m_textColor = st.textColor; m_bkColor = st.bkColor; m_bkMode = st.bkMode;
    m_polyFillMode = st.polyFillMode; m_textAlign = st.textAlign;
    m_viewportOrg = st.viewportOrg; m_windowOrg = st.windowOrg; m_pos = st.pos;
    m_clip = st.clip;
    return TRUE;
}

// --- clipping -----------------------------------------------------------------------

int CDC::IntersectClipRect(int l, int t, int r, int b) {
    // The rectangle is mapped to device coordinates and can only narrow the clip; only RestoreDC
    // or rebinding widens it again.
    CRect d(DX(l), DY(t), DX(r), DY(b));
    d.NormalizeRect();
    m_clip &= d;
    return m_clip.IsRectEmpty() ? NULLREGION : SIMPLEREGION;
}

int CDC::GetClipBox(LPRECT r) const {
    if (!r) return 0;
    CRect c = m_clip;
    // Removes viewport origin, bind origin and window origin to report the clip in logical
    // coordinates.
    c.OffsetRect(-(m_viewportOrg.x + m_origin.x - m_windowOrg.x), -(m_viewportOrg.y + m_origin.y - m_windowOrg.y));
    *r = c;
    return c.IsRectEmpty() ? NULLREGION : SIMPLEREGION;
}

BOOL CDC::PtVisible(int x, int y) const { return m_clip.PtInRect(CPoint(DX(x), DY(y))); }

BOOL CDC::RectVisible(LPCRECT r) const {
    if (!r) return FALSE;
    CRect d(DX(r->left), DY(r->top), DX(r->right), DY(r->bottom));
    d.NormalizeRect();
    return !(d & m_clip).IsRectEmpty();
}

// --- object selection -------------------------------------------------------------------

CGdiObject* CDC::SelectObject(CGdiObject* obj) {
    // An unknown handle, or a bitmap on a non-memory DC or without a surface, returns null and
    // changes nothing; otherwise that kind's data is replaced and the previous wrapper returned.
    if (!obj) return nullptr;
    auto d = GdiLookup(obj->m_hObject);
    if (!d) return nullptr;
    CGdiObject* old = nullptr;
    switch (d->kind) {
    case GdiKind::Pen: old = m_penWrap; m_pen = d; m_penWrap = obj; break;
    case GdiKind::Brush: old = m_brushWrap; m_brush = d; m_brushWrap = obj; break;
    case GdiKind::Font: old = m_fontWrap; m_font = d; m_fontWrap = obj; break;
    case GdiKind::Bitmap: {
        // Only a memory DC takes a bitmap; its drawing then lands in it.
        if (!m_memory) return nullptr;
        auto* b = static_cast<BitmapData*>(d.get());
        if (!b->surface) return nullptr;
        old = m_bitmapWrap;
        m_bitmap = d;
        m_bitmapWrap = obj;
        // Rebinding resets the clip to the whole new bitmap.
        BindTarget(b->surface.get(), POINT{0, 0}, b->surface->Bounds());
        break;
    }
    }
    // A wrapper that has since gone away is handed back as the handle's own.
    return old;
}

CPen* CDC::SelectObject(CPen* pen) { return static_cast<CPen*>(SelectObject(static_cast<CGdiObject*>(pen))); }
CBrush* CDC::SelectObject(CBrush* b) { return static_cast<CBrush*>(SelectObject(static_cast<CGdiObject*>(b))); }
CFont* CDC::SelectObject(CFont* f) { return static_cast<CFont*>(SelectObject(static_cast<CGdiObject*>(f))); }
CBitmap* CDC::SelectObject(CBitmap* b) { return static_cast<CBitmap*>(SelectObject(static_cast<CGdiObject*>(b))); }

HGDIOBJ CDC::SelectObject(HGDIOBJ h) {
    CGdiObject* w = CGdiObject::FromHandle(h);
    if (!w) return nullptr;
    CGdiObject* old = SelectObject(w);
    return old ? old->m_hObject : nullptr;
}

CGdiObject* CDC::SelectStockObject(int index) {
    CGdiObject* w = CGdiObject::FromHandle(GetStockObject(index));
    return w ? SelectObject(w) : nullptr;
}

CPen* CDC::GetCurrentPen() const { return static_cast<CPen*>(CGdiObject::FromHandle(m_pen.get())); }
CBrush* CDC::GetCurrentBrush() const { return static_cast<CBrush*>(CGdiObject::FromHandle(m_brush.get())); }
CFont* CDC::GetCurrentFont() const { return static_cast<CFont*>(CGdiObject::FromHandle(m_font.get())); }
CBitmap* CDC::GetCurrentBitmap() const { return static_cast<CBitmap*>(CGdiObject::FromHandle(m_bitmap.get())); }

// Instances are cached in the FontData, hence the const_cast. A null font gives the default
// instance.
FontInstance* CDC::CurrentFontInstance() const {
    auto* f = const_cast<FontData*>(Font());
    if (!f) return FontInstance::Default();
    if (f->stock) {
        // Stock fonts are sized for the screen's current dpi.
        int dpi = Screen::Instance().Dpi();
        // A stock font takes the default height and is rebuilt whenever the screen's dpi differs
        // from the cached one; other fonts are built once from their LOGFONT.
        if (!f->instance || f->instanceDpi != dpi) {
            LOGFONT lf = f->lf;
            lf.lfHeight = FontInstance::DefaultLogFont().lfHeight;
            f->instance = FontInstance::Get(lf);
            f->instanceDpi = dpi;
        }
        return f->instance;
    }
    if (!f->instance) f->instance = FontInstance::Get(f->lf);
    return f->instance;
}

// --- pixel helpers ----------------------------------------------------------------------

void CDC::BrushSpan(int y, int x0, int x1, const BrushData* b) {
    // Fills device pixels [x0, x1) of row y, clipped; a null or BS_NULL brush draws nothing, and
    // other non-pattern styles fill solid colour.
    if (!b || b->style == BS_NULL || y < m_clip.top || y >= m_clip.bottom) return;
    x0 = std::max<int>(x0, m_clip.left);
    x1 = std::min<int>(x1, m_clip.right);
    if (x0 >= x1) return;
    std::uint32_t* row = m_target->Row(y);
    if (b->style == BS_PATTERN && b->pattern && !b->pattern->IsEmpty()) {
        const Surface& p = *b->pattern;
        // Pattern tiles align to the bind origin; ((v % n) + n) % n keeps the index non-negative.
        // Example: x - origin = -3, pattern width 8: -3 % 8 = -3, plus 8 gives 5.
        int py = ((y - m_origin.y) % p.Height() + p.Height()) % p.Height();
        const std::uint32_t* prow = p.Row(py);
        for (int x = x0; x < x1; ++x) row[x] = prow[((x - m_origin.x) % p.Width() + p.Width()) % p.Width()];
        return;
    }
    std::fill(row + x0, row + x1, Surface::FromColorRef(b->color));
}

// Width 1 sets one clipped pixel; wider pens fill a clipped square with its extra pixel to the
// top-left: width 3 at x = 10 covers 9 to 11, width 4 covers 8 to 11.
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
    // Endpoints are device pixels; a null pen draws nothing.
    const PenData* pen = Pen();
    if (!pen || (pen->lp.lopnStyle & PS_STYLE_MASK) == PS_NULL || !CanDraw()) return;
    int width = std::max<int>(1, pen->lp.lopnWidth.x);
    std::uint32_t color = Surface::FromColorRef(pen->lp.lopnColor);
    std::uint32_t bk = Surface::FromColorRef(m_bkColor);
    int n = 0;
    // Styled pens are one pixel wide; wider ones draw solid, as the device did.
    const int* pattern = width == 1 ? DashPattern(pen->lp.lopnStyle, n) : nullptr;
    int period = 0;
    for (int i = 0; i < n; ++i) period += pattern[i];
    // Reject lines wholly outside the clip (with the pen's reach) early.
    int reach = width;
    if (std::max(x0, x1) + reach < m_clip.left || std::min(x0, x1) - reach >= m_clip.right ||
        std::max(y0, y1) + reach < m_clip.top || std::min(y0, y1) - reach >= m_clip.bottom)
        return;
    // Differences are taken in long long so far-apart int coordinates cannot overflow; dy is
    // stored negative, as the error term expects.
    long long dx = std::llabs(static_cast<long long>(x1) - x0), dy = -std::llabs(static_cast<long long>(y1) - y0);
    int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
    long long err = dx + dy;
    int x = x0, y = y0;
    // Very long lines (coordinates far off screen) are walked only while near the clip.
    long long steps = 0, maxSteps = std::max(dx, -dy) + 1;
    while (steps++ < maxSteps) {
        // Leaving the end pixel off lets joined LineTo calls draw each shared vertex once and
        // advance the dash phase once for it.
        if (x == x1 && y == y1 && !lastPixel) break;
        if (pattern) {
            // m_penPhase counts pixels along the path until MoveTo resets it; k becomes the dash
            // segment holding it. Example: dot pattern {3, 3}, phase 4: acc reaches 3 at k = 1, an
            // odd segment, so the pixel is off and gets the background colour only in OPAQUE mode.
            int ph = m_penPhase % period, k = 0, acc = 0;
            while (acc + pattern[k] <= ph) acc += pattern[k++];
            bool on = (k % 2) == 0;
            if (on) PenPixel(x, y, color, 1);
            else if (m_bkMode == OPAQUE) PenPixel(x, y, bk, 1);
            ++m_penPhase;
        } else {
            PenPixel(x, y, color, width);
        }
        if (x == x1 && y == y1) break;
        long long e2 = 2 * err;
        if (e2 >= dy) { err += dy; x += sx; }
        if (e2 <= dx) { err += dx; y += sy; }
    }
    Touch();
}

template <typename F>
void CDC::FillSpans(int top, int bottom, F&& span, const BrushData* b) {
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
    // Resetting the phase starts each new path on the pattern's first dash.
    m_penPhase = 0;
    return old;
}

BOOL CDC::MoveToEx(int x, int y, LPPOINT old) {
    CPoint o = MoveTo(x, y);
    if (old) *old = o;
    return TRUE;
}

BOOL CDC::LineTo(int x, int y) {
    if (CanDraw()) PenLine(DX(m_pos.x), DY(m_pos.y), DX(x), DY(y), false);
    m_pos = CPoint(x, y);
    return TRUE;
}

BOOL CDC::Polyline(const POINT* pts, int count) {
    if (!pts || count < 2) return FALSE;
    CPoint keep = m_pos;
    MoveTo(pts[0].x, pts[0].y);
    for (int i = 1; i < count; ++i) LineTo(pts[i].x, pts[i].y);
    // Unlike LineTo, the current position is restored; the dash phase runs on across the segments
    // since only the first MoveTo resets it.
    m_pos = keep;
    return TRUE;
}

BOOL CDC::Polygon(const POINT* pts, int count) {
    if (!pts || count < 2) return FALSE;
    if (!CanDraw()) return TRUE;
    // Fill: scanlines through pixel centres, even-odd or winding.
    const BrushData* b = Brush();
    if (b && b->style != BS_NULL && count >= 3) {
        int minY = DY(pts[0].y), maxY = minY;
        for (int i = 1; i < count; ++i) {
            minY = std::min(minY, DY(pts[i].y));
            maxY = std::max(maxY, DY(pts[i].y));
        }
        minY = std::max<int>(minY, m_clip.top);
        maxY = std::min<int>(maxY, m_clip.bottom);
        auto& cross = Tmp().crossings;
        for (int y = minY; y < maxY; ++y) {
            cross.clear();
            double yc = y + 0.5;
            for (int i = 0; i < count; ++i) {
                const POINT& a = pts[i];
                const POINT& c = pts[(i + 1) % count];
                double ay = DY(a.y), cy = DY(c.y), ax = DX(a.x), cx = DX(c.x);
                // Rows are sampled at pixel centres; an edge counts when one end is at or above
                // the centre and the other below, so a vertex on the line counts once and
                // horizontal edges never.
                if ((ay <= yc && cy > yc) || (cy <= yc && ay > yc)) {
                    double x = ax + (yc - ay) * (cx - ax) / (cy - ay);
                    // +1 marks an edge going down the surface, -1 one going up; WINDING sums
                    // these.
                    cross.emplace_back(x, cy > ay ? 1 : -1);
                }
            }
            std::sort(cross.begin(), cross.end());
            int wind = 0;
            for (std::size_t k = 0; k + 1 < cross.size() + 1 && k < cross.size(); ++k) {
                int before = wind;
                wind += cross[k].second;
                // WINDING is inside after crossing k while the sum is non-zero; ALTERNATE between
                // crossings 0-1, 2-3 and so on.
                bool inside = m_polyFillMode == WINDING ? wind != 0 : (k % 2) == 0;
                (void)before;
                if (inside && k + 1 < cross.size()) {
                    // A pixel is filled when its centre lies in [xa, xb). Example: crossings 2.3
                    // and 7.8 give ceil(1.8) = 2 and ceil(7.3) = 8, pixels 2 to 7.
                    int x0 = static_cast<int>(std::ceil(cross[k].first - 0.5));
                    int x1 = static_cast<int>(std::ceil(cross[k + 1].first - 0.5));
                    BrushSpan(y, x0, x1, b);
                }
            }
        }
    }
    // Outline: the closed polyline.
    CPoint keep = m_pos;
    // The outline is drawn after the fill, so the pen covers the fill's edges.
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
    if (yc < t || yc > b || r <= l) return {0, 0};
    double inset = 0;
    if (ry > 0 && rx > 0) {
        double d = 0;
        // d runs from 0 at the corner band's inner edge to 1 at the bounds, and inset follows the
        // ellipse. Example: rx = ry = 4, t = 0, row 0: d = 0.875, inset = 4 * (1 - sqrt(0.234)) ≈
        // 2.06.
        if (yc < t + ry) d = (t + ry - yc) / ry;
        else if (yc > b - ry) d = (yc - (b - ry)) / ry;
        if (d > 1) return {0, 0};
        inset = rx * (1 - std::sqrt(std::max(0.0, 1 - d * d)));
    }
    // Pixels whose centre lies within [l + inset, r - inset] are kept. Example: l = 0, r = 8,
    // inset 2.06 gives pixels 2 to 5; with no inset, 0 to 7.
    int x0 = static_cast<int>(std::ceil(l + inset - 0.5));
    int x1 = static_cast<int>(std::floor(r - inset - 0.5)) + 1;
    return x1 > x0 ? std::pair<int, int>{x0, x1} : std::pair<int, int>{0, 0};
}
}  // namespace

// Shapes: the pen's outline sits inside the bounds, the brush fills what is
// left. With a null pen the fill stops one pixel short of the right and
// bottom edges, as on the device (code laid out against it).
BOOL CDC::Rectangle(int l, int t, int r, int b) { return RoundRect(l, t, r, b, 0, 0); }

BOOL CDC::Ellipse(int l, int t, int r, int b) {
    // The corner diameters equal the whole size, which RoundRect caps and halves into radii of
    // half the width and height.
    return RoundRect(l, t, r, b, std::abs(r - l), std::abs(b - t));
}

// ew and eh are corner diameters. Each row's outer span is the rounded shape; the inner span,
// shrunk by the pen width, takes the brush, and the bands between take the pen.
BOOL CDC::RoundRect(int l, int t, int r, int b, int ew, int eh) {
    if (!CanDraw()) return TRUE;
    CRect d(DX(l), DY(t), DX(r), DY(b));
    d.NormalizeRect();
    const PenData* pen = Pen();
    bool nullPen = !pen || (pen->lp.lopnStyle & PS_STYLE_MASK) == PS_NULL;
    if (nullPen) {
        d.right -= 1;
        d.bottom -= 1;
    }
    if (d.IsRectEmpty()) return TRUE;
    // Radii are half the diameters, capped at half the rectangle. Example: Ellipse on a 10 x 6
    // device rectangle gives rx = 5, ry = 3.
    double rx = std::min(std::abs(ew), d.Width()) / 2.0, ry = std::min(std::abs(eh), d.Height()) / 2.0;
    int w = nullPen ? 0 : std::max<int>(1, pen->lp.lopnWidth.x);
    const BrushData* brush = Brush();
    std::uint32_t penColor = nullPen ? 0 : Surface::FromColorRef(pen->lp.lopnColor);
    int nDash = 0;
    bool styled = !nullPen && w == 1 && DashPattern(pen->lp.lopnStyle, nDash);
    int top = std::max<int>(d.top, m_clip.top), bottom = std::min<int>(d.bottom, m_clip.bottom);
    for (int y = top; y < bottom; ++y) {
        auto [o0, o1] = RoundSpan(d.left, d.top, d.right, d.bottom, rx, ry, y);
        if (o0 >= o1) continue;
        auto [i0, i1] = w ? RoundSpan(d.left + w, d.top + w, d.right - w, d.bottom - w, std::max(0.0, rx - w),
                                      std::max(0.0, ry - w), y)
                          : std::pair<int, int>{o0, o1};
        // A row with no interior, such as the pen's top and bottom rows, is all pen: the inner
        // span collapses to o1 so the left band covers o0..o1 and the brush span is empty.
        if (i0 >= i1) i0 = i1 = o1;
        BrushSpan(y, i0, i1, brush);
        if (w && !styled) {
            // Solid pen bands are written straight into the row, clipped, and not through
            // PenPixel.
            int a0 = std::max<int>(o0, m_clip.left), a1 = std::min<int>(i0, m_clip.right);
            if (a0 < a1) std::fill(m_target->Row(y) + a0, m_target->Row(y) + a1, penColor);
            int b0 = std::max<int>(i1, m_clip.left), b1 = std::min<int>(o1, m_clip.right);
            if (b0 < b1) std::fill(m_target->Row(y) + b0, m_target->Row(y) + b1, penColor);
        }
    }
    if (styled) {
        // Dashed outlines of plain rectangles; a dashed ellipse draws solid.
        if (ew == 0 && eh == 0) {
            // Resetting the phase starts the dashes at the top-left corner and runs them around
            // all four sides; each side stops before the corner the next one starts with.
            m_penPhase = 0;
            PenLine(d.left, d.top, d.right - 1, d.top, false);
            PenLine(d.right - 1, d.top, d.right - 1, d.bottom - 1, false);
            PenLine(d.right - 1, d.bottom - 1, d.left, d.bottom - 1, false);
            PenLine(d.left, d.bottom - 1, d.left, d.top, false);
        } else {
            // The one-pixel ring between outer and inner spans is drawn pixel by pixel.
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
    if (!CanDraw()) return kInvalidColor;
    int px = DX(x), py = DY(y);
    if (!m_clip.PtInRect(CPoint(px, py))) return kInvalidColor;
    m_target->Row(py)[px] = Surface::FromColorRef(c);
    Touch();
    return c & 0xFFFFFF;
}

// Reads are clipped like writes, so a point outside m_clip gives kInvalidColor even inside the
// surface.
COLORREF CDC::GetPixel(int x, int y) const {
    if (!m_target) return kInvalidColor;
    int px = DX(x), py = DY(y);
    if (!m_clip.PtInRect(CPoint(px, py))) return kInvalidColor;
    return Surface::ToColorRef(m_target->Row(py)[px]);
}

// --- fills ----------------------------------------------------------------------------

void CDC::FillRect(LPCRECT r, CBrush* brush) {
    // The handle must name a brush. The rectangle is not normalized, so an inverted one fills
    // nothing; FillSpans lets pattern brushes tile.
    if (!r || !brush || !CanDraw()) return;
    auto d = GdiLookup(brush->m_hObject);
    if (!d || d->kind != GdiKind::Brush) return;
    CRect dr(DX(r->left), DY(r->top), DX(r->right), DY(r->bottom));
    if (dr.IsRectEmpty()) return;
    const auto* b = static_cast<const BrushData*>(d.get());
    FillSpans(dr.top, dr.bottom, [&](int) { return std::pair<int, int>{dr.left, dr.right}; }, b);
    Touch();
}

// As the framework's: it leaves the background colour set to `c`.
void CDC::FillSolidRect(LPCRECT r, COLORREF c) {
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
    CRect r(x, y, x + cx, y + cy);
    FillSolidRect(&r, c);
}

void CDC::FrameRect(LPCRECT r, CBrush* brush) {
    if (!r || !brush) return;
    CRect rc(r);
    if (rc.IsRectEmpty()) return;
    // A one-pixel frame inside the rectangle: top, bottom, left and right edges, each through
    // FillRect with the same brush.
    CRect edges[4] = {CRect(rc.left, rc.top, rc.right, rc.top + 1), CRect(rc.left, rc.bottom - 1, rc.right, rc.bottom),
                      CRect(rc.left, rc.top, rc.left + 1, rc.bottom), CRect(rc.right - 1, rc.top, rc.right, rc.bottom)};
    for (auto& e : edges) FillRect(&e, brush);
}

void CDC::InvertRect(LPCRECT r) {
    if (!r || !CanDraw()) return;
    CRect dr(DX(r->left), DY(r->top), DX(r->right), DY(r->bottom));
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
    COLORREF keep = m_bkColor;
    // Top and left edges stop one pixel short, so the bottom-right colour owns the top-right and
    // bottom-left corners. Example: cx = 4, cy = 3 at (0, 0): top x 0-2, left rows 0-1, right x 3
    // all rows, bottom row 2 x 0-3.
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
    // Every second pixel is inverted, so drawing the same rectangle again erases it.
    auto dot = [&](int x, int y) {
        if (m_clip.PtInRect(CPoint(x, y))) m_target->Row(y)[x] ^= 0xFFFFFF;
    };
    for (int x = d.left; x < d.right; x += 2) {
        dot(x, d.top);
        // For a one-pixel-high or one-pixel-wide rectangle, the second edge would invert the same
        // pixels back; these checks skip it.
        if (d.bottom - 1 != d.top) dot(x, d.bottom - 1);
    }
    for (int y = d.top + 2; y < d.bottom - 1; y += 2) {
        dot(d.left, y);
        if (d.right - 1 != d.left) dot(d.right - 1, y);
    }
    Touch();
}

BOOL CDC::PatBlt(int x, int y, int w, int h, DWORD rop) {
    // With no source, a rop that needs one makes BitBlt return FALSE.
    return BitBlt(x, y, w, h, nullptr, 0, 0, rop);
}

// --- bitmaps ---------------------------------------------------------------------------

BOOL CDC::BitBlt(int x, int y, int w, int h, CDC* src, int sx, int sy, DWORD rop) {
    if (!CanDraw()) return TRUE;
    // The rop's third byte is the ternary code; SRCCOPY, 0x00CC0020, gives 0xCC.
    unsigned code = (rop >> 16) & 0xFF;
    bool needSrc = UsesSource(code);
    if (needSrc && (!src || !src->m_target || src->m_target->IsEmpty())) return FALSE;
    // A negative size shifts the start back and turns positive without mirroring: x = 10, w = -4
    // covers 6 to 9.
    if (w < 0) { x += w; sx += w; w = -w; }
    if (h < 0) { y += h; sy += h; h = -h; }
    CRect dst(DX(x), DY(y), DX(x) + w, DY(y) + h);
    int srcX = needSrc ? src->DX(sx) : 0, srcY = needSrc ? src->DY(sy) : 0;
    CRect clipped = dst & m_clip;
    if (needSrc) {
        // Only the part of the source that exists is copied.
        CRect srcInDst = src->m_target->Bounds();
        // The source surface's bounds in destination coordinates. Example: source 100 wide, srcX =
        // 90, dst.left = 0, w = 20: columns -90 to 10, so only destination columns 0 to 9 are
        // written.
        srcInDst.OffsetRect(dst.left - srcX, dst.top - srcY);
        clipped &= srcInDst;
    }
    if (clipped.IsRectEmpty()) return TRUE;
    const BrushData* b = Brush();
    std::uint32_t pat = (b && b->style != BS_NULL) ? Surface::FromColorRef(b->color) : 0;
    // A pattern brush is sampled per pixel, aligned to the bind origin; other brushes give their
    // solid colour.
    bool patTiled = b && b->style == BS_PATTERN && b->pattern && !b->pattern->IsEmpty();
    int width = clipped.Width();
    auto& tmp = Tmp().row;
    if (tmp.size() < static_cast<std::size_t>(width)) tmp.resize(width);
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
                // Copying the row first also covers overlap within the row when source and
                // destination are the same surface.
                std::memcpy(tmp.data(), s, width * sizeof(std::uint32_t));
                srow = tmp.data();
            } else {
                srow = s;
            }
        }
        // SRCCOPY copies rows whole, top byte included; other codes take 24-bit inputs and write
        // Rop3's 24-bit result.
        if (code == 0xCC) {
            std::memcpy(drow, srow, width * sizeof(std::uint32_t));
            continue;
        }
        for (int k = 0; k < width; ++k) {
            std::uint32_t p = pat;
            if (patTiled) {
                const Surface& ps = *b->pattern;
                int px = ((clipped.left + k - m_origin.x) % ps.Width() + ps.Width()) % ps.Width();
                int py = ((yy - m_origin.y) % ps.Height() + ps.Height()) % ps.Height();
                p = ps.Row(py)[px];
            }
            drow[k] = Rop3(code, p, srow ? srow[k] & 0xFFFFFF : 0, drow[k] & 0xFFFFFF);
        }
    }
    Touch();
    return TRUE;
}

BOOL CDC::StretchBlt(int x, int y, int w, int h, CDC* src, int sx, int sy, int sw, int sh, DWORD rop) {
    // Equal positive sizes go to BitBlt; otherwise each destination pixel takes the source pixel
    // at floor(offset * sw / w). Example: w = 4, sw = 2: offsets 0 to 3 read columns 0, 0, 1, 1.
    if (w == sw && h == sh && w > 0 && h > 0) return BitBlt(x, y, w, h, src, sx, sy, rop);
    if (!CanDraw() || w == 0 || h == 0 || sw == 0 || sh == 0) return TRUE;
    unsigned code = (rop >> 16) & 0xFF;
    bool needSrc = UsesSource(code);
    if (needSrc && (!src || !src->m_target || src->m_target->IsEmpty())) return FALSE;
    // A negative width or height on either side mirrors.
    bool flipX = (w < 0) != (sw < 0), flipY = (h < 0) != (sh < 0);
    // (x, w) = (w - 1, -w) covers [0, w), as the device took it.
    if (w < 0) { x += w + 1; w = -w; }
    if (h < 0) { y += h + 1; h = -h; }
    if (sw < 0) { sx += sw + 1; sw = -sw; }
    if (sh < 0) { sy += sh + 1; sh = -sh; }
    CRect dst(DX(x), DY(y), DX(x) + w, DY(y) + h);
    CRect clipped = dst & m_clip;
    if (clipped.IsRectEmpty()) return TRUE;
    const Surface* ss = needSrc ? src->m_target : nullptr;
    int srcX = needSrc ? src->DX(sx) : 0, srcY = needSrc ? src->DY(sy) : 0;
    // Stretching within one surface reads from a copy.
    Surface copy;
    if (ss == m_target && ss) {
        copy = *ss;
        ss = &copy;
    }
    const BrushData* b = Brush();
    // Only the brush's solid colour serves as the pattern here; pattern brushes are not tiled.
    std::uint32_t pat = (b && b->style != BS_NULL) ? Surface::FromColorRef(b->color) : 0;
    for (int yy = clipped.top; yy < clipped.bottom; ++yy) {
        int ry = yy - dst.top;
        if (flipY) ry = h - 1 - ry;
        int syy = srcY + static_cast<int>((static_cast<long long>(ry) * sh) / h);
        // Destination pixels that map outside the source are skipped and keep their colour.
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
            drow[xx] = Rop3(code, pat, s & 0xFFFFFF, drow[xx] & 0xFFFFFF);
        }
    }
    Touch();
    return TRUE;
}

// --- text -------------------------------------------------------------------------------------

// Draws glyphs with their cell's top-left at device (x, y).
void CDC::DrawTextRun(int x, int y, const wchar_t* text, int count, const int* dx, const RECT* extraClip) {
    // Glyph left and top are offsets from the pen position and the baseline; dx, when given,
    // replaces each glyph's advance. Zero-size glyphs only advance the pen.
    FontInstance* f = CurrentFontInstance();
    CRect clip = m_clip;
    if (extraClip) clip &= *extraClip;
    if (clip.IsRectEmpty()) return;
    std::uint32_t color = Surface::FromColorRef(m_textColor);
    int baseline = y + f->Ascent();
    int pen = x;
    for (int i = 0; i < count; ++i) {
        const Glyph& g = f->GetGlyph(static_cast<std::uint32_t>(text[i]));
        int gx = pen + g.left, gy = baseline - g.top;
        pen += dx ? dx[i] : g.advance;
        if (g.width <= 0 || g.height <= 0) continue;
        if (gx >= clip.right || gy >= clip.bottom || gx + g.width <= clip.left || gy + g.height <= clip.top) continue;
        const std::uint8_t* cov = f->Coverage(g);
        int y0 = std::max<int>(gy, clip.top), y1 = std::min<int>(gy + g.height, clip.bottom);
        int x0 = std::max<int>(gx, clip.left), x1 = std::min<int>(gx + g.width, clip.right);
        for (int yy = y0; yy < y1; ++yy) {
            // Coverage is one byte per pixel in rows of g.width; zero skips the pixel and other
            // values blend the text colour over the target.
            const std::uint8_t* c = cov + (yy - gy) * g.width + (x0 - gx);
            std::uint32_t* row = m_target->Row(yy);
            for (int xx = x0; xx < x1; ++xx, ++c)
                if (*c) row[xx] = Blend(row[xx], color, *c);
        }
    }
    const LOGFONT& lf = f->Log();
    if (lf.lfUnderline || lf.lfStrikeOut) {
        // Underline and strike-out bars span from x to the final pen position, height / 14 pixels
        // thick and at least 1: a 28-pixel font gives 2.
        int thick = std::max(1, f->Height() / 14);
        auto bar = [&](int top) {
            CRect r(x, top, pen, top + thick);
            r &= clip;
            if (!r.IsRectEmpty()) m_target->Fill(r, color);
        };
        if (lf.lfUnderline) bar(baseline + std::max(1, f->Descent() / 3));
        if (lf.lfStrikeOut) bar(baseline - f->Ascent() / 3);
    }
    Touch();
}

void CDC::LogText(const wchar_t* text, int count, const CRect& deviceRect) {
    if (!TextLog::IsEnabled() || count <= 0) return;
    DrawnText e;
    e.text = CString(text, count);
    e.rect = deviceRect;
    FontInstance* f = CurrentFontInstance();
    const FontData* fd = Font();
    e.face = (fd && !fd->stock) ? CString(fd->lf.lfFaceName) : CString(f->Log().lfFaceName);
    e.height = f->Height();
    e.weight = f->Weight();
    e.color = m_textColor;
    e.bkColor = m_bkColor;
    e.opaque = m_bkMode == OPAQUE;
    e.onScreen = IsOnScreen();
    TextLog::Add(std::move(e));
}

BOOL CDC::TextOut(int x, int y, LPCTSTR text, int count) {
    return ExtTextOut(x, y, 0, nullptr, text, count < 0 ? (text ? std::wcslen(text) : 0) : count, nullptr);
}

BOOL CDC::ExtTextOut(int x, int y, UINT options, LPCRECT rect, LPCTSTR text, UINT count, const int* dx) {
    if (!text) count = 0;
    if (!CanDraw()) return TRUE;
    FontInstance* f = CurrentFontInstance();
    int n = static_cast<int>(std::min<UINT>(count, 1u << 20));
    int width = 0;
    for (int i = 0; i < n; ++i) width += dx ? dx[i] : f->Advance(static_cast<std::uint32_t>(text[i]));
    int px = DX(x), py = DY(y);
    // TA_CENTER and TA_BASELINE contain the bits of TA_RIGHT and TA_BOTTOM, so they are tested
    // first with equality.
    if ((m_textAlign & TA_CENTER) == TA_CENTER) px -= width / 2;
    else if (m_textAlign & TA_RIGHT) px -= width;
    if ((m_textAlign & TA_BASELINE) == TA_BASELINE) py -= f->Ascent();
    else if (m_textAlign & TA_BOTTOM) py -= f->Height();
    CRect drect;
    if (rect) {
        drect = CRect(DX(rect->left), DY(rect->top), DX(rect->right), DY(rect->bottom));
        drect.NormalizeRect();
    }
    // ETO_OPAQUE fills the rectangle with the background colour even when there is no text;
    // ETO_CLIPPED confines glyphs to it.
    if ((options & ETO_OPAQUE) && rect) {
        CRect fill = drect & m_clip;
        if (!fill.IsRectEmpty()) m_target->Fill(fill, Surface::FromColorRef(m_bkColor));
        Touch();
    }
    if (n == 0) return TRUE;
    const RECT* clip = (options & ETO_CLIPPED) && rect ? &drect : nullptr;
    CRect cell(px, py, px + width, py + f->Height());
    // In OPAQUE mode the text cell, total width by font height, is filled first.
    if (m_bkMode == OPAQUE) {
        CRect fill = cell & m_clip;
        if (clip) fill &= *clip;
        if (!fill.IsRectEmpty()) m_target->Fill(fill, Surface::FromColorRef(m_bkColor));
    }
    DrawTextRun(px, py, text, n, dx, clip);
    LogText(text, n, clip ? (cell & *clip) : cell);
    return TRUE;
}

namespace {
bool BreaksBefore(wchar_t c) { return c >= 0x2E80; }  // Chinese breaks between any two characters
}  // namespace

int CDC::DrawText(LPCTSTR text, int count, LPRECT rect, UINT format) {
    // Builds the processed text and its lines in the scratch buffers, then measures or draws each
    // line at one font height per line, and returns the total height.
    if (!text || !rect) return 0;
    if (count < 0) count = static_cast<int>(std::wcslen(text));
    FontInstance* f = CurrentFontInstance();
    auto& buf = Tmp().text;
    auto& lines = Tmp().lines;
    buf.clear();
    lines.clear();
    // Prefix characters: "&&" is "&", a single "&" is dropped.
    for (int i = 0; i < count; ++i) {
        wchar_t c = text[i];
        if (!(format & DT_NOPREFIX) && c == L'&') {
            if (i + 1 < count && text[i + 1] == L'&') { buf += L'&'; ++i; }
            continue;
        }
        if (c == L'\t' && (format & DT_EXPANDTABS)) {
            // Tabs go to the next multiple of 8 characters of processed text: with 3 characters so
            // far, 5 spaces are added.
            buf.append(8 - (buf.size() % 8), L' ');
            continue;
        }
        buf += c;
    }
    int maxW = rect->right - rect->left;
    int lh = f->Height();
    // Lines: one in single-line mode, else split at line ends and, with
    // DT_WORDBREAK, wrapped at spaces or between Chinese characters.
    auto width = [&](int s, int n) { return f->TextWidth(buf.data() + s, n); };
    if (format & DT_SINGLELINE) {
        for (auto& c : buf)
            if (c == L'\r' || c == L'\n') c = L' ';
        lines.emplace_back(0, static_cast<int>(buf.size()));
    } else {
        int start = 0, n = static_cast<int>(buf.size());
        for (int i = 0; i <= n; ++i) {
            if (i < n && buf[i] != L'\n' && buf[i] != L'\r') continue;
            int end = i;
            int s = start;
            if (format & DT_WORDBREAK) {
                while (s < end) {
                    // cut: where the line may end (before a space, before or after a Chinese character).
                    int w = 0, k = s, cut = -1;
                    while (k < end) {
                        int a = f->Advance(static_cast<std::uint32_t>(buf[k]));
                        // A character that would overflow ends the line, except the first, so each
                        // line takes at least one character even if it is wider than maxW.
                        if (w + a > maxW && k > s) break;
                        if (buf[k] == L' ' || (BreaksBefore(buf[k]) && k > s)) cut = k;
                        w += a;
                        ++k;
                        // A break is also allowed right after a Chinese character.
                        if (k < end && BreaksBefore(buf[k - 1])) cut = k;
                    }
                    if (k >= end) { lines.emplace_back(s, end - s); break; }
                    // If the overflowing character is a space or Chinese, the cut lands right
                    // before it.
                    if (buf[k] == L' ' || BreaksBefore(buf[k])) cut = k;
                    // No break point: the line is cut mid-word at k.
                    if (cut <= s) cut = k;
                    lines.emplace_back(s, cut - s);
                    // The next line starts after any spaces at the cut, so they are dropped.
                    s = cut;
                    while (s < end && buf[s] == L' ') ++s;
                }
                if (s >= end && (lines.empty() || start == end)) {
                    if (start == end) lines.emplace_back(start, 0);
                }
            } else {
                lines.emplace_back(start, end - start);
            }
            if (i < n && buf[i] == L'\r' && i + 1 < n && buf[i + 1] == L'\n') ++i;
            start = i + 1;
        }
        // Empty text still yields one empty line, so the result is at least one line height.
        if (lines.empty()) lines.emplace_back(0, 0);
    }
    int total = lh * static_cast<int>(lines.size());
    // Sizes the rectangle to the widest line and the total height and draws nothing. Example:
    // three lines at 16 pixels give bottom = top + 48.
    if (format & DT_CALCRECT) {
        int w = 0;
        for (auto& [s, n] : lines) w = std::max(w, width(s, n));
        rect->right = rect->left + w;
        rect->bottom = rect->top + total;
        return total;
    }
    if (!CanDraw()) return total;
    int top = rect->top;
    if (format & DT_VCENTER) top = rect->top + (rect->bottom - rect->top - total) / 2;
    else if (format & DT_BOTTOM) top = rect->bottom - total;
    CRect drect(DX(rect->left), DY(rect->top), DX(rect->right), DY(rect->bottom));
    const RECT* clip = (format & DT_NOCLIP) ? nullptr : &drect;
    if (clip && drect.IsRectEmpty()) return total;
    CRect bounds;
    static const wchar_t kDots[] = L"...";
    for (std::size_t li = 0; li < lines.size(); ++li) {
        auto [s, n] = lines[li];
        int w = width(s, n);
        const wchar_t* p = buf.data() + s;
        bool ellipsis = false;
        // Characters are dropped from the end until the rest plus "..." fits. Example: maxW 50,
        // 8-pixel characters, dots 9 pixels: n drops to 5 and w is 49.
        if ((format & DT_END_ELLIPSIS) && w > maxW) {
            int dots = f->TextWidth(kDots, 3);
            while (n > 0 && width(s, n) + dots > maxW) --n;
            w = width(s, n) + dots;
            ellipsis = true;
        }
        int x = rect->left;
        if (format & DT_CENTER) x = rect->left + (maxW - w) / 2;
        else if (format & DT_RIGHT) x = rect->right - w;
        int y = top + static_cast<int>(li) * lh;
        CRect cell(DX(x), DY(y), DX(x) + w, DY(y) + lh);
        if (m_bkMode == OPAQUE) {
            CRect fill = cell & m_clip;
            if (clip) fill &= *clip;
            if (!fill.IsRectEmpty()) m_target->Fill(fill, Surface::FromColorRef(m_bkColor));
        }
        DrawTextRun(cell.left, cell.top, p, n, nullptr, clip);
        if (ellipsis) DrawTextRun(cell.left + width(s, n), cell.top, kDots, 3, nullptr, clip);
        // Bounds unite the line cells, an empty line counting 1 pixel wide; the whole processed
        // text is logged once with them.
        bounds |= cell.IsRectEmpty() ? CRect(cell.left, cell.top, cell.left + 1, cell.bottom) : cell;
    }
    if (TextLog::IsEnabled() && !buf.empty()) LogText(buf.data(), static_cast<int>(buf.size()), clip ? (bounds & *clip) : bounds);
    return total;
}

CSize CDC::GetTextExtent(LPCTSTR text, int count) const {
    FontInstance* f = CurrentFontInstance();
    if (!text || count <= 0) return CSize(0, f->Height());
    return CSize(f->TextWidth(text, count), f->Height());
}

BOOL CDC::GetTextExtentExPoint(LPCTSTR text, int count, int maxExtent, int* fit, int* widths, LPSIZE size) const {
    FontInstance* f = CurrentFontInstance();
    int w = 0, fitted = 0;
    // widths are cumulative and fit is one past the last character whose cumulative width is at
    // most maxExtent. Example: advances 5, 5, 5, maxExtent 12: widths 5, 10, 15, fit 2.
    for (int i = 0; text && i < count; ++i) {
        w += f->Advance(static_cast<std::uint32_t>(text[i]));
        if (widths) widths[i] = w;
        if (w <= maxExtent) fitted = i + 1;
    }
    if (fit) *fit = fitted;
    if (size) *size = SIZE{w, f->Height()};
    return TRUE;
}

BOOL CDC::GetTextMetrics(LPTEXTMETRIC tm) const {
    if (!tm) return FALSE;
    CurrentFontInstance()->FillTextMetrics(tm);
    return TRUE;
}

int CDC::GetTextFace(int count, LPTSTR face) const {
    const FontData* fd = Font();
    const wchar_t* name = (fd && !fd->stock) ? fd->lf.lfFaceName : CurrentFontInstance()->Log().lfFaceName;
    int len = static_cast<int>(std::wcslen(name));
    // Copies at most count - 1 characters plus a terminator and returns the number copied; without
    // a buffer it returns the length plus one.
    if (face && count > 0) {
        int n = std::min(len, count - 1);
        std::wmemcpy(face, name, n);
        face[n] = 0;
        return n;
    }
    return len + 1;
}

// --- raw calls ------------------------------------------------------------------------------

int FillRect(HDC dc, const RECT* r, HBRUSH brush) {
    if (!dc || !r) return 0;
    CGdiObject* w = CGdiObject::FromHandle(brush);
    if (!w) {
        // A system colour index plus one, as window classes pass it.
        auto idx = reinterpret_cast<std::uintptr_t>(brush);
        // A handle without a wrapper is read as a number: 16 gives light grey, 6 white, anything
        // else black.
        COLORREF c = idx == 16 ? RGB(192, 192, 192) : idx == 6 ? RGB(255, 255, 255) : RGB(0, 0, 0);
        CRect rc(r);
        if (rc.IsRectEmpty()) return 1;
        COLORREF keep = dc->GetBkColor();
        dc->FillSolidRect(&rc, c);
        dc->SetBkColor(keep);
        return 1;
    }
    dc->FillRect(r, static_cast<CBrush*>(w));
    return 1;
}

BOOL GetTextExtentPoint32(HDC dc, LPCTSTR text, int count, LPSIZE size) {
    if (!dc || !size) return FALSE;
    *size = dc->GetTextExtent(text, count);
    return TRUE;
}

// The new CDC is bound to the default bitmap and recorded, so raw DeleteDC frees it.
HDC CreateCompatibleDC(HDC dc) {
    auto* m = new CDC();
    m->CreateCompatibleDC(dc);
    RawDCs().insert(m);
    return m;
}

BOOL DeleteDC(HDC dc) {
    if (!dc) return FALSE;
    if (RawDCs().count(dc)) {
        delete dc;  // the destructor leaves the set
        return TRUE;
    }
    return dc->DeleteDC();
}

HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height) {
    CBitmap b;
    // Returns null if creation fails, otherwise the handle detached from the local CBitmap.
    if (!b.CreateCompatibleBitmap(dc, width, height)) return nullptr;
    return static_cast<HBITMAP>(b.Detach());
}
