// The news store and the reference tables against the stand-in quote
// server over loopback: a real logon, the reference files downloaded and
// reloaded, a day watched and listed, a pushed headline and a story.
#include "store/BrokerNameTable.h"
#include "store/NewsContext.h"
#include "store/NewsSessionAdapter.h"
#include "store/NewsStore.h"
#include "store/ProductList.h"
#include "store/ReferenceTables.h"
#include "store/TradingCalendar.h"

#include "NewsTestSupport.h"
#include "RefTestHome.h"
#include "StandInLogon.h"
#include "tests/StandInFixture.h"
#include "net/LogonHost.h"
#include "net/LogonSession.h"
#include "net/LogonSettings.h"
#include "net/ProtocolStack.h"
#include "net/Session.h"
#include "net/SessionSink.h"
#include "platform/CodePage.h"
#include "store/StoreFiles.h"
#include "platform/Time.h"
#include "server/NewsFeed.h"
#include "server/QuoteServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>

namespace {

// Client acts as both the logon host and the session sink for one loopback connection. Its news
// store is rebuilt on each OnLogonReady, and the reference tables reach it through a lambda, so
// they always see the current store or null.
struct Client : ILogonHost, ISessionSink {
    CLogonSettings settings;
    CProtocolStack stack;
    CNewsSessionAdapter adapter;
    CNewsContext context;
    std::unique_ptr<CNewsStore> news;
    CBrokerNameTable brokers;
    CTradingCalendar calendar;
    CProductList products;
    CReferenceTables tables;
    // Base names of reference files that CReferenceTables reported as reloaded, in arrival order;
    // LogOn waits until there are at least five.
    std::vector<std::string> reloaded;
    std::vector<std::string> stories;
    bool loggedOn = false;

    // The tables are pointed at this client's own broker, calendar and product objects.
    // m_getNewsStore reads news at call time, so it returns null before logon and the newest store
    // after it.
    Client() {
        tables.m_pBrokerNames = &brokers;
        tables.m_pCalendar = &calendar;
        tables.m_pProducts = &products;
        tables.m_getNewsStore = [this] { return news.get(); };
        context.SetSession(&adapter);
    }
    const CLogonSettings& GetLogonSettings() const override { return settings; }
    CProtocolStack& GetProtocolStack() override { return stack; }
    ISessionSink* GetSessionSink() override { return this; }
    // The previous store is released first, then the adapter is bound to the session the stack
    // just made, and a new store is built on the same context.
    void OnLogonReady() override {
        news.reset();
        adapter.SetSessionBase(stack.m_pSession);
        news = std::make_unique<CNewsStore>(&context);
    }
    int GetLanguage() const override { return 1; }
    void OnLogonSuccess() override { loggedOn = true; }
    // List and pushed records that arrive before a store exists are dropped, not queued.
    void OnNewsList(const WireNews& e) override {
        if (news) news->StoreList(e);
    }
    void OnNewsItem(const WireNews& e) override {
        if (news) news->AddItem(e);
    }
    void OnNewsStory(char, const std::string& text) override { stories.push_back(text); }
    // Only files that the tables accept as reloaded are recorded; a false return leaves reloaded
    // unchanged.
    void OnReferenceFile(EReferenceFile kind, const char* base, BOOL downloaded) override {
        if (tables.OnReferenceFile(kind, base, downloaded)) reloaded.push_back(base);
    }
};

struct NewsLoopbackTest : ::testing::Test {
    RefTestHome home;
    std::unique_ptr<CQuoteServer> server;
    Client client;

    void SetUp() override {
        SetACP(CP_BIG5);
        UseStandInClock();
        std::string error;
        server = StartStandIn(StandInOptions(), error);
        ASSERT_TRUE(server) << error;
        client.settings.m_strServer[0] = LoopbackAddress(server->Port());
        client.settings.m_strPassword = L"12345678";
        client.settings.m_nLanguage = 1;
    }
    void TearDown() override {
        client.news.reset();
        client.stack.Teardown();
        server.reset();
        ProgramClock::UseReal();
    }

    // Runs server and client until done, at most a few seconds of real time.
    bool Pump(const std::function<bool()>& done) {
        // The five-second bound is measured in real time, not program time. In each round the
        // server runs with a short wait, the client polls and flushes, and the server then takes
        // what was flushed without waiting before done is checked.
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (std::chrono::steady_clock::now() < until) {
            server->RunOnce(2);
            client.stack.Poll();
            client.stack.Flush();
            server->RunOnce(0);
            if (done()) return true;
        }
        return false;
    }

