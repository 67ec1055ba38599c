/*
 * Implements a report-style list view as a window class: ListProc answers the LVM_ and window
 * messages for one window, keeping its columns, rows, scroll offsets, selection mark, colours and
 * header-drag state in a ListState that State creates on first use. Most messages change that
 * state and then call Changed, which re-lays out the scroll bars and asks for a repaint; Paint
 * draws the rows cell by cell and then the header above them. Row state changes go through
 * SetItemState and SetState, which send LVN_ITEMCHANGING and LVN_ITEMCHANGED to the parent.
 * Because the parent runs code during any notification, each caller fetches the state again
 * afterwards and stops if the window or row is gone. CListCtrl's methods fill LVCOLUMN, LVITEM and
 * similar structs and send the matching LVM_ messages.
 */
#include "platform/ui/ListCtrl.h"

#include <algorithm>
#include <deque>
#include <string>
#include <vector>

#include "platform/ui/HeaderCtrl.h"
#include "platform/ui/UiStyle.h"
#include "platform/ui/WindowDC.h"

namespace {

// A header column: its title, its width in pixels and its LVCFMT_ alignment.
struct Column {
    std::wstring text;
    // Never negative: CopyColumnIn, LVM_SETCOLUMNWIDTH and the divider drag all clamp at 0.
    int width = 50;
    int fmt = LVCFMT_LEFT;
};

struct Row {
    // May be shorter than the column count; TextOf treats missing entries as empty.
    std::vector<std::wstring> texts;  // [0] the item, then the sub-items
    // LVIS_ bits, changed through SetState so the parent is told, except when LVM_INSERTITEM sets
    // the initial state directly.
    UINT state = 0;
    LPARAM data = 0;
};

// Per-window data kept in the window record's extra slot.
struct ListState : WndExtra {
    std::vector<Column> columns;
    std::deque<Row> rows;
    int top = 0;        // first row shown
    int xOffset = 0;    // pixels scrolled sideways
    // Shifted on every insert and delete so it keeps naming the same row; -1 when there is none or
    // its row was deleted.
    int mark = -1;      // selection mark
    DWORD exStyle = 0;
    COLORREF bk = ui::kWindow;
    COLORREF text = ui::kText;
    COLORREF textBk = ui::kWindow;
    // Header column under a press that may become LVN_COLUMNCLICK, -1 when none; it is drawn
    // pressed only while pressedInside is true.
    int pressedColumn = -1;
    bool pressedInside = false;
    int trackColumn = -1;  // column whose divider is dragged
    // Pointer x minus the column's width at the press, so the width while dragging is x -
    // trackOrigin: a press at x=120 on the divider of a 100-wide column stores 20, and moving to
    // x=150 makes the width 130.
    int trackOrigin = 0;
    // While set, nested UpdateScrollBars calls return at once, so a call reached from within the
    // layout (for instance through the WM_SIZE case) does not recurse.
    bool layingOut = false;
    // WM_SETREDRAW FALSE: rows come and go without laying out the scroll
    // bars or painting; the layout owed is done once when redraw is back.
    bool redrawOff = false;
    bool layoutOwed = false;
};

// Returns nullptr for a window that no longer has a record; callers test it again after every
// notification, since the parent may have destroyed the window.
ListState* State(HWND h) {
    WndRec* r = wm::Lookup(h);
    if (!r) return nullptr;
    if (!r->extra) r->extra = std::make_unique<ListState>();
    // dynamic_cast yields nullptr if the slot already holds extra data of another type.
    return dynamic_cast<ListState*>(r->extra.get());
}

DWORD Style(HWND h) { return static_cast<DWORD>(::GetWindowLong(h, GWL_STYLE)); }

// The height of the control's font, read from its text metrics through a device context that has
// the font selected.
int LineHeight(HWND h) {
    CFont* f = ctl::Font(h);
    LOGFONT lf{};
    f->GetLogFont(&lf);
    CDC dc;
    dc.SelectObject(f);
    TEXTMETRIC tm{};
    dc.GetTextMetrics(&tm);
    return tm.tmHeight;
}

// Rows get 2 scaled pixels of padding and the header 4; with LVS_NOCOLUMNHEADER the header takes
// no space at all.
int RowHeight(HWND h) { return LineHeight(h) + ui::Px(2); }
int HeaderHeight(HWND h) { return (Style(h) & LVS_NOCOLUMNHEADER) ? 0 : LineHeight(h) + ui::Px(4); }

// Counts only whole rows below the header: a 200-pixel client with a 20-pixel header and 18-pixel
// rows gives 180 / 18 = 10. The inner max guards the division and the outer one a client shorter
// than the header.
int PerPage(HWND h) {
    CRect c;
    ::GetClientRect(h, &c);
    return std::max(0, (c.Height() - HeaderHeight(h)) / std::max(1, RowHeight(h)));
}

int TotalWidth(const ListState& s) {
    int w = 0;
    for (const auto& c : s.columns) w += c.width;
    return w;
}

// Highest first row that still fills a page: 25 rows with 10 per page give 15.
int MaxTop(HWND h, const ListState& s) { return std::max(0, static_cast<int>(s.rows.size()) - PerPage(h)); }

// Shows or hides each scroll bar, clamps the scroll offsets to the new bounds and sets the bars'
// ranges. With redraw off it only records that a layout is owed.
void UpdateScrollBars(HWND h, ListState& s) {
    if (s.redrawOff) {
        s.layoutOwed = true;
        // Kept in range meanwhile (the exact bound waits for the layout).
        s.top = std::clamp(s.top, 0, std::max(0, static_cast<int>(s.rows.size()) - 1));
        return;
    }
    if (s.layingOut) return;
    s.layingOut = true;
    // Twice: showing one bar narrows the room for the other.
    for (int pass = 0; pass < 2; ++pass) {
        CRect c;
        ::GetClientRect(h, &c);
        int count = static_cast<int>(s.rows.size()), per = PerPage(h);
        bool needV = count > per;
        ::ShowScrollBar(h, SB_VERT, needV);
        int total = TotalWidth(s);
        bool needH = total > c.Width();
        ::ShowScrollBar(h, SB_HORZ, needH);
    }
    CRect c;
    ::GetClientRect(h, &c);
    s.top = std::clamp(s.top, 0, MaxTop(h, s));
    s.xOffset = std::clamp(s.xOffset, 0, std::max(0, TotalWidth(s) - static_cast<int>(c.Width())));
    // The vertical range runs over row indices, with one page equal to the rows that fit, so the
    // thumb shows the visible share of rows; the horizontal range below runs over pixels, with the
    // client width as its page.
    SCROLLINFO v{sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE | SIF_POS, 0, std::max(0, static_cast<int>(s.rows.size()) - 1),
                 static_cast<UINT>(PerPage(h)), s.top, 0};
    ::SetScrollInfo(h, SB_VERT, &v, TRUE);
    SCROLLINFO hs{sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE | SIF_POS, 0, std::max(0, TotalWidth(s) - 1),
                  static_cast<UINT>(std::max(0, static_cast<int>(c.Width()))), s.xOffset, 0};
    ::SetScrollInfo(h, SB_HORZ, &hs, TRUE);
    s.layingOut = false;
}

// Common tail of any change to rows or columns: re-lay out, then repaint unless redraw is off.
void Changed(HWND h) {
    ListState* s = State(h);
    if (!s) return;
    UpdateScrollBars(h, *s);
    if (!s->redrawOff) ::InvalidateRect(h, nullptr, FALSE);
}

// Returns the parent's answer, which for LVN_ITEMCHANGING is nonzero to veto the change.
LRESULT NotifyList(HWND h, UINT code, int item, int sub, UINT newState, UINT oldState, UINT changed, POINT pt,
                   LPARAM data) {
    NMLISTVIEW nm{};
    nm.iItem = item;
    nm.iSubItem = sub;
    nm.uNewState = newState;
    nm.uOldState = oldState;
    nm.uChanged = changed;
    nm.ptAction = pt;
    nm.lParam = data;
    return ctl::Notify(h, &nm.hdr, code);
}

bool Valid(const ListState& s, int i) { return i >= 0 && i < static_cast<int>(s.rows.size()); }

// Changes one row's state with the notifications; false when vetoed or gone.
bool SetState(HWND h, int i, UINT state, UINT mask) {
    ListState* s = State(h);
    if (!s || !Valid(*s, i)) return false;
    UINT old = s->rows[i].state;
    // Only the bits in mask change: with old = SELECTED|FOCUSED, mask = SELECTED and state = 0,
    // now = FOCUSED.
    UINT now = (old & ~mask) | (state & mask);
    // An unchanged state sends no notifications and still counts as success.
    if (now == old) return true;
    if (NotifyList(h, LVN_ITEMCHANGING, i, 0, now, old, LVIF_STATE, POINT{0, 0}, s->rows[i].data)) return false;
    // The parent's handler may have deleted rows or the window, so the row is checked again before
    // writing.
    if (!(s = State(h)) || !Valid(*s, i)) return false;
    s->rows[i].state = now;
    ::InvalidateRect(h, nullptr, FALSE);
    NotifyList(h, LVN_ITEMCHANGED, i, 0, now, old, LVIF_STATE, POINT{0, 0}, s->rows[i].data);
    return true;
}

// Sets state on every row (i = -1), or on one; single selection and a single
// focus are kept by clearing the others first.
bool SetItemState(HWND h, int i, UINT state, UINT mask) {
    ListState* s = State(h);
    if (!s) return false;
    if (i == -1) {
        // Each row is set on its own and may be vetoed separately; the result for -1 is true
        // either way. Fetching the state again after each row ends the loop if the window goes
        // away.
        for (int k = 0; s && k < static_cast<int>(s->rows.size()); ++k) {
            SetState(h, k, state, mask);
            s = State(h);
        }
        return true;
    }
    if (!Valid(*s, i)) return false;
    bool single = (Style(h) & LVS_SINGLESEL) != 0;
    // Focus is always held by one row, selection only with LVS_SINGLESEL: setting SELECTED|FOCUSED
    // on row 3 of a single-selection list first clears both bits on any other row.
    UINT exclusive = (state & mask & LVIS_FOCUSED) | (single ? (state & mask & LVIS_SELECTED) : 0);
    if (exclusive) {
        for (int k = 0; s && k < static_cast<int>(s->rows.size()); ++k) {
            // The other rows lose the bits before row i gains them, so the parent sees the old
            // holder cleared first.
            if (k != i && (s->rows[k].state & exclusive)) SetState(h, k, 0, exclusive);
            s = State(h);
        }
    }
    return SetState(h, i, state, mask);
}

// Scrolls the least amount that shows row i: with top 0 and 10 rows per page, i = 12 gives top 3,
// and i above the top moves the top up to i.
void EnsureVisible(HWND h, ListState& s, int i) {
    if (!Valid(s, i)) return;
    int per = std::max(1, PerPage(h));
    int top = s.top;
    if (i < top) top = i;
    else if (i >= top + per) top = i - per + 1;
    top = std::clamp(top, 0, MaxTop(h, s));
    if (top != s.top) {
        s.top = top;
        ::SetScrollPos(h, SB_VERT, top, TRUE);
        ::InvalidateRect(h, nullptr, FALSE);
    }
}

// The row under a client point, or -1 (the header row and empty space).
int RowAt(HWND h, const ListState& s, CPoint pt) {
    int y = pt.y - HeaderHeight(h);
    if (y < 0) return -1;
    // Points right of the last column's edge count as empty space even on a row's line.
    int i = s.top + y / std::max(1, RowHeight(h));
    return Valid(s, i) && pt.x < TotalWidth(s) - s.xOffset ? i : -1;
}

// Column holding client x once the horizontal scroll is taken into account, -1 when x is left of
// the first column or right of the last.
int ColumnAt(const ListState& s, int x) {
    int left = -s.xOffset;
    for (int k = 0; k < static_cast<int>(s.columns.size()); ++k) {
        if (x >= left && x < left + s.columns[k].width) return k;
        left += s.columns[k].width;
    }
    return -1;
}

// Right edges within 4 scaled pixels of x match, and the last match wins. A zero-width column
// shares its edge with the column before it, so that zero-width column is the one picked and can
// be widened again.
int DividerAt(const ListState& s, int x) {
    int right = -s.xOffset, found = -1, slop = ui::Px(4);
    for (int k = 0; k < static_cast<int>(s.columns.size()); ++k) {
        right += s.columns[k].width;
        if (std::abs(x - right) <= slop) found = k;
    }
    return found;
}

// Fills the background, draws each visible row cell by cell, then the header band across the top
// with the empty area to its right.
void Paint(HWND h, ListState& s) {
    PAINTSTRUCT ps;
    CDC* dc = BeginPaint(h, &ps);
    // With redraw off the old picture stays; turning redraw on repaints all.
    if (!dc || s.redrawOff) {
        EndPaint(h, &ps);
        return;
    }
    CRect c;
    ::GetClientRect(h, &c);
    CFont* old = dc->SelectObject(ctl::Font(h));
    int hh = HeaderHeight(h), rh = RowHeight(h);
    dc->FillSolidRect(&c, s.bk);
    bool focused = ::GetFocus() == h;
    bool full = (s.exStyle & LVS_EX_FULLROWSELECT) != 0;
    dc->SetBkMode(TRANSPARENT);
    int total = TotalWidth(s);
    for (int i = s.top, y = hh; i < static_cast<int>(s.rows.size()) && y < c.bottom; ++i, y += rh) {
        const Row& row = s.rows[i];
        bool selected = (row.state & LVIS_SELECTED) != 0;
        int x = -s.xOffset;
        for (int k = 0; k < static_cast<int>(s.columns.size()); ++k) {
            const Column& col = s.columns[k];
            CRect cell(x, y, x + col.width, y + rh);
            x += col.width;
            // Cells scrolled off to the left are skipped; the first cell past the right edge ends
            // the row.
            if (cell.right <= 0 || cell.IsRectEmpty()) continue;
            if (cell.left >= c.right) break;
            // With LVS_EX_FULLROWSELECT a selected row is highlighted in every column, otherwise
            // only in the item column; a window without focus shows the selection in the shadow
            // colour.
            bool hl = selected && (full || k == 0);
            if (hl) dc->FillSolidRect(&cell, focused ? ui::kHighlight : ui::kShadow);
            else if (s.textBk != s.bk) dc->FillSolidRect(&cell, s.textBk);
            dc->SetTextColor(hl ? ui::kHighlightText : s.text);
            CRect tr = cell;
            tr.DeflateRect(ui::Px(3), 0);
            int fmt = k == 0 ? LVCFMT_LEFT : (col.fmt & LVCFMT_JUSTIFYMASK);  // the item column is always left
            UINT align = fmt == LVCFMT_RIGHT ? DT_RIGHT : fmt == LVCFMT_CENTER ? DT_CENTER : DT_LEFT;
            if (k < static_cast<int>(row.texts.size()) && !row.texts[k].empty()) {
                const wchar_t* text = row.texts[k].c_str();
                const int length = static_cast<int>(row.texts[k].size());
                CFont narrow;
                if (s.exStyle & LVS_EX_NARROWTOFIT) {
                    // The margins give way first, then the font narrows.
                    const int width = dc->GetTextExtent(text, length).cx;
                    tr = cell;
                    // The margin is half the spare width, clamped between 0 and 3 scaled pixels: a
                    // 100-pixel cell with 96 pixels of text gets 2 on each side, and text wider
                    // than the cell gets none.
                    tr.DeflateRect(std::clamp((cell.Width() - width) / 2, 0, ui::Px(3)), 0);
                    ui::NarrowToFit(*dc, text, length, width, tr.Width(), narrow);
                }
                dc->DrawText(text, length, &tr, align | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
                // A handle in narrow means a narrower font was made; the control's font is
                // selected again before narrow goes out of scope.
                if (narrow.GetSafeHandle()) dc->SelectObject(ctl::Font(h));
            }
            // Each cell gets a 1-pixel right and bottom edge, which together form the grid.
            if (s.exStyle & LVS_EX_GRIDLINES) {
                dc->FillSolidRect(cell.right - 1, cell.top, 1, cell.Height(), ui::kTrack);
                dc->FillSolidRect(cell.left, cell.bottom - 1, cell.Width(), 1, ui::kTrack);
            }
        }
        // The focus rectangle spans all columns, capped at the client's right edge, and appears
        // only while the window has focus and the row is not already shown whole by full-row
        // select.
        if ((row.state & LVIS_FOCUSED) && focused && !full) {
            CRect fr(-s.xOffset, y, std::min<int>(total - s.xOffset, c.right), y + rh);
            dc->DrawFocusRect(&fr);
        }
    }
    if (hh > 0) {
        int x = -s.xOffset;
        for (int k = 0; k < static_cast<int>(s.columns.size()); ++k) {
            const Column& col = s.columns[k];
            CRect r(x, 0, x + col.width, hh);
            x += col.width;
            if (r.IsRectEmpty() || r.right <= 0) continue;
            ctl::DrawHeaderItem(*dc, r, {col.text.c_str(), static_cast<int>(col.text.size()), col.fmt,
                                         k == s.pressedColumn && s.pressedInside});
        }
        // The header area right of the last column is filled with the face colour and given the
        // same bottom line.
        if (x < c.right) {
            CRect rest(std::max(0, x), 0, c.right, hh);
            dc->FillSolidRect(&rest, ui::kFace);
            dc->FillSolidRect(rest.left, hh - 1, rest.Width(), 1, ui::kShadow);
        }
    }
    dc->SelectObject(old);
    EndPaint(h, &ps);
}

// Fills only the fields named in mask; text is cut to cchTextMax - 1 characters and terminated, so
// a 4-character buffer receives "Nam" of "Name".
void CopyColumnOut(const Column& col, LVCOLUMN* out, int index) {
    if (out->mask & LVCF_FMT) out->fmt = col.fmt;
    if (out->mask & LVCF_WIDTH) out->cx = col.width;
    if (out->mask & LVCF_SUBITEM) out->iSubItem = index;
    if ((out->mask & LVCF_TEXT) && out->pszText && out->cchTextMax > 0) {
        int n = std::min<int>(out->cchTextMax - 1, static_cast<int>(col.text.size()));
        std::wmemcpy(out->pszText, col.text.data(), n);
        out->pszText[n] = 0;
    }
}

// A null title becomes empty and a negative width becomes 0.
void CopyColumnIn(HWND h, Column& col, const LVCOLUMN* in) {
    if (in->mask & LVCF_FMT) col.fmt = in->fmt;
    if (in->mask & LVCF_TEXT) col.text = in->pszText ? in->pszText : L"";
    if (in->mask & LVCF_WIDTH) col.width = std::max(0, in->cx);
}

int TextWidth(HWND h, const std::wstring& text) {
    CDC dc;
    dc.SelectObject(ctl::Font(h));
    return dc.GetTextExtent(text.c_str(), static_cast<int>(text.size())).cx;
}

// Returns the characters written without the terminator, 0 when there is no buffer. A result of
// max - 1 means the text may have been cut, which GetItemText uses to decide whether to grow its
// buffer.
int CopyText(const std::wstring& text, LPTSTR buf, int max) {
    if (!buf || max <= 0) return 0;
    int n = std::min<int>(max - 1, static_cast<int>(text.size()));
    std::wmemcpy(buf, text.data(), n);
    buf[n] = 0;
    return n;
}

// Missing sub-items read as a static empty string, so a reference can still be returned.
const std::wstring& TextOf(const Row& row, int sub) {
    static const std::wstring empty;
    return sub >= 0 && sub < static_cast<int>(row.texts.size()) ? row.texts[sub] : empty;
}

// Grows the row's texts up to sub + 1 entries, so writing sub-item 3 of a row with one text adds
// empty texts at 1 and 2.
void SetText(Row& row, int sub, LPCTSTR text) {
    if (sub < 0) return;
    if (static_cast<int>(row.texts.size()) <= sub) row.texts.resize(sub + 1);
    row.texts[sub] = text ? text : L"";
}

// Clamps the target, gives it selection and focus, records it as the mark and scrolls it into
// view. Without LVS_SINGLESEL other rows keep their selection; only focus moves off them.
void MoveSelection(HWND h, int to) {
    ListState* s = State(h);
    if (!s || s->rows.empty()) return;
    to = std::clamp(to, 0, static_cast<int>(s->rows.size()) - 1);
    SetItemState(h, to, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    if ((s = State(h))) {
        s->mark = to;
        EnsureVisible(h, *s, to);
    }
}

// Index of the first row holding the focus bit, -1 when none does.
int Focused(const ListState& s) {
    for (int i = 0; i < static_cast<int>(s.rows.size()); ++i)
        if (s.rows[i].state & LVIS_FOCUSED) return i;
    return -1;
}

// A press in the header either starts a divider drag or presses a column; a press below selects
// the row under it, or clears the selection on empty space, and then reports NM_CLICK or
// NM_DBLCLK.
void Tap(HWND h, CPoint pt, bool twice) {
    ListState* s = State(h);
    if (!s) return;
    ::SetFocus(h);
    // SetFocus runs focus handling before returning, so the state is fetched again.
    if (!(s = State(h))) return;
    int hh = HeaderHeight(h);
    if (pt.y < hh) {
        int d = DividerAt(*s, pt.x);
        if (d >= 0) {
            s->trackColumn = d;
            s->trackOrigin = pt.x - s->columns[d].width;
            ::SetCapture(h);
            return;
        }
        // With LVS_NOSORTHEADER, header presses away from a divider do nothing; resizing still
        // works.
        if (Style(h) & LVS_NOSORTHEADER) return;
        s->pressedColumn = ColumnAt(*s, pt.x);
        s->pressedInside = s->pressedColumn >= 0;
        if (s->pressedColumn >= 0) {
            ::SetCapture(h);
            ::InvalidateRect(h, nullptr, FALSE);
        }
        return;
    }
    int row = RowAt(h, *s, pt);
    int col = ColumnAt(*s, pt.x);
    if (row >= 0) MoveSelection(h, row);
    else SetItemState(h, -1, 0, LVIS_SELECTED);  // a tap on empty space clears the selection
    NMITEMACTIVATE nm{};
    nm.iItem = row;
    // iItem stays -1 on empty space; a point outside every column reports sub-item 0.
    nm.iSubItem = std::max(0, col);
    nm.ptAction = pt;
    ctl::Notify(h, &nm.hdr, twice ? NM_DBLCLK : NM_CLICK);
}

LRESULT ListProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    ListState* s = State(h);
    if (!s) return 0;
    int count = static_cast<int>(s->rows.size());
    switch (msg) {
    // ---- columns ----
    case LVM_INSERTCOLUMN: {
        auto* in = reinterpret_cast<const LVCOLUMN*>(lp);
        if (!in) return -1;
        Column col;
        CopyColumnIn(h, col, in);
        // The position is clamped, so wp = 99 with 3 columns appends at 3.
        int pos = std::clamp(static_cast<int>(wp), 0, static_cast<int>(s->columns.size()));
        s->columns.insert(s->columns.begin() + pos, std::move(col));
        // Sub-item texts at or past pos shift right so each text stays under its column; rows with
        // fewer texts have nothing to move.
        for (Row& r : s->rows)
            if (static_cast<int>(r.texts.size()) > pos) r.texts.insert(r.texts.begin() + pos, std::wstring());
        Changed(h);
        return pos;
    }
    case LVM_DELETECOLUMN: {
        int pos = static_cast<int>(wp);
        if (pos < 0 || pos >= static_cast<int>(s->columns.size())) return FALSE;
        s->columns.erase(s->columns.begin() + pos);
        for (Row& r : s->rows)
            if (static_cast<int>(r.texts.size()) > pos) r.texts.erase(r.texts.begin() + pos);
        Changed(h);
        return TRUE;
    }
    case LVM_SETCOLUMN:
    case LVM_GETCOLUMN: {
        int pos = static_cast<int>(wp);
        if (pos < 0 || pos >= static_cast<int>(s->columns.size()) || !lp) return FALSE;
        if (msg == LVM_GETCOLUMN) CopyColumnOut(s->columns[pos], reinterpret_cast<LVCOLUMN*>(lp), pos);
        else {
            CopyColumnIn(h, s->columns[pos], reinterpret_cast<const LVCOLUMN*>(lp));
            Changed(h);
        }
        return TRUE;
    }
    case LVM_GETCOLUMNWIDTH: {
        int pos = static_cast<int>(wp);
        return pos >= 0 && pos < static_cast<int>(s->columns.size()) ? s->columns[pos].width : 0;
    }
    case LVM_SETCOLUMNWIDTH: {
        int pos = static_cast<int>(wp);
        if (pos < 0 || pos >= static_cast<int>(s->columns.size())) return FALSE;
        int cx = static_cast<int>(lp);
        // The width becomes the widest row text in the column (and the title too with
        // LVSCW_AUTOSIZE_USEHEADER) plus 8 scaled pixels.
        if (cx == LVSCW_AUTOSIZE || cx == LVSCW_AUTOSIZE_USEHEADER) {
            int w = cx == LVSCW_AUTOSIZE_USEHEADER ? TextWidth(h, s->columns[pos].text) : 0;
            for (const Row& r : s->rows) w = std::max(w, TextWidth(h, TextOf(r, pos)));
            cx = w + ui::Px(8);
        }
        s->columns[pos].width = std::max(0, cx);
        Changed(h);
        return TRUE;
    }
    // ---- items ----
    case LVM_GETITEMCOUNT: return count;
    case LVM_SETITEMCOUNT: return TRUE;
    case LVM_INSERTITEM: {
        auto* in = reinterpret_cast<const LVITEM*>(lp);
        if (!in) return -1;
        Row row;
        if (in->mask & LVIF_TEXT) SetText(row, 0, in->pszText);
        if (in->mask & LVIF_PARAM) row.data = in->lParam;
        if (in->mask & LVIF_STATE) row.state = in->state & in->stateMask;
        int pos = std::clamp(in->iItem, 0, count);
        // The ends use push_front and push_back; only a middle position needs insert.
        if (pos == 0) s->rows.push_front(std::move(row));
        else if (pos == count) s->rows.push_back(std::move(row));
        else s->rows.insert(s->rows.begin() + pos, std::move(row));
        // A mark at or after the new row moves down one: mark 4 with an insert at 2 becomes 5,
        // while -1 stays -1.
        if (s->mark >= pos) ++s->mark;
        Changed(h);
        NotifyList(h, LVN_INSERTITEM, pos, 0, 0, 0, 0, POINT{0, 0}, 0);
        return pos;
    }
    case LVM_INSERTITEMS: {
        auto* in = reinterpret_cast<const LVINSERTITEMS*>(lp);
        // A negative count, or a positive count with no texts, fails with -1 before anything
        // changes.
        if (!in || in->count < 0 || (in->count > 0 && !in->texts)) return -1;
        const int pos = std::clamp(static_cast<int>(wp), 0, count);
        // The rows are built apart and then added in one step, so the layout and notification run
        // once for the whole block.
        std::deque<Row> block(static_cast<std::size_t>(in->count));
        for (int k = 0; k < in->count; ++k) SetText(block[static_cast<std::size_t>(k)], 0, in->texts[k]);
        if (pos == count) {
            for (Row& r : block) s->rows.push_back(std::move(r));
        } else if (pos == 0 && count == 0) {
            s->rows = std::move(block);
        } else {
            s->rows.insert(s->rows.begin() + pos, std::make_move_iterator(block.begin()),
                           std::make_move_iterator(block.end()));
        }
        // The mark shifts by the whole block, for the same reason as a single insert.
        if (s->mark >= pos) s->mark += in->count;
        Changed(h);
        // Reported once for the block: the first row, and the count in lParam.
        if (in->count > 0) NotifyList(h, LVN_INSERTITEM, pos, 0, 0, 0, 0, POINT{0, 0}, in->count);
        return pos;
    }
    case LVM_SETITEM:
    case LVM_GETITEM: {
        auto* it = reinterpret_cast<LVITEM*>(lp);
        if (!it || !Valid(*s, it->iItem)) return FALSE;
        Row& row = s->rows[it->iItem];
        if (msg == LVM_GETITEM) {
            // A missing sub-item copies out as an empty string.
            if (it->mask & LVIF_TEXT) CopyText(TextOf(row, it->iSubItem), it->pszText, it->cchTextMax);
            if (it->mask & LVIF_PARAM) it->lParam = row.data;
            if (it->mask & LVIF_STATE) it->state = row.state & it->stateMask;
            return TRUE;
        }
        if (it->mask & LVIF_TEXT) SetText(row, it->iSubItem, it->pszText);
        // Data and state belong to the row, so they are changed only through sub-item 0; text can
        // go to any sub-item.
        if ((it->mask & LVIF_PARAM) && it->iSubItem == 0) row.data = it->lParam;
        ::InvalidateRect(h, nullptr, FALSE);
        // Going through SetItemState keeps the notifications and the single-focus and
        // single-selection rules.
        if ((it->mask & LVIF_STATE) && it->iSubItem == 0) SetItemState(h, it->iItem, it->state, it->stateMask);
        return TRUE;
    }
    case LVM_SETITEMTEXT: {
        auto* it = reinterpret_cast<const LVITEM*>(lp);
        int i = static_cast<int>(wp);
        if (!it || !Valid(*s, i)) return FALSE;
        SetText(s->rows[i], it->iSubItem, it->pszText);
        ::InvalidateRect(h, nullptr, FALSE);
        return TRUE;
    }
    case LVM_GETITEMTEXT: {
        auto* it = reinterpret_cast<LVITEM*>(lp);
        int i = static_cast<int>(wp);
        if (!it) return 0;
        // An invalid row still writes an empty string into the buffer and returns 0.
        if (!Valid(*s, i)) return CopyText(std::wstring(), it->pszText, it->cchTextMax);
        return CopyText(TextOf(s->rows[i], it->iSubItem), it->pszText, it->cchTextMax);
    }
    case LVM_DELETEITEM: {
        int i = static_cast<int>(wp);
        if (!Valid(*s, i)) return FALSE;
        // The parent is told before the erase so it can still read the row's data; the row is
        // checked again afterwards.
        NotifyList(h, LVN_DELETEITEM, i, 0, 0, 0, 0, POINT{0, 0}, s->rows[i].data);
        if (!(s = State(h)) || !Valid(*s, i)) return FALSE;
        s->rows.erase(s->rows.begin() + i);
        if (s->mark == i) s->mark = -1;
        else if (s->mark > i) --s->mark;
        Changed(h);
        return TRUE;
    }
    case LVM_DELETEALLITEMS: {
        // A TRUE answer asks for no LVN_DELETEITEM per row.
        bool quiet = NotifyList(h, LVN_DELETEALLITEMS, -1, 0, 0, 0, 0, POINT{0, 0}, 0) != 0;
        if (!(s = State(h))) return FALSE;
        if (!quiet) {
            // Each row is reported with its index in a list that has not yet shrunk, then all are
            // cleared at once.
            for (int i = 0; s && i < static_cast<int>(s->rows.size()); ++i) {
                NotifyList(h, LVN_DELETEITEM, i, 0, 0, 0, 0, POINT{0, 0}, s->rows[i].data);
                s = State(h);
            }
            if (!s) return FALSE;
        }
        s->rows.clear();
        // The first shown row goes back to 0, since no rows remain.
        s->top = 0;
        s->mark = -1;
        Changed(h);
        return TRUE;
    }
    // ---- state ----
    case LVM_SETITEMSTATE: {
        auto* it = reinterpret_cast<const LVITEM*>(lp);
        if (!it) return FALSE;
        return SetItemState(h, static_cast<int>(wp), it->state, it->stateMask);
    }
    case LVM_GETITEMSTATE: {
        int i = static_cast<int>(wp);
        return Valid(*s, i) ? (s->rows[i].state & static_cast<UINT>(lp)) : 0;
    }
    // The search starts one step past start, so start = -1 begins at row 0, and LVNI_ABOVE walks
    // upward. With no state flags every row matches, so the next row is returned.
    case LVM_GETNEXTITEM: {
        int start = static_cast<int>(wp);
        UINT flags = static_cast<UINT>(lp);
        UINT want = flags & (LVNI_SELECTED | LVNI_FOCUSED);
        int step = (flags & LVNI_ABOVE) ? -1 : 1;
        for (int i = start + step; i >= 0 && i < count; i += step)
            if ((s->rows[i].state & want) == want) return i;
        return -1;
    }
    case LVM_GETSELECTEDCOUNT: {
        int n = 0;
        for (const Row& r : s->rows) n += (r.state & LVIS_SELECTED) != 0;
        return n;
    }
    case LVM_GETSELECTIONMARK: return s->mark;
    case LVM_SETSELECTIONMARK: {
        int old = s->mark;
        // An index outside the rows sets the mark to -1; the old mark is returned either way.
        s->mark = Valid(*s, static_cast<int>(lp)) ? static_cast<int>(lp) : -1;
        return old;
    }
    // ---- view ----
    case LVM_ENSUREVISIBLE: EnsureVisible(h, *s, static_cast<int>(wp)); return Valid(*s, static_cast<int>(wp));
    case LVM_GETTOPINDEX: return s->top;
    case LVM_GETCOUNTPERPAGE: return PerPage(h);
    case LVM_SCROLL: {
        // Vertical pixels become whole rows, truncated toward zero: 50 pixels with 18-pixel rows
        // scroll 2 rows. Horizontal pixels are added as given, and Changed clamps the sum unless
        // redraw is off.
        int rows = static_cast<int>(lp) / std::max(1, RowHeight(h));
        s->top = std::clamp(s->top + rows, 0, MaxTop(h, *s));
        s->xOffset += static_cast<int>(static_cast<INT_PTR>(wp));
        Changed(h);
        return TRUE;
    }
    case LVM_REDRAWITEMS: ::InvalidateRect(h, nullptr, FALSE); return TRUE;
    case LVM_GETITEMRECT: {
        auto* r = reinterpret_cast<RECT*>(lp);
        int i = static_cast<int>(wp);
        if (!r || !Valid(*s, i)) return FALSE;
        // Rows scrolled out of view get a y above the header or below the client. LVIR_LABEL
        // passed in r->left picks the item column's width; any other code picks the width of all
        // columns.
        int y = HeaderHeight(h) + (i - s->top) * RowHeight(h);
        int w = r->left == LVIR_LABEL && !s->columns.empty() ? s->columns[0].width : TotalWidth(*s);
        *r = CRect(-s->xOffset, y, -s->xOffset + w, y + RowHeight(h));
        return TRUE;
    }
    case LVM_HITTEST: {
        auto* info = reinterpret_cast<LVHITTESTINFO*>(lp);
        if (!info) return -1;
        CPoint pt(info->pt);
        info->iItem = RowAt(h, *s, pt);
        info->iSubItem = info->iItem >= 0 ? std::max(0, ColumnAt(*s, pt.x)) : 0;
        info->flags = info->iItem >= 0 ? LVHT_ONITEMLABEL : LVHT_NOWHERE;
        return info->iItem;
    }
    case LVM_SETEXTENDEDLISTVIEWSTYLE: {
        DWORD old = s->exStyle;
        // A zero wp means every bit of lp applies.
        DWORD mask = wp ? static_cast<DWORD>(wp) : 0xFFFFFFFF;
        s->exStyle = (s->exStyle & ~mask) | (static_cast<DWORD>(lp) & mask);
        ::InvalidateRect(h, nullptr, FALSE);
        return old;
    }
    case LVM_GETEXTENDEDLISTVIEWSTYLE: return s->exStyle;
    case LVM_SETBKCOLOR: s->bk = static_cast<COLORREF>(lp); ::InvalidateRect(h, nullptr, FALSE); return TRUE;
    case LVM_GETBKCOLOR: return s->bk;
    case LVM_SETTEXTCOLOR: s->text = static_cast<COLORREF>(lp); ::InvalidateRect(h, nullptr, FALSE); return TRUE;
    case LVM_SETTEXTBKCOLOR: s->textBk = static_cast<COLORREF>(lp); ::InvalidateRect(h, nullptr, FALSE); return TRUE;
    // ---- window messages ----
    case WM_SETREDRAW: {
        const bool on = wp != FALSE;
        // A repeat of the current setting does nothing.
        if (on == !s->redrawOff) return 0;
        s->redrawOff = !on;
        if (on) {
            if (s->layoutOwed) {
                s->layoutOwed = false;
                UpdateScrollBars(h, *s);
            }
            ::InvalidateRect(h, nullptr, FALSE);
        }
        return 0;
    }
    case WM_SIZE:
    case WM_SETFONT: {
        // Row and header heights come from the font, so the layout is redone after the default
        // handling and after any resize.
        LRESULT r = msg == WM_SETFONT ? ::DefWindowProc(h, msg, wp, lp) : 0;
        if ((s = State(h))) UpdateScrollBars(h, *s);
        ::InvalidateRect(h, nullptr, FALSE);
        return r;
    }
    case WM_VSCROLL:
    case WM_HSCROLL: {
        bool v = msg == WM_VSCROLL;
        int per = std::max(1, PerPage(h));
        CRect c;
        ::GetClientRect(h, &c);
        // Vertically a line is one row and a page is the rows that fit; horizontally a line is 8
        // scaled pixels and a page is the client width.
        int line = v ? 1 : ui::Px(8), page = v ? per : std::max(1, static_cast<int>(c.Width()));
        int pos = v ? s->top : s->xOffset;
        int maxPos = v ? MaxTop(h, *s) : std::max(0, TotalWidth(*s) - static_cast<int>(c.Width()));
        switch (LOWORD(wp)) {
        case SB_LINEUP: pos -= line; break;
        case SB_LINEDOWN: pos += line; break;
        case SB_PAGEUP: pos -= page; break;
        case SB_PAGEDOWN: pos += page; break;
        case SB_TOP: pos = 0; break;
        case SB_BOTTOM: pos = maxPos; break;
        case SB_THUMBTRACK:
        // The thumb position is read from the high word as a signed 16-bit value.
        case SB_THUMBPOSITION: pos = static_cast<SHORT>(HIWORD(wp)); break;
        default: return 0;
        }
        pos = std::clamp(pos, 0, maxPos);
        (v ? s->top : s->xOffset) = pos;
        ::SetScrollPos(h, v ? SB_VERT : SB_HORZ, pos, TRUE);
        ::InvalidateRect(h, nullptr, FALSE);
        return 0;
    }
    case WM_LBUTTONDOWN: Tap(h, CPoint(GET_X_LPARAM(lp), GET_Y_LPARAM(lp)), false); return 0;
    case WM_LBUTTONDBLCLK: Tap(h, CPoint(GET_X_LPARAM(lp), GET_Y_LPARAM(lp)), true); return 0;
    case WM_MOUSEMOVE: {
        int x = GET_X_LPARAM(lp);
        if (s->trackColumn >= 0 && s->trackColumn < static_cast<int>(s->columns.size())) {
            // The dragged width is the pointer x minus trackOrigin, clamped at 0, and laid out
            // only when it changes.
            int w = std::max(0, x - s->trackOrigin);
            if (w != s->columns[s->trackColumn].width) {
                s->columns[s->trackColumn].width = w;
                Changed(h);
            }
        } else if (s->pressedColumn >= 0) {
            // The press counts as inside only while the pointer is over the same column and within
            // the header band.
            bool inside = ColumnAt(*s, x) == s->pressedColumn && GET_Y_LPARAM(lp) < HeaderHeight(h) &&
                          GET_Y_LPARAM(lp) >= 0;
            if (inside != s->pressedInside) {
                s->pressedInside = inside;
                ::InvalidateRect(h, nullptr, FALSE);
            }
        }
        return 0;
    }
    case WM_LBUTTONUP: {
        // Releasing the capture sends WM_CAPTURECHANGED, which forgets the press: read it first.
        int col = s->pressedColumn;
        bool inside = s->pressedInside;
        // Clearing these before releasing capture leaves nothing for the WM_CAPTURECHANGED
        // handling to undo.
        s->trackColumn = s->pressedColumn = -1;
        if (::GetCapture() == h) ::ReleaseCapture();
        if (!(s = State(h))) return 0;
        if (col >= 0) {
            s->pressedColumn = -1;
            s->pressedInside = false;
            ::InvalidateRect(h, nullptr, FALSE);
            // A column click is reported only when the button goes up over the column that was
            // pressed.
            if (inside) NotifyList(h, LVN_COLUMNCLICK, -1, col, 0, 0, 0, POINT{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)}, 0);
        }
        return 0;
    }
    case WM_CANCELMODE:
    case WM_CAPTURECHANGED:
        s->trackColumn = s->pressedColumn = -1;
        s->pressedInside = false;
        // WM_CANCELMODE also gives up the capture; WM_CAPTURECHANGED means it has already been
        // lost.
        if (msg == WM_CANCELMODE && ::GetCapture() == h) ::ReleaseCapture();
        ::InvalidateRect(h, nullptr, FALSE);
        return 0;
    case WM_KEYDOWN: {
        NMLVKEYDOWN nk{};
        nk.wVKey = static_cast<WORD>(wp);
        // LVN_KEYDOWN reaches the parent for every key, before any navigation, so the state is
        // fetched again afterwards.
        ctl::Notify(h, &nk.hdr, LVN_KEYDOWN);
        if (!(s = State(h)) || s->rows.empty()) return 0;
        int cur = Focused(*s);
        int per = std::max(1, PerPage(h));
        switch (wp) {
        // With no focused row the arrows start at row 0. Page moves may go past either end;
        // MoveSelection clamps them.
        case VK_UP: MoveSelection(h, cur < 0 ? 0 : cur - 1); break;
        case VK_DOWN: MoveSelection(h, cur < 0 ? 0 : cur + 1); break;
        case VK_PRIOR: MoveSelection(h, cur - per); break;
        case VK_NEXT: MoveSelection(h, cur + per); break;
        case VK_HOME: MoveSelection(h, 0); break;
        // count was read before LVN_KEYDOWN, and MoveSelection clamps it to the rows that exist
        // now.
        case VK_END: MoveSelection(h, count - 1); break;
        case VK_RETURN: {
            NMHDR hdr{};
            ctl::Notify(h, &hdr, NM_RETURN);
            break;
        }
        default: break;
        }
        return 0;
    }
    // Asks the dialog to pass arrow keys here instead of using them to move between controls.
    case WM_GETDLGCODE: return DLGC_WANTARROWS;
    case WM_SETFOCUS:
    case WM_KILLFOCUS: ::InvalidateRect(h, nullptr, FALSE); return 0;
    case WM_PAINT: Paint(h, *s); return 0;
    // Paint fills the whole client itself, so background erasing is skipped.
    case WM_ERASEBKGND: return 1;
    default: return ::DefWindowProc(h, msg, wp, lp);
    }
}

}  // namespace

