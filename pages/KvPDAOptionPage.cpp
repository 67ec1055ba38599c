/*
 * Shows the series of one option class in a grid. RequestOption subscribes to the class symbol.
 * OnSymbolReply checks that the reply is an option class, then watches its name and one series
 * record per row. OnFieldUpdate keeps each record in m_series and cuts it into the chosen columns
 * at the class record's field positions. StopData drops every subscription and clears the grid and
 * the records, so each request starts empty, while LoadSettings and SaveOptionSettings read and
 * write the columns, widths and symbol through a guard that decides whether the file may be
 * rewritten.
 */
#include "pages/KvPDAOptionPage.h"

#include "pages/ChainCommon.h"
#include "pages/PageHost.h"
#include "pages/PageListenerAdapter.h"
#include "pages/SelectFieldDlg.h"
#include "pages/SettingsText.h"
#include "platform/Files.h"
#include "platform/TextHelpers.h"
#include "platform/ui/Gdi.h"
#include "platform/ui/ScreenScale.h"
#include "platform/ui/WindowDC.h"
#include "store/FieldWatcher.h"
#include "store/RealTimeStore.h"
#include "store/Security.h"
#include "store/SecurityStore.h"

// The order gives the column-table index that m_columns and the settings file use. CellText and
// DetailLines name entries 3, 4, 5 and 6 by position, so inserting or moving an entry changes what
// they mean.
const OptionColumn kOptionColumns[kOptionColumnCount] = {
    {L'S', L"Strike", L"行駛價"}, {L'Z', L"Change", L"升跌"},     {L'3', L"Last", L"成交價"},
    {L'1', L"Bid(Vol)", L"買入(量)"}, {L'!', L"B.Vol", L"買入量"}, {L'2', L"Ask(Vol)", L"賣出(量)"},
    {L'@', L"A.Vol", L"賣出量"},  {L'6', L"Vol", L"成交量"},      {L'O', L"Open", L"開市"},
    {L'4', L"High", L"最高"},     {L'5', L"Low", L"最低"},        {L'I', L"O.Int", L"未平倉"},
};

std::vector<CString> OptionColumnTitles(int language) { return ColumnTableTitles(kOptionColumns, language); }

namespace {

// Tags passed as the watcher's column. OnFieldUpdate uses them to tell a name value from a series
// record; they are not grid columns.
constexpr int kTagSeries = 1, kTagName = 2;
constexpr COLORREF kWhite = 16777215, kBlue = 16744448, kLightBlue = 16759413, kBlack = 0, kRed = 255;
// Rows the grid starts with. OnSymbolReply adds rows when a class has more series and never
// removes any.
constexpr int kInitialRows = 20;
constexpr int kColumnWidth = 60;

// Null when there is no host.
CSecurityStore* Securities() { return PageHost::Get() ? PageHost::Get()->GetSecurityStore() : nullptr; }
CRealTimeStore* RealTime() { return PageHost::Get() ? PageHost::Get()->GetRealTimeStore() : nullptr; }

// GetSeries returns this by reference for rows out of range, so the reference stays valid after
// the call.
const CString kEmpty;

// One field of a series record, cut at the class record's field positions.
CString CutOptionField(const CSecurity* s, wchar_t code, const CString& record) {
    // A record of a single space counts as no record.
    if (!s || record == L" ") return CString();
    int idx = s->IndexOfCode(static_cast<int>(code));
    const std::vector<int>& pos = s->GetCodeGroupNumbers();
    if (idx < 0 || idx >= static_cast<int>(pos.size())) return CString();
    int start = pos[static_cast<size_t>(idx)];
    // A field runs from its own position to the next field's position, and the last field runs to
    // the record's end. Example: positions {0, 5, 12} with idx 1 give start 5 and end 12, so
    // Mid(5, 7).
    int end = idx + 1 < static_cast<int>(pos.size()) ? pos[static_cast<size_t>(idx) + 1] : record.GetLength();
    // A field needs at least two characters inside the record. Anything shorter or out of range
    // yields an empty text.
    if (!(start >= 0 && start < end - 1 && end - 1 < record.GetLength())) return CString();
    CString t = record.Mid(start, end - start);
    t.Trim(L" ");
    // Brackets and slashes are removed, so CellText can add its own brackets around the volumes.
    t.Remove(L'(');
    t.Remove(L')');
    t.Remove(L'\\');
    t.Remove(L'/');
    return t;
}

// The text of a column (a column-table index) of a series record; the bid
// and ask columns carry their volume in brackets.
CString CellText(const CSecurity* s, int index, const CString& record) {
    // index is a kOptionColumns index (0..11), not a grid column.
    CString text = CutOptionField(s, kOptionColumns[index].code, record);
    // Entry 3 (Bid) gets the '!' field and entry 5 (Ask) gets the '@' field in brackets, e.g.
    // "12.5(30)". With both fields empty the text is "()".
    if (index == 3) text += L"(" + CutOptionField(s, L'!', record) + L")";
    if (index == 5) text += L"(" + CutOptionField(s, L'@', record) + L")";
    return text;
}

}  // namespace

