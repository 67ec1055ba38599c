// The historical chart page: the bars of one symbol over one period (tick
// to yearly) as a line, bar, candle or list chart, with one price-pane
// overlay and one lower-pane study, a live header, the last 30 symbols, a
// stylus cursor with a detail window and a zoom by dragging. Bars come from
// the chart data manager; the page keeps its own copy of the visible bars.
#pragma once

#include "chart/ChartControls.h"
#include "chart/ChartSeries.h"
#include "pages/ChartListenerAdapter.h"
#include "pages/KvPDAPage.h"
#include "pages/SettingsText.h"
#include "platform/ui/Button.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/Gdi.h"
#include "platform/ui/ProgressCtrl.h"
#include "studies/Study.h"

#include <memory>

class CDataList;
class CStudySettings;

class CKvPDAChartPage : public CKvPDAPage {
    DECLARE_DYNCREATE(CKvPDAChartPage)
public:
    enum { ID_SYMBOL = 1, ID_PERIOD = 2, ID_STYLE = 3, ID_OVERLAY = 4, ID_PANEL = 5, ID_PLUS = 6, ID_MINUS = 7,
           ID_RESET = 8, ID_DETAIL = 9, ID_PROGRESS = 10, ID_DATALIST = 11, ID_HISTORY_BUTTON = 12, ID_HISTORY = 13 };
    enum { STYLE_LINE = 0, STYLE_BAR = 1, STYLE_CANDLE = 2, STYLE_LIST = 3 };
    static constexpr int kMaxHistory = 30;

    CKvPDAChartPage();
    ~CKvPDAChartPage() override;

    // ---- page operations ----
    int OnSymbolReply(int row, int column) override;
    int OnFieldUpdate(int row, int column, CString symbol, WORD field, int change, CString value) override;
    int OnSeriesData(int row, int column, int kind, void* series) override;
    void StartData() override;
    void StopData() override;
    void OnSecondTick() override;
    void RestartData() override { StandardRestartData(); }
    // Let go at disconnect and exit: the page's data start again at its next show.
    void ReleaseData() override { StandardReleaseData(); m_bNotStarted = 1; }
    void ShowPage() override;
    // Only hides the window: the visible flag and the subscriptions stay.
    void HidePage() override;
    void UpdateCommandBar() override;
    int LoadSettings(CString name) override;
    void SetSymbol(CString symbol) override;
    void OnLayoutChanged(int left, int top, int right, int bottom) override;

    // Writes the settings file (data folder + page name); after the window
    // is gone, what its controls held when it went.
    void SaveSettings();
    // Draws the whole chart again at the next paint.
    void InvalidateChart() { m_bDirty = 1; Invalidate(FALSE); }

    // ---- called by the controls ----
    void OnHistoryPick();
    void OnSymbolEnter();
    void DrawDetail(CDC* dc, const CRect& rect);
    void RequestChart();
    void SubmitSymbol(const CString& text);

    // ---- state, for tests ----
    int GetPeriodType() const;
    int GetStyle() const { return m_style.GetSafeHwnd() ? m_style.GetCurSel() : 0; }
    const CString& GetSymbol() const { return m_symbol; }
    // The symbol as the stores and the data manager know it (no trailing blanks).
    CString StoreSymbol() const;
    CChartSeries* GetPageSeries() const { return m_pPageSeries.get(); }
    int GetLastIndex() const { return m_nLast; }
    int GetFirstIndex() const { return m_nFirst; }
    int IsWaiting() const { return m_bWaiting; }
    double GetPriceMax() const { return m_dMax; }
    double GetPriceMin() const { return m_dMin; }
    double GetAxisStep() const { return m_dStep; }
    double GetBarSpacing() const { return m_dSpacing; }
    COverlayStudy* GetOverlay() const { return m_pOverlay.get(); }
    CPanelStudy* GetPanel() const { return m_pPanel.get(); }
    // How many overlays and lower studies were made anew (each calculated
    // over the whole series) since the page was made.
    int GetStudiesMade() const { return m_nStudiesMade; }
    CDataList* GetDataList() const { return m_pDataList; }
    CChartDetailWnd* GetDetailWnd() { return &m_detail; }
    CChartHistoryList* GetHistoryList() { return &m_history; }
    CChartSymbolEdit* GetSymbolEdit() { return &m_edit; }
    CComboBox* GetCombo(int id);
    int GetCursorX() const { return m_nCursorX; }
    // The bottom of the page's usable area.
    int GetChartBottom() const;
    // The history length this page asks for.
    int GetHistNumRec() const;

