/*
 * Shows a chain of monthly futures contracts for one root, one contract per grid row, with per-row
 * price columns and header totals of volume and open interest. A root typed into the symbol box,
 * or a restart, asks the security store for the current month's contract. Each reply adds a row,
 * sets up field watches in the real-time store and names the next month in m_next. Drain and
 * OnPoll then request that next month, so the chain grows one contract at a time. Column choice,
 * widths, best fit and the root live in a per-page settings file, which a guard object rewrites
 * only when the page owns its contents.
 */
#include "pages/KvPDAFuturesPage.h"

#include "pages/ChainCommon.h"
#include "pages/PageHost.h"
#include "pages/PageListenerAdapter.h"
#include "pages/SelectFieldDlg.h"
#include "pages/SettingsText.h"
#include "platform/Files.h"
#include "platform/TextHelpers.h"
#include "platform/ui/Menu.h"
#include "platform/ui/ScreenScale.h"
#include "store/FieldWatcher.h"
#include "store/RealTimeStore.h"
#include "store/Security.h"
#include "store/SecurityStore.h"

#include <new>

// Each entry has a field code, an English title and a Traditional Chinese title; m_columns holds
// indexes into this table. Every code here is an "L" code, so WatchColumn takes its field branch
// for each of them.
const FuturesColumn kFuturesColumns[kFuturesColumnCount] = {
    {L"L175", L"Name", L"名稱"},   {L"L140", L"Change", L"升跌"}, {L"L133", L"Last", L"成交價"},
    {L"L129", L"Bid", L"買入"},    {L"L151", L"B.Vol", L"買入量"}, {L"L130", L"Ask", L"賣出"},
    {L"L152", L"A.Vol", L"賣出量"}, {L"L147", L"Vol", L"成交量"},  {L"L154", L"Open", L"開市"},
    {L"L144", L"High", L"最高"},   {L"L145", L"Low", L"最低"},    {L"L160", L"Settle", L"結算價"},
    {L"L155", L"O.Int", L"未平倉"},
};

// Titles come from the shared column-table helper for the given language.
std::vector<CString> FuturesColumnTitles(int language) { return ColumnTableTitles(kFuturesColumns, language); }

namespace {

// Row tag that RequestContract reads as the start of a new chain rather than as a row number.
constexpr int kNewChain = 10000;
// Column tags for watchers whose values feed the header and totals instead of a grid cell;
// OnFieldUpdate switches on them before falling back to a cell update.
constexpr int kTagName = 1000, kTagVolume = 1001, kTagOpenInterest = 1002, kTagChange = 1003;
constexpr int kMaxMisses = 7;  // missing months in a row that are skipped
// The grid starts with this many empty rows; OnSymbolReply adds rows only once the contracts
// outnumber them.
constexpr int kInitialRows = 20;
constexpr COLORREF kWhite = 16777215, kDarkGrey = 2631720, kGrey = 6579300;
constexpr COLORREF kGreen = 65280, kRed = 255;
// Command id of the Best Fit popup item; OnCommand catches it before the base grid sees it.
constexpr UINT kCmdBestFit = 3001;

// These helpers return null when there is no host, and callers treat a null store as being
// offline.
CSecurityStore* Securities() { return PageHost::Get() ? PageHost::Get()->GetSecurityStore() : nullptr; }
CRealTimeStore* RealTime() { return PageHost::Get() ? PageHost::Get()->GetRealTimeStore() : nullptr; }
void Status(const CString& text) {
    if (PageHost::Get()) PageHost::Get()->SetStatusText(text);
}

// Field number of an "L" code; 0 for anything else.
int FieldOfCode(const wchar_t* code) { return code[0] == L'L' ? WideToInt(code + 1) : 0; }

}  // namespace

// ---------------------------------------------------------------------------
// symbol box

void CFuturesEdit::OnEntered(const CString& text) {
    // Forwards Enter in the box to the page, which starts a new chain.
    if (m_page) m_page->OnRootEntered(text);
}

// ---------------------------------------------------------------------------
// grid

int CFuturesList::OnHeaderItemClick(NMHEADER*) {
    // Any header click opens the column chooser, whichever column was clicked.
    if (m_page) m_page->EditColumns();
    return 1;
}

