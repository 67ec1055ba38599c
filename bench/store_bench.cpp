// Real-time store throughput: from raw "DUP" bytes in the port's receive
// ring, through the framer, codec and session dispatch, to the last
// listener call. Also the tick cost at rest and the memory of items and
// watchers.
#include "net/EnvelopeFramer.h"
#include "net/OXLSockPort.h"
#include "net/Session.h"
#include "net/WireCodec.h"
#include "store/FieldWatcher.h"
#include "store/QuoteStore.h"
#include "store/RealTimeStore.h"
#include "store/SecurityStore.h"
#include "store/StoreContext.h"
#include "store/StoreSession.h"
#include "store/StoreSink.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

// A port whose receive ring the benchmark fills directly.
class InjectPort : public COXLSockPort {
public:
    explicit InjectPort(int size) : COXLSockPort(size) {}
    int Inject(const std::string& bytes) { return m_receive.Write(bytes.data(), static_cast<int>(bytes.size())); }
    int Free() const { return m_receive.GetFreeSpace(); }
};

class NullSession : public CStoreSession {
public:
    int SendFieldRegistration(unsigned short, std::string_view, std::string_view, char) override { return 1; }
    int SendFieldDeregistration(unsigned short, unsigned short) override { return 1; }
    void SetRequestTag(unsigned short) override {}
    int SendSecurityRequest(std::string_view) override { return 1; }
    void Flush() override {}
};

class CountingListener : public PageListener {
public:
    void OnFieldValue(unsigned short, unsigned short, const CString&, int, int, const CString& v) override
    {
        ++calls;
        bytes += static_cast<std::size_t>(v.GetLength());
    }
    std::size_t calls = 0, bytes = 0;
};

CSecurity* Record(const char* code, const char* codes, char type = 'S', long base = 0)
{
    char buf[400];
    std::snprintf(buf, sizeof buf, "DQRF%-10.10s%-10.10s%10ld%-20.20s%-20.20s%s %3.3d%-10.10s%c%c%s*%s*", code, code,
                  base, code, "", codes, 1, "HKSE", type, 'N', "", "");
    return CSecurity::FromReplyText(buf, std::strlen(buf));
}

const char* kStockCodes = "1230P456EN|!@()[]ABCD<>{}Uabcdefghijklmnopqrst7=";

// The whole client side of one connection, without a socket.
struct Rig {
    InjectPort port{500 * 1024};
    CEnvelopeFramer framer{&port};
    CWireCodec codec{&framer};
    CStoreSink sink;
    CSession session{0, &codec, &sink};
    NullSession null;
    CStoreContext ctx;
    CSecurityStore securities{&ctx};
    CRealTimeStore rt{1536, &ctx, &securities};
    CQuoteStore quotes{&ctx, &securities, &rt};
    CountingListener page;
    int sequence = 0;

    Rig()
    {
        ctx.SetSession(&null);
        sink.SetStores(&rt, &securities);
    }
    std::string Frame(const std::string& text)
    {
        std::vector<BYTE> out(text.size() + 16);
        int n = CEnvelopeFramer::BuildFrame(out.data(), sequence, 0, text.data(), static_cast<int>(text.size()));
        sequence = sequence >= 9999 ? 0 : sequence + 1;
        return std::string(reinterpret_cast<char*>(out.data()), static_cast<std::size_t>(n));
    }
    void Watch(const char* symbol, int field, unsigned row = 0)
    {
        rt.Watch(symbol, field, new CFieldWatcher(&page, row, static_cast<unsigned>(field)));
    }
    // Dispatches everything in the ring, one session poll at a time.
    void Drain()
    {
        while (port.GetReceiveCount() > 0 || framer.GetFrameLength() > 0) {
            const int before = port.GetReceiveCount();
            session.Poll();
            if (port.GetReceiveCount() == before && before > 0) break;
        }
        session.Poll();
    }
};

// "DUP" 'i' frames: `items` items per message for the id, values cycling.
std::string UpdateFrames(Rig& rig, int id, const std::vector<std::string>& values, int messages, int items)
{
    std::string bytes;
    std::size_t v = 0;
    for (int m = 0; m < messages; ++m) {
        std::string text = "DUPUi";
        for (int k = 0; k < items; ++k) {
            char head[8];
            std::snprintf(head, sizeof head, "%05d ", id);
            text += head;
            text += values[v++ % values.size()];
            text += '~';
        }
        text += '.';
        bytes += rig.Frame(text);
    }
    return bytes;
}

