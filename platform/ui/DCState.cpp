// The device context's state: binding to a surface, colours, modes,
// origins, saved states, clipping and the selected objects.
#include "platform/ui/DC.h"

#include <unordered_set>

#include "platform/ui/FontInstance.h"
#include "platform/ui/Screen.h"

namespace {

// The set is allocated once and never freed, so a CDC destroyed during static teardown can still
// erase itself from it. It holds only the DCs made by the raw CreateCompatibleDC below.
std::unordered_set<CDC*>& RawDCs() {
    static auto* s = new std::unordered_set<CDC*>();
    return *s;
}

}  // namespace

// --- construction and binding -------------------------------------------------------

CDC::CDC() {
    // A new DC starts with the stock black pen, white brush and system font selected, so the
    // selection getters and drawing calls always have data before any SelectObject.
    m_pen = GdiLookup(GetStockObject(BLACK_PEN));
    m_brush = GdiLookup(GetStockObject(WHITE_BRUSH));
    m_font = GdiLookup(GetStockObject(SYSTEM_FONT));
    m_penWrap = CGdiObject::FromHandle(m_pen.get());
    m_brushWrap = CGdiObject::FromHandle(m_brush.get());
    m_fontWrap = CGdiObject::FromHandle(m_font.get());
}

// Leaving the set here means the raw DeleteDC can never find an already destroyed pointer in it.
CDC::~CDC() { RawDCs().erase(this); }

// The clip is normalized first, then cut to the surface. For example, a bind clip of (50,50,-10,0)
// becomes (-10,0,50,50), and on a 40x30 surface m_clip ends up as (0,0,40,30). A null target
// leaves m_clip empty.
void CDC::BindTarget(Surface* target, POINT origin, const RECT& clip) {
    m_target = target;
    // The handle is the object itself, which is why the raw calls can use an HDC as a CDC pointer.
    m_hDC = this;
    m_origin = origin;
    m_bindClip = clip;
    m_bindClip.NormalizeRect();
    if (target) m_clip = m_bindClip & target->Bounds();
    else m_clip.SetRectEmpty();
}

void CDC::BindScreen(POINT origin, const RECT& clip) { BindTarget(&Screen::Instance().GetSurface(), origin, clip); }

// The selected objects and origins survive unbinding. Only the target and both clips are cleared,
// so nothing can be drawn until the next bind.
void CDC::Unbind() {
    m_target = nullptr;
    m_clip.SetRectEmpty();
    m_bindClip.SetRectEmpty();
}

bool CDC::IsOnScreen() const { return m_target == &Screen::Instance().GetSurface(); }

// The reference DC is ignored. A memory DC draws into its default bitmap, with origin (0,0) and a
// clip covering the whole bitmap.
BOOL CDC::CreateCompatibleDC(CDC*) {
    m_memory = true;
    m_bitmap = GdiLookup(GetDefaultBitmap());
    m_bitmapWrap = CGdiObject::FromHandle(m_bitmap.get());
    auto* b = static_cast<BitmapData*>(m_bitmap.get());
    BindTarget(b->surface.get(), POINT{0, 0}, b->surface->Bounds());
    return TRUE;
}

// Only the bitmap is released. The pen, brush and font stay selected.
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
// An unknown mode returns 0 and leaves the current mode unchanged. SetPolyFillMode below follows
// the same rule.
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

// The offset is the viewport origin minus the window origin. With a viewport of (10,5) and a
// window of (2,1), the logical point (0,0) becomes (8,4). DPtoLP subtracts the same offset. A null
// array does nothing.
void CDC::LPtoDP(LPPOINT pts, int count) const {
    for (int i = 0; pts && i < count; ++i) {
        pts[i].x += m_viewportOrg.x - m_windowOrg.x;
        pts[i].y += m_viewportOrg.y - m_windowOrg.y;
    }
}
// The rectangle is treated as two consecutive points: left/top and right/bottom.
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
    // Millimetres are pixels * 25.4 / dpi in integer arithmetic. For example, 1920 pixels at 96
    // dpi gives 1920*254/960 = 508.
    case HORZSIZE: return s.Width() * 254 / (s.Dpi() * 10);
    case VERTSIZE: return s.Height() * 254 / (s.Dpi() * 10);
    case BITSPIXEL: return 32;
    case PLANES: return 1;
    case NUMCOLORS: return -1;
    default: return 0;
    }
}

