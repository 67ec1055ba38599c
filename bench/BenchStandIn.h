// Shared set-up of the benchmarks that run the program against the stand-in
// quote server over loopback: a fresh home folder, the server's options on
// a fixed clock, the client pointed at it, one 80 ms tick of both, and the
// end of the run.
#pragma once

#include "app/KVPDAApp.h"
#include "platform/Registry.h"
#include "platform/Time.h"
#include "platform/ui/TestDriver.h"
#include "res/ShellResources.h"
#include "server/QuoteServer.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace benchstandin {

// The source tree: KVPDA_SOURCE_DIR, else where this file was compiled.
inline std::string SourceDir() {
    if (const char* s = std::getenv("KVPDA_SOURCE_DIR")) return s;
    std::string here(__FILE__);
    return here.substr(0, here.rfind("/bench/"));
}

// A fresh, empty home folder made from `prefix` (e.g. "/tmp/kvpda-bench"),
// the program headless and its shell resources registered.
inline std::string MakeHome(const std::string& prefix = "/tmp/kvpda-bench") {
    std::string tmpl = prefix + "-XXXXXX";
    std::string home = mkdtemp(tmpl.data());
    setenv("KVPDA_HOME", home.c_str(), 1);
    setenv("KVPDA_HEADLESS", "1", 1);
    RegisterShellResources();
    return home;
}

// The program's clock and the stand-in's fixed at 2026-12-14 02:00 UTC, the
// stand-in on any free port, sending nothing of its own accord; `fileTime`
// the time it gives every file (-1: each file's own).
inline CServerOptions StandInOptions(long fileTime = -1) {
    TestDriver::Reset();
    ProgramClock::UseManual(ProgramClock::FromUtc(2026, 12, 14, 2, 0, 0));
    CServerOptions o;
    o.port = 0;
    o.dataDir = SourceDir() + "/server/data";
    o.clockStart = "20261214020000";
    o.timeIntervalMs = 0;
    o.updateIntervalMs = 0;
    o.newsIntervalMs = 0;
    o.timeStepMs = 1000;
    o.fileTime = fileTime;
    return o;
}

// The client's settings: every server slot on the stand-in, and its password.
inline void PointClientAt(const CQuoteServer& server) {
    SetProfileAppKey(L"KVPPC");
    CString address;
    address.Format(L"127.0.0.1:%d", server.Port());
    for (const wchar_t* key : {L"Server1", L"Server2", L"Server3"}) WriteProfileString(L"General", key, address);
    WriteProfileString(L"General", L"Password", L"12345678");
}

// Starts the stand-in and points the client at it; when it cannot start,
// skips the benchmark with the reason and returns false.
inline bool StartStandIn(CQuoteServer& server, benchmark::State& state) {
    std::string error;
    if (!server.Start(error)) {
        state.SkipWithError(error.c_str());
        return false;
    }
    PointClientAt(server);
    return true;
}

// One 80 ms tick of the program between two turns of the stand-in.
inline void Step(CQuoteServer& server) {
    server.RunOnce(1);
    TestDriver::Advance(80);
    server.RunOnce(0);
}

// Ends the program, puts the program's clock back on real time and removes
// the home folder.
inline void StopAndRemove(const std::string& home) {
    theApp.ExitInstance();
    theApp.CloseAllDocuments(TRUE);
    TestDriver::Pump();
    CKVPDAApp::RecreateForTest();
    ProgramClock::UseReal();
    std::filesystem::remove_all(home);
}

}  // namespace benchstandin
