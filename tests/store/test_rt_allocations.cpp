// Updates must not allocate once the store has warmed up: every value,
// derived text and delivery reuses the room it already has. This executable
// counts every operator new.
#include "StoreTestSupport.h"

#include "net/EnvelopeFramer.h"
#include "net/OXLSockPort.h"
#include "net/Session.h"
#include "net/WireCodec.h"
#include "store/FieldWatcher.h"
#include "store/StoreSink.h"
#include "store/QuoteStore.h"
#include "store/RealTimeStore.h"
#include "store/SecurityStore.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
// The sanitizers bring their own allocator; the count is taken in the plain
// build only.
#define KVPDA_COUNT_ALLOCATIONS 0
#else
// At 1, each test runs; SetUp skips every test when this is 0.
#define KVPDA_COUNT_ALLOCATIONS 1
#endif

#include "tests/AllocationCounter.h"

namespace {

// Keeps only a count of deliveries, so the listener adds no allocations of its own to the tally.
class QuietListener : public PageListener {
public:
    void OnFieldValue(unsigned short, unsigned short, const CString&, int, int, const CString&) override { ++calls; }
    long calls = 0;
};

struct Allocations : ::testing::Test {
    void SetUp() override
    {
        if (!KVPDA_COUNT_ALLOCATIONS) GTEST_SKIP() << "allocations are counted in the plain build";
    }
    TestContext ctx;
    CSecurityStore securities{&ctx};
    CRealTimeStore rt{1536, &ctx, &securities};
    QuietListener page;

    // Allocations per update over `n` updates after warm-up rounds (the nine-deep trade history needs ten updates to fill).
    double PerUpdate(int id, const std::vector<std::string>& values, int n = 300)
    {
        // Warm-up feeds every value ten times, so each text buffer and the history have grown to
        // their final size before counting starts.
        for (int w = 0; w < 10; ++w)
            for (const std::string& v : values) rt.SetValueBySlot8(id, v, 2);
        // g_allocations is read only after warm-up, so any room the store grows on first use is
        // not counted.
        const long before = g_allocations.load();
        // Values are taken in turn by index modulo their count, so consecutive updates always
        // change the text.
        for (int i = 0; i < n; ++i) rt.SetValueBySlot8(id, values[static_cast<std::size_t>(i) % values.size()], 2);
        // This is the average over the measured updates; for example, 3 allocations over 300
        // updates give 0.01, and the tests require exactly 0.
        return static_cast<double>(g_allocations.load() - before) / n;
    }
};

} // namespace

TEST_F(Allocations, a_plain_base_field_update_allocates_nothing)
{
    securities.OnSecurityRecord(MakeSecurity("00005", "6"), 0);
    rt.RequestField("00005", '6');
    rt.Watch("00005", '6', new CFieldWatcher(&page, 0, 0));
    // The two values have the same length, so the store must reuse the item's buffer on each
    // change.
    EXPECT_EQ(PerUpdate(rt.Find("00005", '6'), {"1234500", "1234600"}), 0.0);
    EXPECT_GT(page.calls, 0);
}

TEST_F(Allocations, a_price_with_thirty_derived_fields_allocates_nothing)
{
    securities.OnSecurityRecord(MakeSecurity("00005", "1230P456EN"), 0);
    const int derived[] = {128, 161, 129, 130, 131, 132, 133, 134, 135, 136, 137, 170, 171, 172, 173, 174,
                           139, 140, 162, 163, 153, 154, 144, 145, 146, 147, 148, 141, 142, 189};
    for (int n : derived) rt.RequestField("00005", n);
    for (int n : derived) rt.Watch("00005", n, new CFieldWatcher(&page, 0, static_cast<unsigned>(n)));
    // Sets the previous close as a load (flag 0), so the net and percent changes have a reference
    // and do real formatting work on each trade.
    rt.SetValueByKey("00005", '0', L"72.00", 0);
    EXPECT_EQ(PerUpdate(rt.Find("00005", '3'), {"72.60", "72.65", "72.55"}), 0.0);
    // A second run on the bid field reaches the bid-based derived fields, not the trade-based
    // ones.
    EXPECT_EQ(PerUpdate(rt.Find("00005", '1'), {"72.50", "72.45"}), 0.0);
}

