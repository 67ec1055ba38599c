// The intraday page over a trades series handed to it directly: prices of
// different lengths ordered by value in the price list and the volume
// chart, on the full fill and on every new trade.
#include "ChartPageFixture.h"

#include "chart/ChartSeries.h"
#include "chart/ChartTime.h"
#include "chart/KvPDAIntradayPage.h"
#include "pages/PageHost.h"
#include "platform/ui/DC.h"
#include "platform/ui/TestDriver.h"

#include <memory>
#include <vector>

namespace {

struct IntradayPageTest : PageOnHost<CKvPDAIntradayPage> {
    CChartSeries series{L"0005", PERIOD_TRADES, 0};

    void Trade(double price, double volume, wchar_t side) {
        std::int64_t t = ChartFromLocal(2026, 3, 2, 9, 30, 0) + series.GetCount() * 7LL;
        series.AppendBar(new CChartBar(t, 0, price, 0, 0, volume, 0, 0, ' ', side));
    }
    std::vector<CString> PriceRows() {
        std::vector<CString> rows;
        for (int r = 0; r < page->GetPriceList()->GetItemCount(); ++r) rows.push_back(page->GetPriceList()->GetItemText(r, 0));
        return rows;
    }
};

// As text "9.870" sorts above "12.340" and "100.50" below "12.340": a price
// ladder out of order. By value the rows run 100.50, 12.340, 10.500, 9.870,
// whether they come in one fill or trade by trade, and the chart draws them
// in that order from the top.
TEST_F(IntradayPageTest, prices_run_from_the_highest_down_by_value) {
    ASSERT_GT(CString(L"9.870").Compare(L"12.340"), 0);  // the text order
    Trade(9.87, 1000, L'B');
    Trade(12.34, 2000, L'A');
    Trade(10.5, 500, L'X');
    page->OnSeriesData(0, 0, SERIES_COMPLETE, &series);
    EXPECT_EQ(PriceRows(), (std::vector<CString>{L"12.340", L"10.500", L"9.870"}));
    Trade(100.5, 300, L'B');
    page->OnSeriesData(0, 0, SERIES_APPENDED, &series);
    Trade(9.87, 300, L'A');
    page->OnSeriesData(0, 0, SERIES_APPENDED, &series);
    const std::vector<CString> want{L"100.50", L"12.340", L"10.500", L"9.870"};
    EXPECT_EQ(PriceRows(), want);
    // The chart, drawn: the price texts from the top down in the same order.
    page->GetViewList()->SetCurSel(2);
    page->SendMessage(WM_COMMAND, MAKEWPARAM(CKvPDAIntradayPage::ID_VIEW, CBN_SELCHANGE), 0);
    TestDriver::RecordDrawnTexts();
    TextLog::Clear();
    parent.UpdateWindow();
    page->Invalidate();
    page->UpdateWindow();
    TestDriver::Pump();
    std::vector<int> tops;
    for (const CString& text : want) {
        auto drawn = TextLog::Find(text);
        ASSERT_FALSE(drawn.empty());
        tops.push_back(drawn.front().rect.top);
    }
    for (std::size_t i = 1; i < tops.size(); ++i) EXPECT_LT(tops[i - 1], tops[i]) << i;
    TestDriver::SaveScreen("intraday_prices_by_value");
    TextLog::Clear();
}

}  // namespace
