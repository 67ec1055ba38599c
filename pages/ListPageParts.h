// Pieces the chain pages (futures, option, rank, search) and their column
// dialogs share: the symbol box that hands Enter to its page, the grid under
// the page's header band, the column lines of a page's settings file, the watches a page holds in the real-time store and
// the move of the selected item from one list box to another.
#pragma once

#include "pages/ChainCommon.h"
#include "pages/GridMetrics.h"
#include "pages/KVGrid.h"
#include "platform/CString.h"
#include "platform/ui/Edit.h"
#include "platform/ui/Geometry.h"

#include <functional>
#include <map>
#include <vector>

class CFieldWatcher;
class CListBox;
class CRealTimeStore;
class CSecurity;
class CSecurityStore;
class PageListener;

// A one-line symbol box: Enter hands the text to OnEntered (the key itself
// never reaches the edit), a tap selects the whole text, and the box keeps
// whether it has the focus.
class CSymbolEntryEdit : public CEdit {
public:
    int HasFocusFlag() const { return m_focus; }

protected:
    virtual void OnEntered(const CString& text) = 0;

    void OnChar(UINT ch, UINT repeat, UINT flags) override;
    void OnKeyDown(UINT ch, UINT repeat, UINT flags) override;
    void OnLButtonDown(UINT flags, CPoint pt) override;
    void OnSetFocus(CWnd* old) override;
    void OnKillFocus(CWnd* next) override;
    UINT OnGetDlgCode() override;

private:
    int m_focus = 0;
};

// The grid size the page host is set to (fallback without a host).
GridSize HostGridSize(GridSize fallback = GridSize::Small);
// A page's grid rectangle: below a header band of headerHeight design
// units, the rest of the client area (empty when the page is no taller).
CRect GridRectBelowHeader(CWnd* page, int headerHeight);
// Keeps a page's grid below its header band when the page is resized.
void PlaceGridBelowHeader(CWnd* grid, int headerHeight, int cx, int cy);

// Titles a grid's columns from a column table (entries with english and
// chinese texts) by the column-table indexes shown, in a language.
template <class Column>
void SetColumnTitles(CKVGrid& grid, const Column* table, const std::vector<int>& columns, int language) {
    for (size_t i = 0; i < columns.size(); ++i) {
        const Column& c = table[columns[i]];
        grid.SetColumnTitle(static_cast<int>(i), ByLang(language, c.english, c.chinese));
    }
}

// The titles of a whole column table in a language.
template <class Column, size_t N>
std::vector<CString> ColumnTableTitles(const Column (&table)[N], int language) {
    std::vector<CString> titles;
    for (const Column& c : table) titles.push_back(ByLang(language, c.english, c.chinese));
    return titles;
}

// The record the security store holds for the code a page asked for last:
// none without a store or a code, or when the store has no record of
// exactly that code.
CSecurity* RequestedRecord(CSecurityStore* store, const CString& code);

// The symbol a chain page keeps: what a 1,024-character buffer holds.
inline constexpr int kChainSymbolChars = 1023;

// Reads the column lines "FIELD0".."FIELD<count-1>" = "index,width" of a
// section. The first line read is the fixed first column (index 0 whatever
// it says); a later line naming index 0 adds that column again. Lines with
// an index outside 0..tableSize-1, no comma after the first character or no
// text are skipped. A damaged count
// reads no more than 64 lines. columns and widths are appended to in step;
// a width that is not one the grid holds (kvgrid::ParseColumnWidth) is -1.
// False when the page could not keep every line: one skipped, cut at 255
// characters, numbered past what was read, or a width not kept.
bool ReadColumnLines(const CString& path, const wchar_t* section, int count, int tableSize, std::vector<int>& columns,
                     std::vector<int>& widths);
// Whether a page that reads key of section into maxChars characters keeps
// it whole, and the file at path holds nothing but text.
bool SettingTextKept(const CString& path, const wchar_t* section, const wchar_t* key, int maxChars);
// "[section]" and one "FIELD<i>=<index>,<width>" line a column.
CString ColumnLinesText(const wchar_t* section, const std::vector<int>& columns, const std::function<int(int)>& widthOf);
// The width of column position i as ReadColumnLines read it (widths), or
// fallback where the file held none the grid takes.
int ReadColumnWidth(const std::vector<int>& widths, int i, int fallback);

// What a column dialog keeps of a grid's columns: the width of each by its
// column-table index (of the first column of an index shown twice); empty
// without a grid.
std::map<int, int> ColumnWidthsByIndex(const CKVGrid* grid, const std::vector<int>& columns);
// Gives each grid column whose index has a width in widths that width; the
// others keep the width they have.
void RestoreColumnWidths(CKVGrid* grid, const std::vector<int>& columns, const std::map<int, int>& widths);

// The watches a page placed in the real-time store, so that exactly those
// are taken back.
class CWatchList {
public:
    // Hands the watcher to the store; it is kept when the store took it.
    bool Watch(CRealTimeStore& rt, const CString& symbol, int field, int row, int column, CFieldWatcher* watcher);
    // Takes back every watch of the listener (only when the store is there)
    // and forgets them all.
    void UnwatchAll(CRealTimeStore* rt, const PageListener* listener);
    size_t size() const { return m_watches.size(); }
    bool empty() const { return m_watches.empty(); }

private:
    struct Entry {
        CString symbol;
        int field, row, column;
    };
    std::vector<Entry> m_watches;
};

// Moves the selected item (text and item data) of one list box to another:
// in front of the target's selected item when atSelection and the target has
// one, else added at its end. False when there was nothing to move.
bool MoveSelectedItem(CListBox* from, CListBox* to, bool atSelection);
