// The portfolio page (kind 12, "Portfolio1"): up to 30 positions, each a
// symbol, a side, an open price and a volume, with the live price of each
// symbol, the profit of each position and, below the list, the total
// profit, the profit as a share of cost, the total cost and the total
// value. A double tap on a row edits its position in the entry dialog; a
// hold opens the row menu. The positions live in "<name>.profit".
#pragma once

#include "pages/KVGrid.h"
#include "pages/KvPDAPage.h"
#include "pages/PageListenerAdapter.h"
#include "pages/RowSubscriber.h"
#include "pages/SettingsText.h"

#include <memory>
#include <vector>

class CKvPDAPortfolio;

class CPortfolioList : public CKVGrid {
public:
    CPortfolioList(CKvPDAPortfolio* page, GridSize size) : CKVGrid(size), m_page(page) {}
    BOOL OnTapAndHold(CPoint screenPt) override;

protected:
    void OnLButtonDblClk(UINT flags, CPoint pt) override;

private:
    CKvPDAPortfolio* m_page;
};

class CKvPDAPortfolio : public CKvPDAPage {
public:
    static constexpr int kRows = 30;
    static constexpr int kColumns = 6;
    static constexpr int kLastTradeField = 133;
    enum Column { COL_SYMBOL, COL_SIDE, COL_OPEN, COL_VOLUME, COL_PRICE, COL_PROFIT };
    enum : UINT { ID_ADD_ROW = 3001, ID_DEL_ROW = 3002, ID_OPEN_CHART = 3004, ID_QUOTE_PAGE = 3005, ID_BEST_FIT = 3006 };

    struct Position {
        CString symbol;
        int side = 0;  // 0 buy, 1 sell
        CString open, volume;
    };

    CKvPDAPortfolio();
    ~CKvPDAPortfolio() override;

    int OnSymbolReply(int row, int column) override;
    int OnFieldUpdate(int row, int column, CString symbol, WORD field, int change, CString value) override;
    void StartData() override;
    void StopData() override;
    void RestartData() override { StandardRestartData(); }
    void ReleaseData() override { StandardReleaseData(); }
    void ShowPage() override { StandardShowPage(); }
    void HidePage() override { StandardHidePage(); }
    void UpdateCommandBar() override;
    int LoadSettings(CString name) override;
    // A dragged width is kept like any change: a file not the page's own is
    // kept by a copy at once.
    void OnColumnWidthDragged() override { m_file.Changed(); }

    void SubscribeRow(int row);
    void UnsubscribeRow(int row);
    void ComputeRowProfit(int row);
    void ComputeTotals();
    void InsertRow(int row);
    void DeleteRow(int row);
    // Opens the entry dialog for the row; true when the row changed.
    bool EditRow(int row);
    // Takes a position into the row (what the dialog's OK does).
    void SetPosition(int row, const Position& p);
    void OpenRowChart(int row);
    void OpenRowQuote(int row);
    bool SavePortfolioSettings();
    void SetColumnTitles();
    void RunCommand(UINT id);
    void OnHold(CPoint screenPt);

    static CString FormatFile(const std::vector<Position>& rows, const std::vector<int>& widths);
    // The profit text by its size: "1.00M", "1.00K", "999.50", "5.000", "0.2500".
    static CString FormatProfit(double profit);

    // ---- state (tests) ----
    CPortfolioList* GetGrid() const { return m_grid.get(); }
    const Position& GetPosition(int row) const { return m_rows[Row(row)]; }
    double GetTotalCost() const { return m_cost; }
    double GetTotalValue() const { return m_value; }
    double GetTotalProfit() const { return m_profit; }
    // The four lines of the totals band as drawn.
    std::vector<CString> TotalsTexts() const;

protected:
    int OnCreate(LPCREATESTRUCT cs) override;
    void OnSize(UINT type, int cx, int cy) override;
    void OnDraw(CDC* dc) override;
    BOOL OnCommand(WPARAM wp, LPARAM lp) override;

private:
    static std::size_t Row(int row) { return static_cast<std::size_t>(row < 0 ? 0 : row >= kRows ? kRows - 1 : row); }
    static bool ValidRow(int row) { return row >= 0 && row < kRows; }
    void ShowRow(int row);
    bool RowFigures(int row, double& volume, double& open, double& price) const;
    void Changed();

    CPageListenerAdapter m_adapter{this};
    CRowSubscriber m_subs{&m_adapter};
    std::unique_ptr<CPortfolioList> m_grid;
    std::vector<Position> m_rows;
    double m_cost = 0, m_value = 0, m_profit = 0;
    bool m_loaded = false;
    CSettingsFileGuard m_file;  // the page's ".profit"
};
