/*
 * Maps Winsock-named calls onto POSIX sockets. Each failing call turns errno into a WSA code and
 * stores it in one global last-error value that WSAGetLastError reads. Successful calls leave that
 * value untouched. For tests, InjectError makes the next given number of recv or send calls fail
 * with a chosen code before the socket is used. gethostbyname answers from static storage that the
 * next call overwrites.
 */
#include "platform/Winsock.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>

namespace {
int g_lastError = 0;
int g_startups = 0;
int g_injectRecv = 0, g_injectRecvCount = 0;
int g_injectSend = 0, g_injectSendCount = 0;

// Storage for gethostbyname's answer (the program is single-threaded).
hostent g_host;
in_addr g_addr;
char* g_addrList[2];
char* g_aliases[1];
char g_name[256];
}  // namespace

// errno values not listed become 10000 plus the errno when it is in 1–999, so 5 gives 10005; any
// other value gives 10999.
int WSAErrorFromErrno(int err) {
    switch (err) {
    case 0: return 0;
    case EINTR: return WSAEINTR;
    case EBADF: return WSAEBADF;
    case EACCES: return WSAEACCES;
    case EFAULT: return WSAEFAULT;
    case EINVAL: return WSAEINVAL;
    case EMFILE: return WSAEMFILE;
    case EAGAIN: return WSAEWOULDBLOCK;
#if EWOULDBLOCK != EAGAIN
    // Only compiled where the two codes differ, since equal values would make a duplicate case
    // label.
    case EWOULDBLOCK: return WSAEWOULDBLOCK;
#endif
    case EINPROGRESS: return WSAEWOULDBLOCK;  // a non-blocking connect under way
    case EALREADY: return WSAEALREADY;
    case ENOTSOCK: return WSAENOTSOCK;
    case EDESTADDRREQ: return WSAEDESTADDRREQ;
    case EMSGSIZE: return WSAEMSGSIZE;
    case EPROTOTYPE: return WSAEPROTOTYPE;
    case ENOPROTOOPT: return WSAENOPROTOOPT;
    case EPROTONOSUPPORT: return WSAEPROTONOSUPPORT;
    case EOPNOTSUPP: return WSAEOPNOTSUPP;
    case EAFNOSUPPORT: return WSAEAFNOSUPPORT;
    case EADDRINUSE: return WSAEADDRINUSE;
    case EADDRNOTAVAIL: return WSAEADDRNOTAVAIL;
    case ENETDOWN: return WSAENETDOWN;
    case ENETUNREACH: return WSAENETUNREACH;
    case ENETRESET: return WSAENETRESET;
    case ECONNABORTED: return WSAECONNABORTED;
    case ECONNRESET: return WSAECONNRESET;
    // A write to a closed peer is reported as a reset connection.
    case EPIPE: return WSAECONNRESET;
    case ENOBUFS: return WSAENOBUFS;
    case EISCONN: return WSAEISCONN;
    case ENOTCONN: return WSAENOTCONN;
    case ESHUTDOWN: return WSAESHUTDOWN;
    case ETIMEDOUT: return WSAETIMEDOUT;
    case ECONNREFUSED: return WSAECONNREFUSED;
    case EHOSTDOWN: return WSAEHOSTDOWN;
    case EHOSTUNREACH: return WSAEHOSTUNREACH;
    default: return 10000 + (err > 0 && err < 1000 ? err : 999);
    }
}

int WSAStartup(unsigned short version, WSADATA* data) {
    if (data) {
        std::memset(data, 0, sizeof *data);
        data->wVersion = version;
        data->wHighVersion = 0x0202;
        std::strcpy(data->szDescription, "POSIX sockets");
        std::strcpy(data->szSystemStatus, "Running");
    }
    // Always succeeds and counts each call so WSACleanup can pair with it.
    ++g_startups;
    return 0;
}

int WSACleanup() {
    // A cleanup without a matching startup fails.
    if (g_startups == 0) {
        g_lastError = WSANOTINITIALISED;
        return SOCKET_ERROR;
    }
    --g_startups;
    return 0;
}

