/*
 * Holds the grid's cell objects and the two text modes SetText applies. A text cell keeps trimmed
 * text, colours, arrow and active flag, and marks itself dirty only on a real change; DrawText
 * hands its look to gridpaint::DrawCell and clears the flag. The edit cell shows the grid's one
 * edit box over itself in SetActive and reads the typed text back when it closes; while it is
 * open, Draw keeps the box on the cell and paints only the background beneath it.
 */
#include "pages/GridCell.h"

#include <cwctype>
#include <string_view>

#include <algorithm>
#include <string>

#include "pages/GridEdit.h"
#include "pages/GridPainter.h"
#include "pages/KVGrid.h"
#include "platform/CodePage.h"
#include "platform/ui/Shell.h"

namespace {

// The longest 8-bit text range mode looks at; bytes past it are cut before any range is taken.
constexpr std::size_t kRangeBytes = 512;

// A lead byte of a double-byte character in Big5 and GBK alike.
bool IsLeadByte(unsigned char b) { return b >= 0x81 && b <= 0xFE; }

}  // namespace

CString GridTextByteRange(const CString& text, int start, int count) {
    std::string bytes = WideToAnsi(text.GetString(), static_cast<std::size_t>(text.GetLength()));
    if (bytes.size() > kRangeBytes) bytes.resize(kRangeBytes);
    // Where each character starts, so a cut inside a double-byte
    // character can drop it instead of showing half of it.
    std::vector<bool> starts(bytes.size() + 1, false);
    for (std::size_t i = 0; i < bytes.size();) {
        starts[i] = true;
        // A lead byte with a byte after it spans two; a lead byte last in the buffer counts as
        // one.
        i += (IsLeadByte(static_cast<unsigned char>(bytes[i])) && i + 1 < bytes.size()) ? 2 : 1;
    }
    // The end itself is a boundary, so a range reaching the end keeps its last character.
    starts[bytes.size()] = true;
    // A negative start, a count of zero or less, or a start at or past the end gives an empty
    // text.
    if (start < 0 || count <= 0 || static_cast<std::size_t>(start) >= bytes.size()) return CString();
    std::size_t from = static_cast<std::size_t>(start);
    // The end is clamped to the text, then both ends move inward to character starts. E.g. bytes
    // A, lead, trail, B with start 2 and count 2: from moves to 3, to stays 4, and only B is
    // returned.
    std::size_t to = std::min(bytes.size(), from + static_cast<std::size_t>(count));
    while (from < to && !starts[from]) ++from;
    while (to > from && !starts[to]) --to;
    std::wstring wide = AnsiToWide(bytes.data() + from, to - from);
    return CString(wide.c_str());
}

CString GridTextField(const CString& text, const CString& separators, int field) {
    CString t = text;
    t.Trim();
    CString out;
    // Fields count from 1, and every separator starts the next one, so two separators in a row
    // make an empty field: "A,B;C" with separators ",;" and field 2 gives "B".
    int counter = 1;
    for (int i = 0; i < t.GetLength(); ++i) {
        wchar_t ch = t[i];
        if (separators.Find(ch) >= 0) ++counter;
        else if (counter == field) out += ch;
    }
    return out;
}

// Any kind but the arrow kind is stored as plain text; the edit kind comes only from
// CGridEditCell's own GetKind.
CGridTextCell::CGridTextCell(CKVGrid* grid, COLORREF text, COLORREF back, int kind)
    : m_grid(grid), m_textColor(text), m_backColor(back), m_kind(kind == kGridCellArrowText ? kind : kGridCellText) {}

CString CGridTextCell::Transform(const CString& text) const {
    CString out;
    // Range mode wins when both modes are set. It needs start below end and below the text's
    // length, and the end is inclusive: start 2, end 5 takes 4 bytes.
    if (m_rangeStart < m_rangeEnd && m_rangeStart < text.GetLength())
        out = GridTextByteRange(text, m_rangeStart, m_rangeEnd - m_rangeStart + 1);
    else if (m_field > 0)
        out = GridTextField(text, m_separators, m_field);
    else
        out = text;
    out.Trim();
    return out;
}

void CGridTextCell::SetText(const CString& text) {
    // With no range and no field the text is only trimmed, which gives the same result as
    // Transform.
    if (!(m_rangeStart < m_rangeEnd) && m_field <= 0) {
        // Plain text (the common case of a live value): trimmed in place of
        // a copy, so a value arriving costs no allocation.
        std::wstring_view v(text.GetString(), static_cast<std::size_t>(text.GetLength()));
        while (!v.empty() && std::iswspace(v.front())) v.remove_prefix(1);
        while (!v.empty() && std::iswspace(v.back())) v.remove_suffix(1);
        // An unchanged text leaves the cell clean, so a repeated value causes no repaint.
        if (v == std::wstring_view(m_text.GetString(), static_cast<std::size_t>(m_text.GetLength()))) return;
        m_text.str().assign(v.data(), v.size());
        m_dirty = true;
        return;
    }
    CString t = Transform(text);
    if (t == m_text) return;
    m_text = t;
    m_dirty = true;
}

