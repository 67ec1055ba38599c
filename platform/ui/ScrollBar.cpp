/*
 * Implements the scroll bar control. A window procedure keeps a SCROLLINFO and drag state per
 * window, and one layout routine places two arrows, a track and a thumb in the client rectangle
 * for both painting and hit-testing. Taps and thumb drags never move the bar themselves; they send
 * WM_VSCROLL or WM_HSCROLL notifications to the parent, and the position changes only through
 * SBM_SETPOS, SBM_SETRANGE or SBM_SETSCROLLINFO.
 */
#include "platform/ui/ScrollBar.h"

#include <algorithm>

#include "platform/ui/UiStyle.h"
#include "platform/ui/WindowDC.h"

namespace {

// A new bar has range 0 to 100 and no page. While tracking, si.nTrackPos holds the dragged
// position and si.nPos stays unchanged.
struct ScrollState : WndExtra {
    SCROLLINFO si{sizeof(SCROLLINFO), SIF_ALL, 0, 100, 0, 0, 0};
    bool tracking = false;
    int grab = 0;  // stylus offset inside the thumb while dragging
    // Set only by SBM_ENABLE_ARROWS with ESB_DISABLE_BOTH; it hides the thumb, grays the arrows
    // and makes taps do nothing.
    bool disabled = false;
};

ScrollState* State(HWND h) {
    WndRec* r = wm::Lookup(h);
    if (!r) return nullptr;
    if (!r->extra) r->extra = std::make_unique<ScrollState>();
    return dynamic_cast<ScrollState*>(r->extra.get());
}

bool Vertical(HWND h) { return (::GetWindowLong(h, GWL_STYLE) & SBS_VERT) != 0; }

// The highest position at which a full page still fits: range 0 to 99 with page 10 gives 90; a
// page of 0 or 1 gives nMax, and the result never falls below nMin.
int MaxPos(const SCROLLINFO& si) {
    int page = static_cast<int>(si.nPage);
    return std::max(si.nMin, si.nMax - std::max(page - 1, 0));
}

struct Parts {
    CRect up, down, track, thumb;
    int trackLen = 0, thumbLen = 0;
};

// Takes the thumb position as a parameter so Paint can draw the dragged position without touching
// nPos.
Parts Layout(HWND h, const ScrollState& s, int pos) {
    Parts p;
    CRect c;
    ::GetClientRect(h, &c);
    bool v = Vertical(h);
    int len = v ? c.Height() : c.Width();
    // Arrows are as long as the bar is thick, but at most half its length: a vertical bar 16 wide
    // and 100 high gets 16-pixel arrows and a 68-pixel track.
    int arrow = std::min(v ? c.Width() : c.Height(), len / 2);
    if (v) {
        p.up = CRect(c.left, c.top, c.right, c.top + arrow);
        p.down = CRect(c.left, c.bottom - arrow, c.right, c.bottom);
        p.track = CRect(c.left, p.up.bottom, c.right, p.down.top);
    } else {
        p.up = CRect(c.left, c.top, c.left + arrow, c.bottom);
        p.down = CRect(c.right - arrow, c.top, c.right, c.bottom);
        p.track = CRect(p.up.right, c.top, p.down.left, c.bottom);
    }
    p.trackLen = std::max(0, len - 2 * arrow);
    long long range = static_cast<long long>(s.si.nMax) - s.si.nMin + 1;
    int page = static_cast<int>(s.si.nPage);
    int minThumb = std::min(p.trackLen, ui::Px(8));
    // The thumb takes page over range of the track, never less than minThumb: range 0 to 99, page
    // 50 and track 68 give 34 pixels.
    p.thumbLen = range > 0 && page > 0
                     ? std::max<int>(minThumb, static_cast<int>(p.trackLen * std::min<long long>(page, range) / range))
                     : minThumb;
    int span = MaxPos(s.si) - s.si.nMin;
    // The thumb's start moves over the free room in proportion to the position: in the same
    // example span is 50, and position 25 gives (68 - 34) * 25 / 50 = 17.
    int off = span > 0 ? static_cast<int>(static_cast<long long>(p.trackLen - p.thumbLen) *
                                          (std::clamp(pos, s.si.nMin, MaxPos(s.si)) - s.si.nMin) / span)
                       : 0;
    // A bar with no track, or with nMax not above nMin, shows no thumb.
    if (p.trackLen <= 0 || s.si.nMax <= s.si.nMin) p.thumb = CRect();
    else if (v) p.thumb = CRect(c.left, p.track.top + off, c.right, p.track.top + off + p.thumbLen);
    else p.thumb = CRect(p.track.left + off, c.top, p.track.left + off + p.thumbLen, c.bottom);
    return p;
}

// Inverts Layout's offset: the thumb's leading edge, measured from the track start and clamped to
// the free room, maps back to a position rounded to nearest. With room 34 and span 50, offset 17
// gives (850 + 17) / 34 = 25.
int PosFromThumbStart(HWND h, const ScrollState& s, int start) {
    Parts p = Layout(h, s, s.si.nPos);
    int room = p.trackLen - p.thumbLen;
    int span = MaxPos(s.si) - s.si.nMin;
    if (room <= 0 || span <= 0) return s.si.nMin;
    int off = std::clamp(start - (Vertical(h) ? p.track.top : p.track.left), 0, room);
    return s.si.nMin + static_cast<int>((static_cast<long long>(off) * span + room / 2) / room);
}

void Paint(HWND h, ScrollState& s) {
    PAINTSTRUCT ps;
    CDC* dc = BeginPaint(h, &ps);
    if (dc) {
        bool v = Vertical(h);
        // Draws at nTrackPos while dragging, so the thumb follows the stylus before the parent has
        // set any position.
        Parts p = Layout(h, s, s.tracking ? s.si.nTrackPos : s.si.nPos);
        dc->FillSolidRect(&p.track, ui::kTrack);
        COLORREF arrow = s.disabled || !::IsWindowEnabled(h) ? ui::kGrayText : ui::kText;
        for (const CRect* r : {&p.up, &p.down}) {
            dc->FillSolidRect(r, ui::kFace);
            ui::Frame(*dc, *r, ui::kShadow);
        }
        ui::Arrow(*dc, p.up, v ? 0 : 2, arrow);
        ui::Arrow(*dc, p.down, v ? 1 : 3, arrow);
        if (!p.thumb.IsRectEmpty() && !s.disabled) {
            dc->FillSolidRect(&p.thumb, ui::kThumb);
            ui::Frame(*dc, p.thumb, ui::kShadow);
        }
    }
    EndPaint(h, &ps);
}

// Sends the code in the low word of wParam and the position in the high word, so only 16 bits of
// the position travel; lParam carries the bar's handle. A bar without a parent notifies no one.
void Send(HWND h, UINT code, int pos) {
    HWND parent = ::GetParent(h);
    if (!parent) return;
    ::SendMessage(parent, Vertical(h) ? WM_VSCROLL : WM_HSCROLL, MAKEWPARAM(code, pos), reinterpret_cast<LPARAM>(h));
}

LRESULT ScrollBarProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    ScrollState* s = State(h);
    if (!s) return 0;
    auto redraw = [&](bool yes) {
        if (yes) ::InvalidateRect(h, nullptr, FALSE);
    };
    switch (msg) {
    case SBM_SETPOS: {
        int old = s->si.nPos;
        // A nonzero lParam asks for a redraw; the previous position is returned.
        s->si.nPos = std::clamp(static_cast<int>(wp), s->si.nMin, MaxPos(s->si));
        redraw(lp != 0);
        return old;
    }
    case SBM_GETPOS: return s->si.nPos;
    case SBM_SETRANGE:
    case SBM_SETRANGEREDRAW: {
        s->si.nMin = static_cast<int>(wp);
        s->si.nMax = static_cast<int>(lp);
        // A reversed range is swapped, and the position is clamped into the new range before being
        // returned.
        if (s->si.nMax < s->si.nMin) std::swap(s->si.nMin, s->si.nMax);
        s->si.nPos = std::clamp(s->si.nPos, s->si.nMin, MaxPos(s->si));
        redraw(msg == SBM_SETRANGEREDRAW);
        return s->si.nPos;
    }
    case SBM_GETRANGE:
        if (auto* lo = reinterpret_cast<int*>(wp)) *lo = s->si.nMin;
        if (auto* hi = reinterpret_cast<int*>(lp)) *hi = s->si.nMax;
        return 0;
    case SBM_SETSCROLLINFO: {
        auto* in = reinterpret_cast<const SCROLLINFO*>(lp);
        if (!in) return s->si.nPos;
        if (in->fMask & SIF_RANGE) {
            s->si.nMin = in->nMin;
            // A maximum below the minimum is raised to it. The position is clamped on every call,
            // even when only the page changes, because a larger page lowers MaxPos.
            s->si.nMax = std::max(in->nMin, in->nMax);
        }
        if (in->fMask & SIF_PAGE) s->si.nPage = in->nPage;
        if (in->fMask & SIF_POS) s->si.nPos = in->nPos;
        s->si.nPos = std::clamp(s->si.nPos, s->si.nMin, MaxPos(s->si));
        redraw(wp != 0);
        return s->si.nPos;
    }
    case SBM_GETSCROLLINFO: {
        auto* out = reinterpret_cast<SCROLLINFO*>(lp);
        if (!out) return FALSE;
        UINT mask = out->fMask;
        if (mask & SIF_RANGE) { out->nMin = s->si.nMin; out->nMax = s->si.nMax; }
        if (mask & SIF_PAGE) out->nPage = s->si.nPage;
        if (mask & SIF_POS) out->nPos = s->si.nPos;
        // When no drag is running, the track position reports nPos.
        if (mask & SIF_TRACKPOS) out->nTrackPos = s->tracking ? s->si.nTrackPos : s->si.nPos;
        return TRUE;
    }
    case SBM_ENABLE_ARROWS:
        s->disabled = wp == ESB_DISABLE_BOTH;
        redraw(true);
        return TRUE;
    case WM_LBUTTONDOWN: {
        if (s->disabled) return 0;
        CPoint pt(GET_X_LPARAM(lp), GET_Y_LPARAM(lp));
        Parts p = Layout(h, *s, s->si.nPos);
        bool v = Vertical(h);
        // Tests run in the order arrows, thumb, track; the thumb lies inside the track, so testing
        // it first keeps a thumb tap from paging. Each single tap sends its code followed by
        // SB_ENDSCROLL.
        if (p.up.PtInRect(pt)) Send(h, SB_LINEUP, 0);
        else if (p.down.PtInRect(pt)) Send(h, SB_LINEDOWN, 0);
        else if (p.thumb.PtInRect(pt)) {
            s->tracking = true;
            s->si.nTrackPos = s->si.nPos;
            // The stylus offset inside the thumb, so the thumb keeps its hold point during the
            // drag instead of jumping to the stylus.
            s->grab = v ? pt.y - p.thumb.top : pt.x - p.thumb.left;
            ::SetCapture(h);
            return 0;
        } else if (p.track.PtInRect(pt)) {
            // A track tap pages toward the side of the thumb it lands on.
            bool before = v ? pt.y < p.thumb.top : pt.x < p.thumb.left;
            Send(h, before ? SB_PAGEUP : SB_PAGEDOWN, 0);
        } else {
            return 0;
        }
        Send(h, SB_ENDSCROLL, 0);
        return 0;
    }
    case WM_MOUSEMOVE: {
        if (!s->tracking) return 0;
        CPoint pt(GET_X_LPARAM(lp), GET_Y_LPARAM(lp));
        // The stylus position minus the grab offset is where the thumb's start should be.
        int start = (Vertical(h) ? pt.y : pt.x) - s->grab;
        int pos = PosFromThumbStart(h, *s, start);
        // Only a change is reported, as SB_THUMBTRACK; nPos is left for the parent to set.
        if (pos != s->si.nTrackPos) {
            s->si.nTrackPos = pos;
            Send(h, SB_THUMBTRACK, pos);
            redraw(true);
        }
        return 0;
    }
    case WM_LBUTTONUP:
        if (s->tracking) {
            s->tracking = false;
            if (::GetCapture() == h) ::ReleaseCapture();
            // The final dragged position goes out as SB_THUMBPOSITION before SB_ENDSCROLL.
            Send(h, SB_THUMBPOSITION, s->si.nTrackPos);
            Send(h, SB_ENDSCROLL, 0);
            redraw(true);
        }
        return 0;
    case WM_CANCELMODE:
    case WM_CAPTURECHANGED:
        // The drag is dropped without notifications. Capture is released only for WM_CANCELMODE;
        // WM_CAPTURECHANGED means the capture has already moved to another window.
        if (s->tracking && msg == WM_CANCELMODE && ::GetCapture() == h) ::ReleaseCapture();
        s->tracking = false;
        return 0;
    case WM_PAINT: Paint(h, *s); return 0;
    case WM_ERASEBKGND: return 1;
    default: return ::DefWindowProc(h, msg, wp, lp);
    }
}

}  // namespace

