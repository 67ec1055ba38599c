// The stand-in quote server as the loopback tests start it in their own
// process: a free loopback port, the shipped data set, its clock at Monday
// 14 December 2026 02:00:00 UTC (10:00 in Hong Kong), and its time, price
// and news messages only when a test asks for them, so runs repeat exactly.
#pragma once

#include "platform/CString.h"
#include "platform/Time.h"
#include "server/QuoteServer.h"

#include <cstdlib>
#include <memory>
#include <string>

// The source tree's server/data (KVPDA_SOURCE_DIR is set by CTest).
inline std::string StandInDataDir()
{
    const char* src = std::getenv("KVPDA_SOURCE_DIR");
    return std::string(src ? src : ".") + "/server/data";
}

// The server's clock start; UseStandInClock puts the client's clock there.
inline constexpr const char* kStandInClock = "20261214020000";

inline void UseStandInClock() { ProgramClock::UseManual(ProgramClock::FromUtc(2026, 12, 14, 2, 0, 0)); }

inline CServerOptions StandInOptions(const std::string& dataDir = StandInDataDir(), int port = 0)
{
    CServerOptions o;
    o.port = port;  // 0: a free port, read back with Port()
    o.dataDir = dataDir;
    o.clockStart = kStandInClock;
    o.timeIntervalMs = 0;
    o.updateIntervalMs = 0;
    o.newsIntervalMs = 0;
    o.timeStepMs = 1000;
    o.fileTime = 1700000000;
    return o;
}

// A listening server, or null with the reason in error.
inline std::unique_ptr<CQuoteServer> StartStandIn(const CServerOptions& o, std::string& error)
{
    auto server = std::make_unique<CQuoteServer>(o);
    if (!server->Start(error)) return nullptr;
    return server;
}

// "127.0.0.1:<port>", as a server setting of the client is written.
inline CString LoopbackAddress(int port)
{
    CString a;
    a.Format(L"127.0.0.1:%d", port);
    return a;
}