// ---------------------------------------------------------------------------
// symbol box

void COptionEdit::OnEntered(const CString& text) {
    // Forwards Enter to the page and does nothing before SetPage.
    if (m_page) m_page->OnSymbolEntered(text);
}

// ---------------------------------------------------------------------------
// grid and detail window

int COptionList::OnHeaderItemClick(NMHEADER*) {
    // A click on any header opens the page's column chooser.
    if (m_page) m_page->EditColumns();
    return 1;
}

void COptionList::OnLButtonDown(UINT flags, CPoint pt) {
    // The base runs first so that the active cell is the one tapped. The detail window then shows
    // for that row, and OnLButtonUp hides it, so it stays up only while the stylus is held.
    CKVGrid::OnLButtonDown(flags, pt);
    int column = -1, row = -1;
    GetActiveCell(column, row);
    if (m_page && row >= 0) m_page->ShowDetail(pt);
}

void COptionList::OnLButtonUp(UINT flags, CPoint pt) {
    CKVGrid::OnLButtonUp(flags, pt);
    if (m_page) m_page->HideDetail();
}

void COptionDetailWnd::OnPaint() {
    CPaintDC dc(this);
    CRect r;
    GetClientRect(&r);
    // The page draws the detail, because it knows the active row. Since OnEraseBkgnd does nothing,
    // DrawDetail also fills the background.
    if (m_page) m_page->DrawDetail(&dc, r);
}

// ---------------------------------------------------------------------------
// page

CKvPDAOptionPage::CKvPDAOptionPage()
    : m_adapter(std::make_unique<CPageListenerAdapter>(this)), m_series(kMaxOptionSeries) {}

CKvPDAOptionPage::~CKvPDAOptionPage() {
    // Only a page named by LoadSettings writes its file. Data stop before the grid goes, because
    // StopData clears the grid's cells.
    if (!m_pageName.IsEmpty()) SaveOptionSettings();
    StopData();
    m_grid.reset();
}

CString CKvPDAOptionPage::GetFilePath() const {
    CString path;
    // Empty when SafeDataPath refuses the name; LoadSettings and SaveOptionSettings treat an empty
    // path as no file.
    if (!SafeDataPath(m_pageName + L".opt", path)) return CString();
    return path;
}

const CString& CKvPDAOptionPage::GetSeries(int row) const {
    if (row < 0 || row >= kMaxOptionSeries) return kEmpty;
    return m_series[static_cast<size_t>(row)];
}

