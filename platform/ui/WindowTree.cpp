// The window tree: classes, creation and destruction, geometry, the
// windows' own attributes (style, text, scroll information) and metrics.
#include <algorithm>
#include <cwctype>

#include "platform/Time.h"
#include "platform/ui/Screen.h"
#include "platform/ui/UiStyle.h"
#include "platform/ui/WindowManagerState.h"
#include "platform/ui/Wnd.h"

using namespace wm::detail;

namespace wm::detail {


// Builds the single state on first call and hands back the same one after. The desktop record is
// placed in live like any window, so Lookup finds it. Its handle 0x100 lies below the counter's
// start of 0x10000, and CreateFor adds 0x10 before each use (the first window gets 0x10010), so
// created handles never equal it.
State& S() {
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
        // When the screen turns, the backend calls back with the new size, and SetScreenSize
        // re-lays the desktop and top-level windows.
        Screen::Instance().SetRotateHook([](int w, int h) { wm::SetScreenSize(w, h); });
        return st;
    }();
    return *s;
}

std::int64_t Now() { return ProgramClock::MonotonicMs(); }


bool IsDescendantOrSelf(const WndRec* r, const WndRec* ancestor) {
    for (; r; r = r->parent)
        if (r == ancestor) return true;
    return false;
}

// A dead window, or one with no object, gets no call and the answer 0. The depth counter keeps
// destroyed records and queued wrappers from being freed while any WindowProc is still on the
// stack; only the outermost return runs CollectGarbage.
LRESULT Dispatch(WndRec* r, UINT msg, WPARAM wp, LPARAM lp) {
    if (!r || !r->alive || !r->wnd) return 0;
    State& s = S();
    ++s.dispatchDepth;
    LRESULT res = r->wnd->WindowProc(msg, wp, lp);
    --s.dispatchDepth;
    if (s.dispatchDepth == 0) wm::CollectGarbage();
    return res;
}


// WM_SIZE carries the client width in the low word and the height in the high word. WM_MOVE
// carries the client area's origin in the parent's client coordinates: the window's left/top plus
// its left/top inset.
void SendSizeMove(WndRec* r, bool sized, bool moved) {
    if (sized) {
        CRect c;
        ::GetClientRect(r->h, &c);
        Dispatch(r, WM_SIZE, SIZE_RESTORED, MAKELPARAM(c.Width(), c.Height()));
    }
    // The move is sent only if the window is still alive after the size handler ran.
    if (moved && r->alive) {
        CRect ins = wm::NonClientInsets(r);
        Dispatch(r, WM_MOVE, 0, MAKELPARAM(r->rect.left + ins.left, r->rect.top + ins.top));
    }
}

}  // namespace wm::detail

namespace {

// Turns a length at 96 dpi into pixels, rounding to nearest: 13 at 192 dpi gives (2496 + 48) / 96
// = 26, and at 130 dpi it gives 1738 / 96 = 18.
int Scale(int v) {
    int dpi = wm::ScreenDpi();
    return (v * dpi + 48) / 96;
}

}  // namespace


// ---------------------------------------------------------------------------
// classes

void RegisterWindowClass(const wchar_t* name, WndClassInfo info) {
    // A null name is ignored. The name is upper-cased into the key, so class names match
    // regardless of case, and registering the same name again replaces the earlier entry.
    if (!name) return;
    std::wstring key(name);
    for (auto& ch : key) ch = static_cast<wchar_t>(towupper(ch));
    S().classes[key] = std::move(info);
}

// The window core knows one class of its own, the plain window (also what a
// window of an unknown class falls back to). The controls and the dialog
// class are registered by RegisterBuiltInControlClasses, which the
// application calls, so the core does not link them in.
const WndClassInfo* FindWindowClass(const wchar_t* name) {
    // The first lookup registers the plain class, replacing anything registered earlier under that
    // name. Later lookups leave it alone.
    static bool plainRegistered = false;
    if (!plainRegistered) {
        plainRegistered = true;
        WndClassInfo plain;
        plain.proc = ::DefWindowProc;
        plain.makeWrapper = [] { return new CWnd; };
        plain.background = ui::kWindow;
        RegisterWindowClass(kPlainWindowClass, plain);
    }
    // Comes after the plain-class setup, so even a null-name call installs the plain class.
    if (!name) return nullptr;
    std::wstring key(name);
    for (auto& ch : key) ch = static_cast<wchar_t>(towupper(ch));
    auto it = S().classes.find(key);
    // The pointer is into the map node. It stays valid when other classes are added, but a later
    // registration under the same name changes what it points at.
    return it == S().classes.end() ? nullptr : &it->second;
}

