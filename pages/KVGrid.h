// CKVGrid: the table control of every list page. A header of column titles,
// rows of cells (GridCell.h), an optional frozen first column that stays
// put while the others scroll sideways, scrolling by whole rows and whole
// columns, "best fit" of column widths to their texts, and one in-place
// edit box shared by every edit cell.
//
// The grid keeps the model (titles, widths, rows of cells, scroll position,
// active cell) and repaints only what changed: a cell whose text, colours,
// arrow or active state changed is invalidated alone; writing what a cell
// already shows invalidates nothing. The look is GridPainter's.
//
// A list page makes one subclass that knows its page and overrides the
// hooks: OnEditEnd (an edit finished), OnHeaderItemClick (a title tapped),
// OnTapAndHold (the context-menu gesture).
//
// Block operations take (first column, first row, last column, last row)
// and do nothing at all unless 0 <= first <= last < count for both.
#pragma once

#include <memory>
#include <vector>

#include "pages/GridCell.h"
#include "pages/GridEdit.h"
#include "pages/GridMetrics.h"
#include "platform/CString.h"
#include "platform/ui/Gdi.h"
#include "platform/ui/HeaderCtrl.h"
#include "platform/ui/View.h"

// Sent by a grid to its parent when the user ended a drag of a divider
// that changed a column's width.
constexpr UINT GN_WIDTHDRAGGED = 1001;

class CKVGrid : public CView {
    DECLARE_DYNCREATE(CKVGrid)
public:
    // How an in-place edit ended.
    enum class EditEnd {
        Enter,       // Enter in the box, or EndEdit(): the typed text is taken
        Escape,      // Escape: the cell keeps the text it had
        Tap,         // a tap on another cell or on the header: the typed text is taken
        FocusLost,   // the focus went elsewhere (a tap outside the grid): the typed text is taken
        ScrolledOut  // the column was scrolled out of view: the typed text is taken
    };

    explicit CKVGrid(GridSize size = GridSize::Small);
    ~CKVGrid() override;

    // Creates the window, the header and the hidden edit box. frozenColumn
    // is -1 (none) or the last column that never scrolls (0 in the lists).
    virtual BOOL Create(LPCTSTR className, LPCTSTR windowName, DWORD style, const RECT& rect, CWnd* parent, UINT id,
                        CCreateContext* context, int frozenColumn);
    BOOL Create(LPCTSTR className, LPCTSTR windowName, DWORD style, const RECT& rect, CWnd* parent, UINT id,
                CCreateContext* context = nullptr) override {
        return Create(className, windowName, style, rect, parent, id, context, -1);
    }

    // ---- size ----
    // Font, row height and header height by the grid size setting; may be
    // changed at any time (the grid lays itself out again and repaints).
    void SetGridSize(GridSize size);
    GridSize GetGridSize() const { return m_size; }
    const kvgrid::GridMetrics& GetMetrics() const { return m_metrics; }
    int GetRowHeight() const { return m_metrics.rowHeight; }
    int GetDefaultColumnWidth() const { return m_metrics.minColumnWidth; }

    // ---- structure ----
    // kinds: one cell kind per inserted column (InsertColumns) or per column
    // (InsertRows); null means text cells. Return 1, or 0 for a bad position.
    int InsertColumns(int before, int count, COLORREF text, COLORREF back, const int* kinds);
    int InsertRows(int before, int count, COLORREF text, COLORREF back, const int* kinds);
    int InsertColumns(int before, int count, COLORREF text, COLORREF back, const std::vector<int>& kinds) {
        return kinds.size() >= static_cast<size_t>(count > 0 ? count : 0) ? InsertColumns(before, count, text, back, kinds.data()) : 0;
    }
    int InsertRows(int before, int count, COLORREF text, COLORREF back, const std::vector<int>& kinds) {
        return kinds.size() >= static_cast<size_t>(GetColumnCount()) ? InsertRows(before, count, text, back, kinds.data()) : 0;
    }
    int DeleteColumns(int first, int count);
    int DeleteRows(int first, int count);
    int GetRowCount() const { return static_cast<int>(m_rows.size()); }
    int GetColumnCount() const { return static_cast<int>(m_titles.size()); }
    int GetFrozenColumn() const { return m_frozen; }

