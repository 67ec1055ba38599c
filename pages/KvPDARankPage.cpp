#include "pages/KvPDARankPage.h"

#include "pages/ChainCommon.h"
#include "pages/ListPageParts.h"
#include "pages/PageHost.h"
#include "pages/PageListenerAdapter.h"
#include "pages/SettingsText.h"
#include "platform/CodePage.h"
#include "platform/Files.h"
#include "platform/TextFile.h"
#include "platform/TextHelpers.h"
#include "platform/ui/Menu.h"
#include "platform/ui/ScreenScale.h"
#include "store/FieldWatcher.h"
#include "store/RealTimeStore.h"
#include "store/Security.h"
#include "store/SecurityStore.h"

namespace {

constexpr int kRowCounts[] = {10, 15, 20, 30, 40, 50};
constexpr UINT kCmdChart = 3001, kCmdQuote = 3002, kCmdBestFit = 3003;
constexpr COLORREF kCyan = RGB(0, 255, 255), kDarkCyan = RGB(100, 210, 210), kBand = RGB(210, 255, 255);

CSecurityStore* Securities() { return PageHost::Get() ? PageHost::Get()->GetSecurityStore() : nullptr; }
CRealTimeStore* RealTime() { return PageHost::Get() ? PageHost::Get()->GetRealTimeStore() : nullptr; }

// The store's form of a sheet code: ten characters upper-cased for the
// check, trailing blanks dropped for the store (records keep no blanks).
CString StoreCode(const CString& code) {
    CString c = PadRankCode(code);
    c.TrimRight(L" ");
    return c;
}

CString ReadListFile(const CString& path) {
    std::string bytes;
    if (!ReadFileBytes(path, bytes, 1u << 20)) return CString();
    return DecodeListFileText(bytes);
}

}  // namespace

// ---------------------------------------------------------------------------
// grid

BOOL CRankListCtrl::OnTapAndHold(CPoint screenPt) {
    if (IsEditing()) EndEdit();
    int language = HostLanguage();
    CMenu menu;
    menu.CreatePopupMenu();
    menu.AppendMenu(MF_STRING, kCmdChart, ByLang(language, L"Chart", L"圖表"));
    menu.AppendMenu(MF_STRING, kCmdQuote, ByLang(language, L"Quote Page", L"報價頁"));
    menu.AppendMenu(MF_STRING | (m_page && m_page->GetBestFitFlag() ? MF_CHECKED : 0), kCmdBestFit,
                    ByLang(language, L"Best Fit", L"最佳化"));
    menu.TrackPopupMenu(TPM_RIGHTALIGN, screenPt.x, screenPt.y, this);
    return TRUE;
}

BOOL CRankListCtrl::OnCommand(WPARAM wp, LPARAM lp) {
    UINT id = LOWORD(wp);
    if (id == kCmdChart || id == kCmdQuote || id == kCmdBestFit) {
        if (m_page) m_page->OnMenuCommand(id);
        return TRUE;
    }
    return CKVGrid::OnCommand(wp, lp);
}

// ---------------------------------------------------------------------------
// page

CKvPDARankPage::CKvPDARankPage() : m_adapter(std::make_unique<CPageListenerAdapter>(this)) {}

CKvPDARankPage::~CKvPDARankPage() {
    StopData();
    if (!m_pageName.IsEmpty()) SaveRankSettings();
    m_grid.reset();
}

CString CKvPDARankPage::GetSettingsPath() const {
    CString path;
    if (!SafeDataPath(m_pageName + L".conf", path)) return CString();
    return path;
}

CString CKvPDARankPage::ReadSettingsText() const {
    // A file that could not be read whole at load is not read again.
    CString path = GetSettingsPath();
    std::string bytes;
    if (path.IsEmpty() || m_file.Damaged() || !ReadFileBytes(path, bytes, kMaxTextFileBytes)) return CString();
    return DecodeTextBytes(bytes);
}

const RankMenuEntry* CKvPDARankPage::GetCurrentEntry() const {
    if (m_current < 0 || m_current >= static_cast<int>(m_entries.size())) return nullptr;
    return m_entries[static_cast<size_t>(m_current)].get();
}

