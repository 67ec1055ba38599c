/*
 * Exercises COXLSockPort against local peers and injected Winsock errors. It covers how Connect
 * reads a host and port from text and when it reports success. It covers how Poll pulls received
 * data in and notices a lost connection, and which receive and send errors end the connection
 * versus being written to oxlsock.log. It also covers the bounded log, the fixed-size send ring,
 * and Listen both opening a listener and handing over accepted sockets. PortRig gives most tests a
 * port already joined to a raw peer, with a recording sink attached.
 */
#include "NetTestSupport.h"

#include "net/OXLSockPort.h"
#include "platform/Time.h"

#include <gtest/gtest.h>

#include <regex>

namespace {

// Members are built in declaration order, so the temporary home exists before the port can write
// its log. The 65536 argument sizes the port's send ring, leaving room well above any payload sent
// here.
struct PortRig {
    TempHome home;
    RawPeer peer;
    RecordingSink sink;
    COXLSockPort port{65536};
    PortRig() {
        port.SetSink(&sink);
        // The dial is made before the peer's Accept, so the peer has a pending connection to take.
        EXPECT_TRUE(port.Connect(peer.Address().c_str()));
        EXPECT_TRUE(peer.Accept());
    }
};

}  // namespace

// Each text must yield the peer's port. The number is taken from after the first colon: a leading
// space is allowed, and a trailing ";q" or a second ":443" does not change it. Each case also
// checks that the peer really accepts, so the parsed value is the one dialled.
TEST(SockPort, the_port_is_the_decimal_value_of_its_text) {
    TempHome home;
    RawPeer peer;
    const std::string p = std::to_string(peer.Port());
    struct Case {
        std::string text;
    } cases[] = {
        {peer.Address()},
        {"localhost:" + p},
        {"127.0.0.1:" + p + "x"},    // digits up to the first other character
        {"127.0.0.1: " + p + ";q"},
        {"127.0.0.1:" + p + ":443"},
    };
    for (const auto& c : cases) {
        // A fresh port per case, so a connection left by one case cannot satisfy the next.
        COXLSockPort port(1024);
        EXPECT_EQ(port.Connect(c.text.c_str()), 1) << c.text;
        EXPECT_EQ(port.IsConnected(), 1) << c.text;
        EXPECT_EQ(port.GetPortNumber(), peer.Port()) << c.text;
        EXPECT_TRUE(peer.Accept()) << c.text;  // the dial really reached that port
    }
    COXLSockPort port(1024);
    EXPECT_STREQ(port.GetVersion(), "OXL Sock v2.02");
    EXPECT_STREQ(port.GetClassName(), "COXLSockPort");
}

// Only a name that does not resolve makes Connect return 0, with the port left at -1. With no
// digits after the colon the port is 0. A refused port still counts as connected, as does an
// address with an out-of-range octet.
TEST(SockPort, only_a_failed_look_up_fails_the_dial_at_once) {
    TempHome home;
    RefusingPort refusing;
    // The refused port is followed by "x" so that this case also checks digit parsing on a dial
    // that will be refused.
    const int refused = refusing.Port();
    struct Case {
        std::string text;
        int connected;
        int port;
    } cases[] = {
        {"no-such-host.invalid:4200", 0, -1},
        {"no-such-host.invalid", 0, -1},
        // Answered or not, these count as connected (the port as its value).
        {"127.0.0.1:abc", 1, 0},
        {"127.0.0.1:", 1, 0},
        {"127.0.0.1:" + std::to_string(refused) + "x", 1, refused},
        {"999.1.1.1:80", 1, 80},
    };
    for (const auto& c : cases) {
        COXLSockPort port(1024);
        EXPECT_EQ(port.Connect(c.text.c_str()), c.connected) << c.text;
        EXPECT_EQ(port.IsConnected(), c.connected) << c.text;
        EXPECT_EQ(port.GetPortNumber(), c.port) << c.text;
    }
}

// A refused dial counts as connected; the first read logs the refusal
// (10061 is not a lost-connection error) and the next one finds the
// connection closed, so a logon in progress gives up on its own.
TEST(SockPort, a_refused_dial_is_found_out_by_the_first_reads) {
    TempHome home;
    RefusingPort refusing;
    COXLSockPort port(1024);
    ASSERT_EQ(port.Connect(refusing.Address().c_str()), 1);
    EXPECT_EQ(port.IsConnected(), 1);
    // Poll is the step repeated while waiting: the port learns of the refusal only when it reads.
    WaitUntil([&] { return !port.IsConnected(); }, [&] { port.Poll(); });
    EXPECT_EQ(port.IsConnected(), 0);
    // Fields may be padded with a space to two characters; for example 9:05:07 appears as " 9: 5:
    // 7". Because regex_match must cover the whole file, exactly one line may have been written,
    // so the read that finds the connection closed adds nothing.
    std::regex line(R"(Week:\d  ?\d+/ ?\d+/\d{4}  ?\d+: ?\d+: ?\d+ 0x[0-9a-f]+  LoadData -- recv\(\) = 10061\n)");
    std::string log = home.Read("oxlsock.log");
    EXPECT_TRUE(std::regex_match(log, line)) << log;
    char b;
    // Once closed, Read returns 0 bytes.
    EXPECT_EQ(port.Read(&b, 1), 0);
}