    // ---- columns ----
    void SetColumnTitle(int column, const CString& title);
    CString GetColumnTitle(int column) const;
    void SetColumnWidth(int column, int width);
    int GetColumnWidth(int column) const;
    // Whether the user has dragged a column's width since the grid was made
    // (SetColumnWidth, best fit and rebuilt titles do not count): a change of
    // the user's that a page keeps like any other. At the end of each drag
    // that changed a width the grid tells its parent at once, as a WM_NOTIFY
    // with the code GN_WIDTHDRAGGED.
    bool WidthDragged() const { return m_widthDragged; }

    // ---- cells (blocks) ----
    void SetCellText(int c1, int r1, int c2, int r2, const CString& text);
    void SetCellTextColor(int c1, int r1, int c2, int r2, COLORREF color);
    void SetCellBackColor(int c1, int r1, int c2, int r2, COLORREF color);
    void SetCellArrow(int c1, int r1, int c2, int r2, int arrow);
    // Repaints the cells of the block that changed since they were drawn
    // (also after a page changed a cell through GetCell).
    void InvalidateCells(int c1, int r1, int c2, int r2);
    // Repaints every cell of the block, changed or not.
    void RedrawCells(int c1, int r1, int c2, int r2);
    CGridTextCell* GetCell(int column, int row) const;
    // The cell's rectangle in client pixels; empty when it is not in view.
    CRect GetCellRect(int column, int row) const;
    // (column, row) under a client point; false when there is no cell.
    bool CellFromPoint(CPoint pt, int& column, int& row) const;

    // ---- active cell and the in-place edit ----
    // (column, row) of the cell last tapped; (-1, -1) when none.
    CPoint GetActiveCell() const { return m_active; }
    void GetActiveCell(int& column, int& row) const { column = m_active.x, row = m_active.y; }
    // Makes a cell active as a tap would (an edit cell opens the box),
    // scrolling it into view first. False for a bad cell.
    bool SetActiveCell(int column, int row);
    bool IsEditing() const { return m_editOpen; }
    CGridEdit* GetEditBox() { return &m_edit; }
    // Finishes the open edit, taking the typed text (Enter). The active cell
    // becomes (-1, -1); OnEditEnd follows.
    virtual void EndEdit();
    // Ends the open edit and leaves the cell's text as it was (Escape).
    void CancelEdit();
    // Ends the open edit for the given reason (no-op when none is open).
    void FinishEdit(EditEnd how);

    // ---- best fit ----
    // With best fit on, column widths follow their texts. Turning it on
    // while the application is connected fits every column at once.
    void SetBestFit(int on);
    int GetBestFit() const { return m_bestFit; }
    // Fits every column (only when there is at least one row).
    void FitAllColumns();
    // Fits one column to its title and texts (no default-width floor).
    void FitColumn(int column);

    // ---- look ----
    void SetOddRowColor(COLORREF c);
    void SetEvenRowColor(COLORREF c);
    COLORREF GetOddRowColor() const { return m_oddColor; }
    COLORREF GetEvenRowColor() const { return m_evenColor; }

    // ---- scrolling ----
    int GetTopRow() const { return m_topRow; }
    int GetFirstScrollColumn() const { return m_firstScroll; }
    // Scroll to a row / a first scrolling column, clamped to the range.
    void ScrollToRow(int row);
    void ScrollToColumn(int column);
    // The scroll ranges' ends (0 when everything fits).
    int GetVScrollMax() const { return m_vMax; }
    int GetHScrollMax() const { return m_hMax; }
    // Up and Down scroll by a row, Left and Right by a column (not while
    // the edit box is open); pages forward their own arrow keys here.
    void HandleArrowKey(UINT key);

    // ---- header ----
    CHeaderCtrl& GetHeader() { return m_header; }
    // The column a header item stands for (-1 for none), and back.
    int HeaderItemToColumn(int item) const;
    int ColumnToHeaderItem(int column) const;

