// The grid view. Sections:
//   construction and size   - metrics, font, window, header, edit box
//   structure               - inserting and deleting rows and columns
//   columns and cells       - titles, widths, block operations, invalidation
//   best fit                - widths that follow the texts
//   drawing                 - OnDraw over the painter
//   scrolling               - scroll-bar layout, rows and columns
//   taps, keys, header      - the active cell, the in-place edit, notifications
#include "pages/KVGrid.h"

#include <algorithm>
#include <climits>

#include "pages/GridPainter.h"
#include "pages/PageHost.h"
#include "platform/ui/Screen.h"
#include "platform/ui/WindowDC.h"

IMPLEMENT_DYNCREATE(CKVGrid, CView)

namespace {
// Child ids of the header and the edit box within the grid.
constexpr UINT kHeaderId = 1;
constexpr UINT kEditId = 2;
}  // namespace

// ---------------------------------------------------------------------------
// construction and size

CKVGrid::CKVGrid(GridSize size) : m_size(size), m_edit(this) { RefreshMetrics(); }

CKVGrid::~CKVGrid() {
    // Marked closed before the box is destroyed, so a kill-focus that destruction sends finds
    // FinishEdit a no-op.
    m_editOpen = false;
    if (m_edit.GetSafeHwnd()) m_edit.DestroyWindow();
    if (m_header.GetSafeHwnd()) m_header.DestroyWindow();
    if (GetSafeHwnd()) DestroyWindow();
}

void CKVGrid::RefreshMetrics() {
    int dpi = Screen::Instance().Dpi();
    // A DPI of zero or less falls back to 96, the density the sizes are designed at, so no size is
    // scaled to zero.
    if (dpi <= 0) dpi = 96;
    // Both axes take the one screen DPI.
    m_dpiX = m_dpiY = dpi;
    m_metrics = kvgrid::GridMetrics::For(m_size, m_dpiX, m_dpiY);
}

void CKVGrid::MakeFont() {
    // The old font goes first; callers point the header and edit box at the new one afterwards.
    m_font.DeleteObject();
    LOGFONT lf{};
    lf.lfHeight = m_metrics.fontHeight;
    lf.lfWidth = m_metrics.fontWidth;
    lf.lfWeight = 550;
    lf.lfCharSet = 0;
    lf.lfPitchAndFamily = VARIABLE_PITCH | FF_SWISS;
    wcscpy(lf.lfFaceName, L"Courier");
    m_font.CreateFontIndirect(&lf);
}

BOOL CKVGrid::Create(LPCTSTR className, LPCTSTR windowName, DWORD style, const RECT& rect, CWnd* parent, UINT id,
                     CCreateContext* context, int frozenColumn) {
    // A frozen column below -1 becomes -1, no column frozen; scrolling starts with the column
    // after the frozen ones.
    m_frozen = frozenColumn < -1 ? -1 : frozenColumn;
    m_firstScroll = m_frozen + 1;
    m_topRow = 0;
    m_rows.clear();
    m_titles.clear();
    m_widths.clear();
    m_fitWidths.clear();
    m_fitRows.clear();
    // (-1, -1) is the grid's mark for no active cell throughout.
    m_active = CPoint(-1, -1);
    RefreshMetrics();
    MakeFont();
    return CView::Create(className, windowName, style, rect, parent, id, context);
}

int CKVGrid::OnCreate(LPCREATESTRUCT cs) {
    if (CView::OnCreate(cs) == -1) return -1;
    CRect c;
    GetClientRect(&c);
    // The header is one row high across the client width and covers row 0 of the drawing, which is
    // why rows start one row height down.
    if (!m_header.Create(WS_CHILD | WS_VISIBLE | HDS_BUTTONS | HDS_HORZ, CRect(0, 0, c.Width(), m_metrics.rowHeight),
                         this, kHeaderId))
        return -1;
    m_header.SetFont(&m_font, FALSE);
    // The edit box starts hidden and empty-sized; an edit cell moves and shows it when activated.
    if (!m_edit.Create(WS_CHILD | WS_BORDER | ES_AUTOHSCROLL | ES_LEFT, CRect(0, 0, 0, 0), this, kEditId)) return -1;
    m_edit.SetFont(&m_font, FALSE);
    m_lastSize = CSize(c.Width(), c.Height());
    return 0;
}

void CKVGrid::SetGridSize(GridSize size) {
    m_size = size;
    RefreshMetrics();
    MakeFont();
    // Before the window exists only the metrics and font change; creation picks them up.
    if (!GetSafeHwnd()) return;
    m_header.SetFont(&m_font, FALSE);
    m_edit.SetFont(&m_font, FALSE);
    CRect c;
    GetClientRect(&c);
    m_header.MoveWindow(0, 0, c.Width(), m_metrics.rowHeight);
    // With best fit on, every column is fitted again, since text widths change with the font.
    if (m_bestFit) FitAllColumns();
    LayoutScrollBars();
    Invalidate(FALSE);
}

void CKVGrid::OnSize(UINT type, int cx, int cy) {
    CView::OnSize(type, cx, cy);
    // A size change caused by LayoutScrollBars adding or removing bars is skipped here; that
    // layout already moves the header and repaints.
    if (m_inLayout) return;
    m_lastSize = CSize(cx, cy);
    if (m_header.GetSafeHwnd()) m_header.MoveWindow(0, 0, cx, m_metrics.rowHeight);
    LayoutScrollBars();
    Invalidate(FALSE);
}

// ---------------------------------------------------------------------------
// structure

std::unique_ptr<CGridTextCell> CKVGrid::MakeCell(int kind, COLORREF text, COLORREF back) {
    // The edit kind makes an edit cell, the arrow kind keeps its kind, and anything else becomes a
    // plain text cell.
    if (kind == kGridCellEdit) return std::make_unique<CGridEditCell>(this, text, back);
    return std::make_unique<CGridTextCell>(this, text, back, kind == kGridCellArrowText ? kind : kGridCellText);
}

void CKVGrid::DropActiveCell() {
    if (CGridTextCell* cell = GetCell(m_active.x, m_active.y)) {
        // With an edit open, the deactivation runs under m_ending, so the kill-focus from hiding
        // the box finds FinishEdit busy and returns; the owner is not told of this end.
        if (m_editOpen) {
            m_ending = true;
            cell->SetActive(0);
            m_ending = false;
        } else {
            cell->SetActive(0);
        }
    } else if (m_editOpen && m_edit.GetSafeHwnd()) {
        m_ending = true;
        m_edit.ShowWindow(SW_HIDE);
        m_ending = false;
    }
    m_editOpen = false;
    m_active = CPoint(-1, -1);
}

