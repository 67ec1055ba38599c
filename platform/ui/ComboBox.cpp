/*
 * ComboBoxProc runs the "COMBOBOX" class, keeping a ComboState in the window record. The box stays
 * one item line tall, and the height asked for at creation or resize is kept as the height of the
 * open list. The editable styles get a child EDIT that shows the selection and whose notifications
 * come back as CBN_ codes. OpenDrop creates a top-most popup of the drop class, and its DropProc
 * works on the box's state through DropState. CloseDrop destroys it and, when accepting, commits
 * the hot item. A handler of any notification may destroy the box, so the code looks the handle up
 * again after each one.
 */
#include "platform/ui/ComboBox.h"

#include <algorithm>

#include "platform/ui/DC.h"
#include "platform/ui/Edit.h"
#include "platform/ui/UiStyle.h"
#include "platform/ui/WindowDC.h"

IMPLEMENT_DYNAMIC(CComboBox, CWnd)

BOOL CComboBox::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    return CWnd::Create(L"COMBOBOX", L"", style | WS_CHILD, rect, parent, id);
}

void CComboBox::GetLBText(int index, CString& out) const {
    // The length is asked first and the buffer sized one larger for the terminator. CB_ERR, which
    // is negative, leaves the string empty.
    int n = GetLBTextLen(index);
    if (n < 0) {
        out.Empty();
        return;
    }
    std::wstring buf(static_cast<std::size_t>(n) + 1, L'\0');
    GetLBText(index, buf.data());
    out = buf.c_str();
}