// An open cell edit is ended before the popup opens. The item's check mark mirrors the page's
// best-fit flag, and choosing it comes back through OnCommand.
BOOL CFuturesList::OnTapAndHold(CPoint screenPt) {
    if (IsEditing()) EndEdit();
    CMenu menu;
    menu.CreatePopupMenu();
    UINT flags = MF_STRING | (m_page && m_page->GetBestFitFlag() ? MF_CHECKED : 0);
    menu.AppendMenu(flags, kCmdBestFit, ByLang(HostLanguage(), L"Best Fit", L"最佳化"));
    menu.TrackPopupMenu(TPM_LEFTALIGN, screenPt.x, screenPt.y, this);
    return TRUE;
}

BOOL CFuturesList::OnCommand(WPARAM wp, LPARAM lp) {
    if (LOWORD(wp) == kCmdBestFit) {
        if (m_page) m_page->ToggleBestFit();
        return TRUE;
    }
    return CKVGrid::OnCommand(wp, lp);
}

// The base grid handles the double click first, and then the page opens a chart for the row's
// contract.
void CFuturesList::OnLButtonDblClk(UINT flags, CPoint pt) {
    CKVGrid::OnLButtonDblClk(flags, pt);
    if (m_page) m_page->OnRowDoubleTap(pt);
}

// ---------------------------------------------------------------------------
// page

CKvPDAFuturesPage::CKvPDAFuturesPage() : m_adapter(std::make_unique<CPageListenerAdapter>(this)) {}

// Settings are saved only when LoadSettings has set a page name. The data is then stopped, so no
// watcher outlives the page, and the grid is destroyed last.
CKvPDAFuturesPage::~CKvPDAFuturesPage() {
    if (!m_pageName.IsEmpty()) SaveFuturesSettings();
    m_bVisible = 0;
    StopData();
    m_grid.reset();
}

// Returns an empty path when SafeDataPath refuses the name, and every caller treats an empty path
// as meaning there is no file.
CString CKvPDAFuturesPage::GetFilePath() const {
    CString path;
    if (!SafeDataPath(m_pageName + L".fut", path)) return CString();
    return path;
}

int CKvPDAFuturesPage::OnCreate(LPCREATESTRUCT cs) {
    if (CKvPDAPage::OnCreate(cs) == -1) return -1;
    m_edit.Create(WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL, ScaleRect(0, 0, 40, 20), this, 1);
    // The page file keeps the root to this length.
    m_edit.LimitText(kChainSymbolChars);
    m_edit.SetPage(this);
    // Focus goes to the symbol box so the root can be typed at once.
    m_edit.SetFocus();
    return 0;
}

void CKvPDAFuturesPage::OnSize(UINT type, int cx, int cy) {
    CKvPDAPage::OnSize(type, cx, cy);
    // The grid sits under the 30-unit header band that OnDraw paints.
    PlaceGridBelowHeader(m_grid.get(), 30, cx, cy);
}

void CKvPDAFuturesPage::OnDraw(CDC* dc) {
    CRect client;
    GetClientRect(&client);
    // The header band is painted black and its labels are drawn over it. The contract name is
    // converted for language 2 before drawing.
    dc->FillSolidRect(0, 0, client.Width(), ScaleY(30), RGB(0, 0, 0));
    int language = HostLanguage();
    if (!m_contractName.IsEmpty())
        DrawLabel(dc, RECT{50, 0, 140, 30}, language == 2 ? ConvertBig5ToGb(m_contractName) : m_contractName, 18, 6,
                  kRed, DT_LEFT, true);
    DrawLabel(dc, RECT{140, 0, 195, 15}, ByLang(language, L"Total Vol", L"總成交量"), 13, 5, kGreen, DT_LEFT, false);
    DrawLabel(dc, RECT{140, 15, 195, 30}, ByLang(language, L"Total OI", L"總未平倉"), 13, 5, kGreen, DT_LEFT, false);
    DrawLabel(dc, RECT{195, 0, 240, 15}, m_totalVolume, 13, 5, kWhite, DT_RIGHT, false);
    DrawLabel(dc, RECT{195, 15, 240, 30}, m_totalOI, 13, 5, kWhite, DT_RIGHT, false);
}