TEST(SockPort, a_host_without_a_port_dials_4200) {
    TempHome home;
    COXLSockPort listener(1024);
    // The comma operator runs Listen first. If 4200 could not be bound, the port number differs
    // and the test is skipped instead of failing.
    if (listener.Listen("4200", 0), listener.GetPortNumber() != 4200) GTEST_SKIP() << "port 4200 is taken";
    COXLSockPort port(1024);
    EXPECT_EQ(port.Connect("127.0.0.1"), 1);
    EXPECT_EQ(port.GetPortNumber(), 4200);
    // With nullptr it accepts rather than opens. The returned port is a new object the caller
    // owns, hence the unique_ptr.
    std::unique_ptr<COXLSockPort> accepted(listener.Listen(nullptr, 1));
    ASSERT_TRUE(accepted);
    EXPECT_TRUE(accepted->IsConnected());
}

TEST(SockPort, pumps_again_after_a_full_read_and_stops_after_a_short_one) {
    PortRig rig;
    // 8192 + 10 bytes gives one read that fills the pump's buffer, then a 10-byte short read that
    // ends the pump. Both must count for the receive count to reach 8202.
    std::string data(8192 + 10, 'q');
    rig.peer.Send(data);
    WaitUntil([&] { return rig.port.GetReceiveCount() == static_cast<int>(data.size()); }, [&] { rig.port.Poll(); });
    EXPECT_EQ(rig.port.GetReceiveCount(), static_cast<int>(data.size()));
    char buf[9000];
    // buf has room for all 8202 bytes, so one Read takes everything. The next Read returns 0
    // because nothing is left, while the port stays open.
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
        // A reset is checked separately from an orderly close because the two reach the port
        // differently; both must end the connection.
        WaitUntil([&] { return !rig.port.IsConnected(); }, [&] { rig.port.Poll(); });
        EXPECT_EQ(rig.port.IsConnected(), 0);
        EXPECT_EQ(rig.home.Read("oxlsock.log"), "");  // a lost connection is not logged
    }
}

TEST(SockPort, sending_to_a_closed_peer_loses_the_port_without_a_signal) {
    PortRig rig;
    rig.peer.Reset();
    std::string data(4000, 'x');
    // Write and Flush are repeated because a send right after the reset may still be accepted
    // locally. The test process surviving this loop shows that sending to the reset peer raises no
    // signal that ends it.
    WaitUntil([&] { return !rig.port.IsConnected(); },
              [&] {
                  rig.port.Write(data.data(), static_cast<int>(data.size()));
                  rig.port.Flush();
              });
    EXPECT_EQ(rig.port.IsConnected(), 0);
}

TEST(SockPort, other_errors_are_logged_with_the_stamp_and_keep_the_port) {
    PortRig rig;
    // A fixed clock makes every stamp identical, so one stamp pattern fits each line.
    ProgramClock::UseManual(ProgramClock::FromLocal(2026, 3, 1, 9, 5, 7));  // a Sunday
    // Receive: only these end the connection; every other number is logged.
    for (int e : {WSAENETRESET, WSAENETRESET, WSAETIMEDOUT, WSAECONNREFUSED, WSAENETUNREACH, WSAENOBUFS, WSAEISCONN}) {
        // Each error is injected on the receive side ('r') before one Poll. WSAENETRESET appears
        // twice to show that a repeat within the same second is still written.
        Winsock::InjectError('r', e);
        rig.port.Poll();
        EXPECT_EQ(rig.port.IsConnected(), 1) << e;
    }
    // Every line is written, a repeat within the same second too.
    std::string stamp = R"(Week:1  1/ 3/2026  9: 5: 7 0x[0-9a-f]+  LoadData -- recv\(\) = )";
    // The numbers follow the injection order: 10052 twice for WSAENETRESET, then 10060, 10061,
    // 10051, 10055 and 10056.
    std::regex lines("(" + stamp + R"(10052\n){2})" + stamp + R"(10060\n)" + stamp + R"(10061\n)" + stamp +
                     R"(10051\n)" + stamp + R"(10055\n)" + stamp + R"(10056\n)");
    std::string log = rig.home.Read("oxlsock.log");
    EXPECT_TRUE(std::regex_match(log, lines)) << log;

    rig.port.Write("abc", 3);
    Winsock::InjectError('s', WSAETIMEDOUT);
    rig.port.Flush();
    EXPECT_EQ(rig.port.IsConnected(), 1);  // send: logged only
    // A substring search, since the log still holds the receive lines.
    EXPECT_NE(rig.home.Read("oxlsock.log").find("SendData -- send() = 10060\n"), std::string::npos);
    // WSAENETRESET is only logged on receive, but on send it ends the connection.
    Winsock::InjectError('s', WSAENETRESET);
    rig.port.Flush();
    EXPECT_EQ(rig.port.IsConnected(), 0);  // send: lost
    // Puts the real clock back so later tests do not run on the manual one.
    ProgramClock::UseReal();
}