// ---------------------------------------------------------------------------
// lookup and geometry

namespace wm {

// The null handle, unknown handles and records already marked dead all give nullptr. The desktop
// counts as a live window.
WndRec* Lookup(HWND h) {
    if (!h) return nullptr;
    auto& live = S().live;
    auto it = live.find(h);
    return it == live.end() || !it->second->alive ? nullptr : it->second.get();
}

// Destroyed records stay in dead until CollectGarbage runs, so a handler still on the stack can
// read them here. The dead list is searched linearly.
WndRec* LookupAny(HWND h) {
    if (WndRec* r = Lookup(h)) return r;
    for (auto& d : S().dead)
        if (d->h == h) return d.get();
    return nullptr;
}

WndRec* Desktop() { return S().desktop; }

// A client edge gives the edge width. Otherwise a border or dialog frame gives the one-pixel
// border, except when maximised. WS_CAPTION is both frame bits, so a captioned window has the
// border too. At 96 dpi, a 100x80 window with WS_CAPTION and WS_VSCROLL gets insets (1, 25, 14,
// 1).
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
    // Only right and bottom are clamped. In a window 10 pixels wide with a vertical bar, right
    // becomes min(14, 10 - 1) = 9.
    ins.right = std::max(0, std::min(ins.right, w - ins.left));
    ins.bottom = std::max(0, std::min(ins.bottom, h - ins.top));
    return ins;
}

// Offsets the window rectangle by each ancestor's client origin, recursing up the tree. A
// top-level window's parent is the desktop, which has no insets and sits at the origin, so its
// rect already is in screen coordinates.
CRect WindowRectInScreen(const WndRec* r) {
    if (!r) return CRect();
    if (r == S().desktop || !r->parent) return r->rect;
    CRect pc = ClientRectInScreen(r->parent);
    CRect w = r->rect;
    w.OffsetRect(pc.left, pc.top);
    return w;
}

CRect ClientRectInScreen(const WndRec* r) {
    CRect w = WindowRectInScreen(r);
    CRect ins = NonClientInsets(r);
    // The client rectangle is collapsed to zero width or height when the insets are larger than
    // the window, rather than being inverted.
    CRect c(w.left + ins.left, w.top + ins.top, w.right - ins.right, w.bottom - ins.bottom);
    if (c.right < c.left) c.right = c.left;
    if (c.bottom < c.top) c.bottom = c.top;
    return c;
}

