/*
 * Implements a single-selection list box. ListItems holds the strings with their per-item data,
 * the selected index cur and the first visible row top. ListBoxProc keeps one ListItems inside a
 * ListState in the window's extra slot; it answers LB_ messages, paints, and turns taps, drags,
 * keys and scroll codes into selection and scrolling. Changes pass through Select, SetTop and
 * UpdateBar, keeping the visible rows, the scroll bar and the parent's LBN_ notifications in step.
 * RegisterListBoxClass binds the LISTBOX class to this procedure and to CListBox wrappers.
 */
#include "platform/ui/ListBox.h"

#include <algorithm>
#include <cwctype>

#include "platform/ui/DC.h"
#include "platform/ui/UiStyle.h"
#include "platform/ui/WindowDC.h"

IMPLEMENT_DYNAMIC(CListBox, CWnd)

BOOL CListBox::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    // WS_CHILD is always added, whatever style the caller passes.
    return CWnd::Create(L"LISTBOX", L"", style | WS_CHILD, rect, parent, id);
}

// The length is read first. An invalid index yields an empty string. The buffer has one extra slot
// for the terminator that LB_GETTEXT writes.
void CListBox::GetText(int index, CString& out) const {
    int n = GetTextLen(index);
    if (n < 0) {
        out.Empty();
        return;
    }
    std::wstring buf(static_cast<std::size_t>(n) + 1, L'\0');
    GetText(index, buf.data());
    out = buf.c_str();
}

// ---------------------------------------------------------------------------
// items

namespace {
// Compares character by character after towlower, and a string that is a prefix of the other sorts
// first. So "ab" equals "AB", and "ab" sorts before "abc".
int CompareNoCase(const std::wstring& a, const std::wstring& b) {
    std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        wchar_t x = static_cast<wchar_t>(std::towlower(a[i])), y = static_cast<wchar_t>(std::towlower(b[i]));
        if (x != y) return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}
}  // namespace

// A null text is stored as an empty string. Sorted insertion uses upper_bound, so the new item
// goes after existing items that compare equal ignoring case: adding "b" to a, B, c gives index 2.
// cur is shifted so the same item stays selected; an unsorted append lands past cur and needs no
// shift.
int ListItems::Add(const wchar_t* text, bool sorted) {
    Item it{text ? text : L"", 0};
    if (!sorted) {
        items.push_back(std::move(it));
        return Count() - 1;
    }
    auto pos = std::upper_bound(items.begin(), items.end(), it,
                                [](const Item& a, const Item& b) { return CompareNoCase(a.text, b.text) < 0; });
    int index = static_cast<int>(pos - items.begin());
    items.insert(pos, std::move(it));
    if (cur >= index) ++cur;
    return index;
}

// -1 appends. An index past the end returns LB_ERR and inserts nothing. cur is shifted as in Add.
int ListItems::Insert(int index, const wchar_t* text) {
    if (index < -1 || index > Count()) return LB_ERR;
    if (index == -1) index = Count();
    items.insert(items.begin() + index, Item{text ? text : L"", 0});
    if (cur >= index) ++cur;
    return index;
}

// Deleting the selected item clears the selection; deleting an earlier item moves cur down by one.
// top is clamped to the new count. Returns the number of items left.
int ListItems::Delete(int index) {
    if (index < 0 || index >= Count()) return LB_ERR;
    items.erase(items.begin() + index);
    if (cur == index)
        cur = -1;
    else if (cur > index)
        --cur;
    top = std::clamp(top, 0, std::max(0, Count() - 1));
    return Count();
}

void ListItems::Reset() {
    items.clear();
    cur = -1;
    top = 0;
}

// The search starts after start and wraps around. An out-of-range start begins at 0. For example,
// with 5 items and start 3 it checks 4, 0, 1, 2, 3. Without exact, a case-insensitive prefix match
// is enough.
int ListItems::Find(int start, const wchar_t* text, bool exact) const {
    if (!text || items.empty()) return LB_ERR;
    std::wstring t(text);
    int n = Count();
    int from = (start < 0 || start >= n) ? 0 : start + 1;
    for (int k = 0; k < n; ++k) {
        int i = (from + k) % n;
        const std::wstring& s = items[static_cast<std::size_t>(i)].text;
        if (exact) {
            if (CompareNoCase(s, t) == 0) return i;
        } else if (s.size() >= t.size() && CompareNoCase(s.substr(0, t.size()), t) == 0) {
            return i;
        }
    }
    return LB_ERR;
}