const RankSheet* CKvPDARankPage::CurrentSheet() const {
    const RankMenuEntry* e = GetCurrentEntry();
    if (!e) return nullptr;
    int want = HostLanguage() == 1 ? 0 : 1;
    if (e->sheets[want]) return e->sheets[want].get();
    return e->sheets[1 - want].get();
}

int CKvPDARankPage::OnCreate(LPCREATESTRUCT cs) {
    if (CKvPDAPage::OnCreate(cs) == -1) return -1;
    DWORD style = WS_CHILD | WS_VISIBLE | WS_VSCROLL | CBS_DROPDOWNLIST;
    m_sheetCombo.Create(style, ScaleRect(0, 0, 180, 100), this, 1);
    m_rowCombo.Create(style, ScaleRect(200, 0, 240, 100), this, 2);
    for (int n : kRowCounts) {
        CString t;
        t.Format(L"%d", n);
        m_rowCombo.AddString(t);
    }
    m_rowCombo.SetCurSel(1);
    return 0;
}

void CKvPDARankPage::OnSize(UINT type, int cx, int cy) {
    CKvPDAPage::OnSize(type, cx, cy);
    PlaceGridBelowHeader(m_grid.get(), 20, cx, cy);
}

void CKvPDARankPage::OnDraw(CDC* dc) {
    CRect client;
    GetClientRect(&client);
    dc->FillSolidRect(0, 0, client.Width(), ScaleY(20), kBand);
}

void CKvPDARankPage::SetRowCountFromIndex(int index) {
    m_rowCount = index >= 0 && index < 6 ? kRowCounts[index] : 10;
}

// ---- menu and sheets ----

void CKvPDARankPage::LoadRankMenu() {
    m_entries.clear();
    m_current = -1;
    CString file = GetMenuFile();
    if (file.IsEmpty()) return;
    m_entries = ParseRankMenu(ReadListFile(MakeDataPath(file)));
}

void CKvPDARankPage::FillSheetCombo() {
    if (!m_sheetCombo.GetSafeHwnd()) return;
    int sel = m_sheetCombo.GetCurSel();
    if (sel < 0) sel = 0;
    m_sheetCombo.ResetContent();
    int language = HostLanguage();
    for (const auto& e : m_entries) {
        CString name = language == 1 ? e->ename : (language == 2 ? ConvertBig5ToGb(e->cname) : e->cname);
        m_sheetCombo.AddString(name);
    }
    if (!m_entries.empty()) m_sheetCombo.SetCurSel(sel < static_cast<int>(m_entries.size()) ? sel : 0);
}

void CKvPDARankPage::LoadSheet(int index) {
    if (index < 0 || index >= static_cast<int>(m_entries.size())) return;
    m_current = index;
    RankMenuEntry& e = *m_entries[static_cast<size_t>(index)];
    CString path = MakeDataPath(e.file);
    if (!FileExists(path)) return;
    CString text = ReadListFile(path);
    CString settings = ReadSettingsText();
    for (int half = 0; half < 2; ++half) {
        if (e.sheets[half]) continue;
        auto sheet = std::make_unique<RankSheet>();
        if (!ParseRankSheetHalf(text, half == 1, *sheet)) continue;
        // A width the grid would not hold would be written back otherwise.
        if (!ReadRankWidths(settings, e.file, half == 1, *sheet)) m_file.Lost();
        e.sheets[half] = std::move(sheet);
    }
    // The sheet's section is the page's own only when it is byte for byte
    // what the page writes back for the widths it read: a key or a section
    // given twice, a line it does not read, a width written otherwise.
    m_file.CheckRewrite(GetSettingsPath(), RankWidthsRewrite(settings, e.file, e.sheets[0].get(), e.sheets[1].get()));
}

void CKvPDARankPage::SelectSheetNamed(const CString& file) {
    if (file.IsEmpty() || !m_sheetCombo.GetSafeHwnd()) return;
    for (size_t i = 0; i < m_entries.size(); ++i)
        if (m_entries[i]->file.CompareNoCase(file) == 0) {
            m_sheetCombo.SetCurSel(static_cast<int>(i));
            return;
        }
}