// The window itself and every ancestor must be visible and alive. The window's area is cut to each
// ancestor's client area (the desktop's whole rect) and then to the screen. Siblings lying on top
// are not subtracted.
CRect VisibleWindowClip(const WndRec* r) {
    if (!r) return CRect();
    CRect clip = WindowRectInScreen(r);
    for (const WndRec* p = r; p; p = p->parent) {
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

// Negative sizes become 0. The whole surface is filled grey first, so places no window covers show
// the background after the turn.
void SetScreenSize(int width, int height) {
    State& s = S();
    s.desktop->rect = CRect(0, 0, std::max(0, width), std::max(0, height));
    Surface& surf = Screen::Instance().GetSurface();
    surf.Fill(surf.Bounds(), Surface::FromColorRef(RGB(80, 80, 80)));
    surf.Touch();
    // Maximised top-level windows follow the screen.
    std::vector<HWND> tops;
    // The handles are copied first, because the moves and messages below may create or destroy
    // top-level windows and change the desktop's child list. Each handle is looked up again before
    // use.
    for (WndRec* c : s.desktop->children) tops.push_back(c->h);
    for (HWND h : tops) {
        WndRec* r = Lookup(h);
        if (!r) continue;
        if (r->style & WS_MAXIMIZE) {
            ::MoveWindow(h, 0, 0, width, height, TRUE);
        } else {
            // Kept on the screen; told of the turn by a size message as well,
            // as full-screen dialogs are (the About box lays
            // itself out again from it).
            CRect wr = r->rect;
            // Pulls a window back on screen. For a width of 320, a window at left 250 that is 100
            // wide moves to x = 220. A window wider than the screen goes to 0.
            int x = std::clamp<int>(wr.left, 0, std::max(0, width - wr.Width()));
            int y = std::clamp<int>(wr.top, 0, std::max(0, height - wr.Height()));
            if (x != wr.left || y != wr.top) ::MoveWindow(h, x, y, wr.Width(), wr.Height(), TRUE);
            // Sent even when the size did not change, so the window can re-lay itself for the new
            // orientation.
            if (WndRec* still = Lookup(h)) SendSizeMove(still, true, false);
        }
    }
    // WM_SETTINGCHANGE goes out in a second pass, after every window has moved, so each handler
    // sees the final layout.
    for (HWND h : tops)
        if (WndRec* r = Lookup(h)) Dispatch(r, WM_SETTINGCHANGE, 0, 0);
    InvalidateWhole(s.desktop, true);
}

void RotateScreen() { Screen::Instance().Rotate(); }

int ModalDepth() { return S().modalDepth; }
int DispatchDepth() { return S().dispatchDepth; }
// RAII counter: the depth rises for the scope's lifetime and falls when the scope ends, including
// on exceptions.
ModalScope::ModalScope() { ++S().modalDepth; }
ModalScope::~ModalScope() { --S().modalDepth; }

}  // namespace wm

// ---------------------------------------------------------------------------
// creation and destruction

namespace wm {

// A child needs a live parent, or nothing is made and the caller's object is left untouched. A
// top-level window hangs under the desktop in the tree. A live parent handle passed for a
// top-level window becomes its owner instead.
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
    // The counter only grows, so handles made here are not repeated and a stale handle cannot
    // reach a newer window.
    r->h = reinterpret_cast<HWND>(s.next += 0x10);
    r->cls = className ? className : kPlainWindowClass;
    r->proc = info && info->proc ? info->proc : ::DefWindowProc;
    r->parent = parentRec;
    r->owner = (style & WS_CHILD) ? nullptr : (Lookup(parent) ? parent : nullptr);
    r->style = style;
    r->exStyle = exStyle;
    r->id = (style & WS_CHILD) ? id : 0;
    r->text = windowName ? windowName : L"";
    // Negative widths and heights are stored as zero-sized rectangles.
    r->rect = CRect(x, y, x + std::max(0, cx), y + std::max(0, cy));
    // Without a caller object, the class's wrapper (or a plain CWnd) is made, and the layer
    // deletes it after destruction.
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
        // A normal window is inserted just below the run of topmost siblings at the end of the
        // vector. For [A, B, T1, T2] with T1 and T2 topmost, the new window goes in at index 2.
        auto pos = sib.end();
        while (pos != sib.begin() && ((*(pos - 1))->exStyle & WS_EX_TOPMOST)) --pos;
        sib.insert(pos, r);
    }

    // The fields are in CREATESTRUCT order, from the create parameter through the extended style.
    // The name and class pointers point into the record's own strings.
    CREATESTRUCT cs{param, nullptr, reinterpret_cast<HMENU>(static_cast<std::uintptr_t>(id)), parent, cy, cx, y, x,
                    static_cast<LONG>(style), r->text.c_str(), r->cls.c_str(), exStyle};
    LRESULT res = Dispatch(r, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs));
    // The WM_CREATE handler may have destroyed the window. An answer of -1 refuses creation, so
    // the half-made window is destroyed and the caller gets null.
    if (!Lookup(h)) return nullptr;
    if (res == -1) {
        ::DestroyWindow(h);
        return nullptr;
    }
    // The window counts as created before its first WM_SIZE/WM_MOVE, so those handlers see it
    // complete. Each step is followed by a liveness check.
    r->created = true;
    SendSizeMove(r, true, true);
    if (!Lookup(h)) return nullptr;
    if (r->style & WS_VISIBLE) InvalidateWhole(r, true);
    return h;
}

// Attaching the current object again succeeds with no change.
bool Attach(HWND h, CWnd* obj) {
    WndRec* r = Lookup(h);
    if (!r || !obj) return false;
    if (r->wnd == obj) return true;
    // The layer's own wrapper is unhooked and queued rather than deleted now, since a call on it
    // may still be running. A caller-owned object is only unhooked.
    if (r->ownsWnd && r->wnd) {
        WndAccess::SetHandle(r->wnd, nullptr);
        S().deadWrappers.push_back(r->wnd);
    } else if (r->wnd) {
        WndAccess::SetHandle(r->wnd, nullptr);
    }
    r->wnd = obj;
    r->ownsWnd = false;
    WndAccess::SetHandle(obj, h);
    // With no dispatch on the stack, the old wrapper is freed right away.
    if (S().dispatchDepth == 0) CollectGarbage();
    return true;
}