int CKvPDAOptionPage::OnCreate(LPCREATESTRUCT cs) {
    if (CKvPDAPage::OnCreate(cs) == -1) return -1;
    // Control ids 3 and 4 are the ones OnCommand maps to a month step.
    m_plus.Create(L"+", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, ScaleRect(60, 0, 80, 10), this, 3);
    m_minus.Create(L"-", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, ScaleRect(60, 10, 80, 20), this, 4);
    m_detail.SetPage(this);
    // The detail window is created hidden; only ShowDetail shows it.
    m_detail.Create(nullptr, L"Detail", WS_CHILD | WS_BORDER, ScaleRect(0, 0, 80, 180), this, 5);
    m_detail.ShowWindow(SW_HIDE);
    m_edit.Create(WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL, ScaleRect(0, 0, 60, 20), this, 1);
    // The page file keeps the symbol to this length.
    m_edit.LimitText(kChainSymbolChars);
    m_edit.SetPage(this);
    m_edit.SetFocus();
    return 0;
}

void CKvPDAOptionPage::OnSize(UINT type, int cx, int cy) {
    CKvPDAPage::OnSize(type, cx, cy);
    // 30 is the height of the header band that OnDraw fills; CreateGrid uses the same height for
    // the grid's first rectangle.
    PlaceGridBelowHeader(m_grid.get(), 30, cx, cy);
}

void CKvPDAOptionPage::OnDraw(CDC* dc) {
    CRect client;
    GetClientRect(&client);
    dc->FillSolidRect(0, 0, client.Width(), ScaleY(30), RGB(0, 0, 0));
    // In host language 2 the name is converted from Big5 to GB before drawing.
    if (!m_optionName.IsEmpty())
        DrawLabel(dc, RECT{80, 0, 240, 20}, HostLanguage() == 2 ? ConvertBig5ToGb(m_optionName) : m_optionName, 14, 6,
                  kRed, DT_LEFT, true);
}

// ---- settings ----

int CKvPDAOptionPage::LoadSettings(CString name) {
    // Columns and widths are reset first, so a failed or partial read cannot mix with an earlier
    // page's values.
    m_pageName = name;
    m_columns.clear();
    m_loadedWidths.clear();
    CString path = GetFilePath();
    // A file that cannot be read whole is not read at all: the page starts
    // as a new one and the file stays as it is.
    if (!path.IsEmpty() && m_file.Check(path) && FileExists(path)) {
        // -1 when the key is missing; the count is passed on to ReadColumnLines.
        int count = GetIniInt(L"General", L"ColNumber", -1, path);
        // One character longer than the box allows, for the terminator.
        wchar_t buffer[kChainSymbolChars + 1] = {0};
        if (GetIniString(L"General", L"Symbol", buffer, kChainSymbolChars + 1, path)) {
            m_symbol = buffer;
            if (m_edit.GetSafeHwnd()) m_edit.SetWindowText(m_symbol);
        }
        // What the page could not keep makes the file one to copy before a rewrite.
        if (!ReadColumnLines(path, L"Field", count, kOptionColumnCount, m_columns, m_loadedWidths) ||
            !SettingTextKept(path, L"General", L"Symbol", kChainSymbolChars))
            m_file.Lost();
    }
    // With no usable columns, ten of the twelve are used in this order: Strike, Last, Change, Bid,
    // Ask, High, Low, Open, Vol, O.Int. Widths already read are dropped, so each column starts at
    // the default width.
    if (m_columns.empty()) {
        m_columns = {0, 2, 1, 3, 5, 9, 10, 8, 7, 11};
        m_loadedWidths.clear();
    }
    // Before OnCreate there is no window, so no grid is made and the widths are kept only in
    // m_loadedWidths.
    CreateGrid();
    if (m_grid)
        for (size_t i = 0; i < m_loadedWidths.size() && i < m_columns.size(); ++i)
            if (m_loadedWidths[i] >= 0) m_grid->SetColumnWidth(static_cast<int>(i), m_loadedWidths[i]);
    // The file is the page's own only when its bytes are this, widths as
    // read included: anything else would go with the next rewrite.
    m_file.Loaded(LoadedStateText());
    m_file.WatchChanges([this] { return (m_grid && m_grid->WidthDragged()) || m_file.DiffersFromLoaded(LoadedStateText()); });
    // Always reports loaded, even when the file was missing or unreadable.
    return 1;
}

CString CKvPDAOptionPage::LoadedStateText() const {
    // Columns without a stored width take the scaled default width.
    return SettingsFileText([this](int i) { return ReadColumnWidth(m_loadedWidths, i, ScaleX(kColumnWidth)); });
}