int CKvPDARankPage::LoadSettings(CString name) {
    m_pageName = name;
    CString path = GetSettingsPath();
    int rankNum = 1;
    m_fileCurrent.Empty();
    m_sheetPicked = false;
    // A file that cannot be read whole is not read at all: the page starts
    // with its defaults and the file stays as it is.
    if (!path.IsEmpty() && m_file.Check(path)) {
        rankNum = GetIniInt(L"GENERAL", L"RANKNUM", 1, path);
        m_bestFit = GetIniInt(L"GENERAL", L"IsBestFit", 1, path) ? 1 : 0;
        wchar_t buffer[256] = {0};
        GetIniString(L"GENERAL", L"CurrentPage", buffer, 256, path);
        m_fileCurrent = buffer;
        // A name cut here would be written back as the sheet shown instead.
        if (!SettingTextKept(path, L"GENERAL", L"CurrentPage", 255)) m_file.Lost();
    }
    if (m_rowCombo.GetSafeHwnd()) m_rowCombo.SetCurSel(rankNum >= 0 && rankNum < 6 ? rankNum : 0);
    SetRowCountFromIndex(rankNum);
    LoadRankMenu();
    FillSheetCombo();
    SelectSheetNamed(m_fileCurrent);
    if (!m_entries.empty()) LoadSheet(m_sheetCombo.GetSafeHwnd() ? m_sheetCombo.GetCurSel() : 0);
    // Its [GENERAL] entries are the page's own only as the page writes them
    // back (a value read otherwise, a line it does not read: damaged).
    m_file.Loaded(GeneralRewrite(ReadSettingsText(), true));
    return 1;
}

int CKvPDARankPage::RowCountIndex() const {
    int index = 1;
    for (int i = 0; i < 6; ++i)
        if (kRowCounts[i] == m_rowCount) index = i;
    return index;
}

CString CKvPDARankPage::GeneralRewrite(const CString& text, bool present) const {
    // Every line the page writes ends with "\n", whatever entries it puts.
    std::wstring out;
    out.reserve(text.str().size() + 1);
    ForEachTextLine(std::wstring_view(text.str()), [&](std::wstring_view line, bool) {
        out += line;
        out += L'\n';
    });
    auto put = [&](const wchar_t* key, const CString& value) {
        std::wstring_view v;
        if (present && !FindIniValue(out, L"GENERAL", key, v)) return;
        out = PutIniEntry(out, L"GENERAL", key, value.str());
    };
    CString n;
    n.Format(L"%d", RowCountIndex());
    put(L"RANKNUM", n);
    n.Format(L"%d", m_bestFit);
    put(L"IsBestFit", n);
    // The sheet the file names stays as it was read (a name not on the menu,
    // in another case, with a note after it) until the user picks a sheet.
    const RankMenuEntry* e = GetCurrentEntry();
    const CString current = e && (m_sheetPicked || m_fileCurrent.IsEmpty()) ? e->file : m_fileCurrent;
    if (!current.IsEmpty()) put(L"CurrentPage", current);
    return CString(std::move(out));
}

void CKvPDARankPage::NoteWidthDrag() {
    if (m_grid && m_grid->WidthDragged()) m_file.Changed();
}

// ---- data ----

void CKvPDARankPage::CreateGrid(const RankSheet& sheet) {
    NoteWidthDrag();
    m_grid.reset();
    if (!GetSafeHwnd()) return;
    auto grid = std::make_unique<CRankListCtrl>(HostGridSize(), this);
    CRect r = GridRectBelowHeader(this, 20);
    if (!grid->Create(nullptr, L"Rank", WS_CHILD | WS_VISIBLE, r, this, 3, nullptr, 0)) return;
    int cols = sheet.numCol + 1;
    grid->InsertColumns(0, cols, RGB(0, 0, 0), kCyan, nullptr);
    // The best-fit flag alone: set while the grid has no rows, it fits no
    // column (the columns follow their texts as values arrive).
    if (m_bestFit) grid->SetBestFit(1);
    grid->InsertRows(0, m_rowCount, RGB(0, 0, 0), kCyan, nullptr);
    grid->SetCellBackColor(0, 0, cols > 1 ? 1 : 0, m_rowCount - 1, kDarkCyan);
    grid->SetOddRowColor(kCyan);
    grid->SetEvenRowColor(kCyan);
    SetColumnTitles(*grid, sheet);
    if (!m_bestFit)
        for (size_t i = 0; i < sheet.widths.size() && static_cast<int>(i) < cols; ++i)
            if (sheet.widths[i] >= 0) grid->SetColumnWidth(static_cast<int>(i), sheet.widths[i]);
    for (int row = 0; row < m_rowCount; ++row) {
        CString n;
        n.Format(L"%d", row + 1);
        grid->SetCellText(0, row, 0, row, n);
    }
    grid->FitColumn(0);
    m_grid = std::move(grid);
    m_cellModes.clear();
    ApplyCellModes(sheet);
}

