/*
 * Keeps a view's document size and its page and line steps, and turns them into window scroll-bar
 * ranges and a scroll offset. SetScrollSizes stores the sizes and, once a window exists, calls
 * UpdateBars. UpdateBars decides which bars are needed against the client area as it would be
 * without bars, sets each bar's range and page, then re-clamps the saved position through
 * ScrollToDevicePosition. Bar messages pass from OnVScroll/OnHScroll into OnScroll, which computes
 * a target, then into OnScrollBy, which clamps it and moves. OnPrepareDC shifts the viewport
 * origin by the position so drawing uses document coordinates.
 */
#include "platform/ui/ScrollView.h"

#include <algorithm>

#include "platform/ui/DC.h"

IMPLEMENT_DYNAMIC(CScrollView, CView)

const SIZE CScrollView::sizeDefault = {0, 0};

void CScrollView::SetScrollSizes(int mapMode, SIZE total, const SIZE& page, const SIZE& line) {
    m_nMapMode = mapMode;
    m_totalLog = CSize(std::max<LONG>(0, total.cx), std::max<LONG>(0, total.cy));
    // Logical and device sizes are kept equal; no mapping-mode scaling is applied.
    m_totalDev = m_totalLog;
    m_pageDev = page;
    m_lineDev = line;
    if (m_pageDev.cx <= 0) m_pageDev.cx = m_totalDev.cx / 10;
    if (m_pageDev.cy <= 0) m_pageDev.cy = m_totalDev.cy / 10;
    if (m_lineDev.cx <= 0) m_lineDev.cx = std::max<LONG>(1, m_pageDev.cx / 10);
    if (m_lineDev.cy <= 0) m_lineDev.cy = std::max<LONG>(1, m_pageDev.cy / 10);
    // Before the window exists there is nothing to measure; OnSize runs UpdateBars later.
    if (m_hWnd) {
        UpdateBars();
        Invalidate(TRUE);
    }
}

// The position is held only by the window's scroll bars, so it is read back from them each time.
CPoint CScrollView::GetDeviceScrollPosition() const {
    return CPoint(CWnd::GetScrollPos(SB_HORZ), CWnd::GetScrollPos(SB_VERT));
}

CPoint CScrollView::GetScrollPosition() const { return GetDeviceScrollPosition(); }

void CScrollView::GetDeviceScrollSizes(int& mapMode, SIZE& total, SIZE& page, SIZE& line) const {
    mapMode = m_nMapMode;
    total = m_totalDev;
    page = m_pageDev;
    line = m_lineDev;
}

void CScrollView::ScrollToPosition(POINT pt) { ScrollToDevicePosition(pt); }

// Each axis is clamped to 0..scroll limit, and an axis without its bar style is forced to 0.
// ScrollWindow gets old minus new, so a move from 0 to 30 shifts the contents by -30.
void CScrollView::ScrollToDevicePosition(POINT pt) {
    CPoint old = GetDeviceScrollPosition();
    int x = std::clamp<int>(pt.x, 0, std::max(0, GetScrollLimit(SB_HORZ)));
    int y = std::clamp<int>(pt.y, 0, std::max(0, GetScrollLimit(SB_VERT)));
    if (!(GetStyle() & WS_HSCROLL)) x = 0;
    if (!(GetStyle() & WS_VSCROLL)) y = 0;
    SetScrollPos(SB_HORZ, x);
    SetScrollPos(SB_VERT, y);
    if (x != old.x || y != old.y) ScrollWindow(old.x - x, old.y - y);
}

void CScrollView::OnPrepareDC(CDC* dc, CPrintInfo* info) {
    // A map mode of 0 means SetScrollSizes has not run, and the DC is left unshifted. A position
    // of (40, 120) puts the viewport origin at (-40, -120), so document point (40, 120) lands at
    // client (0, 0).
    if (dc && m_nMapMode) {
        CPoint p = GetDeviceScrollPosition();
        dc->SetViewportOrg(-p.x, -p.y);
    }
    CView::OnPrepareDC(dc, info);
}

