/*
 * Lets the user pick a market, a sector, a match type and an input text, and lists the matching
 * symbols in a two-column grid; a double-click on a row opens a page for that symbol. LoadSettings
 * reads the symbol menu into m_tree, fills the market combo with the market Search.conf names,
 * then asks the session for that market's symbol file. When a file arrives, OnSymbolFileArrived
 * loads it into the tree, refills the sector combo and runs Search. The chosen market is cached in
 * m_lastMarket so the save in the destructor still finds it, and m_file compares that choice with
 * the text it loaded.
 */
#include "pages/KvPDASearch.h"

#include "net/SessionBase.h"
#include "pages/ChainCommon.h"
#include "pages/ListPageParts.h"
#include "pages/PageHost.h"
#include "pages/SettingsText.h"
#include "platform/CodePage.h"
#include "platform/Files.h"
#include "platform/TextHelpers.h"
#include "platform/ui/ScreenScale.h"

namespace {

constexpr COLORREF kResultBack = RGB(255, 213, 170);

}  // namespace

// The grid's own double-click handling runs first; then the cell under the point, if any, is
// handed to the page, which opens that symbol.
void CSearchList::OnLButtonDblClk(UINT flags, CPoint pt) {
    CKVGrid::OnLButtonDblClk(flags, pt);
    int column = -1, row = -1;
    if (m_page && CellFromPoint(pt, column, row)) m_page->OpenSymbol(column, row);
}

CKvPDASearch::CKvPDASearch() = default;

// The window may already be gone here, so SelectedMarketKey answers from m_lastMarket.
CKvPDASearch::~CKvPDASearch() {
    SaveSearchSettings();
    m_grid.reset();
}

// Ids 1 (market), 2 (sector) and 6 (Go) are the ones OnCommand dispatches on. The download label
// and the progress bar lack WS_VISIBLE, so they stay hidden until RequestSymbolFile shows them.
int CKvPDASearch::OnCreate(LPCREATESTRUCT cs) {
    if (CKvPDAPage::OnCreate(cs) == -1) return -1;
    DWORD combo = WS_CHILD | WS_VISIBLE | WS_VSCROLL | CBS_DROPDOWNLIST;
    m_market.Create(combo, ScaleRect(40, 0, 120, 200), this, 1);
    m_sector.Create(combo, ScaleRect(161, 0, 240, 200), this, 2);
    m_type.Create(combo, ScaleRect(40, 20, 120, 200), this, 3);
    m_input.Create(WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL, ScaleRect(161, 20, 220, 40), this, 5);
    m_go.Create(L"Go", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, ScaleRect(220, 20, 240, 40), this, 6);
    m_download.Create(ByLang(HostLanguage(), L"Downloading Symbol...", L"代號下載中..."), WS_CHILD | SS_LEFT,
                      ScaleRect(0, 40, 240, 55), this);
    m_progress.Create(WS_CHILD, ScaleRect(0, 55, 240, 70), this, 7);
    return 0;
}

void CKvPDASearch::OnSize(UINT type, int cx, int cy) {
    CKvPDAPage::OnSize(type, cx, cy);
    // The header is two control rows of 20 units, so the grid starts 40 units down.
    PlaceGridBelowHeader(m_grid.get(), 40, cx, cy);
}