// Registers once, and again if the class can no longer be found.
void RegisterListCtrlClass() {
    static bool done = false;
    if (done && FindWindowClass(WC_LISTVIEW)) return;
    done = true;
    WndClassInfo info;
    info.proc = ListProc;
    // Windows of this class are wrapped as CListCtrl objects.
    info.makeWrapper = [] { return new CListCtrl; };
    info.background = ui::kWindow;
    info.eraseBackground = false;
    RegisterWindowClass(WC_LISTVIEW, info);
}

BOOL CListCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    RegisterListCtrlClass();
    return CWnd::Create(WC_LISTVIEW, nullptr, style, rect, parent, id);
}

int CListCtrl::InsertColumn(int col, const LVCOLUMN* column) {
    return static_cast<int>(SendMessage(LVM_INSERTCOLUMN, static_cast<WPARAM>(col), reinterpret_cast<LPARAM>(column)));
}

int CListCtrl::InsertColumn(int col, LPCTSTR heading, int format, int width, int subItem) {
    LVCOLUMN c{};
    c.mask = LVCF_TEXT | LVCF_FMT;
    c.pszText = const_cast<LPTSTR>(heading);
    c.fmt = format;
    // A negative width sizes the column to its title in the control's font plus 12 pixels, or to
    // 12 when there is no title.
    if (width >= 0) {
        c.mask |= LVCF_WIDTH;
        c.cx = width;
    } else {
        // No width given: the title's own width with a margin.
        CDC dc;
        dc.SelectObject(ctl::Font(m_hWnd));
        c.mask |= LVCF_WIDTH;
        c.cx = (heading ? dc.GetTextExtent(heading, static_cast<int>(std::wcslen(heading))).cx : 0) + 12;
    }
    // The sub-item index is passed only when given.
    if (subItem >= 0) {
        c.mask |= LVCF_SUBITEM;
        c.iSubItem = subItem;
    }
    return InsertColumn(col, &c);
}