void CScrollView::UpdateBars() {
    // m_inUpdateBars stops a nested call, made while the bars are being set, from recursing.
    if (m_inUpdateBars || !m_hWnd || !m_nMapMode) return;
    m_inUpdateBars = true;
    // The position is saved before the ranges change so that it can be re-clamped to the new
    // limits at the end.
    CPoint pos = GetDeviceScrollPosition();
    // The client area as it would be without bars decides what is needed.
    CRect c;
    GetClientRect(&c);
    DWORD style = GetStyle();
    // Adding back the width or height of any bar now shown gives the bar-free client size.
    int cw = c.Width() + ((style & WS_VSCROLL) ? GetSystemMetrics(SM_CXVSCROLL) : 0);
    int ch = c.Height() + ((style & WS_HSCROLL) ? GetSystemMetrics(SM_CYHSCROLL) : 0);
    bool needV = m_totalDev.cy > ch;
    bool needH = m_totalDev.cx > cw;
    // A vertical bar takes width away, so the horizontal need is checked again against the
    // narrower area, and likewise the other way. With a 240-wide area, a total 235 wide and a bar
    // 13 wide, 235 > 227 makes the horizontal bar needed too.
    if (needV && !needH) needH = m_totalDev.cx > cw - GetSystemMetrics(SM_CXVSCROLL);
    if (needH && !needV) needV = m_totalDev.cy > ch - GetSystemMetrics(SM_CYHSCROLL);
    int pageW = cw - (needV ? GetSystemMetrics(SM_CXVSCROLL) : 0);
    int pageH = ch - (needH ? GetSystemMetrics(SM_CYHSCROLL) : 0);
    SCROLLINFO si{sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE, 0, 0, 0, 0, 0};
    // The range is inclusive, so a total of 400 gives 0..399. A bar that is not needed gets range
    // 0..0 and page 0.
    si.nMax = needH ? m_totalDev.cx - 1 : 0;
    si.nPage = needH ? static_cast<UINT>(std::max(0, pageW)) : 0;
    CWnd::SetScrollInfo(SB_HORZ, &si, TRUE);
    si.nMax = needV ? m_totalDev.cy - 1 : 0;
    si.nPage = needV ? static_cast<UINT>(std::max(0, pageH)) : 0;
    CWnd::SetScrollInfo(SB_VERT, &si, TRUE);
    m_inUpdateBars = false;
    // This runs after the guard is cleared, so the final clamp uses the new limits.
    ScrollToDevicePosition(pos);
}

void CScrollView::OnSize(UINT type, int cx, int cy) {
    CView::OnSize(type, cx, cy);
    UpdateBars();
}

// OnScroll takes the horizontal code in the low byte and the vertical code in the high byte. 0xFF
// matches no case in apply, so it leaves the other axis unchanged.
void CScrollView::OnVScroll(UINT code, UINT pos, CScrollBar*) { OnScroll(MAKEWORD(0xFF, code), pos); }
void CScrollView::OnHScroll(UINT code, UINT pos, CScrollBar*) { OnScroll(MAKEWORD(code, 0xFF), pos); }

BOOL CScrollView::OnScroll(UINT scrollCode, UINT pos, BOOL doScroll) {
    CPoint cur = GetDeviceScrollPosition();
    CPoint to = cur;
    auto apply = [&](BYTE code, LONG& v, int bar, int page, int line) {
        switch (code) {
        case SB_TOP: v = 0; break;
        case SB_BOTTOM: v = GetScrollLimit(bar); break;
        case SB_LINEUP: v -= line; break;
        case SB_LINEDOWN: v += line; break;
        case SB_PAGEUP: v -= page; break;
        case SB_PAGEDOWN: v += page; break;
        case SB_THUMBTRACK:
        // The thumb position is read as a signed 16-bit value.
        case SB_THUMBPOSITION: v = static_cast<int>(static_cast<SHORT>(pos)); break;
        default: break;
        }
    };
    apply(LOBYTE(scrollCode), to.x, SB_HORZ, m_pageDev.cx, m_lineDev.cx);
    apply(HIBYTE(scrollCode), to.y, SB_VERT, m_pageDev.cy, m_lineDev.cy);
    // Only the difference is passed on; OnScrollBy reads the position again and clamps it.
    return OnScrollBy(CSize(to.x - cur.x, to.y - cur.y), doScroll);
}

BOOL CScrollView::OnScrollBy(CSize s, BOOL doScroll) {
    CPoint cur = GetDeviceScrollPosition();
    CPoint to(cur.x + s.cx, cur.y + s.cy);
    to.x = std::clamp<int>(to.x, 0, std::max(0, GetScrollLimit(SB_HORZ)));
    to.y = std::clamp<int>(to.y, 0, std::max(0, GetScrollLimit(SB_VERT)));
    // An axis without a bar style keeps its current position.
    if (!(GetStyle() & WS_HSCROLL)) to.x = cur.x;
    if (!(GetStyle() & WS_VSCROLL)) to.y = cur.y;
    // FALSE means nothing would move. With doScroll FALSE, the result tells whether a scroll is
    // possible without doing it.
    if (to == cur) return FALSE;
    if (doScroll) ScrollToDevicePosition(to);
    return TRUE;
}
