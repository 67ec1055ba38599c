#include "platform/ui/HeaderCtrl.h"

#include <algorithm>
#include <string>

#include "platform/ui/UiStyle.h"
#include "platform/ui/WindowDC.h"

namespace {

struct Item {
    std::wstring text;
    int width = 50;
    int fmt = HDF_LEFT | HDF_STRING;
    LPARAM data = 0;
};

struct HeaderState : WndExtra {
    std::vector<Item> items;
    int pressed = -1;     // item held down by the stylus
    int tracking = -1;    // item whose right divider is being dragged
    int trackOrigin = 0;  // stylus x minus the item's width at the start
    bool inside = false;  // stylus still over the pressed item
};

HeaderState* State(HWND h) {
    WndRec* r = wm::Lookup(h);
    if (!r) return nullptr;
    if (!r->extra) r->extra = std::make_unique<HeaderState>();
    return dynamic_cast<HeaderState*>(r->extra.get());
}

CRect ItemRect(HWND h, const HeaderState& s, int i) {
    CRect c;
    ::GetClientRect(h, &c);
    int x = 0;
    for (int k = 0; k < i; ++k) x += s.items[k].width;
    return CRect(x, 0, x + s.items[i].width, c.Height());
}

// The divider under x: the right edge of an item within a few pixels (the
// last such item, so a zero-width item can be pulled open again).
int DividerAt(const HeaderState& s, int x) {
    int slop = ui::Px(4), right = 0, found = -1;
    for (int i = 0; i < static_cast<int>(s.items.size()); ++i) {
        right += s.items[i].width;
        if (std::abs(x - right) <= slop) found = i;
    }
    return found;
}

int ItemAt(const HeaderState& s, int x) {
    int left = 0;
    for (int i = 0; i < static_cast<int>(s.items.size()); ++i) {
        if (x >= left && x < left + s.items[i].width) return i;
        left += s.items[i].width;
    }
    return -1;
}

void CopyOut(const Item& it, HDITEM* out) {
    if (out->mask & HDI_WIDTH) out->cxy = it.width;
    if (out->mask & HDI_FORMAT) out->fmt = it.fmt;
    if (out->mask & HDI_LPARAM) out->lParam = it.data;
    if ((out->mask & HDI_TEXT) && out->pszText && out->cchTextMax > 0) {
        int n = std::min<int>(out->cchTextMax - 1, static_cast<int>(it.text.size()));
        std::wmemcpy(out->pszText, it.text.data(), n);
        out->pszText[n] = 0;
    }
}

void CopyIn(Item& it, const HDITEM* in) {
    if (in->mask & HDI_WIDTH) it.width = std::max(0, in->cxy);
    if (in->mask & HDI_FORMAT) it.fmt = in->fmt;
    if (in->mask & HDI_LPARAM) it.data = in->lParam;
    if (in->mask & HDI_TEXT) it.text = in->pszText ? in->pszText : L"";
}

// Sends a header notification; TRUE from the parent forbids the change.
LRESULT NotifyItem(HWND h, UINT code, int item, HDITEM* hdi) {
    NMHEADER nm{};
    nm.iItem = item;
    nm.iButton = 0;
    nm.pitem = hdi;
    return ctl::Notify(h, &nm.hdr, code);
}

void SetWidth(HWND h, HeaderState& s, int i, int width) {
    width = std::max(0, width);
    if (i < 0 || i >= static_cast<int>(s.items.size()) || s.items[i].width == width) return;
    HDITEM hdi{};
    hdi.mask = HDI_WIDTH;
    hdi.cxy = width;
    if (NotifyItem(h, HDN_ITEMCHANGING, i, &hdi)) return;
    // The parent may have deleted the item while handling the notification.
    HeaderState* again = State(h);
    if (!again || i >= static_cast<int>(again->items.size())) return;
    again->items[i].width = width;
    ::InvalidateRect(h, nullptr, FALSE);
    NotifyItem(h, HDN_ITEMCHANGED, i, &hdi);
}

void Paint(HWND h, HeaderState& s) {
    PAINTSTRUCT ps;
    CDC* dc = BeginPaint(h, &ps);
    if (dc) {
        CRect c;
        ::GetClientRect(h, &c);
        CFont* old = dc->SelectObject(ctl::Font(h));
        int x = 0;
        for (int i = 0; i < static_cast<int>(s.items.size()); ++i) {
            const Item& it = s.items[i];
            CRect r(x, 0, x + it.width, c.Height());
            x += it.width;
            if (r.IsRectEmpty()) continue;
            ctl::DrawHeaderItem(*dc, r, {it.text.c_str(), static_cast<int>(it.text.size()), it.fmt,
                                         i == s.pressed && s.inside});
        }
        if (x < c.right) {
            CRect rest(x, 0, c.right, c.bottom);
            dc->FillSolidRect(&rest, ui::kFace);
            dc->FillSolidRect(rest.left, rest.bottom - 1, rest.Width(), 1, ui::kShadow);
        }
        dc->SelectObject(old);
    }
    EndPaint(h, &ps);
}

LRESULT HeaderProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    HeaderState* s = State(h);
    if (!s) return 0;
    int count = static_cast<int>(s->items.size());
    switch (msg) {
    case HDM_GETITEMCOUNT: return count;
    case HDM_INSERTITEM: {
        auto* in = reinterpret_cast<const HDITEM*>(lp);
        if (!in) return -1;
        Item it;
        CopyIn(it, in);
        int pos = std::clamp(static_cast<int>(wp), 0, count);
        s->items.insert(s->items.begin() + pos, std::move(it));
        ::InvalidateRect(h, nullptr, FALSE);
        return pos;
    }
    case HDM_DELETEITEM: {
        int pos = static_cast<int>(wp);
        if (pos < 0 || pos >= count) return FALSE;
        s->items.erase(s->items.begin() + pos);
        s->pressed = s->tracking = -1;
        ::InvalidateRect(h, nullptr, FALSE);
        return TRUE;
    }
    case HDM_GETITEM: {
        int pos = static_cast<int>(wp);
        auto* out = reinterpret_cast<HDITEM*>(lp);
        if (!out || pos < 0 || pos >= count) return FALSE;
        CopyOut(s->items[pos], out);
        return TRUE;
    }
    case HDM_SETITEM: {
        int pos = static_cast<int>(wp);
        auto* in = reinterpret_cast<const HDITEM*>(lp);
        if (!in || pos < 0 || pos >= count) return FALSE;
        CopyIn(s->items[pos], in);
        ::InvalidateRect(h, nullptr, FALSE);
        return TRUE;
    }
    case HDM_GETITEMRECT: {
        int pos = static_cast<int>(wp);
        auto* out = reinterpret_cast<RECT*>(lp);
        if (!out || pos < 0 || pos >= count) return FALSE;
        *out = ItemRect(h, *s, pos);
        return TRUE;
    }
    case HDM_HITTEST: {
        auto* info = reinterpret_cast<HDHITTESTINFO*>(lp);
        if (!info) return -1;
        int d = DividerAt(*s, info->pt.x);
        info->iItem = d >= 0 ? d : ItemAt(*s, info->pt.x);
        info->flags = d >= 0 ? HHT_ONDIVIDER : info->iItem >= 0 ? HHT_ONHEADER : HHT_NOWHERE;
        return info->iItem;
    }
    case WM_LBUTTONDOWN: {
        int x = GET_X_LPARAM(lp);
        int d = DividerAt(*s, x);
        if (d >= 0) {
            HDITEM hdi{};
            hdi.mask = HDI_WIDTH;
            hdi.cxy = s->items[d].width;
            if (NotifyItem(h, HDN_BEGINTRACK, d, &hdi)) return 0;
            if (!(s = State(h)) || d >= static_cast<int>(s->items.size())) return 0;
            s->tracking = d;
            s->trackOrigin = x - s->items[d].width;
            ::SetCapture(h);
            return 0;
        }
        if (!(::GetWindowLong(h, GWL_STYLE) & HDS_BUTTONS)) return 0;
        s->pressed = ItemAt(*s, x);
        s->inside = s->pressed >= 0;
        if (s->pressed >= 0) {
            ::SetCapture(h);
            ::InvalidateRect(h, nullptr, FALSE);
        }
        return 0;
    }
    case WM_MOUSEMOVE: {
        int x = GET_X_LPARAM(lp);
        if (s->tracking >= 0) {
            SetWidth(h, *s, s->tracking, x - s->trackOrigin);
        } else if (s->pressed >= 0) {
            CPoint pt(x, GET_Y_LPARAM(lp));
            bool inside = ItemRect(h, *s, s->pressed).PtInRect(pt) != FALSE;
            if (inside != s->inside) {
                s->inside = inside;
                ::InvalidateRect(h, nullptr, FALSE);
            }
        }
        return 0;
    }
    case WM_LBUTTONUP: {
        int x = GET_X_LPARAM(lp);
        // Releasing the capture sends WM_CAPTURECHANGED, which forgets the press: read it first.
        int tracking = s->tracking, pressed = s->pressed;
        s->tracking = s->pressed = -1;
        if (::GetCapture() == h) ::ReleaseCapture();
        if (!(s = State(h))) return 0;
        s->tracking = tracking;
        s->pressed = pressed;
        if (s->tracking >= 0) {
            int item = s->tracking;
            SetWidth(h, *s, item, x - s->trackOrigin);
            if (!(s = State(h))) return 0;
            s->tracking = -1;
            if (item < static_cast<int>(s->items.size())) {
                HDITEM hdi{};
                hdi.mask = HDI_WIDTH;
                hdi.cxy = s->items[item].width;
                NotifyItem(h, HDN_ENDTRACK, item, &hdi);
            }
            return 0;
        }
        if (s->pressed >= 0) {
            int item = s->pressed;
            bool inside = ItemRect(h, *s, item).PtInRect(CPoint(x, GET_Y_LPARAM(lp))) != FALSE;
            s->pressed = -1;
            s->inside = false;
            ::InvalidateRect(h, nullptr, FALSE);
            if (inside) NotifyItem(h, HDN_ITEMCLICK, item, nullptr);
        }
        return 0;
    }
    case WM_LBUTTONDBLCLK: {
        int d = DividerAt(*s, GET_X_LPARAM(lp));
        if (d >= 0) NotifyItem(h, HDN_DIVIDERDBLCLICK, d, nullptr);
        else return HeaderProc(h, WM_LBUTTONDOWN, wp, lp);  // a second tap is a tap
        return 0;
    }
    case WM_CANCELMODE:
    case WM_CAPTURECHANGED:
        if (s->pressed >= 0 || s->tracking >= 0) {
            s->pressed = s->tracking = -1;
            s->inside = false;
            ::InvalidateRect(h, nullptr, FALSE);
        }
        if (msg == WM_CANCELMODE && ::GetCapture() == h) ::ReleaseCapture();
        return 0;
    case WM_PAINT: Paint(h, *s); return 0;
    case WM_ERASEBKGND: return 1;
    default: return ::DefWindowProc(h, msg, wp, lp);
    }
}

}  // namespace

