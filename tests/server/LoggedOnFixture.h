// A server and one raw client that has logged on and identified itself.
#pragma once

#include "ServerFixture.h"

#include <gtest/gtest.h>

struct LoggedOnClient {
    std::unique_ptr<CQuoteServer> server;
    CRawClient client;

    explicit LoggedOnClient(const CServerOptions& o = TestOptions())
    {
        server = StartServer(o);
        EXPECT_TRUE(server);
        if (!server) return;
        EXPECT_TRUE(client.Connect(server->Port()));
        EXPECT_TRUE(client.Logon(*server));
        client.Send("HNI        000005" "0000000" "KVPDA-P " "090507v3.1  " "E" "Linux");
        EXPECT_TRUE(client.WaitForFrame(*server, "DUP T"));
        client.Frames().clear();
    }
    bool Wait(const std::string& prefix, RawFrame* f = nullptr) { return client.WaitForFrame(*server, prefix, f); }
    bool WaitCount(const std::string& prefix, std::size_t n)
    {
        return client.WaitFor(*server, [&]() { return client.Find(prefix).size() >= n; });
    }
    void Drain(int ms = 30) { client.Drain(*server, ms); }
};

// Items of a "DUP" 'i' text: id -> value.
inline std::vector<std::pair<unsigned, std::string>> ValueItems(const std::string& text)
{
    std::vector<std::pair<unsigned, std::string>> items;
    // "DUP" flag 'i', then "%05hu", a spare character and the value up to '~'.
    std::size_t at = 5;
    while (at + 6 <= text.size() && text[at] != '.') {
        unsigned id = static_cast<unsigned>(std::stoul(text.substr(at, 5)));
        std::size_t end = text.find('~', at + 6);
        if (end == std::string::npos) break;
        items.emplace_back(id, text.substr(at + 6, end - at - 6));
        at = end + 1;
    }
    return items;
}