int WSAGetLastError() { return g_lastError; }
void WSASetLastError(int error) { g_lastError = error; }

int closesocket(SOCKET s) {
    if (::close(s) == 0) return 0;
    g_lastError = WSAErrorFromErrno(errno);
    return SOCKET_ERROR;
}

int ioctlsocket(SOCKET s, long cmd, u_long* arg) {
    // FIONBIO is the only command accepted.
    if (cmd != static_cast<long>(FIONBIO) || !arg) {
        g_lastError = WSAEINVAL;
        return SOCKET_ERROR;
    }
    int flags = ::fcntl(s, F_GETFL, 0);
    // Reads the flags, changes only O_NONBLOCK and writes them back, so other flags stay set.
    if (flags < 0 || ::fcntl(s, F_SETFL, *arg ? (flags | O_NONBLOCK) : (flags & ~O_NONBLOCK)) < 0) {
        g_lastError = WSAErrorFromErrno(errno);
        return SOCKET_ERROR;
    }
    return 0;
}

namespace Winsock {

int recv(SOCKET s, char* buffer, int length, int flags) {
    // An injected failure is used up before the socket is touched, and it counts down by one per
    // call.
    if (g_injectRecvCount > 0) {
        --g_injectRecvCount;
        g_lastError = g_injectRecv;
        return SOCKET_ERROR;
    }
    // A negative length is clamped to 0 so the size_t cast cannot wrap.
    if (length < 0) length = 0;
    ssize_t n = ::recv(s, buffer, static_cast<size_t>(length), flags);
    if (n < 0) {
        g_lastError = WSAErrorFromErrno(errno);
        return SOCKET_ERROR;
    }
    return static_cast<int>(n);
}

int send(SOCKET s, const char* buffer, int length, int flags) {
    if (g_injectSendCount > 0) {
        --g_injectSendCount;
        g_lastError = g_injectSend;
        return SOCKET_ERROR;
    }
    if (length < 0) length = 0;
    // MSG_NOSIGNAL makes a broken pipe return EPIPE, and so WSAECONNRESET, instead of raising
    // SIGPIPE.
    ssize_t n = ::send(s, buffer, static_cast<size_t>(length), flags | MSG_NOSIGNAL);
    if (n < 0) {
        g_lastError = WSAErrorFromErrno(errno);
        return SOCKET_ERROR;
    }
    return static_cast<int>(n);
}

hostent* gethostbyname(const char* name) {
    if (!name || !*name) {
        g_lastError = WSAHOST_NOT_FOUND;
        return nullptr;
    }
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* res = nullptr;
    int rc = ::getaddrinfo(name, nullptr, &hints, &res);
    if (rc != 0 || !res) {
        // Temporary resolver failures give WSATRY_AGAIN; every other failure gives
        // WSAHOST_NOT_FOUND.
        g_lastError = rc == EAI_AGAIN ? WSATRY_AGAIN : WSAHOST_NOT_FOUND;
        if (res) ::freeaddrinfo(res);
        return nullptr;
    }
    // Only the first IPv4 address is kept, copied before the list is freed.
    g_addr = reinterpret_cast<sockaddr_in*>(res->ai_addr)->sin_addr;
    ::freeaddrinfo(res);
    // Long names are cut to 255 characters and always terminated.
    std::strncpy(g_name, name, sizeof g_name - 1);
    g_name[sizeof g_name - 1] = '\0';
    g_addrList[0] = reinterpret_cast<char*>(&g_addr);
    g_addrList[1] = nullptr;
    g_aliases[0] = nullptr;
    g_host.h_name = g_name;
    g_host.h_aliases = g_aliases;
    g_host.h_addrtype = AF_INET;
    g_host.h_length = sizeof(in_addr);
    g_host.h_addr_list = g_addrList;
    return &g_host;
}

// Any op other than 'r' sets the send hook. A new call replaces the earlier code and count.
void InjectError(char op, int error, int count) {
    if (op == 'r') {
        g_injectRecv = error;
        g_injectRecvCount = count;
    } else {
        g_injectSend = error;
        g_injectSendCount = count;
    }
}

}  // namespace Winsock
