/*
 * Wraps window-manager records (WndRec, reached through wm::) in CWnd objects and supplies the
 * default window procedure, which handles text, font, close, erase and cancel-mode and paints the
 * non-client frame, caption and scroll bars. An object is bound to a record by wm::CreateFor or
 * wm::Attach and unbound by wm::Detach or its destructor. Most members forward to the global API
 * with m_hWnd and map any returned handle back to an object through FromHandle. Messages enter
 * through WindowProc, which pushes them on a shared stack and dispatches through OnWndMsg to the
 * virtual On* handlers. The base handlers call Default, which reads the current message back from
 * that stack and passes it to the record's procedure or the global DefWindowProc.
 */
#include "platform/ui/Wnd.h"

#include <algorithm>
#include <cwchar>
#include <deque>

#include "platform/ui/DC.h"
#include "platform/ui/UiStyle.h"
#include "platform/ui/WindowDC.h"

IMPLEMENT_DYNCREATE(CWnd, CCmdTarget)

const CWnd CWnd::wndTop(PlaceTag{}, HWND_TOP);
// Like wndTop, these objects carry only a placement value as their handle, for use as
// SetWindowPos's insertAfter; the destructor recognizes all four by address and returns at once.
const CWnd CWnd::wndBottom(PlaceTag{}, HWND_BOTTOM);
const CWnd CWnd::wndTopMost(PlaceTag{}, HWND_TOPMOST);
const CWnd CWnd::wndNoTopMost(PlaceTag{}, HWND_NOTOPMOST);

// AfxRegisterWndClass ignores its arguments and always returns this one class name.
const wchar_t* const kPlainWindowClass = L"KvWnd";

// ---------------------------------------------------------------------------
// The OS's default window procedure: text, font, close, erase and the
// non-client parts (border, caption, window scroll bars).

