// The futures page (kind 4, "Futures0".."Futures9"): the chain of monthly
// contracts of one root, one contract a row, with chosen price columns and
// the totals of volume and open interest over all rows. The root is typed
// into the symbol box at the top left; the page asks for the contract of
// the current month and, on each answer, for the next month, skipping up to
// seven missing months in a row.
#pragma once

#include "pages/KVGrid.h"
#include "pages/KvPDAPage.h"
#include "pages/ListPageParts.h"
#include "pages/SettingsText.h"

#include <functional>
#include <map>
#include <memory>
#include <vector>

class CKvPDAFuturesPage;
class CPageListenerAdapter;
class CSecurity;

struct FuturesColumn {
    const wchar_t* code;     // "L" and a field number, or "+" and a record-item offset
    const wchar_t* english;
    const wchar_t* chinese;  // Traditional
};
inline constexpr int kFuturesColumnCount = 13;
extern const FuturesColumn kFuturesColumns[kFuturesColumnCount];
// The titles of the column table in a language (Simplified made from Traditional).
std::vector<CString> FuturesColumnTitles(int language);

class CFuturesEdit : public CSymbolEntryEdit {
public:
    void SetPage(CKvPDAFuturesPage* page) { m_page = page; }

protected:
    void OnEntered(const CString& text) override;

private:
    CKvPDAFuturesPage* m_page = nullptr;
};

class CFuturesList : public CKVGrid {
public:
    CFuturesList(GridSize size, CKvPDAFuturesPage* page) : CKVGrid(size), m_page(page) {}
    int OnHeaderItemClick(NMHEADER* nm) override;
    BOOL OnTapAndHold(CPoint screenPt) override;

protected:
    // A tap gets the window's default handling only (which recognises
    // tap-and-hold): the chain's cells are not selected.
    void OnLButtonDown(UINT flags, CPoint pt) override { CWnd::OnLButtonDown(flags, pt); }
    void OnLButtonDblClk(UINT flags, CPoint pt) override;
    BOOL OnCommand(WPARAM wp, LPARAM lp) override;

private:
    CKvPDAFuturesPage* m_page;
};

class CKvPDAFuturesPage : public CKvPDAPage {
public:
    CKvPDAFuturesPage();
    ~CKvPDAFuturesPage() override;

    // ---- page operations ----
    int OnSymbolReply(int row, int column) override;
    int OnFieldUpdate(int row, int column, CString symbol, WORD field, int change, CString value) override;
    void StartData() override;
    void StopData() override;
    void OnPoll() override;
    void RestartData() override { StandardRestartData(); }
    void ReleaseData() override;
    void ShowPage() override { StandardShowPage(); }
    void HidePage() override { StandardHidePage(); }
    void UpdateCommandBar() override;
    int LoadSettings(CString name) override;
    // A dragged width is kept like any change: a file not the page's own is
    // kept by a copy at once.
    void OnColumnWidthDragged() override { m_file.Changed(); }
    void SetSymbol(CString symbol) override;

    // ---- own operations ----
    // Asks for one contract; row tag 10000 starts a new chain.
    void RequestContract(const CString& symbol, int rowTag);
    void CreateGrid();
    BOOL SaveFuturesSettings();
    void EditColumns();
    void ClearCells();
    void OnRowDoubleTap(CPoint pt);
    // Enter in the symbol box: the typed root starts a new chain.
    void OnRootEntered(const CString& typed);
    void ToggleBestFit();

    // ---- state, for the menu, the tests and the benchmark ----
    const CString& GetRoot() const { return m_root; }
    const std::vector<CString>& GetContracts() const { return m_contracts; }
    const CString& GetContractName() const { return m_contractName; }
    const CString& GetTotalVolume() const { return m_totalVolume; }
    const CString& GetTotalOpenInterest() const { return m_totalOI; }
    const CString& GetNextContract() const { return m_next; }
    int GetMissCount() const { return m_misses; }
    const std::vector<int>& GetColumns() const { return m_columns; }
    int GetBestFitFlag() const { return m_bestFit; }
    CFuturesList* GetGrid() const { return m_grid.get(); }
    CFuturesEdit& GetEdit() { return m_edit; }
    // How many watches the page holds in the real-time store now.
    size_t GetWatchCount() const { return m_watches.size(); }
    CString GetFilePath() const;

protected:
    int OnCreate(LPCREATESTRUCT cs) override;
    void OnSize(UINT type, int cx, int cy) override;
    void OnDraw(CDC* dc) override;

private:
    void WatchField(const CString& symbol, int field, int row, int column);
    void WatchColumn(const CSecurity& record, int row, int position);
    void ColourAndSet(int row, int position, int field, const CString& value);
    void Drain();
    void Repaint(int left, int top, int right, int bottom);
    void FormatTotals();
    // The page file's text with the widths of widthOf.
    CString SettingsFileText(const std::function<int(int)>& widthOf) const;
    // The page file's text with the widths the file held: what the page
    // writes back right after loading, and its state but for the widths,
    // which follow the data while best fit is on.
    CString LoadedStateText() const;
    // A width the user dragged is a change of the page's file.
    void NoteWidthDrag();

    std::unique_ptr<CPageListenerAdapter> m_adapter;
    CFuturesEdit m_edit;
    CString m_root;
    std::unique_ptr<CFuturesList> m_grid;
    COLORREF m_bkColor = 16777147;
    int m_misses = 0;
    bool m_dialogOpen = false;
    CString m_request;  // the contract asked for last (trailing blanks dropped)
    CString m_next;
    CString m_contractName;
    CString m_nameContract;  // the contract whose name (field 142) is watched
    CString m_totalVolume, m_totalOI;
    std::vector<CString> m_contracts;
    std::map<int, unsigned long> m_volume, m_openInterest;
    std::vector<int> m_columns;
    std::vector<int> m_loadedWidths;
    int m_bestFit = 1;
    CWatchList m_watches;
    CSettingsFileGuard m_file;
};
