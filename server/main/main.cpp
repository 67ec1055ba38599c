// kvpda-server: the stand-in quote server. See CServerOptions::Usage.
#include "server/QuoteServer.h"

#include <sys/stat.h>

#include <csignal>
#include <cstdio>
#include <string>

#ifndef KVPDA_SERVER_DATA
#define KVPDA_SERVER_DATA "server/data"
#endif

namespace {
CQuoteServer* g_server = nullptr;
// The signal handler only asks the server to stop, so Run returns and main exits with 0.
void OnSignal(int) { if (g_server) g_server->Stop(); }
}

int main(int argc, char** argv)
{
    CServerOptions options;
    options.dataDir = KVPDA_SERVER_DATA;
    std::string error;
    if (!options.Parse(argc, argv, error)) {
        // A false Parse with an empty error is a help request: usage goes to stdout and the exit
        // code is 0. A real error is printed to stderr before the usage and gives exit code 2.
        std::fprintf(error.empty() ? stdout : stderr, "%s%s%s", error.c_str(), error.empty() ? "" : "\n",
                     CServerOptions::Usage().c_str());
        return error.empty() ? 0 : 2;
    }
    struct stat st{};
    if (stat(options.dataDir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        std::fprintf(stderr, "kvpda-server: no data folder %s\n", options.dataDir.c_str());
        return 1;
    }
    CQuoteServer server(options);
    if (!server.Start(error)) {
        std::fprintf(stderr, "kvpda-server: %s\n", error.c_str());
        return 1;
    }
    // The port is printed and flushed before Run blocks, so whoever reads stdout sees it at once.
    std::printf("LISTENING %d\n", server.Port());
    std::fflush(stdout);
    g_server = &server;
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    // Ignoring SIGPIPE keeps a write to a closed socket from ending the process.
    std::signal(SIGPIPE, SIG_IGN);
    server.Run();
    return 0;
}
