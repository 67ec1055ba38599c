/*
 * Keeps every window as a WndRec inside one State that is built on first use: a table of live
 * records by handle, each parent's child list in z-order (the back of the list is the topmost),
 * focus, capture and active handles, a queue of posted messages, timers and stylus gesture state.
 * Calls reach a window only through Dispatch, which calls the wrapper's WindowProc and counts the
 * nesting; destroyed records and orphaned wrappers wait in dead lists until that count is back to
 * zero, so a handler that destroys its own window still returns through a valid record. Painting
 * is lazy: calls mark invalid client rectangles and dirty frames, and PaintAll repaints the first
 * dirty window in drawing order until none is left. Backend input becomes stylus and key messages
 * in the queue, and GetMessage, PumpOnce and RunModalLoop drain it, fire due timers, paint,
 * present and, with a manual clock, move time forward.
 */
#include "platform/ui/WindowManager.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <deque>
#include <map>
#include <thread>
#include <unordered_map>

#include "platform/Time.h"
#include "platform/ui/Backend.h"
#include "platform/ui/BuiltinClasses.h"
#include "platform/ui/DC.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Wnd.h"

namespace {

// h is null for a thread timer, whose id SetTimer picks itself; due is the program-clock
// millisecond of the next firing, and proc, when set, travels in the WM_TIMER lParam and is called
// in place of the window procedure.
struct Timer {
    HWND h;
    UINT_PTR id;
    UINT interval;
    std::int64_t due;
    TIMERPROC proc;
};

struct State {
    // live owns the records of existing windows; dead holds destroyed records and deadWrappers the
    // CWnd objects they owned, both kept until CollectGarbage runs at dispatch depth zero so
    // pointers held further up the stack stay readable.
    std::unordered_map<HWND, std::unique_ptr<WndRec>> live;
    std::vector<std::unique_ptr<WndRec>> dead;
    std::vector<CWnd*> deadWrappers;
    std::map<std::wstring, WndClassInfo> classes;
    WndRec* desktop = nullptr;
    // Each new window takes next += 0x10, so the first handle CreateFor gives out is 0x10010.
    std::uintptr_t next = 0x10000;
    HWND focus = nullptr;
    HWND capture = nullptr;
    HWND active = nullptr;
    std::deque<MSG> queue;
    bool quit = false;
    int quitCode = 0;
    std::vector<Timer> timers;
    // Pre-incremented before use, so the first thread timer id is 0x7001.
    UINT_PTR nextTimerId = 0x7000;
    int dispatchDepth = 0;
    int modalDepth = 0;
    // stylus
    HWND pressed = nullptr;
    POINT downPt{0, 0};
    std::int64_t downTime = 0;
    bool holdArmed = false;
    HWND lastTapWnd = nullptr;
    POINT lastTapPt{0, 0};
    // Starts far in the past so the very first tap can never pair up as a double tap.
    std::int64_t lastTapTime = -1000000;
    // Set after a double tap so a third quick tap counts as a plain down, not another double.
    bool lastWasDouble = false;
    // window scroll bar being dragged
    HWND sbWnd = nullptr;
    int sbBar = SB_VERT;
    int sbGrabOffset = 0;
    bool sbThumb = false;
    // RunModalLoop takes these one at a time, oldest first, whenever a modal round finds nothing
    // else to do.
    std::vector<wm::ModalHook> hooks;
    // msgTime is the time of the last dispatched message; msgPt is the last stylus point in screen
    // coordinates, stamped on input messages.
    DWORD msgTime = 0;
    POINT msgPt{0, 0};
};

State& S() {
    // Built once and never freed; it registers the desktop record sized to the screen surface and
    // a rotate hook, so turning the screen resizes the desktop through SetScreenSize.
    static State* s = [] {
        auto* st = new State;
        auto d = std::make_unique<WndRec>();
        d->h = reinterpret_cast<HWND>(std::uintptr_t{0x100});
        d->cls = L"#desktop";
        d->style = WS_VISIBLE;
        Surface& surf = Screen::Instance().GetSurface();
        d->rect = CRect(0, 0, surf.Width(), surf.Height());
        st->desktop = d.get();
        st->live[d->h] = std::move(d);
        Screen::Instance().SetRotateHook([](int w, int h) { wm::SetScreenSize(w, h); });
        return st;
    }();
    return *s;
}

// Program clock rather than wall time, so tests with a manual clock control timers, double taps
// and holds.
std::int64_t Now() { return ProgramClock::MonotonicMs(); }

// Scales a 96-dpi size to the screen dpi, rounding half up: 13 at 144 dpi is (1872 + 48) / 96 =
// 20, and at 192 dpi (2496 + 48) / 96 = 26.
int Scale(int v) {
    int dpi = wm::ScreenDpi();
    return (v * dpi + 48) / 96;
}

// Walks parent links from r upward; a null ancestor never matches, so it returns false.
bool IsDescendantOrSelf(const WndRec* r, const WndRec* ancestor) {
    for (; r; r = r->parent)
        if (r == ancestor) return true;
    return false;
}

LRESULT Dispatch(WndRec* r, UINT msg, WPARAM wp, LPARAM lp) {
    // A dead record or one without a wrapper gets nothing and yields 0.
    if (!r || !r->alive || !r->wnd) return 0;
    State& s = S();
    ++s.dispatchDepth;
    LRESULT res = r->wnd->WindowProc(msg, wp, lp);
    --s.dispatchDepth;
    // Garbage is only collected at the outermost dispatch, never while a handler below might still
    // touch a destroyed record.
    if (s.dispatchDepth == 0) wm::CollectGarbage();
    return res;
}

// Visible windows in drawing order (pre-order: parent, then children bottom to top).
void Preorder(WndRec* r, std::vector<WndRec*>& out) {
    // Children are kept bottom to top, so this order is painter's order; a hidden window also
    // hides its whole subtree.
    for (WndRec* c : r->children) {
        if (!c->alive || !(c->style & WS_VISIBLE)) continue;
        out.push_back(c);
        Preorder(c, out);
    }
}

// clientArea is client-relative and is cut to the current client size; all pending invalidation
// stays one bounding rectangle, so (0,0,10,10) then (20,20,30,30) leaves (0,0,30,30).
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
void InvalidateScreenArea(const CRect& area, const WndRec* except = nullptr) {
    if (area.IsRectEmpty()) return;
    // What no window covers shows the desktop.
    Surface& surf = Screen::Instance().GetSurface();
    // area is in screen coordinates; the part on the screen is refilled with the desktop colour
    // before windows repaint over it.
    CRect bare = area & surf.Bounds();
    if (!bare.IsRectEmpty()) {
        surf.Fill(bare, Surface::FromColorRef(RGB(80, 80, 80)));
        surf.Touch();
    }
    std::vector<WndRec*> order;
    Preorder(S().desktop, order);
    for (WndRec* w : order) {
        // except and its subtree are skipped; SetWindowPos passes the moved window here and
        // invalidates it wholly itself.
        if (w == except || IsDescendantOrSelf(w, except)) continue;
        CRect wr = wm::VisibleWindowClip(w) & area;
        if (wr.IsRectEmpty()) continue;
        CRect cr = wm::ClientRectInScreen(w);
        CRect inter = wr & cr;
        if (!inter.IsRectEmpty()) {
            inter.OffsetRect(-cr.left, -cr.top);
            InvalidateClient(w, inter, true);
        }
        // Any part of the overlap outside the client area lies on the frame, so the frame is
        // marked for WM_NCPAINT.
        if (!(cr & wr).EqualRect(&wr)) w->ncDirty = true;
    }
}

void InvalidateWhole(WndRec* r, bool erase) {
    r->ncDirty = true;
    // A 1 << 20 square is cut down to the client area by InvalidateClient, so all of it is marked,
    // for r and every live descendant.
    InvalidateClient(r, CRect(0, 0, 1 << 20, 1 << 20), erase);
    for (WndRec* c : r->children)
        if (c->alive) InvalidateWhole(c, erase);
}

void SendSizeMove(WndRec* r, bool sized, bool moved) {
    // WM_SIZE carries the client size taken after the change.
    if (sized) {
        CRect c;
        ::GetClientRect(r->h, &c);
        Dispatch(r, WM_SIZE, SIZE_RESTORED, MAKELPARAM(c.Width(), c.Height()));
    }
    // The WM_SIZE handler may have destroyed the window; WM_MOVE carries the client origin in
    // parent coordinates, the window position plus the left and top insets.
    if (moved && r->alive) {
        CRect ins = wm::NonClientInsets(r);
        Dispatch(r, WM_MOVE, 0, MAKELPARAM(r->rect.left + ins.left, r->rect.top + ins.top));
    }
}

// Returns the deepest visible descendant whose visible area holds the point, or null when no child
// does, so a hit test from the desktop over bare screen gives null.
WndRec* HitTest(WndRec* r, POINT screenPt) {
    // topmost child first
    for (auto it = r->children.rbegin(); it != r->children.rend(); ++it) {
        WndRec* c = *it;
        if (!c->alive || !(c->style & WS_VISIBLE)) continue;
        if (!wm::VisibleWindowClip(c).PtInRect(screenPt)) continue;
        if (WndRec* deeper = HitTest(c, screenPt)) return deeper;
        return c;
    }
    return nullptr;
}

bool EnabledChain(const WndRec* r) {
    // Any disabled ancestor up to the desktop blocks input to r.
    for (; r && r != S().desktop; r = r->parent)
        if (r->style & WS_DISABLED) return false;
    return true;
}

void PostInput(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    // Input messages carry the last stylus point, unlike PostMessage, which posts (0,0).
    MSG m{h, msg, wp, lp, GetTickCount(), S().msgPt};
    S().queue.push_back(m);
}

// ---- window scroll bars ----
struct SbGeom {
    CRect bar, up, down, thumb;
    bool valid = false;
};

// Lays out one scroll bar in screen coordinates. Vertical example: track 100, range 0..99, page 10
// gives len = max(min(100,8), 100*10/100) = 10, span = 100 - 10 = 90, and nPos 45 puts the thumb
// 90*45/90 = 45 below the up arrow.
SbGeom ScrollBarGeometry(const WndRec* r, int bar) {
    SbGeom g;
    CRect wr = wm::WindowRectInScreen(r);
    CRect ins = wm::NonClientInsets(r);
    // The left inset holds only the border or edge width, because scroll bars add to the right and
    // bottom insets only.
    int border = wm::NonClientInsets(r).left;
    int caption = ((r->style & WS_CAPTION) == WS_CAPTION) ? GetSystemMetrics(SM_CYCAPTION) : 0;
    int sbw = GetSystemMetrics(SM_CXVSCROLL);
    int sbh = GetSystemMetrics(SM_CYHSCROLL);
    const SCROLLINFO& si = bar == SB_VERT ? r->vscroll : r->hscroll;
    if (bar == SB_VERT) {
        if (!(r->style & WS_VSCROLL)) return g;
        g.bar = CRect(wr.right - border - sbw, wr.top + border + caption, wr.right - border,
                      wr.bottom - border - ((r->style & WS_HSCROLL) ? sbh : 0));
        // On a short bar each arrow takes at most half of it, so the two arrows never overlap.
        int arrow = std::min(sbw, g.bar.Height() / 2);
        g.up = CRect(g.bar.left, g.bar.top, g.bar.right, g.bar.top + arrow);
        g.down = CRect(g.bar.left, g.bar.bottom - arrow, g.bar.right, g.bar.bottom);
        int track = g.down.top - g.up.bottom;
        int range = si.nMax - si.nMin + 1;
        int page = si.nPage ? static_cast<int>(si.nPage) : 0;
        // With no page size the thumb is a fixed 8 pixels, or the whole track when that is
        // shorter.
        int len = range > 0 && page > 0 ? std::max(std::min(track, 8), track * std::min(page, range) / range) : std::min(track, 8);
        // Kept at least 1 so the offset division cannot divide by zero when the page covers the
        // whole range.
        int span = std::max(1, range - std::max(page, 1));
        int pos = std::clamp(si.nPos - si.nMin, 0, span);
        int off = (track - len) * pos / span;
        g.thumb = CRect(g.bar.left, g.up.bottom + off, g.bar.right, g.up.bottom + off + len);
    } else {
        if (!(r->style & WS_HSCROLL)) return g;
        g.bar = CRect(wr.left + border, wr.bottom - border - sbh,
                      wr.right - border - ((r->style & WS_VSCROLL) ? sbw : 0), wr.bottom - border);
        int arrow = std::min(sbh, g.bar.Width() / 2);
        g.up = CRect(g.bar.left, g.bar.top, g.bar.left + arrow, g.bar.bottom);
        g.down = CRect(g.bar.right - arrow, g.bar.top, g.bar.right, g.bar.bottom);
        int track = g.down.left - g.up.right;
        int range = si.nMax - si.nMin + 1;
        int page = si.nPage ? static_cast<int>(si.nPage) : 0;
        int len = range > 0 && page > 0 ? std::max(std::min(track, 8), track * std::min(page, range) / range) : std::min(track, 8);
        int span = std::max(1, range - std::max(page, 1));
        int pos = std::clamp(si.nPos - si.nMin, 0, span);
        int off = (track - len) * pos / span;
        g.thumb = CRect(g.up.right + off, g.bar.top, g.up.right + off + len, g.bar.bottom);
    }
    (void)ins;
    // Invalid when the window lacks that bar's style (the early returns) or the bar has no area.
    g.valid = !g.bar.IsRectEmpty();
    return g;
}

// Inverse of the thumb placement, rounded to nearest: with the example above, a stylus 45 pixels
// into the free track gives nMin + (45*90 + 45) / 90 = nMin + 45.
int ThumbPosFromPoint(const WndRec* r, int bar, POINT pt, int grab) {
    SbGeom g = ScrollBarGeometry(r, bar);
    const SCROLLINFO& si = bar == SB_VERT ? r->vscroll : r->hscroll;
    int range = si.nMax - si.nMin + 1;
    int page = std::max(static_cast<int>(si.nPage), 1);
    int span = std::max(1, range - page);
    int track, len, at;
    if (bar == SB_VERT) {
        track = g.down.top - g.up.bottom;
        len = g.thumb.Height();
        at = pt.y - grab - g.up.bottom;
    } else {
        track = g.down.left - g.up.right;
        len = g.thumb.Width();
        at = pt.x - grab - g.up.right;
    }
    int free = std::max(1, track - len);
    at = std::clamp(at, 0, free);
    return si.nMin + (at * span + free / 2) / free;
}

// True when pt landed on one of r's scroll bars, which consumes the tap. A thumb press only
// records a drag for StylusMove and StylusUp; arrow and track presses post a single scroll message
// now, with no repeat.
bool ScrollBarHit(WndRec* r, POINT pt) {
    for (int bar : {SB_VERT, SB_HORZ}) {
        SbGeom g = ScrollBarGeometry(r, bar);
        if (!g.valid || !g.bar.PtInRect(pt)) continue;
        UINT msg = bar == SB_VERT ? WM_VSCROLL : WM_HSCROLL;
        State& s = S();
        if (g.thumb.PtInRect(pt)) {
            s.sbWnd = r->h;
            s.sbBar = bar;
            s.sbThumb = true;
            // Distance from the thumb's top (or left) edge, subtracted again by ThumbPosFromPoint
            // so the thumb keeps its place under the stylus.
            s.sbGrabOffset = bar == SB_VERT ? pt.y - g.thumb.top : pt.x - g.thumb.left;
            return true;
        }
        UINT code;
        if (g.up.PtInRect(pt))
            code = SB_LINEUP;
        else if (g.down.PtInRect(pt))
            code = SB_LINEDOWN;
        else if (bar == SB_VERT ? pt.y < g.thumb.top : pt.x < g.thumb.left)
            code = SB_PAGEUP;
        else
            code = SB_PAGEDOWN;
        s.sbWnd = r->h;
        s.sbBar = bar;
        s.sbThumb = false;
        PostInput(r->h, msg, MAKEWPARAM(code, 0), 0);
        return true;
    }
    return false;
}

}  // namespace