// Takes unscaled layout coordinates, the same ones OnDraw uses. It does nothing before the window
// exists and invalidates without erasing.
void CKvPDAFuturesPage::Repaint(int left, int top, int right, int bottom) {
    if (!GetSafeHwnd()) return;
    CRect r = ScaleRect(left, top, right, bottom);
    InvalidateRect(&r, FALSE);
}

// ---- settings ----

int CKvPDAFuturesPage::LoadSettings(CString name) {
    m_pageName = name;
    m_columns.clear();
    m_loadedWidths.clear();
    CString path = GetFilePath();
    // A file that cannot be read whole is not read at all: the page starts
    // as a new one and the file stays as it is.
    if (!path.IsEmpty() && m_file.Check(path) && FileExists(path)) {
        // -1 when ColNumber is missing; ReadColumnLines gets this count.
        int count = GetIniInt(L"General", L"ColNumber", -1, path);
        wchar_t colour[64] = {0};
        // A missing or empty BkColor leaves the colour at 0xFFFFFFFF.
        m_bkColor = GetIniString(L"General", L"BkColor", colour, 64, path) > 0 ? ReadColour32(colour) : 0xFFFFFFFFu;
        m_bestFit = GetIniInt(L"General", L"IsBestFit", 1, path) ? 1 : 0;
        // The buffer holds one character more than the box allows, so a stored symbol is cut to
        // the box's limit.
        wchar_t buffer[kChainSymbolChars + 1] = {0};
        if (GetIniString(L"General", L"Symbol", buffer, kChainSymbolChars + 1, path)) {
            m_root = buffer;
            if (m_edit.GetSafeHwnd()) m_edit.SetWindowText(m_root);
        }
        // What the page could not keep makes the file one to copy before a rewrite.
        if (!ReadColumnLines(path, L"FutField", count, kFuturesColumnCount, m_columns, m_loadedWidths) ||
            !SettingTextKept(path, L"General", L"Symbol", kChainSymbolChars))
            m_file.Lost();
    }
    // When no columns were read, a default set of ten table indexes is used and any loaded widths
    // are dropped, since they belonged to no known columns. Best fit is forced on only when there
    // is no file; an existing file keeps its IsBestFit.
    if (m_columns.empty()) {
        m_columns = {0, 2, 1, 3, 5, 9, 10, 8, 7, 12};
        m_loadedWidths.clear();
        if (path.IsEmpty() || !FileExists(path)) m_bestFit = 1;
    }
    CreateGrid();
    // Stored widths apply only with best fit off, and a negative width leaves its column at the
    // grid's default.
    if (m_grid && !m_bestFit) {
        for (size_t i = 0; i < m_loadedWidths.size() && i < m_columns.size(); ++i)
            if (m_loadedWidths[i] >= 0) m_grid->SetColumnWidth(static_cast<int>(i), m_loadedWidths[i]);
    }
    // The file is the page's own only when its bytes are this, widths as
    // read included: anything else would go with the next rewrite.
    m_file.Loaded(LoadedStateText());
    // The file counts as changed once a width is dragged or the page state no longer matches what
    // was loaded.
    m_file.WatchChanges([this] { return (m_grid && m_grid->WidthDragged()) || m_file.DiffersFromLoaded(LoadedStateText()); });
    return 1;
}

CString CKvPDAFuturesPage::LoadedStateText() const {
    // Columns with no stored width are given ScaleX(50) here.
    return SettingsFileText([this](int i) { return ReadColumnWidth(m_loadedWidths, i, ScaleX(50)); });
}

void CKvPDAFuturesPage::NoteWidthDrag() {
    if (m_grid && m_grid->WidthDragged()) m_file.Changed();
}

BOOL CKvPDAFuturesPage::SaveFuturesSettings() {
    CString path = GetFilePath();
    if (path.IsEmpty()) return FALSE;
    // Widths follow the data while best fit is on: a width counts as the
    // user's change when dragged, the rest by the state.
    NoteWidthDrag();
    if (!m_file.MayRewrite(path, LoadedStateText())) return FALSE;
    // Without a grid the widths read stay as they were.
    return m_file.Write(path, SettingsFileText([this](int i) {
               return m_grid ? m_grid->GetColumnWidth(i) : ReadColumnWidth(m_loadedWidths, i, ScaleX(50));
           }))
               ? TRUE
               : FALSE;
}

