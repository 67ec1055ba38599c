// News store: the first watch of a day with 2,000 archived headlines (read,
// parse and deliver), the rewrite of that day's archive on a list's end
// flag, and one pushed headline appended.
#include "store/NewsContext.h"
#include "store/NewsItem.h"
#include "store/NewsSession.h"
#include "store/NewsStore.h"
#include "store/FieldWatcher.h"
#include "store/PageListener.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace {

constexpr std::int64_t kDayStart = 1288540800;  // 2010-11-01 00:00 Hong Kong time
// Headlines in each filled day; list entries fall 30 s apart, so the last lands 59,970 s after
// kDayStart.
constexpr int kHeadlines = 2000;

// Each request reports 1 and sends nothing, so the measured work stays inside the store and its
// archive folder.
struct NullSession : CNewsSession {
    void SetRequestTag(WORD) override {}
    int SendNewsListRequest(int, char, LONG) override { return 1; }
    int SendNewsRegistration(BYTE, const char*) override { return 1; }
    int SendNewsBodyRequest(char, LONG, WORD, const char*) override { return 1; }
};

// Adding up headline lengths makes the listener read every delivered item, not just count it.
struct CountingListener : PageListener {
    std::size_t items = 0, chars = 0;
    void OnNewsItem(unsigned short, unsigned short, CNewsItem* item) override {
        ++items;
        chars += static_cast<std::size_t>(item->m_headline.GetLength());
    }
};

// KVPDA_HOME is set before any store exists, so each benchmark's archives go to its own fresh
// folder; removal takes an error_code so a failed cleanup does not throw.
struct BenchHome {
    std::string dir;
    BenchHome() {
        char tmpl[] = "/tmp/kvpda-newsbench-XXXXXX";
        dir = mkdtemp(tmpl);
        setenv("KVPDA_HOME", dir.c_str(), 1);
    }
    ~BenchHome() {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
};

// Half English-like, half Chinese headlines of realistic length, one every
// 30 seconds of the day.
CString Headline(int i) {
    // Odd i gives the English-like line, e.g. i = 3 gives "revenue up 3.3 per cent"; even i gives
    // the Chinese one.
    CString h;
    if (i % 2)
        h.Format(L"Company %d announces interim results; revenue up %d.%d per cent on the year", i, i % 40, i % 10);
    else
        h.Format(L"\u516c\u53f8%d\u516c\u4f48\u4e2d\u671f\u696d\u7e3e\uff0c\u6536\u5165\u4e0a\u5347%d%%", i, i % 40);
    return h;
}

void FillDay(CNewsStore& store, const wchar_t* key, char lang) {
    store.Watch(key, nullptr);
    for (int i = 0; i < kHeadlines; ++i) {
        CString code, search;
        code.Format(L"N%05d", i);
        search.Format(L"%05d 0005.HK HSBC results", i);
        // Only the last of the 2,000 entries carries 'Y', so the list is flagged complete once, at
        // its end.
        store.StoreList(i + 1 == kHeadlines ? 'Y' : 'N', lang, kDayStart + 30 * i, static_cast<WORD>(i % 20), code,
                        'A', Headline(i), search);
    }
}

void BM_NewsFirstWatchOf2000ArchivedHeadlines(benchmark::State& state) {
    BenchHome home;
    NullSession session;
    CNewsContext context;
    context.SetSession(&session);
    {
        CNewsStore writer(&context);
        FillDay(writer, L"20101101C", 'C');
    }
    CountingListener listener;
    for (auto _ : state) {
        state.PauseTiming();
        // A new store each pass, built and torn down with the timer paused, so only the watch
        // itself is timed.
        auto store = std::make_unique<CNewsStore>(&context);
        state.ResumeTiming();
        store->Watch(L"20101101C", new CFieldWatcher(&listener, 1, 0));
        benchmark::DoNotOptimize(listener.items);
        state.PauseTiming();
        store.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(listener.items));
    // listener.items adds up over all passes, so dividing by iterations gives the headlines
    // delivered per watch.
    state.counters["headlines"] = static_cast<double>(listener.items) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_NewsFirstWatchOf2000ArchivedHeadlines)->Unit(benchmark::kMillisecond);

void BM_NewsArchiveRewriteOf2000Headlines(benchmark::State& state) {
    BenchHome home;
    NullSession session;
    CNewsContext context;
    context.SetSession(&session);
    CNewsStore store(&context);
    FillDay(store, L"20101101C", 'C');
    // n starts past the filled codes, so M02000 onward never collides with the N-prefixed entries.
    int n = kHeadlines;
    for (auto _ : state) {
        // One more list entry with the end flag: the whole day is rewritten.
        CString code;
        code.Format(L"M%05d", n % 100000);
        // n % 2800 keeps the time below 30 × 2800 = 84,000 s, inside the day's 86,400; the fixed
        // 200 iterations add at most 200 entries.
        store.StoreList('Y', 'C', kDayStart + 30 * (n % 2800), 1, code, 'A', Headline(n), L"more");
        ++n;
    }
    state.counters["headlines"] = static_cast<double>(store.GetItemCount(L"20101101C"));
}
BENCHMARK(BM_NewsArchiveRewriteOf2000Headlines)->Unit(benchmark::kMillisecond)->Iterations(200);

void BM_NewsPushedHeadlineAppended(benchmark::State& state) {
    BenchHome home;
    NullSession session;
    CNewsContext context;
    context.SetSession(&session);
    CNewsStore store(&context);
    FillDay(store, L"20101101E", 'E');
    CountingListener listener;
    store.Watch(L"20101101E", new CFieldWatcher(&listener, 1, 0));
    int n = 0;
    for (auto _ : state) {
        CString code;
        code.Format(L"P%05d", n % 100000);
        // With 2,000 fixed iterations the pushes run from 40,000 to 41,999 s into the day, with
        // codes P00000 to P01999.
        store.AddItem('Y', 'E', kDayStart + 40000 + n, 2, code, 'A', Headline(n), L"push");
        ++n;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_NewsPushedHeadlineAppended)->Unit(benchmark::kMicrosecond)->Iterations(2000);

}  // namespace
