/*
 * Implements the EDIT window class. EditProc handles each message against a window record, and
 * keeps caret, anchor, scroll position and limit in an EditState attached to the record on first
 * use. The text lives in the record. Layout splits it into display lines, first at hard breaks and
 * then by word wrap when the control wraps. Painting, hit testing, caret moves and line queries
 * each rebuild that layout with a Measure DC in the control's font. Every edit goes through
 * ReplaceSelection, which filters, limits, replaces, scrolls the caret into view and sends
 * EN_UPDATE then EN_CHANGE to the parent. Cut, copy and paste share one string kept in this file.
 */
#include "platform/ui/Edit.h"

#include <algorithm>
#include <cwctype>
#include <string>
#include <vector>

#include "platform/ui/DC.h"
#include "platform/ui/UiStyle.h"
#include "platform/ui/WindowDC.h"

IMPLEMENT_DYNAMIC(CEdit, CWnd)

BOOL CEdit::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    return CWnd::Create(L"EDIT", L"", style | WS_CHILD, rect, parent, id);
}

// EM_GETSEL fills both offsets through the pointers, so offsets above 0xFFFF arrive intact here,
// though the packed return value caps them.
void CEdit::GetSel(int& start, int& end) const {
    DWORD s = 0, e = 0;
    ::SendMessage(m_hWnd, EM_GETSEL, reinterpret_cast<WPARAM>(&s), reinterpret_cast<LPARAM>(&e));
    start = static_cast<int>(s);
    end = static_cast<int>(e);
}

// EM_SETSEL puts the caret at end, so a start after end gives a backward selection; scrolling is
// the separate EM_SCROLLCARET.
void CEdit::SetSel(int start, int end, BOOL noScroll) {
    SendMessage(EM_SETSEL, static_cast<WPARAM>(start), end);
    if (!noScroll) SendMessage(EM_SCROLLCARET);
}

void CEdit::ReplaceSel(LPCTSTR text, BOOL canUndo) {
    SendMessage(EM_REPLACESEL, canUndo, reinterpret_cast<LPARAM>(text ? text : L""));
}

int CEdit::GetLine(int index, LPTSTR buf, int max) const {
    if (!buf || max <= 0) return 0;
    *reinterpret_cast<WORD*>(buf) = static_cast<WORD>(std::min(max, 0xFFFF));
    return static_cast<int>(SendMessage(EM_GETLINE, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(buf)));
}