namespace {

// Fills the track, then draws both arrow buttons framed with their arrows (codes 0 and 1 on a
// vertical bar, 2 and 3 on a horizontal one); the thumb is drawn only when geom left it non-empty,
// which happens when the track has room.
void PaintScrollBar(CDC& dc, const CRect& bar, const CRect& up, const CRect& down, const CRect& thumb, bool vert) {
    dc.FillSolidRect(&bar, ui::kTrack);
    dc.FillSolidRect(&up, ui::kFace);
    dc.FillSolidRect(&down, ui::kFace);
    ui::Frame(dc, up, ui::kShadow);
    ui::Frame(dc, down, ui::kShadow);
    ui::Arrow(dc, up, vert ? 0 : 2, ui::kText);
    ui::Arrow(dc, down, vert ? 1 : 3, ui::kText);
    if (!thumb.IsRectEmpty()) {
        dc.FillSolidRect(&thumb, ui::kThumb);
        ui::Frame(dc, thumb, ui::kShadow);
    }
}

// Draws in screen coordinates, clipped to the visible part of the window; null and the desktop are
// skipped. The border width is the left inset, drawn as nested one-pixel rings: with an inset of 3
// the rings sit at deflations 0, 1 and 2, the outermost in kFrame and the others in kShadow.
void NcPaint(WndRec* r) {
    if (!r || r == wm::Desktop()) return;
    CDC dc;
    CRect wr = wm::WindowRectInScreen(r);
    dc.BindScreen(CPoint(0, 0), wm::VisibleWindowClip(r));
    CRect ins = wm::NonClientInsets(r);
    int b = ins.left;
    for (int i = 0; i < b; ++i) {
        CRect f = wr;
        f.DeflateRect(i, i);
        ui::Frame(dc, f, i == 0 ? ui::kFrame : ui::kShadow);
    }
    // WS_CAPTION is two style bits, so the comparison requires both; either bit alone gives no
    // caption.
    if ((r->style & WS_CAPTION) == WS_CAPTION) {
        int ch = GetSystemMetrics(SM_CYCAPTION);
        CRect cap(wr.left + b, wr.top + b, wr.right - b, wr.top + b + ch);
        dc.FillSolidRect(&cap, ui::kCaption);
        // The caption font is swapped in only for the title and restored right after, so the rest
        // of the painting uses the DC's own font.
        CFont* old = dc.SelectObject(CFont::FromHandle(ui::BoldFont()));
        dc.SetTextColor(ui::kCaptionText);
        dc.SetBkMode(TRANSPARENT);
        CRect tr = cap;
        tr.left += ui::Px(4);
        dc.DrawText(r->text.c_str(), static_cast<int>(r->text.size()), &tr, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        dc.SelectObject(old);
    }
    int sbw = GetSystemMetrics(SM_CXVSCROLL), sbh = GetSystemMetrics(SM_CYHSCROLL);
    // Vertical and horizontal bars (their geometry matches the input side).
    auto geom = [&](int bar, CRect& barR, CRect& up, CRect& down, CRect& thumb) {
        const SCROLLINFO& si = bar == SB_VERT ? r->vscroll : r->hscroll;
        int caption = ((r->style & WS_CAPTION) == WS_CAPTION) ? GetSystemMetrics(SM_CYCAPTION) : 0;
        bool vert = bar == SB_VERT;
        if (vert)
            barR = CRect(wr.right - b - sbw, wr.top + b + caption, wr.right - b, wr.bottom - b - ((r->style & WS_HSCROLL) ? sbh : 0));
        else
            barR = CRect(wr.left + b, wr.bottom - b - sbh, wr.right - b - ((r->style & WS_VSCROLL) ? sbw : 0), wr.bottom - b);
        int len = vert ? barR.Height() : barR.Width();
        // Arrows are capped at half the bar length so the two buttons never overlap: a 20-pixel
        // bar with a 17-pixel metric gets 10-pixel arrows and no track.
        int arrow = std::min(vert ? sbw : sbh, len / 2);
        if (vert) {
            up = CRect(barR.left, barR.top, barR.right, barR.top + arrow);
            down = CRect(barR.left, barR.bottom - arrow, barR.right, barR.bottom);
        } else {
            up = CRect(barR.left, barR.top, barR.left + arrow, barR.bottom);
            down = CRect(barR.right - arrow, barR.top, barR.right, barR.bottom);
        }
        int track = len - 2 * arrow;
        int range = si.nMax - si.nMin + 1;
        int page = static_cast<int>(si.nPage);
        // Thumb length is the page's share of the track, at least min(track, 8). With track 100,
        // nMin 0, nMax 199 and nPage 50: range 200, length 100*50/200 = 25. A zero range or page
        // gives the minimum.
        int tl = range > 0 && page > 0 ? std::max(std::min(track, 8), track * std::min(page, range) / range) : std::min(track, 8);
        // Span is the number of positions the thumb can move through, never below 1 so the
        // division is defined. Continuing the example: span 150, nPos 75 gives offset
        // (100-25)*75/150 = 37.
        int span = std::max(1, range - std::max(page, 1));
        int pos = std::clamp(si.nPos - si.nMin, 0, span);
        int off = (track - tl) * pos / span;
        // A track of zero or less leaves no room, so the thumb is emptied and PaintScrollBar skips
        // it.
        if (track <= 0)
            thumb = CRect();
        else if (vert)
            thumb = CRect(barR.left, up.bottom + off, barR.right, up.bottom + off + tl);
        else
            thumb = CRect(up.right + off, barR.top, up.right + off + tl, barR.bottom);
    };
    // The same rectangles are reused for both bars; geom overwrites all four before each paint.
    CRect barR, up, down, thumb;
    if (r->style & WS_VSCROLL) {
        geom(SB_VERT, barR, up, down, thumb);
        PaintScrollBar(dc, barR, up, down, thumb, true);
    }
    if (r->style & WS_HSCROLL) {
        geom(SB_HORZ, barR, up, down, thumb);
        PaintScrollBar(dc, barR, up, down, thumb, false);
    }
    if ((r->style & WS_VSCROLL) && (r->style & WS_HSCROLL)) {
        CRect corner(wr.right - b - sbw, wr.bottom - b - sbh, wr.right - b, wr.bottom - b);
        dc.FillSolidRect(&corner, ui::kFace);
    }
    (void)ins;
}

// Falls back to ui::kWindow when the record's class name is not registered.
COLORREF ClassBackground(const WndRec* r) {
    const WndClassInfo* info = FindWindowClass(r->cls.c_str());
    return info ? info->background : ui::kWindow;
}

}  // namespace

// Unknown handles and every message not listed return 0.
LRESULT DefWindowProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    WndRec* r = wm::Lookup(h);
    if (!r) return 0;
    switch (msg) {
    // A null text clears the title. Captioned windows mark the frame dirty because the title is
    // painted in the non-client caption.
    case WM_SETTEXT: {
        auto* text = reinterpret_cast<const wchar_t*>(lp);
        r->text = text ? text : L"";
        if ((r->style & WS_CAPTION) == WS_CAPTION) r->ncDirty = true;
        ::InvalidateRect(h, nullptr, TRUE);
        return TRUE;
    }
    // wp is the buffer size in characters, terminator included; the copy is cut to fit and always
    // terminated. With text "Hello" and max 4 the buffer gets "Hel" and 3 is returned.
    case WM_GETTEXT: {
        auto* buf = reinterpret_cast<wchar_t*>(lp);
        int max = static_cast<int>(wp);
        if (!buf || max <= 0) return 0;
        int n = std::min<int>(max - 1, static_cast<int>(r->text.size()));
        std::wmemcpy(buf, r->text.data(), n);
        buf[n] = 0;
        return n;
    }
    case WM_GETTEXTLENGTH: return static_cast<LRESULT>(r->text.size());
    // The handle is stored as given; a non-zero lp asks for a repaint with erase.
    case WM_SETFONT:
        r->font = reinterpret_cast<HFONT>(wp);
        if (lp) ::InvalidateRect(h, nullptr, TRUE);
        return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(r->font);
    case WM_CLOSE: ::DestroyWindow(h); return 0;
    // A class registered with eraseBackground off is left unerased and reports 0; unknown classes
    // are erased. wp may carry a DC; without one a client DC is made for the fill. Returning 1
    // reports the background erased.
    case WM_ERASEBKGND: {
        const WndClassInfo* info = FindWindowClass(r->cls.c_str());
        if (info && !info->eraseBackground) return 0;
        auto* dc = reinterpret_cast<CDC*>(wp);
        CRect c;
        ::GetClientRect(h, &c);
        if (dc) {
            dc->FillSolidRect(&c, ClassBackground(r));
        } else {
            CClientDC cdc(CWnd::FromHandle(h));
            cdc.FillSolidRect(&c, ClassBackground(r));
        }
        return 1;
    }
    case WM_NCPAINT: NcPaint(r); return 0;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        BeginPaint(h, &ps);
        EndPaint(h, &ps);
        return 0;
    }
    // Capture is released only when this window holds it, so cancel-mode sent elsewhere leaves
    // another window's capture alone.
    case WM_CANCELMODE:
        if (::GetCapture() == h) ::ReleaseCapture();
        return 0;
    case WM_NOTIFY:
    case WM_COMMAND: return 0;
    }
    return 0;
}