namespace {

const wchar_t* const kDropClass = L"ComboLBox";
constexpr int kEditId = 1001;

// dropHeight caps the open list's height. droppedWidth is the minimum width from
// CB_SETDROPPEDWIDTH. drop is non-null only while the list is open. resizing stops the box's own
// SetWindowPos from re-entering the height logic in WM_SIZE.
struct ComboState : WndExtra {
    ListItems list;
    int itemHeight = 0;
    int dropHeight = 0;
    int droppedWidth = 0;
    HWND drop = nullptr;
    HWND edit = nullptr;
    int hot = -1;       // the item under the stylus or arrow keys while dropped
    bool focus = false;
    bool resizing = false;
};

struct DropState : WndExtra {
    // The box is held by handle rather than by pointer, so DropProc can find out the box has been
    // destroyed.
    HWND combo = nullptr;
    bool pressedInside = false;
};

// Only CBS_DROPDOWN and CBS_SIMPLE, read from the low two style bits, get an edit; every other
// value draws its own text.
bool Editable(const WndRec* r) { return (r->style & 3) == CBS_DROPDOWN || (r->style & 3) == CBS_SIMPLE; }

ComboState* State(WndRec* r) {
    if (!r->extra) r->extra = std::make_unique<ComboState>();
    auto* st = static_cast<ComboState*>(r->extra.get());
    // The item height is measured from the font whenever it is still zero.
    if (!st->itemHeight) st->itemHeight = ListItemHeight(r->font);
    return st;
}

// The closed box is one item line plus Px(2) for the frame.
int ClosedHeight(ComboState* st) { return st->itemHeight + ui::Px(2); }

void Notify(WndRec* r, UINT code) {
    HWND parent = ::GetParent(r->h);
    if (parent) ::SendMessage(parent, WM_COMMAND, MAKEWPARAM(r->id, code), reinterpret_cast<LPARAM>(r->h));
}

void ShowSelectionInEdit(ComboState* st) {
    if (!st->edit) return;
    int cur = st->list.cur;
    // With no selection the edit is emptied; either way all of its text is then selected.
    const wchar_t* t = cur >= 0 ? st->list.items[static_cast<std::size_t>(cur)].text.c_str() : L"";
    ::SendMessage(st->edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(t));
    ::SendMessage(st->edit, EM_SETSEL, 0, -1);
}

int ButtonWidth() { return GetSystemMetrics(SM_CXVSCROLL) + ui::Px(2); }

void CloseDrop(WndRec* r, ComboState* st, bool accept) {
    if (!st->drop) return;
    // st->drop is cleared before the capture is released and the list destroyed. The
    // WM_CAPTURECHANGED this causes then finds the list no longer open and does not close it a
    // second time.
    HWND drop = st->drop;
    st->drop = nullptr;
    HWND h = r->h;
    if (::GetCapture() == drop) ::ReleaseCapture();
    ::DestroyWindow(drop);
    if (!wm::Lookup(h)) return;
    // When accepted, CBN_SELCHANGE is sent only if the hot item differs from the selection.
    // CBN_SELENDOK and CBN_CLOSEUP follow either way, each only while the box still exists.
    if (accept && st->hot >= 0 && st->hot != st->list.cur) {
        st->list.cur = st->hot;
        ShowSelectionInEdit(st);
        ::InvalidateRect(h, nullptr, TRUE);
        Notify(r, CBN_SELCHANGE);
        if (!wm::Lookup(h)) return;
    }
    Notify(r, accept ? CBN_SELENDOK : CBN_SELENDCANCEL);
    if (wm::Lookup(h)) Notify(r, CBN_CLOSEUP);
    if (wm::Lookup(h)) ::InvalidateRect(h, nullptr, TRUE);
}

void OpenDrop(WndRec* r, ComboState* st) {
    if (st->drop) return;
    HWND h = r->h;
    // CBN_DROPDOWN comes before any measuring, so the parent can still fill the list.
    Notify(r, CBN_DROPDOWN);
    if (!wm::Lookup(h)) return;
    CRect wr;
    ::GetWindowRect(h, &wr);
    CSize scr = wm::ScreenSize();
    // For example, dropHeight 120, closed height 18 and item height 16 give (120 - 18) / 16 = 6
    // rows. With 10 items, 6 show and the list scrolls. An empty list still gets one row.
    int count = std::max(1, st->list.Count());
    int maxVisible = std::max(1, (st->dropHeight - ClosedHeight(st)) / st->itemHeight);
    int visible = std::min(count, maxVisible);
    int border = GetSystemMetrics(SM_CXBORDER);
    int height = visible * st->itemHeight + 2 * border;
    // The open list is at least as wide as its widest item with the item
    // margins (and its scroll bar), within the screen: every entry shows
    // whole though the closed box is narrower.
    const bool scrolls = st->list.Count() > visible;
    int widest = 0;
    {
        CDC dc;
        dc.BindScreen(CPoint(0, 0), CRect(0, 0, 0, 0));
        CFont* old = dc.SelectObject(CFont::FromHandle(r->font ? r->font : ui::DefaultFont()));
        for (int i = 0; i < st->list.Count(); ++i) {
            const std::wstring& t = st->list.items[static_cast<std::size_t>(i)].text;
            widest = std::max<int>(widest, dc.GetTextExtent(t.c_str(), static_cast<int>(t.size())).cx);
        }
        dc.SelectObject(old);
    }
    widest += 2 * ui::Px(3) + 2 * border + (scrolls ? GetSystemMetrics(SM_CXVSCROLL) : 0);
    // The width is never below the box's width, even when the box is wider than the screen;
    // otherwise the screen width is the cap.
    int width = std::min<int>(std::max<int>({wr.Width(), st->droppedWidth, widest}), std::max<int>(wr.Width(), scr.cx));
    int y = wr.bottom;
    // The list opens below the box unless it would pass the screen's bottom and fits above. Its
    // height is then clipped to the space left below y.
    if (y + height > scr.cy && wr.top - height >= 0) y = wr.top - height;  // no room below: above
    height = std::min<int>(height, scr.cy - std::max(0, y));
    // x is clamped so the list stays on the screen horizontally.
    int x = std::clamp<int>(wr.left, 0, std::max<int>(0, scr.cx - width));
    DWORD style = WS_POPUP | WS_VISIBLE | WS_BORDER | (scrolls ? WS_VSCROLL : 0);
    st->hot = st->list.cur;
    // The list scrolls to show the selection. For example, with selection 9, top 0, 6 visible and
    // 10 items, top becomes min(9, 10 - 6) = 4.
    if (st->hot >= 0 && (st->hot < st->list.top || st->hot >= st->list.top + visible))
        st->list.top = std::max(0, std::min(st->hot, st->list.Count() - visible));
    HWND drop = ::CreateWindowEx(WS_EX_TOPMOST, kDropClass, L"", style, x, y, width, height, h, nullptr, nullptr,
                                 nullptr);
    if (!drop) return;
    if (WndRec* d = wm::Lookup(drop)) {
        auto ds = std::make_unique<DropState>();
        ds->combo = h;
        d->extra = std::move(ds);
        if (style & WS_VSCROLL) {
            // The scroll range is 0..count-1, with a page of the visible rows and the position at
            // top.
            SCROLLINFO si{sizeof(si), SIF_RANGE | SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL, 0, st->list.Count() - 1,
                          static_cast<UINT>(visible), st->list.top, 0};
            ::SetScrollInfo(drop, SB_VERT, &si, TRUE);
        }
    }
    st->drop = drop;
    ::SetCapture(drop);
    ::InvalidateRect(h, nullptr, TRUE);
}

void Paint(WndRec* r, ComboState* st) {
    CPaintDC dc(r->wnd);
    CRect c;
    ::GetClientRect(r->h, &c);
    bool enabled = !(r->style & WS_DISABLED);
    int bw = ButtonWidth();
    CRect text(c.left, c.top, c.right - bw, c.bottom);
    CRect button(c.right - bw, c.top, c.right, c.bottom);
    if (!Editable(r)) {
        // A drop-down list box shows its text highlighted while it has focus and is closed.
        // Editable boxes leave this area to their edit.
        bool hi = st->focus && !st->drop;
        dc.FillSolidRect(&text, hi ? ui::kHighlight : (enabled ? ui::kWindow : ui::kTrack));
        if (st->list.cur >= 0) {
            CFont* old = dc.SelectObject(CFont::FromHandle(r->font ? r->font : ui::DefaultFont()));
            dc.SetBkMode(TRANSPARENT);
            dc.SetTextColor(hi ? ui::kHighlightText : enabled ? ui::kText : ui::kGrayText);
            // The margins give way first to a text that fits the box
            // without them.
            const std::wstring& shown = st->list.items[static_cast<std::size_t>(st->list.cur)].text;
            const int need = dc.GetTextExtent(shown.c_str(), static_cast<int>(shown.size())).cx;
            CRect tr = text;
            // The side margin is (text area width - text width) / 2, kept between 0 and Px(3).
            tr.DeflateRect(std::clamp((text.Width() - need) / 2, 0, ui::Px(3)), 0);
            // One still wider (a study's name in the chart's small box) is
            // drawn in the same font narrowed until every character shows.
            CFont narrow;
            ui::NarrowToFit(dc, shown.c_str(), static_cast<int>(shown.size()), need, tr.Width(), narrow);
            dc.DrawText(shown.c_str(), -1, &tr,
                        DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
            dc.SelectObject(old);
        }
    }
    // The arrow button draws pressed while the list is open, with a 1-pixel shadow line as its
    // left edge.
    dc.FillSolidRect(&button, st->drop ? ui::kFacePressed : ui::kFace);
    dc.FillSolidRect(button.left, button.top, 1, button.Height(), ui::kShadow);
    ui::Arrow(dc, button, 1, enabled ? ui::kText : ui::kGrayText);
    ui::Frame(dc, c, ui::kFrame);
}

// ---- the dropped list ----

LRESULT DropProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    WndRec* d = wm::Lookup(h);
    if (!d) return 0;
    auto* ds = static_cast<DropState*>(d->extra.get());
    WndRec* cr = ds ? wm::Lookup(ds->combo) : nullptr;
    // Once the box is gone, the list gets only default handling.
    if (!cr) return ::DefWindowProc(h, msg, wp, lp);
    ComboState* st = State(cr);
    switch (msg) {
    case WM_PAINT: {
        CPaintDC dc(d->wnd);
        CRect c;
        ::GetClientRect(h, &c);
        // A copy with cur set to hot is painted, so the highlight follows the hot item while the
        // selection stays unchanged.
        ListItems view = st->list;
        view.cur = st->hot;
        PaintListItems(dc, c, view, st->itemHeight, cr->font, true);
        return 0;
    }
    case WM_ERASEBKGND: return 1;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_MOUSEMOVE:
    case WM_LBUTTONUP: {
        CPoint p(GET_X_LPARAM(lp), GET_Y_LPARAM(lp));
        CRect c;
        ::GetClientRect(h, &c);
        bool inside = c.PtInRect(p);
        // For example, top 4, y 35 and item height 16 give 4 + 35 / 16 = 6. A point below the last
        // item gives -1.
        int item = inside ? st->list.top + p.y / st->itemHeight : -1;
        if (item >= st->list.Count()) item = -1;
        if (msg == WM_LBUTTONDOWN || msg == WM_LBUTTONDBLCLK) {
            ds->pressedInside = inside;
            if (!inside) {
                // A tap outside closes the list; on the box itself it only closes.
                CloseDrop(cr, st, false);
                return 0;
            }
        }
        // The hot item follows the stylus on press and move; the release only commits it.
        if (item >= 0 && item != st->hot && msg != WM_LBUTTONUP) {
            st->hot = item;
            ::InvalidateRect(h, nullptr, FALSE);
        }
        // A release inside the list on an item accepts it. A release below the last item leaves
        // the list open.
        if (msg == WM_LBUTTONUP && inside && item >= 0) {
            st->hot = item;
            CloseDrop(cr, st, true);
        }
        return 0;
    }
    case WM_VSCROLL: {
        CRect c;
        ::GetClientRect(h, &c);
        int vis = std::max(1, c.Height() / st->itemHeight);
        int top = st->list.top;
        switch (LOWORD(wp)) {
        case SB_LINEUP: --top; break;
        case SB_LINEDOWN: ++top; break;
        case SB_PAGEUP: top -= vis; break;
        case SB_PAGEDOWN: top += vis; break;
        case SB_THUMBTRACK:
        // The thumb position is read as a signed 16-bit value.
        case SB_THUMBPOSITION: top = static_cast<SHORT>(HIWORD(wp)); break;
        default: return 0;
        }
        // top is clamped so the last page is full. For example, 10 items with 6 visible allow top
        // 0 to 4.
        st->list.top = std::clamp(top, 0, std::max(0, st->list.Count() - vis));
        ::SetScrollPos(h, SB_VERT, st->list.top, TRUE);
        ::InvalidateRect(h, nullptr, FALSE);
        return 0;
    }
    case WM_CAPTURECHANGED:
        // Someone else took the stylus: the list closes.
        if (reinterpret_cast<HWND>(lp) != h && st->drop == h) CloseDrop(cr, st, false);
        return 0;
    }
    return ::DefWindowProc(h, msg, wp, lp);
}

// While the list is open a key moves only the hot item, committed when the list closes. When
// closed, it changes the selection at once and notifies, unless the item is unchanged. From no
// selection, VK_UP asks for -2, which clamps to 0.
void SelectByKey(WndRec* r, ComboState* st, int index) {
    if (st->list.Count() == 0) return;
    index = std::clamp(index, 0, st->list.Count() - 1);
    if (st->drop) {
        st->hot = index;
        ::InvalidateRect(st->drop, nullptr, FALSE);
        return;
    }
    if (index == st->list.cur) return;
    st->list.cur = index;
    ShowSelectionInEdit(st);
    ::InvalidateRect(r->h, nullptr, TRUE);
    Notify(r, CBN_SELCHANGE);
}

}  // namespace