void CKvPDARankPage::SetColumnTitles(CKVGrid& grid, const RankSheet& sheet) {
    int language = HostLanguage();
    grid.SetColumnTitle(0, ByLang(language, L"Num", L"序"));
    for (int i = 0; i < sheet.numCol; ++i) {
        CString t = i < static_cast<int>(sheet.titles.size()) ? sheet.titles[static_cast<size_t>(i)] : CString();
        grid.SetColumnTitle(i + 1, language == 2 ? ConvertBig5ToGb(t) : t);
    }
}

void CKvPDARankPage::ApplyCellModes(const RankSheet& sheet) {
    if (!m_grid) return;
    for (const RankItem& item : sheet.items) {
        CGridTextCell* cell = m_grid->GetCell(item.column + 1, item.row);
        if (!cell) continue;
        CellMode& mode = m_cellModes[{item.column + 1, item.row}];
        if (item.first < item.last) {
            cell->SetRange(item.first, item.last);
            mode.range = true;
        } else if (!item.separators.IsEmpty()) {
            cell->SetTextMode(item.separators, item.field);
            mode.field = true;
        }
    }
}

bool CKvPDARankPage::ModesApplyOver(const RankSheet& sheet) const {
    // A cell keeps a range or a field once given one; applying a half over
    // another is right wherever the old half left the cell whole, where the
    // new half sets a range (which comes first when the text is cut), or a
    // field over a field. Only a cut the new half does not make asks for a
    // new grid.
    std::map<std::pair<int, int>, CellMode> wanted;
    for (const RankItem& item : sheet.items) {
        CellMode& mode = wanted[{item.column + 1, item.row}];
        if (item.first < item.last)
            mode.range = true;
        else if (!item.separators.IsEmpty())
            mode.field = true;
    }
    for (const auto& [cell, old] : m_cellModes) {
        auto it = wanted.find(cell);
        CellMode now = it == wanted.end() ? CellMode{} : it->second;
        if (!now.range && (old.range || (old.field && !now.field))) return false;
    }
    return true;
}

void CKvPDARankPage::StartData() {
    if (!IsAppConnected()) return;
    // Files that arrived after the page was opened (a first run) are read
    // now. Only "Main.rk" is asked for at logon; the other menus are read
    // when present and never requested.
    if (m_entries.empty()) {
        LoadRankMenu();
        FillSheetCombo();
        SelectSheetNamed(m_fileCurrent);
        if (m_entries.empty()) return;
    }
    if (m_current < 0) LoadSheet(m_sheetCombo.GetSafeHwnd() && m_sheetCombo.GetCurSel() >= 0 ? m_sheetCombo.GetCurSel() : 0);
    const RankMenuEntry* e = GetCurrentEntry();
    if (e && !e->sheets[0] && !e->sheets[1]) LoadSheet(m_current);
    const RankSheet* sheet = CurrentSheet();
    if (!sheet) return;
    if (!m_grid) CreateGrid(*sheet);
    m_watchedSheet = sheet;
    CSecurityStore* store = Securities();
    if (!store) return;
    for (size_t i = 0; i < sheet->symbols.size(); ++i) {
        CString padded = PadRankCode(sheet->symbols[i].code);
        if (padded == L"          ") continue;
        store->Subscribe(StoreCode(sheet->symbols[i].code), new CFieldWatcher(m_adapter.get(), static_cast<unsigned>(i), 0));
    }
}

