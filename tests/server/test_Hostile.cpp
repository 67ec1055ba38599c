// The stand-in under pressure: out of descriptors, a proxy request for the
// client's own port, and passwords tried one after another.
#include "ServerFixture.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <vector>

using namespace std::string_literals;

TEST(ServerHostile, out_of_descriptors_it_rests_instead_of_spinning_and_serves_again_later)
{
    auto server = StartServer(TestOptions());
    ASSERT_TRUE(server);
    CRawClient c;
    // Use up every descriptor but one, which the client's socket takes.
    rlimit old{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &old), 0);
    rlimit low = old;
    low.rlim_cur = 256;
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
    std::vector<int> filler;
    for (int fd; (fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;) filler.push_back(fd);
    ::close(filler.back());
    filler.pop_back();
    ASSERT_TRUE(c.Connect(server->Port()));

    // The connection waits in the queue and the listening socket stays
    // readable; the loop must not try again on every pass.
    for (int i = 0; i < 20; ++i) server->RunOnce(0);
    EXPECT_GE(server->AcceptFailures(), 1);
    EXPECT_LE(server->AcceptFailures(), 2);
    EXPECT_EQ(server->SessionCount(), 0u);

    for (int fd : filler) ::close(fd);
    ::setrlimit(RLIMIT_NOFILE, &old);
    EXPECT_TRUE(c.WaitFor(*server, [&]() { return c.Raw().find("SELECT") != std::string::npos; }));
    EXPECT_EQ(server->SessionCount(), 1u);
}

TEST(ServerHostile, proxy_mode_takes_a_connect_to_any_port)
{
    CServerOptions o = TestOptions();
    o.proxy = true;
    auto server = StartServer(o);
    CRawClient c;
    ASSERT_TRUE(c.Connect(server->Port()));
    c.SendRaw("CONNECT 127.0.0.1:4200 HTTP/1.0\r\nHost: 127.0.0.1:4200\r\n\r\n");
    ASSERT_TRUE(c.WaitFor(*server, [&]() { return c.Raw().find("SELECT") != std::string::npos; }));
    EXPECT_EQ(c.Raw().rfind("HTTP/1.0 200 Connection established\r\n\r\n", 0), 0u);
    EXPECT_EQ(server->ProxyTargets().at(0), "127.0.0.1:4200");
}

TEST(ServerHostile, a_wrong_password_is_answered_only_after_a_pause)
{
    CServerOptions o = TestOptions();
    o.badPasswordDelayMs = 400;
    auto server = StartServer(o);
    CRawClient c;
    ASSERT_TRUE(c.Connect(server->Port()));
    ASSERT_TRUE(c.WaitFor(*server, [&]() { return c.Raw().find("SELECT") != std::string::npos; }));
    c.SendRaw("IZNG\x0B"s);
    ASSERT_TRUE(c.WaitFor(*server, [&]() { return c.Raw().find("SELECT:") != std::string::npos; }));
    c.SendRaw("KVTP\r");
    ASSERT_TRUE(c.WaitFor(*server, [&]() { return c.Raw().find("Subscriber: \x05") != std::string::npos; }));
    c.SetFramed();
    c.SendRaw("00000000\r");
    c.Drain(*server, 60);
    EXPECT_TRUE(c.Frames().empty()) << "answered at once";
    // A second try meanwhile is not taken.
    c.SendRaw("12345678\r");
    ASSERT_TRUE(c.WaitClosed(*server));
    auto status = c.Find("HKK");
    ASSERT_EQ(status.size(), 1u);
    EXPECT_EQ(status[0].text.substr(0, 4), "HKKA");
    EXPECT_TRUE(c.Find("HHI").empty());
    EXPECT_EQ(server->LoggedOnCount(), 0);
}