TEST_F(Allocations, a_queue_update_allocates_nothing)
{
    securities.OnSecurityRecord(MakeSecurity("00005", "()AC<>[]"), 0);
    for (int n : {151, 156, 158, 164, 165, 166, 167, 168}) rt.RequestField("00005", n);
    for (int n : {151, 156, 158, 164, 165, 166, 167, 168})
        rt.Watch("00005", n, new CFieldWatcher(&page, 0, static_cast<unsigned>(n)));
    // Each text carries three space-separated numbers, and the queue fields format them into fixed
    // columns on every update.
    EXPECT_EQ(PerUpdate(rt.Find("00005", '('), {"2500 12000 400", "2600 11000 0.5"}), 0.0);
}

TEST_F(Allocations, an_option_record_through_the_quote_store_allocates_nothing)
{
    CQuoteStore quotes(&ctx, &securities, &rt);
    // The record item is found under "#000007000" with field 63, the code of '?'.
    securities.OnSecurityRecord(MakeSecurity("HSI22000A7", "05100208316024S32", 'O', 1, 7000), 0);
    for (int n : {129, 130, 131, 132, 133, 139, 140, 169})
        quotes.Watch("HSI22000A7", n, new CFieldWatcher(&page, 0, static_cast<unsigned>(n)));
    const int id = rt.Find("#000007000", 63);
    // Both texts carry the strike 22000C, which matches the symbol, so no strike check drops the
    // watch during the measurement.
    EXPECT_EQ(PerUpdate(id, {"   100.5   101.0   100.8   100.0   22000C", "   100.6   101.1   100.9   100.0   22000C"}),
              0.0);
}

namespace {
// Writes into the protected receive ring, so bytes enter the session as if read from the socket.
class InjectPort : public COXLSockPort {
public:
    InjectPort() : COXLSockPort(64 * 1024) {}
    void Inject(const std::string& b) { m_receive.Write(b.data(), static_cast<int>(b.size())); }
};
} // namespace

TEST_F(Allocations, from_raw_bytes_in_the_receive_ring_to_the_listener_nothing_is_allocated)
{
    InjectPort port;
    CEnvelopeFramer framer(&port);
    CWireCodec codec(&framer);
    CStoreSink sink;
    sink.SetStores(&rt, &securities);
    CSession session(0, &codec, &sink);
    securities.OnSecurityRecord(MakeSecurity("00005", "1230P"), 0);
    for (int n : {133, 139, 140, 161, 134}) rt.RequestField("00005", n);
    for (int n : {133, 139, 140, 161, 134}) rt.Watch("00005", n, new CFieldWatcher(&page, 0, static_cast<unsigned>(n)));
    rt.SetValueByKey("00005", '0', L"72.00", 0);
    const int id = rt.Find("00005", '3');
    std::string bytes;
    int sequence = 0;
    for (int m = 0; m < 20; ++m) {
        char text[128];
        // Each message names the item by request id twice, giving two updates of '3' per frame.
        // For example, m = 0 gives "72.50" then "72.60".
        std::snprintf(text, sizeof text, "DUPUi%05d 72.%02d~%05d 72.%02d~.", id, 50 + m % 7, id, 60 - m % 5);
        BYTE frame[160];
        // The frames are built once before warm-up, so building them adds nothing to the measured
        // count.
        int n = CEnvelopeFramer::BuildFrame(frame, sequence++, 0, text, static_cast<int>(std::strlen(text)));
        bytes.append(reinterpret_cast<char*>(frame), static_cast<std::size_t>(n));
    }
    // Five warm-up rounds let the ring, framer, codec and session reach their working sizes.
    for (int w = 0; w < 5; ++w) {
        port.Inject(bytes);
        session.Poll();
    }
    const long calls = page.calls;
    const long before = g_allocations.load();
    for (int r = 0; r < 10; ++r) {
        port.Inject(bytes);
        session.Poll();
    }
    const long allocations = g_allocations.load() - before;
    // Each '3' reaches its five watched derived fields (161, 133, 134, 139, 140).
    EXPECT_EQ(page.calls - calls, 10 * 20 * 2 * 5);
    // 10 rounds × 20 frames × 2 items gives 400 items in the divisor.
    std::printf("allocations per item from raw bytes: %.3f\n", static_cast<double>(allocations) / (10 * 20 * 2));
    EXPECT_EQ(allocations, 0);
}
