// The real-time, security and quote stores against the stand-in quote
// server over loopback: a real logon, security records and refusals,
// registrations answered with initial values, live updates with their
// derived fields, releases, and an option through the quote store.
#include "StandInLogon.h"
#include "StoreTestSupport.h"
#include "tests/StandInFixture.h"

#include "net/LogonHost.h"
#include "net/LogonSession.h"
#include "net/LogonSettings.h"
#include "net/OXLSockPort.h"
#include "net/ProtocolStack.h"
#include "net/Session.h"
#include "platform/CodePage.h"
#include "platform/Time.h"
#include "server/MarketData.h"
#include "server/QuoteServer.h"
#include "store/FieldWatcher.h"
#include "store/QuoteStore.h"
#include "store/RealTimeStore.h"
#include "store/SecurityStore.h"
#include "store/SessionLink.h"
#include "store/StoreSink.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>

namespace {

// Serves the protocol stack as its logon host and the stores as their sink; the stores exist only
// between OnLogonReady and Drop, built on the session that the stack holds at that moment.
struct Client : ILogonHost, CStoreSink {
    CLogonSettings settings;
    CProtocolStack stack;
    CStoreContext context;
    std::unique_ptr<CSessionLink> link;
    std::unique_ptr<CSecurityStore> securities;
    std::unique_ptr<CRealTimeStore> realTime;
    std::unique_ptr<CQuoteStore> quotes;
    bool loggedOn = false;

    const CLogonSettings& GetLogonSettings() const override { return settings; }
    CProtocolStack& GetProtocolStack() override { return stack; }
    ISessionSink* GetSessionSink() override { return this; }
    void OnLogonReady() override
    {
        // Dropping first means a second ready call never leaves the sink pointing at stores from
        // the earlier session.
        Drop();
        link = std::make_unique<CSessionLink>(stack.m_pSession, stack.m_pSockPort);
        context.SetSession(link.get());
        // Built in dependency order: the real-time store takes the security store, and the quote
        // store takes both, so each exists before the one that keeps its pointer.
        securities = std::make_unique<CSecurityStore>(&context);
        realTime = std::make_unique<CRealTimeStore>(1536, &context, securities.get());
        quotes = std::make_unique<CQuoteStore>(&context, securities.get(), realTime.get());
        SetStores(realTime.get(), securities.get());
    }
    void Drop()
    {
        // The sink's pointers are cleared before the stores are destroyed, and the stores are
        // reset in reverse order of creation, so no store outlives one it points to.
        SetStores(nullptr, nullptr);
        quotes.reset();
        realTime.reset();
        securities.reset();
    }
    int GetLanguage() const override { return 1; }
    void OnLogonSuccess() override { loggedOn = true; }
    // The application's tick, as far as these stores go.
    void Tick()
    {
        // Registrations queued by the stores go out on OnTick, so a test sees nothing on the wire
        // until a pump pass calls Tick.
        if (securities) securities->Resubscribe();
        if (realTime) realTime->OnTick();
    }
};

struct Loopback : ::testing::Test {
    std::unique_ptr<CQuoteServer> server;
    Client client;
    RecordingListener page;

    void SetUp() override
    {
        SetACP(CP_BIG5);
        UseStandInClock();
        CServerOptions o = StandInOptions();
        // Makes the server refuse this code; the refusal test expects reason 1 for it, against
        // reason 2 for a code the server does not know.
        o.barred.push_back("00941");
        std::string error;
        server = StartStandIn(o, error);
        ASSERT_TRUE(server) << error;
        // The server listens on the loopback address at a port of its own choosing, so the client
        // reads that port from the server.
        client.settings.m_strServer[0] = LoopbackAddress(server->Port());
        client.settings.m_strPassword = L"12345678";
        client.settings.m_nLanguage = 1;
        LogOn();
    }
    void TearDown() override
    {
        // The link holds the stack's session and socket port, so the stores go before the stack is
        // torn down, and the stack before the server, which the clock then outlives.
        client.Drop();
        client.stack.Teardown();
        server.reset();
        ProgramClock::UseReal();
    }

