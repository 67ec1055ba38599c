// The news page: a day of 2,000 headlines listed and painted, that list
// scrolled from its top to its end one screen at a time (each screen
// painted), and one pushed headline going from the store to the painted
// list, into a day of 2,000 headlines and into one near the day's bound (the
// cost per headline must not grow with the day).
#include "pages/NewsPage.h"
#include "pages/PageHost.h"
#include "platform/Registry.h"
#include "platform/Time.h"
#include "platform/ui/TestDriver.h"
#include "platform/ui/WindowManager.h"
#include "store/NewsContext.h"
#include "store/NewsSession.h"
#include "store/NewsStore.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace {

// Headlines in the rig's day unless a benchmark asks for another count.
constexpr int kHeadlines = 2000;
// 2026-12-14 00:00 Hong Kong time, and the clock at 10:00 that day.
constexpr std::int64_t kDayStart = 1797177600;

struct NullSession : CNewsSession {
    void SetRequestTag(WORD) override {}
    int SendNewsListRequest(int, char, LONG) override { return 1; }
    int SendNewsRegistration(BYTE, const char*) override { return 1; }
    int SendNewsBodyRequest(char, LONG, WORD, const char*) override { return 1; }
};

// Reports itself online and hands the page whatever store the rig sets; the pointer stays null
// until the store is filled.
struct Host : PageHost {
    CNewsStore* store = nullptr;
    int IsConnected() const override { return 1; }
    CNewsStore* GetNewsStore() override { return store; }
};

// A headless screen, a data folder, a store holding one full day and a
// news page showing it.
struct NewsPageRig {
    std::string dir;
    NullSession session;
    CNewsContext context;
    std::unique_ptr<CNewsStore> store;
    Host host;
    CWnd parent;
    std::unique_ptr<CKVPDANewsPage> page;

    explicit NewsPageRig(int headlines = kHeadlines) {
        char tmpl[] = "/tmp/kvpda-newspagebench-XXXXXX";
        dir = mkdtemp(tmpl);
        setenv("KVPDA_HOME", dir.c_str(), 1);
        // The data folder and the headless flag are set before any store or window exists, so both
        // see them.
        setenv("KVPDA_HEADLESS", "1", 1);
        TestDriver::Reset();
        // Pinning the clock keeps the page's idea of today the same on every run.
        ProgramClock::UseManual(ProgramClock::FromUtc(2026, 12, 14, 2, 0, 0));
        SetProfileAppKey(L"KVPPC");
        context.SetSession(&session);
        store = std::make_unique<CNewsStore>(&context);
        store->Watch(L"20261214E", nullptr);
        for (int i = 0; i < headlines; ++i) {
            CString code, headline;
            code.Format(L"N%05d", i);
            headline.Format(L"Company %d announces interim results; revenue up %d.%d per cent", i, i % 40, i % 10);
            // Entries are one second apart from kDayStart, so 2,000 of them span 0 to 1,999 s; 1 +
            // i % 4 cycles the WORD argument through 1 to 4.
            store->StoreList(i + 1 == headlines ? 'Y' : 'N', 'E', kDayStart + i, static_cast<WORD>(1 + i % 4),
                             code, 'N', headline, L"00005");
        }
        host.store = store.get();
        PageHost::Set(&host);
        parent.CreateEx(0, nullptr, L"parent", WS_POPUP | WS_VISIBLE, 0, 0, 240, 320, nullptr, 0);
        page = std::make_unique<CKVPDANewsPage>();
        page->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, RECT{0, 0, 240, 300}, &parent, 1);
        page->OnInitialUpdate();
        TestDriver::Pump();
    }
    // The page goes before its parent and the host is cleared before the store is freed, so
    // nothing left can reach a freed store; GetSafeHwnd skips a window already destroyed.
    ~NewsPageRig() {
        if (page->GetSafeHwnd()) page->DestroyWindow();
        page.reset();
        parent.DestroyWindow();
        PageHost::Set(nullptr);
        store.reset();
        TestDriver::Reset();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
};

void BM_NewsPageShowsADayOf2000Headlines(benchmark::State& state) {
    NewsPageRig rig;
    for (auto _ : state) {
        // Stopping before each start makes every pass list the whole day again rather than find it
        // already shown.
        rig.page->StopData();
        rig.page->StartData();
        TestDriver::Pump();
    }
    state.counters["rows"] = rig.page->GetList().GetItemCount();
}
BENCHMARK(BM_NewsPageShowsADayOf2000Headlines)->Unit(benchmark::kMillisecond);

void BM_NewsPageScrolledEndToEnd(benchmark::State& state) {
    NewsPageRig rig;
    rig.page->StartData();
    CListCtrl& list = rig.page->GetList();
    // Falls back to 10 rows when the list reports no rows per screen.
    const int perPage = list.GetCountPerPage() > 0 ? list.GetCountPerPage() : 10;
    std::int64_t screens = 0;
    for (auto _ : state) {
        list.EnsureVisible(0, FALSE);
        TestDriver::Pump();
        for (int top = 0; top < list.GetItemCount(); top += perPage) {
            // Makes the row two screens ahead minus one visible, clamped to the last row; with 10
            // per screen, top 0 asks for row 19 and top 1,990 for row 1,999.
            list.EnsureVisible(std::min(top + 2 * perPage - 1, list.GetItemCount() - 1), FALSE);
            TestDriver::Pump();
            ++screens;
        }
    }
    // Counted as a rate, screens per second; the inverted counter below gives the time taken per
    // screen.
    state.counters["screens"] = benchmark::Counter(static_cast<double>(screens), benchmark::Counter::kIsRate);
    state.counters["us_per_screen"] = benchmark::Counter(static_cast<double>(screens),
                                                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_NewsPageScrolledEndToEnd)->Unit(benchmark::kMillisecond);

void BM_NewsPushReachesTheShownList(benchmark::State& state) {
    // The day holds 200, 2,000 or kMaxDayItems − 2,000 headlines; the fixed 2,000 pushes bring the
    // last case up to kMaxDayItems exactly.
    NewsPageRig rig(static_cast<int>(state.range(0)));
    rig.page->StartData();
    TestDriver::Pump();
    int n = 0;
    for (auto _ : state) {
        CString code;
        code.Format(L"P%05d", n % 100000);
        // Pushes start 72,000 s, twenty hours, into the day and one second apart, with codes
        // P00000 to P01999.
        rig.store->AddItem('Y', 'E', kDayStart + 72000 + n, 2, code, 'N', L"Pushed headline of the session", L"push");
        TestDriver::Pump();
        ++n;
    }
    state.counters["rows"] = rig.page->GetList().GetItemCount();
}
BENCHMARK(BM_NewsPushReachesTheShownList)
    ->Arg(200)
    ->Arg(kHeadlines)
    ->Arg(static_cast<int>(CNewsStore::kMaxDayItems) - 2000)
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(2000);

}  // namespace