CString CKvPDAFuturesPage::SettingsFileText(const std::function<int(int)>& widthOf) const {
    CString text, line;
    text += L"[General]\n";
    // For the default columns this writes "ColNumber=10", and the FutField lines follow the four
    // General keys.
    line.Format(L"%s=%d\n", L"ColNumber", static_cast<int>(m_columns.size()));
    text += line;
    line.Format(L"%s=%lu\n", L"BkColor", static_cast<unsigned long>(m_bkColor));
    text += line;
    line.Format(L"%s=%s\n", L"Symbol", m_root.GetString());
    text += line;
    line.Format(L"%s=%lu\n", L"IsBestFit", static_cast<unsigned long>(m_bestFit));
    text += line;
    text += ColumnLinesText(L"FutField", m_columns, widthOf);
    return text;
}

void CKvPDAFuturesPage::SetSymbol(CString symbol) {
    // Only stores and shows the root; no chain starts until StartData or Enter.
    m_root = symbol.Left(kChainSymbolChars);
    if (m_edit.GetSafeHwnd()) m_edit.SetWindowText(m_root);
}

// ---- grid ----

void CKvPDAFuturesPage::CreateGrid() {
    // With no columns the current grid is kept as it is.
    if (m_columns.empty()) return;
    // The old grid is destroyed before the window check, so a page without a window ends up with
    // no grid. A failed Create below also leaves m_grid null.
    m_grid.reset();
    if (!GetSafeHwnd()) return;
    auto grid = std::make_unique<CFuturesList>(HostGridSize(), this);
    CRect r = GridRectBelowHeader(this, 30);
    if (!grid->Create(nullptr, L"Futures", WS_CHILD | WS_VISIBLE, r, this, 2, nullptr, 0)) return;
    int n = static_cast<int>(m_columns.size());
    std::vector<int> kinds(static_cast<size_t>(n), kGridCellText);
    // The first column holds the arrow cells that OnFieldUpdate sets from the change field.
    kinds[0] = kGridCellArrowText;
    grid->InsertColumns(0, n, kWhite, kGrey, kinds);
    grid->InsertRows(0, kInitialRows, kWhite, kGrey, kinds);
    SetColumnTitles(*grid, kFuturesColumns, m_columns, HostLanguage());
    // Rows 0, 2, …, 18, the even ones of the 20 initial rows, get dark grey, while the odd rows
    // keep the grey set by InsertRows.
    for (int row = 0; row <= 18; row += 2) grid->SetCellBackColor(0, row, n - 1, row, kDarkGrey);
    grid->SetOddRowColor(kGrey);
    grid->SetEvenRowColor(kDarkGrey);
    m_grid = std::move(grid);
    m_grid->SetBestFit(m_bestFit);
}

void CKvPDAFuturesPage::ClearCells() {
    if (!m_grid) return;
    int cols = m_grid->GetColumnCount(), rows = m_grid->GetRowCount();
    if (cols <= 0 || rows <= 0) return;
    // Texts and arrows are blanked, but the rows themselves stay.
    m_grid->SetCellText(0, 0, cols - 1, rows - 1, CString());
    m_grid->SetCellArrow(0, 0, cols - 1, rows - 1, kGridArrowNone);
    m_grid->Invalidate(FALSE);
}

void CKvPDAFuturesPage::ToggleBestFit() {
    m_bestFit = m_bestFit ? 0 : 1;
    if (m_grid) m_grid->SetBestFit(m_bestFit);
}

void CKvPDAFuturesPage::EditColumns() {
    // m_dialogOpen is passed to the dialog, which keeps a second chooser from opening while one is
    // up.
    if (!IsAppConnected() || m_dialogOpen) return;
    CSelectFutField dlg(HostLanguage(), this);
    std::vector<int> chosen;
    if (!dlg.ChooseColumns(m_columns, chosen, m_dialogOpen)) return;
    // Watches are dropped before the grid they write to is replaced. Widths are taken by column
    // index while the old columns still exist.
    StopData();
    const std::map<int, int> widths = ColumnWidthsByIndex(m_grid.get(), m_columns);
    m_columns = std::move(chosen);
    NoteWidthDrag();  // before the grid goes
    CreateGrid();
    // Columns that stay keep their widths (with best fit on, the widths
    // follow the texts instead).
    if (!m_bestFit) RestoreColumnWidths(m_grid.get(), m_columns, widths);
    StartData();
    SaveFuturesSettings();
}

