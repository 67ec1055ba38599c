// The socket calls under their Winsock names, over POSIX sockets. The calls
// whose POSIX names are the same (socket, connect, select, bind, listen,
// accept, inet_addr, htons, htonl) are the POSIX ones; recv and send live in
// the namespace Winsock (send never raises SIGPIPE), as does gethostbyname
// (through getaddrinfo, IPv4). Errors are read with WSAGetLastError as the
// 100xx numbers, mapped from errno.
#pragma once

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/select.h>
#include <sys/socket.h>
#include <sys/ioctl.h>
#include <unistd.h>

using SOCKET = int;
using u_long = unsigned long;
constexpr SOCKET INVALID_SOCKET = -1;
constexpr int SOCKET_ERROR = -1;

enum : int {
    WSAEINTR = 10004,
    WSAEBADF = 10009,
    WSAEACCES = 10013,
    WSAEFAULT = 10014,
    WSAEINVAL = 10022,
    WSAEMFILE = 10024,
    WSAEWOULDBLOCK = 10035,
    WSAEINPROGRESS = 10036,
    WSAEALREADY = 10037,
    WSAENOTSOCK = 10038,
    WSAEDESTADDRREQ = 10039,
    WSAEMSGSIZE = 10040,
    WSAEPROTOTYPE = 10041,
    WSAENOPROTOOPT = 10042,
    WSAEPROTONOSUPPORT = 10043,
    WSAEOPNOTSUPP = 10045,
    WSAEAFNOSUPPORT = 10047,
    WSAEADDRINUSE = 10048,
    WSAEADDRNOTAVAIL = 10049,
    WSAENETDOWN = 10050,
    WSAENETUNREACH = 10051,
    WSAENETRESET = 10052,
    WSAECONNABORTED = 10053,
    WSAECONNRESET = 10054,
    WSAENOBUFS = 10055,
    WSAEISCONN = 10056,
    WSAENOTCONN = 10057,
    WSAESHUTDOWN = 10058,
    WSAETIMEDOUT = 10060,
    WSAECONNREFUSED = 10061,
    WSAEHOSTDOWN = 10064,
    WSAEHOSTUNREACH = 10065,
    WSANOTINITIALISED = 10093,
    WSAHOST_NOT_FOUND = 11001,
    WSATRY_AGAIN = 11002,
    WSANO_RECOVERY = 11003,
    WSANO_DATA = 11004,
};

struct WSADATA {
    unsigned short wVersion;
    unsigned short wHighVersion;
    char szDescription[257];
    char szSystemStatus[129];
};
using LPWSADATA = WSADATA*;

int WSAStartup(unsigned short version, WSADATA* data);
int WSACleanup();
int WSAGetLastError();
void WSASetLastError(int error);
// The Winsock number of an errno value (EPIPE counts as WSAECONNRESET).
int WSAErrorFromErrno(int err);

int closesocket(SOCKET s);
// FIONBIO: *arg non-zero switches non-blocking mode on.
int ioctlsocket(SOCKET s, long cmd, u_long* arg);

namespace Winsock {
int recv(SOCKET s, char* buffer, int length, int flags);
int send(SOCKET s, const char* buffer, int length, int flags);
// First IPv4 address of a host name; nullptr with WSAHOST_NOT_FOUND.
hostent* gethostbyname(const char* name);

// Test hook: the next `count` calls of recv (op 'r') or send (op 's')
// fail with the given Winsock error instead of reaching the socket.
void InjectError(char op, int error, int count = 1);
}  // namespace Winsock
