/*
 * Helpers the list pages share. A symbol box turns Enter into an OnEntered call and keeps a focus
 * flag. Grid placement scales a header height and gives the grid the rest of the client area. The
 * column functions read and write "FIELD<i>=index,width" lines, returning false whenever a line
 * could not be kept, and carry widths across a column change by column-table index. CWatchList
 * records only the watches the store accepted, so UnwatchAll takes back exactly those.
 */
#include "pages/ListPageParts.h"

#include "platform/ui/Geometry.h"
#include "pages/PageHost.h"
#include "pages/SettingsText.h"
#include "platform/Files.h"
#include "platform/TextHelpers.h"
#include "platform/ui/ScreenScale.h"
#include "platform/ui/ListBox.h"
#include "store/FieldWatcher.h"
#include "store/RealTimeStore.h"
#include "store/Security.h"
#include "store/SecurityStore.h"

#include <algorithm>

// ---------------------------------------------------------------------------
// symbol box

void CSymbolEntryEdit::OnChar(UINT ch, UINT repeat, UINT flags) {
    // Enter arrives here as '\r'; it is handed to OnEntered and not passed to the base class, so
    // the edit never receives it.
    if (ch == L'\r') {
        CString text;
        GetWindowText(text);
        OnEntered(text);
        return;
    }
    CEdit::OnChar(ch, repeat, flags);
}

void CSymbolEntryEdit::OnKeyDown(UINT ch, UINT repeat, UINT flags) {
    // The key-down for Enter is swallowed as well; the matching '\r' still reaches OnChar.
    if (ch == VK_RETURN) return;  // acted on as a character
    CEdit::OnKeyDown(ch, repeat, flags);
}

void CSymbolEntryEdit::OnLButtonDown(UINT flags, CPoint pt) {
    CEdit::OnLButtonDown(flags, pt);
    // The whole text is selected after the base handler has placed the caret, so that placement
    // does not undo the selection.
    SetFocus();
    SetSel(0, -1);
}

void CSymbolEntryEdit::OnSetFocus(CWnd* old) {
    CEdit::OnSetFocus(old);
    m_focus = 1;
    // Repaints so the box is drawn again with the new flag.
    Invalidate();
}

void CSymbolEntryEdit::OnKillFocus(CWnd* next) {
    CEdit::OnKillFocus(next);
    m_focus = 0;
    Invalidate();
}

// DLGC_WANTALLKEYS makes a dialog pass Enter and the other keys to the box instead of acting on
// them itself.
UINT CSymbolEntryEdit::OnGetDlgCode() { return CEdit::OnGetDlgCode() | DLGC_WANTALLKEYS; }

// ---------------------------------------------------------------------------
// grid placement

GridSize HostGridSize(GridSize fallback) {
    PageHost* host = PageHost::Get();
    return host ? GridSizeFromText(host->GetGridSize()) : fallback;
}

CRect GridRectBelowHeader(CWnd* page, int headerHeight) {
    CRect client;
    page->GetClientRect(&client);
    // Example: a scaled top of 30 on a client 25 pixels tall gives a bottom of 30 as well, an
    // empty rectangle.
    int top = ScaleY(headerHeight);
    return CRect(0, top, client.Width(), client.Height() > top ? client.Height() : top);
}

void PlaceGridBelowHeader(CWnd* grid, int headerHeight, int cx, int cy) {
    if (!grid || !grid->GetSafeHwnd()) return;
    int top = ScaleY(headerHeight);
    // The height is clamped at 0 when cy is no larger than the scaled header.
    grid->MoveWindow(0, top, cx, cy - top > 0 ? cy - top : 0, TRUE);
}

// ---------------------------------------------------------------------------
// column lines

bool ReadColumnLines(const CString& path, const wchar_t* section, int count, int tableSize, std::vector<int>& columns,
                     std::vector<int>& widths) {
    // A damaged count reads no more lines than a page can have columns.
    if (count > 64) count = 64;
    CSettingsText file;
    // kept begins as whether the file loaded, and each line's checks can only clear it.
    bool kept = file.Load(path), first = true;
    for (int i = 0; i < count; ++i) {
        CString key, whole;
        key.Format(L"FIELD%d", i);
        wchar_t value[256] = {0};
        // The value is read into a 256-character buffer as the page reads it; the unlimited read
        // beside it detects a line that buffer cut.
        GetIniString(section, key, value, 256, path);
        if (file.Read(section, key, whole, -1) && whole.GetLength() > 255) kept = false;  // cut
        CString v(value);
        // The search starts at the second character, so ",5" finds no comma and is skipped as
        // damaged.
        int comma = v.GetLength() > 1 ? v.Find(L',', 1) : -1;
        if (v.IsEmpty()) continue;
        if (comma < 0) {
            kept = false;
            continue;
        }
        // The first kept line takes index 0 whatever it says: "7,40" then "7,40" gives columns 0
        // and 7. Empty or skipped lines leave first set.
        int index = first ? 0 : WideToInt(v.Left(comma));
        // An index outside the table (also a negative one) is skipped.
        if (index < 0 || index >= tableSize) {
            kept = false;
            continue;
        }
        first = false;
        columns.push_back(index);
        int width = -1;
        // A width that does not parse is -1, so columns and widths stay in step and
        // ReadColumnWidth falls back for it.
        if (!kvgrid::ParseColumnWidth(v.Mid(comma + 1).str(), width)) width = -1, kept = false;
        widths.push_back(width);
    }
    // std::max keeps a negative count from being passed; KeysKept fails when FIELD keys exist past
    // the count.
    return kept && !file.Lost() && file.KeysKept(section, L"FIELD", std::max(count, 0));
}