namespace ctl {

void DrawHeaderItem(CDC& dc, const CRect& r, const HeaderItemLook& item) {
    dc.FillSolidRect(&r, item.pressed ? ui::kFacePressed : ui::kFace);
    // A divider on the right, a line under the row.
    dc.FillSolidRect(r.right - 1, r.top + 2, 1, std::max(0, r.Height() - 4), ui::kShadow);
    dc.FillSolidRect(r.left, r.bottom - 1, r.Width(), 1, ui::kShadow);
    const int saved = dc.SaveDC();
    // The title's room: the row less its top pixel, so the title's ink
    // never meets what lies above the row, and less the line under it. A
    // face whose ink is taller than the room gives way to a shorter one.
    const int roomTop = r.top + 1, roomBottom = r.bottom - 1;
    CFont shorter;
    ui::ShortenToFit(dc, item.text, item.textLength, roomBottom - roomTop, shorter);
    // The title's margins give way first: a column of its title's width + 2
    // (a list's fit) still shows its title whole, a pixel in from each side.
    const int title = item.textLength > 0 ? dc.GetTextExtent(item.text, item.textLength).cx : 0;
    const int margin = std::clamp((r.Width() - title) / 2, 0, ui::Px(3));
    CRect tr = r;
    tr.DeflateRect(margin, 0);
    // The line centred in the row (a pressed title a pixel lower); when its
    // ink would leave the room (the strokes of a Chinese title rise above
    // the face's ascent) it moves the least it must, so a title whose ink
    // fits as centred stays centred.
    TEXTMETRIC tm{};
    dc.GetTextMetrics(&tm);
    const int centred = r.top + (r.Height() - tm.tmHeight) / 2 + (item.pressed ? 1 : 0);
    const int lineTop = ui::LineTopKeepingInk(dc, item.text, item.textLength, centred, roomTop, roomBottom);
    if (item.pressed) tr.OffsetRect(1, 0);
    UINT align = (item.fmt & HDF_JUSTIFYMASK) == HDF_CENTER ? DT_CENTER
                 : (item.fmt & HDF_JUSTIFYMASK) == HDF_RIGHT ? DT_RIGHT
                                                             : DT_LEFT;
    dc.SetTextColor(ui::kText);
    dc.SetBkMode(TRANSPARENT);
    dc.IntersectClipRect(tr.left, r.top, tr.right, r.bottom);
    CRect line(tr.left, lineTop, tr.right, lineTop + tm.tmHeight);
    dc.DrawText(item.text, item.textLength, &line, align | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS | DT_NOCLIP);
    dc.RestoreDC(saved);
}

}  // namespace ctl

void RegisterHeaderCtrlClass() {
    static bool done = false;
    if (done && FindWindowClass(WC_HEADER)) return;
    done = true;
    WndClassInfo info;
    info.proc = HeaderProc;
    info.makeWrapper = [] { return new CHeaderCtrl; };
    info.background = ui::kFace;
    info.eraseBackground = false;
    RegisterWindowClass(WC_HEADER, info);
}

BOOL CHeaderCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    RegisterHeaderCtrlClass();
    return CWnd::Create(WC_HEADER, nullptr, style, rect, parent, id);
}