int CListCtrl::InsertItem(int item, LPCTSTR text) {
    LVITEM it{};
    it.mask = LVIF_TEXT;
    it.iItem = item;
    it.pszText = const_cast<LPTSTR>(text);
    return InsertItem(&it);
}

int CListCtrl::InsertItem(UINT mask, int item, LPCTSTR text, UINT state, UINT stateMask, int image, LPARAM lParam) {
    LVITEM it{};
    it.mask = mask;
    it.iItem = item;
    it.pszText = const_cast<LPTSTR>(text);
    it.state = state;
    it.stateMask = stateMask;
    it.iImage = image;
    it.lParam = lParam;
    return InsertItem(&it);
}

int CListCtrl::InsertItems(int item, const LPCTSTR* texts, int count) {
    LVINSERTITEMS block{texts, count};
    return static_cast<int>(SendMessage(LVM_INSERTITEMS, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&block)));
}

BOOL CListCtrl::SetItemText(int item, int subItem, LPCTSTR text) {
    LVITEM it{};
    it.iSubItem = subItem;
    it.pszText = const_cast<LPTSTR>(text);
    return SendMessage(LVM_SETITEMTEXT, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&it)) != 0;
}

// Starts with 256 characters and grows fourfold while the copy fills the buffer. A 300-character
// text returns 255 at 256, then 300 at 1024, and is kept. Above 1 << 22 characters the possibly
// cut text is returned as is.
CString CListCtrl::GetItemText(int item, int subItem) const {
    // Grows the buffer until the text fits.
    for (int size = 256;; size *= 4) {
        std::wstring buf(static_cast<std::size_t>(size), L'\0');
        LVITEM it{};
        it.iSubItem = subItem;
        it.pszText = buf.data();
        it.cchTextMax = size;
        int n = static_cast<int>(SendMessage(LVM_GETITEMTEXT, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&it)));
        if (n < size - 1 || size > (1 << 22)) return CString(buf.data(), n);
    }
}

