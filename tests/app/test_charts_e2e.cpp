// The chart page against the stand-in quote server: a symbol entered, its
// daily, minute and 8-hour series requested and drawn in each style, the
// list of bars, the detail window under the stylus, a zoom, live prices,
// the settings file at Exit and the pictures of each.
#include "AppFixture.h"

#include "chart/ChartDataManager.h"
#include "chart/ChartTime.h"
#include "chart/KvPDAChartPage.h"
#include "chart/KvPDAIntradayPage.h"
#include "chart/ChartSettingDlg.h"
#include "res/ChartDialogs.h"
#include "store/SecurityStore.h"
#include "studies/MovingAverages.h"
#include "pages/DataList.h"
#include "platform/Registry.h"
#include "platform/TextHelpers.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TestDriver.h"

#include <string>

namespace {

class ChartE2E : public StandInAppTest {
protected:
    CKvPDAChartPage* OpenChart(const wchar_t* symbol) {
        if (!theApp.OpenChartPage(symbol)) return nullptr;
        return dynamic_cast<CKvPDAChartPage*>(theApp.FindPage(L"Chart01"));
    }
    // A first chart page has no period chosen: these choose Daily.
    CKvPDAChartPage* OpenDaily(const wchar_t* symbol) {
        CKvPDAChartPage* page = OpenChart(symbol);
        if (page) Select(page, CKvPDAChartPage::ID_PERIOD, PERIOD_DAY - 1);
        return page;
    }
    // A cold start in `language` against the stand-in.
    bool Connect(int language = 1, const CServerOptions* options = nullptr) {
        StartServer(options ? *options : Options());
        Provision(Address());
        WriteProfileInt(L"General", L"Language", language);
        if (!Start()) return false;
        return RunUntil([] { return theApp.m_bConnected == 1; });
    }
    // The program offline with a real chart page among counting pages.
    CKvPDAChartPage* StartOffline(const wchar_t* symbol) {
        RegisterAllKinds();
        theApp.SetPageCreator(PAGE_CHART, [](const CString&) { return new CKvPDAChartPage(); });
        return Start() ? OpenChart(symbol) : nullptr;
    }
    static CKvPDAIntradayPage* Intraday() { return dynamic_cast<CKvPDAIntradayPage*>(theApp.FindPage(L"Intraday01")); }
    // Series requests the stand-in has had so far.
    std::size_t SeriesRequests() const {
        std::size_t n = 0;
        for (const std::string& r : m_server->Received()) n += r.find("RQRHDR") != std::string::npos;
        return n;
    }
    static CString ColumnTitle(CListCtrl* list, int column) {
        wchar_t buf[64] = {0};
        LVCOLUMN c{};
        c.mask = LVCF_TEXT;
        c.pszText = buf;
        c.cchTextMax = 63;
        list->GetColumn(column, &c);
        return CString(buf);
    }
    void Select(CKvPDAChartPage* page, int id, int index) {
        page->GetCombo(id)->SetCurSel(index);
        page->SendMessage(WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), 0);
    }
    void Rotate(CWnd* page) {
        Screen::Instance().Rotate();
        TestDriver::Pump();
        TestDriver::Advance(1000);
        if (auto* chart = dynamic_cast<CKvPDAChartPage*>(page)) RunUntil([chart] { return !chart->IsWaiting(); }, 200);
        TestDriver::Pump();
    }
    bool Loaded(CKvPDAChartPage* page) {
        return RunUntil([page] { return !page->IsWaiting() && page->GetPageSeries() && page->GetPageSeries()->GetCount() > 0; }, 400);
    }
    // Every row of a trades list shows the bar of its place from the newest
    // (time and close), the top row marked and the others not.
    static void ExpectNewestFirst(CDataList* l, CChartSeries* s, const std::string& tag) {
        int row = 0;
        for (POSITION p = s->GetBarList()->GetTailPosition(); p && row < l->GetRowCount(); ++row) {
            CString want[5];
            CDataList::FormatRow(*s->GetBarList()->GetPrev(p), 0, 0, 0, want);
            EXPECT_TRUE(l->GetCell(0, row)->GetText() == want[0]) << tag << " row " << row;
            EXPECT_TRUE(l->GetCell(1, row)->GetText() == want[1]) << tag << " row " << row;
            EXPECT_EQ(l->GetCell(0, row)->GetBackColor(), row == 0 ? 0x0000FFu : 0x00FF00u) << tag << " row " << row;
        }
    }
};

TEST_F(ChartE2E, daily_chart_of_a_symbol_in_each_style_with_studies) {
    ASSERT_TRUE(Connect());
    CKvPDAChartPage* page = OpenDaily(L"00005");
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(Loaded(page));
    CChartSeries* s = page->GetPageSeries();
    EXPECT_TRUE(page->GetSymbol() == L"00005     ");
    EXPECT_EQ(s->GetPeriodType(), PERIOD_DAY);
    // Daily bars are asked in batches of 50 until the history length.
    CChartSeries* full = theApp.m_pChartData->FindSeries(L"00005", PERIOD_DAY, 0);
    ASSERT_NE(full, nullptr);
    EXPECT_GE(full->GetCount(), 200);
    EXPECT_EQ(theApp.m_pChartData->GetOutstandingCount(), 0);
    // Oldest first, one bar a day, closes around the stand-in's price.
    std::int64_t prev = 0;
    for (POSITION p = full->GetBarList()->GetHeadPosition(); p;) {
        const CChartBar* b = full->GetBarList()->GetNext(p);
        EXPECT_GT(b->GetTime(), prev);
        EXPECT_GT(b->GetClose(), 30.0);
        EXPECT_LT(b->GetClose(), 150.0);
        EXPECT_GE(b->GetHigh(), b->GetLow());
        prev = b->GetTime();
    }
    EXPECT_GT(page->GetPriceMax(), page->GetPriceMin());
    TestDriver::SaveScreen("chart_daily_line");
    Select(page, CKvPDAChartPage::ID_STYLE, CKvPDAChartPage::STYLE_CANDLE);
    TestDriver::SaveScreen("chart_daily_candle");
    Select(page, CKvPDAChartPage::ID_STYLE, CKvPDAChartPage::STYLE_BAR);
    Select(page, CKvPDAChartPage::ID_OVERLAY, OVERLAY_SMA);
    Select(page, CKvPDAChartPage::ID_PANEL, PANEL_VOLUME);
    RunUntil([page] { return page->GetOverlay() && page->GetPanel(); }, 100);
    ASSERT_NE(page->GetOverlay(), nullptr);
    ASSERT_NE(page->GetPanel(), nullptr);
    TestDriver::SaveScreen("chart_daily_bar_sma_volume");
    Select(page, CKvPDAChartPage::ID_OVERLAY, OVERLAY_BOLL);
    Select(page, CKvPDAChartPage::ID_PANEL, PANEL_MACD);
    RunUntil([page] { return page->GetOverlay() && page->GetOverlay()->GetStudyId() == OVERLAY_BOLL; }, 100);
    Select(page, CKvPDAChartPage::ID_STYLE, CKvPDAChartPage::STYLE_CANDLE);
    TestDriver::SaveScreen("chart_daily_candle_boll_macd");

    // The detail window beside the stylus.
    RECT r;
    page->GetClientRect(&r);
    CPoint at(r.right / 2, r.bottom / 3);
    page->SendMessage(WM_LBUTTONDOWN, 0, MAKELPARAM(at.x, at.y));
    TestDriver::Pump();
    EXPECT_TRUE(page->GetDetailWnd()->IsWindowVisible());
    EXPECT_GE(page->GetCursorX(), 0);
    TestDriver::SaveScreen("chart_detail_window");
    page->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(at.x, at.y));
    EXPECT_FALSE(page->GetDetailWnd()->IsWindowVisible());

    // Zoom: "+" and a drag across a third of the chart.
    int last = page->GetLastIndex();
    page->SendMessage(WM_COMMAND, MAKEWPARAM(CKvPDAChartPage::ID_PLUS, BN_CLICKED), 0);
    page->SendMessage(WM_LBUTTONDOWN, 0, MAKELPARAM(r.right / 3, r.bottom / 3));
    page->SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(2 * r.right / 3, r.bottom / 3));
    page->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(2 * r.right / 3, r.bottom / 3));
    RunUntil([page, last] { return page->GetLastIndex() < last; }, 100);
    EXPECT_LT(page->GetLastIndex(), last);
    EXPECT_GT(page->GetFirstIndex(), 0);
    EXPECT_LT(page->GetPageSeries()->GetCount(), full->GetCount());
    TestDriver::SaveScreen("chart_daily_zoomed");

    // The list style shows the bars newest first.
    Select(page, CKvPDAChartPage::ID_STYLE, CKvPDAChartPage::STYLE_LIST);
    page->SendMessage(WM_COMMAND, MAKEWPARAM(CKvPDAChartPage::ID_RESET, BN_CLICKED), 0);
    ASSERT_TRUE(Loaded(page));
    ASSERT_NE(page->GetDataList(), nullptr);
    // The reload made the series anew.
    full = theApp.m_pChartData->FindSeries(L"00005", PERIOD_DAY, 0);
    ASSERT_NE(full, nullptr);
    EXPECT_EQ(page->GetDataList()->GetRowCount(), full->GetCount());
    TestDriver::SaveScreen("chart_daily_list");
    theApp.OnAppExit();
    Stop();
    // The settings file written at Exit.
    std::string file = ReadData("Chart01");
    EXPECT_NE(file.find("[General]"), std::string::npos);
    EXPECT_NE(file.find("Symbol=00005"), std::string::npos);
    EXPECT_NE(file.find("HistType=8"), std::string::npos);
    EXPECT_NE(file.find("ChartType=3"), std::string::npos);
    EXPECT_NE(file.find("Study1=4"), std::string::npos);
    EXPECT_NE(file.find("Study2=7"), std::string::npos);
    EXPECT_NE(file.find("SYM0=00005"), std::string::npos);
}

