/*
 * Binds device contexts to a window's place on the screen by looking the handle up in the window
 * manager and pointing the CDC at the client or whole-window origin, clipped to what is visible of
 * it. CPaintDC and BeginPaint take the window's pending invalid rectangle, clear it, narrow the
 * clip to it and, if an erase was pending, send WM_ERASEBKGND; a nonzero reply means the
 * background is done, so fErase ends FALSE. DCs made on the heap by BeginPaint, GetDC and
 * GetWindowDC are deleted by EndPaint and ReleaseDC.
 */
#include "platform/ui/WindowDC.h"

#include "platform/ui/UiStyle.h"

bool BindClientDC(CDC& dc, HWND h) {
    WndRec* r = wm::Lookup(h);
    // A dead or unknown handle gets an empty clip, so drawing lands nowhere.
    if (!r) {
        dc.BindScreen(CPoint(0, 0), CRect(0, 0, 0, 0));
        return false;
    }
    CRect c = wm::ClientRectInScreen(r);
    dc.BindScreen(c.TopLeft(), wm::VisibleClientClip(r));
    if (r->font) dc.SelectObject(static_cast<HGDIOBJ>(r->font));
    return true;
}

bool BindWindowDC(CDC& dc, HWND h) {
    WndRec* r = wm::Lookup(h);
    if (!r) {
        dc.BindScreen(CPoint(0, 0), CRect(0, 0, 0, 0));
        return false;
    }
    CRect w = wm::WindowRectInScreen(r);
    dc.BindScreen(w.TopLeft(), wm::VisibleWindowClip(r));
    return true;
}

CClientDC::CClientDC(CWnd* wnd) : m_hWnd(wnd ? wnd->m_hWnd : nullptr) {
    if (m_hWnd)
        BindClientDC(*this, m_hWnd);
    else
        BindScreen(CPoint(0, 0), wm::Desktop()->rect);
}

CWindowDC::CWindowDC(CWnd* wnd) : m_hWnd(wnd ? wnd->m_hWnd : nullptr) {
    if (m_hWnd)
        BindWindowDC(*this, m_hWnd);
    else
        BindScreen(CPoint(0, 0), wm::Desktop()->rect);
}

CDC* BeginPaint(HWND h, PAINTSTRUCT* ps) {
    WndRec* r = wm::Lookup(h);
    if (!r || !ps) return nullptr;
    auto* dc = new CDC;
    // The invalid rectangle is client-relative: (10,10,50,30) with the client at screen (100,200)
    // clips to (110,210,150,230), cut further to the visible client.
    CRect upd = r->invalid;
    bool erase = r->erase;
    // Cleared before WM_ERASEBKGND goes out, so anything invalidated during painting stays pending
    // for the next pass.
    r->invalid.SetRectEmpty();
    r->erase = false;
    CRect c = wm::ClientRectInScreen(r);
    CRect clip = upd;
    clip.OffsetRect(c.left, c.top);
    clip &= wm::VisibleClientClip(r);
    dc->BindScreen(c.TopLeft(), clip);
    if (r->font) dc->SelectObject(static_cast<HGDIOBJ>(r->font));
    ps->hdc = dc;
    ps->rcPaint = upd;
    ps->fErase = FALSE;
    if (erase) ps->fErase = SendMessage(h, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0) ? FALSE : TRUE;
    return dc;
}

BOOL EndPaint(HWND, const PAINTSTRUCT* ps) {
    if (ps) delete ps->hdc;
    return TRUE;
}

CPaintDC::CPaintDC(CWnd* wnd) : m_hWnd(wnd ? wnd->m_hWnd : nullptr) {
    WndRec* r = wm::Lookup(m_hWnd);
    if (!r) {
        BindScreen(CPoint(0, 0), CRect(0, 0, 0, 0));
        return;
    }
    CRect upd = r->invalid;
    bool erase = r->erase;
    r->invalid.SetRectEmpty();
    r->erase = false;
    CRect c = wm::ClientRectInScreen(r);
    CRect clip = upd;
    clip.OffsetRect(c.left, c.top);
    clip &= wm::VisibleClientClip(r);
    BindScreen(c.TopLeft(), clip);
    if (r->font) SelectObject(static_cast<HGDIOBJ>(r->font));
    m_ps.hdc = this;
    m_ps.rcPaint = upd;
    if (erase) m_ps.fErase = SendMessage(m_hWnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(static_cast<CDC*>(this)), 0) ? FALSE : TRUE;
}

CPaintDC::~CPaintDC() = default;

CDC* GetDC(HWND h) {
    auto* dc = new CDC;
    if (h)
        BindClientDC(*dc, h);
    else
        dc->BindScreen(CPoint(0, 0), wm::Desktop()->rect);
    return dc;
}

CDC* GetWindowDC(HWND h) {
    auto* dc = new CDC;
    if (h)
        BindWindowDC(*dc, h);
    else
        dc->BindScreen(CPoint(0, 0), wm::Desktop()->rect);
    return dc;
}

int ReleaseDC(HWND, CDC* dc) {
    delete dc;
    return 1;
}