int CListCtrl::GetItemText(int item, int subItem, LPTSTR buf, int max) const {
    LVITEM it{};
    it.iSubItem = subItem;
    it.pszText = buf;
    it.cchTextMax = max;
    return static_cast<int>(SendMessage(LVM_GETITEMTEXT, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&it)));
}

BOOL CListCtrl::SetItemData(int item, DWORD_PTR data) {
    LVITEM it{};
    it.mask = LVIF_PARAM;
    it.iItem = item;
    it.lParam = static_cast<LPARAM>(data);
    return SetItem(&it);
}

DWORD_PTR CListCtrl::GetItemData(int item) const {
    LVITEM it{};
    it.mask = LVIF_PARAM;
    it.iItem = item;
    // Returns 0 for an invalid item, which can't be told apart from stored data of 0.
    return GetItem(&it) ? static_cast<DWORD_PTR>(it.lParam) : 0;
}

BOOL CListCtrl::SetItemState(int item, UINT state, UINT mask) {
    LVITEM it{};
    it.state = state;
    it.stateMask = mask;
    return SendMessage(LVM_SETITEMSTATE, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&it)) != 0;
}

// POSITION holds the index plus 1, so row 0 is not mistaken for the null end marker.
POSITION CListCtrl::GetFirstSelectedItemPosition() const {
    int i = GetNextItem(-1, LVNI_SELECTED);
    return i < 0 ? nullptr : reinterpret_cast<POSITION>(static_cast<std::intptr_t>(i + 1));
}

// Returns the row that pos names and moves pos on to the next selected row, or null after the
// last.
int CListCtrl::GetNextSelectedItem(POSITION& pos) const {
    int i = static_cast<int>(reinterpret_cast<std::intptr_t>(pos)) - 1;
    int next = GetNextItem(i, LVNI_SELECTED);
    pos = next < 0 ? nullptr : reinterpret_cast<POSITION>(static_cast<std::intptr_t>(next + 1));
    return i;
}

BOOL CListCtrl::GetItemRect(int item, LPRECT r, UINT code) const {
    if (!r) return FALSE;
    // The rectangle code goes in r->left, the field that LVM_GETITEMRECT reads it from.
    r->left = static_cast<LONG>(code);
    return SendMessage(LVM_GETITEMRECT, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(r)) != 0;
}

// Fills an LVHITTESTINFO for the point and passes its flags back when asked.
int CListCtrl::HitTest(CPoint pt, UINT* flags) const {
    LVHITTESTINFO info{};
    info.pt = pt;
    int i = HitTest(&info);
    if (flags) *flags = info.flags;
    return i;
}