TEST_F(ChartE2E, new_study_parameters_from_the_dialog_reach_the_shown_studies) {
    ASSERT_TRUE(Connect());
    CKvPDAChartPage* page = OpenDaily(L"00005");
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(Loaded(page));
    Select(page, CKvPDAChartPage::ID_OVERLAY, OVERLAY_SMA);
    Select(page, CKvPDAChartPage::ID_PANEL, PANEL_VOLUME);
    auto smaPeriod = [page] {
        auto* sma = dynamic_cast<CStudyMovingAverage*>(page->GetOverlay());
        return sma ? sma->Line(0).period : -1;
    };
    RunUntil([&] { return smaPeriod() == theApp.m_settings.m_nSMANumRec[0]; }, 100);
    ASSERT_EQ(smaPeriod(), theApp.m_settings.m_nSMANumRec[0]);
    ASSERT_NE(smaPeriod(), 5);
    // The first SMA period set to 5 in the dialog and taken with OK.
    TestDriver::WhenModal([&](CWnd* modal) {
        auto* dlg = dynamic_cast<CChartSettingDlg*>(modal);
        ASSERT_NE(dlg, nullptr);
        dlg->GetEdit(0)->SetWindowText(L"5");
        dlg->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    });
    theApp.OnChartSetting();
    ASSERT_EQ(theApp.m_settings.m_nSMANumRec[0], 5);
    EXPECT_TRUE(RunUntil([&] { return smaPeriod() == 5; }, 200));
    // The values are those of a study made with the new period.
    CChartSeries* full = theApp.m_pChartData->FindSeries(L"00005", PERIOD_DAY, 0);
    ASSERT_NE(full, nullptr);
    CStudySMA fresh(theApp.m_settings);
    fresh.Calculate(full->GetBarList());
    auto* sma = dynamic_cast<CStudyMovingAverage*>(page->GetOverlay());
    ASSERT_NE(sma, nullptr);
    EXPECT_EQ(sma->Line(0).values.OldestFirst(), fresh.Line(0).values.OldestFirst());
    Stop();
}

TEST_F(ChartE2E, every_period_type_draws) {
    ASSERT_TRUE(Connect());
    CKvPDAChartPage* page = OpenDaily(L"00700");
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(Loaded(page));
    for (int landscape = 0; landscape < 2; ++landscape) {
        if (landscape) Rotate(page);
        for (int type = PERIOD_CHANGE; type <= PERIOD_8HOUR; ++type) {
            Select(page, CKvPDAChartPage::ID_PERIOD, type - 1);
            ASSERT_TRUE(Loaded(page)) << type;
            EXPECT_EQ(page->GetPageSeries()->GetPeriodType(), type);
            EXPECT_GT(page->GetPriceMax(), page->GetPriceMin()) << type;
            // Change and Tick draw lines only.
            if (type <= PERIOD_TICK) { EXPECT_EQ(page->GetStyle(), CKvPDAChartPage::STYLE_LINE); }
            // Minute periods reach back over past days; the 8-hour chart
            // fills block by block, one a trading day.
            CChartSeries* full = theApp.m_pChartData->FindSeries(L"00700", type, 0);
            ASSERT_NE(full, nullptr);
            if (type >= PERIOD_MINUTE && type <= PERIOD_MONTH) {
                EXPECT_TRUE(RunUntil([full] { return full->GetCount() >= 300; }, 400)) << type;
            }
            if (type == PERIOD_8HOUR) {
                EXPECT_TRUE(RunUntil([full] { return full->GetCount() >= 100; }, 800));
                std::int64_t days = (full->GetLastBar()->GetTime() - full->GetFirstBar()->GetTime()) / 86400;
                EXPECT_GE(days, 99);
            }
            if (type == PERIOD_YEAR) { EXPECT_GE(full->GetCount(), 30); }
            RunUntil([page] { return !page->IsWaiting(); }, 100);
            TestDriver::Pump();
            std::string name = "chart_period_" + std::to_string(type) + (landscape ? "_landscape" : "");
            TestDriver::SaveScreen(name.c_str());
        }
    }
    Rotate(page);
    // Leaving the 8-hour period sets the history length to 50 for the
    // requests that follow.
    Select(page, CKvPDAChartPage::ID_PERIOD, PERIOD_DAY - 1);
    ASSERT_TRUE(Loaded(page));
    theApp.m_settings.m_nHistNumRec = 300;
    Select(page, CKvPDAChartPage::ID_PERIOD, PERIOD_8HOUR - 1);
    ASSERT_TRUE(Loaded(page));
    EXPECT_EQ(theApp.m_settings.m_nHistNumRec, 300);
    Select(page, CKvPDAChartPage::ID_PERIOD, PERIOD_MINUTE - 1);
    ASSERT_TRUE(Loaded(page));
    EXPECT_EQ(theApp.m_settings.m_nHistNumRec, 50);
    EXPECT_EQ(page->GetHistNumRec(), 50);
    CChartSeries* live = theApp.m_pChartData->FindSeries(L"00700", PERIOD_MINUTE, 0);
    ASSERT_NE(live, nullptr);
    EXPECT_GT(live->GetCount(), 0);
}

TEST_F(ChartE2E, landscape_and_chinese_pictures) {
    ASSERT_TRUE(Connect());
    theApp.m_settings.m_nLanguage = 0;
    CKvPDAChartPage* page = OpenDaily(L"00005");
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(Loaded(page));
    Select(page, CKvPDAChartPage::ID_PANEL, PANEL_RSI);
    RunUntil([page] { return page->GetPanel() != nullptr; }, 100);
    TestDriver::SaveScreen("chart_tc_portrait");
    Screen::Instance().Rotate();
    TestDriver::Pump();
    TestDriver::Advance(1000);
    RunUntil([page] { return !page->IsWaiting(); }, 200);
    TestDriver::SaveScreen("chart_tc_landscape");
    Screen::Instance().Rotate();
    TestDriver::Pump();
    theApp.m_settings.m_nLanguage = 2;
    page->UpdateCommandBar();
    ASSERT_TRUE(Loaded(page));
    TestDriver::SaveScreen("chart_sc_portrait");
}