// ---------------------------------------------------------------------------
// classes

void RegisterWindowClass(const wchar_t* name, WndClassInfo info) {
    // Class names are uppercased before use as keys, so lookup ignores case; registering a name
    // again replaces the earlier entry.
    if (!name) return;
    std::wstring key(name);
    for (auto& ch : key) ch = static_cast<wchar_t>(towupper(ch));
    S().classes[key] = std::move(info);
}

const WndClassInfo* FindWindowClass(const wchar_t* name) {
    static bool builtins = false;
    // The built-in classes are registered on the first lookup, before any search.
    if (!builtins) {
        builtins = true;
        RegisterBuiltinClasses();
    }
    if (!name) return nullptr;
    std::wstring key(name);
    for (auto& ch : key) ch = static_cast<wchar_t>(towupper(ch));
    auto it = S().classes.find(key);
    return it == S().classes.end() ? nullptr : &it->second;
}

// ---------------------------------------------------------------------------
// lookup and geometry

namespace wm {

// Only live windows are found; a destroyed window whose record still waits in dead gives null
// here, and only LookupAny finds it.
WndRec* Lookup(HWND h) {
    if (!h) return nullptr;
    auto& live = S().live;
    auto it = live.find(h);
    return it == live.end() || !it->second->alive ? nullptr : it->second.get();
}

WndRec* LookupAny(HWND h) {
    if (WndRec* r = Lookup(h)) return r;
    for (auto& d : S().dead)
        if (d->h == h) return d.get();
    return nullptr;
}

WndRec* Desktop() { return S().desktop; }

// A client edge wins over a plain border, and a maximised window drops the plain border; the
// caption needs both caption bits. At 96 dpi a captioned client-edge window with a vertical bar
// gets insets (2, 26, 15, 2).
CRect NonClientInsets(const WndRec* r) {
    CRect ins(0, 0, 0, 0);
    if (!r || r == S().desktop) return ins;
    int b = 0;
    if (r->exStyle & WS_EX_CLIENTEDGE)
        b = GetSystemMetrics(SM_CXEDGE);
    else if ((r->style & (WS_BORDER | WS_DLGFRAME)) && !(r->style & WS_MAXIMIZE))
        b = GetSystemMetrics(SM_CXBORDER);
    ins = CRect(b, b, b, b);
    if ((r->style & WS_CAPTION) == WS_CAPTION) ins.top += GetSystemMetrics(SM_CYCAPTION);
    if (r->style & WS_VSCROLL) ins.right += GetSystemMetrics(SM_CXVSCROLL);
    if (r->style & WS_HSCROLL) ins.bottom += GetSystemMetrics(SM_CYHSCROLL);
    // Never more than the window itself.
    int w = r->rect.Width(), h = r->rect.Height();
    // Right and bottom are cut so the insets never exceed the window: a 10-pixel-wide window with
    // a 2-pixel edge and a 13-pixel bar gets right = 8.
    ins.right = std::max(0, std::min(ins.right, w - ins.left));
    ins.bottom = std::max(0, std::min(ins.bottom, h - ins.top));
    return ins;
}

CRect WindowRectInScreen(const WndRec* r) {
    if (!r) return CRect();
    // Top-level rectangles are already in screen coordinates; a child's rectangle is relative to
    // its parent's client origin.
    if (r == S().desktop || !r->parent) return r->rect;
    CRect pc = ClientRectInScreen(r->parent);
    CRect w = r->rect;
    w.OffsetRect(pc.left, pc.top);
    return w;
}

CRect ClientRectInScreen(const WndRec* r) {
    CRect w = WindowRectInScreen(r);
    CRect ins = NonClientInsets(r);
    CRect c(w.left + ins.left, w.top + ins.top, w.right - ins.right, w.bottom - ins.bottom);
    // A client area smaller than its insets collapses to zero size rather than turning inside out.
    if (c.right < c.left) c.right = c.left;
    if (c.bottom < c.top) c.bottom = c.top;
    return c;
}

CRect VisibleWindowClip(const WndRec* r) {
    if (!r) return CRect();
    CRect clip = WindowRectInScreen(r);
    for (const WndRec* p = r; p; p = p->parent) {
        // A hidden or dead window or ancestor makes the whole result empty; each ancestor clips to
        // its client area, the desktop to its full rectangle.
        if (!(p->style & WS_VISIBLE) || !p->alive) return CRect();
        if (p != r) clip &= (p == S().desktop ? p->rect : ClientRectInScreen(p));
    }
    clip &= S().desktop->rect;
    if (clip.IsRectEmpty()) return CRect();
    return clip;
}

CRect VisibleClientClip(const WndRec* r) {
    CRect c = VisibleWindowClip(r) & ClientRectInScreen(r);
    return c.IsRectEmpty() ? CRect() : c;
}

Surface& ScreenSurface() { return Screen::Instance().GetSurface(); }

CSize ScreenSize() { return S().desktop->rect.Size(); }

int ScreenDpi() { return Screen::Instance().Dpi(); }

// Handles are collected before any message goes out, because handlers may destroy windows;
// WM_SETTINGCHANGE goes to every top-level window only after all are resized and moved.
void SetScreenSize(int width, int height) {
    State& s = S();
    s.desktop->rect = CRect(0, 0, std::max(0, width), std::max(0, height));
    Surface& surf = Screen::Instance().GetSurface();
    surf.Fill(surf.Bounds(), Surface::FromColorRef(RGB(80, 80, 80)));
    surf.Touch();
    // Maximised top-level windows follow the screen.
    std::vector<HWND> tops;
    for (WndRec* c : s.desktop->children) tops.push_back(c->h);
    for (HWND h : tops) {
        WndRec* r = Lookup(h);
        if (!r) continue;
        if (r->style & WS_MAXIMIZE) {
            ::MoveWindow(h, 0, 0, width, height, TRUE);
        } else {
            // Kept on the screen; told of the turn by a size message as well,
            // as the handheld's full-screen dialogs were (the About box lays
            // itself out again from it).
            CRect wr = r->rect;
            // A window kept on screen: 100 wide at x = 200 on a 240-wide screen moves to x = 140;
            // one wider than the screen goes to 0.
            int x = std::clamp<int>(wr.left, 0, std::max(0, width - wr.Width()));
            int y = std::clamp<int>(wr.top, 0, std::max(0, height - wr.Height()));
            if (x != wr.left || y != wr.top) ::MoveWindow(h, x, y, wr.Width(), wr.Height(), TRUE);
            if (WndRec* still = Lookup(h)) SendSizeMove(still, true, false);
        }
    }
    for (HWND h : tops)
        if (WndRec* r = Lookup(h)) Dispatch(r, WM_SETTINGCHANGE, 0, 0);
    InvalidateWhole(s.desktop, true);
}

void RotateScreen() { Screen::Instance().Rotate(); }

int ModalDepth() { return S().modalDepth; }
int DispatchDepth() { return S().dispatchDepth; }
// Counts modal loops running, read through ModalDepth; RunModalLoop holds one for its lifetime.
ModalScope::ModalScope() { ++S().modalDepth; }
ModalScope::~ModalScope() { --S().modalDepth; }

}  // namespace wm