// ---------------------------------------------------------------------------
// CWnd

CWnd::~CWnd() {
    // The placement objects own no window, so none of the cleanup applies to them.
    if (this == &wndTop || this == &wndBottom || this == &wndTopMost || this == &wndNoTopMost) return;
    if (m_hWnd && wm::Lookup(m_hWnd)) {
        WndRec* r = wm::Lookup(m_hWnd);
        // Only the object bound to the record destroys the window. If the record still names this
        // object afterwards, it is detached so the record keeps no pointer to a dying object.
        if (r->wnd == this) {
            // The object goes: its window goes with it.
            HWND h = m_hWnd;
            ::DestroyWindow(h);
            if (WndRec* still = wm::Lookup(h); still && still->wnd == this) wm::Detach(h, this);
        }
    }
    // A dead record may still name this object; make sure nothing follows it.
    if (WndRec* d = wm::LookupAny(m_hWnd); d && d->wnd == this) d->wnd = nullptr;
    m_hWnd = nullptr;
}

// Null both for unknown handles and for live records with no object bound.
CWnd* CWnd::FromHandle(HWND h) {
    WndRec* r = wm::Lookup(h);
    return r ? r->wnd : nullptr;
}

// Same lookup, but objects on records flagged ownsWnd are not returned.
CWnd* CWnd::FromHandlePermanent(HWND h) {
    WndRec* r = wm::Lookup(h);
    return r && !r->ownsWnd ? r->wnd : nullptr;
}

// WS_CHILD is always added, and the rectangle becomes position plus width and height.
BOOL CWnd::Create(LPCTSTR className, LPCTSTR windowName, DWORD style, const RECT& rect, CWnd* parent, UINT id,
                  CCreateContext* context) {
    return CreateEx(0, className, windowName, style | WS_CHILD, rect.left, rect.top, rect.right - rect.left,
                    rect.bottom - rect.top, parent ? parent->m_hWnd : nullptr, id, context);
}

// A live window blocks a second create. PreCreateWindow may edit any field of cs or veto the
// create, which is why the values passed on are read back from cs rather than from the arguments.
BOOL CWnd::CreateEx(DWORD exStyle, LPCTSTR className, LPCTSTR windowName, DWORD style, int x, int y, int cx, int cy,
                    HWND parent, UINT id, LPVOID param) {
    if (m_hWnd && wm::Lookup(m_hWnd)) return FALSE;  // already has a window
    CREATESTRUCT cs{param, nullptr, reinterpret_cast<HMENU>(static_cast<std::uintptr_t>(id)), parent, cy, cx, y, x,
                    static_cast<LONG>(style), windowName, className, exStyle};
    if (!PreCreateWindow(cs)) return FALSE;
    HWND h = wm::CreateFor(this, cs.dwExStyle, cs.lpszClass, cs.lpszName, static_cast<DWORD>(cs.style), cs.x, cs.y,
                           cs.cx, cs.cy, cs.hwndParent, id, cs.lpCreateParams);
    return h != nullptr;
}

BOOL CWnd::CreateEx(DWORD exStyle, LPCTSTR className, LPCTSTR windowName, DWORD style, const RECT& rect, CWnd* parent,
                    UINT id, LPVOID param) {
    return CreateEx(exStyle, className, windowName, style, rect.left, rect.top, rect.right - rect.left,
                    rect.bottom - rect.top, parent ? parent->m_hWnd : nullptr, id, param);
}

// The base version accepts every create unchanged.
BOOL CWnd::PreCreateWindow(CREATESTRUCT&) { return TRUE; }

BOOL CWnd::DestroyWindow() {
    if (!m_hWnd) return FALSE;
    return ::DestroyWindow(m_hWnd);
}

// Unknown handles fail here; whether an already bound record accepts this object is left to
// wm::Attach.
BOOL CWnd::Attach(HWND h) {
    if (!wm::Lookup(h)) return FALSE;
    return wm::Attach(h, this) ? TRUE : FALSE;
}

// Returns the previous handle, possibly null, and always clears m_hWnd.
HWND CWnd::Detach() {
    HWND h = m_hWnd;
    if (h) wm::Detach(h, this);
    m_hWnd = nullptr;
    return h;
}

BOOL CWnd::SubclassWindow(HWND h) { return Attach(h); }

// Fails when there is no parent or the parent has no control with that id.
BOOL CWnd::SubclassDlgItem(UINT id, CWnd* parent) {
    if (!parent) return FALSE;
    HWND h = ::GetDlgItem(parent->m_hWnd, static_cast<int>(id));
    return h ? SubclassWindow(h) : FALSE;
}

HWND CWnd::UnsubclassWindow() { return Detach(); }

CWnd* CWnd::GetParent() const { return FromHandle(::GetParent(m_hWnd)); }

CWnd* CWnd::SetParent(CWnd* newParent) {
    return FromHandle(::SetParent(m_hWnd, newParent ? newParent->m_hWnd : nullptr));
}

// An explicit owner on the record wins; otherwise the parent stands in.
CWnd* CWnd::GetOwner() const {
    WndRec* r = wm::Lookup(m_hWnd);
    if (!r) return nullptr;
    if (r->owner) return FromHandle(r->owner);
    return GetParent();
}

// Climbs parents until the next one would be the desktop or none, and returns that window's
// object, which can be null. A top-level window returns its own object.
CWnd* CWnd::GetTopLevelParent() const {
    WndRec* r = wm::Lookup(m_hWnd);
    if (!r) return nullptr;
    while (r->parent && r->parent != wm::Desktop()) r = r->parent;
    return r->wnd;
}