// Every screen of the charts in portrait and landscape and in the three
// languages: the styles with studies, a minute chart, the list, the detail
// window, the study dialog and the intraday page.
TEST_F(ChartE2E, pictures_in_both_orientations_and_three_languages) {
    ASSERT_TRUE(Connect());
    CKvPDAChartPage* page = OpenDaily(L"00005");
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(Loaded(page));
    const char* const names[3] = {"tc", "en", "sc"};
    for (int landscape = 0; landscape < 2; ++landscape) {
        if (landscape) Rotate(page);
        for (int language : {1, 0, 2}) {
            theApp.SetLanguage(language);
            std::string tag = std::string(landscape ? "landscape_" : "portrait_") + names[language];
            auto save = [&](const char* what) { TestDriver::SaveScreen(("charts_" + tag + "_" + what).c_str()); };
            ASSERT_EQ(theApp.OpenChartPage(L"00005"), 1);
            Select(page, CKvPDAChartPage::ID_PERIOD, PERIOD_DAY - 1);
            ASSERT_TRUE(Loaded(page));
            Select(page, CKvPDAChartPage::ID_STYLE, CKvPDAChartPage::STYLE_CANDLE);
            Select(page, CKvPDAChartPage::ID_OVERLAY, OVERLAY_SMA);
            Select(page, CKvPDAChartPage::ID_PANEL, PANEL_VOLUME);
            RunUntil([page] { return page->GetOverlay() && page->GetPanel(); }, 100);
            TestDriver::Pump();
            save("candle_sma_volume");
            Select(page, CKvPDAChartPage::ID_STYLE, CKvPDAChartPage::STYLE_BAR);
            Select(page, CKvPDAChartPage::ID_OVERLAY, OVERLAY_BOLL);
            Select(page, CKvPDAChartPage::ID_PANEL, PANEL_KDL);
            RunUntil([page] { return page->GetOverlay() && page->GetOverlay()->GetStudyId() == OVERLAY_BOLL && page->GetPanel(); }, 100);
            TestDriver::Pump();
            save("bar_boll_kdl");
            // The detail window under the stylus.
            RECT r;
            page->GetClientRect(&r);
            CPoint at(r.right / 3, r.bottom / 3);
            page->SendMessage(WM_LBUTTONDOWN, 0, MAKELPARAM(at.x, at.y));
            TestDriver::Pump();
            EXPECT_TRUE(page->GetDetailWnd()->IsWindowVisible()) << tag;
            save("detail");
            page->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(at.x, at.y));
            // A five-minute line chart over past days, then the list of its bars.
            Select(page, CKvPDAChartPage::ID_OVERLAY, OVERLAY_NONE);
            Select(page, CKvPDAChartPage::ID_PANEL, PANEL_NONE);
            Select(page, CKvPDAChartPage::ID_PERIOD, PERIOD_5MIN - 1);
            ASSERT_TRUE(Loaded(page));
            Select(page, CKvPDAChartPage::ID_STYLE, CKvPDAChartPage::STYLE_LINE);
            TestDriver::Pump();
            save("5min_line");
            Select(page, CKvPDAChartPage::ID_STYLE, CKvPDAChartPage::STYLE_LIST);
            TestDriver::Pump();
            save("5min_list");
            Select(page, CKvPDAChartPage::ID_STYLE, CKvPDAChartPage::STYLE_LINE);
            // The study dialog.
            bool shown = false;
            TestDriver::WhenModal([&](CWnd* modal) {
                shown = true;
                // No two controls overlap.
                std::vector<CRect> rects;
                for (CWnd* c = modal->GetWindow(GW_CHILD); c; c = c->GetWindow(GW_HWNDNEXT)) {
                    if (!c->IsWindowVisible()) continue;
                    CRect cr;
                    c->GetWindowRect(&cr);
                    if (auto* combo = dynamic_cast<CComboBox*>(c)) {
                        (void)combo;
                        cr.bottom = cr.top + 1;  // a closed list: only its top edge is compared
                    }
                    rects.push_back(cr);
                }
                for (std::size_t a = 0; a < rects.size(); ++a)
                    for (std::size_t b = a + 1; b < rects.size(); ++b) {
                        CRect i;
                        EXPECT_FALSE(i.IntersectRect(&rects[a], &rects[b])) << tag << " " << a << " " << b;
                    }
                // Everything inside the screen.
                CRect dr;
                modal->GetWindowRect(&dr);
                EXPECT_GE(dr.top, 0);
                EXPECT_LE(dr.bottom, Screen::Instance().GetSurface().Height());
                for (const CRect& cr : rects) EXPECT_LE(cr.top, dr.bottom) << tag;
                save("dialog");
                modal->SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
            });
            theApp.OnChartSetting();
            EXPECT_TRUE(shown) << tag;
            // The intraday page: trades, prices, chart.
            ASSERT_EQ(theApp.OpenIntradayPage(L"00005"), 1);
            auto* intraday = dynamic_cast<CKvPDAIntradayPage*>(theApp.FindPage(L"Intraday01"));
            ASSERT_NE(intraday, nullptr);
            ASSERT_TRUE(RunUntil([intraday] { return intraday->GetTradeCount() > 0; }, 400));
            for (int view = 0; view < 3; ++view) {
                intraday->GetViewList()->SetCurSel(view);
                intraday->SendMessage(WM_COMMAND, MAKEWPARAM(CKvPDAIntradayPage::ID_VIEW, CBN_SELCHANGE), 0);
                TestDriver::Pump();
                static const char* const views[3] = {"intraday_trades", "intraday_prices", "intraday_chart"};
                save(views[view]);
            }
        }
    }
    Rotate(page);
    theApp.SetLanguage(1);
    Stop();
}

TEST_F(ChartE2E, offline_page_and_a_damaged_settings_file_do_no_harm) {
    WriteData("Chart01", "[General]\nSymbol=00005\nHistType=99\nChartType=-4\nStudy1=77\nStudy2=1000\n[HISTSYMBOL]\nSYM0=" +
                             std::string(500, 'X') + "\nSYM1=00700\n");
    CKvPDAChartPage* page = StartOffline(L"00005");
    ASSERT_NE(page, nullptr);
    // A period type the box does not list leaves it without a selection.
    EXPECT_EQ(page->GetCombo(CKvPDAChartPage::ID_PERIOD)->GetCurSel(), -1);
    EXPECT_EQ(page->GetPeriodType(), 0);
    EXPECT_EQ(page->GetStyle(), 0);
    EXPECT_EQ(page->GetCombo(CKvPDAChartPage::ID_OVERLAY)->GetCurSel(), 0);
    EXPECT_EQ(page->GetHistoryList()->GetCount(), 2);
    // Offline every path that reaches for the stores does nothing.
    Select(page, CKvPDAChartPage::ID_PERIOD, 3);
    Select(page, CKvPDAChartPage::ID_OVERLAY, OVERLAY_BOLL);
    page->SendMessage(WM_COMMAND, MAKEWPARAM(CKvPDAChartPage::ID_RESET, BN_CLICKED), 0);
    page->SetSymbol(L"00700");
    page->GetSymbolEdit()->SendMessage(WM_CHAR, 13, 0);
    page->GetHistoryList()->SendMessage(WM_LBUTTONDBLCLK, 0, 0);
    TestDriver::SaveScreen("chart_offline");
    Stop();
}


TEST(IntradayFormat, trade_lines_and_volume_texts) {
    CString cols[3];
    CChartBar bar(ChartFromLocal(2026, 3, 2, 9, 31, 0), 0, 9.87, 0, 0, 12345, 0, 0, ' ', L'B');
    CKvPDAIntradayPage::FormatTradeLine(bar, cols);
    EXPECT_TRUE(cols[0] == L"09:31 ");
    EXPECT_TRUE(cols[1] == L"12.3K");
    EXPECT_TRUE(cols[2] == L"9.870B");
    CChartBar big(ChartFromLocal(2026, 3, 2, 9, 31, 0), 0, 1234.5, 0, 0, 999999, 0, 0, 'D', L'A');
    CString line = CKvPDAIntradayPage::FormatTradeLine(big, cols);
    // A wide volume keeps the price in its own column: the columns split at
    // the fields' own ends. Split at 6 and 12 characters, the "K" of the
    // volume would go to the price column.
    EXPECT_TRUE(line == L"09:31D1000.0K 1234.5A");
    EXPECT_TRUE(line.Mid(6, 6) == L"1000.0" && line.Mid(12) == L"K 1234.5A");
    EXPECT_TRUE(cols[0] == L"09:31D");
    EXPECT_TRUE(cols[1] == L"1000.0K");
    EXPECT_TRUE(cols[2] == L"1234.5A");
    struct { long long n; const wchar_t* text; } v[] = {{9999, L"9999"}, {10000, L"10.00K"}, {999999, L"1000.00K"},
                                                        {1000000, L"1.00M"}, {3000000000LL, L"3.00B"}};
    for (auto& c : v) EXPECT_TRUE(CKvPDAIntradayPage::FormatVolumeText(c.n) == c.text) << c.n;
}

