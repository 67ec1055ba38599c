// A server on a free loopback port with its clock and events on demand
// (tests/StandInFixture.h), on the data set this build was configured with.
#pragma once

#include "RawClient.h"
#include "server/QuoteServer.h"
#include "tests/StandInFixture.h"

#include <memory>
#include <string>

inline std::string ServerDataDir()
{
#ifdef KVPDA_SERVER_TEST_DATA
    return KVPDA_SERVER_TEST_DATA;
#else
    return StandInDataDir();
#endif
}

inline CServerOptions TestOptions() { return StandInOptions(ServerDataDir()); }

inline std::unique_ptr<CQuoteServer> StartServer(const CServerOptions& o)
{
    std::string error;
    return StartStandIn(o, error);
}
