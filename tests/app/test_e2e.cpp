// The whole program against the stand-in quote server over loopback,
// headless: start, logon, reference downloads and the statistics screen; a
// lost connection and the new logon; bad settings that must not stop it.
#include "AppFixture.h"

#include "app/KVPDAView.h"
#include "net/LogonSession.h"
#include "net/Session.h"
#include "pages/PageListenerAdapter.h"
#include "store/FieldWatcher.h"
#include "store/SecurityStore.h"
#include "platform/Registry.h"
#include "platform/Time.h"
#include "platform/ui/TestDriver.h"
#include "server/QuoteServer.h"
#include "res/NewsDialogs.h"
#include "res/ShellDialogs.h"

#include <sys/stat.h>

#include <cstdlib>
#include <functional>
#include <memory>

namespace {

// Records whether the application still counted as connected when the
// page was told to let go of its data.
class CLossPage : public CCountingPage {
public:
    int connectedAtStop = -1;
    void StopData() override {
        ++stops;
        connectedAtStop = theApp.m_bConnected;
    }
};

// A page that asks for a security record and disconnects from inside the
// reply, as a command run from a dialog's loop inside a reply would.
class CDisconnectingPage : public CCountingPage {
public:
    CPageListenerAdapter adapter{this};
    int replies = 0;
    int pendingSeen = 0;
    void StartData() override {
        ++starts;
        if (theApp.m_pSecurityStore) theApp.m_pSecurityStore->Subscribe(L"00005", new CFieldWatcher(&adapter, 1, 2));
    }
    void StopData() override {
        ++stops;
        if (theApp.m_pSecurityStore) theApp.m_pSecurityStore->CancelListener(&adapter);
    }
    int OnSymbolReply(int, int) override {
        ++replies;
        theApp.Disconnect();
        pendingSeen = theApp.IsDisconnectPending() ? 1 : 0;
        return 0;
    }
};

class E2ETest : public StandInAppTest {
protected:
    bool HasStatistics(const wchar_t* text) {
        std::vector<CKVPDAView::StatEntry> entries;
        CKVPDAView::BuildStatistics(entries, true);
        for (auto& e : entries)
            if (e.text.Find(text) >= 0) return true;
        return false;
    }
};

}  // namespace

TEST_F(E2ETest, logs_on_downloads_the_reference_files_and_shows_the_statistics) {
    StartServer(Options());
    Provision(Address());
    ASSERT_TRUE(Start());
    EXPECT_NE(theApp.m_pLogon, nullptr);
    TestDriver::Advance(1200);
    TestDriver::SaveScreen("app_e2e_connecting");
    ASSERT_TRUE(RunUntil([] { return theApp.m_bConnected == 1; })) << theApp.m_statusText.GetString();
    ASSERT_TRUE(RunUntil([&] {
        return !ReadData("MonitorDBItem.cfg").empty() && !ReadData("TimeTable.conf").empty() &&
               !ReadData("Broker_E.Txt").empty() && !ReadData("Main.rk").empty();
    }));
    // "Main.rk" names the rank sheets, which are then asked for and arrive.
    EXPECT_TRUE(RunUntil([&] { return !ReadData("TopGain.rk").empty() && !ReadData("TopVol.rk").empty(); }));
    EXPECT_GT(theApp.m_monitorItems.GetCount(), 0);
    EXPECT_TRUE(HasStatistics(L"Host: KVSTAND"));
    EXPECT_TRUE(HasStatistics(L"Loading: 12"));
    EXPECT_TRUE(HasStatistics(L"Item Size: 1536"));
    EXPECT_FALSE(HasStatistics(L"Send: 0 "));
    RunUntil([] { return false; }, 15);
    TestDriver::SaveScreen("app_e2e_connected");
    // Connected icon (green) in the bottom-right corner.
    EXPECT_EQ(IconPixel(), RGB(0, 160, 60));
}