TEST_F(ChartE2E, intraday_page_lists_the_days_trades_and_their_volume_by_price) {
    ASSERT_TRUE(Connect());
    ASSERT_EQ(theApp.OpenIntradayPage(L"00005"), 1);
    auto* page = dynamic_cast<CKvPDAIntradayPage*>(theApp.FindPage(L"Intraday01"));
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(RunUntil([page] { return page->GetTradeCount() > 0; }, 400));
    CChartSeries* s = theApp.m_pChartData->FindSeries(L"00005", PERIOD_TRADES, 0);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(page->GetTradeCount(), s->GetCount());
    // Every price row sums its sides; rows run from the highest price down.
    long long sum = 0;
    double prev = 1e18;
    for (auto& e : page->GetPriceMap()) {
        EXPECT_EQ(e.second.total, e.second.b + e.second.a + e.second.x);
        EXPECT_LT(e.first, prev);
        prev = e.first;
        sum += e.second.total;
    }
    EXPECT_GT(sum, 0);
    CString l1, l2;
    page->GetSummary(l1, l2);
    EXPECT_EQ(l1.Find(L"B:"), 0);
    EXPECT_GE(l2.Find(L"VWAP:"), 0);
    TestDriver::SaveScreen("intraday_list");
    page->GetViewList()->SetCurSel(1);
    page->SendMessage(WM_COMMAND, MAKEWPARAM(CKvPDAIntradayPage::ID_VIEW, CBN_SELCHANGE), 0);
    EXPECT_EQ(page->GetPriceList()->GetItemCount(), static_cast<int>(page->GetPriceMap().size()));
    TestDriver::SaveScreen("intraday_prices");
    page->GetViewList()->SetCurSel(2);
    page->SendMessage(WM_COMMAND, MAKEWPARAM(CKvPDAIntradayPage::ID_VIEW, CBN_SELCHANGE), 0);
    TestDriver::SaveScreen("intraday_chart");
    // Live trades join the list.
    int before = page->GetTradeCount();
    RunUntil([page, before] { return page->GetTradeCount() > before; }, 400);
    TestDriver::SaveScreen("intraday_chart_live");
    // The same symbol again does nothing; "GO" reloads it.
    page->GetEdit()->SendMessage(WM_CHAR, 13, 0);
    EXPECT_EQ(page->GetTradeCount() > 0, true);
    Stop();
}

// A past day chosen in the date picker (at 10:15 of the day) and Enter in
// the symbol box with the same symbol: the page asks again, for the whole
// chosen day (up to 23:59:59), and lists that day's last trades, up to
// 15:59. Asked up to the picker's own time it would end at 10:15; and the
// same symbol entered again would change nothing.
TEST_F(ChartE2E, intraday_page_enter_reloads_and_a_past_day_comes_whole) {
    ASSERT_TRUE(Connect());
    ASSERT_EQ(theApp.OpenIntradayPage(L"00005"), 1);
    CKvPDAIntradayPage* page = Intraday();
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(RunUntil([page] { return page->GetTradeCount() > 0; }, 400));
    SYSTEMTIME st{};
    st.wYear = 2026, st.wMonth = 12, st.wDay = 11, st.wHour = 10, st.wMinute = 15;  // Friday
    page->GetDatePicker()->SetTime(&st);
    page->GetEdit()->SendMessage(WM_CHAR, 13, 0);
    ASSERT_TRUE(RunUntil([] {
        CChartSeries* d = theApp.m_pChartData->FindSeries(L"00005", PERIOD_TRADES, 1);
        return d && d->GetCount() > 0;
    }, 400));
    RunUntil([] { return false; }, 5);
    CChartSeries* day = theApp.m_pChartData->FindSeries(L"00005", PERIOD_TRADES, 1);
    EXPECT_EQ(page->GetTradeCount(), day->GetCount());
    bool asked = false;
    const std::string whole = EncodeChartTime(PERIOD_TRADES, ChartFromLocal(2026, 12, 11, 23, 59, 59));
    for (const std::string& r : m_server->Received()) asked |= r.find(" ; #50 " + whole + " CVT") != std::string::npos;
    EXPECT_TRUE(asked);
    ChartLocalTime newest = ChartLocalFields(day->GetLastBar()->GetTime());
    EXPECT_EQ(newest.day, 11);
    EXPECT_EQ(newest.hour * 60 + newest.minute, 15 * 60 + 59);
    CString cols[3];
    CKvPDAIntradayPage::FormatTradeLine(*day->GetLastBar(), cols);
    EXPECT_TRUE(page->GetTradeList()->GetItemText(0, 0) == cols[0]);  // the newest trade at the top
    TestDriver::SaveScreen("intraday_past_day_whole");
    Stop();
}

// Same-second pairs of trades (the stand-in sends every trade twice): each
// is a trade of the series and of the intraday page, in the history and
// live; hidden, the intraday page goes on following the trades, and the
// chart page shown again keeps its series, subscriptions and zoom; a change
// of language relabels both.
TEST_F(ChartE2E, hide_show_language_and_same_second_trades) {
    CServerOptions o = Options();
    o.tradePairs = true;
    ASSERT_TRUE(Connect(1, &o));
    CKvPDAChartPage* page = OpenDaily(L"00941");
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(Loaded(page));
    // A zoom to the middle third.
    RECT r;
    page->GetClientRect(&r);
    int last = page->GetLastIndex();
    page->SendMessage(WM_COMMAND, MAKEWPARAM(CKvPDAChartPage::ID_PLUS, BN_CLICKED), 0);
    page->SendMessage(WM_LBUTTONDOWN, 0, MAKELPARAM(r.right / 3, r.bottom / 3));
    page->SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(2 * r.right / 3, r.bottom / 3));
    page->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(2 * r.right / 3, r.bottom / 3));
    ASSERT_TRUE(RunUntil([page, last] { return page->GetLastIndex() < last && !page->IsWaiting(); }, 100));
    int zoomLast = page->GetLastIndex(), zoomFirst = page->GetFirstIndex();
    ASSERT_GT(zoomFirst, 0);

    // The intraday page of the same symbol: the day's trades come in pairs.
    ASSERT_EQ(theApp.OpenIntradayPage(L"00941"), 1);
    CKvPDAIntradayPage* intraday = Intraday();
    ASSERT_NE(intraday, nullptr);
    ASSERT_TRUE(RunUntil([intraday] { return intraday->GetTradeCount() > 0; }, 400));
    RunUntil([] { return false; }, 10);
    CChartSeries* trades = theApp.m_pChartData->FindSeries(L"00941", PERIOD_TRADES, 0);
    ASSERT_NE(trades, nullptr);
    std::vector<std::int64_t> times;
    std::int64_t volume = 0;
    for (POSITION p = trades->GetBarList()->GetHeadPosition(); p;) {
        const CChartBar* b = trades->GetBarList()->GetNext(p);
        times.push_back(b->GetTime());
        if (b->GetTFlag() != 'D') volume += static_cast<std::int64_t>(b->GetVolume());
    }
    ASSERT_GE(times.size(), 40u);
    // The history's records in pairs of one second (a first live value may follow).
    for (std::size_t i = 0; i + 1 < 40; i += 2) EXPECT_EQ(times[i], times[i + 1]) << i;
    EXPECT_EQ(intraday->GetTradeCount(), trades->GetCount());
    std::int64_t mapped = 0;
    for (auto& e : intraday->GetPriceMap()) mapped += e.second.total;
    EXPECT_EQ(mapped, volume);
    EXPECT_FALSE(page->IsWindowVisible());
    EXPECT_EQ(page->IsPageVisible(), 1);  // hidden, the flag stays

    // Back to the chart: nothing asked again, the zoom as it was.
    std::size_t asked = SeriesRequests();
    theApp.OnBackward();
    RunUntil([] { return false; }, 20);
    EXPECT_TRUE(page->IsWindowVisible());
    EXPECT_EQ(SeriesRequests(), asked);
    EXPECT_EQ(page->GetLastIndex(), zoomLast);
    EXPECT_EQ(page->GetFirstIndex(), zoomFirst);
    EXPECT_FALSE(page->IsWaiting());

    // A live pair while the intraday page is hidden: both trades reach it.
    int before = intraday->GetTradeCount();
    m_server->StepMarket();
    ASSERT_TRUE(RunUntil([intraday, before] { return intraday->GetTradeCount() >= before + 2; }, 100));
    RunUntil([] { return false; }, 5);
    EXPECT_EQ(intraday->GetTradeCount(), before + 2);
    {
        POSITION p = trades->GetBarList()->GetTailPosition();
        const CChartBar* newest = trades->GetBarList()->GetPrev(p);
        const CChartBar* before = trades->GetBarList()->GetPrev(p);
        EXPECT_TRUE(CChartBar::IsSame(*newest, *before));
        EXPECT_EQ(newest->GetTime(), before->GetTime());
    }
    // Shown again it goes on: another pair, and one more on demand.
    theApp.OnForward();
    RunUntil([] { return false; }, 5);
    EXPECT_TRUE(intraday->IsWindowVisible());
    m_server->StepMarket();
    m_server->RepeatTradeNow();
    ASSERT_TRUE(RunUntil([intraday, before] { return intraday->GetTradeCount() >= before + 5; }, 100));
    EXPECT_EQ(intraday->GetTradeCount(), trades->GetCount());
    TestDriver::SaveScreen("intraday_same_second_pairs");

    // A change of language relabels the intraday page's titles and starts
    // the chart page's data again: its list is made anew in the language.
    EXPECT_TRUE(ColumnTitle(intraday->GetTradeList(), 0) == L"time");
    ASSERT_NE(page->GetDataList(), nullptr);
    EXPECT_TRUE(page->GetDataList()->GetColumnTitle(0) == L"Time");
    theApp.SetLanguage(0);
    EXPECT_TRUE(ColumnTitle(intraday->GetTradeList(), 0) == L"時間");
    EXPECT_TRUE(ColumnTitle(intraday->GetPriceList(), 1) == L"成交量");
    ASSERT_TRUE(RunUntil([page] { return !page->IsWaiting() && page->GetDataList(); }, 400));
    EXPECT_TRUE(page->GetDataList()->GetColumnTitle(0) == L"時間");
    EXPECT_EQ(page->GetFirstIndex(), 0);
    theApp.SetLanguage(1);
    EXPECT_TRUE(ColumnTitle(intraday->GetPriceList(), 0) == L"Price");
    EXPECT_TRUE(ColumnTitle(intraday->GetPriceList(), 1) == L"vol");
    Stop();
}

