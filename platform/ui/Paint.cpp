// Invalidation and painting: update rectangles, the paint order (parents
// before children, what lies over a painted window is painted again) and
// presenting the screen.
#include <algorithm>

#include "platform/ui/Backend.h"
#include "platform/ui/DC.h"
#include "platform/ui/Screen.h"
#include "platform/ui/WindowManagerState.h"
#include "platform/ui/Wnd.h"

using namespace wm::detail;

namespace wm::detail {


// Visible windows in drawing order (pre-order: parent, then children bottom to top).
void Preorder(WndRec* r, std::vector<WndRec*>& out) {
    for (WndRec* c : r->children) {
        if (!c->alive || !(c->style & WS_VISIBLE)) continue;
        out.push_back(c);
        Preorder(c, out);
    }
}

void InvalidateClient(WndRec* r, const CRect& clientArea, bool erase) {
    if (clientArea.IsRectEmpty()) return;
    CRect cr(0, 0, r->rect.Width(), r->rect.Height());
    CRect ins = wm::NonClientInsets(r);
    CRect client(0, 0, std::max(0, cr.Width() - ins.left - ins.right), std::max(0, cr.Height() - ins.top - ins.bottom));
    CRect a = clientArea & client;
    if (a.IsRectEmpty()) return;
    if (r->invalid.IsRectEmpty())
        r->invalid = a;
    else
        r->invalid |= a;
    if (erase) r->erase = true;
}

// Marks every visible window that overlaps the screen area for repainting.
void InvalidateScreenArea(const CRect& area, const WndRec* except) {
    if (area.IsRectEmpty()) return;
    // What no window covers shows the desktop.
    Surface& surf = Screen::Instance().GetSurface();
    CRect bare = area & surf.Bounds();
    if (!bare.IsRectEmpty()) {
        surf.Fill(bare, Surface::FromColorRef(RGB(80, 80, 80)));
        surf.Touch();
    }
    std::vector<WndRec*> order;
    Preorder(S().desktop, order);
    for (WndRec* w : order) {
        if (w == except || IsDescendantOrSelf(w, except)) continue;
        CRect wr = wm::VisibleWindowClip(w) & area;
        if (wr.IsRectEmpty()) continue;
        CRect cr = wm::ClientRectInScreen(w);
        CRect inter = wr & cr;
        if (!inter.IsRectEmpty()) {
            inter.OffsetRect(-cr.left, -cr.top);
            InvalidateClient(w, inter, true);
        }
        if (!(cr & wr).EqualRect(&wr)) w->ncDirty = true;
    }
}

void InvalidateWhole(WndRec* r, bool erase) {
    r->ncDirty = true;
    InvalidateClient(r, CRect(0, 0, 1 << 20, 1 << 20), erase);
    for (WndRec* c : r->children)
        if (c->alive) InvalidateWhole(c, erase);
}

}  // namespace wm::detail

// ---------------------------------------------------------------------------
// invalidation and paint

BOOL InvalidateRect(HWND h, const RECT* r, BOOL erase) {
    WndRec* w = wm::Lookup(h);
    if (!w) return FALSE;
    if (!r) {
        InvalidateClient(w, CRect(0, 0, 1 << 20, 1 << 20), erase);
    } else {
        CRect a(*r);
        a.NormalizeRect();
        InvalidateClient(w, a, erase);
    }
    return TRUE;
}

BOOL ValidateRect(HWND h, const RECT* r) {
    WndRec* w = wm::Lookup(h);
    if (!w) return FALSE;
    if (!r || CRect(r).EqualRect(&w->invalid) ||
        (CRect(r) & w->invalid).EqualRect(&w->invalid)) {
        w->invalid.SetRectEmpty();
        w->erase = false;
    }
    // A partial validation keeps the bounding rectangle: painting a little
    // more is harmless.
    return TRUE;
}

BOOL GetUpdateRect(HWND h, LPRECT r, BOOL) {
    WndRec* w = wm::Lookup(h);
    if (!w) return FALSE;
    if (r) *r = w->invalid;
    return !w->invalid.IsRectEmpty();
}

