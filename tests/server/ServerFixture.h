// A server on a free loopback port with its clock and events on demand.
#pragma once

#include "RawClient.h"
#include "server/QuoteServer.h"

#include <cstdlib>
#include <memory>
#include <string>

inline std::string ServerDataDir()
{
#ifdef KVPDA_SERVER_TEST_DATA
    return KVPDA_SERVER_TEST_DATA;
#else
    const char* src = std::getenv("KVPDA_SOURCE_DIR");
    return std::string(src ? src : ".") + "/server/data";
#endif
}

// Monday 14 December 2026, 02:00:00 UTC (10:00 in Hong Kong).
inline constexpr const char* kTestClock = "20261214020000";

inline CServerOptions TestOptions()
{
    CServerOptions o;
    o.port = 0;
    o.dataDir = ServerDataDir();
    o.clockStart = kTestClock;
    o.timeIntervalMs = 0;
    o.updateIntervalMs = 0;
    o.newsIntervalMs = 0;
    o.timeStepMs = 1000;
    o.fileTime = 1700000000;
    return o;
}

inline std::unique_ptr<CQuoteServer> StartServer(const CServerOptions& o)
{
    auto s = std::make_unique<CQuoteServer>(o);
    std::string error;
    if (!s->Start(error)) return nullptr;
    return s;
}