int CKVGrid::InsertColumns(int before, int count, COLORREF text, COLORREF back, const int* kinds) {
    // before may equal the column count, to append; a count of zero or less inserts nothing and
    // returns 0.
    if (before < 0 || before > GetColumnCount() || count <= 0) return 0;
    for (int i = 0; i < count; ++i) {
        int at = before + i;
        // kinds, when given, holds one kind per inserted column, used for that column in every
        // row.
        int kind = kinds ? kinds[i] : kGridCellText;
        m_titles.insert(m_titles.begin() + at, CString());
        // A new column starts at the least width, fits to it too, and has no fit row (-1).
        m_widths.insert(m_widths.begin() + at, m_metrics.minColumnWidth);
        m_fitWidths.insert(m_fitWidths.begin() + at, m_metrics.minColumnWidth);
        m_fitRows.insert(m_fitRows.begin() + at, -1);
        // Each existing row gets a new cell; with no rows only titles and widths grow.
        for (Row& row : m_rows) row.insert(row.begin() + at, MakeCell(kind, text, back));
    }
    // The active cell follows its cell.
    if (m_active.x >= before) m_active.x += count;
    // A sideways-scrolled grid keeps the same columns in view.
    if (m_firstScroll > m_frozen + 1 && before < m_firstScroll) m_firstScroll += count;
    // The header lists only frozen and in-view columns, so any change of columns rebuilds it.
    RebuildHeader();
    LayoutScrollBars();
    Invalidate(FALSE);
    return 1;
}

int CKVGrid::InsertRows(int before, int count, COLORREF text, COLORREF back, const int* kinds) {
    if (before < 0 || before > GetRowCount() || count <= 0) return 0;
    int cols = GetColumnCount();
    for (int i = 0; i < count; ++i) {
        Row row;
        row.reserve(static_cast<size_t>(cols));
        // Here kinds is indexed by column, one kind per column of each new row.
        for (int c = 0; c < cols; ++c) row.push_back(MakeCell(kinds ? kinds[c] : kGridCellText, text, back));
        m_rows.insert(m_rows.begin() + before + i, std::move(row));
    }
    // The active row and every fit row at or below the insertion shift down, so each still names
    // its own row.
    if (m_active.y >= before) m_active.y += count;
    for (int& r : m_fitRows)
        if (r >= before) r += count;
    LayoutScrollBars();
    Invalidate(FALSE);
    return 1;
}

int CKVGrid::DeleteColumns(int first, int count) {
    int cols = GetColumnCount();
    if (first < 0 || first >= cols || count <= 0) return 0;
    // A count running past the end is cut at the last column.
    int last = std::min(cols, first + count);
    // An active cell inside the deleted range is deactivated first, closing any open edit without
    // telling the owner.
    if (m_active.x >= first && m_active.x < last) DropActiveCell();
    m_titles.erase(m_titles.begin() + first, m_titles.begin() + last);
    m_widths.erase(m_widths.begin() + first, m_widths.begin() + last);
    m_fitWidths.erase(m_fitWidths.begin() + first, m_fitWidths.begin() + last);
    m_fitRows.erase(m_fitRows.begin() + first, m_fitRows.begin() + last);
    for (Row& row : m_rows) row.erase(row.begin() + first, row.begin() + last);
    // A later active column moves left by the number deleted: active 7 with columns 2..4 deleted
    // (last 5) becomes 4.
    if (m_active.x >= last) m_active.x -= last - first;
    // The first scrolling column moves left too, but never into the frozen ones.
    if (m_firstScroll > first) m_firstScroll = std::max(m_frozen + 1, m_firstScroll - (last - first));
    // Deleting frozen columns shrinks the frozen count to what is left, down to -1 when no column
    // remains.
    if (m_frozen >= GetColumnCount()) m_frozen = GetColumnCount() - 1;
    RebuildHeader();
    LayoutScrollBars();
    Invalidate(FALSE);
    return 1;
}

int CKVGrid::DeleteRows(int first, int count) {
    int rows = GetRowCount();
    if (first < 0 || first >= rows || count <= 0) return 0;
    int last = std::min(rows, first + count);
    if (m_active.y >= first && m_active.y < last) DropActiveCell();
    m_rows.erase(m_rows.begin() + first, m_rows.begin() + last);
    if (m_active.y >= last) m_active.y -= last - first;
    // Fit rows below the deleted range move up; one inside it is forgotten (-1), so the column's
    // next fit starts over.
    for (int& r : m_fitRows)
        if (r >= last) r -= last - first;
        else if (r >= first) r = -1;
    LayoutScrollBars();
    Invalidate(FALSE);
    return 1;
}

// ---------------------------------------------------------------------------
// columns and cells

void CKVGrid::SetColumnTitle(int column, const CString& title) {
    if (column < 0 || column >= GetColumnCount()) return;
    // The title is kept even when the column has no header item; RebuildHeader shows it once the
    // column scrolls in.
    m_titles[static_cast<size_t>(column)] = title;
    int item = ColumnToHeaderItem(column);
    if (item < 0 || !m_header.GetSafeHwnd()) return;
    // The guard makes OnHeaderItemChanged ignore the change notification the header sends while
    // the item is set.
    m_titleGuard = true;
    HDITEM hdi{};
    hdi.mask = HDI_TEXT;
    hdi.pszText = const_cast<LPTSTR>(title.GetString());
    m_header.SetItem(item, &hdi);
    m_titleGuard = false;
}

CString CKVGrid::GetColumnTitle(int column) const {
    if (column < 0 || column >= GetColumnCount()) return CString();
    return m_titles[static_cast<size_t>(column)];
}

void CKVGrid::SetColumnWidth(int column, int width) {
    if (column < 0 || column >= GetColumnCount()) return;
    // Widths are clamped to 0..kMaxColumnWidth, so every stored width is one ParseColumnWidth
    // takes back.
    width = kvgrid::ClampColumnWidth(width);
    if (m_widths[static_cast<size_t>(column)] == width) return;
    InvalidateFromColumn(column);  // the old extent
    m_widths[static_cast<size_t>(column)] = width;
    int item = ColumnToHeaderItem(column);
    if (item >= 0 && m_header.GetSafeHwnd()) {
        m_titleGuard = true;
        HDITEM hdi{};
        hdi.mask = HDI_WIDTH;
        hdi.cxy = width;
        m_header.SetItem(item, &hdi);
        m_titleGuard = false;
    }
    // Invalidated again for the new extent: a narrower column leaves old pixels, a wider one
    // covers new ones, and every column to its right shifts.
    InvalidateFromColumn(column);
    LayoutScrollBars();
}