    // ---- hooks for the list subclasses ----
    // A divider was dragged: the column takes the item's new width.
    virtual int OnHeaderItemChanged(NMHEADER* nm);
    // A title was tapped; non-zero when handled. Map nm->iItem with HeaderItemToColumn.
    virtual int OnHeaderItemClick(NMHEADER* nm);
    // An in-place edit ended; text is the cell's text now.
    virtual void OnEditEnd(int column, int row, const CString& text, EditEnd how) {}
    // Tap-and-hold on the grid (screen point); the active cell is the one
    // held. TRUE when handled; otherwise the notification goes on to the
    // grid's parent as GN_CONTEXTMENU.
    virtual BOOL OnTapAndHold(CPoint screenPt) { return FALSE; }

protected:
    void OnDraw(CDC* dc) override;
    int OnCreate(LPCREATESTRUCT cs) override;
    void OnSize(UINT type, int cx, int cy) override;
    void OnLButtonDown(UINT flags, CPoint pt) override;
    void OnLButtonDblClk(UINT flags, CPoint pt) override;
    void OnKeyDown(UINT ch, UINT repeat, UINT flags) override;
    void OnVScroll(UINT code, UINT pos, CScrollBar* bar) override;
    void OnHScroll(UINT code, UINT pos, CScrollBar* bar) override;
    BOOL OnEraseBkgnd(CDC* dc) override { return TRUE; }
    UINT OnGetDlgCode() override { return DLGC_WANTARROWS; }
    BOOL OnNotify(WPARAM wp, LPARAM lp, LRESULT* result) override;
    BOOL OnChildNotify(UINT msg, WPARAM wp, LPARAM lp, LRESULT* result) override;

private:
    using Row = std::vector<std::unique_ptr<CGridTextCell>>;

    bool ValidBlock(int c1, int r1, int c2, int r2) const;
    std::unique_ptr<CGridTextCell> MakeCell(int kind, COLORREF text, COLORREF back);
    void RefreshMetrics();
    void MakeFont();
    // Header items for the columns in view, with their titles and widths.
    void RebuildHeader();
    void LayoutScrollBars();
    int RowsThatFit(int clientHeight) const;
    int LastVisibleColumn() const;
    // Client x of a column's left edge; -1 when it is scrolled out.
    int ColumnLeft(int column) const;
    int TextWidth(const CString& text);
    int NeedWidth(const CGridTextCell& cell, int width);
    int TitleFloor(int column);
    // Fits one column to its widest text, never below least.
    void FitColumnFrom(int column, int least);
    void FitOnTextChange(int column, int row);
    void InvalidateDirty(int c1, int r1, int c2, int r2);
    // Repaints from a column's left edge to the right (widths changed).
    void InvalidateFromColumn(int column);
    void InvalidateCell(int column, int row);
    void SetTopRow(int row);
    void SetFirstScroll(int column);
    // Forgets the active cell without any hook (structure changes).
    void DropActiveCell();

    GridSize m_size;
    kvgrid::GridMetrics m_metrics;
    int m_dpiX = 96, m_dpiY = 96;
    CFont m_font;
    CHeaderCtrl m_header;
    CGridEdit m_edit;

    std::vector<CString> m_titles;
    std::vector<Row> m_rows;
    std::vector<int> m_widths, m_fitWidths, m_fitRows;

    int m_topRow = 0;
    int m_firstScroll = 0;
    int m_frozen = -1;
    int m_vMax = 0, m_hMax = 0;
    CPoint m_active{-1, -1};
    CSize m_lastSize;
    COLORREF m_oddColor = RGB(255, 255, 255);
    COLORREF m_evenColor = RGB(255, 255, 255);
    bool m_inLayout = false;
    bool m_titleGuard = false;
    bool m_widthDragged = false;
    bool m_trackChanged = false;  // a width changed since the divider was taken
    int m_bestFit = 0;
    bool m_editOpen = false;
    bool m_ending = false;
};