// A lost connection takes every series with the data manager: after the
// new logon the current page starts again, and a page hidden through it
// starts again when it is shown.
TEST_F(ChartE2E, after_a_reconnect_the_chart_and_intraday_pages_start_again) {
    ASSERT_TRUE(Connect());
    CKvPDAChartPage* page = OpenDaily(L"00941");
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(Loaded(page));
    ASSERT_EQ(theApp.OpenIntradayPage(L"00941"), 1);
    CKvPDAIntradayPage* intraday = Intraday();
    ASSERT_TRUE(RunUntil([intraday] { return intraday->GetTradeCount() > 0; }, 400));
    // The stand-in goes away and comes back on its port.
    m_server.reset();
    ASSERT_TRUE(RunUntil([] { return theApp.m_bConnected == 0; }));
    StartServer(Options(m_port));
    ASSERT_TRUE(RunUntil([] { return theApp.m_bConnected == 1 && theApp.m_pChartData; }));
    // The current page, the intraday page, asks again.
    ASSERT_TRUE(RunUntil([] { return theApp.m_pChartData->FindSeries(L"00941", PERIOD_TRADES, 0) != nullptr; }, 400));
    CChartSeries* trades = theApp.m_pChartData->FindSeries(L"00941", PERIOD_TRADES, 0);
    ASSERT_TRUE(RunUntil([trades] { return trades->GetCount() > 0; }, 400));
    EXPECT_EQ(intraday->GetTradeCount(), trades->GetCount());
    // The chart page, hidden through it, asks again once shown.
    EXPECT_EQ(theApp.m_pChartData->FindSeries(L"00941", PERIOD_DAY, 0), nullptr);
    theApp.OnBackward();
    ASSERT_TRUE(RunUntil([] { return theApp.m_pChartData->FindSeries(L"00941", PERIOD_DAY, 0) != nullptr; }, 400));
    ASSERT_TRUE(Loaded(page));
    EXPECT_EQ(page->GetPageSeries()->GetCount(), theApp.m_pChartData->FindSeries(L"00941", PERIOD_DAY, 0)->GetCount());
    Stop();
}

// The list style against the stand-in at 09:31, when the day has one trade:
// the list is made with one row, and every live trade (the first value of
// the trade field, two "tick"s and a "pair") comes in at the top without
// overwriting a row. Then the 1-minute and daily bars, newest first, the
// newest row following a live price.
TEST_F(ChartE2E, list_style_live_trades_come_in_at_the_top_of_a_list_of_one_row) {
    CServerOptions o = Options();
    o.clockStart = "20261214013100";  // 09:31:00 in Hong Kong
    ProgramClock::UseManual(ProgramClock::FromUtc(2026, 12, 14, 1, 31, 0));
    ASSERT_TRUE(Connect(1, &o));
    CKvPDAChartPage* page = OpenChart(L"00941");
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(Loaded(page));
    Select(page, CKvPDAChartPage::ID_STYLE, CKvPDAChartPage::STYLE_LIST);
    CChartSeries* trades = theApp.m_pChartData->FindSeries(L"00941", PERIOD_TRADES, 0);
    ASSERT_NE(trades, nullptr);
    CDataList* list = page->GetDataList();
    ASSERT_NE(list, nullptr);
    // Built from the day's one trade; the first value of the trade field
    // follows it as a trade of its own.
    ASSERT_TRUE(RunUntil([trades] { return trades->GetCount() >= 2; }, 100));
    RunUntil([] { return false; }, 5);
    EXPECT_EQ(list->GetRowCount(), trades->GetCount());
    ExpectNewestFirst(list, trades, "first value");
    TestDriver::SaveScreen("chart_list_trades_one_row_then_live");
    int step = 0;
    for (auto act : {&CQuoteServer::StepMarket, &CQuoteServer::StepMarket, &CQuoteServer::RepeatTradeNow}) {
        int before = trades->GetCount();
        ((*m_server).*act)();
        ASSERT_TRUE(RunUntil([trades, before] { return trades->GetCount() > before; }, 100)) << step;
        RunUntil([] { return false; }, 5);
        EXPECT_EQ(list->GetRowCount(), trades->GetCount()) << step;
        ExpectNewestFirst(list, trades, "live " + std::to_string(step++));
    }
    TestDriver::SaveScreen("chart_list_trades_tick_tick_pair");

    // 1-minute and daily bars: newest first, the top row marked.
    for (int type : {PERIOD_MINUTE, PERIOD_DAY}) {
        Select(page, CKvPDAChartPage::ID_PERIOD, type - 1);
        ASSERT_TRUE(Loaded(page)) << type;
        Select(page, CKvPDAChartPage::ID_STYLE, CKvPDAChartPage::STYLE_LIST);
        CChartSeries* bars = theApp.m_pChartData->FindSeries(L"00941", type, 0);
        ASSERT_NE(bars, nullptr);
        CDataList* l = page->GetDataList();
        ASSERT_NE(l, nullptr);
        ASSERT_EQ(l->GetRowCount(), bars->GetCount()) << type;
        auto close = [&](int row) { return l->GetCell(4, row)->GetText(); };
        auto text = [](double v) { CString t; t.Format(v >= 10 ? L"%.02f" : L"%.04f", v); return t; };
        EXPECT_TRUE(close(0) == text(bars->GetLastBar()->GetClose())) << type;
        EXPECT_TRUE(close(l->GetRowCount() - 1) == text(bars->GetFirstBar()->GetClose())) << type;
        EXPECT_EQ(l->GetCell(0, 0)->GetBackColor(), 0x0000FFu);
        EXPECT_EQ(l->GetCell(0, 1)->GetBackColor(), 0x00FF00u);
        // A live price moves the newest bar: its row, the top one, follows.
        int rows = l->GetRowCount();
        m_server->StepMarket();
        RunUntil([] { return false; }, 10);
        EXPECT_EQ(l->GetRowCount(), rows + (bars->GetCount() - rows));
        EXPECT_TRUE(close(0) == text(bars->GetLastBar()->GetClose())) << type;
        TestDriver::SaveScreen(type == PERIOD_MINUTE ? "chart_list_minute_newest_first" : "chart_list_daily_newest_first");
    }
    Stop();
}