int CKVGrid::GetColumnWidth(int column) const {
    if (column < 0 || column >= GetColumnCount()) return 0;
    return m_widths[static_cast<size_t>(column)];
}

bool CKVGrid::ValidBlock(int c1, int r1, int c2, int r2) const {
    // A block is inclusive at both corners and must lie wholly in the grid; any bad corner makes
    // the block operations do nothing.
    return c1 >= 0 && c1 <= c2 && c2 < GetColumnCount() && r1 >= 0 && r1 <= r2 && r2 < GetRowCount();
}

CGridTextCell* CKVGrid::GetCell(int column, int row) const {
    if (row < 0 || row >= GetRowCount() || column < 0) return nullptr;
    const Row& r = m_rows[static_cast<size_t>(row)];
    // The row's own length is checked, so a column past a short row gives null.
    if (column >= static_cast<int>(r.size())) return nullptr;
    return r[static_cast<size_t>(column)].get();
}

void CKVGrid::SetCellText(int c1, int r1, int c2, int r2, const CString& text) {
    if (!ValidBlock(c1, r1, c2, r2)) return;
    for (int r = r1; r <= r2; ++r)
        for (int c = c1; c <= c2; ++c) {
            CGridTextCell* cell = GetCell(c, r);
            cell->SetText(text);
            // Best fit runs only for a non-empty text, so emptying a cell never narrows its column
            // here.
            if (m_bestFit && !cell->GetText().IsEmpty()) FitOnTextChange(c, r);
        }
    // Only cells whose state really changed are invalidated, so writing the same value again
    // paints nothing.
    InvalidateDirty(c1, r1, c2, r2);
}

void CKVGrid::SetCellTextColor(int c1, int r1, int c2, int r2, COLORREF color) {
    if (!ValidBlock(c1, r1, c2, r2)) return;
    for (int r = r1; r <= r2; ++r)
        for (int c = c1; c <= c2; ++c) GetCell(c, r)->SetTextColor(color);
    InvalidateDirty(c1, r1, c2, r2);
}

void CKVGrid::SetCellBackColor(int c1, int r1, int c2, int r2, COLORREF color) {
    if (!ValidBlock(c1, r1, c2, r2)) return;
    for (int r = r1; r <= r2; ++r)
        for (int c = c1; c <= c2; ++c) GetCell(c, r)->SetBackColor(color);
    InvalidateDirty(c1, r1, c2, r2);
}

void CKVGrid::SetCellArrow(int c1, int r1, int c2, int r2, int arrow) {
    if (!ValidBlock(c1, r1, c2, r2)) return;
    for (int r = r1; r <= r2; ++r)
        for (int c = c1; c <= c2; ++c) GetCell(c, r)->SetArrow(arrow);
    InvalidateDirty(c1, r1, c2, r2);
}

void CKVGrid::InvalidateCells(int c1, int r1, int c2, int r2) {
    if (!ValidBlock(c1, r1, c2, r2)) return;
    InvalidateDirty(c1, r1, c2, r2);
}

void CKVGrid::RedrawCells(int c1, int r1, int c2, int r2) {
    if (!ValidBlock(c1, r1, c2, r2)) return;
    for (int r = r1; r <= r2; ++r)
        for (int c = c1; c <= c2; ++c) {
            // Forces a repaint even of cells that have not changed.
            GetCell(c, r)->MarkDirty();
            InvalidateCell(c, r);
        }
}

void CKVGrid::InvalidateDirty(int c1, int r1, int c2, int r2) {
    if (!GetSafeHwnd()) return;
    for (int r = r1; r <= r2; ++r)
        for (int c = c1; c <= c2; ++c)
            if (GetCell(c, r)->IsDirty()) InvalidateCell(c, r);
}

void CKVGrid::InvalidateCell(int column, int row) {
    if (!GetSafeHwnd()) return;
    CRect r = GetCellRect(column, row);
    // A cell off the screen has an empty rectangle and invalidates nothing.
    if (!r.IsRectEmpty()) InvalidateRect(&r, FALSE);
}

void CKVGrid::InvalidateFromColumn(int column) {
    if (!GetSafeHwnd()) return;
    int x = ColumnLeft(column);
    if (x < 0) return;
    CRect c;
    GetClientRect(&c);
    // From the column's left edge to the client's right, below the header row, since every later
    // column shifts with a width change.
    CRect r(x, m_metrics.rowHeight, c.right, c.bottom);
    InvalidateRect(&r, FALSE);
}

int CKVGrid::ColumnLeft(int column) const {
    if (column < 0 || column >= GetColumnCount()) return -1;
    // Summed wide: past the largest int a column is simply out of reach.
    long long x = 0;
    // Frozen columns lie first from x 0, then the scrolling ones from m_firstScroll; a column
    // between the two groups has no position (-1).
    for (int c = 0; c <= m_frozen && c < GetColumnCount(); ++c) {
        if (c == column) return static_cast<int>(x);
        x += m_widths[static_cast<size_t>(c)];
    }
    if (column < m_firstScroll) return -1;
    for (int c = m_firstScroll; c < column; ++c) x += m_widths[static_cast<size_t>(c)];
    // E.g. m_frozen 0 of width 60, m_firstScroll 3, column 3 of width 80: column 4 starts at 60 +
    // 80 = 140.
    return static_cast<int>(std::min<long long>(x, INT_MAX));
}

CRect CKVGrid::GetCellRect(int column, int row) const {
    // Rows above the top row, and positions with no cell, give an empty rectangle.
    if (!GetCell(column, row) || row < m_topRow) return CRect();
    int x = ColumnLeft(column);
    if (x < 0) return CRect();
    // Each row lies one row height lower than the one above, the header taking the first: row
    // height 15, top row 0, row 2 starts at 45.
    const long long y = static_cast<long long>(m_metrics.rowHeight) * (row - m_topRow + 1);
    CRect c;
    GetClientRect(&c);
    // A cell starting past the client's right or bottom is off the screen; one partly visible
    // keeps its full rectangle.
    if (y >= c.bottom || x >= c.right) return CRect();
    const int top = static_cast<int>(y);
    // A pixel in from the left and top grid lines, ending on the column's right line: width w
    // spans x+1 to x+w, as OnDraw paints it.
    return CRect(x + 1, top + 1, x + m_widths[static_cast<size_t>(column)], top + m_metrics.rowHeight);
}