    // Fills the period and style combos in the current language, keeping their selections.
    void FillCombos();

protected:
    int OnCreate(LPCREATESTRUCT cs) override;
    void OnDestroy() override;
    void OnSize(UINT type, int cx, int cy) override;
    void OnDraw(CDC* dc) override;
    BOOL OnEraseBkgnd(CDC* dc) override;
    BOOL OnCommand(WPARAM wp, LPARAM lp) override;
    void OnLButtonDown(UINT flags, CPoint pt) override;
    void OnMouseMove(UINT flags, CPoint pt) override;
    void OnLButtonUp(UINT flags, CPoint pt) override;

private:
    void OnPeriodChange();
    void OnStyleChange();
    void OnStudyChange();
    void OnButton(int id);
    void ReadSettingsFile(const CString& path);
    // The settings file's text from the controls.
    CString SettingsText() const;
    // The newest-first rows of a list of bars with open, high and low.
    void FillDataListRows(CChartSeries* series);
    void BuildDataList(CChartSeries* series);
    // The top row of the bar list from the newest bar.
    void WriteNewestRow(CChartSeries* series);
    void ComputePriceRange();
    // The series the studies were last calculated over.
    bool OwnSeries(const CChartSeries* s) const {
        return s == m_pStudySource && s->GetPeriodType() == m_nStudyPeriod && s->GetSymbol() == m_studySymbol;
    }
    void PlaceDetail();
    int CountAt(int x) const;
    int SnapX(int x, bool half) const;
    int Language() const;
    CStudySettings* Settings() const;
    void ShowProgress();

    // Drawing.
    void PaintChart(CDC* dc, const CRect& client, int bottom);
    void DrawPriceAxis(CDC* dc, int left, int top, int right, int pane);
    void DrawTimeAxis(CDC* dc, int left, int right, int bottom);
    void DrawBars(CDC* dc, int left, int pane);
    void DrawChartTitle(CDC* dc, const CRect& r);
    void DrawLiveTexts(CDC* dc, int top, int right);
    int PriceY(double v, int pane) const;

    std::unique_ptr<CChartListenerAdapter> m_pListener;
    CSettingsFileGuard m_file;  // the settings file
    CChartSymbolEdit m_edit;
    CComboBox m_period, m_style, m_overlayCombo, m_panelCombo;
    CButton m_plus, m_minus, m_reset, m_historyButton;
    CProgressCtrl m_progress;
    CDataList* m_pDataList = nullptr;
    CString m_symbol;
    int m_bRangeChanged = 0, m_bResized = 0, m_bOverlayChanged = 0, m_bPanelChanged = 0;
    int m_bDirty = 1;
    std::unique_ptr<CChartSeries> m_pPageSeries;
    int m_nCursorX = -1, m_nCursorY = -1;
    double m_dSpacing = 0.0;
    CChartDetailWnd m_detail;
    int m_nDragStartX = -1, m_nDragStartY = -1, m_nDragEndX = -1, m_nDragEndY = -1;
    CString m_priceText, m_text129, m_text130;
    double m_dMax = 0.0, m_dMin = 0.0, m_dStep = 0.0;
    std::unique_ptr<COverlayStudy> m_pOverlay;
    std::unique_ptr<CPanelStudy> m_pPanel;
    // The series, symbol and period the studies were last calculated over
    // (only compared, never read through), and whether they must be made
    // anew at the next series event whatever its kind.
    const CChartSeries* m_pStudySource = nullptr;
    CString m_studySymbol;
    int m_nStudyPeriod = -1;
    int m_bStudiesStale = 1;
    int m_nStudiesMade = 0;
    CBitmap m_chartBitmap;
    CFont m_font;
    int m_bZoom = 0, m_bDragging = 0;
    int m_nBusy = -1;
    int m_nVolumeColumn = -1, m_nTurnoverColumn = -1, m_nOpenInterestColumn = -1;
    CChartHistoryList m_history{this};
    int m_bWaiting = 0;
    int m_nLast = 300, m_nFirst = 0;
    int m_nSeriesCount = 0;
    int m_nPriceField = 129;  // the field watched for the price text
    int m_nDataListType = -1;
    // The period type in force: the one asked for until the period box changes.
    int m_nPeriodType = 0;
    // The settings file's text taken as the window went.
    CString m_savedSettings;
    // The data have not started online since the page was made or let them
    // go (a page shown before the logon, or through a disconnect): the next
    // show starts them.
    int m_bNotStarted = 1;
};