namespace {

// One string shared by every edit control in the process: WM_COPY and WM_CUT fill it, and WM_PASTE
// reads it.
std::wstring& Clipboard() {
    static std::wstring c;
    return c;
}

// A display line: a start offset into the text and a length that excludes its line break.
struct Line {
    int start;
    int len;
};

// anchor and caret are text offsets, and the selection lies between them in either order. scrollX
// is in pixels, firstLine is the top display line of a multi-line control, and limit is the
// EM_LIMITTEXT maximum.
struct EditState : WndExtra {
    int anchor = 0;
    int caret = 0;
    int scrollX = 0;
    int firstLine = 0;
    int limit = 0x7FFFFFFE;
    wchar_t password = 0;
    bool modified = false;
    bool focus = false;
    bool dragging = false;
};

// Created on the first message for the window, so a control created with ES_PASSWORD starts with
// '*' as its shown character.
EditState* State(WndRec* r) {
    if (!r->extra) {
        auto st = std::make_unique<EditState>();
        if (r->style & ES_PASSWORD) st->password = L'*';
        r->extra = std::move(st);
    }
    return static_cast<EditState*>(r->extra.get());
}

bool Multi(const WndRec* r) { return (r->style & ES_MULTILINE) != 0; }
// Word wrap applies only to multi-line controls that have neither a horizontal scroll bar nor
// ES_AUTOHSCROLL.
bool Wraps(const WndRec* r) { return Multi(r) && !(r->style & WS_HSCROLL) && !(r->style & ES_AUTOHSCROLL); }

// A measuring DC with the control's font.
struct Measure {
    CDC dc;
    CFont* old = nullptr;
    int lineHeight = 0;
    explicit Measure(WndRec* r) {
        // Bound to the screen with an empty rectangle; it is used only for metrics and text
        // extents.
        dc.BindScreen(CPoint(0, 0), CRect(0, 0, 0, 0));
        old = dc.SelectObject(CFont::FromHandle(r->font ? r->font : ui::DefaultFont()));
        TEXTMETRIC tm{};
        dc.GetTextMetrics(&tm);
        // At least 1, because callers divide pixel heights by it.
        lineHeight = std::max<int>(1, tm.tmHeight);
    }
    ~Measure() { dc.SelectObject(old); }
    int Width(const std::wstring& s, int start, int len) {
        if (len <= 0) return 0;
        return dc.GetTextExtent(s.c_str() + start, len).cx;
    }
};

// A password control measures and draws a row of the mask character of the same length, so offsets
// still line up with the real text.
std::wstring Display(WndRec* r, EditState* st) {
    if (!st->password) return r->text;
    return std::wstring(r->text.size(), st->password);
}

CRect TextArea(WndRec* r) {
    CRect c;
    ::GetClientRect(r->h, &c);
    // A one-line text that fits the box but not inside its margins (a
    // symbol in a narrow box) takes the margins' room, keeping a pixel for
    // the caret after it: every character shows without scrolling.
    int margin = ui::Px(2);
    if (!Multi(r) && !r->text.empty()) {
        Measure m(r);
        const std::wstring disp = Display(r, State(r));
        const int total = m.Width(disp, 0, static_cast<int>(disp.size()));
        // With a 2-pixel margin: a box 40 wide holding text 35 wide keeps (40-35-1)/2 = 2, while
        // text 38 wide gets (40-38-1)/2 = 0.
        if (total < c.Width()) margin = std::clamp((c.Width() - total - 1) / 2, 0, margin);
    }
    c.DeflateRect(margin, Multi(r) ? ui::Px(1) : 0);
    // Keeps the rectangle from turning inside out when the client area is smaller than the
    // margins.
    if (c.right < c.left) c.right = c.left;
    if (c.bottom < c.top) c.bottom = c.top;
    return c;
}

// A single-line control is one line holding the whole text. Multi-line text splits at each \r\n,
// \n or lone \r, and the break characters belong to no line, so a line's start can lie one or two
// past the previous line's end. Widths are measured on the displayed text, while offsets index the
// real text.
std::vector<Line> Layout(WndRec* r, EditState* st, Measure& m) {
    std::vector<Line> lines;
    const std::wstring& t = r->text;
    int n = static_cast<int>(t.size());
    if (!Multi(r)) {
        lines.push_back({0, n});
        return lines;
    }
    std::wstring disp = Display(r, st);
    int width = TextArea(r).Width();
    bool wrap = Wraps(r) && width > 0;
    int pos = 0;
    while (true) {
        int end = pos;
        while (end < n && t[end] != L'\n' && t[end] != L'\r') ++end;
        // [pos, end) is one hard line; wrap it.
        int s = pos;
        if (!wrap || s == end) {
            lines.push_back({s, end - s});
        } else {
            while (s < end) {
                int fit = s;
                int lastSpace = -1;
                // Grows the piece one character at a time while it still fits the width; lastSpace
                // remembers the last space inside it.
                while (fit < end && m.Width(disp, s, fit - s + 1) <= width) {
                    if (disp[fit] == L' ') lastSpace = fit;
                    ++fit;
                }
                if (fit == end) {
                    lines.push_back({s, end - s});
                    break;
                }
                // Breaks after the last space, which stays on the upper line; with no space it
                // breaks where the text stopped fitting. It takes at least one character, so a
                // character wider than the box cannot stall the loop. Example: if "ab c" fits but
                // "ab cd" does not, lastSpace is 2 and brk is 3, giving "ab " and then "cd...".
                int brk = lastSpace >= s ? lastSpace + 1 : std::max(fit, s + 1);
                lines.push_back({s, brk - s});
                s = brk;
            }
        }
        if (end >= n) break;
        // Skip the line break: "\r\n", "\n" or a lone "\r".
        if (t[end] == L'\r' && end + 1 < n && t[end + 1] == L'\n')
            pos = end + 2;
        else
            pos = end + 1;
        // Text that ends with a break gets an empty last line at its end, so a caret after the
        // final break has a line to sit on.
        if (pos >= n) {
            lines.push_back({n, 0});
            break;
        }
    }
    if (lines.empty()) lines.push_back({0, 0});
    return lines;
}

// Returns the last line whose start is at or before index; an offset inside a line break belongs
// to the line before the break.
int LineOf(const std::vector<Line>& lines, int index) {
    for (int i = static_cast<int>(lines.size()) - 1; i >= 0; --i)
        if (index >= lines[static_cast<std::size_t>(i)].start) return i;
    return 0;
}

// At least one line, even when the text area is shorter than a line.
int VisibleLines(WndRec* r, Measure& m) { return std::max(1, TextArea(r).Height() / m.lineHeight); }

// WM_COMMAND is sent synchronously with the id and code packed in wParam; the parent's handler can
// destroy this control, so callers look the window up again afterwards.
void Notify(WndRec* r, UINT code) {
    HWND parent = ::GetParent(r->h);
    if (parent) ::SendMessage(parent, WM_COMMAND, MAKEWPARAM(r->id, code), reinterpret_cast<LPARAM>(r->h));
}

void UpdateScrollBars(WndRec* r, EditState* st, Measure& m, const std::vector<Line>& lines) {
    if (!Multi(r)) return;
    if (r->style & WS_HSCROLL) {
        std::wstring disp = Display(r, st);
        int widest = 1;
        for (const Line& ln : lines) widest = std::max(widest, m.Width(disp, ln.start, ln.len) + ui::Px(4));
        // The horizontal range is the widest line plus a small padding, and the page is the text
        // area's width.
        SCROLLINFO hi{sizeof(hi), SIF_RANGE | SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL, 0, widest - 1,
                      static_cast<UINT>(std::max(1, TextArea(r).Width())), st->scrollX, 0};
        ::SetScrollInfo(r->h, SB_HORZ, &hi, TRUE);
    }
    if (!(r->style & WS_VSCROLL)) return;
    // The vertical range counts display lines and the page is the visible line count;
    // SIF_DISABLENOSCROLL keeps the bar shown but disabled when everything fits.
    SCROLLINFO si{sizeof(si), SIF_RANGE | SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL, 0,
                  std::max(0, static_cast<int>(lines.size()) - 1), static_cast<UINT>(VisibleLines(r, m)),
                  st->firstLine, 0};
    ::SetScrollInfo(r->h, SB_VERT, &si, TRUE);
}

// Without wrap, scrollX moves so that the caret's pixel x lies inside the area, with a Px(8) lead.
// If Px(8) is 8, an area 100 wide with the caret at 130 and scrollX 0 gives scrollX = 130-100+8 =
// 38.
void EnsureCaretVisible(WndRec* r, EditState* st) {
    Measure m(r);
    std::vector<Line> lines = Layout(r, st, m);
    std::wstring disp = Display(r, st);
    CRect area = TextArea(r);
    int li = LineOf(lines, st->caret);
    const Line& ln = lines[static_cast<std::size_t>(li)];
    int x = m.Width(disp, ln.start, st->caret - ln.start);
    if (!Wraps(r)) {
        if (x - st->scrollX >= area.Width()) st->scrollX = x - area.Width() + ui::Px(8);
        if (x - st->scrollX < 0) st->scrollX = std::max(0, x - ui::Px(8));
        if (!Multi(r)) {
            int total = m.Width(disp, 0, static_cast<int>(disp.size()));
            // A single line scrolls no further than needed to show its end: text 120 wide in an
            // area 100 wide with scrollX 38 gives 120-38 < 100, so scrollX becomes 120-100+1 = 21.
            if (total - st->scrollX < area.Width()) st->scrollX = std::max(0, total - area.Width() + 1);
        }
    } else {
        st->scrollX = 0;
    }
    if (Multi(r)) {
        int vis = VisibleLines(r, m);
        if (li < st->firstLine) st->firstLine = li;
        if (li >= st->firstLine + vis) st->firstLine = li - vis + 1;
        // After the window of visible lines is moved to contain the caret's line, firstLine is
        // clamped to the line range.
        st->firstLine = std::clamp(st->firstLine, 0, std::max(0, static_cast<int>(lines.size()) - 1));
    }
    UpdateScrollBars(r, st, m, lines);
}

// A point below the text maps to the last line and one above it to the first. Within a line the
// result is the character boundary nearest x: i is taken once x reaches the middle of character i.
// With prefix widths 0, 6 and 12 the midpoints are 3 and 9, so x = 4 returns start+1.
int CharFromPoint(WndRec* r, EditState* st, CPoint pt) {
    Measure m(r);
    std::vector<Line> lines = Layout(r, st, m);
    std::wstring disp = Display(r, st);
    CRect area = TextArea(r);
    int li = 0;
    if (Multi(r)) {
        int row = (pt.y - area.top) / m.lineHeight;
        // Integer division truncates toward zero, so a point just above the area would land on row
        // 0; -1 is forced instead.
        if (pt.y < area.top) row = -1;
        li = std::clamp(st->firstLine + row, 0, static_cast<int>(lines.size()) - 1);
    }
    const Line& ln = lines[static_cast<std::size_t>(li)];
    int x = pt.x - area.left + st->scrollX;
    if (!Multi(r)) {
        int total = m.Width(disp, 0, static_cast<int>(disp.size()));
        // Undoes the centring or right alignment that Paint applies, so hits match the drawn text.
        if (r->style & ES_CENTER) x -= std::max(0, (area.Width() - total) / 2);
        if (r->style & ES_RIGHT) x -= std::max(0, area.Width() - total);
    }
    int best = ln.start;
    for (int i = 1; i <= ln.len; ++i) {
        int w = m.Width(disp, ln.start, i);
        int prev = m.Width(disp, ln.start, i - 1);
        if (x >= (prev + w) / 2) best = ln.start + i;
    }
    return best;
}

// Only keeps caret and anchor within the new length; callers reset them where needed.
void SetText(WndRec* r, EditState* st, std::wstring text) {
    if (!Multi(r)) {
        // A single line keeps nothing past a line break.
        auto cut = text.find_first_of(L"\r\n");
        if (cut != std::wstring::npos) text.erase(cut);
    }
    r->text = std::move(text);
    int n = static_cast<int>(r->text.size());
    st->caret = std::min(st->caret, n);
    st->anchor = std::min(st->anchor, n);
}

// Returns false only when nothing fits and there was no selection to delete. The inserted text is
// cut and case-mapped before the limit is applied.
bool ReplaceSelection(WndRec* r, EditState* st, std::wstring ins, bool user) {
    int a = std::min(st->anchor, st->caret), b = std::max(st->anchor, st->caret);
    int n = static_cast<int>(r->text.size());
    a = std::clamp(a, 0, n);
    b = std::clamp(b, 0, n);
    if (!Multi(r)) {
        auto cut = ins.find_first_of(L"\r\n");
        if (cut != std::wstring::npos) ins.erase(cut);
        // What typing cannot put in one line, pasting cannot either: a
        // control character in a symbol would make the file it is kept in
        // one no settings reader takes.
        ins.erase(std::remove_if(ins.begin(), ins.end(), [](wchar_t c) { return c < 32 || c == 127; }), ins.end());
    }
    if (r->style & ES_UPPERCASE)
        for (auto& c : ins) c = static_cast<wchar_t>(std::towupper(c));
    if (r->style & ES_LOWERCASE)
        for (auto& c : ins) c = static_cast<wchar_t>(std::towlower(c));
    // room is the limit minus the text left after the selection is removed. With limit 10, text of
    // 8 and a selection of 2, room is 10-6 = 4, so pasting "abcdef" inserts "abcd" and a user edit
    // sends EN_MAXTEXT.
    int room = st->limit - (n - (b - a));
    if (room < static_cast<int>(ins.size())) {
        ins.resize(static_cast<std::size_t>(std::max(0, room)));
        if (user) Notify(r, EN_MAXTEXT);
        // When nothing fits but there is a selection, the selection is still deleted.
        if (ins.empty() && a == b) return false;
    }
    r->text.replace(static_cast<std::size_t>(a), static_cast<std::size_t>(b - a), ins);
    st->caret = st->anchor = a + static_cast<int>(ins.size());
    st->modified = true;
    EnsureCaretVisible(r, st);
    ::InvalidateRect(r->h, nullptr, TRUE);
    // The handle is kept because EN_UPDATE's handler may destroy the window; EN_CHANGE goes out
    // only if the window still exists.
    HWND h = r->h;
    Notify(r, EN_UPDATE);
    if (wm::Lookup(h)) Notify(r, EN_CHANGE);
    return true;
}

void Paint(WndRec* r, EditState* st) {
    CPaintDC dc(r->wnd);
    CRect c;
    ::GetClientRect(r->h, &c);
    bool disabled = (r->style & WS_DISABLED) != 0;
    bool readOnly = (r->style & ES_READONLY) != 0;
    // Disabled and read-only controls share the track colour as their background.
    dc.FillSolidRect(&c, disabled || readOnly ? ui::kTrack : ui::kWindow);
    Measure m(r);
    CFont* old = dc.SelectObject(CFont::FromHandle(r->font ? r->font : ui::DefaultFont()));
    std::vector<Line> lines = Layout(r, st, m);
    std::wstring disp = Display(r, st);
    CRect area = TextArea(r);
    dc.IntersectClipRect(&area);
    dc.SetBkMode(TRANSPARENT);
    int selA = std::min(st->anchor, st->caret), selB = std::max(st->anchor, st->caret);
    bool showSel = selA != selB && (st->focus || (r->style & ES_NOHIDESEL));
    if (!Multi(r) && !st->focus && !st->password && !showSel && !disp.empty()) {
        const int size = static_cast<int>(disp.size());
        const int total = m.Width(disp, 0, size);
        if (total > area.Width()) {
            // A one-line text wider than its box, while nobody types in it
            // (a forex symbol in a chart's small box), shows every
            // character in the same font narrowed; typing scrolls it as usual.
            CFont narrow;
            ui::NarrowToFit(dc, disp.c_str(), size, dc.GetTextExtent(disp.c_str(), size).cx, area.Width(), narrow);
            dc.SetTextColor(disabled ? ui::kGrayText : ui::kText);
            dc.TextOut(area.left, area.top + (area.Height() - m.lineHeight) / 2, disp.c_str(), size);
            dc.SelectObject(old);
            return;
        }
    }
    int first = Multi(r) ? st->firstLine : 0;
    // One extra line so that a partly visible bottom row is drawn; the clip rectangle cuts it.
    int vis = Multi(r) ? VisibleLines(r, m) + 1 : 1;
    for (int li = first; li < static_cast<int>(lines.size()) && li < first + vis; ++li) {
        const Line& ln = lines[static_cast<std::size_t>(li)];
        int y = Multi(r) ? area.top + (li - first) * m.lineHeight : area.top + (area.Height() - m.lineHeight) / 2;
        int x0 = area.left - st->scrollX;
        if (!Multi(r)) {
            int total = m.Width(disp, 0, static_cast<int>(disp.size()));
            if (r->style & ES_CENTER) x0 += std::max(0, (area.Width() - total) / 2);
            if (r->style & ES_RIGHT) x0 += std::max(0, area.Width() - total);
        }
        dc.SetTextColor(disabled ? ui::kGrayText : ui::kText);
        if (ln.len > 0) dc.TextOut(x0, y, disp.c_str() + ln.start, ln.len);
        // The selected part is drawn over the plain text: first the highlight rectangle, then the
        // same characters again in the highlight text colour.
        if (showSel) {
            int a = std::clamp(selA, ln.start, ln.start + ln.len);
            int b = std::clamp(selB, ln.start, ln.start + ln.len);
            if (a < b) {
                int xa = x0 + m.Width(disp, ln.start, a - ln.start);
                int xb = x0 + m.Width(disp, ln.start, b - ln.start);
                dc.FillSolidRect(xa, y, xb - xa, m.lineHeight, ui::kHighlight);
                dc.SetTextColor(ui::kHighlightText);
                dc.TextOut(xa, y, disp.c_str() + a, b - a);
            }
        }
        // The caret is a 1-pixel bar, drawn only when the control has the focus and no selection
        // shows.
        if (st->focus && !showSel && LineOf(lines, st->caret) == li) {
            int xc = x0 + m.Width(disp, ln.start, st->caret - ln.start);
            dc.FillSolidRect(xc, y, 1, m.lineHeight, ui::kText);
        }
    }
    dc.SelectObject(old);
}

// Collapses the selection to the clamped offset.
void MoveCaret(WndRec* r, EditState* st, int to) {
    st->caret = st->anchor = std::clamp(to, 0, static_cast<int>(r->text.size()));
    EnsureCaretVisible(r, st);
    ::InvalidateRect(r->h, nullptr, TRUE);
}

// Keeps the caret's pixel x: on the target line it takes the last boundary whose width does not
// exceed x. With x = 10 and prefix widths 6 and 12 it gives start+1. A delta past either end stops
// at the first or last line.
int LineMove(WndRec* r, EditState* st, int delta) {
    Measure m(r);
    std::vector<Line> lines = Layout(r, st, m);
    std::wstring disp = Display(r, st);
    int li = LineOf(lines, st->caret);
    int x = m.Width(disp, lines[static_cast<std::size_t>(li)].start, st->caret - lines[static_cast<std::size_t>(li)].start);
    int to = std::clamp(li + delta, 0, static_cast<int>(lines.size()) - 1);
    const Line& ln = lines[static_cast<std::size_t>(to)];
    int best = ln.start;
    for (int i = 1; i <= ln.len; ++i)
        if (m.Width(disp, ln.start, i) <= x) best = ln.start + i;
    return best;
}

void ScrollLines(WndRec* r, EditState* st, int first) {
    Measure m(r);
    std::vector<Line> lines = Layout(r, st, m);
    int vis = VisibleLines(r, m);
    // The last line can reach the bottom but not the top: 30 lines with 10 visible allow firstLine
    // 0 to 20.
    int maxFirst = std::max(0, static_cast<int>(lines.size()) - vis);
    int nf = std::clamp(first, 0, maxFirst);
    // An unchanged position sends no EN_VSCROLL and leaves the scroll bar alone.
    if (nf == st->firstLine) return;
    st->firstLine = nf;
    UpdateScrollBars(r, st, m, lines);
    ::InvalidateRect(r->h, nullptr, TRUE);
    Notify(r, EN_VSCROLL);
}

}  // namespace