void RunUpdates(benchmark::State& state, Rig& rig, const std::string& bytes, int itemsPerBatch)
{
    for (auto _ : state) {
        rig.port.Inject(bytes);
        rig.Drain();
    }
    state.SetItemsProcessed(state.iterations() * itemsPerBatch);
    state.counters["listener_calls_per_item"] =
        static_cast<double>(rig.page.calls) / static_cast<double>(state.iterations() * itemsPerBatch);
}

void BM_StorePlainBaseField(benchmark::State& state)
{
    Rig rig;
    rig.securities.OnSecurityRecord(Record("00005", kStockCodes), 0);
    rig.rt.RequestField("00005", '6');
    rig.Watch("00005", '6');
    const int id = rig.rt.Find("00005", '6');
    std::string bytes = UpdateFrames(rig, id, {"1234500", "1234600", "1234700"}, 20, 50);
    RunUpdates(state, rig, bytes, 1000);
}
BENCHMARK(BM_StorePlainBaseField);

void BM_StorePriceWith30Derived(benchmark::State& state)
{
    Rig rig;
    rig.securities.OnSecurityRecord(Record("00005", kStockCodes), 0);
    const int derived[] = {128, 161, 129, 130, 131, 132, 133, 134, 135, 136, 137, 170, 171, 172, 173, 174,
                           139, 140, 162, 163, 153, 154, 144, 145, 146, 147, 148, 141, 142, 189};
    for (int n : derived) rig.rt.RequestField("00005", n);
    for (int n : derived) rig.Watch("00005", n);
    rig.rt.SetValueByKey("00005", '0', L"72.00", 0);
    rig.rt.SetValueByKey("00005", '1', L"72.55", 0);
    rig.rt.SetValueByKey("00005", '2', L"72.60", 0);
    const int id = rig.rt.Find("00005", '3');
    std::string bytes = UpdateFrames(rig, id, {"72.60", "72.65", "72.55", "72.70"}, 20, 50);
    state.counters["derived_watched"] = static_cast<double>(sizeof derived / sizeof derived[0]);
    RunUpdates(state, rig, bytes, 1000);
}
BENCHMARK(BM_StorePriceWith30Derived);

void BM_StoreQueueUpdate(benchmark::State& state)
{
    Rig rig;
    rig.securities.OnSecurityRecord(Record("00005", kStockCodes), 0);
    const int derived[] = {151, 156, 158, 164, 165, 166, 167, 168};
    for (int n : derived) rig.rt.RequestField("00005", n);
    for (int n : derived) rig.Watch("00005", n);
    const int id = rig.rt.Find("00005", '(');
    std::string bytes = UpdateFrames(rig, id, {"2500 12000 400", "2600 11000 0.5", "999600 5 7"}, 20, 50);
    RunUpdates(state, rig, bytes, 1000);
}
BENCHMARK(BM_StoreQueueUpdate);

// An option whose quote record has `codes` offered fields of `width`
// characters; ten derived fields watched through the quote store.
void BM_StoreOptionRecord(benchmark::State& state)
{
    const int codes = 30, width = static_cast<int>(state.range(0));
    Rig rig;
    static const char offered[] = "1230P456ENVXI|!@S$^_`JKqrstu7OMY";
    std::string list = "30";
    for (int i = 0; i < codes; ++i) {
        char g[4];
        std::snprintf(g, sizeof g, "%c%02d", offered[i], (i * width) % 100);
        list += g;
    }
    // Positions are two digits: wider records keep the last field running to
    // the end of the text.
    rig.securities.OnSecurityRecord(Record("HSI22000A7", list.c_str(), 'O', 7000), 0);
    for (int n : {129, 130, 131, 132, 133, 139, 140, 144, 145, 169})
        rig.quotes.Watch("HSI22000A7", n, new CFieldWatcher(&rig.page, 0, static_cast<unsigned>(n)));
    const int id = rig.rt.Find("#000007000", 63);
    std::vector<std::string> records;
    for (int r = 0; r < 3; ++r) {
        std::string text;
        for (int i = 0; i < codes; ++i) {
            char f[64];
            std::snprintf(f, sizeof f, "%*.*s", width, width, offered[i] == 'S' ? "22000" : (r ? "101.5" : "100.5"));
            text += f;
        }
        while (static_cast<int>(text.size()) < state.range(1)) text += ' ';
        records.push_back(text);
    }
    std::string bytes = UpdateFrames(rig, id, records, 30, 1);
    state.counters["record_chars"] = static_cast<double>(records[0].size());
    RunUpdates(state, rig, bytes, 30);
}
BENCHMARK(BM_StoreOptionRecord)->Args({3, 300})->Args({3, 2000});