void CGridTextCell::SetTextColor(COLORREF c) {
    if (c == m_textColor) return;
    m_textColor = c;
    m_dirty = true;
}

void CGridTextCell::SetBackColor(COLORREF c) {
    if (c == m_backColor) return;
    m_backColor = c;
    m_dirty = true;
}

void CGridTextCell::SetActive(int active) {
    // Any non-zero value counts as active, so 1 and 5 compare equal and a repeat leaves the cell
    // clean.
    active = active ? 1 : 0;
    if (active == m_active) return;
    m_active = active;
    m_dirty = true;
}

void CGridTextCell::SetRange(int start, int end) {
    // A range with start not below end is ignored and the old range kept, so this call cannot turn
    // range mode off.
    if (start >= end) return;
    m_rangeStart = start;
    m_rangeEnd = end;
}

// Neither mode setter marks the cell dirty or rewrites the current text; they apply from the next
// SetText.
void CGridTextCell::SetTextMode(const CString& separators, int field) {
    m_separators = separators;
    m_field = field;
}

void CGridTextCell::SetArrow(int arrow) {
    if (arrow == m_arrow) return;
    m_arrow = arrow;
    m_dirty = true;
}

void CGridTextCell::DrawText(CDC* dc, const CRect& r, bool framed) {
    gridpaint::CellLook look;
    look.text = &m_text;
    look.textColor = m_textColor;
    look.backColor = m_backColor;
    look.arrow = m_arrow;
    look.framed = framed;
    // Without a grid the look keeps its default arrow size and text offset.
    if (m_grid) {
        look.arrowSize = m_grid->GetMetrics().arrowSize;
        look.arrowTextX = m_grid->GetMetrics().arrowTextX;
    }
    gridpaint::DrawCell(*dc, r, look);
    // Drawing makes the cell clean; a cell changed again before the next paint is invalidated
    // anew.
    m_dirty = false;
}

void CGridTextCell::Draw(CDC* dc, int left, int top, int right, int bottom) {
    DrawText(dc, CRect(left, top, right, bottom), m_active != 0);
}

CGridEditCell::CGridEditCell(CKVGrid* grid, COLORREF text, COLORREF back)
    : CGridTextCell(grid, text, back, kGridCellText) {}

void CGridEditCell::SetActive(int active) {
    active = active ? 1 : 0;
    CGridEdit* box = m_grid ? m_grid->GetEditBox() : nullptr;
    if (box && box->GetSafeHwnd()) {
        if (active) {
            // The box takes the cell's text and the rectangle the grid set with SetRect or the
            // last Draw, then the focus, with all its text selected.
            box->SetWindowText(m_text);
            box->MoveWindow(&m_rect);
            box->ShowWindow(SW_SHOW);
            box->SetFocus();
            box->SetSel(0, -1);
            box->SendMessage(EM_SCROLLCARET);
            // The soft input panel is asked up when the box opens and down when it closes.
            SHSipPreference(m_grid->GetSafeHwnd(), SIP_UP);
        } else {
            // The typed text as it is: the text modes are for values the
            // page writes, not for what the user types.
            CString typed;
            box->GetWindowText(typed);
            if (typed != m_text) {
                m_text = typed;
                m_dirty = true;
            }
            // The box is emptied and hidden after its text is read, so nothing typed lingers for
            // the next edit cell.
            box->SetWindowText(L"");
            box->ShowWindow(SW_HIDE);
            SHSipPreference(m_grid->GetSafeHwnd(), SIP_DOWN);
        }
    }
    if (active != m_active) {
        m_active = active;
        m_dirty = true;
    }
}

void CGridEditCell::Draw(CDC* dc, int left, int top, int right, int bottom) {
    CRect r(left, top, right, bottom);
    // The rectangle is recorded on every draw, so the box opens where the cell was last painted.
    m_rect = r;
    CGridEdit* box = m_grid ? m_grid->GetEditBox() : nullptr;
    if (m_active && box && box->GetSafeHwnd()) {
        // The box shows the cell while it is open: keep it on the cell.
        CRect now;
        box->GetWindowRect(&now);
        m_grid->ScreenToClient(&now);
        // The box's screen position is turned into grid coordinates and moved only when it
        // differs, so a repaint does not move it needlessly.
        if (now != r) box->MoveWindow(&r);
        // Only the background is painted under the box; the text shown is the box's own.
        dc->FillSolidRect(&r, m_backColor);
        m_dirty = false;
        return;
    }
    DrawText(dc, r, false);
}