void CKvPDAOptionPage::NoteWidthDrag() {
    // Turns a finished drag on the current grid into a change of the file. This must run before
    // the grid is replaced, because the drag flag lives on the grid.
    if (m_grid && m_grid->WidthDragged()) m_file.Changed();
}

BOOL CKvPDAOptionPage::SaveOptionSettings() {
    CString path = GetFilePath();
    if (path.IsEmpty()) return FALSE;
    // A width counts as the user's change when dragged, the rest by the state.
    NoteWidthDrag();
    // The guard compares the file with the loaded state and may refuse the rewrite.
    if (!m_file.MayRewrite(path, LoadedStateText())) return FALSE;
    // Without a grid the widths read stay as they were.
    return m_file.Write(path, SettingsFileText([this](int i) {
               return m_grid ? m_grid->GetColumnWidth(i) : ReadColumnWidth(m_loadedWidths, i, ScaleX(kColumnWidth));
           }))
               ? TRUE
               : FALSE;
}

CString CKvPDAOptionPage::SettingsFileText(const std::function<int(int)>& widthOf) const {
    CString text, line;
    text += L"[General]\n";
    // Example: ten columns and the symbol HSI give "[General]\nColNumber=10\nSymbol=HSI\n",
    // followed by the Field lines.
    line.Format(L"%s=%d\n", L"ColNumber", static_cast<int>(m_columns.size()));
    text += line;
    line.Format(L"%s=%s\n", L"Symbol", m_symbol.GetString());
    text += line;
    text += ColumnLinesText(L"Field", m_columns, widthOf);
    return text;
}

void CKvPDAOptionPage::SetSymbol(CString symbol) {
    // Only stores and shows the symbol; nothing is requested until StartData runs or Enter is
    // pressed.
    m_symbol = symbol.Left(kChainSymbolChars);
    if (m_edit.GetSafeHwnd()) m_edit.SetWindowText(m_symbol);
}

// ---- grid ----