void CKvPDASearch::OnDraw(CDC* dc) {
    CRect client;
    GetClientRect(&client);
    // Each label's rectangle sits just left of its control from OnCreate; for example, "Market:"
    // spans 0..40 and the market combo spans 40..120.
    dc->FillSolidRect(&client, RGB(190, 190, 190));
    int language = HostLanguage();
    dc->SetBkMode(TRANSPARENT);
    dc->SetTextColor(RGB(0, 0, 0));
    struct Label { int l, t, r, b; const wchar_t* e; const wchar_t* c; };
    const Label labels[] = {
        {0, 0, 40, 20, L"Market:", L"市場:"},
        {121, 0, 161, 20, L"Sector:", L"分類:"},
        {0, 20, 40, 40, L"Type:", L"條件:"},
        {121, 20, 161, 40, L"Input:", L"輸入:"},
    };
    for (const Label& l : labels) {
        CRect r = ScaleRect(l.l, l.t, l.r, l.b);
        dc->DrawText(ByLang(language, l.e, l.c), &r, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    }
}

bool CKvPDASearch::IsDownloadShown() const { return m_download.GetSafeHwnd() && m_download.IsWindowVisible(); }

// ---- settings ----

void CKvPDASearch::LoadSymbolMenu() {
    std::string bytes;
    // The menu may be up to 4 MiB. If the read fails, the tree is left as it was, so MarketKeys
    // can stay empty and later arrivals or restarts try again.
    if (ReadFileBytes(MakeDataPath(L"KVSymbols.Menu"), bytes, 4u << 20)) m_tree.LoadMenu(bytes);
}

// The order matters: the menu must be loaded before the market combo is filled, and a market must
// be selected before RequestSymbolFile can name its file.
int CKvPDASearch::LoadSettings(CString) {
    if (m_type.GetSafeHwnd()) {
        m_type.ResetContent();
        int language = HostLanguage();
        m_type.AddString(ByLang(language, L"Code match", L"代號匹配"));
        m_type.AddString(ByLang(language, L"Name start", L"名稱開始"));
        m_type.AddString(ByLang(language, L"Name contain", L"名稱包含"));
        m_type.SetCurSel(0);
    }
    LoadSymbolMenu();
    FillMarketCombo();
    RequestSymbolFile();
    return 1;
}

// If the wanted key is not in the tree, nothing is selected. SelectedMarketKey then returns "",
// and nothing is requested or saved.
void CKvPDASearch::FillMarketCombo() {
    if (!m_market.GetSafeHwnd()) return;
    CString wanted;
    CString conf = MakeDataPath(L"Search.conf");
    // A file that cannot be read whole is not read at all.
    if (m_file.Check(conf) && FileExists(conf)) {
        wchar_t buffer[251] = {0};
        GetIniString(L"General", L"MARKET", buffer, 251, conf);
        wanted = buffer;
    }
    if (wanted.IsEmpty()) wanted = L"HKSE";
    m_market.ResetContent();
    m_marketKeys.clear();
    int language = HostLanguage(), select = -1;
    for (const CString& key : m_tree.MarketKeys()) {
        CSearchData* m = m_tree.Market(key);
        if (!m) continue;
        m_market.AddString(m->DisplayName(language));
        // m_marketKeys grows only alongside AddString, so combo index i is always m_marketKeys[i].
        if (key == wanted) select = static_cast<int>(m_marketKeys.size());
        m_marketKeys.push_back(key);
    }
    if (select >= 0) m_market.SetCurSel(select);
    // The guard records the text the page would write for the market now chosen. The lambda later
    // reports whether the current choice would write something different.
    m_file.Loaded(SettingsFileText(SelectedMarketKey()));
    m_file.WatchChanges([this] { return m_file.DiffersFromLoaded(SettingsFileText(SelectedMarketKey())); });
}

CString CKvPDASearch::SettingsFileText(const CString& marketKey) {
    // Without a market chosen the page writes nothing.
    if (marketKey.IsEmpty()) return CString();
    CString text;
    // For example, key "HKSE" gives "[General]\nMARKET=HKSE\n".
    text.Format(L"[General]\n%s=%s\n", L"MARKET", marketKey.GetString());
    return text;
}

CString CKvPDASearch::SelectedMarketKey() const {
    // After the window has gone (saving at destruction) the last choice stands.
    if (!m_market.GetSafeHwnd()) return m_lastMarket;
    int sel = m_market.GetCurSel();
    // An index of -1 (no selection) or one past the keys yields "" and leaves m_lastMarket
    // unchanged.
    if (sel < 0 || sel >= static_cast<int>(m_marketKeys.size())) return CString();
    m_lastMarket = m_marketKeys[static_cast<size_t>(sel)];
    return m_lastMarket;
}

CSearchData* CKvPDASearch::SelectedSector() const {
    // The sector index maps through m_sectorKeys to a child of the selected market; the result is
    // null when either choice is missing.
    CSearchData* market = m_tree.Market(SelectedMarketKey());
    int sel = m_sector.GetSafeHwnd() ? m_sector.GetCurSel() : -1;
    if (!market || sel < 0 || sel >= static_cast<int>(m_sectorKeys.size())) return nullptr;
    return market->Child(m_sectorKeys[static_cast<size_t>(sel)]);
}

BOOL CKvPDASearch::SaveSearchSettings() {
    CString key = SelectedMarketKey();
    if (key.IsEmpty()) return FALSE;
    const CString path = MakeDataPath(L"Search.conf");
    const CString text = SettingsFileText(key);
    // If the guard refuses this text for this path, the page returns FALSE and writes nothing.
    if (!m_file.MayRewrite(path, text)) return FALSE;
    return m_file.Write(path, text) ? TRUE : FALSE;
}

// ---- files ----

void CKvPDASearch::RequestSymbolFile() {
    CString key = SelectedMarketKey();
    if (key.IsEmpty()) return;
    // SymbolFileName returns "" for a key it will not turn into a file name; the status line then
    // shows that key.
    CString name = CSymbolTree::SymbolFileName(key);
    if (name.IsEmpty()) {
        if (PageHost::Get()) PageHost::Get()->SetStatusText(L"Market name refused (" + key + L")");
        return;
    }
    // A copy already here is listed at once; the server's answer follows.
    CSearchData* market = m_tree.Market(key);
    // The local copy is listed at once only when the market has sectors, its file exists and "ALL"
    // has not been built yet.
    if (market && market->childKeys.size() > 0 && FileExists(MakeDataPath(name)) && !market->Child(L"ALL"))
        OnSymbolFileArrived(name);
    PageHost* host = PageHost::Get();
    CSessionBase* session = host ? host->GetSession() : nullptr;
    if (!session) return;
    // The file name goes to the session as Big5 bytes, and the send ring is flushed so the query
    // leaves now.
    std::string narrow = WideToMultiByte(CP_BIG5, name.GetString(), static_cast<size_t>(name.GetLength()));
    session->SendFileQuery(narrow.c_str());
    host->FlushSendRing();
    // The label and the progress bar stay up until OnSymbolFileArrived hides them.
    m_download.SetWindowText(ByLang(HostLanguage(), L"Downloading Symbol...", L"代號下載中..."));
    m_download.ShowWindow(SW_SHOW);
    m_progress.SetPos(0);
    m_progress.ShowWindow(SW_SHOW);
}

bool CKvPDASearch::LoadSymbolFile(const CString& fileName) {
    CSearchData* market = m_tree.MarketOfFile(fileName);
    if (!market) return false;
    CString path;
    // The file must belong to a known market, resolve through SafeDataPath and be readable within
    // 16 MiB; otherwise the tree is untouched.
    if (!SafeDataPath(fileName, path)) return false;
    std::string bytes;
    if (!ReadFileBytes(path, bytes, 16u << 20)) return false;
    m_tree.LoadSymbolFile(market->key, bytes);
    return true;
}

void CKvPDASearch::OnSymbolFileArrived(const CString& fileName) {
    // The indicators are hidden before the name check, so they go away even when the arrived name
    // is refused.
    if (m_download.GetSafeHwnd()) m_download.ShowWindow(SW_HIDE);
    if (m_progress.GetSafeHwnd()) m_progress.ShowWindow(SW_HIDE);
    if (!IsSafeFileName(fileName)) return;
    // A menu that came after the page opened (a first run) is read now.
    if (m_tree.MarketKeys().empty()) {
        LoadSymbolMenu();
        FillMarketCombo();
        // The chosen market's file is asked for now that the market is known.
        if (!m_tree.MarketKeys().empty()) {
            // The arrived file is not loaded here; the page waits for the answer to the request
            // just made for the chosen market.
            RequestSymbolFile();
            return;
        }
    }
    if (!LoadSymbolFile(fileName)) return;
    FillSectorCombo();
    Search();
}

void CKvPDASearch::FillSectorCombo() {
    if (!m_sector.GetSafeHwnd()) return;
    m_sector.ResetContent();
    m_sectorKeys.clear();
    CSearchData* market = m_tree.Market(SelectedMarketKey());
    if (!market) return;
    // "ALL" is built the first time the sectors are listed, and not again
    // when more symbol files arrive.
    if (!market->Child(L"ALL")) m_tree.BuildAll(market->key);
    int language = HostLanguage();
    // Sectors are listed in the market's childKeys order, with m_sectorKeys kept parallel to the
    // combo.
    for (const CString& k : market->childKeys) {
        CSearchData* s = market->Child(k);
        if (!s) continue;
        m_sector.AddString(s->DisplayName(language));
        m_sectorKeys.push_back(k);
    }
    // The first sector ("ALL") whenever the sectors are listed again.
    if (!m_sectorKeys.empty()) m_sector.SetCurSel(0);
}

// ---- search ----

void CKvPDASearch::Search() {
    // The type index maps to SearchType. Anything outside 0..2, such as -1 with no selection,
    // falls back to 0, a code match.
    int type = m_type.GetSafeHwnd() ? m_type.GetCurSel() : 0;
    if (type < 0 || type > 2) type = 0;
    CSearchData* sector = SelectedSector();
    if (!sector) return;
    // The old grid is dropped first, so a failed Create leaves the page with no grid at all.
    m_grid.reset();
    auto grid = std::make_unique<CSearchList>(HostGridSize(), this);
    CRect r = GridRectBelowHeader(this, 40);
    if (!grid->Create(nullptr, L"StockSearch", WS_CHILD | WS_VISIBLE, r, this, 4, nullptr, -1)) return;
    int language = HostLanguage();
    grid->InsertColumns(0, 2, RGB(0, 0, 0), kResultBack, nullptr);
    grid->SetColumnWidth(0, ScaleX(80));
    grid->SetColumnWidth(1, ScaleX(160));
    grid->SetColumnTitle(0, ByLang(language, L"Symbol", L"代號"));
    grid->SetColumnTitle(1, ByLang(language, L"Name", L"名稱"));
    grid->SetOddRowColor(kResultBack);
    grid->SetEvenRowColor(kResultBack);
    CString input;
    if (m_input.GetSafeHwnd()) m_input.GetWindowText(input);
    // Input is trimmed before matching; for example, "  0005 " searches for "0005".
    input.Trim();
    std::vector<const CSearchData*> found =
        CSymbolTree::Search(*sector, static_cast<SearchType>(type), input, language);
    if (!found.empty()) {
        grid->InsertRows(0, static_cast<int>(found.size()), RGB(0, 0, 0), kResultBack, nullptr);
        for (size_t i = 0; i < found.size(); ++i) {
            int row = static_cast<int>(i);
            // Language 1 shows the English name, 2 the simplified Chinese form, and any other
            // value the traditional name.
            CString name = language == 1 ? found[i]->nameE : language == 2 ? found[i]->SimplifiedChinese() : found[i]->nameC;
            grid->SetCellText(0, row, 0, row, found[i]->key);
            grid->SetCellText(1, row, 1, row, name);
        }
    }
    m_grid = std::move(grid);
    m_grid->ShowWindow(SW_SHOW);
}

void CKvPDASearch::OpenSymbol(int column, int row) {
    if (!m_grid || row < 0 || column < 0) return;
    CGridTextCell* cell = m_grid->GetCell(column, row);
    CSearchData* sector = SelectedSector();
    if (!cell || !sector) return;
    // Whatever text the double-clicked cell holds is looked up as a child key of the selected
    // sector.
    CSearchData* sym = sector->Child(cell->GetText());
    PageHost* host = PageHost::Get();
    if (!sym || !host) return;
    // A page name starting with "FUTURE", in any case, opens the futures page instead of a full
    // page.
    if (sym->page.Left(6).CompareNoCase(L"FUTURE") == 0) {
        host->OpenPage(PAGE_FUTURES, CString(), sym->key);
        return;
    }
    // The page name comes from the server: only a plain file name is opened.
    if (IsSafeFileName(sym->page) && host->OpenPage(PAGE_FULLPAGE, sym->page, sym->key)) return;
    // Reached when the server's page name is not a plain file name or the host fails to open it.
    host->OpenPage(PAGE_FULLPAGE, L"QUOTE.FPG", sym->key);
}

// ---- operations ----

void CKvPDASearch::RestartData() {
    // A menu that failed to load earlier is tried again before the symbol file is requested anew.
    if (m_tree.MarketKeys().empty()) {
        LoadSymbolMenu();
        FillMarketCombo();
    }
    RequestSymbolFile();
}

void CKvPDASearch::UpdateCommandBar() {
    // The combos and the list keep the texts of the language they were
    // filled in.
    if (m_download.GetSafeHwnd())
        m_download.SetWindowText(ByLang(HostLanguage(), L"Downloading Symbol...", L"代號下載中..."));
}

BOOL CKvPDASearch::OnCommand(WPARAM wp, LPARAM lp) {
    UINT id = LOWORD(wp), code = HIWORD(wp);
    if (id == 6 && code == BN_CLICKED) {
        Search();
        return TRUE;
    }
    if (id == 1 && code == CBN_SELCHANGE) {
        // Called for its effect of recording m_lastMarket. The sectors stay empty until the new
        // market's symbol file arrives.
        SelectedMarketKey();
        m_sector.ResetContent();
        m_sectorKeys.clear();
        RequestSymbolFile();
        return TRUE;
    }
    if (id == 2 && code == CBN_SELCHANGE) {
        Search();
        return TRUE;
    }
    return CKvPDAPage::OnCommand(wp, lp);
}
