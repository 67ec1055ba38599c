// The intraday page: the trades of one symbol for one day as a trade list,
// a volume-by-price list or a volume-by-price chart, with two summary lines
// (B-side, A-side and other volume with their shares, and the volume
// weighted average price). Today's trades stay live.
#pragma once

#include "chart/ChartSeries.h"
#include "pages/ChartListenerAdapter.h"
#include "pages/IntradayEdit.h"
#include "pages/KvPDAPage.h"
#include "platform/ui/Button.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/DateTimeCtrl.h"
#include "platform/ui/Gdi.h"
#include "platform/ui/ListCtrl.h"

#include <cstdint>
#include <map>
#include <memory>

// Volume traded at one price.
struct CPriceVolume {
    CString text;
    double price = 0;
    std::int64_t total = 0, b = 0, a = 0, x = 0;
};
// Prices, highest first.
using CPriceMap = std::map<double, CPriceVolume, std::greater<double>>;

class CDistributChart : public CScrollView {
    DECLARE_DYNCREATE(CDistributChart)
public:
    CDistributChart() = default;
    void SetData(const CPriceMap* map);
    std::int64_t GetLargest() const { return m_largest; }

protected:
    void OnDraw(CDC* dc) override;
    void OnVScroll(UINT code, UINT pos, CScrollBar* bar) override;

private:
    const CPriceMap* m_pMap = nullptr;
    std::int64_t m_largest = 0;
};

class CKvPDAIntradayPage : public CKvPDAPage, public CIntradayEditOwner {
    DECLARE_DYNCREATE(CKvPDAIntradayPage)
public:
    enum { ID_EDIT = 1, ID_VIEW = 2, ID_TRADES = 3, ID_PRICES = 4, ID_CHART = 5, ID_DATE = 6, ID_GO = 7 };

    CKvPDAIntradayPage();
    ~CKvPDAIntradayPage() override;

    int OnSymbolReply(int row, int column) override;
    int OnFieldUpdate(int, int, CString, WORD, int, CString) override { return 0; }
    int OnSeriesData(int row, int column, int kind, void* series) override;
    void StartData() override { OnSymbolEntered(); }
    // Stop data keeps the page base's empty body: hidden, the page goes on
    // following today's trades, and shown again it has nothing to restart.
    void RestartData() override { StandardRestartData(); }
    // At disconnect the series go with the data manager: the next start asks
    // for the same symbol again.
    void ReleaseData() override { StandardReleaseData(); m_bReload = 1; }
    void ShowPage() override { StandardShowPage(); }
    void HidePage() override { StandardHidePage(); }
    void UpdateCommandBar() override;
    void SetSymbol(CString symbol) override;
    void OnLayoutChanged(int left, int top, int right, int bottom) override;

    // CIntradayEditOwner
    CKvPDAPage* GetOwnerPage() override { return this; }
    void SetNewSymbolFlag(int flag) override { m_bReload = flag; }
    int OnSymbolEntered() override;

    static CString FormatTradeLine(const CChartBar& bar, CString columns[3]);
    static CString FormatVolumeText(std::int64_t n);
    // The two summary lines.
    void GetSummary(CString& line1, CString& line2) const;

    // For tests.
    CListCtrl* GetTradeList() { return &m_trades; }
    CListCtrl* GetPriceList() { return &m_prices; }
    CDistributChart* GetChart() { return m_pChart; }
    CComboBox* GetViewList() { return &m_view; }
    CDateTimeCtrl* GetDatePicker() { return &m_date; }
    CIntradayEdit* GetEdit() { return &m_edit; }
    const CPriceMap& GetPriceMap() const { return m_map; }
    const CString& GetSymbol() const { return m_symbol; }
    int GetTradeCount() const { return m_trades.GetSafeHwnd() ? m_trades.GetItemCount() : 0; }

protected:
    int OnCreate(LPCREATESTRUCT cs) override;
    void OnDraw(CDC* dc) override;
    BOOL OnEraseBkgnd(CDC* dc) override;
    BOOL OnCommand(WPARAM wp, LPARAM lp) override;

private:
    void Clear();
    void AddTrade(const CChartBar& bar);
    void AddToMap(const CChartBar& bar);
    void FillPriceRow(int row, const CPriceVolume& p);
    void PlacePriceRow(double price);
    void ShowView();
    void Relabel();
    int SummaryTop() const;
    CString StoreSymbol() const;

    std::unique_ptr<CChartListenerAdapter> m_pListener;
    CIntradayEdit m_edit;
    CComboBox m_view;
    CListCtrl m_trades, m_prices;
    CDistributChart* m_pChart = nullptr;
    CDateTimeCtrl m_date;
    CButton m_go;
    CString m_symbol;
    CPriceMap m_map;
    CFont m_font;
    double m_vwapSum = 0;
    std::int64_t m_bCount = 0, m_bVolume = 0, m_aCount = 0, m_aVolume = 0, m_xCount = 0, m_xVolume = 0;
    int m_bReload = 0;
};