// Measures the font (the default font when null) on a screen DC and adds Px(2) of padding. The
// result is at least 1, which ItemAt and Visible rely on as a divisor.
int ListItemHeight(HFONT font) {
    CDC dc;
    dc.BindScreen(CPoint(0, 0), CRect(0, 0, 0, 0));
    CFont* old = dc.SelectObject(CFont::FromHandle(font ? font : ui::DefaultFont()));
    TEXTMETRIC tm{};
    dc.GetTextMetrics(&tm);
    dc.SelectObject(old);
    return std::max<int>(1, tm.tmHeight + ui::Px(2));
}

// Clears the whole rectangle, then draws rows from top until the bottom edge is reached. The
// selected row is filled with the highlight colour, or with the shadow colour when the control is
// disabled.
void PaintListItems(CDC& dc, const CRect& c, const ListItems& list, int itemHeight, HFONT font, bool enabled) {
    dc.FillSolidRect(&c, ui::kWindow);
    CFont* old = dc.SelectObject(CFont::FromHandle(font ? font : ui::DefaultFont()));
    dc.SetBkMode(TRANSPARENT);
    int y = c.top;
    for (int i = std::max(0, list.top); i < list.Count() && y < c.bottom; ++i, y += itemHeight) {
        CRect r(c.left, y, c.right, y + itemHeight);
        bool sel = i == list.cur;
        if (sel) dc.FillSolidRect(&r, enabled ? ui::kHighlight : ui::kShadow);
        dc.SetTextColor(sel ? ui::kHighlightText : enabled ? ui::kText : ui::kGrayText);
        CRect tr = r;
        tr.DeflateRect(ui::Px(3), 0);
        dc.DrawText(list.items[static_cast<std::size_t>(i)].text.c_str(), -1, &tr,
                    DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    }
    dc.SelectObject(old);
}

// ---------------------------------------------------------------------------
// the list box class

namespace {

// itemHeight 0 means not yet measured. tracking is true from a button press until release or loss
// of capture, and makes drags change the selection.
struct ListState : WndExtra {
    ListItems list;
    int itemHeight = 0;
    bool tracking = false;
    bool focus = false;
};

// Creates the state lazily on the first message and measures the item height once. Later font
// changes re-measure through WM_SETFONT.
ListState* State(WndRec* r) {
    if (!r->extra) r->extra = std::make_unique<ListState>();
    auto* st = static_cast<ListState*>(r->extra.get());
    if (!st->itemHeight) st->itemHeight = ListItemHeight(r->font);
    return st;
}

// Counts the whole rows that fit, at least 1. For example, 100 px / 18 px gives 5.
int Visible(WndRec* r, ListState* st) {
    CRect c;
    ::GetClientRect(r->h, &c);
    return std::max(1, c.Height() / st->itemHeight);
}

// Notifies only with LBS_NOTIFY. SendMessage runs the parent's handler before returning, and that
// handler may destroy this window.
void Notify(WndRec* r, UINT code) {
    HWND parent = ::GetParent(r->h);
    if (parent && (r->style & LBS_NOTIFY))
        ::SendMessage(parent, WM_COMMAND, MAKEWPARAM(r->id, code), reinterpret_cast<LPARAM>(r->h));
}

// The range is 0 to count-1, the page is the number of visible rows and the position is top.
// SIF_DISABLENOSCROLL keeps the bar shown but disabled when it cannot scroll.
void UpdateBar(WndRec* r, ListState* st) {
    if (!(r->style & WS_VSCROLL)) return;
    SCROLLINFO si{sizeof(si), SIF_RANGE | SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL, 0,
                  std::max(0, st->list.Count() - 1), static_cast<UINT>(Visible(r, st)), st->list.top, 0};
    ::SetScrollInfo(r->h, SB_VERT, &si, TRUE);
}

// Clamps top so the last page stays full: with 20 items and 5 visible rows, maxTop is 15. It
// repaints only when top changes, but always refreshes the bar.
void SetTop(WndRec* r, ListState* st, int top) {
    int maxTop = std::max(0, st->list.Count() - Visible(r, st));
    top = std::clamp(top, 0, maxTop);
    if (top != st->list.top) {
        st->list.top = top;
        ::InvalidateRect(r->h, nullptr, TRUE);
    }
    UpdateBar(r, st);
}

// Scrolls as little as needed. An item below the view lands on the bottom row: with top 0, 5
// visible rows and index 7, top becomes 3.
void EnsureVisible(WndRec* r, ListState* st, int index) {
    if (index < 0) return;
    int vis = Visible(r, st);
    if (index < st->list.top)
        SetTop(r, st, index);
    else if (index >= st->list.top + vis)
        SetTop(r, st, index - vis + 1);
}

// x is ignored. Returns -1 above the first row or past the last item.
int ItemAt(WndRec* r, ListState* st, CPoint pt) {
    if (pt.y < 0) return -1;
    int i = st->list.top + pt.y / st->itemHeight;
    return i < st->list.Count() ? i : -1;
}

// Does nothing when the index is already selected, so there is no repeated LBN_SELCHANGE. -1
// clears the selection.
void Select(WndRec* r, ListState* st, int index, bool notify) {
    if (index == st->list.cur) return;
    st->list.cur = index;
    EnsureVisible(r, st, index);
    ::InvalidateRect(r->h, nullptr, TRUE);
    if (notify) Notify(r, LBN_SELCHANGE);
}

}  // namespace

LRESULT ListBoxProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    WndRec* r = wm::Lookup(h);
    if (!r) return 0;
    ListState* st = State(r);
    ListItems& list = st->list;
    switch (msg) {
    case WM_CREATE: UpdateBar(r, st); return 0;
    case WM_PAINT: {
        CPaintDC dc(r->wnd);
        CRect c;
        ::GetClientRect(h, &c);
        PaintListItems(dc, c, list, st->itemHeight, r->font, !(r->style & WS_DISABLED));
        return 0;
    }
    case WM_ERASEBKGND: return 1;
    case WM_SIZE: SetTop(r, st, list.top); return 0;
    case WM_SETFONT:
        r->font = reinterpret_cast<HFONT>(wp);
        st->itemHeight = ListItemHeight(r->font);
        UpdateBar(r, st);
        if (lp) ::InvalidateRect(h, nullptr, TRUE);
        return 0;
    case WM_LBUTTONDOWN: {
        // SetFocus runs focus handlers that may destroy this window, hence the lookup that
        // follows.
        if (::GetFocus() != h) ::SetFocus(h);
        if (!wm::Lookup(h)) return 0;
        st->tracking = true;
        ::SetCapture(h);
        int i = ItemAt(r, st, CPoint(GET_X_LPARAM(lp), GET_Y_LPARAM(lp)));
        if (i >= 0 && !(r->style & LBS_NOSEL)) Select(r, st, i, true);
        return 0;
    }
    case WM_MOUSEMOVE:
        if (st->tracking && !(r->style & LBS_NOSEL)) {
            CRect c;
            ::GetClientRect(h, &c);
            CPoint p(GET_X_LPARAM(lp), GET_Y_LPARAM(lp));
            // Dragging outside the client area leaves the selection where it was.
            if (c.PtInRect(p)) {
                int i = ItemAt(r, st, p);
                if (i >= 0) Select(r, st, i, true);
            }
        }
        return 0;
    case WM_LBUTTONUP:
        st->tracking = false;
        if (::GetCapture() == h) ::ReleaseCapture();
        return 0;
    case WM_CAPTURECHANGED: st->tracking = false; return 0;
    case WM_LBUTTONDBLCLK: {
        int i = ItemAt(r, st, CPoint(GET_X_LPARAM(lp), GET_Y_LPARAM(lp)));
        if (i >= 0 && !(r->style & LBS_NOSEL)) {
            Select(r, st, i, true);
            // The selection-change notification may have destroyed the window, so it is checked
            // before LBN_DBLCLK.
            if (wm::Lookup(h)) Notify(r, LBN_DBLCLK);
        }
        return 0;
    }
    case WM_KEYDOWN: {
        if (list.Count() == 0 || (r->style & LBS_NOSEL)) return 0;
        int vis = Visible(r, st);
        int i = list.cur;
        switch (wp) {
        // With nothing selected, Up selects 0; Down does too, through -1 + 1.
        case VK_UP: i = i < 0 ? 0 : std::max(0, i - 1); break;
        case VK_DOWN: i = std::min(list.Count() - 1, i + 1); break;
        // Page keys move by one row fewer than a page, so one row stays on screen: with 5 visible
        // rows, PgUp from 10 selects 6.
        case VK_PRIOR: i = std::max(0, (i < 0 ? 0 : i) - vis + 1); break;
        case VK_NEXT: i = std::min(list.Count() - 1, (i < 0 ? 0 : i) + vis - 1); break;
        case VK_HOME: i = 0; break;
        case VK_END: i = list.Count() - 1; break;
        default: return 0;
        }
        Select(r, st, i, true);
        return 0;
    }
    case WM_VSCROLL: {
        int vis = Visible(r, st);
        switch (LOWORD(wp)) {
        case SB_LINEUP: SetTop(r, st, list.top - 1); break;
        case SB_LINEDOWN: SetTop(r, st, list.top + 1); break;
        case SB_PAGEUP: SetTop(r, st, list.top - vis); break;
        case SB_PAGEDOWN: SetTop(r, st, list.top + vis); break;
        case SB_TOP: SetTop(r, st, 0); break;
        // SB_BOTTOM passes the count, and SetTop clamps it to the last full page.
        case SB_BOTTOM: SetTop(r, st, list.Count()); break;
        case SB_THUMBTRACK:
        // The high word is read as a signed SHORT; SetTop clamps any result.
        case SB_THUMBPOSITION: SetTop(r, st, static_cast<SHORT>(HIWORD(wp))); break;
        }
        return 0;
    }
    case WM_SETFOCUS:
        st->focus = true;
        Notify(r, LBN_SETFOCUS);
        return 0;
    case WM_KILLFOCUS:
        st->focus = false;
        Notify(r, LBN_KILLFOCUS);
        return 0;
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_ENABLE: ::InvalidateRect(h, nullptr, TRUE); return 0;
    case LB_ADDSTRING: {
        int i = list.Add(reinterpret_cast<const wchar_t*>(lp), (r->style & LBS_SORT) != 0);
        UpdateBar(r, st);
        ::InvalidateRect(h, nullptr, TRUE);
        return i;
    }
    case LB_INSERTSTRING: {
        int i = list.Insert(static_cast<int>(static_cast<std::intptr_t>(wp)), reinterpret_cast<const wchar_t*>(lp));
        UpdateBar(r, st);
        ::InvalidateRect(h, nullptr, TRUE);
        return i;
    }
    case LB_DELETESTRING: {
        int n = list.Delete(static_cast<int>(static_cast<std::intptr_t>(wp)));
        SetTop(r, st, list.top);
        ::InvalidateRect(h, nullptr, TRUE);
        return n;
    }
    case LB_RESETCONTENT:
        list.Reset();
        UpdateBar(r, st);
        ::InvalidateRect(h, nullptr, TRUE);
        return 0;
    case LB_GETCOUNT: return list.Count();
    case LB_GETCURSEL: return list.cur;
    case LB_SETCURSEL: {
        int i = static_cast<int>(static_cast<std::intptr_t>(wp));
        // An out-of-range index clears the selection and returns LB_ERR. -1 also clears it and
        // returns LB_ERR. No LBN_SELCHANGE is sent.
        if (i < -1 || i >= list.Count()) {
            Select(r, st, -1, false);
            return LB_ERR;
        }
        Select(r, st, i, false);
        return i < 0 ? LB_ERR : i;
    }
    case LB_GETSEL: {
        int i = static_cast<int>(static_cast<std::intptr_t>(wp));
        if (i < 0 || i >= list.Count()) return LB_ERR;
        return i == list.cur ? 1 : 0;
    }
    case LB_SETSEL: {
        // The index comes in lParam and the flag in wParam. A zero flag clears the selection
        // whatever the index.
        int i = static_cast<int>(lp);
        if (i >= list.Count()) return LB_ERR;
        Select(r, st, wp ? i : -1, false);
        return 0;
    }
    case LB_GETTEXT: {
        int i = static_cast<int>(static_cast<std::intptr_t>(wp));
        auto* buf = reinterpret_cast<wchar_t*>(lp);
        // The caller's buffer must hold the text's length plus one for the terminator. The
        // returned length excludes the terminator.
        if (i < 0 || i >= list.Count() || !buf) return LB_ERR;
        const std::wstring& t = list.items[static_cast<std::size_t>(i)].text;
        std::copy(t.begin(), t.end(), buf);
        buf[t.size()] = 0;
        return static_cast<LRESULT>(t.size());
    }
    case LB_GETTEXTLEN: {
        int i = static_cast<int>(static_cast<std::intptr_t>(wp));
        if (i < 0 || i >= list.Count()) return LB_ERR;
        return static_cast<LRESULT>(list.items[static_cast<std::size_t>(i)].text.size());
    }
    case LB_GETITEMDATA: {
        int i = static_cast<int>(static_cast<std::intptr_t>(wp));
        if (i < 0 || i >= list.Count()) return LB_ERR;
        return list.items[static_cast<std::size_t>(i)].data;
    }
    case LB_SETITEMDATA: {
        int i = static_cast<int>(static_cast<std::intptr_t>(wp));
        if (i < 0 || i >= list.Count()) return LB_ERR;
        list.items[static_cast<std::size_t>(i)].data = lp;
        return 0;
    }
    case LB_FINDSTRING:
    case LB_FINDSTRINGEXACT:
        return list.Find(static_cast<int>(static_cast<std::intptr_t>(wp)), reinterpret_cast<const wchar_t*>(lp),
                         msg == LB_FINDSTRINGEXACT);
    case LB_SELECTSTRING: {
        int i = list.Find(static_cast<int>(static_cast<std::intptr_t>(wp)), reinterpret_cast<const wchar_t*>(lp), false);
        if (i >= 0) Select(r, st, i, false);
        return i;
    }
    case LB_GETTOPINDEX: return list.top;
    case LB_SETTOPINDEX: {
        int i = static_cast<int>(static_cast<std::intptr_t>(wp));
        // Index 0 is accepted even when the list is empty.
        if (i < 0 || i >= std::max(1, list.Count())) return LB_ERR;
        SetTop(r, st, i);
        return 0;
    }
    case LB_GETITEMHEIGHT: return st->itemHeight;
    case LB_SETITEMHEIGHT:
        // The height is taken from lParam's low word, with a minimum of 1.
        st->itemHeight = std::max(1, static_cast<int>(LOWORD(static_cast<std::uintptr_t>(lp))));
        UpdateBar(r, st);
        ::InvalidateRect(h, nullptr, TRUE);
        return 0;
    case LB_GETITEMRECT: {
        int i = static_cast<int>(static_cast<std::intptr_t>(wp));
        auto* out = reinterpret_cast<RECT*>(lp);
        if (!out || i < 0 || i >= list.Count()) return LB_ERR;
        CRect c;
        ::GetClientRect(h, &c);
        // Rows are placed relative to top, so items above the view get a negative y.
        int y = (i - list.top) * st->itemHeight;
        *out = CRect(0, y, c.Width(), y + st->itemHeight);
        return 0;
    }
    case LB_ITEMFROMPOINT: {
        int i = ItemAt(r, st, CPoint(GET_X_LPARAM(lp), GET_Y_LPARAM(lp)));
        // The high word is 1 when the point is on no item; the low word then names the last item,
        // or 0 when the list is empty.
        return i < 0 ? MAKELONG(static_cast<WORD>(std::max(0, list.Count() - 1)), 1) : MAKELONG(static_cast<WORD>(i), 0);
    }
    case LB_INITSTORAGE:
        // The reservation is capped at 100000 items, and the return value is the count plus that
        // capped amount.
        if (static_cast<std::intptr_t>(wp) < 0) return LB_ERRSPACE;
        list.items.reserve(list.items.size() + std::min<std::size_t>(wp, 100000));
        return list.Count() + static_cast<int>(std::min<WPARAM>(wp, 100000));
    }
    // Messages not handled above go to DefWindowProc.
    return ::DefWindowProc(h, msg, wp, lp);
}

void RegisterListBoxClass() {
    WndClassInfo info;
    info.proc = ListBoxProc;
    // Windows of this class get a CListBox as their wrapper object.
    info.makeWrapper = [] { return new CListBox; };
    RegisterWindowClass(L"LISTBOX", info);
}
