/*
 * Implements the connection-test helpers. TempHome creates a folder with mkdtemp, points
 * KVPDA_HOME at it and deletes it on destruction. RawPeer listens on a kernel-chosen loopback port
 * and accepts one connection at a time. Its reads are bounded by deadlines, and the bytes it has
 * not yet cut into frames stay in `pending`, so a frame split across reads still arrives whole
 * from ReceiveFrames. HandFrame builds frames byte by byte, and the Frame* readers take them apart
 * by fixed offsets. Dfv, Bod, Ddt and Eod format fixed-width download texts.
 */
#include "NetTestSupport.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;

TempHome::TempHome() {
    char tmpl[] = "/tmp/kvpda-net-XXXXXX";
    char* p = ::mkdtemp(tmpl);
    m_path = p ? p : "/tmp";
    ::setenv("KVPDA_HOME", m_path.c_str(), 1);
}

TempHome::~TempHome() {
    std::error_code ec;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    fs::remove_all(m_path, ec);
}

void TempHome::Write(const std::string& name, const std::string& bytes) const {
    std::ofstream f(File(name), std::ios::binary);
    f << bytes;
}

std::string TempHome::Read(const std::string& name) const {
    std::ifstream f(File(name), std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

RawPeer::RawPeer() {
    m_listen = ::socket(AF_INET, SOCK_STREAM, 0);
    int yes = 1;
    ::setsockopt(m_listen, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(m_listen, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
    ::listen(m_listen, 8);
    socklen_t len = sizeof sa;
    ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&sa), &len);
    m_port = ntohs(sa.sin_port);
}

RawPeer::~RawPeer() {
    Close();
    StopListening();
}

void RawPeer::StopListening() {
    if (m_listen >= 0) ::close(m_listen);
    m_listen = -1;
}

bool RawPeer::Accept(int ms) {
    if (m_listen < 0) return false;
    pollfd p{m_listen, POLLIN, 0};
    // Returns false on timeout or poll error rather than blocking in accept.
    if (::poll(&p, 1, ms) <= 0) return false;
    int c = ::accept(m_listen, nullptr, nullptr);
    if (c < 0) return false;
    // A new connection replaces the old one, and `pending` is cleared so bytes from the old
    // connection are never framed.
    Close();
    m_conn = c;
    pending.clear();
    return true;
}

void RawPeer::Send(const std::string& bytes) {
    if (m_conn < 0) return;
    std::size_t off = 0;
    while (off < bytes.size()) {
        // MSG_NOSIGNAL turns a write to a closed peer into an error instead of SIGPIPE; the loop
        // covers partial sends and gives up silently on error.
        ssize_t n = ::send(m_conn, bytes.data() + off, bytes.size() - off, MSG_NOSIGNAL);
        if (n <= 0) break;
        off += static_cast<std::size_t>(n);
    }
}

std::string RawPeer::Receive(int ms) {
    std::string out;
    if (m_conn < 0) return out;
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        int left = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count());
        if (left <= 0) break;
        pollfd p{m_conn, POLLIN, 0};
        // Until the first bytes come it waits out the whole deadline; afterwards a 30 ms gap ends
        // the read, e.g. ms=200 with bytes at 40 ms returns near 70 ms.
        int wait = out.empty() ? left : std::min(left, 30);
        if (::poll(&p, 1, wait) <= 0) {
            if (!out.empty()) break;
            continue;
        }
        char buf[65536];
        ssize_t n = ::recv(m_conn, buf, sizeof buf, 0);
        // Zero means the peer closed, so whatever was gathered is returned.
        if (n <= 0) break;
        out.append(buf, static_cast<std::size_t>(n));
    }
    return out;
}

std::vector<std::string> RawPeer::ReceiveFrames(std::size_t count, int ms) {
    std::vector<std::string> frames;
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        for (;;) {
            // Bytes before the first SOH are dropped, and a buffer without any SOH is discarded
            // whole.
            auto soh = pending.find('\x01');
            if (soh == std::string::npos) {
                pending.clear();
                break;
            }
            auto eot = pending.find("\x04\r", soh);
            if (eot == std::string::npos) {
                // An unfinished frame is kept from its SOH for the next read.
                pending.erase(0, soh);
                break;
            }
            frames.push_back(pending.substr(soh, eot + 2 - soh));
            pending.erase(0, eot + 2);
        }
        // More than `count` frames can come back if they arrived together; each refill waits at
        // most 50 ms.
        if (frames.size() >= count || std::chrono::steady_clock::now() >= end) break;
        pending += Receive(50);
    }
    return frames;
}

