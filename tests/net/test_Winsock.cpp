/*
 * Tests the Winsock layer built over POSIX sockets: errno values mapped to Winsock error numbers,
 * startup and cleanup counting, name lookup, address parsing, and socket calls that report
 * failures through WSAGetLastError. Each failing call is checked together with the error it leaves
 * behind.
 */
#include "platform/Winsock.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>

TEST(Winsock, maps_errno_to_the_winsock_numbers) {
    struct Case {
        int err, wsa;
    } cases[] = {{EWOULDBLOCK, 10035}, {EAGAIN, 10035}, {EINPROGRESS, 10035}, {ENETDOWN, 10050},
                 {ENETUNREACH, 10051}, {ENETRESET, 10052}, {ECONNABORTED, 10053}, {ECONNRESET, 10054},
                 {EPIPE, 10054},       {ENOBUFS, 10055},    {EISCONN, 10056},     {ENOTCONN, 10057},
                 {ESHUTDOWN, 10058},   {ETIMEDOUT, 10060},  {ECONNREFUSED, 10061}, {EHOSTUNREACH, 10065},
                 {0, 0}};
    // The << prints the errno value on failure, so a wrong row names itself; the last row requires
    // 0 to map to 0.
    for (const auto& c : cases) EXPECT_EQ(WSAErrorFromErrno(c.err), c.wsa) << c.err;
}

TEST(Winsock, starts_up_resolves_names_and_reports_errors) {
    WSADATA data;
    EXPECT_EQ(WSAStartup(0x0202, &data), 0);
    EXPECT_EQ(WSACleanup(), 0);
    // After the single startup has been cleaned up, a second cleanup fails and sets
    // WSANOTINITIALISED.
    EXPECT_EQ(WSACleanup(), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSANOTINITIALISED);

    hostent* he = Winsock::gethostbyname("localhost");
    ASSERT_NE(he, nullptr);
    in_addr a;
    std::memcpy(&a, he->h_addr_list[0], sizeof a);
    EXPECT_EQ(ntohl(a.s_addr) >> 24, 127u);
    EXPECT_EQ(Winsock::gethostbyname(""), nullptr);
    EXPECT_EQ(WSAGetLastError(), WSAHOST_NOT_FOUND);
    EXPECT_EQ(inet_addr("1.2.3.4"), htonl(0x01020304));

    EXPECT_EQ(closesocket(-1), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEBADF);

    SOCKET s = ::socket(AF_INET, SOCK_STREAM, 0);
    u_long on = 1;
    EXPECT_EQ(ioctlsocket(s, FIONBIO, &on), 0);
    EXPECT_TRUE(::fcntl(s, F_GETFL, 0) & O_NONBLOCK);
    EXPECT_EQ(ioctlsocket(s, 12345, &on), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEINVAL);
    char buf[4];
    EXPECT_EQ(Winsock::recv(s, buf, 4, 0), SOCKET_ERROR);  // not connected
    EXPECT_EQ(WSAGetLastError(), WSAENOTCONN);
    EXPECT_EQ(closesocket(s), 0);
}
