// The rank page (kind 7, "Rank1".."Rank4"): ranking tables computed by the
// server. The page name chooses a rank menu file; the sheet combo picks one
// of its sheets and the row-count combo how many rows are shown. The page
// subscribes the sheet's symbols, watches the values its items name and
// writes each arrival into its cell, which cuts its text by the item's
// range or field.
#pragma once

#include "pages/KVGrid.h"
#include "pages/KvPDAPage.h"
#include "pages/ListPageParts.h"
#include "pages/RankSheet.h"
#include "pages/SettingsText.h"
#include "platform/ui/ComboBox.h"

#include <map>
#include <memory>
#include <utility>
#include <vector>

class CKvPDARankPage;
class CPageListenerAdapter;

class CRankListCtrl : public CKVGrid {
public:
    CRankListCtrl(GridSize size, CKvPDARankPage* page) : CKVGrid(size), m_page(page) {}
    BOOL OnTapAndHold(CPoint screenPt) override;

protected:
    BOOL OnCommand(WPARAM wp, LPARAM lp) override;

private:
    CKvPDARankPage* m_page;
};

class CKvPDARankPage : public CKvPDAPage {
public:
    CKvPDARankPage();
    ~CKvPDARankPage() override;

    int OnSymbolReply(int row, int column) override;
    int OnFieldUpdate(int row, int column, CString symbol, WORD field, int change, CString value) override;
    void StartData() override;
    void StopData() override;
    void RestartData() override { StandardRestartData(); }
    void ReleaseData() override { StopData(); }
    void ShowPage() override { StandardShowPage(); }
    void HidePage() override { StandardHidePage(); }
    void UpdateCommandBar() override;
    int LoadSettings(CString name) override;
    // A dragged width is kept like any change: a file not the page's own is
    // kept by a copy at once.
    void OnColumnWidthDragged() override { m_file.Changed(); }
    BOOL OnCommand(WPARAM wp, LPARAM lp) override;

    // A rank file was downloaded or found current: the menu or a sheet of
    // this page is read again.
    void OnRankFileArrived(const CString& baseName);

    void OnSheetChange();
    void OnRowCountChange();
    // The popup menu's commands: 3001 chart, 3002 quote page, 3003 best fit.
    void OnMenuCommand(UINT id);
    BOOL SaveRankSettings();
    void SaveColumnWidths();

    // ---- state ----
    int GetRowCount() const { return m_rowCount; }
    int GetBestFitFlag() const { return m_bestFit; }
    size_t GetEntryCount() const { return m_entries.size(); }
    const RankMenuEntry* GetCurrentEntry() const;
    // The half shown in the current language (the other when it is missing).
    const RankSheet* CurrentSheet() const;
    CRankListCtrl* GetGrid() const { return m_grid.get(); }
    CComboBox& GetSheetCombo() { return m_sheetCombo; }
    CComboBox& GetRowCombo() { return m_rowCombo; }
    size_t GetWatchCount() const { return m_watches.size(); }
    CString GetSettingsPath() const;
    CString GetMenuFile() const { return RankMenuFileOf(m_pageName); }
    // The symbol the menu commands would open for the active row ("" none).
    CString SymbolOfActiveRow() const;

protected:
    int OnCreate(LPCREATESTRUCT cs) override;
    void OnSize(UINT type, int cx, int cy) override;
    void OnDraw(CDC* dc) override;

private:
    void LoadRankMenu();
    void FillSheetCombo();
    void LoadSheet(int index);
    void CreateGrid(const RankSheet& sheet);
    // Column 0 "Num" and the sheet's titles, in the current language.
    void SetColumnTitles(CKVGrid& grid, const RankSheet& sheet);
    void ApplyCellModes(const RankSheet& sheet);
    // Whether the half's cell modes, applied over those the grid holds,
    // leave every cell as a new grid for the half would have it.
    bool ModesApplyOver(const RankSheet& sheet) const;
    void SetRowCountFromIndex(int index);
    // The row-count choice the file keeps for the rows shown.
    int RowCountIndex() const;
    // Selects the first sheet whose file is named so, ignoring case.
    void SelectSheetNamed(const CString& file);
    CString ReadSettingsText() const;
    // The settings text with the page's [GENERAL] entries as it writes them
    // (RANKNUM, IsBestFit, CurrentPage: the current sheet's file, else the
    // name the file held); present: only the entries the text holds, as a
    // rewrite of what the page read adds none.
    CString GeneralRewrite(const CString& text, bool present) const;
    // A width the user dragged is a change of the page's file.
    void NoteWidthDrag();
    // Puts the current sheet's widths, both halves, into its section of the
    // settings text; false (text as it was) without a sheet or widths.
    bool PutCurrentWidths(CString& text) const;

    std::unique_ptr<CPageListenerAdapter> m_adapter;
    std::vector<std::unique_ptr<RankMenuEntry>> m_entries;
    int m_current = -1;
    CComboBox m_sheetCombo, m_rowCombo;
    std::unique_ptr<CRankListCtrl> m_grid;
    int m_rowCount = 15;
    int m_bestFit = 1;
    CWatchList m_watches;
    const RankSheet* m_watchedSheet = nullptr;  // the half StartData subscribed
    // The modes the grid's cells were given, by (column, row).
    struct CellMode {
        bool range = false, field = false;
    };
    std::map<std::pair<int, int>, CellMode> m_cellModes;
    CSettingsFileGuard m_file;  // the page's ".conf"
    CString m_fileCurrent;      // its CurrentPage as read
    bool m_sheetPicked = false;  // the user picked a sheet since the load
};