    // Returns as soon as done holds after a pass, or false after five wall-clock seconds. Within
    // each pass the server runs, the client reads, ticks and flushes, and the server runs again,
    // so a client request can be answered within the same pass.
    bool Pump(const std::function<bool()>& done)
    {
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (std::chrono::steady_clock::now() < until) {
            server->RunOnce(2);
            client.stack.Poll();
            client.Tick();
            client.stack.Flush();
            server->RunOnce(0);
            if (done()) return true;
        }
        return false;
    }

    // A fixed number of passes, for checking that nothing arrives.
    void PumpPasses(int n)
    {
        // With no condition to stop on, it always runs every pass, which lets a test assert that
        // nothing was delivered.
        for (int i = 0; i < n; ++i) {
            server->RunOnce(1);
            client.stack.Poll();
            client.Tick();
            client.stack.Flush();
        }
    }

    void LogOn()
    {
        // A failed assertion here returns from LogOn at once, and SetUp then stops too.
        ASSERT_TRUE(RunLogonToReady(*server, client));
        ASSERT_TRUE(client.realTime);
        ASSERT_TRUE(Pump([&] { return client.loggedOn; }));
    }

    const CSecurity* Subscribe(const char* code)
    {
        // The count is taken before subscribing, so only a record arriving after this call ends
        // the wait.
        const std::size_t before = page.records.size();
        // The watcher is created with new and handed to the store; it sits at row 1, column 0 of
        // the recording page.
        client.securities->Subscribe(code, new CFieldWatcher(&page, 1, 0));
        // On a timeout it returns nullptr, which each test checks before using the security.
        if (!Pump([&] { return page.records.size() > before; })) return nullptr;
        return client.securities->Find(code);
    }

    bool ServerReceived(const std::string& prefix)
    {
        // Matches a substring anywhere in each received message, so a prefix such as "RDRi" finds
        // any release whatever id follows it.
        for (const std::string& r : server->Received())
            if (r.find(prefix) != std::string::npos) return true;
        return false;
    }
};

} // namespace

TEST_F(Loopback, a_stock_gets_its_initial_values_then_live_updates_with_derived_fields)
{
    const CSecurity* s = Subscribe("00005");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->IsAvailable(), 1);
    EXPECT_EQ(s->GetEnglishName().str(), L"PEARL BANK");
    const int fields[] = {'3', 133, 139, 140, 132, 131, 161, 164, 156, 142};
    // Each field is requested before it is watched, since watching a field that was never
    // requested fails.
    for (int n : fields) client.realTime->RequestField("00005", n);
    for (int n : fields) EXPECT_GE(client.realTime->Watch("00005", n, new CFieldWatcher(&page, 0, n)), 0) << n;
    // The name comes from the record at once.
    EXPECT_EQ(page.Last(142), L"PEARL BANK");
    // The registrations go on the tick, the server answers each with a load.
    ASSERT_TRUE(Pump([&] { return !page.Of('3').empty() && !page.Of(139).empty() && !page.Of(164).empty(); }));
    EXPECT_EQ(page.Of('3')[0].flag, 0);
    EXPECT_EQ(page.Of(133)[0].flag, 0);
    // Field 133 is field '3' with its leading spaces removed; for example "   10.20" gives
    // "10.20".
    EXPECT_EQ(page.Last(133), page.Last('3').substr(page.Last('3').find_first_not_of(L' ')));
    EXPECT_FALSE(page.Last(139).empty());
    EXPECT_FALSE(page.Last(132).empty());
    EXPECT_EQ(page.Last(164).size(), 21u);
    EXPECT_TRUE(page.Of(161).empty());   // times move only on refresh and update
    EXPECT_TRUE(ServerReceived("RAR"));

    // Live updates: flag 2, the base field first, then its derived fields.
    page.got.clear();
    // Steps the market up to 40 times, pumping after each step, until a new '3' value arrives.
    for (int i = 0; i < 40 && page.Of('3').empty(); ++i) {
        server->StepMarket();
        Pump([&] { return !page.Of('3').empty(); });
    }
    ASSERT_FALSE(page.Of('3').empty());
    std::size_t base = 0;
    while (page.got[base].field != '3') ++base;
    EXPECT_EQ(page.got[base].flag, 2);
    std::vector<int> after;
    // Collects the derived fields (128 and above) that follow that update, up to the next '3',
    // keeping the order they were delivered in.
    for (std::size_t k = base + 1; k < page.got.size() && page.got[k].field != '3'; ++k)
        if (page.got[k].field >= 128) after.push_back(page.got[k].field);
    ASSERT_GE(after.size(), 3u);
    EXPECT_EQ(after[0], 161);   // the times first, then last, then the changes
    // Gives the position of a field in that list, or its size when the field is absent; the two
    // assertions below rule out absence.
    auto at = [&](int n) { return std::find(after.begin(), after.end(), n) - after.begin(); };
    ASSERT_LT(at(133), static_cast<long>(after.size()));
    ASSERT_LT(at(140), static_cast<long>(after.size()));
    EXPECT_LT(at(161), at(133));
    EXPECT_LT(at(133), at(139));
    EXPECT_LT(at(139), at(140));
    EXPECT_FALSE(page.Last(161).empty());
}