bool CKVGrid::CellFromPoint(CPoint pt, int& column, int& row) const {
    column = row = -1;
    int rh = m_metrics.rowHeight;
    // Taps on the header row, left of the grid, or with a zero row height hit no cell.
    if (pt.y < rh || pt.x < 0 || rh <= 0) return false;
    // E.g. row height 15, top row 4, y 40: (40 - 15) / 15 = 1, so row 5.
    long long r = (pt.y - rh) / rh + static_cast<long long>(m_topRow);
    if (r < 0 || r >= GetRowCount()) return false;
    long long x = 0;
    int cols = GetColumnCount();
    // Frozen columns are tested first, then the scrolling ones from m_firstScroll, in the order
    // ColumnLeft lays them out.
    for (int c = 0; c <= m_frozen && c < cols; ++c) {
        x += m_widths[static_cast<size_t>(c)];
        if (pt.x < x) {
            column = c, row = static_cast<int>(r);
            return GetCell(c, row) != nullptr;
        }
    }
    for (int c = m_firstScroll; c < cols; ++c) {
        x += m_widths[static_cast<size_t>(c)];
        if (pt.x < x) {
            column = c, row = static_cast<int>(r);
            return GetCell(c, row) != nullptr;
        }
    }
    // A tap right of the last column hits no cell.
    return false;
}

void CKVGrid::SetOddRowColor(COLORREF c) {
    // The odd and even colours fill only the strip right of the last column; a change repaints the
    // whole view.
    if (c == m_oddColor) return;
    m_oddColor = c;
    Invalidate(FALSE);
}

void CKVGrid::SetEvenRowColor(COLORREF c) {
    if (c == m_evenColor) return;
    m_evenColor = c;
    Invalidate(FALSE);
}

// ---------------------------------------------------------------------------
// best fit

int CKVGrid::TextWidth(const CString& text) {
    if (text.IsEmpty()) return 0;
    // Measured in the grid's font on the grid's DC, or the screen's DC before the window exists.
    CClientDC dc(GetSafeHwnd() ? this : nullptr);
    CFont* old = dc.SelectObject(&m_font);
    int w = dc.GetTextExtent(text).cx;
    dc.SelectObject(old);
    return w;
}

int CKVGrid::NeedWidth(const CGridTextCell& cell, int width) {
    // The cell is drawn one pixel in from the column's left line and its
    // text two further in: three pixels beside the text, or the widest text
    // of a fitted column would lose its last character. Never past the
    // widest column: a fitted width is one the page can write and read back.
    return kvgrid::ClampColumnWidth(static_cast<long long>(width) + 3 +
                                    (cell.GetKind() == kGridCellArrowText ? m_metrics.arrowRoom : 0));
}

int CKVGrid::TitleFloor(int column) {
    // The least width a fitted column takes: the default minimum or the title plus two pixels,
    // whichever is wider, clamped.
    return kvgrid::ClampColumnWidth(
        std::max<long long>(m_metrics.minColumnWidth, TextWidth(m_titles[static_cast<size_t>(column)]) + 2LL));
}

// Frozen columns always count; a scrolling column counts while its left edge is inside the client,
// so one partly shown is visible. -1 with no columns.
int CKVGrid::LastVisibleColumn() const {
    CRect c;
    GetClientRect(&c);
    long long x = 0;
    int last = -1;
    for (int col = 0; col <= m_frozen && col < GetColumnCount(); ++col) {
        last = col;
        x += m_widths[static_cast<size_t>(col)];
    }
    for (int col = m_firstScroll; col < GetColumnCount() && x < c.right; ++col) {
        last = col;
        x += m_widths[static_cast<size_t>(col)];
    }
    return last;
}

void CKVGrid::FitOnTextChange(int column, int row) {
    // Columns well outside the view are skipped; up to three columns right of the visible ones
    // still fit, and SetFirstScroll fits those that scroll in.
    bool inView = column <= m_frozen || (column >= m_firstScroll && column <= LastVisibleColumn() + 3);
    if (!inView) return;
    CGridTextCell* cell = GetCell(column, row);
    size_t c = static_cast<size_t>(column);
    int need = NeedWidth(*cell, TextWidth(cell->GetText()));
    // The title is measured only when the width may move: a value that
    // fits the column as it is (most live values) costs one measurement.
    if (m_fitRows[c] < 0) {
        // A column with no fit row takes this row as its widest, at least the title floor wide.
        m_fitRows[c] = row;
        m_fitWidths[c] = std::max(TitleFloor(column), need);
    } else if (need > m_fitWidths[c]) {
        m_fitWidths[c] = std::max(TitleFloor(column), need);
        m_fitRows[c] = row;
    } else if (row == m_fitRows[c] && need < m_fitWidths[c] - 5) {
        // The widest text got narrower: the column follows the next widest.
        int floor = TitleFloor(column);
        // Only a fit-row text at least 6 pixels narrower reaches here (fit 100: need 95 keeps it,
        // 94 comes here), and a rescan runs only if it still beats the title floor; otherwise the
        // width stays.
        if (need > floor) {
            // The rescan starts from the floor; row 0 stands as fit row when no cell beats it.
            int best = floor, bestRow = 0;
            for (int r = 0; r < GetRowCount(); ++r) {
                CGridTextCell* other = GetCell(column, r);
                int n = NeedWidth(*other, TextWidth(other->GetText()));
                if (n > best) best = n, bestRow = r;
            }
            m_fitWidths[c] = best;
            m_fitRows[c] = bestRow;
        }
    }
    // The width moves only when the fit differs, through SetColumnWidth so header and scroll bars
    // follow.
    if (m_fitWidths[c] != m_widths[c]) SetColumnWidth(column, m_fitWidths[c]);
}

void CKVGrid::FitAllColumns() {
    // An empty grid keeps its widths.
    if (GetRowCount() == 0) return;
    // The floor here includes the default minimum width; FitColumn starts from the title alone, so
    // a column fitted on scrolling in can come out narrower.
    for (int col = 0; col < GetColumnCount(); ++col) FitColumnFrom(col, TitleFloor(col));
}

void CKVGrid::FitColumn(int column) {
    if (column < 0 || column >= GetColumnCount() || GetRowCount() == 0) return;
    FitColumnFrom(column, kvgrid::ClampColumnWidth(TextWidth(m_titles[static_cast<size_t>(column)]) + 2LL));
}