void RawPeer::Close() {
    if (m_conn >= 0) ::close(m_conn);
    m_conn = -1;
}

void RawPeer::Reset() {
    if (m_conn < 0) return;
    linger l{1, 0};
    ::setsockopt(m_conn, SOL_SOCKET, SO_LINGER, &l, sizeof l);
    Close();
}

std::string HandFrame(int sequence, int tag, const std::string& text) {
    char head[16];
    // The tag is written as two base-95 digits offset by 32, e.g. tag 200 gives '"' (2) and '*'
    // (10); sequence 12345 gives "2345".
    std::snprintf(head, sizeof head, "\x01%04d%c%c", sequence % 10000, tag / 95 + 32, tag % 95 + 32);
    // Exactly 7 bytes: SOH, four digits and two tag characters.
    std::string f(head, 7);
    f += text;
    unsigned sum = 0;
    for (unsigned char c : f) sum += c;
    char tail[8];
    // Negating the low byte makes the bytes sum to zero modulo 256; a sum of 0x1234 gives "cc".
    std::snprintf(tail, sizeof tail, "%02x\x04\r", (0x100 - (sum & 0xFF)) & 0xFF);
    return f + tail;
}

std::string FrameText(const std::string& frame) {
    // 11 is the 7 header bytes plus two checksum digits plus EOT CR.
    if (frame.size() < 11) return std::string();
    return frame.substr(7, frame.size() - 11);
}

int FrameSequence(const std::string& frame) { return frame.size() >= 5 ? std::atoi(frame.substr(1, 4).c_str()) : -1; }

int FrameTag(const std::string& frame) {
    if (frame.size() < 7) return -1;
    // Reverses HandFrame's encoding: '"' and '*' give 2*95+10=200.
    return (static_cast<unsigned char>(frame[5]) - 32) * 95 + (static_cast<unsigned char>(frame[6]) - 32);
}

std::vector<SinkCall> RecordingSink::Of(const std::string& what) const {
    std::vector<SinkCall> out;
    for (const auto& c : calls)
        if (c.what == what) out.push_back(c);
    return out;
}

bool RecordingSink::HasStatus(const wchar_t* part) const {
    for (const auto& s : status)
        if (s.Find(part) >= 0) return true;
    return false;
}

RefusingPort::RefusingPort() {
    m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(m_fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
    socklen_t len = sizeof sa;
    ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&sa), &len);
    m_port = ntohs(sa.sin_port);
}

RefusingPort::~RefusingPort() {
    if (m_fd >= 0) ::close(m_fd);
}

// The temporary is destroyed at the end of the expression, which releases the port again.
int FreePort() { return RefusingPort().Port(); }

bool WaitUntil(const std::function<bool()>& done, const std::function<void()>& step, int ms) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!done()) {
        if (std::chrono::steady_clock::now() >= end) return false;
        step();
        // `done` is checked before the first step, so a condition that already holds returns true
        // without stepping.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

std::string Dfv(long time, unsigned size, const std::string& name) {
    char buf[160];
    // Dfv(5, 42, "a") gives "DFV", then 5 and 42 each right-aligned in ten columns, then "a".
    std::snprintf(buf, sizeof buf, "DFV%10ld%10u%s", time, size, name.c_str());
    return buf;
}

std::string Bod(int transfer, unsigned size, const std::string& name) {
    char buf[160];
    std::snprintf(buf, sizeof buf, "BOD%02d%010u%010u%s", transfer, size, 0u, name.c_str());
    return buf;
}

std::string Ddt(int transfer, char counter, const std::string& payload) {
    char buf[16];
    // Ddt(3, '1', "abc") gives "DDT031003abc"; the payload is appended after the buffer, so its
    // length is not limited by it.
    std::snprintf(buf, sizeof buf, "DDT%02d%c%03zu", transfer, counter, payload.size());
    return buf + payload;
}

std::string Eod(int transfer) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "EOD%02d", transfer);
    return buf;
}