TEST_F(E2ETest, a_lost_connection_is_reported_pages_release_while_connected_and_a_new_logon_follows) {
    theApp.SetPageCreator(1, [](const CString&) { return new CLossPage; });
    StartServer(Options());
    Provision(Address());
    ASSERT_TRUE(Start());
    ASSERT_EQ(theApp.OpenMonitorPage(L"Monitor0", L""), 1);
    auto* page = dynamic_cast<CLossPage*>(theApp.m_pCurrentPage);
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(RunUntil([] { return theApp.m_bConnected == 1; }));
    EXPECT_EQ(page->starts, 1);  // the current page restarts its data at logon

    // The stand-in goes away.
    m_server.reset();
    ASSERT_TRUE(RunUntil([] { return theApp.m_bConnected == 0; }, 200));
    EXPECT_NE(theApp.m_statusText.Find(L"The Connection lost"), -1) << theApp.m_statusText.GetString();
    EXPECT_EQ(page->connectedAtStop, 1);
    EXPECT_NE(theApp.m_pLogon, nullptr);  // automatic reconnection
    TestDriver::SaveScreen("app_e2e_lost");

    // And comes back on the same port.
    StartServer(Options(m_port));
    ASSERT_TRUE(RunUntil([] { return theApp.m_bConnected == 1; })) << theApp.m_statusText.GetString();
    EXPECT_EQ(page->starts, 2);
    EXPECT_EQ(m_server->LoggedOnCount(), 1);
}

TEST_F(E2ETest, a_user_disconnect_stops_the_watch_and_keeps_reconnection_on) {
    StartServer(Options());
    Provision(Address());
    ASSERT_TRUE(Start());
    ASSERT_TRUE(RunUntil([] { return theApp.m_bConnected == 1; }));
    theApp.OnStart();  // Disconnect
    EXPECT_EQ(theApp.m_bConnected, 0);
    EXPECT_EQ(theApp.m_pLogon, nullptr);
    EXPECT_EQ(theApp.m_bAutoReconnect, 1);
    EXPECT_EQ(theApp.GetSession(), nullptr);
    RunUntil([] { return false; }, 100);
    EXPECT_EQ(theApp.m_pLogon, nullptr);
}

TEST_F(E2ETest, a_server_name_that_does_not_resolve_keeps_retrying_and_says_so) {
    Provision(L"no-such-host.invalid:4200");  // the look-up fails
    ASSERT_TRUE(Start());
    RunUntil([] { return false; }, 100);
    EXPECT_NE(theApp.m_pLogon, nullptr);
    EXPECT_EQ(theApp.m_bConnected, 0);
    EXPECT_NE(theApp.m_statusText.Find(L"Discon"), -1) << theApp.m_statusText.GetString();
}

TEST_F(E2ETest, a_proxy_that_refuses_keeps_the_program_running) {
    CServerOptions o = Options();
    o.proxy = true;
    o.proxyDeny = true;
    StartServer(o);
    Provision(L"quotes.example:4200");
    SetProfileAppKey(L"KVPPC");
    WriteProfileInt(L"General", L"IsProxy", 1);
    WriteProfileString(L"General", L"Proxy", Address());
    ASSERT_TRUE(Start());
    RunUntil([] { return false; }, 150);
    EXPECT_EQ(theApp.m_bConnected, 0);
    EXPECT_NE(theApp.m_statusText.Find(L"Proxy"), -1) << theApp.m_statusText.GetString();
}

TEST_F(E2ETest, a_data_folder_that_cannot_be_written_is_reported_and_the_program_runs) {
    // The folder named is below a plain file: nothing can be made there.
    WriteData("plain", "x");
    std::string home = m_home + "/plain/inner";
    setenv("KVPDA_HOME", home.c_str(), 1);
    CKVPDAApp::RecreateForTest();
    RegisterAllKinds();
    ASSERT_TRUE(Start());
    EXPECT_NE(theApp.m_statusText.Find(L"cannot be written"), -1) << theApp.m_statusText.GetString();
    RunUntil([] { return false; }, 20);
    Stop();
    EXPECT_EQ(ReadData("plain"), "x");
}

TEST_F(E2ETest, a_disconnect_inside_a_running_reply_waits_until_the_reply_returns) {
    theApp.SetPageCreator(1, [](const CString&) { return new CDisconnectingPage; });
    StartServer(Options());
    Provision(Address());
    ASSERT_TRUE(Start());
    ASSERT_EQ(theApp.OpenMonitorPage(L"Monitor0", L""), 1);
    auto* page = dynamic_cast<CDisconnectingPage*>(theApp.m_pCurrentPage);
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(RunUntil([&] { return page->replies > 0; })) << theApp.m_statusText.GetString();
    EXPECT_EQ(page->pendingSeen, 1);
    // The next tick, with nothing on the stack, tears the connection down.
    RunUntil([] { return theApp.m_bConnected == 0; }, 10);
    EXPECT_EQ(theApp.m_bConnected, 0);
    EXPECT_FALSE(theApp.IsDisconnectPending());
    EXPECT_EQ(theApp.GetSession(), nullptr);
    EXPECT_EQ(theApp.m_pSecurityStore, nullptr);
    EXPECT_GE(page->stops, 1);
}

