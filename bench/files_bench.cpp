// The once-a-second look at the pages' settings files while the program is
// idle: eight pages whose files do not exist yet, in a data folder that
// holds 20 or 20,000 other files. The look at a missing file finds it
// whatever the case of its name; it must cost the same whatever else the
// folder holds.
#include "bench/BenchStandIn.h"
#include "pages/SettingsText.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

static void BM_IdleLookAtEightMissingPageFiles(benchmark::State& state) {
    const std::string home = benchstandin::MakeHome();
    for (int i = 0; i < state.range(0); ++i) std::ofstream(home + "/other" + std::to_string(i) + ".txt");
    std::vector<std::unique_ptr<CSettingsFileGuard>> guards;
    for (const char* name : {"Monitor1.mon", "Monitor2.mon", "Futures0.fut", "Option0.opt", "Rank1.conf", "Chart01",
                             "Portfolio1.profit", "Alert.alert"}) {
        guards.push_back(std::make_unique<CSettingsFileGuard>());
        guards.back()->Check(MakeDataPath(CString(name)));
    }
    // The folder's times settle, as they have long done in an idle program.
    std::this_thread::sleep_for(std::chrono::milliseconds(3200));
    CSettingsFileGuard::PollAll();
    for (auto _ : state) CSettingsFileGuard::PollAll();
    guards.clear();
    std::filesystem::remove_all(home);
}
BENCHMARK(BM_IdleLookAtEightMissingPageFiles)->Arg(20)->Arg(20000)->Unit(benchmark::kMicrosecond);
