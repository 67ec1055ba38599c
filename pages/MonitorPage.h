// The monitor page (kind 1): a watch list of up to 30 symbols down the
// frozen first column of its grid and one column per chosen field across,
// every cell kept live from the stores. Its rows and columns live in the
// page file "<name>.mon". The pages "Index" and "Forex" are fixed lists
// (15 and 14 rows) that the user cannot edit and that show names instead
// of symbols in some languages.
#pragma once

#include "pages/KVGrid.h"
#include "pages/KvPDAPage.h"
#include "pages/PageListenerAdapter.h"
#include "pages/RowSubscriber.h"
#include "pages/SettingsText.h"

#include <map>
#include <memory>
#include <vector>

class CKvPDAMonitorPage;

// The monitor's grid: hands typed symbols, title taps and holds to its page.
class CMonitorList : public CKVGrid {
public:
    CMonitorList(CKvPDAMonitorPage* page, GridSize size) : CKVGrid(size), m_page(page) {}
    void OnEditEnd(int column, int row, const CString& text, EditEnd how) override;
    int OnHeaderItemClick(NMHEADER* nm) override;
    BOOL OnTapAndHold(CPoint screenPt) override;

private:
    CKvPDAMonitorPage* m_page;
};

class CKvPDAMonitorPage : public CKvPDAPage {
public:
    static constexpr int kMaxRows = 30;
    static constexpr int kMaxColumns = 64;       // data columns a page file may ask for
    static constexpr int kPriceChangeTag = 1000; // the watch of field 140 that colours a row
    static constexpr int kPriceChangeField = 140;
    static constexpr int kSymbolNameField = 142;
    // The tap-and-hold menu.
    enum : UINT {
        ID_ADD_ROW = 3001,
        ID_DEL_ROW = 3002,
        ID_OPEN_CHART = 3004,
        ID_QUOTE_PAGE = 3005,
        ID_ADD_COLUMN = 3006,
        ID_DEL_COLUMN = 3007,
        ID_CHANGE_COLUMN = 3008,
        ID_BEST_FIT = 3009,
        ID_TITLE_FIRST = 10000,  // title menu: 10000 + position in the offered fields
    };

    CKvPDAMonitorPage();
    ~CKvPDAMonitorPage() override;

    // ---- page operations ----
    int OnSymbolReply(int row, int column) override;
    int OnFieldUpdate(int row, int column, CString symbol, WORD field, int change, CString value) override;
    void StartData() override;
    void StopData() override;
    void RestartData() override { StandardRestartData(); }
    void ReleaseData() override;
    void ShowPage() override;
    void HidePage() override { StandardHidePage(); }
    void UpdateCommandBar() override;
    void SetSymbol(CString symbol) override;
    // A dragged width is kept like any change: a file not the page's own is
    // kept by a copy at once.
    void OnColumnWidthDragged() override { m_file.Changed(); }

    // ---- the page file ----
    // 1 loaded, or the default columns when the file is missing; 0 when it
    // exists but cannot be read as a page file (binary, too large, not
    // readable), so that it is never overwritten.
    int LoadMonitorSettings(const CString& name, int editable);
    // Writes "<name>.mon" whole. False when nothing was written.
    bool SaveMonitorSettings();
    static CString FormatFile(const CString& name, const std::vector<CString>& symbols,
                              const std::vector<CString>& chineseNames, const std::vector<CString>& englishNames,
                              const std::vector<int>& fields, const std::vector<int>& widths, int symbolWidth,
                              COLORREF back, int bestFit, int rowCount);

    // ---- what the user does ----
    // A command of the tap-and-hold menu on the active cell.
    void RunCommand(UINT id);
    // The title menu's pick: field for data column (grid column) column.
    void SetColumnField(int column, int field);
    // "Change Column": runs the column dialog.
    void ChangeColumns();
    // A title tap on a grid column.
    void OnTitleTap(int column);
    // A hold on the grid at a screen point: the menu.
    void OnHold(CPoint screenPt);
    // A typed symbol in column 0 (Enter moves on to the next row).
    void OnSymbolTyped(int row, const CString& text, bool enter);

    // ---- state (tests and the application) ----
    CMonitorList* GetGrid() const { return m_grid.get(); }
    const std::vector<int>& GetColumnFields() const { return m_fields; }
    const CString& GetSymbol(int row) const;
    int GetRowCount() const { return m_rowCount; }
    int IsEditable() const { return m_editable; }
    int GetBestFit() const { return m_bestFit; }
    COLORREF GetBackColor() const { return m_back; }
    // Every field a column may still show (the fields not shown yet).
    std::vector<int> AvailableFields() const;
    bool IsFixedList() const { return m_fixedList; }

protected:
    int OnCreate(LPCREATESTRUCT cs) override;
    void OnSize(UINT type, int cx, int cy) override;
    BOOL OnCommand(WPARAM wp, LPARAM lp) override;
    void OnKeyDown(UINT ch, UINT repeat, UINT flags) override;

private:
    bool IsIndex() const;
    bool IsForex() const;
    // Lets go of every row; purge: the stores may drop what no one watches
    // (not when the rows are asked for again at once).
    void StopRows(bool purge);
    void SubscribeRow(int row);
    void UnwatchRow(int row);
    void ClearRowData(int row);
    void RebuildGrid();
    // A width the user dragged is a change of the page's file.
    void NoteWidthDrag();
    void RememberWidths();
    void WriteColumnZero();
    CString RowLabel(int row) const;
    bool ValidRow(int row) const { return row >= 0 && row < m_rowCount; }
    void SetRowSymbolText(int row);

    CPageListenerAdapter m_adapter{this};
    CRowSubscriber m_rows{&m_adapter};
    std::unique_ptr<CMonitorList> m_grid;
    std::vector<CString> m_symbols, m_chineseNames, m_englishNames;
    std::vector<int> m_fields;
    std::map<int, int> m_widthByField;  // key 0: the symbol column
    COLORREF m_back = RGB(255, 255, 128);
    int m_rowCount = kMaxRows;
    int m_editable = 1;
    int m_bestFit = 1;
    bool m_fixedList = false;
    bool m_loaded = false;    // a file was read or the defaults taken
    CSettingsFileGuard m_file;  // the page's ".mon"
    bool m_dialogOpen = false;
    CString m_text;  // a value's text as shown, built here
};
