// A monitor page of 30 rows and 8 columns taking field updates: applying
// an update and repainting only the cell it changed, against repainting
// the whole page for the same update, in the same run.
#include "pages/MonitorPage.h"
#include "pages/PageHost.h"
#include "platform/CString.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/TestDriver.h"
#include "res/ListPageDialogs.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

class BenchHost : public PageHost {
public:
    int IsConnected() const override { return 0; }
};

// A page with 30 symbols and 8 columns, and 1,000 updates spread over its
// cells, each a new value for its cell.
struct MonitorRig {
    BenchHost host;
    CWnd parent;
    std::unique_ptr<CKvPDAMonitorPage> page;
    struct Update {
        int row, column;
        CString symbol, value;
    };
    std::vector<Update> updates;
    std::string home;

    MonitorRig() {
        char tmpl[] = "/tmp/kvpda-bench-lists-XXXXXX";
        home = mkdtemp(tmpl);
        setenv("KVPDA_HOME", (home + "/").c_str(), 1);
        TestDriver::Reset();
        PageHost::Set(&host);
        std::ofstream(home + "/Bench.mon")
            << "[General]\nColNumber=8\nBkColor=8454143\nIsBestFit=0\n[Symbol]\n"
            << [] {
                   std::string s;
                   for (int r = 0; r < 30; ++r) s += "ROW" + std::to_string(r) + "=" + std::to_string(10000 + r) + "\n";
                   return s;
               }()
            << "[UnifyType]\nSYMBOL=40\nUNIFY0=133,34\nUNIFY1=129,34\nUNIFY2=130,34\nUNIFY3=144,34\n"
               "UNIFY4=145,34\nUNIFY5=147,34\nUNIFY6=153,34\nUNIFY7=154,34\n";
        parent.CreateEx(0, nullptr, L"parent", WS_POPUP | WS_VISIBLE, 0, 0, 320, 600, nullptr, 0);
        page = std::make_unique<CKvPDAMonitorPage>();
        page->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, RECT{0, 0, 320, 560}, &parent, 1);
        page->OnInitialUpdate();
        page->LoadMonitorSettings(L"Bench", 1);
        TestDriver::Pump();
        for (int i = 0; i < 1000; ++i) {
            int row = (i * 7) % 30, column = (i * 3) % 8;
            CString value;
            value.Format(L"%d.%02d", 10 + i % 90, i % 100);
            updates.push_back({row, column, page->GetSymbol(row), value});
        }
    }
    ~MonitorRig() {
        page.reset();
        parent.DestroyWindow();
        PageHost::Set(nullptr);
        TestDriver::Reset();
        std::filesystem::remove_all(home);
    }
};

// Each update applied and its changed cell repainted at once.
void BM_MonitorChangedCells(benchmark::State& state) {
    MonitorRig rig;
    CKVGrid* grid = rig.page->GetGrid();
    for (auto _ : state) {
        for (const auto& u : rig.updates) {
            rig.page->OnFieldUpdate(u.row, u.column, u.symbol, 133, 2, u.value);
            grid->UpdateWindow();
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(rig.updates.size()));
}
BENCHMARK(BM_MonitorChangedCells)->Unit(benchmark::kMillisecond);

// The same updates, the whole page repainted for each.
void BM_MonitorFullRepaint(benchmark::State& state) {
    MonitorRig rig;
    CKVGrid* grid = rig.page->GetGrid();
    for (auto _ : state) {
        for (const auto& u : rig.updates) {
            rig.page->OnFieldUpdate(u.row, u.column, u.symbol, 133, 2, u.value);
            grid->RedrawCells(0, 0, grid->GetColumnCount() - 1, grid->GetRowCount() - 1);
            grid->Invalidate(FALSE);
            grid->UpdateWindow();
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(rig.updates.size()));
}
BENCHMARK(BM_MonitorFullRepaint)->Unit(benchmark::kMillisecond);

}  // namespace
