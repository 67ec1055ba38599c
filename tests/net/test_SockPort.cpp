#include "NetTestSupport.h"

#include "net/OXLSockPort.h"
#include "platform/Time.h"

#include <gtest/gtest.h>

#include <regex>

namespace {

struct PortRig {
    TempHome home;
    RawPeer peer;
    RecordingSink sink;
    COXLSockPort port{65536};
    PortRig() {
        port.SetSink(&sink);
        EXPECT_TRUE(port.Connect(peer.Address().c_str()));
        EXPECT_TRUE(peer.Accept());
    }
};

}  // namespace

TEST(SockPort, parses_host_and_port_texts) {
    TempHome home;
    RawPeer peer;
    struct Case {
        std::string text;
        int connected;
        int port;
    } cases[] = {
        {peer.Address(), 1, peer.Port()},
        {"localhost:" + std::to_string(peer.Port()), 1, peer.Port()},
        {"", 0, -1},
        {":" + std::to_string(peer.Port()), 0, -1},
        {"127.0.0.1:abc", 0, -1},
        {"127.0.0.1:0", 0, -1},
        {"127.0.0.1:70000", 0, -1},
        {"999.1.1.1:" + std::to_string(peer.Port()), 0, -1},
        {"no-such-host.invalid:4200", 0, -1},
        {"127.0.0.1:" + std::to_string(FreePort()), 0, -1},  // refused: not connected at once
    };
    for (const auto& c : cases) {
        COXLSockPort port(1024);
        EXPECT_EQ(port.Connect(c.text.c_str()), c.connected) << c.text;
        EXPECT_EQ(port.IsConnected(), c.connected) << c.text;
        if (c.connected) {
            EXPECT_EQ(port.GetPortNumber(), c.port);
            EXPECT_TRUE(peer.Accept());
        }
    }
    COXLSockPort port(1024);
    EXPECT_STREQ(port.GetVersion(), "OXL Sock v2.02");
    EXPECT_STREQ(port.GetClassName(), "COXLSockPort");
}

TEST(SockPort, a_host_without_a_port_dials_4200) {
    TempHome home;
    COXLSockPort listener(1024);
    if (listener.Listen("4200", 0), listener.GetPortNumber() != 4200) GTEST_SKIP() << "port 4200 is taken";
    COXLSockPort port(1024);
    EXPECT_EQ(port.Connect("127.0.0.1"), 1);
    EXPECT_EQ(port.GetPortNumber(), 4200);
    std::unique_ptr<COXLSockPort> accepted(listener.Listen(nullptr, 1));
    ASSERT_TRUE(accepted);
    EXPECT_TRUE(accepted->IsConnected());
}

TEST(SockPort, pumps_again_after_a_full_read_and_stops_after_a_short_one) {
    PortRig rig;
    std::string data(8192 + 10, 'q');
    rig.peer.Send(data);
    WaitUntil([&] { return rig.port.GetReceiveCount() == static_cast<int>(data.size()); }, [&] { rig.port.Poll(); });
    EXPECT_EQ(rig.port.GetReceiveCount(), static_cast<int>(data.size()));
    char buf[9000];
    EXPECT_EQ(rig.port.Read(buf, 9000), static_cast<int>(data.size()));
    EXPECT_EQ(rig.port.Read(buf, 1), 0);
}

TEST(SockPort, a_peer_close_or_reset_marks_the_port_lost) {
    {
        PortRig rig;
        rig.peer.Close();
        WaitUntil([&] { return !rig.port.IsConnected(); }, [&] { rig.port.Poll(); });
        EXPECT_EQ(rig.port.IsConnected(), 0);
    }
    {
        PortRig rig;
        rig.peer.Reset();
        WaitUntil([&] { return !rig.port.IsConnected(); }, [&] { rig.port.Poll(); });
        EXPECT_EQ(rig.port.IsConnected(), 0);
        EXPECT_EQ(rig.home.Read("oxlsock.log"), "");  // a lost connection is not logged
    }
}

TEST(SockPort, sending_to_a_closed_peer_loses_the_port_without_a_signal) {
    PortRig rig;
    rig.peer.Reset();
    std::string data(4000, 'x');
    WaitUntil([&] { return !rig.port.IsConnected(); },
              [&] {
                  rig.port.Write(data.data(), static_cast<int>(data.size()));
                  rig.port.Flush();
              });
    EXPECT_EQ(rig.port.IsConnected(), 0);
}

TEST(SockPort, other_errors_are_logged_with_the_stamp_and_keep_the_port) {
    PortRig rig;
    ProgramClock::UseManual(ProgramClock::FromLocal(2026, 3, 1, 9, 5, 7));  // a Sunday
    Winsock::InjectError('r', WSAENETRESET);
    rig.port.Poll();
    EXPECT_EQ(rig.port.IsConnected(), 1);  // receive: logged only
    Winsock::InjectError('r', WSAENETRESET);
    rig.port.Poll();  // the same line within a second is not repeated
    ProgramClock::Advance(1500);
    Winsock::InjectError('r', WSAENOBUFS);
    rig.port.Poll();
    std::string log = rig.home.Read("oxlsock.log");
    std::regex line(R"(Week:1  1/ 3/2026  9: 5: 7 0x[0-9a-f]+  LoadData -- recv\(\) = 10052\n)"
                    R"(Week:1  1/ 3/2026  9: 5: 8 0x[0-9a-f]+  LoadData -- recv\(\) = 10055\n)");
    EXPECT_TRUE(std::regex_match(log, line)) << log;

    rig.port.Write("abc", 3);
    Winsock::InjectError('s', WSAENETRESET);
    rig.port.Flush();
    EXPECT_EQ(rig.port.IsConnected(), 0);  // send: lost
    ProgramClock::UseReal();
}

TEST(SockPort, a_write_that_fills_the_ring_says_so_and_drops_the_rest) {
    TempHome home;
    RecordingSink sink;
    COXLSockPort port(16);  // not connected: nothing drains
    port.SetSink(&sink);
    EXPECT_EQ(port.Write("0123456789abcdefXYZ", 19), 15);
    EXPECT_TRUE(sink.HasStatus(L"The Send Buffer is full"));
    COXLSockPort exact(16);
    exact.SetSink(&sink);
    sink.status.clear();
    EXPECT_EQ(exact.Write("0123456789abcde", 15), 15);  // exactly the free space: all stored, still said
    EXPECT_TRUE(sink.HasStatus(L"The Send Buffer is full"));
}

TEST(SockPort, listens_and_hands_over_accepted_connections) {
    TempHome home;
    COXLSockPort listener(1024);
    EXPECT_EQ(listener.Listen("0", 0), nullptr);
    ASSERT_GT(listener.GetPortNumber(), 0);
    EXPECT_EQ(listener.Listen(nullptr, 0), nullptr);  // nobody yet
    COXLSockPort client(1024);
    ASSERT_TRUE(client.Connect(("127.0.0.1:" + std::to_string(listener.GetPortNumber())).c_str()));
    std::unique_ptr<COXLSockPort> server(listener.Listen(nullptr, 1));
    ASSERT_TRUE(server);
    EXPECT_EQ(server->GetPortNumber(), listener.GetPortNumber());
    client.Write("ping", 4);
    client.Flush();
    char buf[8] = {};
    WaitUntil([&] { return server->GetReceiveCount() >= 4; }, [&] { server->Poll(); });
    EXPECT_EQ(server->Read(buf, 8), 4);
    EXPECT_STREQ(buf, "ping");
}