void CKvPDAFuturesPage::OnRowDoubleTap(CPoint pt) {
    if (!m_grid) return;
    int column = -1, row = -1;
    if (!m_grid->CellFromPoint(pt, column, row)) return;
    // Rows beyond the contracts, such as the blank initial rows, open nothing.
    if (row < 0 || row >= static_cast<int>(m_contracts.size())) return;
    CString code = m_contracts[static_cast<size_t>(row)];
    code.Trim(L" ");
    if (!code.IsEmpty() && PageHost::Get()) PageHost::Get()->OpenPage(PAGE_CHART, CString(), code);
}

// ---- the chain ----

void CKvPDAFuturesPage::OnRootEntered(const CString& typed) {
    // The box shows the root cut and uppercased, and selected so the next typing replaces it.
    // m_root keeps that text before the blanks are trimmed.
    CString root = typed.Left(kChainSymbolChars);
    root.MakeUpper();
    if (m_edit.GetSafeHwnd()) {
        m_edit.SetWindowText(root);
        m_edit.SetSel(0, -1);
    }
    m_root = root;
    root.Trim(L" ");
    root.MakeUpper();
    // An all-blank entry stores the blank root but leaves the running chain and its cells alone.
    if (root.IsEmpty()) return;
    if (m_edit.GetSafeHwnd()) m_edit.Invalidate();
    ClearCells();
    // The new-chain tag stops the old chain and saves the file, so the new root is written. Drain
    // then walks any contracts the store can answer at once.
    RequestContract(CurrentFuturesContract(root), kNewChain);
    Drain();
}

void CKvPDAFuturesPage::StartData() {
    // Unlike OnRootEntered, the cells are not cleared here; new replies overwrite them row by row.
    if (!IsAppConnected()) return;
    CString root = m_root;
    root.Trim(L" ");
    root.MakeUpper();
    if (root.IsEmpty()) return;
    if (m_edit.GetSafeHwnd()) m_edit.Invalidate();
    RequestContract(CurrentFuturesContract(root), kNewChain);
    Drain();
}

void CKvPDAFuturesPage::Drain() {
    // A record the store already holds is answered inside Subscribe, which
    // sets the next contract at once: ask for those in a loop.
    int guard = 0;
    // Each pass clears m_next and requests it with the current contract count as the row. A
    // synchronous reply refills m_next, while a later reply ends the loop and OnPoll carries on.
    // The guard caps one drain at 1000 requests.
    while (!m_next.IsEmpty() && Securities() && guard++ < 1000) {
        CString next = m_next;
        m_next.Empty();
        RequestContract(next, static_cast<int>(m_contracts.size()));
    }
}

void CKvPDAFuturesPage::OnPoll() {
    if (m_next.IsEmpty()) return;
    // Without a store (the connection went) the chain waits for a new start.
    if (!Securities()) {
        m_next.Empty();
        return;
    }
    Drain();
}

void CKvPDAFuturesPage::RequestContract(const CString& symbol, int rowTag) {
    // A new chain resets the miss count and drops any pending next contract before the first
    // request goes out.
    if (rowTag == kNewChain) {
        m_next.Empty();
        StopData();
        m_misses = 0;
        SaveFuturesSettings();
        // The Futures submenu shows each page's root: it changes now.
        if (PageHost* host = PageHost::Get()) host->RebuildPageMenus();
    }
    CString code = symbol;
    code.Trim(L" ");
    // Replies are matched against m_request, which holds at most 10 characters.
    m_request = code.Left(10);
    // Offline (Enter in the box, or a reply in the tick the connection
    // went) the root is kept and the chain starts with the next StartData.
    CSecurityStore* store = Securities();
    if (!store) return;
    store->Subscribe(m_request, new CFieldWatcher(m_adapter.get(), static_cast<unsigned>(rowTag), 0));
}

void CKvPDAFuturesPage::WatchField(const CString& symbol, int field, int row, int column) {
    CRealTimeStore* rt = RealTime();
    if (!rt) return;
    // Allocation failure is reported on the status line and that field is skipped, while the rest
    // of the row still gets its watches.
    CFieldWatcher* w = new (std::nothrow) CFieldWatcher(m_adapter.get(), static_cast<unsigned>(row), static_cast<unsigned>(column));
    if (!w) {
        Status(symbol + L" Not enough memory, please close some pages");
        return;
    }
    // Only fields below 256 are requested from the store; higher numbers are just watched.
    if (field < 256) rt->RequestField(symbol, field);
    m_watches.Watch(*rt, symbol, field, row, column, w);
}

