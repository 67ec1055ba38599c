// The application shell: start-up to the first painted frame with 15
// cached pages, the cost of one idle tick, and resident memory after a
// logon to the stand-in over loopback.
#include "app/KVPDAApp.h"
#include "app/MainFrm.h"
#include "bench/BenchStandIn.h"
#include "pages/KvPDAPage.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

// A page that reports its settings as loaded and shows and hides itself the standard way, so each
// restored page builds without any content of its own.
class CBenchPage : public CKvPDAPage {
public:
    int LoadSettings(CString) override { return 1; }
    void ShowPage() override { StandardShowPage(); }
    void HidePage() override { StandardHidePage(); }
};

using benchstandin::MakeHome;

// Registers on the current `theApp`, so it must run after each `RecreateForTest`; the kinds listed
// get the bench page (kind 10 gets none).
void RegisterKinds() {
    for (int kind : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 12})
        theApp.SetPageCreator(kind, [](const CString&) { return new CBenchPage; });
}

// Fifteen cached pages: slot 0 "Alert" with 6, and slots 1 to 14 "Monitor1" to "Monitor14" with 1,
// with "Monitor7" current; the check of 15 restored pages depends on this count.
void WriteCache(const std::string& home) {
    std::ofstream f(home + "/cache.conf");
    f << "[CACHE]\n0=Alert,6\n";
    for (int i = 1; i < 15; ++i) f << i << "=Monitor" << i << ",1\n";
    f << "[OTHERS]\ncurrent=Monitor7,1\n";
}

void StopApp() {
    theApp.ExitInstance();
    theApp.CloseAllDocuments(TRUE);
    TestDriver::Pump();
}

// The second field of statm is resident pages; with 4096-byte pages each counts 4 KiB, so 2500
// pages give 10000. An unreadable file leaves 0.
long ResidentKiB() {
    std::ifstream f("/proc/self/statm");
    long pages = 0, resident = 0;
    f >> pages >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

}  // namespace

static void BM_StartupWith15CachedPages(benchmark::State& state) {
    std::string home = MakeHome();
    for (auto _ : state) {
        // Cache, clock and app set-up stay out of the timing; only `InitInstance` and the first
        // pump are timed.
        state.PauseTiming();
        WriteCache(home);
        TestDriver::Reset();
        CKVPDAApp::RecreateForTest();
        RegisterKinds();
        state.ResumeTiming();
        theApp.InitInstance();
        TestDriver::Pump();  // the first frame painted
        state.PauseTiming();
        // Read before `StopApp`, which closes the documents.
        int pages = theApp.GetPageCount();
        StopApp();
        if (pages != 15) {
            // The status line gives the reason the cache restore fell short.
            std::fprintf(stderr, "restored %d pages: %ls\n", pages, theApp.m_statusText.GetString());
            state.SkipWithError("the cache did not restore 15 pages");
            break;
        }
        state.ResumeTiming();
    }
    CKVPDAApp::RecreateForTest();
    std::filesystem::remove_all(home);
}
BENCHMARK(BM_StartupWith15CachedPages)->Unit(benchmark::kMillisecond);

static void BM_IdleTick(benchmark::State& state) {
    std::string home = MakeHome();
    WriteCache(home);
    TestDriver::Reset();
    CKVPDAApp::RecreateForTest();
    RegisterKinds();
    theApp.InitInstance();
    TestDriver::Pump();
    theApp.m_statusText.Empty();
    auto* frame = dynamic_cast<CMainFrame*>(theApp.m_pMainWnd);
    for (auto _ : state) {
        // Timer 1 of the main frame, or the app's own tick when the main window is not a
        // `CMainFrame`.
        if (frame) frame->OnTimer(1);
        else theApp.OnTick();
    }
    StopApp();
    CKVPDAApp::RecreateForTest();
    std::filesystem::remove_all(home);
}
BENCHMARK(BM_IdleTick)->Unit(benchmark::kMicrosecond);

static void BM_ResidentMemoryAfterLogon(benchmark::State& state) {
    std::string home = MakeHome();
    CQuoteServer server(benchstandin::StandInOptions());
    if (!benchstandin::StartStandIn(server, state)) return;
    CKVPDAApp::RecreateForTest();
    RegisterKinds();
    long before = ResidentKiB();
    theApp.InitInstance();
    bool connected = false;
    // At most 3000 ticks of 80 ms, 240 seconds of program time, to reach the logon.
    for (int i = 0; i < 3000 && !connected; ++i) {
        benchstandin::Step(server);
        connected = theApp.m_bConnected == 1;
    }
    // The reference downloads settle.
    for (int i = 0; i < 200; ++i) {
        server.RunOnce(1);
        TestDriver::Advance(80);
    }
    long after = ResidentKiB();
    // The loop times nothing; the result is in the counters, and the benchmark runs once.
    for (auto _ : state) benchmark::DoNotOptimize(after);
    if (!connected) state.SkipWithError("no logon");
    state.counters["rss_MiB"] = static_cast<double>(after) / 1024.0;
    // Growth is measured from before `InitInstance`.
    state.counters["rss_growth_MiB"] = static_cast<double>(after - before) / 1024.0;
    benchstandin::StopAndRemove(home);
}
BENCHMARK(BM_ResidentMemoryAfterLogon)->Iterations(1);