void CKVGrid::FitColumnFrom(int column, int least) {
    int value = least, fitRow = -1;
    for (int r = 0; r < GetRowCount(); ++r) {
        CGridTextCell* cell = GetCell(column, r);
        const CString text = cell->GetText();
        int need = NeedWidth(*cell, TextWidth(text));
        // The first text names the fit row; only a wider text moves the
        // width, so the title (and the floor) stay the least.
        if (need > value)
            value = need, fitRow = r;
        else if (fitRow < 0 && !text.IsEmpty())
            fitRow = r;
    }
    // Fit width and fit row are kept for FitOnTextChange; a column of empty texts gets fit row -1.
    m_fitWidths[static_cast<size_t>(column)] = value;
    m_fitRows[static_cast<size_t>(column)] = fitRow;
    SetColumnWidth(column, value);
}

void CKVGrid::SetBestFit(int on) {
    m_bestFit = on ? 1 : 0;
    PageHost* host = PageHost::Get();
    // On, the columns fit at once only while the host reports a connection; off, the widths stay
    // as they are.
    if (m_bestFit && host && host->IsConnected()) FitAllColumns();
}

// ---------------------------------------------------------------------------
// drawing

void CKVGrid::OnDraw(CDC* dc) {
    CRect client;
    GetClientRect(&client);
    CRect clip;
    // The clip box is the area being repainted; cells outside it are skipped.
    dc->GetClipBox(&clip);
    CFont* oldFont = dc->SelectObject(&m_font);
    int rh = m_metrics.rowHeight;
    int cols = GetColumnCount();
    int rows = GetRowCount();
    int lastRight = 0;  // right edge of the last column drawn
    int lastBottom = rh;
    // Rows from the top row down, until one starts below the client.
    for (int r = m_topRow; r < rows; ++r) {
        const long long rowTop = static_cast<long long>(rh) * (r - m_topRow + 1);
        if (rowTop >= client.bottom) break;
        const int y = static_cast<int>(rowTop);
        lastBottom = y + rh;
        int x = 0;
        auto drawCell = [&](int c) {
            int w = m_widths[static_cast<size_t>(c)];
            // The same inset as GetCellRect: inside the grid lines, ending on the right one.
            CRect cr(x + 1, y + 1, x + w, y + rh);
            CGridTextCell* cell = m_rows[static_cast<size_t>(r)][static_cast<size_t>(c)].get();
            // Cells outside what is being painted stay as they are.
            if (!(CRect(x, y, x + w + 1, y + rh + 1) & clip).IsRectEmpty())
                cell->Draw(dc, cr.left, cr.top, cr.right, cr.bottom);
            x += w;
        };
        for (int c = 0; c <= m_frozen && c < cols; ++c) drawCell(c);
        // Scrolling columns stop once the next would start past the right edge.
        for (int c = m_firstScroll; c < cols && x < client.right; ++c) drawCell(c);
        lastRight = x;
        if (x < client.right) {
            CRect rest(x + 1, y + 1, client.right, y + rh);
            // The strip right of the last column takes the odd or even row colour.
            dc->FillSolidRect(&rest, (r % 2) ? m_oddColor : m_evenColor);
        }
    }
    // Grid lines with the current pen.
    int shownRows = std::max(0, std::min(rows - m_topRow, (client.bottom - rh + rh - 1) / std::max(1, rh)));
    // One horizontal line above each shown row, at multiples of the row height; the first is the
    // header's bottom edge.
    for (int i = 0; i < shownRows; ++i) {
        int y = rh * (i + 1);
        dc->MoveTo(0, y);
        dc->LineTo(client.right, y);
    }
    if (shownRows > 0) {
        // The last drawn row's bottom line, then vertical lines at the left edge and each column's
        // right edge, from the header down.
        dc->MoveTo(0, lastBottom);
        dc->LineTo(lastRight + 1, lastBottom);
        int x = 0;
        dc->MoveTo(x, rh);
        dc->LineTo(x, lastBottom);
        auto line = [&](int c) {
            x += m_widths[static_cast<size_t>(c)];
            dc->MoveTo(x, rh);
            dc->LineTo(x, lastBottom);
        };
        for (int c = 0; c <= m_frozen && c < cols; ++c) line(c);
        for (int c = m_firstScroll; c < cols && x < client.right; ++c) line(c);
    }
    // Below the last row.
    const long long below = static_cast<long long>(rh) * (rows - m_topRow + 1) + 1;
    // Filled only when the rows end inside the client: row height 15, 3 rows, top row 0 gives a
    // start at 15 × 4 + 1 = 61.
    if (below < client.bottom) dc->FillSolidRect(0, below, client.right, client.bottom - below, gridpaint::kBelowRows);
    dc->SelectObject(oldFont);
}

// ---------------------------------------------------------------------------
// scrolling

int CKVGrid::RowsThatFit(int clientHeight) const {
    // Whole rows fitting under the header: height 100, row 15 gives (100 - 15) / 15 = 5.
    int rh = std::max(1, m_metrics.rowHeight);
    return std::max(0, (clientHeight - rh) / rh);
}

