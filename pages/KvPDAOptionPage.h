// The option page (kind 8, "Option0".."Option9"): the series of one option
// class, one row per series record that the server publishes under the
// class symbol, cut into the chosen columns by the field positions of the
// class's security record. "+" and "-" step the symbol to the next or the
// previous contract month; holding the stylus on a row shows every field of
// the row in the detail window.
#pragma once

#include "pages/KVGrid.h"
#include "pages/KvPDAPage.h"
#include "pages/ListPageParts.h"
#include "pages/SettingsText.h"
#include "platform/ui/Button.h"

#include <functional>
#include <memory>
#include <vector>

class CKvPDAOptionPage;
class CPageListenerAdapter;
class CSecurity;

struct OptionColumn {
    wchar_t code;            // field code character in the series record
    const wchar_t* english;
    const wchar_t* chinese;  // Traditional
};
inline constexpr int kOptionColumnCount = 12;
extern const OptionColumn kOptionColumns[kOptionColumnCount];
std::vector<CString> OptionColumnTitles(int language);

// Series records kept (rows 0..199); rows beyond are neither shown nor kept.
inline constexpr int kMaxOptionSeries = 200;

class COptionEdit : public CSymbolEntryEdit {
public:
    void SetPage(CKvPDAOptionPage* page) { m_page = page; }

protected:
    void OnEntered(const CString& text) override;

private:
    CKvPDAOptionPage* m_page = nullptr;
};

class COptionList : public CKVGrid {
public:
    COptionList(GridSize size, CKvPDAOptionPage* page) : CKVGrid(size), m_page(page) {}
    int OnHeaderItemClick(NMHEADER* nm) override;

protected:
    void OnLButtonDown(UINT flags, CPoint pt) override;
    void OnLButtonUp(UINT flags, CPoint pt) override;

private:
    CKvPDAOptionPage* m_page;
};

class COptionDetailWnd : public CWnd {
public:
    void SetPage(CKvPDAOptionPage* page) { m_page = page; }

protected:
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC*) override { return TRUE; }

private:
    CKvPDAOptionPage* m_page = nullptr;
};

class CKvPDAOptionPage : public CKvPDAPage {
public:
    CKvPDAOptionPage();
    ~CKvPDAOptionPage() override;

    // ---- page operations ----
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
    void SetSymbol(CString symbol) override;
    BOOL OnCommand(WPARAM wp, LPARAM lp) override;

    // ---- own operations ----
    void RequestOption(const CString& symbol);
    void CreateGrid();
    BOOL SaveOptionSettings();
    void EditColumns();
    // The text of one field of one series record ("" when it cannot be cut).
    CString ExtractOptionField(const CString& symbol, wchar_t code, const CString& record) const;
    void DrawDetail(CDC* dc, const CRect& rect);
    // Enter in the symbol box.
    void OnSymbolEntered(const CString& typed);
    // "+" (1) and "-" (-1).
    void StepMonth(int step);
    // The detail window at a tap (grid client point) and its hiding.
    void ShowDetail(CPoint gridPt);
    void HideDetail();

    // ---- state ----
    const CString& GetSymbolText() const { return m_symbol; }
    const CString& GetRequestSymbol() const { return m_request; }
    const CString& GetOptionName() const { return m_optionName; }
    const std::vector<int>& GetColumns() const { return m_columns; }
    const CString& GetSeries(int row) const;
    COptionList* GetGrid() const { return m_grid.get(); }
    COptionEdit& GetEdit() { return m_edit; }
    COptionDetailWnd& GetDetail() { return m_detail; }
    size_t GetWatchCount() const { return m_watches.size(); }
    CString GetFilePath() const;
    // The lines the detail window shows for a row ("title:value").
    std::vector<CString> DetailLines(int row) const;

protected:
    int OnCreate(LPCREATESTRUCT cs) override;
    void OnSize(UINT type, int cx, int cy) override;
    void OnDraw(CDC* dc) override;

private:
    // The security record of the class asked for last (null when the store has none).
    const CSecurity* RequestedClass() const;
    // The page file's text with the widths of widthOf.
    CString SettingsFileText(const std::function<int(int)>& widthOf) const;
    // The page file's text with the widths the file held: what the page
    // writes back right after loading, and its state.
    CString LoadedStateText() const;
    // A width the user dragged is a change of the page's file.
    void NoteWidthDrag();

    std::unique_ptr<CPageListenerAdapter> m_adapter;
    COptionEdit m_edit;
    CString m_symbol;
    std::unique_ptr<COptionList> m_grid;
    CButton m_plus, m_minus;
    std::vector<int> m_columns;
    std::vector<int> m_loadedWidths;  // as the file held them, -1 none
    std::vector<CString> m_series;
    CString m_request;
    CString m_optionName;
    bool m_dialogOpen = false;
    COptionDetailWnd m_detail;
    CWatchList m_watches;
    bool m_nameWatched = false;
    CSettingsFileGuard m_file;
};
