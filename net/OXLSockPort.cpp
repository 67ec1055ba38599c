#include "net/OXLSockPort.h"

#include "net/NetFiles.h"
#include "net/SessionSink.h"
#include "platform/Files.h"
#include "platform/Time.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <thread>

namespace {

constexpr int kPumpChunk = 8192;

bool IsDotted(const char* host) {
    for (const char* p = host; *p; ++p)
        if (*p != '.' && (*p < '0' || *p > '9')) return false;
    return true;
}

// Errors that mean the connection is gone; every other error is logged and
// the port stays connected. A dial that never completed shows up here: its
// refusal is logged once, and the next read finds the connection closed.
bool IsLostOnReceive(int e) {
    return e == WSAENETDOWN || e == WSAECONNABORTED || e == WSAECONNRESET || e == WSAENOTCONN || e == WSAESHUTDOWN;
}
bool IsLostOnSend(int e) { return IsLostOnReceive(e) || e == WSAENETRESET; }

// The decimal value of a port text: leading digits, 0 when there are none
// ("80x" is 80). The socket takes its low 16 bits.
long PortValue(const char* text) {
    long v = 0;
    const char* p = text;
    while (*p == ' ' || *p == '\t') ++p;
    bool negative = *p == '-';
    if (*p == '-' || *p == '+') ++p;
    for (; *p >= '0' && *p <= '9'; ++p)
        if (v < 1000000000L) v = v * 10 + (*p - '0');
    return negative ? -v : v;
}

}  // namespace

COXLSockPort::~COXLSockPort() {
    if (m_socket != INVALID_SOCKET) closesocket(m_socket);
    m_socket = INVALID_SOCKET;
    delete m_pAccepted;
    m_pAccepted = nullptr;
    m_bConnected = 0;
}

int COXLSockPort::Close() {
    if (m_socket != INVALID_SOCKET) closesocket(m_socket);
    m_socket = INVALID_SOCKET;
    m_bConnected = 0;
    return 1;
}

int COXLSockPort::Connect(const char* text) {
    // A re-dial on the same port (the logon dials again after a silent
    // server) starts clean: the old socket is closed rather than leaked, and
    // bytes of the old connection never reach the new one.
    Close();
    m_send.Clear();
    m_receive.Clear();
    m_bClient = 1;

    const char* colon = text ? std::strchr(text, ':') : nullptr;
    char host[256];
    std::size_t hostLen = text ? (colon ? static_cast<std::size_t>(colon - text) : std::strlen(text)) : 0;
    if (hostLen >= sizeof host) return 0;  // no such host name
    if (hostLen) std::memcpy(host, text, hostLen);
    host[hostLen] = '\0';
    long port = colon ? PortValue(colon + 1) : 4200;

    in_addr addr{};
    if (IsDotted(host)) {
        addr.s_addr = inet_addr(host);
    } else {
        hostent* he = Winsock::gethostbyname(host);
        if (!he || !he->h_addr_list || !he->h_addr_list[0]) return 0;
        std::memcpy(&addr, he->h_addr_list[0], sizeof addr);
    }

    SOCKET s = ::socket(AF_INET, SOCK_STREAM, 0);
    if (s == INVALID_SOCKET) return 0;
    u_long on = 1;
    ioctlsocket(s, FIONBIO, &on);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(static_cast<unsigned short>(port));
    sa.sin_addr = addr;
    m_socket = s;
    ::connect(s, reinterpret_cast<sockaddr*>(&sa), sizeof sa);

    // Only a failing select fails the dial. Everything else, a refusal and
    // the time-out included, counts as connected: the first read or write
    // finds out a connection that never completed.
    fd_set wr;
    FD_ZERO(&wr);
    FD_SET(s, &wr);
    timeval tv{3, 0};
    if (::select(s + 1, nullptr, &wr, nullptr, &tv) == -1) {
        Close();
        return 0;
    }
    m_nPort = static_cast<int>(port);
    ioctlsocket(s, FIONBIO, &on);
    m_bConnected = 1;
    return 1;
}

int COXLSockPort::Read(void* buffer, int n) {
    if (n <= 0) return 0;
    if (m_receive.GetCount() < n) LoadData();
    return m_receive.Read(buffer, n);
}

int COXLSockPort::Write(const void* bytes, int n) {
    if (n <= 0) return 0;
    int free = m_send.GetFreeSpace();
    if (n >= free) {
        if (m_pSink) m_pSink->SetStatusText(CString(L"The Send Buffer is full"));
        n = free;
    }
    return m_send.Write(bytes, n);
}