void CKvPDAFuturesPage::WatchColumn(const CSecurity& record, int row, int position) {
    // position is a grid column, and the table index stored there picks the field. An index
    // outside the table gives that column no watch.
    int index = m_columns[static_cast<size_t>(position)];
    if (index < 0 || index >= kFuturesColumnCount) return;
    const wchar_t* code = kFuturesColumns[index].code;
    if (code[0] == L'L') {
        int field = FieldOfCode(code);
        // Field 133 falls back to 129 when the record does not offer code '3'.
        if (field == 133 && !record.OffersCode('3')) field = 129;
        WatchField(m_request, field, row, position);
    } else if (code[0] == L'+') {
        // Without the real-time store there is nothing to watch.
        if (CRealTimeStore* rt = RealTime())
            WatchField(RequestRecordItem(*rt, record.GetRecordBase() + WideToInt(code + 1)), 63, row, position);
    }
}

int CKvPDAFuturesPage::OnSymbolReply(int, int) {
    // The reply is always read for m_request, so the row and column arguments go unused.
    CSecurity* record = RequestedRecord(Securities(), m_request);
    if (!record) return 0;
    if (!record->IsAvailable()) {
        // An unavailable contract with reason 2 moves on to the next month and counts a miss. The
        // count runs 0 to 6, allowing seven missing months in a row, so an eighth one, or any
        // other reason, ends the chain with m_next empty.
        if (record->GetReason() == 2 && m_misses < kMaxMisses) {
            ++m_misses;
            m_next = NextFuturesContract(m_request);
        }
        return 0;
    }
    // The same contract twice (a repeated answer) keeps its one row.
    for (const CString& c : m_contracts)
        if (c == m_request) return 0;
    m_contracts.push_back(m_request);
    int row = static_cast<int>(m_contracts.size()) - 1;
    // Past the initial 20 rows, one row is added per contract. Row 20 is even and gets dark grey,
    // which keeps the alternation.
    if (m_grid && m_grid->GetRowCount() < static_cast<int>(m_contracts.size())) {
        int n = m_grid->GetColumnCount();
        m_grid->InsertRows(m_grid->GetRowCount(), 1, kWhite, row % 2 ? kGrey : kDarkGrey, nullptr);
        if (n > 0) m_grid->SetCellBackColor(0, row, n - 1, row, row % 2 ? kGrey : kDarkGrey);
    }
    // Only the first available contract of a chain has its name watched, on row 0.
    if (m_contractName.IsEmpty() && m_nameContract.IsEmpty()) {
        m_nameContract = m_request;
        WatchField(m_request, 142, 0, kTagName);
    }
    WatchField(m_request, 147, row, kTagVolume);
    WatchField(m_request, 155, row, kTagOpenInterest);
    WatchField(m_request, 140, row, kTagChange);
    for (size_t p = 0; p < m_columns.size(); ++p) WatchColumn(*record, row, static_cast<int>(p));
    // An available contract resets the miss run before the next month is asked for.
    m_misses = 0;
    m_next = NextFuturesContract(m_request);
    return 0;
}

void CKvPDAFuturesPage::FormatTotals() {
    unsigned long volume = 0, oi = 0;
    // Each row holds its latest value, so a repeated update replaces that row's share of the total
    // instead of adding to it.
    for (auto& [row, v] : m_volume) volume += v;
    for (auto& [row, v] : m_openInterest) oi += v;
    m_totalVolume.Format(L"%lu", volume);
    m_totalOI.Format(L"%lu", oi);
}