// One session poll (the 80 ms tick's dispatch) on a receive ring full of
// price updates: the longest single tick a burst can cause.
void BM_StoreFullRingTick(benchmark::State& state)
{
    Rig rig;
    rig.securities.OnSecurityRecord(Record("00005", kStockCodes), 0);
    for (int n : {133, 139, 140, 161, 134, 135}) rig.rt.RequestField("00005", n);
    for (int n : {133, 139, 140, 161, 134, 135}) rig.Watch("00005", n);
    rig.rt.SetValueByKey("00005", '0', L"72.00", 0);
    const int id = rig.rt.Find("00005", '3');
    std::string message = UpdateFrames(rig, id, {"72.60", "72.65"}, 1, 200);
    double longest = 0;
    int items = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::string fill;
        while (rig.port.Free() > static_cast<int>(message.size() + fill.size() + 64)) {
            fill += UpdateFrames(rig, id, {"72.60", "72.65"}, 1, 200);
            items += 200;
        }
        rig.port.Inject(fill);
        state.ResumeTiming();
        while (rig.port.GetReceiveCount() > 0) {
            auto t0 = std::chrono::steady_clock::now();
            rig.session.Poll();
            rig.rt.OnTick();
            double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
            if (ms > longest) longest = ms;
        }
    }
    state.counters["longest_tick_ms"] = longest;
    state.counters["ring_items"] = static_cast<double>(items) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_StoreFullRingTick)->Unit(benchmark::kMillisecond)->Iterations(5);

// The tick at rest: 1,536 base items, 400 of them read only by watched
// derived fields (the bid and ask under the mid price, the close and last
// under the percent change), the rest watched directly; no traffic.
void BM_StoreTickAtRest(benchmark::State& state)
{
    Rig rig;
    char sym[16];
    int symbols = 0;
    for (int s = 0; s < 100; ++s, ++symbols) {
        std::snprintf(sym, sizeof sym, "S%04d", s);
        rig.securities.OnSecurityRecord(Record(sym, "1230P456ENV|!@"), 0);
        for (int n : {139, 132}) rig.rt.RequestField(sym, n);
        for (int n : {139, 132}) rig.Watch(sym, n);
    }
    static const char codes[] = "1230P456ENV|!@";
    for (int s = 100; rig.rt.GetItemCount() < 1536; ++s, ++symbols) {
        std::snprintf(sym, sizeof sym, "S%04d", s);
        rig.securities.OnSecurityRecord(Record(sym, codes), 0);
        for (const char* c = codes; *c && rig.rt.GetItemCount() < 1536; ++c) {
            rig.rt.RequestField(sym, *c);
            rig.Watch(sym, *c);
        }
    }
    for (int i = 0; i < 40; ++i) rig.rt.OnTick();
    for (auto _ : state) {
        rig.rt.OnTick();
        rig.securities.Resubscribe();
    }
    state.counters["items"] = rig.rt.GetItemCount();
    state.counters["symbols"] = symbols;
}
BENCHMARK(BM_StoreTickAtRest);

// Normal load: 50 symbols, 20 watched fields each, 3 updates a second per
// symbol of a price and a volume: one 80 ms tick's worth of traffic.
void BM_StoreNormalLoadTick(benchmark::State& state)
{
    Rig rig;
    char sym[16];
    std::vector<int> ids;
    const int fields[] = {'3', '6', 128, 161, 129, 130, 131, 132, 133, 134, 139, 140, 141, 142, 144, 145, 147, 148, 153, 162};
    for (int s = 0; s < 50; ++s) {
        std::snprintf(sym, sizeof sym, "%05d", s);
        rig.securities.OnSecurityRecord(Record(sym, kStockCodes), 0);
        for (int n : fields) rig.rt.RequestField(sym, n);
        for (int n : fields) rig.Watch(sym, n, static_cast<unsigned>(s));
        rig.rt.SetValueByKey(sym, '0', L"10.00", 0);
        ids.push_back(rig.rt.Find(sym, '3'));
        ids.push_back(rig.rt.Find(sym, '6'));
    }
    rig.rt.OnTick();
    // 50 symbols x 2 fields x 3 a second x 0.08 s = 24 items a tick.
    std::string bytes;
    for (int k = 0; k < 24; ++k) {
        char text[64];
        std::snprintf(text, sizeof text, "DUPUi%05d %s~.", ids[static_cast<std::size_t>(k * 4 % 100)],
                      k % 2 ? "10.05" : "10.10");
        bytes += rig.Frame(text);
    }
    for (auto _ : state) {
        rig.port.Inject(bytes);
        rig.session.Poll();
        rig.rt.OnTick();
        rig.securities.Resubscribe();
    }
}
BENCHMARK(BM_StoreNormalLoadTick);

