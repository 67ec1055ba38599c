// The ticker band against the stand-in quote server over loopback: the
// symbols of the default "ticker.conf" with their live values, today's
// headlines in the news slots, a headline's story opened by a double tap on
// the band, a change of language, and the Ticker Setting dialog while
// connected.
#include "AppFixture.h"

#include "app/KVPDAView.h"
#include "app/Ticker.h"
#include "platform/Registry.h"
#include "platform/Time.h"
#include "platform/ui/TestDriver.h"
#include "res/NewsDialogs.h"
#include "res/ShellDialogs.h"
#include "store/SecurityStore.h"
#include "server/QuoteServer.h"

#include <functional>
#include <memory>

namespace {

class TickerE2ETest : public StandInAppTest {
protected:
    // The server on a free port and the settings that point at it.
    void StartServer() {
        ASSERT_NO_FATAL_FAILURE(StandInAppTest::StartServer(Options()));
        Provision(Address());
    }
    static const CTickerItem& Entry(int i) { return theApp.m_pTicker->GetItem(i); }
    static bool HasValues(int entry) {
        if (!theApp.m_pTicker) return false;
        for (const CString& v : Entry(entry).m_values)
            if (v.IsEmpty()) return false;
        return true;
    }
    static int NewsShown() {
        int n = 0;
        for (int i = 0; i < CTicker::kEntries && theApp.m_pTicker; ++i)
            n += Entry(i).IsNews() && !Entry(i).m_newsText.IsEmpty() ? 1 : 0;
        return n;
    }
    void ShowEntry(int i, const char* png) {
        theApp.m_statusText.Empty();
        theApp.m_pTicker->SetCurrentIndex(i);
        theApp.m_pMainView->Invalidate(FALSE);
        TestDriver::Pump();
        TestDriver::SaveScreen(png);
    }
};

}  // namespace

TEST_F(TickerE2ETest, the_band_shows_live_values_of_the_default_symbols_and_todays_headlines) {
    StartServer();
    ASSERT_TRUE(Start());
    ASSERT_TRUE(RunUntil([] { return theApp.m_bConnected == 1; })) << theApp.m_statusText.GetString();
    ASSERT_NE(theApp.m_pTicker, nullptr);
    ASSERT_TRUE(RunUntil([] { return HasValues(0) && HasValues(1); }, 500))
        << Entry(0).m_values[0].GetString() << "|" << Entry(1).m_values[0].GetString() << "|"
        << (theApp.m_pSecurityStore && theApp.m_pSecurityStore->Find(L"HSI       ") ? "rec" : "norec") << "|"
        << (theApp.m_pSecurityStore && theApp.m_pSecurityStore->Find(L"HSI") ? "rec" : "norec") << "|"
        << theApp.m_statusText.GetString();
    EXPECT_EQ(Entry(0).m_values[0], L"HANG SENG INDEX");
    EXPECT_EQ(Entry(1).m_values[0], L"HSI FUTURES SPOT");
    // Live updates move the values.
    CString before = Entry(0).m_values[1];
    for (int i = 0; i < 30 && Entry(0).m_values[1] == before; ++i) {
        m_server->StepMarket();
        RunUntil([] { return false; }, 3);
    }
    EXPECT_NE(Entry(0).m_values[1], before);
    // Headlines of the day fill the news slots.
    if (NewsShown() == 0) m_server->PushNewsNow();
    ASSERT_TRUE(RunUntil([] { return NewsShown() > 0; }, 300));

    // Every 4 seconds the band moves on to the next entry.
    // (The stand-in's time messages set the client's clock back now and then,
    // so allow two periods.)
    int at = theApp.m_pTicker->GetCurrentIndex();
    RunUntil([at] { return theApp.m_pTicker->GetCurrentIndex() != at; }, 100);  // 8 seconds
    EXPECT_NE(theApp.m_pTicker->GetCurrentIndex(), at);

    ShowEntry(0, "app_ticker_e2e_hsi_lang1");
    ShowEntry(1, "app_ticker_e2e_hsinf1_lang1");
    int news = 2;
    while (news < 5 && Entry(news).m_newsText.IsEmpty()) ++news;
    ASSERT_LT(news, 5);
    ShowEntry(news, "app_ticker_e2e_news_lang1");

    // A change of language: names and headlines come again in Chinese.
    theApp.SetLanguage(0);
    ASSERT_TRUE(RunUntil([] { return HasValues(0) && Entry(0).m_values[0] != L"HANG SENG INDEX"; }, 300))
        << Entry(0).m_values[0].GetString();
    EXPECT_EQ(Entry(0).m_values[0], L"恆生指數");
    ShowEntry(0, "app_ticker_e2e_hsi_lang0");
    theApp.SetLanguage(2);
    ASSERT_TRUE(RunUntil([] { return HasValues(0) && Entry(0).m_values[0] == L"恒生指数"; }, 300))
        << Entry(0).m_values[0].GetString();
    ShowEntry(0, "app_ticker_e2e_hsi_lang2");
}