    // Logon must reach ready with a store in place. After that, no file may be in transfer or
    // waiting, and five reloads must have been seen.
    void LogOn() {
        ASSERT_TRUE(RunLogonToReady(*server, client));
        ASSERT_NE(client.news, nullptr);
        // The hello waits for the next tick; then the reference files come.
        ASSERT_TRUE(Pump([&] { return client.loggedOn && client.stack.m_pSession->GetFilesInTransfer().empty() &&
                                      client.stack.m_pSession->GetWaitingFiles().empty() && client.reloaded.size() >= 5; }));
    }
};

// Each table must hold data after the download: both broker sections, more than one calendar row,
// products, and a group name in both sections. The files must also exist in the test home.
TEST_F(NewsLoopbackTest, ReferenceFilesAreDownloadedAndReloaded) {
    LogOn();
    EXPECT_GT(client.brokers.GetCount(0), 0);
    EXPECT_GT(client.brokers.GetCount(1), 0);
    EXPECT_GT(client.calendar.GetRowCount(), 1);
    EXPECT_GT(client.products.GetCount(), 0);
    CString name;
    EXPECT_TRUE(client.news->GetGroupName(TRUE, 1, name));
    EXPECT_TRUE(client.news->GetGroupName(FALSE, 1, name));
    EXPECT_TRUE(home.Exists("Broker_C.Txt"));
    EXPECT_TRUE(home.Exists("LME.conf"));
}

TEST_F(NewsLoopbackTest, TodayIsListedArchivedPushedAndAStoryArrives) {
    LogOn();
    RecordingListener listener;
    const CString today = CNewsStore::MakeDayKey(ProgramClock::NowUtcMs() / 1000, 'E');
    client.news->Watch(today, new CFieldWatcher(&listener, 1, 0));
    client.stack.Flush();
    std::size_t expected = 0;
    for (const auto& h : server->News().Items())
        if (h.language == 'E' && CNewsStore::MakeDayKey(h.time, 'E') == today) ++expected;
    ASSERT_GT(expected, 0u);
    ASSERT_TRUE(Pump([&] { return listener.got.size() >= expected; }));
    EXPECT_EQ(listener.got.size(), expected);
    // The archive file name is built from the key's day number and the language letter. The test
    // waits until that file appears.
    CString archive = CNewsStore::ArchiveName(CNewsStore::DayNumberOf(today), L'E');
    ASSERT_TRUE(Pump([&] { return home.Exists(StoreFiles::ToUtf8(archive.str())); }));
    // A pushed headline reaches the watcher and the archive.
    server->PushNewsNow();
    ASSERT_TRUE(Pump([&] { return listener.got.size() > expected; }));
    // The pushed item is the newest one the watcher received, and its code must appear in the
    // archive text.
    const CNewsItem pushed = listener.got.back().item;
    EXPECT_NE(home.Read(StoreFiles::ToUtf8(archive.str())).find(StoreFiles::ToUtf8(pushed.m_code.str())), std::string::npos);
    // Its story.
    client.news->RequestStory(today, pushed.m_code, pushed.m_language, pushed.m_time, pushed.m_group,
                              new CFieldWatcher(&listener, 2, 0));
    client.stack.Flush();
    ASSERT_TRUE(Pump([&] { return !client.stories.empty(); }));
    EXPECT_NE(client.stories[0], "No story.");
    // A second session starts from the archive and asks only for what is newer.
    const std::size_t before = server->Received().size();
    client.news = std::make_unique<CNewsStore>(&client.context);
    RecordingListener again;
    client.news->Watch(today, new CFieldWatcher(&again, 1, 0));
    client.stack.Flush();
    EXPECT_EQ(again.got.size(), expected + 1);
    ASSERT_TRUE(Pump([&] { return server->Received().size() > before; }));
    bool askedAfterNewest = false;
    for (std::size_t i = before; i < server->Received().size(); ++i)
        if (server->Received()[i].find(FormatString("RQRR%010lld", static_cast<long long>(pushed.m_time))) != std::string::npos)
            askedAfterNewest = true;
    EXPECT_TRUE(askedAfterNewest);
}

}  // namespace