bool SettingTextKept(const CString& path, const wchar_t* section, const wchar_t* key, int maxChars) {
    CSettingsText file;
    CString v;
    // A missing file returns true before any load.
    if (!FileExists(path)) return true;  // nothing to lose
    if (!file.Load(path)) return false;
    file.Read(section, key, v, maxChars);
    return !file.Lost();
}

CString ColumnLinesText(const wchar_t* section, const std::vector<int>& columns, const std::function<int(int)>& widthOf) {
    CString text, line;
    line.Format(L"[%s]\n", section);
    text += line;
    for (size_t i = 0; i < columns.size(); ++i) {
        // widthOf is called with the position i, not the column-table index.
        line.Format(L"FIELD%d=%d,%d\n", static_cast<int>(i), columns[i], widthOf(static_cast<int>(i)));
        text += line;
    }
    return text;
}

std::map<int, int> ColumnWidthsByIndex(const CKVGrid* grid, const std::vector<int>& columns) {
    std::map<int, int> widths;
    if (!grid) return widths;
    const int shown = std::min(static_cast<int>(columns.size()), grid->GetColumnCount());
    // emplace keeps the first width when an index is shown twice.
    for (int i = 0; i < shown; ++i) widths.emplace(columns[static_cast<size_t>(i)], grid->GetColumnWidth(i));
    return widths;
}

void RestoreColumnWidths(CKVGrid* grid, const std::vector<int>& columns, const std::map<int, int>& widths) {
    if (!grid) return;
    const int shown = std::min(static_cast<int>(columns.size()), grid->GetColumnCount());
    for (int i = 0; i < shown; ++i) {
        auto w = widths.find(columns[static_cast<size_t>(i)]);
        if (w != widths.end()) grid->SetColumnWidth(i, w->second);
    }
}

int ReadColumnWidth(const std::vector<int>& widths, int i, int fallback) {
    const std::size_t k = static_cast<std::size_t>(i);
    // A negative width such as the reader's -1 counts as none.
    return i >= 0 && k < widths.size() && widths[k] >= 0 ? widths[k] : fallback;
}

// ---------------------------------------------------------------------------
// records and watches

CSecurity* RequestedRecord(CSecurityStore* store, const CString& code) {
    if (!store || code.IsEmpty()) return nullptr;
    CSecurity* record = store->Find(code);
    // A record of another code is refused.
    if (!record || record->GetCode() != code) return nullptr;
    return record;
}

bool CWatchList::Watch(CRealTimeStore& rt, const CString& symbol, int field, int row, int column, CFieldWatcher* watcher) {
    // A negative result means the store did not take the watch; nothing is recorded.
    if (rt.Watch(symbol, field, watcher) < 0) return false;
    m_watches.push_back({symbol, field, row, column});
    return true;
}

void CWatchList::UnwatchAll(CRealTimeStore* rt, const PageListener* listener) {
    if (rt)
        for (const Entry& w : m_watches)
            rt->Unwatch(w.symbol, w.field, listener, static_cast<unsigned>(w.row), static_cast<unsigned>(w.column));
    // The list is cleared even without a store.
    m_watches.clear();
}

// ---------------------------------------------------------------------------
// list boxes

bool MoveSelectedItem(CListBox* from, CListBox* to, bool atSelection) {
    if (!from || !to) return false;
    int sel = from->GetCurSel();
    if (sel < 0) return false;
    CString text;
    from->GetText(sel, text);
    DWORD_PTR data = from->GetItemData(sel);
    from->DeleteString(static_cast<UINT>(sel));
    // at is -1 when the target has no selection, so the text is added at its end.
    int at = atSelection ? to->GetCurSel() : -1;
    int i = at >= 0 ? to->InsertString(at, text) : to->AddString(text);
    if (i >= 0) to->SetItemData(i, data);
    return true;
}