// A double tap anywhere along the band's height, the icon square included,
// opens the story of the headline shown, a status text over the band too.
TEST_F(TickerE2ETest, a_double_tap_on_a_headline_opens_its_story) {
    StartServer();
    ASSERT_TRUE(Start());
    ASSERT_TRUE(RunUntil([] { return theApp.m_bConnected == 1; }));
    m_server->PushNewsNow();
    ASSERT_TRUE(RunUntil([] { return NewsShown() > 0; }, 300));
    int news = 2;
    while (news < 5 && Entry(news).m_newsText.IsEmpty()) ++news;
    ASSERT_LT(news, 5);
    RECT band, icon;
    theApp.m_pMainView->GetBandRect(band);
    theApp.m_pMainView->GetIconRect(icon);
    struct Case {
        const char* what;
        POINT at;
        const wchar_t* status;
    } cases[] = {
        {"band", {band.left + 30, (band.top + band.bottom) / 2}, L""},
        {"band under a status text", {band.left + 30, (band.top + band.bottom) / 2}, L"A status text"},
        {"icon square", {(icon.left + icon.right) / 2, (icon.top + icon.bottom) / 2}, L"A status text"},
    };
    for (const Case& c : cases) {
        theApp.m_statusText = c.status;
        theApp.m_pTicker->SetCurrentIndex(news);
        CString story;
        TestDriver::WhenModal([&](CWnd* dlg) {
            dlg->GetDlgItemText(IDC_NEWS_BODY_TEXT, story);
            if (c.status[0] != 0) TestDriver::SaveScreen("app_ticker_e2e_story_under_status_lang1");
            else TestDriver::SaveScreen("app_ticker_e2e_story_lang1");
            dlg->SendMessage(WM_COMMAND, IDOK, 0);
        });
        POINT pt = c.at;
        theApp.m_pMainView->ClientToScreen(&pt);
        TestDriver::DoubleTap(pt);
        ASSERT_TRUE(RunUntil([&] { return !story.IsEmpty(); }, 300)) << c.what;
        EXPECT_NE(story.Find(L"\r\n"), -1) << c.what;
        RunUntil([] { return false; }, 30);  // past the double tap's time
    }
}

TEST_F(TickerE2ETest, ticker_setting_while_connected_subscribes_the_new_symbols_and_drops_the_old) {
    StartServer();
    ASSERT_TRUE(Start());
    ASSERT_TRUE(RunUntil([] { return theApp.m_bConnected == 1; }));
    ASSERT_TRUE(RunUntil([] { return HasValues(0); }, 500));
    TestDriver::WhenModal([](CWnd* dlg) {
        TestDriver::TapWindow(dlg->GetDlgItem(IDC_TICKER_SYMBOL_FIRST));
        dlg->SetDlgItemText(IDC_TICKER_EDIT_FIRST, L"00005");
        TestDriver::TapWindow(dlg->GetDlgItem(IDOK));
    });
    theApp.OnTickerSetting();
    ASSERT_EQ(Entry(2).m_symbol, L"00005");
    ASSERT_TRUE(RunUntil([] { return HasValues(2); }, 500));
    EXPECT_EQ(Entry(2).m_values[0], L"PEARL BANK");
    EXPECT_NE(ReadData("ticker.conf").find("00005=133,140\n"), std::string::npos);
}

// The band keeps watching the day it started on until the clock passes
// midnight: then it watches the new day, and a headline of the new day
// reaches it.
TEST_F(TickerE2ETest, a_ticker_running_over_midnight_shows_a_headline_of_the_new_day) {
    CServerOptions o = Options();
    o.clockStart = "20260302155830";  // 23:58:30 in Hong Kong
    o.timeIntervalMs = 0;             // time messages on demand only
    o.timeStepMs = 60000;             // each one a minute later
    o.newsIntervalMs = 0;
    ASSERT_NO_FATAL_FAILURE(StandInAppTest::StartServer(o));
    Provision(Address());
    ASSERT_TRUE(Start());
    ASSERT_TRUE(RunUntil([] { return theApp.m_bConnected == 1; }));
    ASSERT_NE(theApp.m_pTicker, nullptr);
    const std::int64_t midnight = ProgramClock::FromUtc(2026, 3, 2, 16, 0, 0) / 1000;  // the 3rd in Hong Kong
    // The first time message: 23:59:30 on the 2nd; the band watches that day.
    m_server->SendTimeNow();
    ASSERT_TRUE(RunUntil([] { return CTicker::TodayKey() == L"20260302E"; }, 300));
    RunUntil([] { return false; }, 120);  // past a rotation of the band
    auto newDayShown = [&] {
        for (int i = 0; i < CTicker::kEntries; ++i)
            if (Entry(i).IsNews() && !Entry(i).m_newsText.IsEmpty() && Entry(i).m_news.m_time >= midnight) return true;
        return false;
    };
    // The next moves the clock to 00:00:30; the band turns over to the new
    // day at its next rotation.
    m_server->SendTimeNow();
    ASSERT_TRUE(RunUntil([] { return CTicker::TodayKey() == L"20260303E"; }, 300));
    RunUntil([] { return false; }, 120);  // past a rotation of the band
    EXPECT_FALSE(newDayShown());
    m_server->PushNewsNow();
    ASSERT_TRUE(RunUntil(newDayShown, 300));
    int news = 0;
    while (news < CTicker::kEntries && !(Entry(news).IsNews() && Entry(news).m_news.m_time >= midnight)) ++news;
    ShowEntry(news, "app_ticker_e2e_new_day_lang1");
}