CWnd* CWnd::GetDlgItem(int id) const { return FromHandle(::GetDlgItem(m_hWnd, id)); }
int CWnd::GetDlgCtrlID() const { return ::GetDlgCtrlID(m_hWnd); }
// Returns the previous id as SetWindowLong reports it.
int CWnd::SetDlgCtrlID(int id) { return static_cast<int>(::SetWindowLong(m_hWnd, GWL_ID, id)); }
CWnd* CWnd::GetWindow(UINT cmd) const { return FromHandle(::GetWindow(m_hWnd, cmd)); }
CWnd* CWnd::GetTopWindow() const { return FromHandle(::GetWindow(m_hWnd, GW_CHILD)); }
CWnd* CWnd::GetNextWindow(UINT flag) const { return FromHandle(::GetWindow(m_hWnd, flag)); }
BOOL CWnd::IsChild(const CWnd* wnd) const { return wnd ? ::IsChild(m_hWnd, wnd->m_hWnd) : FALSE; }

DWORD CWnd::GetStyle() const { return static_cast<DWORD>(::GetWindowLong(m_hWnd, GWL_STYLE)); }
DWORD CWnd::GetExStyle() const { return static_cast<DWORD>(::GetWindowLong(m_hWnd, GWL_EXSTYLE)); }

namespace {
// Applies a style change; with SWP_FRAMECHANGED the frame is recomputed and
// a changed client size is told by WM_SIZE (scroll bars switched at run time).
BOOL ChangeStyle(HWND h, bool ex, DWORD remove, DWORD add, UINT flags) {
    WndRec* r = wm::Lookup(h);
    if (!r) return FALSE;
    DWORD& st = ex ? r->exStyle : r->style;
    // An unchanged style returns FALSE without marking the frame or sending anything. Adding
    // WS_VSCROLL to a window that has it is such a case.
    DWORD ns = (st & ~remove) | add;
    if (ns == st) return FALSE;
    // The client size is taken before the bits change so the comparison below can see what the new
    // frame did to it.
    CRect before;
    ::GetClientRect(h, &before);
    st = ns;
    r->ncDirty = true;
    // Only the extra SWP flags reach SetWindowPos; size, position, z-order and activation are held
    // fixed. SWP_FRAMECHANGED is handled here instead.
    if (flags & ~SWP_FRAMECHANGED)
        ::SetWindowPos(h, nullptr, 0, 0, 0, 0,
                       SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | (flags & ~SWP_FRAMECHANGED));
    // The window is looked up again because SetWindowPos may have run handlers that destroyed it.
    if ((flags & SWP_FRAMECHANGED) && wm::Lookup(h)) {
        ::RedrawWindow(h, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
        CRect after;
        ::GetClientRect(h, &after);
        // WM_SIZE goes out only on a real change: adding WS_VSCROLL to a 300-pixel client shrinks
        // it by SM_CXVSCROLL and is reported, while a change of colour-only style bits is not.
        if (after.Size() != before.Size())
            ::SendMessage(h, WM_SIZE, SIZE_RESTORED, MAKELPARAM(after.Width(), after.Height()));
    }
    return TRUE;
}
}  // namespace

BOOL CWnd::ModifyStyle(DWORD remove, DWORD add, UINT flags) { return ChangeStyle(m_hWnd, false, remove, add, flags); }

BOOL CWnd::ModifyStyleEx(DWORD remove, DWORD add, UINT flags) { return ChangeStyle(m_hWnd, true, remove, add, flags); }

BOOL CWnd::ShowWindow(int cmd) { return ::ShowWindow(m_hWnd, cmd); }
BOOL CWnd::IsWindowVisible() const { return ::IsWindowVisible(m_hWnd); }
BOOL CWnd::EnableWindow(BOOL enable) { return ::EnableWindow(m_hWnd, enable); }
BOOL CWnd::IsWindowEnabled() const { return ::IsWindowEnabled(m_hWnd); }
void CWnd::SetWindowText(LPCTSTR text) { ::SetWindowText(m_hWnd, text); }
int CWnd::GetWindowText(LPTSTR buf, int max) const { return ::GetWindowText(m_hWnd, buf, max); }
// The buffer holds the length plus a terminator, and the string takes the count actually copied,
// not the length asked for first.
void CWnd::GetWindowText(CString& out) const {
    int n = GetWindowTextLength();
    std::wstring buf(static_cast<std::size_t>(n) + 1, L'\0');
    int got = ::GetWindowText(m_hWnd, buf.data(), n + 1);
    out = CString(buf.c_str(), got);
}
int CWnd::GetWindowTextLength() const { return ::GetWindowTextLength(m_hWnd); }

void CWnd::SetFont(CFont* font, BOOL redraw) {
    // A null font sends a null handle; redraw travels in lParam, which DefWindowProc treats as a
    // repaint request when non-zero.
    SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(font ? static_cast<HFONT>(*font) : nullptr), redraw);
}

void CWnd::SetRedraw(BOOL redraw) { SendMessage(WM_SETREDRAW, static_cast<WPARAM>(redraw)); }

CFont* CWnd::GetFont() const {
    auto h = reinterpret_cast<HFONT>(SendMessage(WM_GETFONT));
    return h ? CFont::FromHandle(h) : nullptr;
}