void CKvPDAFuturesPage::ColourAndSet(int row, int position, int field, const CString& value) {
    // Rows below zero are already rejected by OnFieldUpdate.
    if (!m_grid || position < 0 || position >= m_grid->GetColumnCount() || row >= m_grid->GetRowCount()) return;
    CGridTextCell* cell = m_grid->GetCell(position, row);
    if (!cell) return;
    // A new value is coloured against the old one, with commas removed first. Fields 151, 152 and
    // 155 compare as whole numbers and the rest as decimals. For example, "1,250" followed by
    // "1,300" turns green. Column 0 and a cell's first value are never coloured.
    if (position != 0 && !cell->GetText().IsEmpty()) {
        CString a = cell->GetText(), b = value;
        a.Remove(L',');
        b.Remove(L',');
        int cmp;
        if (field == 151 || field == 152 || field == 155) {
            long x = WideToLong(a), y = WideToLong(b);
            cmp = y > x ? 1 : y < x ? -1 : 0;
        } else {
            double x = ParseDecimal(a), y = ParseDecimal(b);
            cmp = y > x ? 1 : y < x ? -1 : 0;
        }
        m_grid->SetCellTextColor(position, row, position, row, cmp > 0 ? kGreen : cmp < 0 ? kRed : kWhite);
    }
    m_grid->SetCellText(position, row, position, row, value);
    m_grid->InvalidateCells(position, row, position, row);
}

int CKvPDAFuturesPage::OnFieldUpdate(int row, int column, CString, WORD field, int, CString value) {
    // Row checks use the contract count, so updates arriving for rows of a stopped chain are
    // dropped once m_contracts is cleared.
    if (row < 0 || row >= static_cast<int>(m_contracts.size())) return 0;
    switch (column) {
    case kTagName: {
        CString name = value;
        // Digits, dashes and spaces are stripped from both ends of the name, so only its inner
        // text remains.
        name.Trim(L"0123456789- ");
        m_contractName = name;
        Repaint(50, 0, 140, 30);
        return 1;
    }
    case kTagVolume:
        m_volume[row] = ParseCount(value);
        FormatTotals();
        Repaint(195, 0, 240, 15);
        return 1;
    case kTagOpenInterest:
        m_openInterest[row] = ParseCount(value);
        FormatTotals();
        Repaint(195, 15, 240, 30);
        return 1;
    case kTagChange: {
        int arrow = kGridArrowNone;
        int plus = value.Find(L'+');
        // "+" followed by a positive number gives an up arrow, and "+0" gives none. Without a "+",
        // a "-" anywhere gives a down arrow.
        if (plus >= 0)
            arrow = ParseDecimal(value.Mid(plus + 1)) > 0 ? kGridArrowUp : kGridArrowNone;
        else if (value.Find(L'-') >= 0)
            arrow = kGridArrowDown;
        if (m_grid && row < m_grid->GetRowCount()) {
            CGridTextCell* cell = m_grid->GetCell(0, row);
            // The column is refitted only when the arrow changes, since the arrow changes the
            // width the first column needs.
            if (cell && cell->GetArrow() != arrow) {
                m_grid->SetCellArrow(0, row, 0, row, arrow);
                m_grid->FitColumn(0);
                m_grid->InvalidateCells(0, row, 0, row);
            }
        }
        return 1;
    }
    default:
        ColourAndSet(row, column, field, value);
        return 1;
    }
}

void CKvPDAFuturesPage::StopData() {
    // Nothing of the old chain may go on: no pending next contract.
    m_next.Empty();
    // The stores are asked only while they exist; without them (the
    // connection is going) they take their watchers with them.
    if (CSecurityStore* store = Securities()) store->CancelListener(m_adapter.get());
    m_watches.UnwatchAll(RealTime(), m_adapter.get());
    // All chain state is cleared, but the grid cells keep their text; ReleaseData also blanks
    // them.
    m_nameContract.Empty();
    m_totalVolume.Empty();
    m_totalOI.Empty();
    m_contractName.Empty();
    m_volume.clear();
    m_openInterest.clear();
    m_contracts.clear();
}

void CKvPDAFuturesPage::ReleaseData() {
    StopData();
    ClearCells();
}

void CKvPDAFuturesPage::UpdateCommandBar() {
    bool online = IsAppConnected() != 0;
    // While visible and online the chain is stopped, then the titles are refreshed for the host
    // language and the chain is restarted from m_root.
    if (m_bVisible && online) StopData();
    if (m_grid) {
        SetColumnTitles(*m_grid, kFuturesColumns, m_columns, HostLanguage());
        m_grid->SetBestFit(m_bestFit);
    }
    if (m_bVisible) {
        if (online) StartData();
        if (GetSafeHwnd()) Invalidate();
    }
}