TEST_F(Loopback, releases_are_sent_once_items_are_unwatched_and_purged)
{
    ASSERT_NE(Subscribe("00001"), nullptr);
    client.realTime->RequestField("00001", '3');
    client.realTime->RequestField("00001", '4');
    client.realTime->Watch("00001", '3', new CFieldWatcher(&page, 0, 0));
    ASSERT_TRUE(Pump([&] { return !page.Of('3').empty(); }));
    // The slot is read now, because once the item is purged Find returns a negative value.
    const int slot = client.realTime->Find("00001", '3');
    client.realTime->Unwatch("00001", '3', &page, 0, 0);
    client.realTime->OnTick();
    client.realTime->Purge();
    EXPECT_LT(client.realTime->Find("00001", '3'), 0);
    ASSERT_TRUE(Pump([&] { return ServerReceived("RDRi"); }));
    char text[32];
    // The release names the slot right-aligned in five characters; for example, slot 7 gives "RDRi
    // 7".
    std::snprintf(text, sizeof text, "RDRi%5d", slot);
    EXPECT_TRUE(ServerReceived(text));
    // Nothing more arrives for the released id.
    page.got.clear();
    // Five market steps with ten passes each leave time for any stray update to arrive.
    for (int i = 0; i < 5; ++i) {
        server->StepMarket();
        PumpPasses(10);
    }
    EXPECT_TRUE(page.got.empty());
}

TEST_F(Loopback, unknown_and_barred_symbols_are_refused_with_their_reason)
{
    const CSecurity* unknown = Subscribe("ZZZZZ");
    ASSERT_NE(unknown, nullptr);
    EXPECT_EQ(unknown->IsAvailable(), 0);
    EXPECT_EQ(unknown->GetReason(), 2);
    const CSecurity* barred = Subscribe("00941");
    ASSERT_NE(barred, nullptr);
    EXPECT_EQ(barred->IsAvailable(), 0);
    EXPECT_EQ(barred->GetReason(), 1);
    // Both refusals have been answered, so no subscription is left waiting.
    EXPECT_EQ(client.securities->GetPendingCount(), 0u);
}

TEST_F(Loopback, an_option_is_served_through_the_quote_store)
{
    std::string code;
    // Takes the first option symbol with a positive strike from the server's own market.
    for (const CServerSymbol& s : server->Market().Symbols())
        if (s.type == 'O' && s.strike > 0) { code = s.code; break; }
    ASSERT_FALSE(code.empty());
    const CSecurity* s = Subscribe(code.c_str());
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(s->GetTypeName().str(), L"Option");
    ASSERT_FALSE(s->GetCodeGroupNumbers().empty());
    for (int n : {133, 139, 169}) client.quotes->Watch(code.c_str(), n, new CFieldWatcher(&page, 3, n));
    ASSERT_TRUE(Pump([&] { return !page.Of(133).empty(); }));
    EXPECT_FALSE(page.Last(133).empty());
    // The count is zero both after the initial values and after a live update.
    EXPECT_EQ(client.quotes->GetRefetchCount(), 0);
    page.got.clear();
    for (int i = 0; i < 40 && page.Of(133).empty(); ++i) {
        server->StepMarket();
        Pump([&] { return !page.Of(133).empty(); });
    }
    EXPECT_FALSE(page.Of(133).empty());
    EXPECT_EQ(client.quotes->GetRefetchCount(), 0);
}