// Does nothing unless obj is the window's current object. A fresh wrapper of the window's class
// takes its place, so messages keep a target.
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
    if (s.dispatchDepth > 0) return;
    // The list is moved out and emptied before deleting, so a wrapper queued by a destructor lands
    // in the fresh list rather than the one being walked.
    auto wrappers = std::move(s.deadWrappers);
    s.deadWrappers.clear();
    for (CWnd* w : wrappers) {
        WndAccess::SetHandle(w, nullptr);
        delete w;
    }
    // Freeing the dead records ends LookupAny's view of them.
    s.dead.clear();
}

}  // namespace wm

HWND CreateWindowEx(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y, int cx, int cy,
                    HWND parent, HMENU menuOrId, HINSTANCE, LPVOID param) {
    // The menu argument is taken as the child id, and the instance is ignored.
    return wm::CreateFor(nullptr, exStyle, className, windowName, style, x, y, cx, cy, parent,
                         static_cast<UINT>(reinterpret_cast<std::uintptr_t>(menuOrId)), param);
}

namespace {

// Marks the window as destroying before anything else, so the recursive calls and DestroyWindow
// skip it. Order: owned top-level windows go away completely, then this window gets WM_DESTROY,
// then each child is destroyed fully, and last this window gets WM_NCDESTROY.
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
    // Child handles are copied, because each child's destruction removes it from r->children.
    std::vector<HWND> kids;
    for (WndRec* c : r->children) kids.push_back(c->h);
    for (HWND k : kids)
        if (WndRec* kr = wm::Lookup(k); kr && !kr->destroying) DestroyTree(kr);
    // The window's timers are dropped, and any focus, capture, activation, stylus press or
    // scroll-bar drag naming it is cleared, so no shared state points at the dead handle.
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
    // An owned wrapper is queued for deletion. A caller's object loses its handle only if it still
    // refers to this window, because it may have been attached to another one since.
    if (r->wnd) {
        if (r->ownsWnd)
            s.deadWrappers.push_back(r->wnd);
        else if (r->wnd->m_hWnd == h)
            WndAccess::SetHandle(r->wnd, nullptr);
    }
    auto it = s.live.find(h);
    if (it != s.live.end()) {
        // The record moves to dead rather than being freed, so pointers held by callers on the
        // stack stay readable.
        s.dead.push_back(std::move(it->second));
        s.live.erase(it);
    }
}

}  // namespace

BOOL DestroyWindow(HWND h) {
    WndRec* r = wm::Lookup(h);
    // Fails for the desktop, unknown handles, and a window already being destroyed.
    if (!r || r == S().desktop || r->destroying) return FALSE;
    State& s = S();
    // The screen area is taken before destruction, because afterwards the window's clip is empty.
    CRect area = wm::VisibleWindowClip(r);
    HWND parent = r->parent ? r->parent->h : nullptr;
    bool wasActive = s.active == h;
    HWND owner = r->owner;
    // Raising the depth stops the Dispatch calls inside DestroyTree from collecting records that
    // the recursion still uses.
    ++s.dispatchDepth;
    DestroyTree(r);
    --s.dispatchDepth;
    InvalidateScreenArea(area);
    // Activation passes to the owner when the active window went away and its owner is still
    // alive.
    if (wasActive && owner && wm::Lookup(owner)) s.active = owner;
    (void)parent;
    if (s.dispatchDepth == 0) wm::CollectGarbage();
    return TRUE;
}

BOOL IsWindow(HWND h) { return wm::Lookup(h) != nullptr; }

// The desktop carries WS_VISIBLE, so the walk ends there for a shown window. The final check makes
// unknown handles FALSE.
BOOL IsWindowVisible(HWND h) {
    for (WndRec* r = wm::Lookup(h); r; r = r->parent)
        if (!(r->style & WS_VISIBLE)) return FALSE;
    return wm::Lookup(h) != nullptr;
}

BOOL IsWindowEnabled(HWND h) {
    WndRec* r = wm::Lookup(h);
    return r && !(r->style & WS_DISABLED);
}

