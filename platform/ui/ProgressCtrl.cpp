/*
 * Implements the progress bar control as a window procedure that keeps its range, position and
 * step in a per-window state record made on the first message. Messages from the CProgressCtrl
 * wrappers change that state, keep the position clamped inside the range and invalidate the window
 * when what it shows changes. WM_PAINT then draws a framed track with a filled part in proportion
 * to the position. Create registers the class on demand before making the window.
 */
#include "platform/ui/ProgressCtrl.h"

#include <algorithm>

#include "platform/ui/UiStyle.h"
#include "platform/ui/WindowDC.h"

namespace {

// Kept in the window record's extra slot; a new control has range 0 to 100, position 0 and step 10
// until messages change them.
struct ProgressState : WndExtra {
    int low = 0, high = 100, pos = 0, step = 10;
};

// Makes the state on first use. A missing window, or an extra slot holding some other type, gives
// null, and ProgressProc then answers every message with 0.
ProgressState* State(HWND h) {
    WndRec* r = wm::Lookup(h);
    if (!r) return nullptr;
    if (!r->extra) r->extra = std::make_unique<ProgressState>();
    return dynamic_cast<ProgressState*>(r->extra.get());
}

// Positions stay inside the range, as the control kept them.
int Clamp(const ProgressState& s, long long v) {
    // The bounds are ordered first, so a reversed range still clamps: with low 100 and high 0, 150
    // becomes 100 and -5 becomes 0. Taking long long lets a position plus a delta be clamped
    // before it is narrowed to int.
    int lo = std::min(s.low, s.high), hi = std::max(s.low, s.high);
    return static_cast<int>(std::clamp<long long>(v, lo, hi));
}

void Paint(HWND h, const ProgressState& s) {
    PAINTSTRUCT ps;
    CDC* dc = BeginPaint(h, &ps);
    if (dc) {
        CRect c;
        ::GetClientRect(h, &c);
        dc->FillSolidRect(&c, ui::kTrack);
        ui::Frame(*dc, c, ui::kShadow);
        CRect in = c;
        in.DeflateRect(1, 1);
        long long span = static_cast<long long>(s.high) - s.low;
        // Only a range with high above low draws a fill; an equal or reversed range leaves the
        // track empty. Example: inner width 100, range 0 to 200, position 50 gives 100 * 50 / 200
        // = 25 pixels filled from the left; vertical bars fill upward from the bottom.
        if (span > 0 && !in.IsRectEmpty()) {
            bool vertical = (::GetWindowLong(h, GWL_STYLE) & PBS_VERTICAL) != 0;
            long long done = static_cast<long long>(s.pos) - s.low;
            CRect fill = in;
            if (vertical) fill.top = in.bottom - static_cast<int>(in.Height() * done / span);
            else fill.right = in.left + static_cast<int>(in.Width() * done / span);
            dc->FillSolidRect(&fill, ui::kHighlight);
        }
    }
    EndPaint(h, &ps);
}

LRESULT ProgressProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    ProgressState* s = State(h);
    if (!s) return 0;
    // Stores the clamped value and returns the previous position. It invalidates only when the
    // position really changed, and without erase, since Paint covers the whole client itself.
    auto setPos = [&](long long v) {
        int old = s->pos;
        s->pos = Clamp(*s, v);
        if (s->pos != old) ::InvalidateRect(h, nullptr, FALSE);
        return static_cast<LRESULT>(old);
    };
    switch (msg) {
    case PBM_SETRANGE: {
        LRESULT old = MAKELONG(static_cast<WORD>(s->low), static_cast<WORD>(s->high));
        // The 16-bit halves are read as signed, so a low word of 0xFFFF gives a low bound of -1.
        s->low = static_cast<SHORT>(LOWORD(static_cast<std::uintptr_t>(lp)));
        s->high = static_cast<SHORT>(HIWORD(static_cast<std::uintptr_t>(lp)));
        s->pos = Clamp(*s, s->pos);
        ::InvalidateRect(h, nullptr, FALSE);
        return old;
    }
    case PBM_SETRANGE32: {
        // Returns the previous range packed into 16-bit halves, the same way PBM_SETRANGE does.
        LRESULT old = MAKELONG(static_cast<WORD>(s->low), static_cast<WORD>(s->high));
        s->low = static_cast<int>(wp);
        s->high = static_cast<int>(lp);
        s->pos = Clamp(*s, s->pos);
        ::InvalidateRect(h, nullptr, FALSE);
        return old;
    }
    case PBM_GETRANGE: {
        if (auto* r = reinterpret_cast<PBRANGE*>(lp)) *r = PBRANGE{s->low, s->high};
        // Fills the PBRANGE if one is passed, then returns the low bound when wParam is nonzero
        // and the high bound otherwise.
        return wp ? s->low : s->high;
    }
    case PBM_SETPOS: return setPos(static_cast<int>(wp));
    case PBM_DELTAPOS: return setPos(static_cast<long long>(s->pos) + static_cast<int>(wp));
    case PBM_GETPOS: return s->pos;
    case PBM_SETSTEP: {
        int old = s->step;
        // The step is stored as given; a negative step moves the position down, where setPos's
        // clamp stops it at the low bound.
        s->step = static_cast<int>(wp);
        return old;
    }
    case PBM_STEPIT: {
        // Stepping past the end wraps to the start.
        long long next = static_cast<long long>(s->pos) + s->step;
        // Only overshooting the top wraps: with range 0 to 100 and step 10, position 90 steps to
        // 100, and 100 steps to 110, which wraps to 0.
        if (next > std::max(s->low, s->high)) next = std::min(s->low, s->high);
        return setPos(next);
    }
    case WM_PAINT: Paint(h, *s); return 0;
    // Claims the background as erased because Paint fills the whole client.
    case WM_ERASEBKGND: return 1;
    default: return ::DefWindowProc(h, msg, wp, lp);
    }
}

}  // namespace

void RegisterProgressCtrlClass() {
    static bool done = false;
    // Registers again only when the class table no longer holds the class, so repeated calls cost
    // one lookup.
    if (done && FindWindowClass(PROGRESS_CLASS)) return;
    done = true;
    WndClassInfo info;
    info.proc = ProgressProc;
    info.makeWrapper = [] { return new CProgressCtrl; };
    info.background = ui::kTrack;
    info.eraseBackground = false;
    RegisterWindowClass(PROGRESS_CLASS, info);
}

BOOL CProgressCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    RegisterProgressCtrlClass();
    return CWnd::Create(PROGRESS_CLASS, nullptr, style, rect, parent, id);
}

void CProgressCtrl::GetRange(int& lower, int& upper) const {
    PBRANGE r{0, 0};
    // wParam TRUE asks for the low bound as the return value; both bounds are read from the filled
    // structure instead.
    SendMessage(PBM_GETRANGE, TRUE, reinterpret_cast<LPARAM>(&r));
    lower = r.iLow;
    upper = r.iHigh;
}