int CKvPDARankPage::OnSymbolReply(int row, int) {
    const RankSheet* sheet = m_watchedSheet;
    CSecurityStore* store = Securities();
    CRealTimeStore* rt = RealTime();
    if (!sheet || !store || row < 0 || row >= static_cast<int>(sheet->symbols.size())) return 0;
    const RankSymbol& sym = sheet->symbols[static_cast<size_t>(row)];
    CString code = StoreCode(sym.code);
    CSecurity* record = store->Find(code);
    if (!record) return 0;
    if (!record->IsAvailable()) {
        if (PageHost::Get()) PageHost::Get()->SetStatusText(RefusedSymbolText(HostLanguage(), record->GetReason(), sym.code));
        return 0;
    }
    if (!rt) return 0;
    for (const RankItem& item : sheet->items) {
        if (item.key.CompareNoCase(sym.key) != 0) continue;
        if (item.row >= m_rowCount || item.row >= sheet->numRow) continue;
        CString symbol = code;
        int field = item.number;
        if (item.relative) {
            symbol = RequestRecordItem(*rt, record->GetRecordBase() + item.number);
            field = 63;
        } else {
            if (field < 0) continue;
            rt->RequestField(code, field);
        }
        m_watches.Watch(*rt, symbol, field, item.row, item.column,
                        new CFieldWatcher(m_adapter.get(), static_cast<unsigned>(item.row), static_cast<unsigned>(item.column)));
    }
    return 0;
}

int CKvPDARankPage::OnFieldUpdate(int row, int column, CString, WORD, int, CString value) {
    const RankSheet* sheet = m_watchedSheet;
    if (!m_grid || !sheet || row < 0 || row >= m_rowCount || column < 0 || column >= sheet->numCol) return 0;
    CString text = value;
    text.Replace(L"\x3000", L"  ");
    text.TrimRight();
    if (HostLanguage() == 2) text = ConvertBig5ToGb(text);
    m_grid->SetCellText(column + 1, row, column + 1, row, text);
    m_grid->InvalidateCells(column + 1, row, column + 1, row);
    return 1;
}

void CKvPDARankPage::StopData() {
    if (CSecurityStore* store = Securities()) store->CancelListener(m_adapter.get());
    NoteWidthDrag();
    // Keep the user's widths with the half that was shown, each with its
    // column: one dragged to nothing too, so no later width moves over.
    if (m_grid && m_watchedSheet) {
        auto* sheet = const_cast<RankSheet*>(m_watchedSheet);
        sheet->widths.clear();
        for (int i = 0; i < m_grid->GetColumnCount(); ++i) sheet->widths.push_back(m_grid->GetColumnWidth(i));
    }
    // Exactly the watches StartData placed go, whatever the language now.
    CRealTimeStore* rt = RealTime();
    bool watched = !m_watches.empty();
    m_watches.UnwatchAll(rt, m_adapter.get());
    if (rt && watched) rt->Purge(300);
    m_watchedSheet = nullptr;
}

void CKvPDARankPage::OnSheetChange() {
    m_sheetPicked = true;
    m_file.Changed();
    StopData();
    SaveColumnWidths();
    if (RankMenuEntry* e = const_cast<RankMenuEntry*>(GetCurrentEntry())) {
        e->sheets[0].reset();
        e->sheets[1].reset();
    }
    m_grid.reset();
    LoadSheet(m_sheetCombo.GetCurSel());
    StartData();
}

void CKvPDARankPage::OnRowCountChange() {
    m_file.Changed();
    StopData();
    m_grid.reset();
    SetRowCountFromIndex(m_rowCombo.GetCurSel());
    StartData();
}

void CKvPDARankPage::OnRankFileArrived(const CString& baseName) {
    bool menu = baseName.CompareNoCase(GetMenuFile()) == 0;
    const RankMenuEntry* e = GetCurrentEntry();
    bool sheet = e && baseName.CompareNoCase(e->file) == 0;
    if (!menu && !sheet && !m_entries.empty()) return;
    bool online = IsAppConnected() != 0;
    StopData();
    SaveColumnWidths();
    m_grid.reset();
    if (menu || m_entries.empty()) {
        const CString file = e ? e->file : m_fileCurrent;
        LoadRankMenu();
        FillSheetCombo();
        SelectSheetNamed(file);
        if (!m_entries.empty()) LoadSheet(m_sheetCombo.GetSafeHwnd() ? m_sheetCombo.GetCurSel() : 0);
    } else if (RankMenuEntry* cur = const_cast<RankMenuEntry*>(GetCurrentEntry())) {
        cur->sheets[0].reset();
        cur->sheets[1].reset();
        LoadSheet(m_current);
    }
    if (m_bVisible && online) StartData();
}