BOOL EnableWindow(HWND h, BOOL enable) {
    WndRec* r = wm::Lookup(h);
    if (!r) return FALSE;
    BOOL wasDisabled = (r->style & WS_DISABLED) != 0;
    // When nothing changes, the previous state comes back and no message is sent.
    if (wasDisabled == !enable) return wasDisabled;
    if (enable)
        r->style &= ~WS_DISABLED;
    else
        r->style |= WS_DISABLED;
    if (!enable) {
        State& s = S();
        // Disabling clears the focus if it sits in this window or any descendant. Capture is
        // released only when this window itself holds it.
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

// Hiding records the screen area, then sends WM_SHOWWINDOW, and only then clears the style.
// Activation falls to the owner. Any command other than SW_HIDE and SW_SHOWMAXIMIZED acts as a
// plain show.
BOOL ShowWindow(HWND h, int cmd) {
    WndRec* r = wm::Lookup(h);
    if (!r) return FALSE;
    BOOL was = (r->style & WS_VISIBLE) != 0;
    if (cmd == SW_HIDE) {
        if (!was) return FALSE;
        CRect area = wm::VisibleWindowClip(r);
        Dispatch(r, WM_SHOWWINDOW, FALSE, 0);
        if (!wm::Lookup(h)) return was;
        r->style &= ~WS_VISIBLE;
        InvalidateScreenArea(area);
        State& s = S();
        if (s.active == h) s.active = r->owner;
        return was;
    }
    if (cmd == SW_SHOWMAXIMIZED && !(r->style & WS_CHILD)) {
        // WS_MAXIMIZE is set before resizing, so NonClientInsets already drops the border when the
        // new client size is worked out.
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
    // A top-level window is activated even if it was already visible, unless a no-activate command
    // was given.
    if (!(r->style & WS_CHILD) && cmd != SW_SHOWNA && cmd != SW_SHOWNOACTIVATE) S().active = h;
    return was;
}

BOOL SetWindowPos(HWND h, HWND insertAfter, int x, int y, int cx, int cy, UINT flags) {
    WndRec* r = wm::Lookup(h);
    if (!r || r == S().desktop) return FALSE;
    // The old visible area and the old client rect are taken before the change, to repaint what
    // the window uncovers and to find a client size change.
    CRect oldArea = wm::VisibleWindowClip(r);
    CRect oldRect = r->rect;
    CRect oldClient;
    ::GetClientRect(h, &oldClient);
    CRect nr = r->rect;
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
        // HWND_BOTTOM goes to the front of the vector, even for a topmost window. A topmost window
        // asked for the top goes to the very end. A normal window goes below the topmost run.
        if (insertAfter == HWND_BOTTOM) {
            sib.insert(sib.begin(), r);
        } else if (insertAfter == HWND_TOP || insertAfter == HWND_TOPMOST || insertAfter == HWND_NOTOPMOST) {
            auto pos = sib.end();
            if (!(r->exStyle & WS_EX_TOPMOST))
                while (pos != sib.begin() && ((*(pos - 1))->exStyle & WS_EX_TOPMOST)) --pos;
            sib.insert(pos, r);
        } else {
            // Inserting at the named sibling's index puts this window just beneath it. A handle
            // that is not a sibling puts the window on top.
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
    // The client size can change while the window size does not, for example when the frame
    // changes. That also sends WM_SIZE.
    bool clientChanged = newClient.Size() != oldClient.Size();
    if ((r->style & WS_VISIBLE) && !(flags & SWP_NOREDRAW) && (moved || sized || !(flags & SWP_NOZORDER) ||
                                                               (flags & SWP_FRAMECHANGED))) {
        // The old area is repainted for the other windows, and the window itself in full.
        InvalidateScreenArea(oldArea, r);
        InvalidateWhole(r, true);
    }
    if (flags & SWP_FRAMECHANGED) r->ncDirty = true;
    SendSizeMove(r, sized || clientChanged, moved);
    if (!wm::Lookup(h)) return TRUE;
    if (flags & SWP_SHOWWINDOW) ::ShowWindow(h, (flags & SWP_NOACTIVATE) ? SW_SHOWNA : SW_SHOW);
    if (flags & SWP_HIDEWINDOW) ::ShowWindow(h, SW_HIDE);
    return TRUE;
}

BOOL MoveWindow(HWND h, int x, int y, int cx, int cy, BOOL repaint) {
    // A repaint value of FALSE becomes SWP_NOREDRAW. The z-order and activation are left alone.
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

// A null handle stands for the screen, with offset 0. With from's client at (10, 50) and to's at
// (0, 20), each point moves by (10, 30).
int MapWindowPoints(HWND from, HWND to, LPPOINT pts, UINT count) {
    CPoint a(0, 0), b(0, 0);
    if (from) ::ClientToScreen(from, &a);
    if (to) ::ClientToScreen(to, &b);
    for (UINT i = 0; i < count; ++i) {
        pts[i].x += a.x - b.x;
        pts[i].y += a.y - b.y;
    }
    // The deltas are packed as 16-bit words, x low and y high, so a negative delta comes back in
    // two's complement.
    return MAKELONG(static_cast<WORD>(a.x - b.x), static_cast<WORD>(a.y - b.y));
}

HWND GetParent(HWND h) {
    WndRec* r = wm::Lookup(h);
    if (!r) return nullptr;
    // A top-level window reports its owner, not the desktop.
    if (r->style & WS_CHILD) return r->parent ? r->parent->h : nullptr;
    return r->owner;
}

HWND SetParent(HWND child, HWND newParent) {
    WndRec* r = wm::Lookup(child);
    // A null new parent means the desktop. The move is refused if the new parent is the window
    // itself or lies under it, which would make a cycle.
    WndRec* p = newParent ? wm::Lookup(newParent) : S().desktop;
    if (!r || !p || IsDescendantOrSelf(p, r)) return nullptr;
    HWND old = r->parent ? r->parent->h : nullptr;
    CRect area = wm::VisibleWindowClip(r);
    auto& sib = r->parent->children;
    sib.erase(std::remove(sib.begin(), sib.end(), r), sib.end());
    r->parent = p;
    // The window goes on top of its new siblings, whatever the topmost flags say. Its style and
    // owner are not changed.
    p->children.push_back(r);
    InvalidateScreenArea(area);
    if (r->style & WS_VISIBLE) InvalidateWhole(r, true);
    return old;
}

HWND GetWindow(HWND h, UINT cmd) {
    WndRec* r = wm::Lookup(h);
    if (!r) return nullptr;
    if (cmd == GW_CHILD) return r->children.empty() ? nullptr : r->children.back()->h;  // top of the z-order
    if (cmd == GW_OWNER) return r->owner;
    if (!r->parent) return nullptr;
    auto& sib = r->parent->children;
    // Z-order from the top: back of the vector first.
    auto it = std::find(sib.begin(), sib.end(), r);
    switch (cmd) {
    // For siblings [A, B, C], first is C and last is A. Next of B is A (one lower) and previous of
    // B is C.
    case GW_HWNDFIRST: return sib.back()->h;
    case GW_HWNDLAST: return sib.front()->h;
    case GW_HWNDNEXT: return it == sib.begin() ? nullptr : (*(it - 1))->h;
    case GW_HWNDPREV: return (it + 1) == sib.end() ? nullptr : (*(it + 1))->h;
    }
    return nullptr;
}

HWND GetDesktopWindow() { return S().desktop->h; }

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
    if (!p || !r || p == r) return FALSE;
    // The climb continues only through WS_CHILD windows, so a top-level window owned by p is not
    // its child. A grandchild counts.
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
        // The WS_VISIBLE bit in the new value is ignored. Visibility changes only through
        // ShowWindow and SetWindowPos. The frame is marked for redrawing.
        DWORD vis = r->style & WS_VISIBLE;
        r->style = (static_cast<DWORD>(value) & ~WS_VISIBLE) | vis;
        r->ncDirty = true;
        break;
    }
    case GWL_EXSTYLE: r->exStyle = static_cast<DWORD>(value); break;
    case GWL_ID: r->id = static_cast<UINT>(value); break;
    }
    // The value before the change is returned. Indexes not handled give 0 and change nothing.
    return old;
}

int GetWindowText(HWND h, LPWSTR buf, int max) {
    // The text is asked for through messages, so a class procedure with its own text store
    // answers.
    return static_cast<int>(SendMessage(h, WM_GETTEXT, static_cast<WPARAM>(max), reinterpret_cast<LPARAM>(buf)));
}

int GetWindowTextLength(HWND h) { return static_cast<int>(SendMessage(h, WM_GETTEXTLENGTH, 0, 0)); }

BOOL SetWindowText(HWND h, LPCWSTR text) {
    if (!wm::Lookup(h)) return FALSE;
    return static_cast<BOOL>(SendMessage(h, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text ? text : L"")));
}


BOOL BringWindowToTop(HWND h) { return SetWindowPos(h, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE); }


// ---------------------------------------------------------------------------
// scroll bars

namespace {

void NormalizeScroll(SCROLLINFO& si) {
    // For min 0, max 99, page 10, the range is 100 and the top position 90, so a position of 95
    // becomes 90. A page of 150 is cut to 100, which leaves only position 0.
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
    // Only the vertical and horizontal window bars are handled. Anything else gives 0.
    if (!r || !in || (bar != SB_VERT && bar != SB_HORZ)) return 0;
    SCROLLINFO& si = bar == SB_VERT ? r->vscroll : r->hscroll;
    if (in->fMask & SIF_RANGE) {
        si.nMin = in->nMin;
        si.nMax = in->nMax;
    }
    if (in->fMask & SIF_PAGE) si.nPage = in->nPage;
    if (in->fMask & SIF_POS) si.nPos = in->nPos;
    NormalizeScroll(si);
    if (in->fMask & (SIF_RANGE | SIF_PAGE)) {
        // The bar shows while there is something to scroll.
        int range = si.nMax - si.nMin + 1;
        // With min 0, max 99 and page 100, the page is not below the range of 100, so the bar is
        // hidden. A page of 0 shows it whenever max exceeds min. SIF_DISABLENOSCROLL leaves the
        // style untouched.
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
            // WM_SIZE follows only if adding or removing the bar changed the client size. The
            // window may be destroyed by that handler.
            if (before.Size() != after.Size())
                Dispatch(r, WM_SIZE, SIZE_RESTORED, MAKELPARAM(after.Width(), after.Height()));
            if (!wm::Lookup(h)) return 0;
        }
    }
    // Redraw only marks the frame. The return value is the position after clamping.
    if (redraw) r->ncDirty = true;
    return si.nPos;
}

BOOL GetScrollInfo(HWND h, int bar, LPSCROLLINFO out) {
    WndRec* r = wm::Lookup(h);
    if (!r || !out || (bar != SB_VERT && bar != SB_HORZ)) return FALSE;
    const SCROLLINFO& si = bar == SB_VERT ? r->vscroll : r->hscroll;
    // A mask of 0 is read as SIF_ALL.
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

int SetScrollPos(HWND h, int bar, int pos, BOOL redraw) {
    WndRec* r = wm::Lookup(h);
    if (!r || (bar != SB_VERT && bar != SB_HORZ)) return 0;
    SCROLLINFO& si = bar == SB_VERT ? r->vscroll : r->hscroll;
    int old = si.nPos;
    // The new position is clamped to the range and page. The old, unclamped value is returned.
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
    SCROLLINFO si{sizeof(SCROLLINFO), SIF_RANGE, minPos, maxPos, 0, 0, 0};
    // Goes through SetScrollInfo, so the bar may show or hide and WM_SIZE may be sent. The result
    // only says whether the window still exists.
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
    // Any bar value other than SB_VERT or SB_HORZ acts on both bars.
    DWORD bits = bar == SB_VERT ? WS_VSCROLL : bar == SB_HORZ ? WS_HSCROLL : (WS_VSCROLL | WS_HSCROLL);
    DWORD before = r->style;
    if (show)
        r->style |= bits;
    else
        r->style &= ~bits;
    // WM_SIZE is sent whenever a style bit changed, even if the client size stayed the same.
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
    CSize sz = wm::ScreenSize();
    switch (index) {
    case SM_CXSCREEN: return sz.cx;
    case SM_CYSCREEN: return sz.cy;
    case SM_CXVSCROLL:
    case SM_CYHSCROLL:
    case SM_CYVSCROLL:
    // Sizes are given at 96 dpi and scaled by Scale: a scroll bar is 13 pixels at 96 dpi and 26 at
    // 192.
    case SM_CXHSCROLL: return Scale(13);
    case SM_CYCAPTION: return Scale(24);
    case SM_CXBORDER:
    case SM_CYBORDER: return Scale(1);
    case SM_CXDLGFRAME:
    case SM_CYDLGFRAME: return Scale(1);
    case SM_CXEDGE:
    case SM_CYEDGE: return Scale(2);
    case SM_CXDOUBLECLK:
    // The double-click area is twice the tap distance, 8 pixels. Indexes not listed give 0.
    case SM_CYDOUBLECLK: return wm::kDoubleTapDistance * 2;
    }
    return 0;
}