void RegisterScrollBarClass() {
    static bool done = false;
    // Registers again only when the class table no longer holds the class.
    if (done && FindWindowClass(WC_SCROLLBAR)) return;
    done = true;
    WndClassInfo info;
    info.proc = ScrollBarProc;
    info.makeWrapper = [] { return new CScrollBar; };
    info.background = ui::kTrack;
    info.eraseBackground = false;
    RegisterWindowClass(WC_SCROLLBAR, info);
}

BOOL CScrollBar::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    RegisterScrollBarClass();
    return CWnd::Create(WC_SCROLLBAR, nullptr, style, rect, parent, id);
}

BOOL CScrollBar::GetScrollInfo(LPSCROLLINFO si, UINT mask) const {
    if (!si) return FALSE;
    si->fMask = mask;
    // The procedure reads the mask from the structure itself, so it is set before sending.
    return SendMessage(SBM_GETSCROLLINFO, 0, reinterpret_cast<LPARAM>(si)) != 0;
}

int CScrollBar::GetScrollLimit() const {
    SCROLLINFO si{sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE, 0, 0, 0, 0, 0};
    GetScrollInfo(&si, SIF_RANGE | SIF_PAGE);
    // The highest position a full page allows, computed by the same MaxPos the control uses.
    return MaxPos(si);
}
