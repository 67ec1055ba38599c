// Input: focus and capture, the stylus (taps, double taps, tap-and-hold,
// the windows' own scroll bars) and keys.
#include <algorithm>
#include <cstdlib>

#include "platform/Time.h"
#include "platform/ui/Backend.h"
#include "platform/ui/WinApp.h"
#include "platform/ui/WindowManagerState.h"
#include "platform/ui/Wnd.h"

using namespace wm::detail;

namespace {


// Walks the children from last to first, so the last child counts as topmost. It skips dead or
// hidden children and recurses into the first child whose visible clip contains the point,
// returning the deepest hit. It returns null when no child contains the point, so the root passed
// in is never itself returned.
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

// Returns false if r or any ancestor below the desktop has WS_DISABLED. The desktop's own style is
// not checked, and a null r yields true.
bool EnabledChain(const WndRec* r) {
    for (; r && r != S().desktop; r = r->parent)
        if (r->style & WS_DISABLED) return false;
    return true;
}

// Each queued message is stamped with the current tick count and the last stylus point, so
// handlers can read when and where the input happened.
void PostInput(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    MSG m{h, msg, wp, lp, GetTickCount(), S().msgPt};
    S().queue.push_back(m);
}

// ---- window scroll bars ----
struct SbGeom {
    // bar is the whole scroll bar, up and down are the arrow boxes, and thumb is the draggable
    // part, all in screen coordinates.
    CRect bar, up, down, thumb;
    bool valid = false;
};

// Lays out one of the window's own scroll bars in screen coordinates. Worked example: nMin 0, nMax
// 99, nPage 10 and a 200 px track give range 100, thumb length max(8, 200*10/100) = 20, span 90;
// nPos 45 then places the thumb (200-20)*45/90 = 90 px below the up arrow. g stays invalid when
// the window lacks that bar's style.
SbGeom ScrollBarGeometry(const WndRec* r, int bar) {
    SbGeom g;
    CRect wr = wm::WindowRectInScreen(r);
    CRect ins = wm::NonClientInsets(r);
    // The left inset is used as the border width on every side.
    int border = wm::NonClientInsets(r).left;
    // The caption is only subtracted when both WS_CAPTION bits are set.
    int caption = ((r->style & WS_CAPTION) == WS_CAPTION) ? GetSystemMetrics(SM_CYCAPTION) : 0;
    int sbw = GetSystemMetrics(SM_CXVSCROLL);
    int sbh = GetSystemMetrics(SM_CYHSCROLL);
    const SCROLLINFO& si = bar == SB_VERT ? r->vscroll : r->hscroll;
    if (bar == SB_VERT) {
        if (!(r->style & WS_VSCROLL)) return g;
        g.bar = CRect(wr.right - border - sbw, wr.top + border + caption, wr.right - border,
                      wr.bottom - border - ((r->style & WS_HSCROLL) ? sbh : 0));
        // The arrows shrink to half the bar when it is short, so the up and down boxes never
        // overlap.
        int arrow = std::min(sbw, g.bar.Height() / 2);
        g.up = CRect(g.bar.left, g.bar.top, g.bar.right, g.bar.top + arrow);
        g.down = CRect(g.bar.left, g.bar.bottom - arrow, g.bar.right, g.bar.bottom);
        int track = g.down.top - g.up.bottom;
        int range = si.nMax - si.nMin + 1;
        int page = si.nPage ? static_cast<int>(si.nPage) : 0;
        // The thumb is at least 8 px, or the whole track if that is shorter. With no page or an
        // empty range it falls back to that minimum.
        int len = range > 0 && page > 0 ? std::max(std::min(track, 8), track * std::min(page, range) / range) : std::min(track, 8);
        // span is at least 1, so the offset division below never divides by zero, even when the
        // page covers the whole range.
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
    // valid is false for an empty bar, and ScrollBarHit then ignores it.
    g.valid = !g.bar.IsRectEmpty();
    return g;
}

// Inverts ScrollBarGeometry: maps a stylus point back to a scroll position. grab is where inside
// the thumb the stylus took it, so the thumb does not jump to the point. Example continuing the
// geometry case: free 180, span 90, at 90 gives (90*90 + 90)/180 = 45. Adding free/2 rounds to the
// nearest position.
int ThumbPosFromPoint(const WndRec* r, int bar, POINT pt, int grab) {
    SbGeom g = ScrollBarGeometry(r, bar);
    const SCROLLINFO& si = bar == SB_VERT ? r->vscroll : r->hscroll;
    int range = si.nMax - si.nMin + 1;
    // The page is treated as at least 1 here, matching the span used by ScrollBarGeometry, so the
    // forward and inverse maps agree.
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

// Tests the vertical bar first, then the horizontal. Pressing the thumb only records the drag
// state and posts nothing. Pressing an arrow or the track posts one WM_VSCROLL or WM_HSCROLL at
// once. Returns true whenever the point is on a bar, so the tap is not also delivered as a click.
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
        // sbWnd is recorded even for arrow and page presses, so the following moves are swallowed
        // and the release posts SB_ENDSCROLL to this window.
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
// focus and capture

HWND SetFocus(HWND h) {
    // A null h clears focus. A handle that is not a known window fails with null and changes
    // nothing.
    State& s = S();
    WndRec* r = h ? wm::Lookup(h) : nullptr;
    if (h && !r) return nullptr;
    HWND old = s.focus;
    // Refocusing the window that already has focus sends no messages.
    if (old == h) return old;
    // Focus is stored before WM_KILLFOCUS is sent, so the losing window's handler already sees the
    // new focus through GetFocus.
    s.focus = h;
    if (WndRec* o = wm::Lookup(old)) Dispatch(o, WM_KILLFOCUS, reinterpret_cast<WPARAM>(h), 0);
    if (s.focus != h) return old;  // the kill-focus handler moved it
    // h is looked up again because the kill-focus handler may have destroyed it.
    if (r && wm::Lookup(h)) {
        WndRec* top = r;
        while (top->parent && top->parent != s.desktop) top = top->parent;
        s.active = top->h;
        Dispatch(r, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
    }
    // The previous focus is returned only if it still exists after the handlers ran.
    return wm::Lookup(old) ? old : nullptr;
}

HWND GetFocus() { return wm::Lookup(S().focus) ? S().focus : nullptr; }

// Fails with null for an unknown window. The window losing capture gets WM_CAPTURECHANGED with the
// new holder in lParam; taking capture again sends nothing.
HWND SetCapture(HWND h) {
    State& s = S();
    if (!wm::Lookup(h)) return nullptr;
    HWND old = s.capture;
    s.capture = h;
    if (old && old != h)
        if (WndRec* o = wm::Lookup(old)) Dispatch(o, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(h));
    return old;
}

// Always returns TRUE. The previous holder, if it still exists, is told through WM_CAPTURECHANGED
// with lParam 0.
BOOL ReleaseCapture() {
    State& s = S();
    HWND old = s.capture;
    s.capture = nullptr;
    if (WndRec* o = wm::Lookup(old)) Dispatch(o, WM_CAPTURECHANGED, 0, 0);
    return TRUE;
}

HWND GetCapture() { return wm::Lookup(S().capture) ? S().capture : nullptr; }

HWND GetActiveWindow() { return wm::Lookup(S().active) ? S().active : nullptr; }

// Sends no messages. An unknown h leaves the active window unchanged, and the previous active
// window is returned either way.
HWND SetActiveWindow(HWND h) {
    HWND old = GetActiveWindow();
    if (wm::Lookup(h)) S().active = h;
    return old;
}

// Returns null for a point that lies only on the desktop itself, because HitTest never returns the
// root.
HWND WindowFromPoint(POINT screenPt) {
    WndRec* r = HitTest(S().desktop, screenPt);
    return r ? r->h : nullptr;
}

// Unlike WindowFromPoint, this looks only at direct children, tests their window rectangles rather
// than their visible clips, and ignores WS_VISIBLE. A point in no child returns the parent if it
// lies in the parent's client area, else null.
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

// ---------------------------------------------------------------------------
// input

namespace wm {

// Without capture, the tap goes to the deepest visible window under the point, and is dropped if
// that window or an ancestor is disabled. With capture, every tap goes to the capturing window,
// without the enabled check. A press on either window's own scroll bar becomes scrolling instead
// of a click.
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
    // It is a double tap when it lands on the same window within kDoubleTapMs and
    // kDoubleTapDistance of the previous tap, and that tap was not itself a double. So a third
    // quick tap starts a new single tap.
    bool dbl = !s.lastWasDouble && r->h == s.lastTapWnd && now - s.lastTapTime <= kDoubleTapMs &&
               std::abs(pt.x - s.lastTapPt.x) <= kDoubleTapDistance &&
               std::abs(pt.y - s.lastTapPt.y) <= kDoubleTapDistance;
    s.lastWasDouble = dbl;
    s.lastTapWnd = r->h;
    s.lastTapPt = pt;
    s.lastTapTime = now;
    // The pressed window is remembered so that later moves and the release reach it even without
    // capture.
    s.pressed = r->h;
    s.downPt = pt;
    s.downTime = now;
    // holdArmed marks a possible tap-and-hold. It is cleared once the stylus strays beyond
    // kDoubleTapDistance or lifts.
    s.holdArmed = true;
    POINT cp = pt;
    ::ScreenToClient(r->h, &cp);
    // lParam carries the point in the target's client coordinates.
    PostInput(r->h, dbl ? WM_LBUTTONDBLCLK : WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(cp.x, cp.y));
}

// During a thumb drag, moves update nTrackPos and post SB_THUMBTRACK with the position in the high
// word. During an arrow or page press, moves are swallowed.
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
    // Without capture, moves go to the window that got the press. If there is none, nothing is
    // posted.
    WndRec* r = targetH ? Lookup(targetH) : Lookup(s.pressed);
    if (!r) return;
    POINT cp = pt;
    ::ScreenToClient(r->h, &cp);
    PostInput(r->h, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(cp.x, cp.y));
}

// Ending a scroll bar gesture posts SB_THUMBPOSITION with the final position (only for a thumb
// drag), then SB_ENDSCROLL in every case, and clears the gesture.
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
    // If the pressed window is gone, the release goes to whatever window is under the point. The
    // disabled check applies only when nothing has capture. wParam is 0 because the button is now
    // up.
    if (!r) r = HitTest(s.desktop, pt);
    if (!r || (!targetH && !EnabledChain(r))) return;
    POINT cp = pt;
    ::ScreenToClient(r->h, &cp);
    PostInput(r->h, WM_LBUTTONUP, 0, MAKELPARAM(cp.x, cp.y));
}

namespace {
// While the redirect window still exists, it receives keys ahead of the focus. A stale handle is
// ignored but not cleared.
HWND g_keyRedirect = nullptr;
HWND KeyTarget() {
    if (g_keyRedirect && Lookup(g_keyRedirect)) return g_keyRedirect;
    if (HWND f = GetFocus()) return f;
    if (HWND a = GetActiveWindow()) return a;
    return nullptr;
}
}  // namespace

void SetKeyRedirect(HWND h) { g_keyRedirect = h; }

// WM_CHAR follows WM_KEYDOWN only when the event carries a character. lParam 1 gives a repeat
// count of one.
void KeyDown(UINT vk, wchar_t ch) {
    HWND t = KeyTarget();
    if (!t) return;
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

// Quit closes the main window through WM_CLOSE when there is one, so the program runs its normal
// close path.
void FeedEvent(const InputEvent& ev) {
    switch (ev.type) {
    case InputEvent::StylusDown: StylusDown(ev.pt); break;
    case InputEvent::StylusMove: StylusMove(ev.pt); break;
    case InputEvent::StylusUp: StylusUp(ev.pt); break;
    case InputEvent::KeyDown: KeyDown(ev.vk, ev.ch); break;
    case InputEvent::KeyUp: KeyUp(ev.vk); break;
    case InputEvent::Char: Char(ev.ch); break;
    case InputEvent::Rotate: RotateScreen(); break;
    case InputEvent::Quit: {
        // The window's close button closes the main window as the program's
        // own Exit would (it saves and then quits); without one, quit.
        CWnd* main = AfxGetMainWnd();
        if (main && main->GetSafeHwnd())
            main->PostMessage(WM_CLOSE);
        else
            PostQuitMessage(0);
        break;
    }
    default: break;
    }
}

// Handles at most 1000 events per call, so a backend that keeps producing events cannot hold the
// loop here; the rest wait for the next call. Returns whether any event was handled.
bool PollInput() {
    bool any = false;
    InputEvent ev;
    for (int i = 0; i < 1000 && Backend::Get().PollEvent(ev); ++i) {
        FeedEvent(ev);
        any = true;
    }
    return any;
}

}  // namespace wm