void CKVGrid::LayoutScrollBars() {
    // Re-entry is blocked: ModifyStyle below resizes the window, and OnSize would call back in.
    if (m_inLayout || !GetSafeHwnd()) return;
    m_inLayout = true;
    CRect c;
    GetClientRect(&c);
    DWORD style = GetStyle();
    int sbw = GetSystemMetrics(SM_CXVSCROLL), sbh = GetSystemMetrics(SM_CYHSCROLL);
    // The client area without bars decides what is needed.
    int cw = c.Width() + ((style & WS_VSCROLL) ? sbw : 0);
    int ch = c.Height() + ((style & WS_HSCROLL) ? sbh : 0);
    // Widths are summed wide: many columns cannot overflow the sum.
    long long total = 0;
    for (int w : m_widths) total += w;
    int rows = GetRowCount();
    bool needH = total > cw;
    bool needV = RowsThatFit(ch - (needH ? sbh : 0)) < rows;
    // A horizontal bar takes height and may make a vertical one needed; a vertical bar takes
    // width, so the horizontal need is checked once more.
    if (needV && !needH) {
        needH = total > cw - sbw;
        if (needH) needV = RowsThatFit(ch - sbh) < rows;
    }
    int width = cw - (needV ? sbw : 0);
    int height = ch - (needH ? sbh : 0);

    // The rows that cannot be shown at once: 30 rows with 10 fitting gives positions 0..20.
    m_vMax = needV ? std::max(0, rows - RowsThatFit(height)) : 0;
    // Sideways: the last columns that fit beside the frozen ones.
    long long frozenWidth = 0;
    for (int col = 0; col <= m_frozen && col < GetColumnCount(); ++col) frozenWidth += m_widths[static_cast<size_t>(col)];
    int scrolling = GetColumnCount() - (m_frozen + 1);
    long long room = width - frozenWidth, used = 0;
    int fit = 0;
    // Counts from the right how many scrolling columns fit beside the frozen ones; the range ends
    // where those are all in view.
    for (int col = GetColumnCount() - 1; col > m_frozen; --col) {
        used += m_widths[static_cast<size_t>(col)];
        if (used > room) break;
        ++fit;
    }
    // At least one column is taken as fitting: 10 scrolling columns with 4 fitting give positions
    // 0..6.
    m_hMax = needH ? std::max(0, scrolling - std::max(fit, 1)) : 0;

    DWORD add = (needV ? WS_VSCROLL : 0) | (needH ? WS_HSCROLL : 0);
    DWORD remove = (needV ? 0 : WS_VSCROLL) | (needH ? 0 : WS_HSCROLL);
    // Style and frame change only when the bars needed differ from those shown.
    bool frameChanged = (style & (WS_VSCROLL | WS_HSCROLL)) != add;
    if (frameChanged) ModifyStyle(remove, add, SWP_FRAMECHANGED);
    if (needV) {
        SetScrollRange(SB_VERT, 0, m_vMax, FALSE);
        SetScrollPos(SB_VERT, std::min(m_topRow, m_vMax), TRUE);
    }
    if (needH) {
        SetScrollRange(SB_HORZ, 0, m_hMax, FALSE);
        // The sideways position counts scrolling columns past the frozen ones, not pixels.
        SetScrollPos(SB_HORZ, std::min(m_firstScroll - m_frozen - 1, m_hMax), TRUE);
    }
    // The client size is read again, since bars may have been added or removed.
    GetClientRect(&c);
    if (m_header.GetSafeHwnd()) m_header.MoveWindow(0, 0, c.Width(), m_metrics.rowHeight);
    if (frameChanged) {
        m_lastSize = CSize(c.Width(), c.Height());
        Invalidate(FALSE);
    }
    // Cleared before clamping, so a best fit started by SetFirstScroll can lay the bars out again.
    m_inLayout = false;
    // A position beyond its new range goes to the range's end.
    if (m_topRow > m_vMax) SetTopRow(m_vMax);
    if (m_firstScroll - m_frozen - 1 > m_hMax) SetFirstScroll(m_hMax + m_frozen + 1);
}

void CKVGrid::SetTopRow(int row) {
    // Clamped to the vertical range, so scrolling past either end stops there.
    row = std::clamp(row, 0, m_vMax);
    if (row == m_topRow) return;
    m_topRow = row;
    if (GetStyle() & WS_VSCROLL) SetScrollPos(SB_VERT, row, TRUE);
    // Keep an open edit box on its cell, or end the edit when it left the view.
    if (m_editOpen) {
        // Only an edit cell holds the box; if it left the view the edit ends and the owner hears
        // ScrolledOut.
        auto* cell = dynamic_cast<CGridEditCell*>(GetCell(m_active.x, m_active.y));
        CRect r = GetCellRect(m_active.x, m_active.y);
        if (cell && !r.IsRectEmpty()) {
            cell->SetRect(r);
            m_edit.MoveWindow(&r);
        } else {
            FinishEdit(EditEnd::ScrolledOut);
        }
    }
    CRect c;
    GetClientRect(&c);
    // Every row moves, so all below the header repaints; the header does not scroll vertically.
    CRect below(0, m_metrics.rowHeight, c.right, c.bottom);
    InvalidateRect(&below, FALSE);
}

void CKVGrid::SetFirstScroll(int column) {
    // Clamped between the first column after the frozen ones and the last start the range allows.
    column = std::clamp(column, m_frozen + 1, m_hMax + m_frozen + 1);
    if (column == m_firstScroll) return;
    // The old visible span is taken before the move, so only newly shown columns are fitted.
    int oldFirst = m_firstScroll, oldLast = LastVisibleColumn();
    m_firstScroll = column;
    if (GetStyle() & WS_HSCROLL) SetScrollPos(SB_HORZ, column - m_frozen - 1, TRUE);
    // Header items follow the visible columns, so they are rebuilt on each sideways move.
    RebuildHeader();
    if (m_bestFit) {
        // The columns that came into view fit their texts.
        int last = LastVisibleColumn();
        for (int c = column; c <= last; ++c)
            if (c < oldFirst || c > oldLast) FitColumn(c);
    }
    // An edit in a scrolling column that left the view ends; frozen columns never leave it.
    if (m_editOpen && m_active.x > m_frozen && ColumnLeft(m_active.x) < 0) FinishEdit(EditEnd::ScrolledOut);
    Invalidate(FALSE);
}

void CKVGrid::ScrollToRow(int row) { SetTopRow(row); }
void CKVGrid::ScrollToColumn(int column) { SetFirstScroll(column); }

void CKVGrid::OnVScroll(UINT code, UINT pos, CScrollBar*) {
    int to = m_topRow;
    switch (code) {
    // Every line, page or end request moves a single row; SetTopRow clamps it.
    case SB_LINEUP:
    case SB_PAGEUP:
    case SB_TOP: to -= 1; break;
    case SB_LINEDOWN:
    case SB_PAGEDOWN:
    case SB_BOTTOM: to += 1; break;
    case SB_THUMBPOSITION:
    // The thumb position is taken as 16 bits and read signed.
    case SB_THUMBTRACK: to = static_cast<int>(static_cast<short>(pos)); break;
    default: return;
    }
    SetTopRow(to);
}

void CKVGrid::OnHScroll(UINT code, UINT pos, CScrollBar*) {
    int to = m_firstScroll;
    switch (code) {
    case SB_LINEUP:
    case SB_PAGEUP:
    case SB_TOP: to -= 1; break;
    case SB_LINEDOWN:
    case SB_PAGEDOWN:
    case SB_BOTTOM: to += 1; break;
    case SB_THUMBPOSITION:
    // The bar counts scrolling columns, so the frozen count is added back to get a column.
    case SB_THUMBTRACK: to = static_cast<int>(static_cast<short>(pos)) + m_frozen + 1; break;
    default: return;
    }
    SetFirstScroll(to);
}