LRESULT EditProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    WndRec* r = wm::Lookup(h);
    // A window that has no record gets 0 for every message.
    if (!r) return 0;
    EditState* st = State(r);
    bool readOnly = (r->style & ES_READONLY) != 0;
    switch (msg) {
    case WM_CREATE:
        // Applies the single-line cut to the creation text.
        SetText(r, st, r->text);
        st->caret = st->anchor = 0;
        return 0;
    case WM_PAINT: Paint(r, st); return 0;
    // Returns 1 so the default erase is skipped; Paint fills the whole client area itself.
    case WM_ERASEBKGND: return 1;
    case WM_SIZE:
        EnsureCaretVisible(r, st);
        ::InvalidateRect(h, nullptr, TRUE);
        return 0;
    // Resets caret, scroll and the modified flag, then notifies the parent in the same way a user
    // edit does.
    case WM_SETTEXT: {
        auto* text = reinterpret_cast<const wchar_t*>(lp);
        SetText(r, st, text ? text : L"");
        st->caret = st->anchor = 0;
        st->scrollX = 0;
        st->firstLine = 0;
        st->modified = false;
        EnsureCaretVisible(r, st);
        ::InvalidateRect(h, nullptr, TRUE);
        Notify(r, EN_UPDATE);
        if (wm::Lookup(h)) Notify(r, EN_CHANGE);
        return TRUE;
    }
    case WM_LBUTTONDOWN: {
        if (::GetFocus() != h) ::SetFocus(h);
        // SetFocus runs focus handlers that can destroy the control, hence the fresh lookup.
        if (!wm::Lookup(h)) return 0;
        int at = CharFromPoint(r, st, CPoint(GET_X_LPARAM(lp), GET_Y_LPARAM(lp)));
        st->caret = st->anchor = at;
        st->dragging = true;
        ::SetCapture(h);
        EnsureCaretVisible(r, st);
        ::InvalidateRect(h, nullptr, TRUE);
        return 0;
    }
    case WM_LBUTTONDBLCLK: {
        // A double tap selects the word.
        int at = CharFromPoint(r, st, CPoint(GET_X_LPARAM(lp), GET_Y_LPARAM(lp)));
        const std::wstring& t = r->text;
        int a = at, b = at;
        // A word is any run of non-space characters around the tapped boundary; the new selection
        // is not scrolled into view.
        auto word = [](wchar_t c) { return !std::iswspace(c); };
        while (a > 0 && word(t[static_cast<std::size_t>(a - 1)])) --a;
        while (b < static_cast<int>(t.size()) && word(t[static_cast<std::size_t>(b)])) ++b;
        st->anchor = a;
        st->caret = b;
        ::InvalidateRect(h, nullptr, TRUE);
        return 0;
    }
    case WM_MOUSEMOVE:
        if (st->dragging) {
            int at = CharFromPoint(r, st, CPoint(GET_X_LPARAM(lp), GET_Y_LPARAM(lp)));
            if (at != st->caret) {
                st->caret = at;
                EnsureCaretVisible(r, st);
                ::InvalidateRect(h, nullptr, TRUE);
            }
        }
        return 0;
    case WM_LBUTTONUP:
        if (st->dragging) {
            st->dragging = false;
            if (::GetCapture() == h) ::ReleaseCapture();
        }
        return 0;
    // Capture taken elsewhere ends the drag, so later mouse moves no longer extend the selection.
    case WM_CAPTURECHANGED: st->dragging = false; return 0;
    case WM_SETFOCUS:
        st->focus = true;
        ::InvalidateRect(h, nullptr, TRUE);
        Notify(r, EN_SETFOCUS);
        return 0;
    case WM_KILLFOCUS:
        st->focus = false;
        ::InvalidateRect(h, nullptr, TRUE);
        Notify(r, EN_KILLFOCUS);
        return 0;
    case WM_CHAR: {
        wchar_t ch = static_cast<wchar_t>(wp);
        // Characters 3, 22 and 24 become copy, paste and cut, and 1 selects all; these run before
        // the read-only check, while the cut and paste handlers refuse to change read-only text
        // themselves.
        if (ch == 3) return SendMessage(h, WM_COPY, 0, 0);
        if (ch == 22) return SendMessage(h, WM_PASTE, 0, 0);
        if (ch == 24) return SendMessage(h, WM_CUT, 0, 0);
        if (ch == 1) {  // select all
            st->anchor = 0;
            st->caret = static_cast<int>(r->text.size());
            ::InvalidateRect(h, nullptr, TRUE);
            return 0;
        }
        if (readOnly) return 0;
        if (ch == 8) {
            if (st->anchor == st->caret) {
                if (st->caret == 0) return 0;
                int from = st->caret - 1;
                // Backspace right after \r\n deletes both characters.
                if (from > 0 && r->text[static_cast<std::size_t>(from)] == L'\n' &&
                    r->text[static_cast<std::size_t>(from - 1)] == L'\r')
                    --from;
                st->anchor = from;
            }
            ReplaceSelection(r, st, L"", true);
            return 0;
        }
        if (ch == L'\r' || ch == L'\n') {
            // Enter inserts \r\n only in multi-line controls; a single-line control drops it.
            if (Multi(r)) ReplaceSelection(r, st, L"\r\n", true);
            return 0;
        }
        if (ch == L'\t') {
            if (Multi(r)) ReplaceSelection(r, st, L"\t", true);
            return 0;
        }
        if (ch < 32 || ch == 127) return 0;
        // ES_NUMBER lets only the ASCII digits through typing.
        if ((r->style & ES_NUMBER) && !(ch >= L'0' && ch <= L'9')) {
            MessageBeep(0);
            return 0;
        }
        ReplaceSelection(r, st, std::wstring(1, ch), true);
        return 0;
    }
    case WM_KEYDOWN: {
        int n = static_cast<int>(r->text.size());
        switch (wp) {
        case VK_LEFT: {
            // With a selection, Left collapses it to its start; otherwise the caret steps back one
            // character, or two over \r\n.
            int to = std::min(st->anchor, st->caret);
            if (st->anchor == st->caret && to > 0) {
                --to;
                if (to > 0 && r->text[static_cast<std::size_t>(to)] == L'\n' &&
                    r->text[static_cast<std::size_t>(to - 1)] == L'\r')
                    --to;
            }
            MoveCaret(r, st, to);
            return 0;
        }
        case VK_RIGHT: {
            // With a selection, Right collapses it to its end; otherwise the caret steps forward
            // one character, or two over \r\n.
            int to = std::max(st->anchor, st->caret);
            if (st->anchor == st->caret && to < n) {
                if (r->text[static_cast<std::size_t>(to)] == L'\r' && to + 1 < n &&
                    r->text[static_cast<std::size_t>(to + 1)] == L'\n')
                    ++to;
                ++to;
            }
            MoveCaret(r, st, to);
            return 0;
        }
        case VK_HOME:
        case VK_END: {
            Measure m(r);
            std::vector<Line> lines = Layout(r, st, m);
            const Line& ln = lines[static_cast<std::size_t>(LineOf(lines, st->caret))];
            // Uses the current display line, so in wrapped text Home and End stay within the
            // wrapped piece.
            MoveCaret(r, st, wp == VK_HOME ? ln.start : ln.start + ln.len);
            return 0;
        }
        case VK_UP:
        case VK_DOWN:
            if (Multi(r)) MoveCaret(r, st, LineMove(r, st, wp == VK_UP ? -1 : 1));
            return 0;
        case VK_PRIOR:
        case VK_NEXT:
            if (Multi(r)) {
                Measure m(r);
                int vis = VisibleLines(r, m);
                // A page moves by the visible line count and keeps the caret's x.
                MoveCaret(r, st, LineMove(r, st, wp == VK_PRIOR ? -vis : vis));
            }
            return 0;
        case VK_DELETE:
            if (readOnly) return 0;
            if (st->anchor == st->caret) {
                if (st->caret >= n) return 0;
                int to = st->caret + 1;
                if (r->text[static_cast<std::size_t>(st->caret)] == L'\r' && to < n &&
                    r->text[static_cast<std::size_t>(to)] == L'\n')
                    ++to;
                st->anchor = to;
            }
            ReplaceSelection(r, st, L"", true);
            return 0;
        }
        return 0;
    }
    case WM_VSCROLL: {
        if (!Multi(r)) return 0;
        Measure m(r);
        int vis = VisibleLines(r, m);
        switch (LOWORD(wp)) {
        case SB_LINEUP: ScrollLines(r, st, st->firstLine - 1); break;
        case SB_LINEDOWN: ScrollLines(r, st, st->firstLine + 1); break;
        case SB_PAGEUP: ScrollLines(r, st, st->firstLine - vis); break;
        case SB_PAGEDOWN: ScrollLines(r, st, st->firstLine + vis); break;
        case SB_TOP: ScrollLines(r, st, 0); break;
        // A very large first line is clamped by ScrollLines to the last page.
        case SB_BOTTOM: ScrollLines(r, st, 1 << 30); break;
        case SB_THUMBTRACK:
        // The thumb position arrives as a signed 16-bit value in the high word.
        case SB_THUMBPOSITION: ScrollLines(r, st, static_cast<SHORT>(HIWORD(wp))); break;
        }
        return 0;
    }
    case WM_HSCROLL: {
        int step = ui::Px(16);
        CRect area = TextArea(r);
        switch (LOWORD(wp)) {
        case SB_LINELEFT: st->scrollX = std::max(0, st->scrollX - step); break;
        case SB_LINERIGHT: st->scrollX += step; break;
        case SB_PAGELEFT: st->scrollX = std::max(0, st->scrollX - area.Width()); break;
        case SB_PAGERIGHT: st->scrollX += area.Width(); break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION: st->scrollX = std::max(0, static_cast<int>(static_cast<SHORT>(HIWORD(wp)))); break;
        }
        {
            // Not past the widest line.
            int maxX = 0;
            SCROLLINFO hi{sizeof(hi), SIF_ALL, 0, 0, 0, 0, 0};
            // maxX = nMax - nPage + 1 is the last position that still fills a page: a range of 0
            // to 299 with a page of 100 gives 200.
            if (::GetScrollInfo(h, SB_HORZ, &hi)) maxX = std::max(0, hi.nMax - static_cast<int>(hi.nPage) + 1);
            // Only multi-line controls with a horizontal bar are clamped to it.
            if (Multi(r) && (r->style & WS_HSCROLL)) st->scrollX = std::min(st->scrollX, maxX);
        }
        ::SetScrollPos(h, SB_HORZ, st->scrollX, TRUE);
        ::InvalidateRect(h, nullptr, TRUE);
        return 0;
    }
    case WM_GETDLGCODE: {
        UINT code = DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
        // A multi-line control with ES_WANTRETURN asks its dialog for all keys, so Enter reaches
        // the control instead of pressing the default button.
        if (Multi(r) && (r->style & ES_WANTRETURN)) code |= DLGC_WANTALLKEYS;
        return code;
    }
    case WM_ENABLE: ::InvalidateRect(h, nullptr, TRUE); return 0;
    case WM_COPY:
    case WM_CUT: {
        int a = std::min(st->anchor, st->caret), b = std::max(st->anchor, st->caret);
        // Nothing is copied from a password control, and an empty selection leaves the shared
        // string as it is.
        if (a == b || st->password) return 0;
        Clipboard() = r->text.substr(static_cast<std::size_t>(a), static_cast<std::size_t>(b - a));
        if (msg == WM_CUT && !readOnly) ReplaceSelection(r, st, L"", true);
        return 0;
    }
    case WM_PASTE:
        if (!readOnly) ReplaceSelection(r, st, Clipboard(), true);
        return 0;
    case WM_CLEAR:
        if (!readOnly) ReplaceSelection(r, st, L"", true);
        return 0;
    case EM_GETSEL: {
        int a = std::min(st->anchor, st->caret), b = std::max(st->anchor, st->caret);
        if (wp) *reinterpret_cast<DWORD*>(wp) = static_cast<DWORD>(a);
        if (lp) *reinterpret_cast<DWORD*>(lp) = static_cast<DWORD>(b);
        // The return value packs start and end as 16-bit words capped at 0xFFFF; the pointer
        // outputs carry the full values.
        return MAKELONG(static_cast<WORD>(std::min(a, 0xFFFF)), static_cast<WORD>(std::min(b, 0xFFFF)));
    }
    case EM_SETSEL: {
        int n = static_cast<int>(r->text.size());
        int a = static_cast<int>(static_cast<std::intptr_t>(wp));
        int b = static_cast<int>(lp);
        // A wParam of -1 collapses the selection onto the caret; otherwise a negative value means
        // the text's end, so (0, -1) selects all.
        if (a == -1) {  // remove the selection
            st->anchor = st->caret;
        } else {
            if (b < 0) b = n;
            if (a < 0) a = n;
            st->anchor = std::clamp(a, 0, n);
            st->caret = std::clamp(b, 0, n);
        }
        ::InvalidateRect(h, nullptr, TRUE);
        return 0;
    }
    case EM_SCROLLCARET: EnsureCaretVisible(r, st); ::InvalidateRect(h, nullptr, TRUE); return TRUE;
    case EM_REPLACESEL: {
        auto* text = reinterpret_cast<const wchar_t*>(lp);
        // Program replacements pass user = false, so no EN_MAXTEXT is sent, but EN_UPDATE and
        // EN_CHANGE still go out.
        ReplaceSelection(r, st, text ? text : L"", false);
        return 0;
    }
    case EM_GETMODIFY: return st->modified;
    case EM_SETMODIFY: st->modified = wp != 0; return 0;
    // 0 restores the default maximum, and larger values are capped to it.
    case EM_LIMITTEXT: st->limit = wp == 0 ? 0x7FFFFFFE : static_cast<int>(std::min<WPARAM>(wp, 0x7FFFFFFE)); return 0;
    case EM_GETLIMITTEXT: return st->limit;
    case EM_SETREADONLY:
        if (wp)
            r->style |= ES_READONLY;
        else
            r->style &= ~ES_READONLY;
        ::InvalidateRect(h, nullptr, TRUE);
        return TRUE;
    case EM_SETPASSWORDCHAR:
        // A nonzero character also sets ES_PASSWORD; 0 clears both, and the real text shows again.
        st->password = static_cast<wchar_t>(wp);
        if (st->password)
            r->style |= ES_PASSWORD;
        else
            r->style &= ~ES_PASSWORD;
        ::InvalidateRect(h, nullptr, TRUE);
        return 0;
    case EM_GETPASSWORDCHAR: return st->password;
    // No undo history is kept, so both report failure.
    case EM_CANUNDO: return FALSE;
    case EM_UNDO: return FALSE;
    case EM_GETFIRSTVISIBLELINE: return Multi(r) ? st->firstLine : 0;
    case EM_LINESCROLL:
        if (Multi(r)) ScrollLines(r, st, st->firstLine + static_cast<int>(lp));
        return TRUE;
    case EM_SCROLL: {
        Measure m(r);
        int vis = VisibleLines(r, m);
        int before = st->firstLine;
        switch (wp) {
        case SB_LINEUP: ScrollLines(r, st, st->firstLine - 1); break;
        case SB_LINEDOWN: ScrollLines(r, st, st->firstLine + 1); break;
        case SB_PAGEUP: ScrollLines(r, st, st->firstLine - vis); break;
        case SB_PAGEDOWN: ScrollLines(r, st, st->firstLine + vis); break;
        }
        // The low word is the number of lines actually scrolled, as a 16-bit value; the high word
        // is 1.
        return MAKELONG(static_cast<WORD>(st->firstLine - before), 1);
    }
    case EM_GETLINECOUNT:
    case EM_LINEINDEX:
    case EM_LINELENGTH:
    case EM_LINEFROMCHAR:
    case EM_GETLINE: {
        Measure m(r);
        std::vector<Line> lines = Layout(r, st, m);
        int count = static_cast<int>(lines.size());
        switch (msg) {
        case EM_GETLINECOUNT: return count;
        case EM_LINEINDEX: {
            int li = static_cast<int>(static_cast<std::intptr_t>(wp));
            // -1 means the caret's line; a line index out of range gives -1.
            if (li == -1) li = LineOf(lines, st->caret);
            if (li < 0 || li >= count) return -1;
            return lines[static_cast<std::size_t>(li)].start;
        }
        case EM_LINELENGTH: {
            int ci = static_cast<int>(static_cast<std::intptr_t>(wp));
            if (ci == -1) ci = st->caret;
            if (ci < 0 || ci > static_cast<int>(r->text.size())) return 0;
            // Takes a character offset, not a line index, and returns the length of the display
            // line holding it.
            return lines[static_cast<std::size_t>(LineOf(lines, ci))].len;
        }
        case EM_LINEFROMCHAR: {
            int ci = static_cast<int>(static_cast<std::intptr_t>(wp));
            if (ci == -1) ci = st->caret;
            return LineOf(lines, std::clamp(ci, 0, static_cast<int>(r->text.size())));
        }
        case EM_GETLINE: {
            int li = static_cast<int>(wp);
            auto* buf = reinterpret_cast<wchar_t*>(lp);
            if (!buf || li < 0 || li >= count) return 0;
            // On entry the buffer's first WORD holds its capacity; at most that many characters
            // are copied, with a null only when there is room.
            int max = *reinterpret_cast<WORD*>(buf);
            const Line& ln = lines[static_cast<std::size_t>(li)];
            int n = std::min(max, ln.len);
            std::copy(r->text.begin() + ln.start, r->text.begin() + ln.start + n, buf);
            if (n < max) buf[n] = 0;
            return n;
        }
        }
        return 0;
    }
    case EM_GETRECT:
        // The rectangle inside the margins that TextArea computes.
        if (lp) *reinterpret_cast<RECT*>(lp) = TextArea(r);
        return 0;
    }
    return ::DefWindowProc(h, msg, wp, lp);
}

void RegisterEditClass() {
    WndClassInfo info;
    info.proc = EditProc;
    // Each new EDIT window gets a CEdit as its wrapper object.
    info.makeWrapper = [] { return new CEdit; };
    RegisterWindowClass(L"EDIT", info);
}