namespace {

// Paints one window, then marks whatever is drawn over it for repainting.
void PaintOne(WndRec* r) {
    HWND h = r->h;
    CRect painted;
    if (r->ncDirty) {
        r->ncDirty = false;
        Dispatch(r, WM_NCPAINT, 0, 0);
        if (!wm::Lookup(h)) return;
        painted = wm::VisibleWindowClip(r);
    }
    if (!r->invalid.IsRectEmpty()) {
        CRect upd = r->invalid;
        CRect cr = wm::ClientRectInScreen(r);
        upd.OffsetRect(cr.left, cr.top);
        upd &= wm::VisibleClientClip(r);
        Dispatch(r, WM_PAINT, 0, 0);
        if (!wm::Lookup(h)) return;
        // A handler that did not validate would paint forever.
        r->invalid.SetRectEmpty();
        r->erase = false;
        painted |= upd;
    }
    if (painted.IsRectEmpty()) return;
    // Everything later in drawing order that overlaps what was painted.
    std::vector<WndRec*> order;
    Preorder(S().desktop, order);
    auto it = std::find(order.begin(), order.end(), r);
    if (it == order.end()) return;
    for (++it; it != order.end(); ++it) {
        WndRec* w = *it;
        CRect vis = wm::VisibleWindowClip(w) & painted;
        if (vis.IsRectEmpty()) continue;
        CRect cr = wm::ClientRectInScreen(w);
        CRect inter = vis & cr;
        if (!inter.IsRectEmpty()) {
            inter.OffsetRect(-cr.left, -cr.top);
            InvalidateClient(w, inter, true);
        }
        if (!(cr & vis).EqualRect(&vis)) w->ncDirty = true;
    }
}

}  // namespace

namespace wm::detail {

WndRec* FirstDirty(WndRec* within) {
    std::vector<WndRec*> order;
    if (within != S().desktop) order.push_back(within);
    Preorder(within, order);
    for (WndRec* w : order)
        if (w->ncDirty || !w->invalid.IsRectEmpty()) {
            if (wm::VisibleWindowClip(w).IsRectEmpty()) {
                w->ncDirty = false;
                w->invalid.SetRectEmpty();
                continue;
            }
            return w;
        }
    return nullptr;
}


}  // namespace wm::detail

BOOL UpdateWindow(HWND h) {
    WndRec* r = wm::Lookup(h);
    if (!r) return FALSE;
    for (int i = 0; i < 10000; ++i) {
        WndRec* d = FirstDirty(r);
        if (!d) break;
        PaintOne(d);
        if (!wm::Lookup(h)) break;
    }
    return TRUE;
}

BOOL RedrawWindow(HWND h, const RECT* r, void*, UINT flags) {
    WndRec* w = wm::Lookup(h);
    if (!w) return FALSE;
    if (flags & RDW_INVALIDATE) {
        if (flags & RDW_ALLCHILDREN)
            InvalidateWhole(w, (flags & RDW_ERASE) != 0);
        else
            ::InvalidateRect(h, r, (flags & RDW_ERASE) != 0);
    }
    if (flags & RDW_UPDATENOW) ::UpdateWindow(h);
    return TRUE;
}

int ScrollWindowEx(HWND h, int dx, int dy, const RECT*, const RECT*, void*, LPRECT update, UINT flags) {
    WndRec* w = wm::Lookup(h);
    if (!w) return 0;
    if (flags & SW_SCROLLCHILDREN)
        for (WndRec* c : w->children) c->rect.OffsetRect(dx, dy);
    // The layer redraws the whole client area rather than moving pixels.
    InvalidateWhole(w, (flags & SW_ERASE) != 0 || true);
    if (update) ::GetClientRect(h, update);
    return COMPLEXREGION;
}

namespace wm {

void PaintAll() {
    for (int i = 0; i < 100000; ++i) {
        WndRec* d = FirstDirty(S().desktop);
        if (!d) return;
        PaintOne(d);
    }
}

}  // namespace wm

namespace wm {


void Present() { Backend::Get().Present(ScreenSurface()); }

}  // namespace wm