void CKVGrid::HandleArrowKey(UINT key) {
    switch (key) {
    case VK_UP: SetTopRow(m_topRow - 1); break;
    case VK_DOWN: SetTopRow(m_topRow + 1); break;
    case VK_LEFT:
        // While an edit is open, left and right do not scroll the grid.
        if (!m_editOpen) SetFirstScroll(m_firstScroll - 1);
        break;
    case VK_RIGHT:
        if (!m_editOpen) SetFirstScroll(m_firstScroll + 1);
        break;
    default: break;
    }
}

void CKVGrid::OnKeyDown(UINT ch, UINT repeat, UINT flags) {
    // Arrow keys scroll the view and never move the active cell.
    if (ch == VK_UP || ch == VK_DOWN || ch == VK_LEFT || ch == VK_RIGHT) {
        HandleArrowKey(ch);
        return;
    }
    CView::OnKeyDown(ch, repeat, flags);
}

// ---------------------------------------------------------------------------
// header

int CKVGrid::HeaderItemToColumn(int item) const {
    if (item < 0) return -1;
    // Frozen columns map to themselves, later items skip the columns scrolled off: m_frozen 0,
    // m_firstScroll 4, item 1 is column 4.
    int column = item <= m_frozen ? item : item + (m_firstScroll - m_frozen - 1);
    return column < GetColumnCount() ? column : -1;
}

int CKVGrid::ColumnToHeaderItem(int column) const {
    if (column < 0 || column >= GetColumnCount()) return -1;
    if (column <= m_frozen) return column;
    // A column scrolled off the left has no header item.
    if (column < m_firstScroll) return -1;
    return column - (m_firstScroll - m_frozen - 1);
}

void CKVGrid::RebuildHeader() {
    if (!m_header.GetSafeHwnd()) return;
    // The guard silences the change notifications that deleting and inserting items send.
    m_titleGuard = true;
    while (m_header.GetItemCount() > 0) m_header.DeleteItem(m_header.GetItemCount() - 1);
    int item = 0;
    auto add = [&](int c) {
        HDITEM hdi{};
        hdi.mask = HDI_TEXT | HDI_WIDTH | HDI_FORMAT;
        hdi.pszText = const_cast<LPTSTR>(m_titles[static_cast<size_t>(c)].GetString());
        hdi.cxy = m_widths[static_cast<size_t>(c)];
        hdi.fmt = HDF_CENTER | HDF_STRING;
        m_header.InsertItem(item++, &hdi);
    };
    for (int c = 0; c <= m_frozen && c < GetColumnCount(); ++c) add(c);
    // Every column from m_firstScroll gets an item, including those past the right edge.
    for (int c = m_firstScroll; c < GetColumnCount(); ++c) add(c);
    m_titleGuard = false;
}

int CKVGrid::OnHeaderItemChanged(NMHEADER* nm) {
    // Changes the grid makes itself (under the guard) and items with no column are ignored; only
    // the user's drags go on.
    if (!nm || m_titleGuard) return 0;
    int column = HeaderItemToColumn(nm->iItem);
    if (column < 0) return 0;
    int width = -1;
    // The width comes from the notification when it carries one, else from the header.
    if (nm->pitem && (nm->pitem->mask & HDI_WIDTH)) {
        width = nm->pitem->cxy;
    } else {
        HDITEM hdi{};
        hdi.mask = HDI_WIDTH;
        if (m_header.GetItem(nm->iItem, &hdi)) width = hdi.cxy;
    }
    if (width < 0) return 0;
    if (width > kvgrid::kMaxColumnWidth) {
        // Dragged past the widest column: the divider stops there.
        width = kvgrid::kMaxColumnWidth;
        m_titleGuard = true;
        HDITEM hdi{};
        hdi.mask = HDI_WIDTH;
        hdi.cxy = width;
        m_header.SetItem(nm->iItem, &hdi);
        m_titleGuard = false;
    }
    if (width == m_widths[static_cast<size_t>(column)]) return 0;
    // m_trackChanged makes the end of this drag tell the parent; m_widthDragged records that a
    // width was dragged.
    m_widthDragged = true;
    m_trackChanged = true;
    // Old extent first, then the new one after the width is stored.
    InvalidateFromColumn(column);
    m_widths[static_cast<size_t>(column)] = width;
    InvalidateFromColumn(column);
    LayoutScrollBars();
    // An open box follows its cell.
    if (m_editOpen) {
        CRect r = GetCellRect(m_active.x, m_active.y);
        if (auto* cell = dynamic_cast<CGridEditCell*>(GetCell(m_active.x, m_active.y)); cell && !r.IsRectEmpty()) {
            cell->SetRect(r);
            m_edit.MoveWindow(&r);
        }
    }
    return 1;
}

int CKVGrid::OnHeaderItemClick(NMHEADER*) { return 0; }

BOOL CKVGrid::OnNotify(WPARAM wp, LPARAM lp, LRESULT* result) {
    auto* hdr = reinterpret_cast<NMHDR*>(lp);
    if (!hdr) return FALSE;
    if (hdr->hwndFrom == m_header.GetSafeHwnd()) {
        auto* nm = reinterpret_cast<NMHEADER*>(lp);
        switch (hdr->code) {
        case HDN_BEGINTRACK:
            // Starting a drag ends any open edit as a tap and starts tracking whether this drag
            // changes a width.
            FinishEdit(EditEnd::Tap);
            m_trackChanged = false;
            break;
        case HDN_ENDTRACK:
            if (m_trackChanged) {
                m_trackChanged = false;
                if (CWnd* parent = GetParent()) {
                    // The parent hears GN_WIDTHDRAGGED from the grid only if the drag changed a
                    // width, once per drag.
                    NMHDR changed{GetSafeHwnd(), static_cast<UINT_PTR>(GetDlgCtrlID()), GN_WIDTHDRAGGED};
                    parent->SendMessage(WM_NOTIFY, changed.idFrom, reinterpret_cast<LPARAM>(&changed));
                }
            }
            break;
        case HDN_ITEMCHANGED:
            OnHeaderItemChanged(nm);
            // Item changes are always reported as handled.
            if (result) *result = 0;
            return TRUE;
        case HDN_ITEMCLICK:
            FinishEdit(EditEnd::Tap);
            // A non-zero answer from OnHeaderItemClick handles the click; otherwise the view's own
            // handling gets it.
            if (OnHeaderItemClick(nm)) {
                if (result) *result = 0;
                return TRUE;
            }
            break;
        default: break;
        }
    }
    if (hdr->code == GN_CONTEXTMENU && hdr->hwndFrom == m_edit.GetSafeHwnd()) {
        // A hold on the open box is a hold on its cell.
        auto* info = reinterpret_cast<NMRGINFO*>(lp);
        // If OnTapAndHold takes the hold it is answered here.
        if (OnTapAndHold(CPoint(info->ptAction))) {
            if (result) *result = 1;
            return TRUE;
        }
        // Hand it on to the parent as the grid's own gesture.
        if (CWnd* parent = GetParent()) {
            NMRGINFO fwd = *info;
            fwd.hdr.hwndFrom = GetSafeHwnd();
            fwd.hdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID());
            parent->SendMessage(WM_NOTIFY, fwd.hdr.idFrom, reinterpret_cast<LPARAM>(&fwd));
        }
        // The hold on the box is consumed whether or not the grid or its parent took it.
        return TRUE;
    }
    return CView::OnNotify(wp, lp, result);
}