// Before the day's first trade (09:29:30) the trades reply is empty: the
// request stays and nothing is told. A chart page that joins the intraday
// page's series then makes its list with no row; once the refresh brings
// the day's trades and the live trade field follows, each live trade comes
// in at the top.
TEST_F(ChartE2E, list_style_live_trades_come_in_at_the_top_of_an_empty_list) {
    CServerOptions o = Options();
    o.clockStart = "20261214012930";  // 09:29:30 in Hong Kong
    o.timeStepMs = 60000;             // each time message a minute on
    ProgramClock::UseManual(ProgramClock::FromUtc(2026, 12, 14, 1, 29, 30));
    ASSERT_TRUE(Connect(1, &o));
    ASSERT_EQ(theApp.OpenIntradayPage(L"00941"), 1);
    ASSERT_TRUE(RunUntil([] { return theApp.m_pChartData->FindSeries(L"00941", PERIOD_TRADES, 0) != nullptr; }, 200));
    CChartSeries* trades = theApp.m_pChartData->FindSeries(L"00941", PERIOD_TRADES, 0);
    RunUntil([] { return false; }, 20);
    ASSERT_EQ(trades->GetCount(), 0);
    EXPECT_EQ(theApp.m_pChartData->GetOutstandingCount(), 1);  // the empty reply kept its request
    CKvPDAChartPage* page = OpenChart(L"00941");
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(RunUntil([page] { return page->GetDataList() != nullptr; }, 200));
    Select(page, CKvPDAChartPage::ID_STYLE, CKvPDAChartPage::STYLE_LIST);
    CDataList* list = page->GetDataList();
    EXPECT_EQ(list->GetRowCount(), 0);
    EXPECT_EQ(list->GetColumnCount(), 2);
    TestDriver::SaveScreen("chart_list_trades_empty");
    // Two minutes on the stand-in's clock, and the refresh after 120 s.
    m_server->SendTimeNow();
    m_server->SendTimeNow();
    ASSERT_TRUE(RunUntil([list] { return list->GetRowCount() > 0; }, 2500));
    RunUntil([] { return false; }, 5);
    ASSERT_GT(trades->GetCount(), list->GetRowCount());  // the history came while the list stood
    ExpectNewestFirst(list, trades, "first live trade");
    for (int k = 0; k < 2; ++k) {
        int rows = list->GetRowCount();
        m_server->StepMarket();
        ASSERT_TRUE(RunUntil([list, rows] { return list->GetRowCount() > rows; }, 100)) << k;
        ExpectNewestFirst(list, trades, "live trade " + std::to_string(k));
    }
    TestDriver::SaveScreen("chart_list_trades_from_empty_live");
    Stop();
}

// A trades chart in the list style opened before the symbol's first trade
// of the day: the empty answer keeps its request, the busy countdown ends
// the wait, and the trades made meanwhile come with the refresh two minutes
// later, while nobody waits. They make the list, newest first; live trades
// then come in on top.
TEST_F(ChartE2E, a_trades_list_opened_before_the_first_trade_shows_the_trades_that_come) {
    CServerOptions o = Options();
    o.clockStart = "20261214021500";  // 10:15:00 in Hong Kong
    o.timeStepMs = 20000;             // a time message every 20 s of the program's clock
    o.noTrades = {"00941"};
    ProgramClock::UseManual(ProgramClock::FromUtc(2026, 12, 14, 2, 15, 0));
    ASSERT_TRUE(Connect(1, &o));
    CKvPDAChartPage* page = OpenChart(L"00941");  // no period chosen: the day's trades
    ASSERT_NE(page, nullptr);
    Select(page, CKvPDAChartPage::ID_STYLE, CKvPDAChartPage::STYLE_LIST);
    ASSERT_TRUE(RunUntil([] { return theApp.m_pChartData && theApp.m_pChartData->FindSeries(L"00941", PERIOD_TRADES, 0); }, 200));
    CChartSeries* trades = theApp.m_pChartData->FindSeries(L"00941", PERIOD_TRADES, 0);
    // The wait ends after five seconds without a list.
    ASSERT_TRUE(RunUntil([page] { return !page->IsWaiting(); }, 200));
    EXPECT_EQ(trades->GetCount(), 0);
    EXPECT_EQ(page->GetDataList(), nullptr);
    EXPECT_EQ(theApp.m_pChartData->GetOutstandingCount(), 1);
    TestDriver::SaveScreen("chart_list_trades_before_the_first_trade");
    // Three trades, then the refresh brings them.
    for (int k = 0; k < 3; ++k) {
        m_server->StepMarket();
        RunUntil([] { return false; }, 60);
    }
    ASSERT_TRUE(RunUntil([trades] { return trades->GetCount() >= 3; }, 2000));
    RunUntil([] { return false; }, 10);
    CDataList* list = page->GetDataList();
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(list->IsWindowVisible());
    EXPECT_EQ(trades->GetCount(), 3);  // the first value of the trade field names the newest again
    EXPECT_EQ(list->GetRowCount(), trades->GetCount());
    ExpectNewestFirst(list, trades, "after the refresh");
    TestDriver::SaveScreen("chart_list_trades_after_the_refresh");
    for (int k = 0; k < 3; ++k) {
        int rows = list->GetRowCount();
        m_server->StepMarket();
        ASSERT_TRUE(RunUntil([list, rows] { return list->GetRowCount() > rows; }, 100)) << k;
        EXPECT_EQ(list->GetRowCount(), trades->GetCount());
        ExpectNewestFirst(list, trades, "live trade " + std::to_string(k));
    }
    TestDriver::SaveScreen("chart_list_trades_first_trades_of_the_day");
    Stop();
}

namespace {
// The time column of a bar's row in a list of a period type.
CString RowTime(const CChartBar& b, int type) {
    ChartLocalTime f = ChartLocalFields(b.GetTime());
    CString t;
    if (type >= PERIOD_DAY && type <= PERIOD_YEAR) t.Format(L"%d/%02d/%02d", f.year, f.month, f.day);
    else t.Format(L"%02d:%02d %d/%02d/%02d", f.hour, f.minute, f.year, f.month, f.day);
    return t;
}
}  // namespace

// A chart of a period type in the list style opened in the middle of a
// period, at the stand-in's clock `clock` (UTC), running `periods` period
// boundaries on with a price step every five seconds: one row a period,
// each stamped one period after the row below it, and each holding the
// prices of its own period (a row left behind by a new one changes no
// more). Pictures are taken after each boundary.
class ChartAcrossPeriods : public ChartE2E {
protected:
    void Run(const char* clock, const wchar_t* symbol, int type, std::int64_t length, int periods, int seconds,
             const std::string& name) {
        CServerOptions o = Options();
        o.clockStart = clock;
        o.timeStepMs = 20000;  // a time message every 20 s of the program's clock
        auto field = [clock](int at, int n) { return std::stoi(std::string(clock + at, static_cast<std::size_t>(n))); };
        const std::int64_t startMs = ProgramClock::FromUtc(field(0, 4), field(4, 2), field(6, 2), field(8, 2), field(10, 2), field(12, 2));
        ProgramClock::UseManual(startMs);
        ASSERT_TRUE(Connect(1, &o));
        CKvPDAChartPage* page = OpenChart(symbol);
        ASSERT_NE(page, nullptr);
        Select(page, CKvPDAChartPage::ID_PERIOD, type - 1);
        ASSERT_TRUE(Loaded(page));
        Select(page, CKvPDAChartPage::ID_STYLE, CKvPDAChartPage::STYLE_LIST);
        CChartSeries* s = theApp.m_pChartData->FindSeries(symbol, type, 0);
        ASSERT_NE(s, nullptr);
        CDataList* list = page->GetDataList();
        ASSERT_NE(list, nullptr);
        const int first = s->GetCount();
        ASSERT_EQ(list->GetRowCount(), first);
        // The newest bar is the period in progress: its end is still ahead.
        EXPECT_GT(s->GetLastBar()->GetTime(), ChartNow());
        EXPECT_LE(s->GetLastBar()->GetTime() - ChartNow(), length);
        TestDriver::SaveScreen((name + "_opened").c_str());
        std::vector<CString> left;  // the row each new row pushed down, as it was then
        for (int step = 0; ChartNow() < startMs / 1000 + seconds; ++step) {
            m_server->StepMarket();
            int rows = list->GetRowCount();
            RunUntil([] { return false; }, 62);
            if (list->GetRowCount() > rows) {
                ASSERT_EQ(list->GetRowCount(), rows + 1) << step;
                left.push_back(RowText(list, 1));
                TestDriver::SaveScreen((name + "_boundary_" + std::to_string(left.size())).c_str());
            }
        }
        RunUntil([] { return false; }, 10);
        TestDriver::SaveScreen((name + "_after").c_str());
        ASSERT_EQ(s->GetCount(), first + periods);
        ASSERT_EQ(list->GetRowCount(), s->GetCount());
        ASSERT_EQ(static_cast<int>(left.size()), periods);
        // Newest first, one period apart, the rows as the bars are.
        int row = 0;
        std::int64_t later = 0;
        for (POSITION p = s->GetBarList()->GetTailPosition(); p && row <= periods; ++row) {
            const CChartBar* b = s->GetBarList()->GetPrev(p);
            EXPECT_TRUE(list->GetCell(0, row)->GetText() == RowTime(*b, type)) << name << " row " << row;
            if (row > 0) EXPECT_EQ(later - b->GetTime(), length) << name << " row " << row;
            later = b->GetTime();
        }
        // A row pushed down by a new period kept the prices it had then.
        for (int k = 0; k < periods; ++k)
            EXPECT_TRUE(RowText(list, periods - k) == left[static_cast<std::size_t>(k)]) << name << " period " << k;
        Stop();
    }
    // Time, open, high, low and close of a row.
    static CString RowText(CDataList* list, int row) {
        CString t;
        for (int c = 0; c < 5; ++c) t += list->GetCell(c, row)->GetText() + L"|";
        return t;
    }
};