void CKvPDARankPage::UpdateCommandBar() {
    bool online = IsAppConnected() != 0;
    if (m_bVisible && online) StopData();
    FillSheetCombo();
    const RankSheet* sheet = CurrentSheet();
    if (m_grid && sheet) {
        if (m_grid->GetColumnCount() == sheet->numCol + 1 && ModesApplyOver(*sheet)) {
            SetColumnTitles(*m_grid, *sheet);
            ApplyCellModes(*sheet);
            m_grid->Invalidate(FALSE);
        } else {
            // The two halves of a sheet may differ in their column count, or
            // cut a cell where the new half leaves it whole: the grid is made
            // again for the new half.
            CreateGrid(*sheet);
        }
    }
    if (m_bVisible && online) StartData();
    if (GetSafeHwnd()) Invalidate();
}

BOOL CKvPDARankPage::OnCommand(WPARAM wp, LPARAM lp) {
    UINT id = LOWORD(wp), code = HIWORD(wp);
    if (id == 1 && code == CBN_SELCHANGE) {
        OnSheetChange();
        return TRUE;
    }
    if (id == 2 && code == CBN_SELCHANGE) {
        OnRowCountChange();
        return TRUE;
    }
    return CKvPDAPage::OnCommand(wp, lp);
}

CString CKvPDARankPage::SymbolOfActiveRow() const {
    const RankMenuEntry* e = GetCurrentEntry();
    if (!m_grid || !e) return CString();
    int column = -1, row = -1;
    m_grid->GetActiveCell(column, row);
    if (row < 0 || row >= m_grid->GetRowCount()) return CString();
    int symcol = e->symcol.IsEmpty() ? 0 : WideToInt(e->symcol);
    CGridTextCell* cell = m_grid->GetCell(symcol, row);
    if (!cell || cell->GetText().IsEmpty()) return CString();
    return ApplySymbolMask(e->mask, cell->GetText());
}

void CKvPDARankPage::OnMenuCommand(UINT id) {
    if (id == kCmdBestFit) {
        m_file.Changed();
        m_bestFit = m_bestFit ? 0 : 1;
        if (m_grid) {
            m_grid->SetBestFit(m_bestFit);
            if (m_bestFit && IsAppConnected()) m_grid->FitAllColumns();
        }
        return;
    }
    CString symbol = SymbolOfActiveRow();
    const RankMenuEntry* e = GetCurrentEntry();
    PageHost* host = PageHost::Get();
    if (symbol.IsEmpty() || !e || !host) return;
    if (id == kCmdChart) {
        host->OpenPage(PAGE_CHART, CString(), symbol);
    } else if (id == kCmdQuote) {
        // The page file name comes from the server: only a plain name opens.
        if (IsSafeFileName(e->page)) host->OpenPage(PAGE_FULLPAGE, e->page, symbol);
    }
}

BOOL CKvPDARankPage::SaveRankSettings() {
    CString path = GetSettingsPath();
    if (path.IsEmpty()) return FALSE;
    NoteWidthDrag();
    if (!m_file.MayRewrite(path)) return FALSE;
    // Beside the copy of a damaged file the page's own entries start afresh.
    CString text = GeneralRewrite(m_file.StartsAfresh() ? CString() : ReadSettingsText(), false);
    PutCurrentWidths(text);
    if (m_file.Write(path, text)) return TRUE;
    if (PageHost::Get()) PageHost::Get()->ShowMessage(L"Failed");
    return FALSE;
}

bool CKvPDARankPage::PutCurrentWidths(CString& text) const {
    const RankMenuEntry* e = GetCurrentEntry();
    if (!e) return false;
    std::vector<int> english = e->sheets[0] ? e->sheets[0]->widths : std::vector<int>();
    std::vector<int> chinese = e->sheets[1] ? e->sheets[1]->widths : std::vector<int>();
    if (english.empty() && chinese.empty()) return false;
    text = ReplaceRankWidths(text, e->file, english, chinese);
    return true;
}

void CKvPDARankPage::SaveColumnWidths() {
    CString path = GetSettingsPath();
    if (!GetCurrentEntry() || path.IsEmpty() || !m_file.MayRewrite(path)) return;
    CString text = m_file.StartsAfresh() ? GeneralRewrite(CString(), false) : ReadSettingsText();
    if (!PutCurrentWidths(text)) return;
    if (!m_file.Write(path, text) && PageHost::Get()) PageHost::Get()->ShowMessage(L"Failed");
}