BOOL CKVGrid::OnChildNotify(UINT msg, WPARAM wp, LPARAM lp, LRESULT* result) {
    if (msg == WM_NOTIFY) {
        auto* hdr = reinterpret_cast<NMHDR*>(lp);
        if (hdr && hdr->code == GN_CONTEXTMENU) {
            auto* info = reinterpret_cast<NMRGINFO*>(lp);
            if (OnTapAndHold(CPoint(info->ptAction))) {
                if (result) *result = 1;
                return TRUE;
            }
            return FALSE;  // the parent may answer it
        }
    }
    return CView::OnChildNotify(msg, wp, lp, result);
}

// ---------------------------------------------------------------------------
// taps and the in-place edit

void CKVGrid::OnLButtonDown(UINT flags, CPoint pt) {
    int column = -1, row = -1;
    // The hit is found before FinishEdit; the cell is looked up again after, since the owner
    // hearing of the end may change the grid.
    bool hit = CellFromPoint(pt, column, row);
    // A tap anywhere but in the box ends an open edit; its owner hears of it.
    FinishEdit(EditEnd::Tap);
    if (hit && GetCell(column, row)) {
        SetActiveCell(column, row);
    } else if (GetSafeHwnd() && GetFocus() != this) {
        // A tap on no cell still takes the focus, so keys reach the grid.
        SetFocus();
    }
    // Not the view's own handling: the grid is a control inside a page and
    // must not become the frame's active view. The layer recognises
    // tap-and-hold on its own.
    CWnd::OnLButtonDown(flags, pt);
}

void CKVGrid::OnLButtonDblClk(UINT flags, CPoint pt) {
    // A second quick tap is a tap as far as the cells go.
    OnLButtonDown(flags, pt);
}

bool CKVGrid::SetActiveCell(int column, int row) {
    CGridTextCell* cell = GetCell(column, row);
    if (!cell) return false;
    // Into view first, so an edit box opens over a visible cell.
    if (row < m_topRow) SetTopRow(row);
    else {
        CRect c;
        GetClientRect(&c);
        int fit = std::max(1, RowsThatFit(c.Height()));
        // A row below the view becomes the last fitting row: 10 fitting, top 0, row 12 makes the
        // top 3.
        if (row >= m_topRow + fit) SetTopRow(row - fit + 1);
    }
    // A column hidden left or right of the view becomes the first scrolling column.
    if (column > m_frozen && column < m_firstScroll) SetFirstScroll(column);
    else if (column > m_frozen && column > LastVisibleColumn()) SetFirstScroll(column);
    // Fetched again, since scrolling may end an edit and let the owner change the grid.
    cell = GetCell(column, row);
    if (!cell) return false;

    if (m_active != CPoint(column, row)) {
        // Moving to another cell ends the open edit as a tap, and the previous cell loses its
        // frame.
        if (m_editOpen) FinishEdit(EditEnd::Tap);
        cell = GetCell(column, row);
        if (!cell) return false;
        if (CGridTextCell* prev = GetCell(m_active.x, m_active.y)) {
            prev->SetActive(0);
            InvalidateDirty(m_active.x, m_active.y, m_active.x, m_active.y);
        }
    } else if (m_editOpen) {
        return true;  // already open here
    }
    m_active = CPoint(column, row);
    if (auto* edit = dynamic_cast<CGridEditCell*>(cell)) {
        // The rectangle is set before activating, since the cell's SetActive moves the box onto
        // it.
        edit->SetRect(GetCellRect(column, row));
        m_editOpen = true;
        edit->SetActive(1);
    } else {
        // A text cell takes no keys of its own, so the grid holds the focus.
        if (GetSafeHwnd() && GetFocus() != this) SetFocus();
        cell->SetActive(1);
    }
    InvalidateDirty(column, row, column, row);
    return true;
}

void CKVGrid::EndEdit() { FinishEdit(EditEnd::Enter); }

void CKVGrid::CancelEdit() { FinishEdit(EditEnd::Escape); }

void CKVGrid::FinishEdit(EditEnd how) {
    // Does nothing with no edit open or while an end is running; the box losing focus during this
    // call comes back here and stops.
    if (!m_editOpen || m_ending) return;
    CPoint at = m_active;
    CGridTextCell* cell = GetCell(at.x, at.y);
    m_ending = true;
    // Whether the box had the focus is taken before hiding, since hiding moves it.
    bool hadFocus = m_edit.GetSafeHwnd() && GetFocus() == &m_edit;
    if (cell) {
        // Escape puts the cell's own text back in the box, so deactivating reads back the old text
        // unchanged.
        if (how == EditEnd::Escape) m_edit.SetWindowText(cell->GetText());
        cell->SetActive(0);
    } else if (m_edit.GetSafeHwnd()) {
        m_edit.ShowWindow(SW_HIDE);
    }
    m_editOpen = false;
    m_active = CPoint(-1, -1);
    // Keys go on reaching the grid after Enter or Escape.
    if (hadFocus && how != EditEnd::FocusLost && GetSafeHwnd()) SetFocus();
    // m_ending drops only after the focus has moved, so the kill-focus that follows is ignored.
    m_ending = false;
    if (!cell) return;
    InvalidateDirty(at.x, at.y, at.x, at.y);
    // The owner hears last, once the grid is settled, with the cell's final text and how the edit
    // ended.
    OnEditEnd(at.x, at.y, cell->GetText(), how);
}