void COXLSockPort::LoadData() {
    char buf[kPumpChunk];
    try {
        while (m_bConnected && m_receive.GetFreeSpace() > 0) {
            int want = m_receive.GetFreeSpace();
            if (want > kPumpChunk) want = kPumpChunk;
            int got = Winsock::recv(m_socket, buf, want, 0);
            if (got > 0) {
                m_receive.Write(buf, got);
                if (got < want) break;
                continue;
            }
            if (got == 0) {
                m_bConnected = 0;
                break;
            }
            int e = WSAGetLastError();
            if (e == WSAEWOULDBLOCK) break;
            if (IsLostOnReceive(e)) {
                m_bConnected = 0;
                break;
            }
            WriteLog("LoadData -- recv() = %d", e);
            break;
        }
    } catch (const std::bad_alloc&) {
        m_bConnected = 0;
    }
}

void COXLSockPort::SendData() {
    char buf[kPumpChunk];
    try {
        while (m_bConnected && m_send.GetCount() > 0) {
            int n = m_send.Peek(buf, kPumpChunk);
            int sent = Winsock::send(m_socket, buf, n, 0);
            if (sent > 0) {
                m_send.Skip(sent);
                if (sent < n) break;
                continue;
            }
            if (sent == 0) break;
            int e = WSAGetLastError();
            if (e == WSAEWOULDBLOCK) break;
            if (IsLostOnSend(e)) {
                m_bConnected = 0;
                break;
            }
            WriteLog("SendData -- send() = %d", e);
            break;
        }
    } catch (const std::bad_alloc&) {
        m_bConnected = 0;
    }
}

void COXLSockPort::WriteLog(const char* fmt, int value) {
    char message[128];
    std::snprintf(message, sizeof message, fmt, value);
    SYSTEMTIME st;
    GetLocalTime(&st);
    std::string path = NetFiles::DataPath("oxlsock.log");
    // Keep the log bounded: past a megabyte it starts again, so an error
    // that repeats on every pump cannot fill the disk.
    if (NetFiles::Size(path) > kMaxLogBytes) NetFiles::Remove(path);
    FILE* f = OpenRegularStream(path, "a");
    if (!f) return;
    std::fprintf(f, "Week:%d %2d/%2d/%4d %2d:%2d:%2d %p  %s\n", st.wDayOfWeek + 1, st.wDay, st.wMonth, st.wYear,
                 st.wHour, st.wMinute, st.wSecond, static_cast<void*>(this), message);
    std::fclose(f);
}

COXLSockPort* COXLSockPort::Listen(const char* text, int seconds, bool anyAddress) {
    if (m_socket == INVALID_SOCKET) {
        if (m_nPort < 0) {
            long port = text ? std::strtol(text, nullptr, 10) : 0;
            if (port < 1 && text) {
                const char* colon = std::strchr(text, ':');
                if (colon) port = std::strtol(colon + 1, nullptr, 10);
            }
            // "0" asks for any free port (tests); otherwise the default.
            bool any = text && std::strcmp(text, "0") == 0;
            if (!any && (port < 1 || port > 65535)) port = 4200;
            m_nPort = static_cast<int>(port);
        }
        SOCKET s = ::socket(AF_INET, SOCK_STREAM, 0);
        if (s == INVALID_SOCKET) {
            m_nPort = -1;
            return nullptr;
        }
        int yes = 1;
        ::setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_port = htons(static_cast<unsigned short>(m_nPort));
        sa.sin_addr.s_addr = htonl(anyAddress ? INADDR_ANY : INADDR_LOOPBACK);
        u_long on = 1;
        if (::bind(s, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0 || ::listen(s, 5) != 0 ||
            ioctlsocket(s, FIONBIO, &on) != 0) {
            closesocket(s);
            m_nPort = -1;
            return nullptr;
        }
        sockaddr_in bound{};
        socklen_t len = sizeof bound;
        if (::getsockname(s, reinterpret_cast<sockaddr*>(&bound), &len) == 0) m_nPort = ntohs(bound.sin_port);
        m_socket = s;
        return nullptr;
    }

    if (!m_pAccepted) m_pAccepted = new COXLSockPort(16384);
    // Tries every 100 ms, counted (not timed), so a stopped test clock cannot
    // make it wait for ever.
    int tries = seconds > 0 ? seconds * 10 : 0;
    for (;;) {
        SOCKET c = ::accept(m_socket, nullptr, nullptr);
        if (c != INVALID_SOCKET) {
            u_long on = 1;
            ioctlsocket(c, FIONBIO, &on);
            COXLSockPort* port = m_pAccepted;
            m_pAccepted = nullptr;
            port->m_socket = c;
            port->m_nPort = m_nPort;
            port->m_bConnected = 1;
            return port;
        }
        int e = WSAErrorFromErrno(errno);
        if (e != WSAEWOULDBLOCK) {
            Close();
            delete m_pAccepted;
            m_pAccepted = nullptr;
            m_nPort = -1;
            return nullptr;
        }
        if (tries-- <= 0) return nullptr;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}
