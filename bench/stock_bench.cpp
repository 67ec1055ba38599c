// The stock page: opening it on a symbol inside the program against the
// stand-in over loopback until every value of its summary is in and drawn
// (the 80 ms ticks it took are counted too: the screen waits on the
// server's replies), and one broker-queue row update applied to the broker
// section (four broker names and one cell repainted).
#include "app/KVPDAApp.h"
#include "bench/BenchStandIn.h"
#include "fullpage/KvPDAFpgHkexs.h"
#include "pages/PageHost.h"
#include "store/BrokerNameTable.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

std::string MakeHome() { return benchstandin::MakeHome("/tmp/kvpda-stockbench"); }

bool SummaryFilled(CKvPDAFpgHkexs* page) {
    int filled = 0, items = 0;
    for (CGadgetObj* g : *page->GetActiveList())
        if (g->GetKind() == GADGET_ITEM && !g->m_key.IsEmpty() && g->m_key != L"Link") {
            ++items;
            if (!g->GetText().IsEmpty()) ++filled;
        }
    return items > 0 && filled == items;
}

}  // namespace

static void BM_StockPageFirstScreen(benchmark::State& state) {
    std::string home = MakeHome();
    CQuoteServer server(benchstandin::StandInOptions(1700000000));
    if (!benchstandin::StartStandIn(server, state)) return;
    WriteProfileInt(L"General", L"Language", 1);
    CKVPDAApp::RecreateForTest();
    theApp.InitInstance();
    long steps = 0;
    auto step = [&] {
        benchstandin::Step(server);
        // The server's time message every 20 seconds keeps the watch.
        if (++steps % 250 == 0 && server.LoggedOnCount() > 0) server.SendTimeNow();
    };
    for (int i = 0; i < 3000 && theApp.m_bConnected != 1; ++i) step();
    for (int i = 0; i < 100; ++i) step();  // the reference downloads settle
    if (theApp.m_bConnected != 1) {
        state.SkipWithError("no logon");
        return;
    }
    // Four stocks never asked for before: each open waits for the server's
    // replies (a stock asked for again is served from the stores at once).
    const wchar_t* const symbols[] = {L"700", L"5", L"941", L"1"};
    long ticks = 0, opens = 0;
    int n = 0;
    for (auto _ : state) {
        // The values of the symbol shown before go first.
        if (auto* shown = dynamic_cast<CKvPDAFpgHkexs*>(theApp.FindPage(L"HKEXS.fpg")))
            for (CGadgetObj* g : *shown->GetActiveList())
                if (g->GetKind() == GADGET_ITEM) g->m_text.Empty();
        theApp.OpenFullPage(L"HKEXS.FPG", symbols[n++ % 4]);
        auto* page = dynamic_cast<CKvPDAFpgHkexs*>(theApp.FindPage(L"HKEXS.fpg"));
        if (!page) {
            state.SkipWithError("no stock page");
            break;
        }
        int t = 0;
        while (t < 400 && !SummaryFilled(page)) {
            step();
            ++t;
        }
        TestDriver::Pump();  // drawn
        ticks += t;
        ++opens;
        if (t >= 400) {
            for (CGadgetObj* g : *page->GetActiveList())
                if (g->GetKind() == GADGET_ITEM && g->GetText().IsEmpty())
                    std::fprintf(stderr, "empty: %ls (%ls)\n", g->m_key.GetString(),
                                 static_cast<CGadgetItemObj*>(g)->m_fieldCode.GetString());
            std::fprintf(stderr, "open %d ", n);
            std::fprintf(stderr, "status %ls symbol %ls subscribed %ls visible %d connected %d\n",
                         theApp.m_statusText.GetString(), page->FirstSymbolGadget()->m_symbol.GetString(),
                         page->FirstSymbolGadget()->m_subscribedCode.GetString(), page->IsPageVisible(),
                         theApp.m_bConnected);
            state.SkipWithError("the summary did not fill");
            break;
        }
    }
    if (opens) state.counters["ticks_80ms"] = static_cast<double>(ticks) / static_cast<double>(opens);
    benchstandin::StopAndRemove(home);
}
BENCHMARK(BM_StockPageFirstScreen)->Unit(benchmark::kMillisecond)->Iterations(4);

namespace {

class StockBenchHost : public PageHost {
public:
    CBrokerNameTable names;
    int IsConnected() const override { return 0; }
    const CBrokerNameTable* GetBrokerNames() const override { return &names; }
};

}  // namespace

static void BM_StockBrokerRowUpdate(benchmark::State& state) {
    std::string home = MakeHome();
    TestDriver::Reset();
    StockBenchHost host;
    host.names.ParseEnglishLine("1001              Harbour Securities");
    host.names.ParseEnglishLine("2040     2041     Dragon Securities");
    PageHost::Set(&host);
    CWnd parent;
    parent.CreateEx(0, nullptr, L"bench", WS_POPUP | WS_VISIBLE, 0, 0, 240, 320, nullptr, 0);
    {
        CKvPDAFpgHkexs page;
        page.Create(nullptr, nullptr, WS_CHILD, RECT{0, 0, 240, 300}, &parent, 1);
        page.OnInitialUpdate();
        page.LoadSettings(L"HKEXS.FPG");
        page.ShowSection(STOCK_BROKER);
        page.ShowPage();
        page.m_bBrokerNamesShown = 1;
        page.UpdateWindow();
        // Row 3's first cell: its update fills four names and repaints it.
        int row = -1;
        for (std::size_t i = 0; i < page.GetActiveList()->size(); ++i)
            if ((*page.GetActiveList())[i]->m_key == L"3a") row = static_cast<int>(i);
        const CString values[] = {L"1001 2040 2041 7777 ", L"2041 1001 0000 2040 "};
        int i = 0;
        for (auto _ : state) page.OnFieldUpdate(row, 0, L"H700", 63, 2, values[i++ % 2]);
        page.DestroyWindow();
    }
    parent.DestroyWindow();
    PageHost::Set(nullptr);
    std::filesystem::remove_all(home);
}
BENCHMARK(BM_StockBrokerRowUpdate)->Unit(benchmark::kMicrosecond);