// ---------------------------------------------------------------------------
// creation and destruction

namespace wm {

// Fails when a WS_CHILD window has no live parent; an unknown class falls back to the plain class.
// Only top-level windows get an owner (a live parent handle), and only children keep the id.
HWND CreateFor(CWnd* obj, DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y, int cx,
               int cy, HWND parent, UINT id, LPVOID param) {
    State& s = S();
    const WndClassInfo* info = FindWindowClass(className ? className : kPlainWindowClass);
    if (!info) info = FindWindowClass(kPlainWindowClass);
    WndRec* parentRec = nullptr;
    if (style & WS_CHILD) {
        parentRec = Lookup(parent);
        if (!parentRec) return nullptr;
    } else {
        parentRec = s.desktop;
    }
    auto rec = std::make_unique<WndRec>();
    WndRec* r = rec.get();
    r->h = reinterpret_cast<HWND>(s.next += 0x10);
    r->cls = className ? className : kPlainWindowClass;
    r->proc = info && info->proc ? info->proc : ::DefWindowProc;
    r->parent = parentRec;
    r->owner = (style & WS_CHILD) ? nullptr : (Lookup(parent) ? parent : nullptr);
    r->style = style;
    r->exStyle = exStyle;
    r->id = (style & WS_CHILD) ? id : 0;
    r->text = windowName ? windowName : L"";
    r->rect = CRect(x, y, x + std::max(0, cx), y + std::max(0, cy));
    // With no caller object the record makes a wrapper from the class (or a plain CWnd) and owns
    // it; a caller's object is never owned.
    if (!obj) {
        obj = info && info->makeWrapper ? info->makeWrapper() : new CWnd;
        r->ownsWnd = true;
    }
    r->wnd = obj;
    WndAccess::SetHandle(obj, r->h);
    HWND h = r->h;
    s.live[h] = std::move(rec);
    // New windows go on top of their siblings; topmost ones stay above.
    auto& sib = parentRec->children;
    if (exStyle & WS_EX_TOPMOST) {
        sib.push_back(r);
    } else {
        // Steps back past the topmost siblings so a plain window lands just under them.
        auto pos = sib.end();
        while (pos != sib.begin() && ((*(pos - 1))->exStyle & WS_EX_TOPMOST)) --pos;
        sib.insert(pos, r);
    }

    CREATESTRUCT cs{param, nullptr, reinterpret_cast<HMENU>(static_cast<std::uintptr_t>(id)), parent, cy, cx, y, x,
                    static_cast<LONG>(style), r->text.c_str(), r->cls.c_str(), exStyle};
    LRESULT res = Dispatch(r, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs));
    // The WM_CREATE handler may itself destroy the window; a reply of -1 destroys it here, and
    // both cases return null.
    if (!Lookup(h)) return nullptr;
    if (res == -1) {
        ::DestroyWindow(h);
        return nullptr;
    }
    // Marked created before WM_SIZE and WM_MOVE go out, and invalidated only if it was created
    // visible.
    r->created = true;
    SendSizeMove(r, true, true);
    if (!Lookup(h)) return nullptr;
    if (r->style & WS_VISIBLE) InvalidateWhole(r, true);
    return h;
}

bool Attach(HWND h, CWnd* obj) {
    WndRec* r = Lookup(h);
    if (!r || !obj) return false;
    if (r->wnd == obj) return true;
    // An owned wrapper is queued for deletion at depth zero instead of being deleted now, because
    // it may be the object whose handler is running.
    if (r->ownsWnd && r->wnd) {
        WndAccess::SetHandle(r->wnd, nullptr);
        S().deadWrappers.push_back(r->wnd);
    } else if (r->wnd) {
        WndAccess::SetHandle(r->wnd, nullptr);
    }
    r->wnd = obj;
    r->ownsWnd = false;
    WndAccess::SetHandle(obj, h);
    if (S().dispatchDepth == 0) CollectGarbage();
    return true;
}

// Leaves the record with a fresh owned wrapper of its class, so a live window always has some
// wrapper to dispatch to.
void Detach(HWND h, CWnd* obj) {
    WndRec* r = Lookup(h);
    if (!r || r->wnd != obj) return;
    const WndClassInfo* info = FindWindowClass(r->cls.c_str());
    CWnd* w = info && info->makeWrapper ? info->makeWrapper() : new CWnd;
    r->wnd = w;
    r->ownsWnd = true;
    WndAccess::SetHandle(w, h);
}

void CollectGarbage() {
    State& s = S();
    // Nothing is freed while any dispatch is on the stack; each wrapper's handle is cleared before
    // it is deleted.
    if (s.dispatchDepth > 0) return;
    auto wrappers = std::move(s.deadWrappers);
    s.deadWrappers.clear();
    for (CWnd* w : wrappers) {
        WndAccess::SetHandle(w, nullptr);
        delete w;
    }
    s.dead.clear();
}

}  // namespace wm

HWND CreateWindowEx(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y, int cx, int cy,
                    HWND parent, HMENU menuOrId, HINSTANCE, LPVOID param) {
    // The HMENU argument carries the control id, as it does for child windows.
    return wm::CreateFor(nullptr, exStyle, className, windowName, style, x, y, cx, cy, parent,
                         static_cast<UINT>(reinterpret_cast<std::uintptr_t>(menuOrId)), param);
}