void CWnd::MoveWindow(int x, int y, int cx, int cy, BOOL repaint) { ::MoveWindow(m_hWnd, x, y, cx, cy, repaint); }
void CWnd::MoveWindow(LPCRECT r, BOOL repaint) {
    if (r) ::MoveWindow(m_hWnd, r->left, r->top, r->right - r->left, r->bottom - r->top, repaint);
}
BOOL CWnd::SetWindowPos(const CWnd* insertAfter, int x, int y, int cx, int cy, UINT flags) {
    return ::SetWindowPos(m_hWnd, insertAfter ? insertAfter->m_hWnd : nullptr, x, y, cx, cy, flags);
}
// A failed call leaves a zero rectangle rather than whatever the caller passed in.
void CWnd::GetWindowRect(LPRECT r) const {
    if (!::GetWindowRect(m_hWnd, r) && r) *r = RECT{0, 0, 0, 0};
}
void CWnd::GetClientRect(LPRECT r) const {
    if (!::GetClientRect(m_hWnd, r) && r) *r = RECT{0, 0, 0, 0};
}
void CWnd::ClientToScreen(LPPOINT p) const { ::ClientToScreen(m_hWnd, p); }
// Converts the rectangle as two points, relying on RECT storing left,top followed by right,bottom.
void CWnd::ClientToScreen(LPRECT r) const {
    if (!r) return;
    ::ClientToScreen(m_hWnd, reinterpret_cast<LPPOINT>(&r->left));
    ::ClientToScreen(m_hWnd, reinterpret_cast<LPPOINT>(&r->right));
}
void CWnd::ScreenToClient(LPPOINT p) const { ::ScreenToClient(m_hWnd, p); }
void CWnd::ScreenToClient(LPRECT r) const {
    if (!r) return;
    ::ScreenToClient(m_hWnd, reinterpret_cast<LPPOINT>(&r->left));
    ::ScreenToClient(m_hWnd, reinterpret_cast<LPPOINT>(&r->right));
}
// Two points cover the rectangle's corners; a null target maps to screen coordinates.
void CWnd::MapWindowPoints(CWnd* to, LPRECT r) const {
    ::MapWindowPoints(m_hWnd, to ? to->m_hWnd : nullptr, reinterpret_cast<LPPOINT>(r), 2);
}
void CWnd::MapWindowPoints(CWnd* to, LPPOINT pts, UINT count) const {
    ::MapWindowPoints(m_hWnd, to ? to->m_hWnd : nullptr, pts, count);
}