TEST_F(ChartAcrossPeriods, a_minute_list_opened_mid_minute_has_one_row_a_minute) {
    Run("20261214021535", L"00005", PERIOD_MINUTE, 60, 3, 3 * 60, "chart_list_minute_across");  // 10:15:35 to 10:18:35
}

TEST_F(ChartAcrossPeriods, a_five_minute_list_across_a_period_boundary) {
    Run("20261214021420", L"00005", PERIOD_5MIN, 300, 1, 75, "chart_list_5min_across");  // 10:14:20 to 10:15:35
}

// EURUSD trades round the clock: its new day's bar comes at midnight.
TEST_F(ChartAcrossPeriods, a_daily_list_across_midnight) {
    Run("20261214155900", L"EURUSD", PERIOD_DAY, 86400, 1, 90, "chart_list_daily_across");  // 23:59:00 to 00:00:30
}

// A chart page shown before the logon and hidden through it: the logon
// restarts the current page only; the chart page starts its data when it
// is next shown.
TEST_F(ChartE2E, a_chart_page_shown_before_the_logon_fills_when_shown_after_it) {
    StartServer(Options());
    Provision(Address());
    ASSERT_TRUE(Start());
    CKvPDAChartPage* page = OpenDaily(L"00005");
    ASSERT_NE(page, nullptr);
    ASSERT_EQ(theApp.m_bConnected, 0);
    EXPECT_TRUE(page->IsWindowVisible());
    ASSERT_EQ(theApp.OpenIntradayPage(L"00941"), 1);  // the chart page hidden
    EXPECT_FALSE(page->IsWindowVisible());
    ASSERT_TRUE(RunUntil([] { return theApp.m_bConnected == 1; }));
    CKvPDAIntradayPage* intraday = Intraday();
    ASSERT_TRUE(RunUntil([intraday] { return intraday->GetTradeCount() > 0; }, 400));
    EXPECT_EQ(theApp.m_pChartData->FindSeries(L"00005", PERIOD_DAY, 0), nullptr);
    theApp.OnBackward();
    EXPECT_TRUE(page->IsWindowVisible());
    ASSERT_TRUE(Loaded(page));
    CChartSeries* daily = theApp.m_pChartData->FindSeries(L"00005", PERIOD_DAY, 0);
    ASSERT_NE(daily, nullptr);
    EXPECT_EQ(page->GetPageSeries()->GetCount(), daily->GetCount());
    TestDriver::SaveScreen("chart_shown_before_the_logon");
    Stop();
}

// BOLL and F1 chosen after a turn of the screen and after a resize of the
// page are made and drawn.
TEST_F(ChartE2E, BOLL_and_F1_after_a_screen_turn_and_a_resize) {
    ASSERT_TRUE(Connect());
    CKvPDAChartPage* page = OpenDaily(L"00005");
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(Loaded(page));
    auto choose = [&](int ov, const char* shot) {
        Select(page, CKvPDAChartPage::ID_OVERLAY, ov);
        bool made = RunUntil([page, ov] { return page->GetOverlay() && page->GetOverlay()->GetStudyId() == ov; }, 100);
        EXPECT_TRUE(made) << ov << " " << shot;
        RunUntil([] { return false; }, 15);
        TestDriver::SaveScreen(shot);
    };
    Rotate(page);
    choose(OVERLAY_BOLL, "chart_boll_after_turn");
    choose(OVERLAY_F1, "chart_f1_after_turn");
    Rotate(page);
    choose(OVERLAY_BOLL, "chart_boll_after_turning_back");
    // A resize of the page (the client area changed).
    RECT r;
    page->GetClientRect(&r);
    page->MoveWindow(0, 0, r.right, r.bottom - 30);
    RunUntil([page] { return !page->IsWaiting(); }, 50);
    choose(OVERLAY_F1, "chart_f1_after_resize");
    choose(OVERLAY_BOLL, "chart_boll_after_resize");
    Stop();
}

TEST_F(ChartE2E, a_chart_page_deleted_after_its_window_keeps_its_settings) {
    CKvPDAChartPage* page = StartOffline(L"00005");
    ASSERT_NE(page, nullptr);
    // Without a settings file the period box starts empty.
    EXPECT_EQ(page->GetCombo(CKvPDAChartPage::ID_PERIOD)->GetCurSel(), -1);
    Select(page, CKvPDAChartPage::ID_PERIOD, PERIOD_WEEK - 1);
    Select(page, CKvPDAChartPage::ID_STYLE, CKvPDAChartPage::STYLE_BAR);
    Select(page, CKvPDAChartPage::ID_PANEL, PANEL_RSI);
    EXPECT_EQ(ReadData("Chart01"), "");
    // The page list's delete takes the window first, then the page.
    theApp.OnDeletePage();
    EXPECT_EQ(theApp.FindPage(L"Chart01"), nullptr);
    std::string file = ReadData("Chart01");
    EXPECT_NE(file.find("Symbol=00005"), std::string::npos) << file;
    EXPECT_NE(file.find("HistType=9"), std::string::npos) << file;
    EXPECT_NE(file.find("ChartType=1"), std::string::npos) << file;
    EXPECT_NE(file.find("Study2=4"), std::string::npos) << file;
    // A missing period type stays missing when read back.
    WriteData("Chart01", "[General]\nSymbol=00700\nChartType=2\n");
    page = OpenChart(L"");
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->GetCombo(CKvPDAChartPage::ID_PERIOD)->GetCurSel(), -1);
    EXPECT_EQ(page->GetPeriodType(), 0);
    EXPECT_EQ(page->GetStyle(), CKvPDAChartPage::STYLE_CANDLE);
    Stop();
}

// From a cold start in each language: the chart's list style (the day's
// trades through the list's own fill and five-minute bars, both newest
// first) with a time column that takes its date and time, in both
// orientations, and the intraday page with its titles in the language.
class ChartColdStart : public ChartE2E, public ::testing::WithParamInterface<int> {};