namespace {

// Order matters: owned top-level windows first, then WM_DESTROY to r, then children depth first,
// then timers and state handles cleared, WM_NCDESTROY, unlinking and the move to the dead list.
void DestroyTree(WndRec* r) {
    State& s = S();
    HWND h = r->h;
    r->destroying = true;
    // Owned top-level windows go first.
    std::vector<HWND> owned;
    for (WndRec* c : s.desktop->children)
        if (c->owner == h && c->alive && !c->destroying) owned.push_back(c->h);
    for (HWND o : owned)
        if (WndRec* orr = wm::Lookup(o)) DestroyTree(orr);
    Dispatch(r, WM_DESTROY, 0, 0);
    std::vector<HWND> kids;
    for (WndRec* c : r->children) kids.push_back(c->h);
    // The destroying check stops a second teardown when a WM_DESTROY handler has already destroyed
    // a child.
    for (HWND k : kids)
        if (WndRec* kr = wm::Lookup(k); kr && !kr->destroying) DestroyTree(kr);
    s.timers.erase(std::remove_if(s.timers.begin(), s.timers.end(), [h](const Timer& t) { return t.h == h; }),
                   s.timers.end());
    if (s.focus == h) s.focus = nullptr;
    if (s.capture == h) s.capture = nullptr;
    if (s.active == h) s.active = nullptr;
    if (s.pressed == h) {
        s.pressed = nullptr;
        s.holdArmed = false;
    }
    if (s.sbWnd == h) s.sbWnd = nullptr;
    Dispatch(r, WM_NCDESTROY, 0, 0);
    // Unlink.
    if (r->parent) {
        auto& sib = r->parent->children;
        sib.erase(std::remove(sib.begin(), sib.end(), r), sib.end());
    }
    r->alive = false;
    if (r->wnd) {
        // An owned wrapper waits for collection; a caller's wrapper loses its handle only if it
        // still points at this window, since it may have been attached elsewhere.
        if (r->ownsWnd)
            s.deadWrappers.push_back(r->wnd);
        else if (r->wnd->m_hWnd == h)
            WndAccess::SetHandle(r->wnd, nullptr);
    }
    auto it = s.live.find(h);
    if (it != s.live.end()) {
        s.dead.push_back(std::move(it->second));
        s.live.erase(it);
    }
}

}  // namespace

// The raised depth keeps destroyed records alive until DestroyTree finishes; the screen area the
// window covered is invalidated afterwards, and activation passes to a live owner.
BOOL DestroyWindow(HWND h) {
    WndRec* r = wm::Lookup(h);
    if (!r || r == S().desktop || r->destroying) return FALSE;
    State& s = S();
    CRect area = wm::VisibleWindowClip(r);
    HWND parent = r->parent ? r->parent->h : nullptr;
    bool wasActive = s.active == h;
    HWND owner = r->owner;
    ++s.dispatchDepth;
    DestroyTree(r);
    --s.dispatchDepth;
    InvalidateScreenArea(area);
    if (wasActive && owner && wm::Lookup(owner)) s.active = owner;
    (void)parent;
    if (s.dispatchDepth == 0) wm::CollectGarbage();
    return TRUE;
}

BOOL IsWindow(HWND h) { return wm::Lookup(h) != nullptr; }

BOOL IsWindowVisible(HWND h) {
    // Every ancestor up to and including the desktop must have WS_VISIBLE.
    for (WndRec* r = wm::Lookup(h); r; r = r->parent)
        if (!(r->style & WS_VISIBLE)) return FALSE;
    return wm::Lookup(h) != nullptr;
}

BOOL IsWindowEnabled(HWND h) {
    WndRec* r = wm::Lookup(h);
    return r && !(r->style & WS_DISABLED);
}

// Returns whether the window was disabled before the call, or FALSE for a dead handle.
BOOL EnableWindow(HWND h, BOOL enable) {
    WndRec* r = wm::Lookup(h);
    if (!r) return FALSE;
    BOOL wasDisabled = (r->style & WS_DISABLED) != 0;
    // Asking for the state it already has changes nothing and sends no WM_ENABLE.
    if (wasDisabled == !enable) return wasDisabled;
    if (enable)
        r->style &= ~WS_DISABLED;
    else
        r->style |= WS_DISABLED;
    // Disabling moves focus away when it sits in this window or any descendant, and ends this
    // window's capture.
    if (!enable) {
        State& s = S();
        for (WndRec* f = wm::Lookup(s.focus); f; f = f->parent)
            if (f == r) {
                ::SetFocus(nullptr);
                break;
            }
        if (s.capture == h) ::ReleaseCapture();
    }
    Dispatch(r, WM_ENABLE, enable ? 1 : 0, 0);
    if (wm::Lookup(h)) InvalidateWhole(r, true);
    return wasDisabled;
}

BOOL ShowWindow(HWND h, int cmd) {
    WndRec* r = wm::Lookup(h);
    if (!r) return FALSE;
    BOOL was = (r->style & WS_VISIBLE) != 0;
    if (cmd == SW_HIDE) {
        if (!was) return FALSE;
        CRect area = wm::VisibleWindowClip(r);
        // WM_SHOWWINDOW goes out while the window is still visible; activation then falls to the
        // owner.
        Dispatch(r, WM_SHOWWINDOW, FALSE, 0);
        if (!wm::Lookup(h)) return was;
        r->style &= ~WS_VISIBLE;
        InvalidateScreenArea(area);
        State& s = S();
        if (s.active == h) s.active = r->owner;
        return was;
    }
    // Only top-level windows maximise: WS_MAXIMIZE is set and the window is sized to the screen,
    // and SetScreenSize keeps it that way later.
    if (cmd == SW_SHOWMAXIMIZED && !(r->style & WS_CHILD)) {
        r->style |= WS_MAXIMIZE;
        CSize sz = wm::ScreenSize();
        ::SetWindowPos(h, nullptr, 0, 0, sz.cx, sz.cy, SWP_NOZORDER | SWP_NOACTIVATE);
        if (!wm::Lookup(h)) return was;
    }
    if (!was) {
        Dispatch(r, WM_SHOWWINDOW, TRUE, 0);
        if (!wm::Lookup(h)) return was;
        r->style |= WS_VISIBLE;
        InvalidateWhole(r, true);
    }
    // Any show command other than SW_SHOWNA or SW_SHOWNOACTIVATE activates a top-level window,
    // even one that was already visible.
    if (!(r->style & WS_CHILD) && cmd != SW_SHOWNA && cmd != SW_SHOWNOACTIVATE) S().active = h;
    return was;
}

BOOL SetWindowPos(HWND h, HWND insertAfter, int x, int y, int cx, int cy, UINT flags) {
    WndRec* r = wm::Lookup(h);
    if (!r || r == S().desktop) return FALSE;
    // The old visible area and client size are taken first, so the uncovered screen can be redrawn
    // and a client-only size change detected.
    CRect oldArea = wm::VisibleWindowClip(r);
    CRect oldRect = r->rect;
    CRect oldClient;
    ::GetClientRect(h, &oldClient);
    CRect nr = r->rect;
    // SWP_NOMOVE keeps left and top; with SWP_NOSIZE clear, cx 50 then sets the width to 50 from
    // the kept left.
    if (!(flags & SWP_NOMOVE)) nr.MoveToXY(x, y);
    if (!(flags & SWP_NOSIZE)) {
        nr.right = nr.left + std::max(0, cx);
        nr.bottom = nr.top + std::max(0, cy);
    }
    r->rect = nr;
    if (!(flags & SWP_NOZORDER) && r->parent) {
        auto& sib = r->parent->children;
        sib.erase(std::remove(sib.begin(), sib.end(), r), sib.end());
        if (insertAfter == HWND_TOPMOST) r->exStyle |= WS_EX_TOPMOST;
        if (insertAfter == HWND_NOTOPMOST) r->exStyle &= ~WS_EX_TOPMOST;
        if (insertAfter == HWND_BOTTOM) {
            sib.insert(sib.begin(), r);
        } else if (insertAfter == HWND_TOP || insertAfter == HWND_TOPMOST || insertAfter == HWND_NOTOPMOST) {
            auto pos = sib.end();
            // A non-topmost window stops below the topmost block; a topmost one goes to the very
            // top.
            if (!(r->exStyle & WS_EX_TOPMOST))
                while (pos != sib.begin() && ((*(pos - 1))->exStyle & WS_EX_TOPMOST)) --pos;
            sib.insert(pos, r);
        } else {
            // An unknown or foreign insertAfter leaves the iterator at the end, which puts the
            // window on top.
            WndRec* after = wm::Lookup(insertAfter);
            auto it = after ? std::find(sib.begin(), sib.end(), after) : sib.end();
            // "after" in z-order terms means below it.
            sib.insert(it == sib.end() ? sib.end() : it, r);
        }
    }
    bool moved = nr.TopLeft() != oldRect.TopLeft();
    bool sized = nr.Size() != oldRect.Size();
    CRect newClient;
    ::GetClientRect(h, &newClient);
    bool clientChanged = newClient.Size() != oldClient.Size();
    // Repainting happens only for a visible window without SWP_NOREDRAW when it moved, resized,
    // was restacked or had its frame changed.
    if ((r->style & WS_VISIBLE) && !(flags & SWP_NOREDRAW) && (moved || sized || !(flags & SWP_NOZORDER) ||
                                                               (flags & SWP_FRAMECHANGED))) {
        InvalidateScreenArea(oldArea, r);
        InvalidateWhole(r, true);
    }
    if (flags & SWP_FRAMECHANGED) r->ncDirty = true;
    // WM_SIZE also goes out when only the client size changed, such as after a frame change with
    // the same outer size.
    SendSizeMove(r, sized || clientChanged, moved);
    if (!wm::Lookup(h)) return TRUE;
    if (flags & SWP_SHOWWINDOW) ::ShowWindow(h, (flags & SWP_NOACTIVATE) ? SW_SHOWNA : SW_SHOW);
    if (flags & SWP_HIDEWINDOW) ::ShowWindow(h, SW_HIDE);
    return TRUE;
}

