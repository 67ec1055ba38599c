// The page base class: default operations, the standard show/hide bodies
// while connected and not, and the listener adapters.
#include "pages/ChartListenerAdapter.h"
#include "pages/KvPDAPage.h"
#include "pages/PageHost.h"
#include "pages/PageListenerAdapter.h"
#include "PageParent.h"
#include "platform/ui/TestDriver.h"

#include <gtest/gtest.h>

namespace {

// Stands in for the page host; IsConnected returns the public connected field, which tests set to
// 1 to make the standard show and hide bodies also start and stop data.
class FakeHost : public PageHost {
public:
    int connected = 0;
    int IsConnected() const override { return connected; }
};

// Counts StartData and StopData calls and keeps the last callback arguments, while restart,
// release, show and hide go to the base's Standard bodies so the counts show what those bodies
// call. Returns of 7 and 5, and OnSeriesData echoing its third argument, tell these overrides
// apart from the base's 0.
class StandardPage : public CKvPDAPage {
public:
    int starts = 0, stops = 0;
    int row = -1, column = -1, change = -1, series = 0;
    WORD field = 0;
    CString symbol, value;
    void StartData() override { ++starts; }
    void StopData() override { ++stops; }
    void RestartData() override { StandardRestartData(); }
    void ReleaseData() override { StandardReleaseData(); }
    void ShowPage() override { StandardShowPage(); }
    void HidePage() override { StandardHidePage(); }
    int OnFieldUpdate(int r, int c, CString s, WORD f, int ch, CString v) override {
        row = r; column = c; symbol = s; field = f; change = ch; value = v;
        return 7;
    }
    int OnSymbolReply(int r, int c) override { row = r; column = c; return 5; }
    int OnSeriesData(int r, int c, int e, void*) override { ++series; return e; }
};

struct PageTest : ::testing::Test {
    FakeHost host;
    CWnd parent;
    // Each test starts from a reset driver; the parent opened here, tied to host, is what Create
    // needs, so pages are made only after SetUp.
    void SetUp() override {
        TestDriver::Reset();
        ASSERT_NO_FATAL_FAILURE(OpenPageParent(host, parent));
    }
    void TearDown() override {
        ClosePageParent(parent);
    }
    void Create(CKvPDAPage& page) {
        // Creates a 240 by 300 child of the parent and then gives it the initial update a view
        // would get.
        ASSERT_TRUE(page.Create(nullptr, nullptr, WS_CHILD, RECT{0, 0, 240, 300}, &parent, 1));
        page.OnInitialUpdate();
    }
};

}  // namespace

TEST_F(PageTest, a_page_with_the_base_defaults_accepts_every_operation) {
    CKvPDAPage page;
    Create(page);
    EXPECT_EQ(page.OnSymbolReply(1, 2), 0);
    EXPECT_EQ(page.OnFieldUpdate(1, 2, L"00005", 33, 0, L"1.0"), 0);
    EXPECT_EQ(page.OnSeriesData(1, 2, 3, nullptr), 0);
    EXPECT_EQ(page.LoadSettings(L"x"), 0);
    page.StartData();
    page.StopData();
    page.OnPoll();
    page.OnSecondTick();
    page.OnMinuteTick();
    page.RestartData();
    page.ReleaseData();
    page.ShowPage();  // the base body does nothing, not even show
    EXPECT_FALSE(page.IsWindowVisible());
    EXPECT_EQ(page.IsPageVisible(), 0);
    page.HidePage();
    page.UpdateCommandBar();
    page.SetSymbol(L"00005");
    page.OnLayoutChanged(0, 0, 320, 148);
    // The base size stays 100 by 100 even after the 320 by 148 layout change.
    EXPECT_EQ(page.GetTotalSize().cx, 100);
    EXPECT_EQ(page.GetTotalSize().cy, 100);
}

TEST_F(PageTest, standard_show_and_hide_start_and_stop_data_only_while_connected) {
    StandardPage page;
    Create(page);
    page.ShowPage();
    EXPECT_TRUE(page.IsWindowVisible());
    EXPECT_EQ(page.IsPageVisible(), 1);
    // host.connected is still 0, so the standard show makes the window visible without starting
    // data.
    EXPECT_EQ(page.starts, 0);
    page.HidePage();
    EXPECT_FALSE(page.IsWindowVisible());
    EXPECT_EQ(page.IsPageVisible(), 0);
    EXPECT_EQ(page.stops, 0);

    host.connected = 1;
    page.ShowPage();
    EXPECT_EQ(page.starts, 1);
    page.HidePage();
    EXPECT_EQ(page.stops, 1);
    // While connected, restart adds one start and release one stop, so each count goes from 1 to
    // 2.
    page.RestartData();
    page.ReleaseData();
    EXPECT_EQ(page.starts, 2);
    EXPECT_EQ(page.stops, 2);
}

TEST_F(PageTest, window_only_bodies_leave_the_data_alone) {
    StandardPage page;
    Create(page);
    host.connected = 1;
    page.ShowWindowOnly();
    EXPECT_TRUE(page.IsWindowVisible());
    page.HideWindowOnly();
    EXPECT_FALSE(page.IsWindowVisible());
    // Even while connected, the window-only bodies change visibility and never call StartData or
    // StopData.
    EXPECT_EQ(page.starts + page.stops, 0);
}

TEST_F(PageTest, the_adapter_forwards_values_and_records_and_nothing_else) {
    StandardPage page;
    CPageListenerAdapter adapter(&page);
    PageListener& listener = adapter;
    listener.OnFieldValue(3, 4, L"00005", 142, 2, L"88.50");
    EXPECT_EQ(page.row, 3);
    EXPECT_EQ(page.column, 4);
    EXPECT_EQ(page.symbol, L"00005");
    EXPECT_EQ(page.field, 142);
    EXPECT_EQ(page.change, 2);
    EXPECT_EQ(page.value, L"88.50");
    EXPECT_EQ(listener.OnRecord(9, 1), 5);
    EXPECT_EQ(page.row, 9);
    // The plain adapter answers series data with 0 and never reaches the page, so series stays 0.
    EXPECT_EQ(listener.OnSeriesData(1, 2, 3, nullptr), 0);
    EXPECT_EQ(page.series, 0);
    // The news calls are only made here, with no result checked.
    listener.OnNewsItem(0, 0, nullptr);
    listener.OnNewsText(L"story");
}

TEST_F(PageTest, the_chart_adapter_also_forwards_series_data) {
    StandardPage page;
    CChartListenerAdapter adapter(&page);
    PageListener& listener = adapter;
    // The chart adapter returns the page's answer, which is the third argument, 42.
    EXPECT_EQ(listener.OnSeriesData(1, 2, 42, &page), 42);
    EXPECT_EQ(page.series, 1);
    EXPECT_EQ(listener.OnRecord(1, 1), 5);
}
