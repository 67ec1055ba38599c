// The symbol search and the futures chain: searching 20,000 symbols of one
// sector by a name fragment in each language, and a futures chain against
// the stand-in over loopback, from the root typed to the twelfth
// contract's last price shown.
#include "app/KVPDAApp.h"
#include "bench/BenchStandIn.h"
#include "pages/KvPDAFuturesPage.h"
#include "pages/SearchData.h"
#include "platform/CodePage.h"
#include "platform/Registry.h"
#include "platform/TextHelpers.h"
#include "platform/Time.h"
#include "platform/ui/TestDriver.h"
#include "res/ConvTables.h"
#include "res/ShellResources.h"
#include "server/QuoteServer.h"
#include "store/SecurityStore.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

// The menu and symbol files are loaded as Big5 bytes, so the wide literals are converted first.
std::string Big5(const wchar_t* s) { return WideToMultiByte(CP_BIG5, s, std::wcslen(s)); }

// One market, one sector of 20,000 symbols with English and Chinese names.
CSymbolTree& BigTree() {
    // Built on the first call only and shared by every language run, so the 20,000-symbol build
    // stays out of each search's timing.
    static CSymbolTree tree;
    static bool made = false;
    if (made) return tree;
    made = true;
    tree.LoadMenu("[main]\nBIG=Big Market," + Big5(L"大市場") + "\n[BIG]\nALLSYM=All Symbols," + Big5(L"全部") + ",QUOTE.FPG\n");
    const wchar_t* words[] = {L"銀行", L"地產", L"電訊", L"能源", L"保險", L"網絡", L"控股", L"證券"};
    const char* english[] = {"BANK", "LAND", "TELECOM", "ENERGY", "INSURANCE", "NET", "HOLDINGS", "SECURITIES"};
    std::string file = "[ALLSYM]\n";
    char code[16];
    // Symbol i gets a five-digit code and two words picked by i % 8 and (i / 8) % 8; for i = 11
    // that is "00011", "ENERGY 11 LAND" and 能源地產11.
    for (int i = 0; i < 20000; ++i) {
        std::snprintf(code, sizeof code, "%05d", i);
        file += code;
        file += "=" + std::string(english[i % 8]) + " " + std::to_string(i) + " " + english[(i / 8) % 8] + "," +
                Big5(words[i % 8]) + Big5(words[(i / 8) % 8]) + std::to_string(i) + "\n";
    }
    tree.LoadSymbolFile(L"BIG", file);
    return tree;
}

}  // namespace

// Arguments: language (1 English, 0 Traditional, 2 Simplified).
static void BM_SymbolSearchByNameFragment(benchmark::State& state) {
    // The tables are needed for `ConvertBig5ToGb` and the Simplified run.
    RegisterConversionTableResources();
    LoadConversionTables();
    int language = static_cast<int>(state.range(0));
    SetTextLanguage(language);
    const CSearchData& sector = *BigTree().Market(L"BIG")->Child(L"ALLSYM");
    // The Chinese fragment is held only by names with i % 8 == 3 and (i / 8) % 8 == 2, which is i
    // % 64 == 19: 313 of the 20,000.
    CString fragment = language == 1 ? CString(L"ENERGY 1") : language == 2 ? ConvertBig5ToGb(L"能源電訊") : CString(L"能源電訊");
    size_t found = 0;
    for (auto _ : state) {
        auto result = CSymbolTree::Search(sector, SearchType::NameContain, fragment, language);
        found = result.size();
        benchmark::DoNotOptimize(result.data());
    }
    state.counters["matches"] = static_cast<double>(found);
    // Puts English back for the benchmarks that follow.
    SetTextLanguage(1);
}
BENCHMARK(BM_SymbolSearchByNameFragment)->Arg(1)->Arg(0)->Arg(2)->Unit(benchmark::kMicrosecond);

static void BM_FuturesChainOfTwelveAgainstTheStandIn(benchmark::State& state) {
    std::string home = benchstandin::MakeHome();
    RegisterConversionTableResources();
    CQuoteServer server(benchstandin::StandInOptions(1700000000));
    if (!benchstandin::StartStandIn(server, state)) return;
    CKVPDAApp::RecreateForTest();
    theApp.InitInstance();
    auto step = [&] { benchstandin::Step(server); };
    // Up to 3000 ticks for the logon, then 200 more before the futures page opens.
    for (int i = 0; i < 3000 && theApp.m_bConnected != 1; ++i) step();
    for (int i = 0; i < 200; ++i) step();  // the reference downloads settle
    if (theApp.m_bConnected != 1 || !theApp.OpenFuturesPage(L"", L"HSI")) {
        state.SkipWithError("no logon or no futures page");
        return;
    }
    auto* page = dynamic_cast<CKvPDAFuturesPage*>(theApp.m_pCurrentPage);
    int ticks = 0;
    for (auto _ : state) {
        // Each run asks the server for every contract again.
        state.PauseTiming();
        // The page's data and the security store are cleared outside the timing, so each timed run
        // asks the server for every contract again.
        page->ReleaseData();
        theApp.m_pSecurityStore->Clear();
        state.ResumeTiming();
        page->SetSymbol(L"HSI");
        page->StartData();
        ticks = 0;
        auto done = [&] {
            // Done once 12 contracts are known and grid cell (1, 11) has text.
            return page->GetContracts().size() >= 12 && !page->GetGrid()->GetCell(1, 11)->GetText().IsEmpty();
        };
        // The 2000-tick cap (160 seconds of program time) ends a run that never completes; `ticks`
        // keeps the count of the last run.
        while (!done() && ticks < 2000) {
            step();
            ++ticks;
        }
    }
    state.counters["ticks_80ms"] = ticks;
    benchstandin::StopAndRemove(home);
}
// Twenty runs, each a full chain request over loopback.
BENCHMARK(BM_FuturesChainOfTwelveAgainstTheStandIn)->Unit(benchmark::kMillisecond)->Iterations(20);