// Centers over the alternate window or else the owner. A popup uses the center window's screen
// rectangle; a child uses its client rectangle, already in parent client coordinates. With no
// usable area the whole screen is used: 400x300 on 1920x1080 lands at 760,390. Only non-child
// windows are clamped onto the screen.
void CWnd::CenterWindow(CWnd* alternate) {
    WndRec* r = wm::Lookup(m_hWnd);
    if (!r) return;
    CRect area;
    CWnd* center = alternate ? alternate : GetOwner();
    if (center && center->m_hWnd && (r->style & WS_CHILD) == 0)
        center->GetWindowRect(&area);
    else if (center && center->m_hWnd)
        center->GetClientRect(&area);
    CSize screen = wm::ScreenSize();
    if (area.IsRectEmpty()) area = CRect(0, 0, screen.cx, screen.cy);
    CRect me;
    GetWindowRect(&me);
    int x = area.left + (area.Width() - me.Width()) / 2;
    int y = area.top + (area.Height() - me.Height()) / 2;
    if (!(r->style & WS_CHILD)) {
        x = std::clamp(x, 0, std::max(0, static_cast<int>(screen.cx) - me.Width()));
        y = std::clamp(y, 0, std::max(0, static_cast<int>(screen.cy) - me.Height()));
    } else {
        // child: area was in parent client coordinates already
    }
    ::SetWindowPos(m_hWnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CWnd::BringWindowToTop() { ::BringWindowToTop(m_hWnd); }

void CWnd::Invalidate(BOOL erase) { ::InvalidateRect(m_hWnd, nullptr, erase); }
void CWnd::InvalidateRect(LPCRECT r, BOOL erase) { ::InvalidateRect(m_hWnd, r, erase); }
void CWnd::ValidateRect(LPCRECT r) { ::ValidateRect(m_hWnd, r); }
void CWnd::UpdateWindow() { ::UpdateWindow(m_hWnd); }
BOOL CWnd::RedrawWindow(LPCRECT r, void* rgn, UINT flags) { return ::RedrawWindow(m_hWnd, r, rgn, flags); }
BOOL CWnd::GetUpdateRect(LPRECT r, BOOL erase) { return ::GetUpdateRect(m_hWnd, r, erase); }
CDC* CWnd::GetDC() { return ::GetDC(m_hWnd); }
CDC* CWnd::GetWindowDC() { return ::GetWindowDC(m_hWnd); }
int CWnd::ReleaseDC(CDC* dc) { return ::ReleaseDC(m_hWnd, dc); }

CWnd* CWnd::SetFocus() { return FromHandle(::SetFocus(m_hWnd)); }
CWnd* CWnd::GetFocus() { return FromHandle(::GetFocus()); }
CWnd* CWnd::SetCapture() { return FromHandle(::SetCapture(m_hWnd)); }
CWnd* CWnd::GetCapture() { return FromHandle(::GetCapture()); }
CWnd* CWnd::GetActiveWindow() { return FromHandle(::GetActiveWindow()); }
CWnd* CWnd::SetActiveWindow() { return FromHandle(::SetActiveWindow(m_hWnd)); }

LRESULT CWnd::SendMessage(UINT msg, WPARAM wp, LPARAM lp) const { return ::SendMessage(m_hWnd, msg, wp, lp); }
BOOL CWnd::PostMessage(UINT msg, WPARAM wp, LPARAM lp) const { return ::PostMessage(m_hWnd, msg, wp, lp); }
LRESULT CWnd::SendDlgItemMessage(int id, UINT msg, WPARAM wp, LPARAM lp) const {
    return ::SendMessage(::GetDlgItem(m_hWnd, id), msg, wp, lp);
}
void CWnd::SetDlgItemText(int id, LPCTSTR text) { ::SetWindowText(::GetDlgItem(m_hWnd, id), text); }
int CWnd::GetDlgItemText(int id, CString& out) const {
    CWnd* w = GetDlgItem(id);
    if (!w) {
        out.Empty();
        return 0;
    }
    w->GetWindowText(out);
    return out.GetLength();
}
int CWnd::GetDlgItemText(int id, LPTSTR buf, int max) const { return ::GetWindowText(::GetDlgItem(m_hWnd, id), buf, max); }
// Signed mode reinterprets the bits, so 0xFFFFFFFF is shown as "-1".
void CWnd::SetDlgItemInt(int id, UINT value, BOOL isSigned) {
    CString s;
    if (isSigned)
        s.Format(L"%d", static_cast<int>(value));
    else
        s.Format(L"%u", value);
    SetDlgItemText(id, s);
}
// The trimmed text must be a complete base-10 number. " 42 " gives 42; "4x" or empty gives 0 with
// translated FALSE; "-3" fails in unsigned mode.
UINT CWnd::GetDlgItemInt(int id, BOOL* translated, BOOL isSigned) const {
    CString s;
    GetDlgItemText(id, s);
    s.Trim();
    wchar_t* end = nullptr;
    long v = std::wcstol(s.GetString(), &end, 10);
    bool ok = !s.IsEmpty() && end && *end == 0 && (isSigned || v >= 0);
    if (translated) *translated = ok;
    return ok ? static_cast<UINT>(v) : 0;
}
void CWnd::CheckDlgButton(int id, UINT check) { SendDlgItemMessage(id, 0x00F1 /*BM_SETCHECK*/, check, 0); }
UINT CWnd::IsDlgButtonChecked(int id) const {
    return static_cast<UINT>(SendDlgItemMessage(id, 0x00F0 /*BM_GETCHECK*/, 0, 0));
}
// Every id in the inclusive range is set, 1 for checkId and 0 for the rest; a checkId outside the
// range clears them all.
void CWnd::CheckRadioButton(int firstId, int lastId, int checkId) {
    for (int id = firstId; id <= lastId; ++id) CheckDlgButton(id, id == checkId ? 1 : 0);
}
// Returns the first checked id in order, or 0 when none is checked.
int CWnd::GetCheckedRadioButton(int firstId, int lastId) {
    for (int id = firstId; id <= lastId; ++id)
        if (IsDlgButtonChecked(id)) return id;
    return 0;
}

UINT_PTR CWnd::SetTimer(UINT_PTR id, UINT elapse, TIMERPROC proc) { return ::SetTimer(m_hWnd, id, elapse, proc); }
BOOL CWnd::KillTimer(UINT_PTR id) { return ::KillTimer(m_hWnd, id); }

// The result reports only that the window still exists after the call, not what SetScrollInfo
// returned.
BOOL CWnd::SetScrollInfo(int bar, LPSCROLLINFO si, BOOL redraw) {
    ::SetScrollInfo(m_hWnd, bar, si, redraw);
    return wm::Lookup(m_hWnd) != nullptr;
}
BOOL CWnd::GetScrollInfo(int bar, LPSCROLLINFO si, UINT mask) const {
    if (!si) return FALSE;
    si->fMask = mask;
    return ::GetScrollInfo(m_hWnd, bar, si);
}
int CWnd::SetScrollPos(int bar, int pos, BOOL redraw) { return ::SetScrollPos(m_hWnd, bar, pos, redraw); }
int CWnd::GetScrollPos(int bar) const { return ::GetScrollPos(m_hWnd, bar); }
void CWnd::SetScrollRange(int bar, int minPos, int maxPos, BOOL redraw) {
    ::SetScrollRange(m_hWnd, bar, minPos, maxPos, redraw);
}
void CWnd::GetScrollRange(int bar, LPINT minPos, LPINT maxPos) const { ::GetScrollRange(m_hWnd, bar, minPos, maxPos); }
// The highest position the page can start at, never below nMin: range 0 to 99 with page 10 gives
// 90, and page 0 gives 99.
int CWnd::GetScrollLimit(int bar) const {
    SCROLLINFO si{sizeof(SCROLLINFO), SIF_ALL, 0, 0, 0, 0, 0};
    if (!::GetScrollInfo(m_hWnd, bar, &si)) return 0;
    return std::max(si.nMin, si.nMax - std::max(static_cast<int>(si.nPage) - 1, 0));
}
void CWnd::ShowScrollBar(UINT bar, BOOL show) { ::ShowScrollBar(m_hWnd, static_cast<int>(bar), show); }
// Without a scroll rectangle the whole client scrolls and children move with it; exposed parts are
// invalidated and erased.
void CWnd::ScrollWindow(int dx, int dy, LPCRECT scroll, LPCRECT clip) {
    ::ScrollWindowEx(m_hWnd, dx, dy, scroll, clip, nullptr, nullptr,
                     (scroll ? 0 : SW_SCROLLCHILDREN) | SW_INVALIDATE | SW_ERASE);
}

// ---------------------------------------------------------------------------
// dispatch

namespace {
// The messages being handled, innermost last. Kept outside the objects: a
// handler may end with its object deleted (PostNcDestroy deleting itself,
// a window destroyed from its own handler), and nothing may touch the
// object after that.
std::deque<std::pair<const CWnd*, MSG>>& MessageStack() {
    static std::deque<std::pair<const CWnd*, MSG>> stack;
    return stack;
}
}  // namespace

// The message is pushed before dispatch and the stack is cut back to below this entry afterwards,
// dropping anything nested handlers left above it. Nothing reads members after OnWndMsg, because
// the handler may have deleted this object. Unhandled messages go to the virtual DefWindowProc.
LRESULT CWnd::WindowProc(UINT msg, WPARAM wp, LPARAM lp) {
    auto& stack = MessageStack();
    stack.emplace_back(this, MSG{m_hWnd, msg, wp, lp, 0, POINT{0, 0}});
    std::size_t depth = stack.size();
    LRESULT result = 0;
    if (!OnWndMsg(msg, wp, lp, &result)) result = DefWindowProc(msg, wp, lp);
    while (stack.size() >= depth) stack.pop_back();
    return result;
}

// Searches from the innermost entry, so nested messages for the same object give the latest one.
// Outside any handler a static zeroed MSG is returned, making Default send message 0.
const MSG* CWnd::GetCurrentMessage() const {
    auto& stack = MessageStack();
    for (auto it = stack.rbegin(); it != stack.rend(); ++it)
        if (it->first == this) return &it->second;
    static MSG none{};
    return &none;
}

// A record's stored procedure takes precedence over the global default; dead windows return 0.
LRESULT CWnd::DefWindowProc(UINT msg, WPARAM wp, LPARAM lp) {
    WndRec* r = wm::Lookup(m_hWnd);
    if (!r) return 0;
    return ::CallWindowProc(r->proc ? r->proc : ::DefWindowProc, m_hWnd, msg, wp, lp);
}

// Replays the parameters recorded at dispatch, so arguments a handler changed locally do not reach
// the default.
LRESULT CWnd::Default() {
    const MSG* m = GetCurrentMessage();
    return DefWindowProc(m->message, m->wParam, m->lParam);
}

BOOL CWnd::PreTranslateMessage(MSG*) { return FALSE; }

// Grows a client rectangle into a window rectangle by the non-client insets; the second argument
// is ignored. Insets 1,20,1,1 turn 0,0,100,50 into -1,-20,101,51.
void CWnd::CalcWindowRect(LPRECT clientRect, UINT) {
    if (!clientRect) return;
    WndRec* r = wm::Lookup(m_hWnd);
    if (!r) return;
    CRect ins = wm::NonClientInsets(r);
    clientRect->left -= ins.left;
    clientRect->top -= ins.top;
    clientRect->right += ins.right;
    clientRect->bottom += ins.bottom;
}

// FALSE when the child is unknown or has no object, so the parent goes on handling the
// notification.
BOOL CWnd::ReflectChildNotify(HWND child, UINT msg, WPARAM wp, LPARAM lp, LRESULT* result) {
    WndRec* r = wm::Lookup(child);
    if (!r || !r->wnd) return FALSE;
    return r->wnd->OnChildNotify(msg, wp, lp, result);
}

// A non-zero reply from the reflected message counts as handled; a reflected handler returning 0
// lets the parent continue.
BOOL CWnd::OnChildNotify(UINT msg, WPARAM wp, LPARAM lp, LRESULT* result) {
    // Offer the reflected form to the control's own procedure.
    LRESULT r = SendMessage(WM_REFLECT_BASE + msg, wp, lp);
    if (result) *result = r;
    return r != 0;
}

// A control's notification is first offered back to the control. Otherwise the command is routed
// with the control's notification code, or with CN_COMMAND when no control sent it.
BOOL CWnd::OnCommand(WPARAM wp, LPARAM lp) {
    UINT id = LOWORD(wp);
    int code = HIWORD(wp);
    HWND ctl = reinterpret_cast<HWND>(lp);
    if (ctl) {
        LRESULT res = 0;
        if (ReflectChildNotify(ctl, WM_COMMAND, wp, lp, &res)) return TRUE;
    }
    // Menu items and accelerators carry code 0; controls their notification code.
    if (OnCmdMsg(id, ctl ? code : CN_COMMAND, nullptr, nullptr)) return TRUE;
    return FALSE;
}

// A notification whose sender is this window itself is not reflected, which keeps it from being
// sent back to its own source. An unreflected one returns FALSE and goes on to the default
// procedure.
BOOL CWnd::OnNotify(WPARAM, LPARAM lp, LRESULT* result) {
    auto* hdr = reinterpret_cast<NMHDR*>(lp);
    if (!hdr) return FALSE;
    if (hdr->hwndFrom && hdr->hwndFrom != m_hWnd && ReflectChildNotify(hdr->hwndFrom, WM_NOTIFY, 0, lp, result))
        return TRUE;
    return FALSE;
}

// Returns TRUE with the handler's result for every listed message. WM_COMMAND and WM_NOTIFY return
// FALSE when nobody took them, so WindowProc hands them to DefWindowProc. pt is decoded for every
// message but used only by the mouse cases.
BOOL CWnd::OnWndMsg(UINT msg, WPARAM wp, LPARAM lp, LRESULT* result) {
    LRESULT r = 0;
    CPoint pt(GET_X_LPARAM(lp), GET_Y_LPARAM(lp));
    switch (msg) {
    case WM_CREATE: r = OnCreate(reinterpret_cast<LPCREATESTRUCT>(lp)); break;
    case WM_DESTROY: OnDestroy(); break;
    case WM_NCDESTROY: OnNcDestroy(); break;
    case WM_CLOSE: OnClose(); break;
    // The mask undoes the sign extension of GET_X_LPARAM/GET_Y_LPARAM: a width of 40000 would read
    // as -25536 without it.
    case WM_SIZE: OnSize(static_cast<UINT>(wp), GET_X_LPARAM(lp) & 0xFFFF, GET_Y_LPARAM(lp) & 0xFFFF); break;
    case WM_MOVE: OnMove(GET_X_LPARAM(lp), GET_Y_LPARAM(lp)); break;
    case WM_PAINT: OnPaint(); break;
    case WM_ERASEBKGND: r = OnEraseBkgnd(reinterpret_cast<CDC*>(wp)); break;
    case WM_TIMER: OnTimer(wp); break;
    case WM_SHOWWINDOW: OnShowWindow(static_cast<BOOL>(wp), static_cast<UINT>(lp)); break;
    case WM_ENABLE: OnEnable(static_cast<BOOL>(wp)); break;
    case WM_LBUTTONDOWN: OnLButtonDown(static_cast<UINT>(wp), pt); break;
    case WM_LBUTTONUP: OnLButtonUp(static_cast<UINT>(wp), pt); break;
    case WM_LBUTTONDBLCLK: OnLButtonDblClk(static_cast<UINT>(wp), pt); break;
    case WM_MOUSEMOVE: OnMouseMove(static_cast<UINT>(wp), pt); break;
    case WM_KEYDOWN: OnKeyDown(static_cast<UINT>(wp), LOWORD(lp), HIWORD(lp)); break;
    case WM_KEYUP: OnKeyUp(static_cast<UINT>(wp), LOWORD(lp), HIWORD(lp)); break;
    case WM_CHAR: OnChar(static_cast<UINT>(wp), LOWORD(lp), HIWORD(lp)); break;
    case WM_SETFOCUS: OnSetFocus(FromHandle(reinterpret_cast<HWND>(wp))); break;
    case WM_KILLFOCUS: OnKillFocus(FromHandle(reinterpret_cast<HWND>(wp))); break;
    case WM_CANCELMODE: OnCancelMode(); break;
    case WM_CAPTURECHANGED: OnCaptureChanged(FromHandle(reinterpret_cast<HWND>(lp))); break;
    case WM_GETDLGCODE: r = OnGetDlgCode(); break;
    case WM_VSCROLL:
        // The position word is sign-extended through SHORT before widening, so 0xFFFF arrives as
        // 0xFFFFFFFF. A null lp, the window's own bar, gives a null scroll bar object.
        OnVScroll(LOWORD(wp), static_cast<UINT>(static_cast<SHORT>(HIWORD(wp))),
                  reinterpret_cast<CScrollBar*>(FromHandle(reinterpret_cast<HWND>(lp))));
        break;
    case WM_HSCROLL:
        OnHScroll(LOWORD(wp), static_cast<UINT>(static_cast<SHORT>(HIWORD(wp))),
                  reinterpret_cast<CScrollBar*>(FromHandle(reinterpret_cast<HWND>(lp))));
        break;
    case WM_SETTINGCHANGE: OnSettingChange(static_cast<UINT>(wp), reinterpret_cast<LPCTSTR>(lp)); break;
    case WM_COMMAND:
        if (!OnCommand(wp, lp)) return FALSE;
        break;
    case WM_NOTIFY: {
        LRESULT res = 0;
        if (!OnNotify(wp, lp, &res)) return FALSE;
        r = res;
        break;
    }
    default: return FALSE;
    }
    if (result) *result = r;
    return TRUE;
}

// Each base handler defers to Default, so an override that does not handle the message can call
// the base to get the default behavior.
int CWnd::OnCreate(LPCREATESTRUCT) { return static_cast<int>(Default()); }
void CWnd::OnDestroy() { Default(); }
// PostNcDestroy comes last because it may delete this object; nothing touches the object after it.
void CWnd::OnNcDestroy() {
    Default();
    PostNcDestroy();
}
void CWnd::OnClose() { Default(); }
void CWnd::OnSize(UINT, int, int) { Default(); }
void CWnd::OnMove(int, int) { Default(); }
void CWnd::OnPaint() { Default(); }
BOOL CWnd::OnEraseBkgnd(CDC*) { return static_cast<BOOL>(Default()); }
void CWnd::OnTimer(UINT_PTR) { Default(); }
void CWnd::OnShowWindow(BOOL, UINT) { Default(); }
void CWnd::OnEnable(BOOL) { Default(); }
void CWnd::OnLButtonDown(UINT, CPoint) { Default(); }
void CWnd::OnLButtonUp(UINT, CPoint) { Default(); }
void CWnd::OnLButtonDblClk(UINT, CPoint) { Default(); }
void CWnd::OnMouseMove(UINT, CPoint) { Default(); }
void CWnd::OnKeyDown(UINT, UINT, UINT) { Default(); }
void CWnd::OnKeyUp(UINT, UINT, UINT) { Default(); }
void CWnd::OnChar(UINT, UINT, UINT) { Default(); }
void CWnd::OnSetFocus(CWnd*) { Default(); }
void CWnd::OnKillFocus(CWnd*) { Default(); }
void CWnd::OnCancelMode() { Default(); }
void CWnd::OnCaptureChanged(CWnd*) { Default(); }
UINT CWnd::OnGetDlgCode() { return static_cast<UINT>(Default()); }
void CWnd::OnVScroll(UINT, UINT, CScrollBar*) { Default(); }
void CWnd::OnHScroll(UINT, UINT, CScrollBar*) { Default(); }
void CWnd::OnSettingChange(UINT, LPCTSTR) { Default(); }

// ---------------------------------------------------------------------------

LPCTSTR AfxRegisterWndClass(UINT, HCURSOR, void*, HICON) { return kPlainWindowClass; }