BOOL MoveWindow(HWND h, int x, int y, int cx, int cy, BOOL repaint) {
    return SetWindowPos(h, nullptr, x, y, cx, cy, SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW));
}

BOOL GetWindowRect(HWND h, LPRECT r) {
    WndRec* w = wm::Lookup(h);
    if (!w || !r) return FALSE;
    *r = wm::WindowRectInScreen(w);
    return TRUE;
}

BOOL GetClientRect(HWND h, LPRECT r) {
    WndRec* w = wm::Lookup(h);
    if (!w || !r) return FALSE;
    CRect c = wm::ClientRectInScreen(w);
    *r = CRect(0, 0, c.Width(), c.Height());
    return TRUE;
}

BOOL ClientToScreen(HWND h, LPPOINT p) {
    WndRec* w = wm::Lookup(h);
    if (!w || !p) return FALSE;
    CRect c = wm::ClientRectInScreen(w);
    p->x += c.left;
    p->y += c.top;
    return TRUE;
}

BOOL ScreenToClient(HWND h, LPPOINT p) {
    WndRec* w = wm::Lookup(h);
    if (!w || !p) return FALSE;
    CRect c = wm::ClientRectInScreen(w);
    p->x -= c.left;
    p->y -= c.top;
    return TRUE;
}

int MapWindowPoints(HWND from, HWND to, LPPOINT pts, UINT count) {
    // A null handle stands for the screen; the result packs the applied x and y offsets into one
    // value.
    CPoint a(0, 0), b(0, 0);
    if (from) ::ClientToScreen(from, &a);
    if (to) ::ClientToScreen(to, &b);
    for (UINT i = 0; i < count; ++i) {
        pts[i].x += a.x - b.x;
        pts[i].y += a.y - b.y;
    }
    return MAKELONG(static_cast<WORD>(a.x - b.x), static_cast<WORD>(a.y - b.y));
}

HWND GetParent(HWND h) {
    WndRec* r = wm::Lookup(h);
    if (!r) return nullptr;
    // A child's parent, or a top-level window's owner.
    if (r->style & WS_CHILD) return r->parent ? r->parent->h : nullptr;
    return r->owner;
}

HWND SetParent(HWND child, HWND newParent) {
    WndRec* r = wm::Lookup(child);
    WndRec* p = newParent ? wm::Lookup(newParent) : S().desktop;
    // Refuses a new parent inside the child's own subtree; a null newParent means the desktop. The
    // window goes on top of its new siblings and its styles are left alone.
    if (!r || !p || IsDescendantOrSelf(p, r)) return nullptr;
    HWND old = r->parent ? r->parent->h : nullptr;
    CRect area = wm::VisibleWindowClip(r);
    auto& sib = r->parent->children;
    sib.erase(std::remove(sib.begin(), sib.end(), r), sib.end());
    r->parent = p;
    p->children.push_back(r);
    InvalidateScreenArea(area);
    if (r->style & WS_VISIBLE) InvalidateWhole(r, true);
    return old;
}

HWND GetWindow(HWND h, UINT cmd) {
    WndRec* r = wm::Lookup(h);
    if (!r) return nullptr;
    // The topmost child, taken from the back of the list.
    if (cmd == GW_CHILD) return r->children.empty() ? nullptr : r->children.back()->h;  // top of the z-order
    if (cmd == GW_OWNER) return r->owner;
    if (!r->parent) return nullptr;
    auto& sib = r->parent->children;
    // Z-order from the top: back of the vector first.
    auto it = std::find(sib.begin(), sib.end(), r);
    switch (cmd) {
    case GW_HWNDFIRST: return sib.back()->h;
    case GW_HWNDLAST: return sib.front()->h;
    case GW_HWNDNEXT: return it == sib.begin() ? nullptr : (*(it - 1))->h;
    case GW_HWNDPREV: return (it + 1) == sib.end() ? nullptr : (*(it + 1))->h;
    }
    return nullptr;
}

HWND GetDesktopWindow() { return S().desktop->h; }

// Only direct children are searched.
HWND GetDlgItem(HWND dlg, int id) {
    WndRec* r = wm::Lookup(dlg);
    if (!r) return nullptr;
    // The first created child with the id (several children may share one).
    for (WndRec* c : r->children)
        if (c->alive && static_cast<int>(c->id) == id) return c->h;
    return nullptr;
}

int GetDlgCtrlID(HWND h) {
    WndRec* r = wm::Lookup(h);
    return r ? static_cast<int>(r->id) : 0;
}

BOOL IsChild(HWND parent, HWND h) {
    WndRec* p = wm::Lookup(parent);
    WndRec* r = wm::Lookup(h);
    // Follows parent links only while they pass through WS_CHILD windows, so owned popups never
    // count as children.
    if (!p || !r || p == r) return FALSE;
    for (WndRec* x = r; x && (x->style & WS_CHILD); x = x->parent)
        if (x->parent == p) return TRUE;
    return FALSE;
}

LONG GetWindowLong(HWND h, int index) {
    WndRec* r = wm::Lookup(h);
    if (!r) return 0;
    switch (index) {
    case GWL_STYLE: return static_cast<LONG>(r->style);
    case GWL_EXSTYLE: return static_cast<LONG>(r->exStyle);
    case GWL_ID: return static_cast<LONG>(r->id);
    }
    return 0;
}

LONG SetWindowLong(HWND h, int index, LONG value) {
    WndRec* r = wm::Lookup(h);
    if (!r) return 0;
    LONG old = GetWindowLong(h, index);
    switch (index) {
    case GWL_STYLE: {
        // WS_VISIBLE cannot be changed here; it keeps its old value and only ShowWindow changes
        // it.
        DWORD vis = r->style & WS_VISIBLE;
        r->style = (static_cast<DWORD>(value) & ~WS_VISIBLE) | vis;
        r->ncDirty = true;
        break;
    }
    case GWL_EXSTYLE: r->exStyle = static_cast<DWORD>(value); break;
    case GWL_ID: r->id = static_cast<UINT>(value); break;
    }
    return old;
}

int GetWindowText(HWND h, LPWSTR buf, int max) {
    // Text goes through messages so a window class can answer with its own text handling.
    return static_cast<int>(SendMessage(h, WM_GETTEXT, static_cast<WPARAM>(max), reinterpret_cast<LPARAM>(buf)));
}

int GetWindowTextLength(HWND h) { return static_cast<int>(SendMessage(h, WM_GETTEXTLENGTH, 0, 0)); }

BOOL SetWindowText(HWND h, LPCWSTR text) {
    if (!wm::Lookup(h)) return FALSE;
    return static_cast<BOOL>(SendMessage(h, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text ? text : L"")));
}

// ---------------------------------------------------------------------------
// focus and capture