void CKvPDAOptionPage::CreateGrid() {
    // With no columns the old grid, if any, stays.
    if (m_columns.empty()) return;
    // The old grid is destroyed before the new one is made, so a failure below leaves the page
    // with no grid.
    m_grid.reset();
    if (!GetSafeHwnd()) return;
    auto grid = std::make_unique<COptionList>(HostGridSize(), this);
    CRect r = GridRectBelowHeader(this, 30);
    if (!grid->Create(nullptr, L"Option", WS_CHILD | WS_VISIBLE, r, this, 2, nullptr, 0)) return;
    int n = static_cast<int>(m_columns.size());
    // Cells start white on blue; OnSymbolReply later recolours pairs of rows.
    grid->InsertColumns(0, n, kWhite, kBlue, nullptr);
    grid->InsertRows(0, kInitialRows, kWhite, kBlue, nullptr);
    SetColumnTitles(*grid, kOptionColumns, m_columns, HostLanguage());
    for (int i = 0; i < n; ++i) grid->SetColumnWidth(i, ScaleX(kColumnWidth));
    // Odd and even rows get the same blue.
    grid->SetOddRowColor(kBlue);
    grid->SetEvenRowColor(kBlue);
    m_grid = std::move(grid);
    // The detail window stays above the grid.
    if (m_detail.GetSafeHwnd()) m_detail.SetWindowPos(&CWnd::wndTop, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

void CKvPDAOptionPage::EditColumns() {
    // While m_dialogOpen is set, no second chooser opens.
    if (!IsAppConnected() || m_dialogOpen) return;
    CSelectOptionField dlg(HostLanguage(), this);
    std::vector<int> chosen;
    // A cancelled choice changes nothing.
    if (!dlg.ChooseColumns(m_columns, chosen, m_dialogOpen)) return;
    StopData();
    // Widths are taken by column-table index from the old grid before m_columns is replaced, so
    // RestoreColumnWidths can match them to the new order.
    const std::map<int, int> widths = ColumnWidthsByIndex(m_grid.get(), m_columns);
    m_columns = std::move(chosen);
    NoteWidthDrag();  // before the grid goes
    CreateGrid();
    // Columns that stay keep their widths; a new one starts at the default.
    RestoreColumnWidths(m_grid.get(), m_columns, widths);
    // Data restart into the new grid, and the new columns are written to the file at once.
    StartData();
    SaveOptionSettings();
}

// ---- the symbol ----

void CKvPDAOptionPage::OnSymbolEntered(const CString& typed) {
    CString text = typed;
    // The box shows the upper-cased text with all of it selected, so the next typing replaces it.
    text.MakeUpper();
    if (m_edit.GetSafeHwnd()) {
        m_edit.SetWindowText(text);
        m_edit.SetSel(0, -1);
    }
    // Set before trimming, so an all-blank entry stays as the symbol and nothing is requested.
    m_symbol = text;
    text.Trim(L" ");
    if (text.IsEmpty()) return;
    m_symbol = text;
    if (m_edit.GetSafeHwnd()) m_edit.Invalidate();
    // A class typed without its month ("HSIO") is the current month's.
    if (m_symbol.Right(1) == L"O") m_symbol = CurrentFuturesContract(m_symbol);
    // No longer than the page file keeps it.
    m_symbol = m_symbol.Left(kChainSymbolChars);
    RequestOption(m_symbol);
}

void CKvPDAOptionPage::StepMonth(int step) {
    CString code = m_symbol;
    // A symbol that StepOptionMonth cannot step is left unchanged.
    if (!StepOptionMonth(code, step)) return;
    m_symbol = code = code.Left(kChainSymbolChars);
    if (m_edit.GetSafeHwnd()) {
        m_edit.SetWindowText(code);
        m_edit.Invalidate();
    }
    RequestOption(code);
}

BOOL CKvPDAOptionPage::OnCommand(WPARAM wp, LPARAM lp) {
    switch (LOWORD(wp)) {
    case 3: StepMonth(1); return TRUE;
    case 4: StepMonth(-1); return TRUE;
    default: return CKvPDAPage::OnCommand(wp, lp);
    }
}

void CKvPDAOptionPage::StartData() {
    // Offline or with a blank symbol, nothing is requested.
    if (!IsAppConnected()) return;
    CString s = m_symbol;
    s.Trim(L" ");
    if (!s.IsEmpty()) RequestOption(s);
}

void CKvPDAOptionPage::RequestOption(const CString& symbol) {
    // The previous class's watches and subscription go first, and the grid and records are
    // cleared.
    StopData();
    CString code = symbol;
    code.Trim(L" ");
    // The request is the trimmed symbol cut to ten characters. OnSymbolReply and RequestedClass
    // look the class up by this text.
    m_request = code.Left(10);
    // Offline the symbol is kept; the next StartData asks for it.
    CSecurityStore* store = Securities();
    if (!store || m_request.IsEmpty()) return;
    // Registers the page's adapter for the class record under row 0, column 0.
    store->Subscribe(m_request, new CFieldWatcher(m_adapter.get(), 0, 0));
}

int CKvPDAOptionPage::OnSymbolReply(int, int) {
    CSecurity* record = RequestedRecord(Securities(), m_request);
    // With no record yet, the reply is ignored.
    if (!record) return 0;
    if (!record->IsAvailable()) {
        // A refused symbol is shown on the host's status line with the store's reason.
        if (PageHost::Get()) PageHost::Get()->SetStatusText(RefusedSymbolText(HostLanguage(), record->GetReason(), m_request));
        return 0;
    }
    // A security that is not an option class fills nothing.
    if (record->GetTypeName() != L"Option") return 0;
    CRealTimeStore* rt = RealTime();
    if (!rt) return 0;
    auto watch = [&](const CString& symbol, int field, int row, int column) {
        m_watches.Watch(*rt, symbol, field, row, column,
                        new CFieldWatcher(m_adapter.get(), static_cast<unsigned>(row), static_cast<unsigned>(column)));
    };
    // The name is requested once per request; StopData clears the flag.
    if (m_optionName.IsEmpty() && !m_nameWatched) {
        m_nameWatched = true;
        rt->RequestField(m_request, 142);
        watch(m_request, 142, 0, kTagName);
    }
    int n = record->GetCodeGroupCount();
    // Capped at kMaxOptionSeries rows, and a negative count means no rows.
    if (n > kMaxOptionSeries) n = kMaxOptionSeries;
    if (n < 0) n = 0;
    // The grid only grows, inserting rows at the top. The first and second row of every four are
    // then coloured light blue with black text. Example: 24 rows colour rows 0-1, 4-5, ..., 20-21.
    if (m_grid && m_grid->GetRowCount() < n) {
        m_grid->InsertRows(0, n - m_grid->GetRowCount(), kWhite, kBlue, nullptr);
        int rows = m_grid->GetRowCount(), cols = m_grid->GetColumnCount();
        for (int k = 0; k + 1 < rows; k += 4) {
            m_grid->SetCellBackColor(0, k, cols - 1, k + 1, kLightBlue);
            m_grid->SetCellTextColor(0, k, cols - 1, k + 1, kBlack);
        }
        m_grid->Invalidate(FALSE);
    }
    // Series i is the item at RecordBase + i and is shown in row i. Its record reaches
    // OnFieldUpdate under the kTagSeries tag.
    for (int i = 0; i < n; ++i) watch(RequestRecordItem(*rt, record->GetRecordBase() + i), 63, i, kTagSeries);
    return 0;
}

CString CKvPDAOptionPage::ExtractOptionField(const CString& symbol, wchar_t code, const CString& record) const {
    CSecurityStore* store = Securities();
    // A null store or an unknown symbol gives an empty text.
    return CutOptionField(store ? store->Find(symbol) : nullptr, code, record);
}

const CSecurity* CKvPDAOptionPage::RequestedClass() const {
    CSecurityStore* store = Securities();
    return store ? store->Find(m_request) : nullptr;
}

int CKvPDAOptionPage::OnFieldUpdate(int row, int column, CString, WORD, int, CString value) {
    // column is the watcher's tag here, not a grid column.
    if (column == kTagName) {
        m_optionName = value;
        if (GetSafeHwnd()) {
            // Repaints only the name label's band of the header.
            CRect r = ScaleRect(80, 0, 240, 20);
            InvalidateRect(&r, FALSE);
        }
        return 1;
    }
    // Other tags and rows outside 0..kMaxOptionSeries-1 return 0.
    if (column != kTagSeries || row < 0 || row >= kMaxOptionSeries) return 0;
    // An empty value keeps the last record for the detail window, but the row is still redrawn
    // from the empty value, which shows blank cells and "()" under bid and ask.
    if (!value.IsEmpty()) m_series[static_cast<size_t>(row)] = value;
    // A record for a row the grid does not have is kept but not shown.
    if (!m_grid || row >= m_grid->GetRowCount()) return 1;
    // The class record is looked up once an update, not once a column.
    const CSecurity* option = RequestedClass();
    for (size_t p = 0; p < m_columns.size(); ++p) {
        int c = static_cast<int>(p);
        // Grid column p shows table entry m_columns[p].
        m_grid->SetCellText(c, row, c, row, CellText(option, m_columns[p], value));
        m_grid->InvalidateCells(c, row, c, row);
    }
    // An open detail window repaints with the new record.
    if (m_detail.GetSafeHwnd() && m_detail.IsWindowVisible()) m_detail.Invalidate(FALSE);
    return 1;
}

void CKvPDAOptionPage::StopData() {
    // Every watch, the name flag and the class subscription are dropped, then the page's shown
    // state is cleared.
    m_watches.UnwatchAll(RealTime(), m_adapter.get());
    m_nameWatched = false;
    if (CSecurityStore* store = Securities()) store->CancelListener(m_adapter.get());
    m_optionName.Empty();
    if (m_grid && m_grid->GetRowCount() > 0 && m_grid->GetColumnCount() > 0) {
        // A single call blanks every cell.
        m_grid->SetCellText(0, 0, m_grid->GetColumnCount() - 1, m_grid->GetRowCount() - 1, CString());
        m_grid->Invalidate(FALSE);
    }
    for (CString& s : m_series) s.Empty();
    if (CRealTimeStore* rt = RealTime()) rt->Purge(300);
}

void CKvPDAOptionPage::UpdateCommandBar() {
    // A grid in the new language, its columns at the default width: the
    // page asks for its class again. A drag on the old grid still counts.
    if (m_bVisible) StopData();
    NoteWidthDrag();
    CreateGrid();
    if (m_bVisible) StartData();
}

// ---- detail window ----

std::vector<CString> CKvPDAOptionPage::DetailLines(int row) const {
    std::vector<CString> lines;
    // A row out of range, or one without a record, gives no lines.
    const CString& record = GetSeries(row);
    if (record.IsEmpty()) return lines;
    int language = HostLanguage();
    const CSecurity* option = RequestedClass();
    for (int i = 0; i < kOptionColumnCount; ++i) {
        // B.Vol and A.Vol are skipped because their values already appear in brackets in the Bid
        // and Ask lines, so ten lines result.
        if (i == 4 || i == 6) continue;
        CString line;
        line.Format(L"%s:%s", ByLang(language, kOptionColumns[i].english, kOptionColumns[i].chinese).GetString(),
                    CellText(option, i, record).GetString());
        lines.push_back(line);
    }
    return lines;
}

void CKvPDAOptionPage::DrawDetail(CDC* dc, const CRect& rect) {
    // The background is filled even when there is no grid, because the window does not erase
    // itself.
    dc->FillSolidRect(&rect, 12500670);
    if (!m_grid) return;
    int column = -1, row = -1;
    // The lines follow the grid's active cell; row -1 gives none.
    m_grid->GetActiveCell(column, row);
    std::vector<CString> lines = DetailLines(row);
    CFont font;
    font.CreateFont(ScaleY(11), 0, 0, 0, 100, 0, 0, 0, 0, 0, 0, 0, VARIABLE_PITCH | FF_SWISS, L"Arial");
    CFont* old = dc->SelectObject(&font);
    dc->SetBkMode(TRANSPARENT);
    dc->SetTextColor(RGB(0, 0, 0));
    for (size_t k = 0; k < lines.size(); ++k) {
        // Line k takes a 12-unit band counted from the top, so ten lines fill 120 of the window's
        // 140 units.
        CRect r(rect.left + 1, rect.top + ScaleY(12 * static_cast<int>(k)), rect.left + ScaleX(80),
                rect.top + ScaleY(12 * static_cast<int>(k + 1)));
        dc->DrawText(lines[k], &r, DT_LEFT | DT_SINGLELINE | DT_NOPREFIX);
    }
    // The old font is selected back before the local CFont is destroyed.
    dc->SelectObject(old);
}

void CKvPDAOptionPage::ShowDetail(CPoint gridPt) {
    if (!m_detail.GetSafeHwnd()) return;
    int x = gridPt.x;
    // A tap with x above 80 puts the window to the left of the stylus (from x minus 90 to x minus
    // 10, scaled). Otherwise it goes to the right (from x plus 10 to x plus 100). Example: x = 120
    // gives left = 120 - ScaleX(90).
    int left = x > 80 ? x - ScaleX(90) : x + ScaleX(10);
    int right = x > 80 ? x - ScaleX(10) : x + ScaleX(100);
    m_detail.MoveWindow(left, ScaleY(20), right - left, ScaleY(140), FALSE);
    // Raised above the grid, which may have been created after the window.
    m_detail.SetWindowPos(&CWnd::wndTop, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    m_detail.ShowWindow(SW_SHOW);
    m_detail.Invalidate(FALSE);
}

void CKvPDAOptionPage::HideDetail() {
    if (m_detail.GetSafeHwnd() && m_detail.IsWindowVisible()) m_detail.ShowWindow(SW_HIDE);
}