TEST_F(E2ETest, the_lost_connection_box_keeps_the_ticks_inside_it_idle_and_reconnects_after_it) {
    StartServer(Options());
    Provision(Address());
    SetProfileAppKey(L"KVPPC");
    WriteProfileInt(L"General", L"BrokenAlert", 1);
    ASSERT_TRUE(Start());
    ASSERT_TRUE(RunUntil([] { return theApp.m_bConnected == 1; }));
    int depthInside = -1;
    bool sessionInside = false;
    TestDriver::WhenModal([&](CWnd*) {
        // Two seconds of timer inside the box: the nested ticks do nothing.
        TestDriver::Advance(2000);
        depthInside = theApp.GetTickDepth();
        sessionInside = theApp.GetSession() != nullptr;
        TestDriver::Key(VK_RETURN);
    });
    m_server.reset();
    ASSERT_TRUE(RunUntil([] { return theApp.m_bConnected == 0; }, 200));
    ASSERT_FALSE(TestDriver::MessageBoxTexts().empty());
    EXPECT_EQ(TestDriver::MessageBoxTexts().back(), L"The Connection lost");
    EXPECT_EQ(depthInside, 1);      // only the outer tick was on the stack
    EXPECT_TRUE(sessionInside);     // nothing was torn down under it
    EXPECT_NE(theApp.m_pLogon, nullptr);
}

TEST_F(E2ETest, logon_restarts_the_alert_page_once_when_it_is_also_the_current_page) {
    RegisterAllKinds();
    StartServer(Options());
    Provision(Address());
    ASSERT_TRUE(Start());
    ASSERT_EQ(theApp.OpenAlertPage(), 1);  // open already: becomes current
    CCountingPage* alert = Page(L"Alert");
    ASSERT_EQ(theApp.m_pCurrentPage, alert);
    ASSERT_TRUE(RunUntil([] { return theApp.m_bConnected == 1; }));
    EXPECT_EQ(alert->starts, 1);
}

TEST_F(E2ETest, logon_makes_the_stores_in_order_and_disconnect_deletes_them) {
    std::vector<std::string> made;
    theApp.SetStoreObserver([&](const char* name) { made.push_back(name); });
    StartServer(Options());
    Provision(Address());
    ASSERT_TRUE(Start());
    ASSERT_TRUE(RunUntil([] { return theApp.m_bConnected == 1; })) << theApp.m_statusText.GetString();
    EXPECT_EQ(made, (std::vector<std::string>{"security", "real-time", "chart", "news", "quote"}));
    PageHost* host = PageHost::Get();
    EXPECT_NE(host->GetChartDataManager(), nullptr);
    EXPECT_EQ(host->GetRealTimeStore(), theApp.m_pRealTimeStore);
    EXPECT_NE(host->GetSession(), nullptr);
    // The minute pass reaches the manager without harm while connected.
    theApp.OnMinuteTick();
    theApp.OnStart();  // the Disconnect command
    EXPECT_EQ(host->GetChartDataManager(), nullptr);
    EXPECT_EQ(host->GetNewsStore(), nullptr);
    theApp.SetStoreObserver(nullptr);
}

TEST_F(E2ETest, company_information_is_shown_whole_in_simplified_chinese_for_language_2) {
    StartServer(Options());
    Provision(Address());
    WriteProfileInt(L"General", L"Language", 2);
    ASSERT_TRUE(Start());
    ASSERT_TRUE(RunUntil([] { return theApp.m_bConnected == 1; })) << theApp.m_statusText.GetString();
    CString caption, text;
    bool shown = false;
    TestDriver::WhenModal([&](CWnd* dlg) {
        shown = true;
        dlg->GetWindowText(caption);
        dlg->GetDlgItemText(IDC_NEWS_BODY_TEXT, text);
        TestDriver::SaveScreen("app_e2e_company_language2");
        dlg->SendMessage(WM_COMMAND, IDOK, 0);
    });
    ASSERT_NE(theApp.GetSession(), nullptr);
    theApp.GetSession()->SendCompanyInfoRequest('C', "00005");
    // The stand-in sends the text in pieces; the last one shows it.
    ASSERT_TRUE(RunUntil([&] { return shown; }, 200));
    EXPECT_EQ(caption, L"公司资料");
    const CString head = L"明珠银行 (00005)\r\n";
    EXPECT_EQ(text.Left(head.GetLength()), head);
    EXPECT_NE(text.Find(L"业务"), -1) << "converted to Simplified";
    EXPECT_EQ(text.Find(L"業務"), -1);
    EXPECT_NE(text.Find(L"上市年份：1990\r\n"), -1) << "every piece, lines in CR LF";
}