LRESULT ComboBoxProc(HWND h, UINT msg, WPARAM wp, LPARAM lp);

HWND GetDroppedComboList(HWND combo) {
    WndRec* r = wm::Lookup(combo);
    // The window procedure is checked so a window of another class never has its extra read as a
    // ComboState.
    if (!r || r->proc != ComboBoxProc || !r->extra) return nullptr;
    return static_cast<ComboState*>(r->extra.get())->drop;
}

LRESULT ComboBoxProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    WndRec* r = wm::Lookup(h);
    if (!r) return 0;
    ComboState* st = State(r);
    ListItems& list = st->list;
    switch (msg) {
    case WM_CREATE: {
        // The scroll bar styles are the dropped list's, not the box's.
        r->style &= ~(WS_VSCROLL | WS_HSCROLL);
        // The height given at creation is the open list's height; the box is then shrunk to one
        // line.
        st->dropHeight = r->rect.Height();
        if (Editable(r)) {
            CRect c;
            ::GetClientRect(h, &c);
            DWORD es = WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL;
            if (r->style & CBS_UPPERCASE) es |= ES_UPPERCASE;
            if (r->style & CBS_LOWERCASE) es |= ES_LOWERCASE;
            // The edit sits 1 pixel inside the frame and is laid out in WM_SIZE.
            st->edit = ::CreateWindowEx(0, L"EDIT", r->text.c_str(), es, 1, 1, 10, 10, h,
                                        reinterpret_cast<HMENU>(static_cast<std::intptr_t>(kEditId)), nullptr, nullptr);
        }
        ::SetWindowPos(h, nullptr, 0, 0, r->rect.Width(), ClosedHeight(st),
                       SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        return 0;
    }
    case WM_SIZE: {
        int height = GET_Y_LPARAM(lp) & 0xFFFF;
        CRect wr = r->rect;
        // For example, resizing the box to 150 pixels tall stores 150 as dropHeight and shrinks
        // the box back. The WM_SIZE nested in that shrink sees resizing set and only lays out the
        // edit.
        if (!st->resizing && wr.Height() != ClosedHeight(st)) {
            // The height asked for is the dropped height; the box stays one line.
            st->dropHeight = wr.Height();
            st->resizing = true;
            ::SetWindowPos(h, nullptr, 0, 0, wr.Width(), ClosedHeight(st), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
            st->resizing = false;
            return 0;
        }
        (void)height;
        if (st->edit) {
            CRect c;
            ::GetClientRect(h, &c);
            ::MoveWindow(st->edit, 1, 1, std::max(0, c.Width() - ButtonWidth() - 1), std::max(0, c.Height() - 2), TRUE);
        }
        return 0;
    }
    case WM_PAINT: Paint(r, st); return 0;
    case WM_ERASEBKGND: return 1;
    case WM_SETFONT:
        r->font = reinterpret_cast<HFONT>(wp);
        st->itemHeight = ListItemHeight(r->font);
        if (st->edit) ::SendMessage(st->edit, WM_SETFONT, wp, lp);
        ::SetWindowPos(h, nullptr, 0, 0, r->rect.Width(), ClosedHeight(st), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
        // Focus goes to the box unless it or its edit already has it. The focus change may destroy
        // the box, so the handle is checked after it.
        if (::GetFocus() != h && !(st->edit && ::GetFocus() == st->edit)) ::SetFocus(h);
        if (!wm::Lookup(h)) return 0;
        CRect c;
        ::GetClientRect(h, &c);
        // A tap on the arrow area opens an editable box. A drop-down list box opens on a tap
        // anywhere, and any tap while the list is open closes it.
        bool onButton = GET_X_LPARAM(lp) >= c.right - ButtonWidth();
        if (st->drop)
            CloseDrop(r, st, false);
        else if (!Editable(r) || onButton)
            OpenDrop(r, st);
        return 0;
    }
    case WM_SETFOCUS:
        st->focus = true;
        // The box passes its focus on to its edit and selects all of the edit's text.
        if (st->edit) {
            ::SetFocus(st->edit);
            ::SendMessage(st->edit, EM_SETSEL, 0, -1);
        }
        ::InvalidateRect(h, nullptr, TRUE);
        Notify(r, CBN_SETFOCUS);
        return 0;
    case WM_KILLFOCUS: {
        HWND to = reinterpret_cast<HWND>(wp);
        if (st->edit && to == st->edit) return 0;  // the focus went to our own edit
        st->focus = false;
        // The list closes unless the focus moved into the list itself.
        if (st->drop && to != st->drop) CloseDrop(r, st, false);
        if (wm::Lookup(h)) ::InvalidateRect(h, nullptr, TRUE);
        if (wm::Lookup(h)) Notify(r, CBN_KILLFOCUS);
        return 0;
    }
    case WM_KEYDOWN:
        switch (wp) {
        // While the list is open, the arrows move from the hot item instead of the selection.
        case VK_UP: SelectByKey(r, st, (st->drop ? st->hot : list.cur) - 1); return 0;
        case VK_DOWN: SelectByKey(r, st, (st->drop ? st->hot : list.cur) + 1); return 0;
        case VK_F4:
            if (st->drop)
                CloseDrop(r, st, true);
            else
                OpenDrop(r, st);
            return 0;
        case VK_RETURN:
            if (st->drop) CloseDrop(r, st, true);
            return 0;
        case VK_ESCAPE:
            if (st->drop) CloseDrop(r, st, false);
            return 0;
        }
        return 0;
    // All keys are asked for only while the list is open, so Enter and Escape reach it then.
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS | (st->drop ? DLGC_WANTALLKEYS : 0);
    case WM_COMMAND:
        // From our edit: its changes are the box's.
        if (st->edit && reinterpret_cast<HWND>(lp) == st->edit) {
            UINT code = HIWORD(wp);
            if (code == EN_CHANGE) Notify(r, CBN_EDITCHANGE);
            if (code == EN_UPDATE) Notify(r, CBN_EDITUPDATE);
            // The edit losing focus to anything but the box counts as the box losing focus.
            if (code == EN_KILLFOCUS && ::GetFocus() != h) {
                st->focus = false;
                if (st->drop) CloseDrop(r, st, false);
                if (wm::Lookup(h)) Notify(r, CBN_KILLFOCUS);
            }
            return 0;
        }
        return 0;
    case WM_CHAR:
        if (st->edit) return ::SendMessage(st->edit, WM_CHAR, wp, lp);
        // A typed character picks the next item that starts with it.
        if (wp >= 32) {
            wchar_t s[2] = {static_cast<wchar_t>(wp), 0};
            int i = list.Find(list.cur, s, false);
            if (i >= 0) SelectByKey(r, st, i);
        }
        return 0;
    case WM_ENABLE:
        if (st->edit) ::EnableWindow(st->edit, static_cast<BOOL>(wp));
        ::InvalidateRect(h, nullptr, TRUE);
        return 0;
    case WM_SETTEXT:
        if (st->edit) return ::SendMessage(st->edit, WM_SETTEXT, wp, lp);
        {
            // A drop-down list box selects only an exact match, and gives CB_ERR without a
            // notification when there is none.
            int i = list.Find(-1, reinterpret_cast<const wchar_t*>(lp), true);
            if (i < 0) return CB_ERR;
            list.cur = i;
            ::InvalidateRect(h, nullptr, TRUE);
            return TRUE;
        }
    case WM_GETTEXT:
    case WM_GETTEXTLENGTH: {
        if (st->edit) return ::SendMessage(st->edit, msg, wp, lp);
        std::wstring t = list.cur >= 0 ? list.items[static_cast<std::size_t>(list.cur)].text : L"";
        if (msg == WM_GETTEXTLENGTH) return static_cast<LRESULT>(t.size());
        auto* buf = reinterpret_cast<wchar_t*>(lp);
        int max = static_cast<int>(wp);
        if (!buf || max <= 0) return 0;
        // The text is cut to wp - 1 characters plus the terminator. For example, wp 4 with "Hello"
        // writes "Hel" and returns 3.
        int n = std::min<int>(max - 1, static_cast<int>(t.size()));
        std::copy(t.begin(), t.begin() + n, buf);
        buf[n] = 0;
        return n;
    }
    case WM_DESTROY:
        // The open list is destroyed with the box, and drop is cleared first.
        if (st->drop) {
            HWND d = st->drop;
            st->drop = nullptr;
            ::DestroyWindow(d);
        }
        return 0;
    case CB_ADDSTRING: {
        int i = list.Add(reinterpret_cast<const wchar_t*>(lp), (r->style & CBS_SORT) != 0);
        if (st->drop) ::InvalidateRect(st->drop, nullptr, FALSE);
        return i;
    }
    case CB_INSERTSTRING: return list.Insert(static_cast<int>(static_cast<std::intptr_t>(wp)), reinterpret_cast<const wchar_t*>(lp));
    case CB_DELETESTRING: {
        int n = list.Delete(static_cast<int>(static_cast<std::intptr_t>(wp)));
        ::InvalidateRect(h, nullptr, TRUE);
        return n;
    }
    case CB_RESETCONTENT:
        // The list is closed before the items go, so the hot item never indexes a removed entry.
        if (st->drop) CloseDrop(r, st, false);
        list.Reset();
        if (st->edit) ::SendMessage(st->edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L""));
        ::InvalidateRect(h, nullptr, TRUE);
        return CB_OKAY;
    case CB_GETCOUNT: return list.Count();
    case CB_GETCURSEL: return list.cur;
    case CB_SETCURSEL: {
        int i = static_cast<int>(static_cast<std::intptr_t>(wp));
        bool ok = i >= 0 && i < list.Count();
        // An out-of-range index clears the selection and empties the edit but returns CB_ERR. No
        // CBN_SELCHANGE is sent.
        list.cur = ok ? i : -1;
        ShowSelectionInEdit(st);
        ::InvalidateRect(h, nullptr, TRUE);
        return ok ? i : CB_ERR;
    }
    case CB_GETLBTEXT: {
        int i = static_cast<int>(static_cast<std::intptr_t>(wp));
        auto* buf = reinterpret_cast<wchar_t*>(lp);
        if (i < 0 || i >= list.Count() || !buf) return CB_ERR;
        const std::wstring& t = list.items[static_cast<std::size_t>(i)].text;
        // The whole text and a terminator are written, so the caller's buffer must hold
        // CB_GETLBTEXTLEN + 1 characters.
        std::copy(t.begin(), t.end(), buf);
        buf[t.size()] = 0;
        return static_cast<LRESULT>(t.size());
    }
    case CB_GETLBTEXTLEN: {
        int i = static_cast<int>(static_cast<std::intptr_t>(wp));
        if (i < 0 || i >= list.Count()) return CB_ERR;
        return static_cast<LRESULT>(list.items[static_cast<std::size_t>(i)].text.size());
    }
    case CB_GETITEMDATA: {
        int i = static_cast<int>(static_cast<std::intptr_t>(wp));
        if (i < 0 || i >= list.Count()) return CB_ERR;
        return list.items[static_cast<std::size_t>(i)].data;
    }
    case CB_SETITEMDATA: {
        int i = static_cast<int>(static_cast<std::intptr_t>(wp));
        if (i < 0 || i >= list.Count()) return CB_ERR;
        list.items[static_cast<std::size_t>(i)].data = lp;
        return CB_OKAY;
    }
    case CB_FINDSTRING:
    case CB_FINDSTRINGEXACT:
        return list.Find(static_cast<int>(static_cast<std::intptr_t>(wp)), reinterpret_cast<const wchar_t*>(lp),
                         msg == CB_FINDSTRINGEXACT);
    case CB_SELECTSTRING: {
        int i = list.Find(static_cast<int>(static_cast<std::intptr_t>(wp)), reinterpret_cast<const wchar_t*>(lp), false);
        if (i >= 0) {
            list.cur = i;
            ShowSelectionInEdit(st);
            ::InvalidateRect(h, nullptr, TRUE);
        }
        return i;
    }
    case CB_SHOWDROPDOWN:
        if (wp)
            OpenDrop(r, st);
        else
            CloseDrop(r, st, false);
        return TRUE;
    case CB_GETDROPPEDSTATE: return st->drop != nullptr;
    case CB_GETDROPPEDCONTROLRECT: {
        auto* out = reinterpret_cast<RECT*>(lp);
        if (!out) return CB_ERR;
        CRect wr;
        ::GetWindowRect(h, &wr);
        // The open list's rectangle is the box's screen rectangle with the stored dropped height.
        wr.bottom = wr.top + st->dropHeight;
        *out = wr;
        return CB_OKAY;
    }
    case CB_SETITEMHEIGHT:
        // The height is at least 1, so the divisions by the item height in OpenDrop and DropProc
        // never divide by zero.
        st->itemHeight = std::max(1, static_cast<int>(lp));
        ::SetWindowPos(h, nullptr, 0, 0, r->rect.Width(), ClosedHeight(st), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        return CB_OKAY;
    case CB_GETITEMHEIGHT: return st->itemHeight;
    case CB_GETTOPINDEX: return list.top;
    case CB_SETTOPINDEX: list.top = std::clamp(static_cast<int>(wp), 0, std::max(0, list.Count() - 1)); return CB_OKAY;
    case CB_SETDROPPEDWIDTH: st->droppedWidth = static_cast<int>(wp); return st->droppedWidth;
    // The reported width is never less than the box's own width.
    case CB_GETDROPPEDWIDTH: return std::max<int>(st->droppedWidth, r->rect.Width());
    case CB_LIMITTEXT:
        if (st->edit) ::SendMessage(st->edit, EM_LIMITTEXT, wp, 0);
        return TRUE;
    case CB_SETEDITSEL:
        if (!st->edit) return CB_ERR;
        ::SendMessage(st->edit, EM_SETSEL, static_cast<WPARAM>(static_cast<SHORT>(LOWORD(static_cast<std::uintptr_t>(lp)))),
                      static_cast<SHORT>(HIWORD(static_cast<std::uintptr_t>(lp))));
        return TRUE;
    case CB_GETEDITSEL:
        if (!st->edit) return CB_ERR;
        return ::SendMessage(st->edit, EM_GETSEL, wp, lp);
    case CB_INITSTORAGE:
        // A negative count is refused, and at most 100000 more items are reserved. The result is
        // the current count plus that amount.
        if (static_cast<std::intptr_t>(wp) < 0) return CB_ERRSPACE;
        list.items.reserve(list.items.size() + std::min<std::size_t>(wp, 100000));
        return list.Count() + static_cast<int>(std::min<WPARAM>(wp, 100000));
    }
    return ::DefWindowProc(h, msg, wp, lp);
}

void RegisterComboBoxClass() {
    WndClassInfo info;
    info.proc = ComboBoxProc;
    info.makeWrapper = [] { return new CComboBox; };
    RegisterWindowClass(L"COMBOBOX", info);
    // The open list's class gets a plain CWnd wrapper.
    WndClassInfo drop;
    drop.proc = DropProc;
    drop.makeWrapper = [] { return new CWnd; };
    RegisterWindowClass(kDropClass, drop);
}