TEST_P(ChartColdStart, list_style_and_intraday_page) {
    const int language = GetParam();
    const char* const names[3] = {"tc", "en", "sc"};
    ASSERT_TRUE(Connect(language));
    CKvPDAChartPage* page = OpenChart(L"00941");
    ASSERT_NE(page, nullptr);
    ASSERT_EQ(page->GetPeriodType(), 0);  // no period chosen yet: the day's trades
    ASSERT_TRUE(Loaded(page));
    Select(page, CKvPDAChartPage::ID_STYLE, CKvPDAChartPage::STYLE_LIST);
    CDataList* list = page->GetDataList();
    ASSERT_NE(list, nullptr);
    CChartSeries* trades = theApp.m_pChartData->FindSeries(L"00941", PERIOD_TRADES, 0);
    ASSERT_NE(trades, nullptr);
    ASSERT_EQ(list->GetRowCount(), trades->GetCount());
    ASSERT_EQ(list->GetColumnCount(), 5);
    // The newest trade in the first row, the oldest in the last.
    CString oldest[5], newest[5];
    CDataList::FormatRow(*trades->GetFirstBar(), 0, 0, 0, oldest);
    CDataList::FormatRow(*trades->GetLastBar(), 0, 0, 0, newest);
    EXPECT_TRUE(list->GetCell(0, 0)->GetText() == newest[0]);
    EXPECT_TRUE(list->GetCell(1, 0)->GetText() == newest[1]);
    EXPECT_TRUE(list->GetCell(0, list->GetRowCount() - 1)->GetText() == oldest[0]);
    const CString timeTitle = language == 1 ? CString(L"Time") : language == 2 ? ConvertBig5ToGb(L"時間") : CString(L"時間");
    EXPECT_TRUE(list->GetColumnTitle(0) == timeTitle);
    auto fitted = [](CDataList* l) {
        int w = l->GetColumnWidth(0);
        l->FitColumn(0);
        return l->GetColumnWidth(0) <= w;
    };
    // The list of the day's trades stays newest first, the newest trade in
    // the top row, marked: after a delivery that does not build it anew (a
    // turn of the screen) and after a live trade that adds a row.
    auto inOrder = [&](const std::string& tag) {
        CDataList* l = page->GetDataList();
        ASSERT_NE(l, nullptr) << tag;
        ASSERT_EQ(l->GetRowCount(), trades->GetCount()) << tag;
        ExpectNewestFirst(l, trades, tag);
    };
    inOrder("built");
    int rows = list->GetRowCount();
    m_server->StepMarket();
    ASSERT_TRUE(RunUntil([list, rows] { return list->GetRowCount() > rows; }, 100));
    inOrder("live trade");
    for (int landscape = 0; landscape < 2; ++landscape) {
        std::string tag = std::string(names[language]) + (landscape ? "_landscape" : "_portrait");
        if (landscape) Rotate(page);
        TestDriver::Pump();
        ASSERT_NE(page->GetDataList(), nullptr);
        inOrder(tag);
        EXPECT_TRUE(fitted(page->GetDataList())) << tag;
        TestDriver::SaveScreen(("chart_list_trades_" + tag).c_str());
        Select(page, CKvPDAChartPage::ID_PERIOD, PERIOD_5MIN - 1);
        ASSERT_TRUE(Loaded(page)) << tag;
        Select(page, CKvPDAChartPage::ID_STYLE, CKvPDAChartPage::STYLE_LIST);
        TestDriver::Pump();
        ASSERT_NE(page->GetDataList(), nullptr);
        EXPECT_TRUE(fitted(page->GetDataList())) << tag;
        TestDriver::SaveScreen(("chart_list_5min_" + tag).c_str());
        // Back to the day's trades for the other orientation.
        page->GetCombo(CKvPDAChartPage::ID_PERIOD)->SetCurSel(-1);
        page->SendMessage(WM_COMMAND, MAKEWPARAM(CKvPDAChartPage::ID_PERIOD, CBN_SELCHANGE), 0);
        ASSERT_TRUE(Loaded(page)) << tag;
        Select(page, CKvPDAChartPage::ID_STYLE, CKvPDAChartPage::STYLE_LIST);
        TestDriver::Pump();
        ASSERT_NE(page->GetDataList(), nullptr);
    }
    Rotate(page);

    // The intraday page.
    ASSERT_EQ(theApp.OpenIntradayPage(L"00941"), 1);
    CKvPDAIntradayPage* intraday = Intraday();
    ASSERT_NE(intraday, nullptr);
    ASSERT_TRUE(RunUntil([intraday] { return intraday->GetTradeCount() > 0; }, 400));
    const wchar_t* const en[3] = {L"time", L"vol", L"price"};
    const wchar_t* const tc[3] = {L"時間", L"成交量", L"價格"};
    for (int c = 0; c < 3; ++c) {
        CString want = language == 1 ? CString(en[c]) : language == 2 ? ConvertBig5ToGb(tc[c]) : CString(tc[c]);
        EXPECT_TRUE(ColumnTitle(intraday->GetTradeList(), c) == want) << c;
    }
    for (int view = 0; view < 3; ++view) {
        intraday->GetViewList()->SetCurSel(view);
        intraday->SendMessage(WM_COMMAND, MAKEWPARAM(CKvPDAIntradayPage::ID_VIEW, CBN_SELCHANGE), 0);
        TestDriver::Pump();
        static const char* const views[3] = {"trades", "prices", "chart"};
        TestDriver::SaveScreen(("intraday_cold_" + std::string(names[language]) + "_" + views[view]).c_str());
    }
    Stop();
}

INSTANTIATE_TEST_SUITE_P(Languages, ChartColdStart, ::testing::Values(1, 0, 2));

TEST_F(AppTest, chart_setting_dialog_checks_ranges_and_saves_the_studies) {
    ASSERT_TRUE(Start());
    theApp.m_settings.m_nHistNumRec = 300;
    int oldSma = theApp.m_settings.m_nSMANumRec[0];
    bool seen = false;
    TestDriver::WhenModal([&](CWnd* modal) {
        auto* dlg = dynamic_cast<CChartSettingDlg*>(modal);
        ASSERT_NE(dlg, nullptr);
        seen = true;
        auto* study = static_cast<CComboBox*>(dlg->GetDlgItem(IDC_CHART_STUDY));
        auto* len = static_cast<CComboBox*>(dlg->GetDlgItem(IDC_CHART_NUMREC));
        EXPECT_EQ(study->GetCount(), CChartSettingDlg::kStudyCount);
        EXPECT_EQ(len->GetCurSel(), 3);  // 300
        // History length 50, then an SMA period of 60 is refused; 40 taken.
        len->SetCurSel(0);
        dlg->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_CHART_NUMREC, CBN_SELCHANGE), 0);
        CString label;
        dlg->GetLabel(0)->GetWindowText(label);
        EXPECT_TRUE(label == L"Period0(1~50):");
        dlg->GetEdit(0)->SetWindowText(L"60");
        dlg->GetEdit(1)->SetWindowText(L"40");
        dlg->GetEdit(2)->SetWindowText(L"abc");
        study->SetCurSel(16);  // SMI: the period is taken as typed
        dlg->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_CHART_STUDY, CBN_SELCHANGE), 0);
        EXPECT_EQ(dlg->GetWorkingCopy().m_nSMANumRec[0], oldSma);
        EXPECT_EQ(dlg->GetWorkingCopy().m_nSMANumRec[1], 40);
        EXPECT_FALSE(dlg->GetEdit(1)->IsWindowVisible());
        dlg->GetEdit(0)->SetWindowText(L"0");
        study->SetCurSel(4);  // SAR: "Step" and "MAX" taken as typed too
        dlg->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_CHART_STUDY, CBN_SELCHANGE), 0);
        EXPECT_EQ(dlg->GetWorkingCopy().m_nSMIPeriod1, 0);
        dlg->GetEdit(1)->SetWindowText(L"-0.5");
        dlg->GetEdit(2)->SetWindowText(L"abc");
        study->SetCurSel(14);  // SKDL: K up to 100 whatever N is
        dlg->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_CHART_STUDY, CBN_SELCHANGE), 0);
        EXPECT_EQ(dlg->GetWorkingCopy().m_dSARAccelerationCap, -0.5);
        EXPECT_EQ(dlg->GetWorkingCopy().m_dSARAccelerationStep, 0.0);
        dlg->GetEdit(1)->SetWindowText(L"100");
        TestDriver::SaveScreen("chart_setting_dialog");
        dlg->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    });
    theApp.OnChartSetting();
    EXPECT_TRUE(seen);
    EXPECT_EQ(theApp.m_settings.m_nHistNumRec, 50);
    EXPECT_EQ(theApp.m_settings.m_nSMANumRec[1], 40);
    EXPECT_EQ(theApp.m_settings.m_nSKDLKPeriod, 100);
    EXPECT_EQ(theApp.m_settings.m_nSMIPeriod1, 0);
    EXPECT_EQ(theApp.m_settings.m_dSARAccelerationCap, -0.5);
    EXPECT_EQ(theApp.m_settings.m_dSARAccelerationStep, 0.0);
    // Default resets everything at once.
    TestDriver::WhenModal([&](CWnd* modal) {
        modal->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_CHART_DEFAULT, BN_CLICKED), 0);
    });
    theApp.OnChartSetting();
    EXPECT_EQ(theApp.m_settings.m_nHistNumRec, 300);
    EXPECT_EQ(theApp.m_settings.m_nSMANumRec[1], 100);
    EXPECT_EQ(theApp.m_settings.m_nSKDLKPeriod, 3);
    // Chinese labels.
    theApp.m_settings.m_nLanguage = 0;
    TestDriver::WhenModal([&](CWnd* modal) {
        TestDriver::SaveScreen("chart_setting_dialog_tc");
        modal->SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    });
    theApp.OnChartSetting();
    Stop();
}

}  // namespace