// Heap bytes per item and per watcher, and no growth over a churn of
// watching, unwatching and purging.
void BM_StoreMemory(benchmark::State& state)
{
    for (auto _ : state) {
        std::size_t before = mallinfo2().uordblks;
        auto ctx = std::make_unique<CStoreContext>();
        auto sec = std::make_unique<CSecurityStore>(ctx.get());
        auto rt = std::make_unique<CRealTimeStore>(1536, ctx.get(), sec.get());
        CountingListener page;
        char sym[16];
        for (int s = 0; s < 100; ++s) {
            std::snprintf(sym, sizeof sym, "S%04d", s);
            sec->OnSecurityRecord(Record(sym, "1234567890"), 0);
        }
        std::size_t empty = mallinfo2().uordblks;
        for (int s = 0; s < 100; ++s) {
            std::snprintf(sym, sizeof sym, "S%04d", s);
            for (int c = '0'; c <= '9'; ++c) rt->RequestField(sym, c);
        }
        std::size_t withItems = mallinfo2().uordblks;
        for (int s = 0; s < 100; ++s) {
            std::snprintf(sym, sizeof sym, "S%04d", s);
            for (int c = '0'; c <= '9'; ++c) rt->Watch(sym, c, new CFieldWatcher(&page, 0, 0));
        }
        std::size_t withWatchers = mallinfo2().uordblks;
        // Churn: unwatch, purge, request and watch again, many times; the
        // growth is measured over the second half, once every container has
        // reached its working size.
        std::size_t half = 0;
        for (int round = 0; round < 200; ++round) {
            if (round == 100) half = mallinfo2().uordblks;
            for (int s = 0; s < 100; ++s) {
                std::snprintf(sym, sizeof sym, "S%04d", s);
                for (int c = '0'; c <= '9'; ++c) rt->Unwatch(sym, c, &page, 0, 0);
            }
            rt->OnTick();
            rt->OnTick();
            while (rt->GetItemCount() > 0) {
                const int n = rt->GetItemCount();
                rt->Purge();
                if (rt->GetItemCount() == n) break;
            }
            for (int s = 0; s < 100; ++s) {
                std::snprintf(sym, sizeof sym, "S%04d", s);
                for (int c = '0'; c <= '9'; ++c) rt->RequestField(sym, c);
                for (int c = '0'; c <= '9'; ++c) rt->Watch(sym, c, new CFieldWatcher(&page, 0, 0));
            }
        }
        std::size_t afterChurn = mallinfo2().uordblks;
        state.counters["bytes_per_item"] = static_cast<double>(withItems - empty) / 1000.0;
        state.counters["bytes_per_watcher"] = static_cast<double>(withWatchers - withItems) / 1000.0;
        state.counters["churn_growth_bytes"] = static_cast<double>(afterChurn) - static_cast<double>(half);
        rt.reset();
        sec.reset();
        ctx.reset();
        state.counters["left_after_free_bytes"] = static_cast<double>(mallinfo2().uordblks) - static_cast<double>(before);
    }
}
BENCHMARK(BM_StoreMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

namespace {

// Subscribing: a page opening asks for `items` fields (ten base codes of
// each symbol) and watches each one at once; the cost per item should not
// grow with the number of items already in the store. Past the store's
// capacity the requests fail, and a failure must stay cheap too.
void BM_StoreSubscribe(benchmark::State& state)
{
    const int items = static_cast<int>(state.range(0));
    static const char codes[] = "1234567890";
    const int symbols = (items + 9) / 10;
    std::vector<CString> names;
    char sym[16];
    for (int s = 0; s < symbols; ++s) {
        std::snprintf(sym, sizeof sym, "S%05d", s);
        names.emplace_back(sym);
    }
    for (auto _ : state) {
        state.PauseTiming();
        auto rig = std::make_unique<Rig>();
        for (int s = 0; s < symbols; ++s) {
            std::snprintf(sym, sizeof sym, "S%05d", s);
            rig->securities.OnSecurityRecord(Record(sym, codes), 0);
        }
        state.ResumeTiming();
        for (int i = 0; i < items; ++i) {
            const CString& name = names[static_cast<std::size_t>(i / 10)];
            const int code = codes[i % 10];
            rig->rt.RequestField(name, code);
            rig->rt.Watch(name, code, new CFieldWatcher(&rig->page, static_cast<unsigned>(i / 10), static_cast<unsigned>(code)));
        }
        state.PauseTiming();
        rig.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * items);
    state.counters["per_item"] = benchmark::Counter(static_cast<double>(items),
                                                    benchmark::Counter::kIsIterationInvariantRate |
                                                        benchmark::Counter::kInvert);
}
BENCHMARK(BM_StoreSubscribe)->Arg(100)->Arg(400)->Arg(1500)->Arg(10000)->Unit(benchmark::kMicrosecond);

} // namespace