TEST(SockPort, each_lost_connection_error_ends_the_connection_unlogged) {
    struct Case {
        char op;
        int error;
    } cases[] = {{'r', WSAENETDOWN}, {'r', WSAECONNABORTED}, {'r', WSAECONNRESET}, {'r', WSAENOTCONN},
                 {'r', WSAESHUTDOWN}, {'s', WSAENETDOWN}, {'s', WSAENETRESET}, {'s', WSAECONNABORTED},
                 {'s', WSAECONNRESET}, {'s', WSAENOTCONN}, {'s', WSAESHUTDOWN}};
    for (const Case& c : cases) {
        // A fresh rig per case, so each error meets a live connection and an empty log.
        // WSAENETRESET is in the send list only, because on receive it is merely logged.
        PortRig rig;
        Winsock::InjectError(c.op, c.error);
        if (c.op == 'r') {
            rig.port.Poll();
        } else {
            rig.port.Write("abc", 3);
            rig.port.Flush();
        }
        EXPECT_EQ(rig.port.IsConnected(), 0) << c.op << c.error;
        EXPECT_EQ(rig.home.Read("oxlsock.log"), "") << c.op << c.error;
    }
}

// Kept beyond the plain append: the log starts again past a megabyte, so an
// error repeated on every pump cannot fill the disk.
TEST(SockPort, the_log_starts_again_past_its_bound) {
    PortRig rig;
    // A log of exactly kMaxLogBytes is still appended to, so it grows past the bound. Only the
    // next line sees it over the bound and starts the file again, leaving under 200 bytes.
    rig.home.Write("oxlsock.log", std::string(COXLSockPort::kMaxLogBytes, 'x'));
    Winsock::InjectError('r', WSAENOBUFS);
    rig.port.Poll();
    std::string grown = rig.home.Read("oxlsock.log");
    ASSERT_GT(grown.size(), static_cast<std::size_t>(COXLSockPort::kMaxLogBytes));  // at the bound: appended
    Winsock::InjectError('r', WSAENOBUFS);
    rig.port.Poll();
    std::string again = rig.home.Read("oxlsock.log");
    EXPECT_LT(again.size(), 200u);  // past it: started again with the new line
    EXPECT_NE(again.find("LoadData -- recv() = 10055\n"), std::string::npos);
}

TEST(SockPort, a_write_that_fills_the_ring_says_so_and_drops_the_rest) {
    TempHome home;
    RecordingSink sink;
    COXLSockPort port(16);  // not connected: nothing drains
    port.SetSink(&sink);
    // A 16-byte ring holds at most 15 bytes, so 15 of the 19 are stored and the status is raised.
    EXPECT_EQ(port.Write("0123456789abcdefXYZ", 19), 15);
    EXPECT_TRUE(sink.HasStatus(L"The Send Buffer is full"));
    COXLSockPort exact(16);
    exact.SetSink(&sink);
    // Both ports share the sink, so it is cleared to make the next check see only the second
    // port's message.
    sink.status.clear();
    EXPECT_EQ(exact.Write("0123456789abcde", 15), 15);  // exactly the free space: all stored, still said
    EXPECT_TRUE(sink.HasStatus(L"The Send Buffer is full"));
}

TEST(SockPort, listens_and_hands_over_accepted_connections) {
    TempHome home;
    COXLSockPort listener(1024);
    // Port "0" lets the system pick a free port, which GetPortNumber then reports. Listen returns
    // nullptr when it only opens the listener.
    EXPECT_EQ(listener.Listen("0", 0), nullptr);
    ASSERT_GT(listener.GetPortNumber(), 0);
    EXPECT_EQ(listener.Listen(nullptr, 0), nullptr);  // nobody yet
    COXLSockPort client(1024);
    ASSERT_TRUE(client.Connect(("127.0.0.1:" + std::to_string(listener.GetPortNumber())).c_str()));
    std::unique_ptr<COXLSockPort> server(listener.Listen(nullptr, 1));
    ASSERT_TRUE(server);
    // The accepted port reports the listener's local port, not the client's.
    EXPECT_EQ(server->GetPortNumber(), listener.GetPortNumber());
    client.Write("ping", 4);
    client.Flush();
    // Zeroed, so the 4 bytes read are followed by a terminator for EXPECT_STREQ.
    char buf[8] = {};
    // Flush sends the client's ring, but the server must Poll to pull the bytes in before Read can
    // return them.
    WaitUntil([&] { return server->GetReceiveCount() >= 4; }, [&] { server->Poll(); });
    EXPECT_EQ(server->Read(buf, 8), 4);
    EXPECT_STREQ(buf, "ping");
}