HWND SetFocus(HWND h) {
    State& s = S();
    WndRec* r = h ? wm::Lookup(h) : nullptr;
    if (h && !r) return nullptr;
    HWND old = s.focus;
    if (old == h) return old;
    // Focus moves before WM_KILLFOCUS goes out, so the losing window already sees itself
    // unfocused.
    s.focus = h;
    if (WndRec* o = wm::Lookup(old)) Dispatch(o, WM_KILLFOCUS, reinterpret_cast<WPARAM>(h), 0);
    if (s.focus != h) return old;  // the kill-focus handler moved it
    if (r && wm::Lookup(h)) {
        // Setting focus also activates the focused window's top-level ancestor.
        WndRec* top = r;
        while (top->parent && top->parent != s.desktop) top = top->parent;
        s.active = top->h;
        Dispatch(r, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
    }
    // The old handle is returned only if that window still exists.
    return wm::Lookup(old) ? old : nullptr;
}

HWND GetFocus() { return wm::Lookup(S().focus) ? S().focus : nullptr; }

HWND SetCapture(HWND h) {
    State& s = S();
    if (!wm::Lookup(h)) return nullptr;
    HWND old = s.capture;
    s.capture = h;
    // Only the window losing capture to another is told; setting the same window again sends
    // nothing.
    if (old && old != h)
        if (WndRec* o = wm::Lookup(old)) Dispatch(o, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(h));
    return old;
}

BOOL ReleaseCapture() {
    State& s = S();
    HWND old = s.capture;
    s.capture = nullptr;
    if (WndRec* o = wm::Lookup(old)) Dispatch(o, WM_CAPTURECHANGED, 0, 0);
    return TRUE;
}

HWND GetCapture() { return wm::Lookup(S().capture) ? S().capture : nullptr; }

HWND GetActiveWindow() { return wm::Lookup(S().active) ? S().active : nullptr; }

HWND SetActiveWindow(HWND h) {
    HWND old = GetActiveWindow();
    if (wm::Lookup(h)) S().active = h;
    return old;
}

HWND WindowFromPoint(POINT screenPt) {
    WndRec* r = HitTest(S().desktop, screenPt);
    return r ? r->h : nullptr;
}

// Hidden children also match, since only liveness is checked; a point inside the client area but
// on no child gives the parent itself.
HWND ChildWindowFromPoint(HWND parent, POINT clientPt) {
    WndRec* p = wm::Lookup(parent);
    if (!p) return nullptr;
    POINT sp = clientPt;
    ::ClientToScreen(parent, &sp);
    for (auto it = p->children.rbegin(); it != p->children.rend(); ++it) {
        WndRec* c = *it;
        if (c->alive && wm::WindowRectInScreen(c).PtInRect(sp)) return c->h;
    }
    CRect c;
    ::GetClientRect(parent, &c);
    return c.PtInRect(clientPt) ? parent : nullptr;
}

BOOL BringWindowToTop(HWND h) { return SetWindowPos(h, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE); }

// ---------------------------------------------------------------------------
// invalidation and paint

BOOL InvalidateRect(HWND h, const RECT* r, BOOL erase) {
    WndRec* w = wm::Lookup(h);
    if (!w) return FALSE;
    // A null rectangle invalidates the whole client area.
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
    // Clears only when the rectangle covers all that is pending: with (0,0,50,50) pending,
    // validating (0,0,60,60) clears it and (0,0,25,50) leaves it.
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
    // The frame is painted before the client; either step may destroy the window, which ends the
    // work.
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
        // The pending rectangle goes to screen coordinates and is cut to the visible client,
        // giving the screen area this paint covered.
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
    // Windows after r in drawing order that overlap the painted area are invalidated again so they
    // end up drawn over it.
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

// Returns the first window in drawing order with pending frame or client painting, including
// within itself unless it is the desktop; windows with nothing visible have their marks dropped.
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

}  // namespace

BOOL UpdateWindow(HWND h) {
    WndRec* r = wm::Lookup(h);
    if (!r) return FALSE;
    // The round limit stops a window that keeps invalidating itself from holding the caller for
    // ever.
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
        // With RDW_ALLCHILDREN the whole window and its subtree are invalidated and the rectangle
        // is not used.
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
    // Child rectangles shift by dx, dy; the client area is redrawn in full rather than copied, and
    // the update rectangle reported is the whole client.
    if (flags & SW_SCROLLCHILDREN)
        for (WndRec* c : w->children) c->rect.OffsetRect(dx, dy);
    // The layer redraws the whole client area rather than moving pixels.
    InvalidateWhole(w, (flags & SW_ERASE) != 0 || true);
    if (update) ::GetClientRect(h, update);
    return COMPLEXREGION;
}

namespace wm {

void PaintAll() {
    // Paints one window per round until nothing is dirty, with a round limit in case painting
    // keeps making more.
    for (int i = 0; i < 100000; ++i) {
        WndRec* d = FirstDirty(S().desktop);
        if (!d) return;
        PaintOne(d);
    }
}

}  // namespace wm

// ---------------------------------------------------------------------------
// messages

LRESULT SendMessage(HWND h, UINT msg, WPARAM wp, LPARAM lp) { return Dispatch(wm::Lookup(h), msg, wp, lp); }

BOOL PostMessage(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    // A dead target is refused; a null-window WM_QUIT sets the quit flag instead of entering the
    // queue.
    if (h && !wm::Lookup(h)) return FALSE;
    if (!h && msg == WM_QUIT) {
        PostQuitMessage(static_cast<int>(wp));
        return TRUE;
    }
    MSG m{h, msg, wp, lp, GetTickCount(), POINT{0, 0}};
    S().queue.push_back(m);
    return TRUE;
}

void PostQuitMessage(int exitCode) {
    // The flag takes effect only once the queue is empty, so messages posted before it are still
    // delivered.
    S().quit = true;
    S().quitCode = exitCode;
}

LRESULT CallWindowProc(WNDPROC proc, HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    return proc ? proc(h, msg, wp, lp) : 0;
}

namespace {

// Takes the next ready message: posted ones first, then a due timer.
bool NextMessage(MSG* out, bool remove) {
    // Posted messages come before timers, and timers fire in the order they were added. Peeking
    // leaves a timer's due time alone; removal reschedules from now, so interval 100, due 1000,
    // taken at 1250 is next due at 1350 and missed ticks never pile up.
    State& s = S();
    if (!s.queue.empty()) {
        *out = s.queue.front();
        if (remove) s.queue.pop_front();
        return true;
    }
    std::int64_t now = Now();
    for (Timer& t : s.timers) {
        if (t.due > now) continue;
        *out = MSG{t.h, WM_TIMER, t.id, reinterpret_cast<LPARAM>(t.proc), static_cast<DWORD>(now), POINT{0, 0}};
        if (remove) t.due = now + std::max<UINT>(t.interval, 1);
        return true;
    }
    return false;
}

void CheckGestures() {
    State& s = S();
    if (!s.holdArmed) return;
    // Fires once when the stylus has stayed down and near for kHoldMs; wParam carries the control
    // id.
    if (Now() - s.downTime < wm::kHoldMs) return;
    s.holdArmed = false;
    WndRec* r = wm::Lookup(s.pressed);
    if (!r) return;
    HWND target = r->h;
    HWND parent = (r->style & WS_CHILD) && r->parent ? r->parent->h : nullptr;
    NMRGINFO info{};
    info.hdr.hwndFrom = target;
    info.hdr.idFrom = r->id;
    info.hdr.code = GN_CONTEXTMENU;
    info.ptAction = s.downPt;
    // A child's notification goes to its parent; a top-level window notifies itself.
    if (parent)
        SendMessage(parent, WM_NOTIFY, r->id, reinterpret_cast<LPARAM>(&info));
    else
        SendMessage(target, WM_NOTIFY, r->id, reinterpret_cast<LPARAM>(&info));
}

// Offers the message to the target and its WS_CHILD ancestors up to the first top-level window; a
// handler returning true, or the target dying, stops the message from being dispatched.
bool WalkPreTranslate(MSG* m) {
    for (WndRec* r = wm::Lookup(m->hwnd); r && r != S().desktop; r = r->parent) {
        if (!r->wnd) break;
        if (r->wnd->PreTranslateMessage(m)) return true;
        if (!wm::Lookup(m->hwnd)) return true;
        if (!(r->style & WS_CHILD)) break;
    }
    return false;
}

}  // namespace

BOOL PeekMessage(LPMSG msg, HWND, UINT, UINT, UINT remove) {
    MSG m;
    if (!NextMessage(&m, remove == PM_REMOVE)) {
        // WM_QUIT is made up only when no message or due timer is left, and the quit flag stays
        // set.
        if (S().quit && S().queue.empty()) {
            if (msg) *msg = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(S().quitCode), 0, GetTickCount(), POINT{0, 0}};
            return TRUE;
        }
        return FALSE;
    }
    if (msg) *msg = m;
    return TRUE;
}

BOOL GetMessage(LPMSG msg, HWND, UINT, UINT) {
    State& s = S();
    for (;;) {
        MSG m;
        // Waits for a message: each idle round polls input, checks tap-and-hold, paints and
        // presents, and returns FALSE with WM_QUIT once quit is requested.
        if (NextMessage(&m, true)) {
            if (msg) *msg = m;
            return TRUE;
        }
        wm::PollInput();
        CheckGestures();
        if (!s.queue.empty()) continue;
        wm::PaintAll();
        wm::Present();
        if (s.quit) {
            if (msg) *msg = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(s.quitCode), 0, GetTickCount(), POINT{0, 0}};
            return FALSE;
        }
        std::int64_t wait = wm::NextDueIn();
        if (ProgramClock::IsManual()) {
            // With a manual clock time jumps to the next due timer or hold, at least 1 ms; with
            // nothing pending at all the loop ends.
            if (wait < 0) return FALSE;  // nothing can ever arrive
            ProgramClock::Advance(std::max<std::int64_t>(wait, 1));
        } else {
            // Real clock: sleeps until the next due event but between 1 and 10 ms, so a wait of 3
            // sleeps 3 ms and no pending event sleeps 10 ms.
            std::this_thread::sleep_for(std::chrono::milliseconds(std::clamp<std::int64_t>(wait < 0 ? 10 : wait, 1, 10)));
        }
    }
}

BOOL TranslateMessage(const MSG*) { return FALSE; }

LRESULT DispatchMessage(const MSG* m) {
    if (!m) return 0;
    State& s = S();
    s.msgTime = m->time;
    // A timer with a callback calls it with the tick count instead of dispatching to a window, and
    // is dropped when its window is gone.
    if (m->message == WM_TIMER && m->lParam) {
        auto proc = reinterpret_cast<TIMERPROC>(m->lParam);
        if (!m->hwnd || wm::Lookup(m->hwnd)) proc(m->hwnd, WM_TIMER, m->wParam, GetTickCount());
        return 0;
    }
    if (!m->hwnd) return 0;
    return Dispatch(wm::Lookup(m->hwnd), m->message, m->wParam, m->lParam);
}

namespace wm {

// One round: backend input, then queued messages and those they post (bounded), then painting and
// presenting if anything is dirty; returns whether anything happened.
bool PumpOnce() {
    State& s = S();
    bool did = PollInput();
    CheckGestures();
    // Messages queued now, and what they queue in turn, up to a bound so a
    // message that re-posts itself cannot starve the rest.
    for (int n = 0; n < 10000; ++n) {
        MSG m;
        if (!NextMessage(&m, true)) break;
        did = true;
        // A message for a window destroyed since it was posted is dropped.
        if (m.hwnd && !Lookup(m.hwnd)) continue;  // its window is gone
        if (!WalkPreTranslate(&m)) DispatchMessage(&m);
        CheckGestures();
    }
    bool dirty = FirstDirty(s.desktop) != nullptr;
    if (dirty) {
        PaintAll();
        Present();
        did = true;
    }
    return did;
}

void PumpUntilIdle(int maxRounds) {
    for (int i = 0; i < maxRounds; ++i) {
        // Stops early on quit, or once a round finds nothing to do.
        if (QuitRequested()) return;
        if (!PumpOnce()) return;
    }
}

// Quit counts only after the queue has drained.
bool QuitRequested() { return S().quit && S().queue.empty(); }
int QuitCode() { return S().quitCode; }
void ClearQuit() {
    S().quit = false;
    S().quitCode = 0;
}

// Milliseconds until the next timer or hold, 0 when one is overdue, or -1 when nothing is pending.
std::int64_t NextDueIn() {
    State& s = S();
    std::int64_t now = Now();
    std::int64_t best = -1;
    for (const Timer& t : s.timers) {
        std::int64_t d = std::max<std::int64_t>(0, t.due - now);
        if (best < 0 || d < best) best = d;
    }
    if (s.holdArmed) {
        std::int64_t d = std::max<std::int64_t>(0, s.downTime + kHoldMs - now);
        if (best < 0 || d < best) best = d;
    }
    return best;
}

}  // namespace wm

