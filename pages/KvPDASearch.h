// The symbol search page (kind 5, "Search"): pick a market and a sector,
// a search type and a text; the page lists the matching symbols of the
// sector, and a double-tap opens a symbol in its full page (futures in the
// futures page). Its one setting, the market, is kept in "Search.conf".
#pragma once

#include "pages/KVGrid.h"
#include "pages/KvPDAPage.h"
#include "pages/SearchData.h"
#include "pages/SettingsText.h"
#include "platform/ui/Button.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/Edit.h"
#include "platform/ui/ProgressCtrl.h"
#include "platform/ui/Static.h"

#include <memory>
#include <vector>

class CKvPDASearch;

class CSearchList : public CKVGrid {
public:
    CSearchList(GridSize size, CKvPDASearch* page) : CKVGrid(size), m_page(page) {}

protected:
    void OnLButtonDblClk(UINT flags, CPoint pt) override;

private:
    CKvPDASearch* m_page;
};

class CKvPDASearch : public CKvPDAPage {
public:
    CKvPDASearch();
    ~CKvPDASearch() override;

    void RestartData() override;
    void ShowPage() override { ShowWindowOnly(); }
    void HidePage() override { HideWindowOnly(); }
    void UpdateCommandBar() override;
    int LoadSettings(CString name) override;
    BOOL OnCommand(WPARAM wp, LPARAM lp) override;

    // The application hands over a symbol file that was downloaded or is current.
    void OnSymbolFileArrived(const CString& fileName);
    void RequestSymbolFile();
    void Search();
    // A double-tap on a result cell.
    void OpenSymbol(int column, int row);
    BOOL SaveSearchSettings();

    // ---- state ----
    CSymbolTree& GetTree() { return m_tree; }
    CComboBox& GetMarketCombo() { return m_market; }
    CComboBox& GetSectorCombo() { return m_sector; }
    CComboBox& GetTypeCombo() { return m_type; }
    CEdit& GetInput() { return m_input; }
    CSearchList* GetGrid() const { return m_grid.get(); }
    CString SelectedMarketKey() const;
    CSearchData* SelectedSector() const;
    bool IsDownloadShown() const;
    CStatic& GetDownloadText() { return m_download; }

protected:
    int OnCreate(LPCREATESTRUCT cs) override;
    void OnSize(UINT type, int cx, int cy) override;
    void OnDraw(CDC* dc) override;

private:
    void LoadSymbolMenu();
    void FillMarketCombo();
    void FillSectorCombo();
    // Reads the market's symbol file when the data folder holds one.
    bool LoadSymbolFile(const CString& fileName);
    // "Search.conf" as the page writes it for a market chosen.
    static CString SettingsFileText(const CString& marketKey);

    CSymbolTree m_tree;
    CComboBox m_market, m_sector, m_type;
    CEdit m_input;
    CButton m_go;
    CStatic m_download;
    CProgressCtrl m_progress;
    std::unique_ptr<CSearchList> m_grid;
    std::vector<CString> m_marketKeys;   // market combo items
    std::vector<CString> m_sectorKeys;   // sector combo items
    mutable CString m_lastMarket;        // the market chosen last
    CSettingsFileGuard m_file;           // "Search.conf"
};