// The target, bind origin and bitmap are not saved. The return value is the new depth, so the
// first save returns 1.
int CDC::SaveDC() {
    State st{m_pen, m_brush, m_font, m_penWrap, m_brushWrap, m_fontWrap, m_textColor, m_bkColor, m_bkMode,
             m_polyFillMode, m_textAlign, m_viewportOrg, m_windowOrg, m_pos, m_clip};
    m_saved.push_back(std::move(st));
    return static_cast<int>(m_saved.size());
}

BOOL CDC::RestoreDC(int saved) {
    int n = static_cast<int>(m_saved.size());
    // A negative value counts back from the newest save: with three saves, -1 means 3. Restoring
    // level k removes it and every level above it, leaving k-1 saves.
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
    // Intersecting can only shrink the clip. Only RestoreDC or a new bind can widen it again.
    CRect d(DX(l), DY(t), DX(r), DY(b));
    d.NormalizeRect();
    m_clip &= d;
    return m_clip.IsRectEmpty() ? NULLREGION : SIMPLEREGION;
}

int CDC::GetClipBox(LPRECT r) const {
    if (!r) return 0;
    CRect c = m_clip;
    // Going from device back to logical coordinates removes the viewport origin and the bind
    // origin, and adds back the window origin.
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
    // A null object, an unknown handle, a bitmap on a non-memory DC or a bitmap without a surface
    // all return null and leave the selection unchanged.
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
        // Selecting a bitmap rebinds the DC to that bitmap's surface, which resets the clip to the
        // bitmap's full bounds.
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

// The handle is wrapped, selected through the wrapper overload, and the previous wrapper's handle
// is returned.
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

// Each getter wraps the current data's handle rather than returning the stored wrapper pointer.
CPen* CDC::GetCurrentPen() const { return static_cast<CPen*>(CGdiObject::FromHandle(m_pen.get())); }
CBrush* CDC::GetCurrentBrush() const { return static_cast<CBrush*>(CGdiObject::FromHandle(m_brush.get())); }
CFont* CDC::GetCurrentFont() const { return static_cast<CFont*>(CGdiObject::FromHandle(m_font.get())); }
CBitmap* CDC::GetCurrentBitmap() const { return static_cast<CBitmap*>(CGdiObject::FromHandle(m_bitmap.get())); }

FontInstance* CDC::CurrentFontInstance() const {
    // The const_cast is needed because the font data caches its instance and dpi while a const DC
    // method reads it.
    auto* f = const_cast<FontData*>(Font());
    if (!f) return FontInstance::Default();
    // The cache may have let the instance go since: it is made again, the same.
    std::shared_ptr<FontInstance> inst = f->instance.lock();
    if (f->stock) {
        // Stock fonts are sized for the screen's current dpi.
        int dpi = Screen::Instance().Dpi();
        // A stock font is rebuilt whenever the dpi changes, using the default height in place of
        // its own. Other fonts are rebuilt only when the cache has dropped their instance.
        if (!inst || f->instanceDpi != dpi) {
            LOGFONT lf = f->lf;
            lf.lfHeight = FontInstance::DefaultLogFont().lfHeight;
            inst = FontInstance::Get(lf);
            f->instance = inst;
            f->instanceDpi = dpi;
        }
    } else if (!inst) {
        inst = FontInstance::Get(f->lf);
        f->instance = inst;
    }
    // Valid while the cache holds it: at least until the next font is made
    // or a glyph of another font is rendered.
    inst->Touch();
    return inst.get();
}

// --- raw calls ------------------------------------------------------------------------------

HDC CreateCompatibleDC(HDC dc) {
    // A DC made here is owned by the caller through the raw DeleteDC. Recording it in the set is
    // how DeleteDC knows to delete the object.
    auto* m = new CDC();
    m->CreateCompatibleDC(dc);
    RawDCs().insert(m);
    return m;
}

// A DC not in the set belongs to someone else, so it is only released, never deleted.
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
    if (!b.CreateCompatibleBitmap(dc, width, height)) return nullptr;
    // Detaching hands the handle to the caller, so it outlives the local wrapper.
    return static_cast<HBITMAP>(b.Detach());
}