// ---------------------------------------------------------------------------
// timers

UINT_PTR SetTimer(HWND h, UINT_PTR id, UINT elapse, TIMERPROC proc) {
    State& s = S();
    // A dead window gets 0; a thread timer always gets a fresh id, whatever id was passed.
    if (h && !wm::Lookup(h)) return 0;
    if (!h) id = ++s.nextTimerId;
    std::int64_t due = Now() + std::max<UINT>(elapse, 1);
    // Setting a timer again with the same window and id restarts it with the new interval and
    // callback instead of adding another.
    for (Timer& t : s.timers)
        if (t.h == h && t.id == id) {
            t.interval = elapse;
            t.due = due;
            t.proc = proc;
            // An id of 0 on a window timer still reports 1, so callers read success as nonzero.
            return id ? id : 1;
        }
    s.timers.push_back(Timer{h, id, elapse, due, proc});
    return id ? id : 1;
}

// Needs the same window and id that SetTimer used; for a thread timer that is the id SetTimer
// returned.
BOOL KillTimer(HWND h, UINT_PTR id) {
    State& s = S();
    auto it = std::find_if(s.timers.begin(), s.timers.end(), [&](const Timer& t) { return t.h == h && t.id == id; });
    if (it == s.timers.end()) return FALSE;
    s.timers.erase(it);
    return TRUE;
}

// ---------------------------------------------------------------------------
// scroll bars

namespace {

// Keeps nMax at or above nMin, the page within the range and the positions within [nMin, nMax -
// nPage + 1]: range 0..99 with page 10 allows positions 0..90.
void NormalizeScroll(SCROLLINFO& si) {
    if (si.nMax < si.nMin) si.nMax = si.nMin;
    int range = si.nMax - si.nMin + 1;
    if (static_cast<int>(si.nPage) > range) si.nPage = static_cast<UINT>(range);
    int maxPos = si.nMax - std::max(static_cast<int>(si.nPage) - 1, 0);
    si.nPos = std::clamp(si.nPos, si.nMin, std::max(si.nMin, maxPos));
    si.nTrackPos = std::clamp(si.nTrackPos, si.nMin, std::max(si.nMin, maxPos));
}

}  // namespace

int SetScrollInfo(HWND h, int bar, const SCROLLINFO* in, BOOL redraw) {
    WndRec* r = wm::Lookup(h);
    if (!r || !in || (bar != SB_VERT && bar != SB_HORZ)) return 0;
    SCROLLINFO& si = bar == SB_VERT ? r->vscroll : r->hscroll;
    if (in->fMask & SIF_RANGE) {
        si.nMin = in->nMin;
        si.nMax = in->nMax;
    }
    if (in->fMask & SIF_PAGE) si.nPage = in->nPage;
    if (in->fMask & SIF_POS) si.nPos = in->nPos;
    NormalizeScroll(si);
    // The bar's visibility follows the range and page unless SIF_DISABLENOSCROLL is given; range
    // 0..99 with page 100 hides it, while page 0 with nMax above nMin shows it.
    if (in->fMask & (SIF_RANGE | SIF_PAGE)) {
        // The bar shows while there is something to scroll.
        int range = si.nMax - si.nMin + 1;
        bool needed = (si.nMax > si.nMin) && (si.nPage == 0 || static_cast<int>(si.nPage) < range);
        DWORD bit = bar == SB_VERT ? WS_VSCROLL : WS_HSCROLL;
        bool has = (r->style & bit) != 0;
        if (!(in->fMask & SIF_DISABLENOSCROLL) && needed != has) {
            CRect before;
            ::GetClientRect(h, &before);
            if (needed)
                r->style |= bit;
            else
                r->style &= ~bit;
            InvalidateWhole(r, true);
            CRect after;
            ::GetClientRect(h, &after);
            // Showing or hiding a bar changes the client size, so the window gets WM_SIZE, which
            // may destroy it.
            if (before.Size() != after.Size())
                Dispatch(r, WM_SIZE, SIZE_RESTORED, MAKELPARAM(after.Width(), after.Height()));
            if (!wm::Lookup(h)) return 0;
        }
    }
    if (redraw) r->ncDirty = true;
    return si.nPos;
}

BOOL GetScrollInfo(HWND h, int bar, LPSCROLLINFO out) {
    WndRec* r = wm::Lookup(h);
    if (!r || !out || (bar != SB_VERT && bar != SB_HORZ)) return FALSE;
    const SCROLLINFO& si = bar == SB_VERT ? r->vscroll : r->hscroll;
    // An empty mask reads every field.
    UINT mask = out->fMask ? out->fMask : SIF_ALL;
    if (mask & SIF_RANGE) {
        out->nMin = si.nMin;
        out->nMax = si.nMax;
    }
    if (mask & SIF_PAGE) out->nPage = si.nPage;
    if (mask & SIF_POS) out->nPos = si.nPos;
    if (mask & SIF_TRACKPOS) out->nTrackPos = si.nTrackPos;
    return TRUE;
}

// Moves only the position, clamped as usual, and never shows or hides the bar.
int SetScrollPos(HWND h, int bar, int pos, BOOL redraw) {
    WndRec* r = wm::Lookup(h);
    if (!r || (bar != SB_VERT && bar != SB_HORZ)) return 0;
    SCROLLINFO& si = bar == SB_VERT ? r->vscroll : r->hscroll;
    int old = si.nPos;
    si.nPos = pos;
    NormalizeScroll(si);
    if (redraw) r->ncDirty = true;
    return old;
}

int GetScrollPos(HWND h, int bar) {
    WndRec* r = wm::Lookup(h);
    if (!r || (bar != SB_VERT && bar != SB_HORZ)) return 0;
    return (bar == SB_VERT ? r->vscroll : r->hscroll).nPos;
}

BOOL SetScrollRange(HWND h, int bar, int minPos, int maxPos, BOOL redraw) {
    // Only the range is set; the page and position are kept and renormalised. The result only
    // reports whether the window is still alive.
    SCROLLINFO si{sizeof(SCROLLINFO), SIF_RANGE, minPos, maxPos, 0, 0, 0};
    SetScrollInfo(h, bar, &si, redraw);
    return wm::Lookup(h) != nullptr;
}

BOOL GetScrollRange(HWND h, int bar, int* minPos, int* maxPos) {
    SCROLLINFO si{sizeof(SCROLLINFO), SIF_RANGE, 0, 0, 0, 0, 0};
    if (!GetScrollInfo(h, bar, &si)) return FALSE;
    if (minPos) *minPos = si.nMin;
    if (maxPos) *maxPos = si.nMax;
    return TRUE;
}

BOOL ShowScrollBar(HWND h, int bar, BOOL show) {
    WndRec* r = wm::Lookup(h);
    if (!r) return FALSE;
    // Any bar value other than SB_VERT or SB_HORZ changes both bars.
    DWORD bits = bar == SB_VERT ? WS_VSCROLL : bar == SB_HORZ ? WS_HSCROLL : (WS_VSCROLL | WS_HSCROLL);
    DWORD before = r->style;
    if (show)
        r->style |= bits;
    else
        r->style &= ~bits;
    // A change in style resizes the client area, so the window is redrawn and gets WM_SIZE.
    if (before != r->style) {
        InvalidateWhole(r, true);
        CRect c;
        ::GetClientRect(h, &c);
        Dispatch(r, WM_SIZE, SIZE_RESTORED, MAKELPARAM(c.Width(), c.Height()));
    }
    return TRUE;
}

// ---------------------------------------------------------------------------
// metrics

int GetSystemMetrics(int index) {
    // Sizes follow the screen's dpi through Scale; the double-click box spans twice the tap
    // distance.
    CSize sz = wm::ScreenSize();
    switch (index) {
    case SM_CXSCREEN: return sz.cx;
    case SM_CYSCREEN: return sz.cy;
    case SM_CXVSCROLL:
    case SM_CYHSCROLL:
    case SM_CYVSCROLL:
    case SM_CXHSCROLL: return Scale(13);
    case SM_CYCAPTION: return Scale(24);
    case SM_CXBORDER:
    case SM_CYBORDER: return Scale(1);
    case SM_CXDLGFRAME:
    case SM_CYDLGFRAME: return Scale(1);
    case SM_CXEDGE:
    case SM_CYEDGE: return Scale(2);
    case SM_CXDOUBLECLK:
    case SM_CYDOUBLECLK: return wm::kDoubleTapDistance * 2;
    }
    return 0;
}

DWORD GetMessageTime() { return S().msgTime; }
// Reports the last stylus point, not the point of the message being handled.
DWORD GetMessagePos() { return MAKELONG(static_cast<WORD>(S().msgPt.x), static_cast<WORD>(S().msgPt.y)); }
void MessageBeep(UINT) {}

// ---------------------------------------------------------------------------
// input

namespace wm {

// The capturing window gets every tap; otherwise the window under the stylus, unless it or an
// ancestor is disabled. A tap on a scroll bar scrolls and goes no further.
void StylusDown(POINT pt) {
    State& s = S();
    s.msgPt = pt;
    std::int64_t now = Now();
    HWND targetH = GetCapture();
    WndRec* r = targetH ? Lookup(targetH) : HitTest(s.desktop, pt);
    if (!r) return;
    if (!targetH) {
        if (!EnabledChain(r)) return;  // a modal dialog's owner, a disabled control
        // Taps on a window's own scroll bars scroll it.
        if (ScrollBarHit(r, pt)) return;
    } else if (ScrollBarHit(r, pt)) {
        return;  // the capturing window's own scroll bar (a dropped list)
    }
    // A second tap on the same window within kDoubleTapMs and kDoubleTapDistance on each axis is a
    // double: (10,10) then (12,11) counts, unless the first tap was itself a double.
    bool dbl = !s.lastWasDouble && r->h == s.lastTapWnd && now - s.lastTapTime <= kDoubleTapMs &&
               std::abs(pt.x - s.lastTapPt.x) <= kDoubleTapDistance &&
               std::abs(pt.y - s.lastTapPt.y) <= kDoubleTapDistance;
    s.lastWasDouble = dbl;
    s.lastTapWnd = r->h;
    s.lastTapPt = pt;
    s.lastTapTime = now;
    s.pressed = r->h;
    s.downPt = pt;
    s.downTime = now;
    s.holdArmed = true;
    POINT cp = pt;
    ::ScreenToClient(r->h, &cp);
    PostInput(r->h, dbl ? WM_LBUTTONDBLCLK : WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(cp.x, cp.y));
}

// Moving beyond the tap distance cancels tap-and-hold; during a scroll bar press only thumb drags
// post messages, and without capture moves go only to the pressed window.
void StylusMove(POINT pt) {
    State& s = S();
    s.msgPt = pt;
    if (s.holdArmed && (std::abs(pt.x - s.downPt.x) > kDoubleTapDistance ||
                        std::abs(pt.y - s.downPt.y) > kDoubleTapDistance))
        s.holdArmed = false;
    if (WndRec* sb = Lookup(s.sbWnd)) {
        if (s.sbThumb) {
            int pos = ThumbPosFromPoint(sb, s.sbBar, pt, s.sbGrabOffset);
            SCROLLINFO& si = s.sbBar == SB_VERT ? sb->vscroll : sb->hscroll;
            si.nTrackPos = pos;
            PostInput(sb->h, s.sbBar == SB_VERT ? WM_VSCROLL : WM_HSCROLL, MAKEWPARAM(SB_THUMBTRACK, pos), 0);
        }
        return;
    }
    HWND targetH = GetCapture();
    WndRec* r = targetH ? Lookup(targetH) : Lookup(s.pressed);
    if (!r) return;
    POINT cp = pt;
    ::ScreenToClient(r->h, &cp);
    PostInput(r->h, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(cp.x, cp.y));
}

// A thumb drag ends with SB_THUMBPOSITION then SB_ENDSCROLL; otherwise the release goes to the
// capture, the pressed window, or the window now under the stylus.
void StylusUp(POINT pt) {
    State& s = S();
    s.msgPt = pt;
    s.holdArmed = false;
    if (WndRec* sb = Lookup(s.sbWnd)) {
        UINT msg = s.sbBar == SB_VERT ? WM_VSCROLL : WM_HSCROLL;
        if (s.sbThumb) {
            int pos = ThumbPosFromPoint(sb, s.sbBar, pt, s.sbGrabOffset);
            PostInput(sb->h, msg, MAKEWPARAM(SB_THUMBPOSITION, pos), 0);
        }
        PostInput(sb->h, msg, MAKEWPARAM(SB_ENDSCROLL, 0), 0);
        s.sbWnd = nullptr;
        s.pressed = nullptr;
        return;
    }
    s.sbWnd = nullptr;
    HWND targetH = GetCapture();
    WndRec* r = targetH ? Lookup(targetH) : Lookup(s.pressed);
    s.pressed = nullptr;
    if (!r) r = HitTest(s.desktop, pt);
    if (!r || (!targetH && !EnabledChain(r))) return;
    POINT cp = pt;
    ::ScreenToClient(r->h, &cp);
    PostInput(r->h, WM_LBUTTONUP, 0, MAKELPARAM(cp.x, cp.y));
}

namespace {
// A window that takes all key input while it exists, ahead of focus.
HWND g_keyRedirect = nullptr;
// Keys go to the live redirect window, else the focused one, else the active one, else nowhere.
HWND KeyTarget() {
    if (g_keyRedirect && Lookup(g_keyRedirect)) return g_keyRedirect;
    if (HWND f = GetFocus()) return f;
    if (HWND a = GetActiveWindow()) return a;
    return nullptr;
}
}  // namespace

void SetKeyRedirect(HWND h) { g_keyRedirect = h; }

void KeyDown(UINT vk, wchar_t ch) {
    HWND t = KeyTarget();
    if (!t) return;
    // WM_KEYDOWN comes first, then WM_CHAR when the key has a character; lParam is a repeat count
    // of 1.
    PostInput(t, WM_KEYDOWN, vk, 1);
    if (ch) PostInput(t, WM_CHAR, ch, 1);
}

void KeyUp(UINT vk) {
    HWND t = KeyTarget();
    if (t) PostInput(t, WM_KEYUP, vk, 1);
}

void Char(wchar_t ch) {
    HWND t = KeyTarget();
    if (t) PostInput(t, WM_CHAR, static_cast<WPARAM>(ch), 1);
}

void FeedEvent(const InputEvent& ev) {
    switch (ev.type) {
    case InputEvent::StylusDown: StylusDown(ev.pt); break;
    case InputEvent::StylusMove: StylusMove(ev.pt); break;
    case InputEvent::StylusUp: StylusUp(ev.pt); break;
    case InputEvent::KeyDown: KeyDown(ev.vk, ev.ch); break;
    case InputEvent::KeyUp: KeyUp(ev.vk); break;
    case InputEvent::Char: Char(ev.ch); break;
    case InputEvent::Rotate: RotateScreen(); break;
    case InputEvent::Quit: PostQuitMessage(0); break;
    default: break;
    }
}

bool PollInput() {
    bool any = false;
    InputEvent ev;
    // At most 1000 events per call, so a flood of input cannot hold the loop.
    for (int i = 0; i < 1000 && Backend::Get().PollEvent(ev); ++i) {
        FeedEvent(ev);
        any = true;
    }
    return any;
}

void Present() { Backend::Get().Present(ScreenSurface()); }

// ---------------------------------------------------------------------------
// modal hooks, reset

void PushModalHook(ModalHook hook) { S().hooks.push_back(std::move(hook)); }

// Hooks run oldest first, each once, removed before it is called so it can push another.
bool RunModalHook(HWND modalWindow) {
    State& s = S();
    if (s.hooks.empty()) return false;
    ModalHook hook = std::move(s.hooks.front());
    s.hooks.erase(s.hooks.begin());
    hook(modalWindow);
    return true;
}

void ClearModalHooks() { S().hooks.clear(); }

namespace {
// A negative deadline means none is set.
std::int64_t g_deadline = -1;
}

void SetRunDeadline(std::int64_t monotonicMs) { g_deadline = monotonicMs; }
bool RunDeadlinePassed() { return g_deadline >= 0 && Now() >= g_deadline; }

// Returns true when done() holds; false on quit, when the modal window is gone or when the run
// deadline passes. Idle rounds first run a waiting hook, then advance a manual clock (ending when
// no hook is left) or wait up to 50 ms for backend input.
bool RunModalLoop(HWND modal, const std::function<bool()>& done) {
    ModalScope scope;
    State& s = S();
    for (int guard = 0;; ++guard) {
        if (done()) return true;
        if (QuitRequested() || !Lookup(modal) || RunDeadlinePassed()) return false;
        bool did = PumpOnce();
        if (done()) return true;
        if (did) continue;
        if (RunModalHook(modal)) continue;
        if (ProgramClock::IsManual()) {
            // A test that left nothing to answer this loop: end it rather
            // than spin the clock for ever.
            if (s.hooks.empty()) return false;
            std::int64_t wait = NextDueIn();
            ProgramClock::Advance(wait < 0 ? 1 : std::max<std::int64_t>(wait, 1));
            continue;
        }
        std::int64_t wait = NextDueIn();
        int ms = static_cast<int>(std::clamp<std::int64_t>(wait < 0 ? 50 : wait, 1, 50));
        InputEvent ev;
        if (Backend::Get().WaitEvent(ev, ms))
            FeedEvent(ev);
        else if (Backend::Get().IsHeadless())
            std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    }
}

void ResetForTest() {
    State& s = S();
    std::vector<HWND> tops;
    for (WndRec* c : s.desktop->children) tops.push_back(c->h);
    // Destroys the top-level windows topmost first, then clears every piece of per-run state and
    // resizes the desktop to the screen.
    for (auto it = tops.rbegin(); it != tops.rend(); ++it) ::DestroyWindow(*it);
    s.queue.clear();
    s.timers.clear();
    s.quit = false;
    s.quitCode = 0;
    s.focus = s.capture = s.active = s.pressed = nullptr;
    s.holdArmed = false;
    s.lastTapWnd = nullptr;
    s.lastTapTime = -1000000;
    s.lastWasDouble = false;
    s.sbWnd = nullptr;
    s.hooks.clear();
    g_deadline = -1;
    CSize sz(Screen::Instance().Width(), Screen::Instance().Height());
    s.desktop->rect = CRect(0, 0, sz.cx, sz.cy);
    Screen::Instance().GetSurface().Fill(CRect(0, 0, sz.cx, sz.cy), Surface::FromColorRef(RGB(80, 80, 80)));
    Screen::Instance().GetSurface().Touch();
    CollectGarbage();
}

}  // namespace wm
