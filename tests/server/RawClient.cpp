/*
 * A test client that talks to the quote server over a loopback TCP socket. Connect opens a
 * blocking connection and then makes it non-blocking. Logon answers the plain-text prompts and
 * switches to framed mode. Send wraps text in frames that carry a rolling sequence number and a
 * checksum. Reading only happens on demand: WaitFor alternates one server RunOnce step with
 * draining the socket, so server and client share the caller's thread. In framed mode the received
 * bytes are cut into RawFrame records, which Find and WaitForFrame search by text prefix, while
 * m_closed and m_reset record how the stream ended.
 */
#include "RawClient.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>

CRawClient::~CRawClient()
{
    // A negative m_fd is taken to mean no socket, so only an opened socket is closed.
    if (m_fd >= 0) ::close(m_fd);
}

bool CRawClient::Connect(int port)
{
    m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) return false;
    // The socket becomes non-blocking only after a successful connect, so that recv in ReadSome
    // returns EAGAIN instead of blocking.
    fcntl(m_fd, F_SETFL, fcntl(m_fd, F_GETFL, 0) | O_NONBLOCK);
    return true;
}

void CRawClient::SendRaw(const std::string& bytes)
{
    std::size_t at = 0;
    while (at < bytes.size()) {
        // MSG_NOSIGNAL makes a write to a closed peer fail with an error instead of raising
        // SIGPIPE; EAGAIN and EINTR retry at once, and any other error drops the rest of the
        // bytes.
        ssize_t n = ::send(m_fd, bytes.data() + at, bytes.size() - at, MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EAGAIN || errno == EINTR) continue;
            return;
        }
        at += static_cast<std::size_t>(n);
    }
}

// SOH, "%04d", two tag characters (tag / 95 + 32, tag % 95 + 32), the text,
// two lower-case hex digits of (256 - sum of every byte so far) mod 256, EOT CR.
std::string CRawClient::Frame(int seq, unsigned tag, const std::string& text)
{
    char head[16];
    // Example: tag 200 encodes as the characters 2 + 32 = 34 and 10 + 32 = 42.
    std::snprintf(head, sizeof head, "\x01%04d%c%c", seq, static_cast<char>(tag / 95 + 32), static_cast<char>(tag % 95 + 32));
    std::string f = head + text;
    unsigned sum = 0;
    for (unsigned char c : f) sum += c;
    char tail[8];
    // Example: a byte sum of 0x1234 leaves 0x34 = 52, and 256 - 52 = 204 is written as "cc".
    std::snprintf(tail, sizeof tail, "%02x\x04\r", (256 - sum % 256) % 256);
    return f + tail;
}

void CRawClient::Send(const std::string& text, unsigned tag)
{
    SendRaw(Frame(m_seq, tag, text));
    // Wraps from 9999 to 0 so the number always fits in four digits.
    m_seq = (m_seq + 1) % 10000;
}

void CRawClient::ReadSome()
{
    char buf[65536];
    for (;;) {
        ssize_t n = ::recv(m_fd, buf, sizeof buf, 0);
        // Reads until the socket would block; a return of 0 or a hard error marks the stream
        // closed, and a reset is remembered separately.
        if (n > 0) { m_raw.append(buf, static_cast<std::size_t>(n)); continue; }
        if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
            m_closed = true;
            m_reset = m_reset || (n < 0 && errno == ECONNRESET);
        }
        break;
    }
    // Before Logon sets m_framed, bytes stay in m_raw so Logon's prompt searches can see them.
    if (m_framed) SplitFrames();
}

void CRawClient::SplitFrames()
{
    for (;;) {
        std::size_t soh = m_raw.find('\x01');
        // Bytes before the first SOH are discarded, and without any SOH everything is dropped.
        if (soh == std::string::npos) { m_raw.clear(); return; }
        m_raw.erase(0, soh);
        std::size_t end = std::string::npos;
        // "DDT": the three digits after the transfer number and the counter
        // give the payload; the frame is that plus 20 bytes.
        if (m_raw.size() >= 16 && m_raw.compare(7, 3, "DDT") == 0) {
            std::size_t len = std::stoul(m_raw.substr(13, 3));
            // Returning leaves a partial frame in m_raw until more bytes arrive; for example a
            // length of 5 waits for 25 bytes.
            if (m_raw.size() < len + 20) return;
            end = len + 20;
        } else {
            std::size_t e = m_raw.find("\x04\r");
            if (e == std::string::npos) return;
            end = e + 2;
        }
        std::string f = m_raw.substr(0, end);
        m_raw.erase(0, end);
        RawFrame r;
        // Fewer than 11 bytes cannot hold SOH, the number, the tag, two hex digits, EOT and CR (1
        // + 4 + 2 + 2 + 2), so such a frame is skipped.
        if (f.size() < 11) continue;
        bool digits = true;
        for (int i = 1; i <= 4; ++i) digits = digits && f[i] >= '0' && f[i] <= '9';
        r.seq = digits ? std::stoi(f.substr(1, 4)) : -1;
        // Inverse of the tag encoding in Frame: (34 - 32) * 95 + (42 - 32) = 200.
        r.tag = static_cast<unsigned>((static_cast<unsigned char>(f[5]) - 32) * 95 + (static_cast<unsigned char>(f[6]) - 32));
        r.text = f.substr(7, f.size() - 11);
        unsigned sum = 0;
        // Sums every byte except the last four (the two hex digits, EOT and CR), the same span
        // that Frame sums.
        for (std::size_t i = 0; i + 4 < f.size(); ++i) sum += static_cast<unsigned char>(f[i]);
        char want[3];
        std::snprintf(want, sizeof want, "%02x", (256 - sum % 256) % 256);
        r.checksumOk = f.compare(f.size() - 4, 2, want) == 0;
        // A frame with a bad checksum is still kept, marked through checksumOk.
        m_frames.push_back(r);
    }
}

bool CRawClient::WaitFor(CQuoteServer& server, const std::function<bool()>& done, int ms)
{
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        // Each round lets the server do one step of work before the client reads, so both make
        // progress on the same thread.
        server.RunOnce(2);
        ReadSome();
        if (done()) return true;
        // The deadline is checked only after done(), so a result arriving in the last round still
        // counts.
        if (std::chrono::steady_clock::now() > until) return false;
    }
}

std::vector<RawFrame> CRawClient::Find(const std::string& prefix) const
{
    std::vector<RawFrame> r;
    for (const RawFrame& f : m_frames) if (f.text.compare(0, prefix.size(), prefix) == 0) r.push_back(f);
    return r;
}

bool CRawClient::WaitForFrame(CQuoteServer& server, const std::string& prefix, RawFrame* out, int ms)
{
    std::size_t seen = 0;
    bool found = false;
    WaitFor(server, [&]() {
        // seen survives across calls, so each frame is checked once; it starts at 0, so frames
        // already received before the call count as well.
        for (; seen < m_frames.size(); ++seen) {
            if (m_frames[seen].text.compare(0, prefix.size(), prefix) == 0) {
                if (out) *out = m_frames[seen];
                found = true;
                return true;
            }
        }
        // Stops waiting once the stream closes, and found stays false in that case.
        return m_closed;
    }, ms);
    return found;
}

void CRawClient::Drain(CQuoteServer& server, int ms)
{
    // The condition is never met, so the server runs and input is collected for the full ms.
    WaitFor(server, []() { return false; }, ms);
}

bool CRawClient::WaitClosed(CQuoteServer& server, int ms)
{
    return WaitFor(server, [&]() { return m_closed; }, ms);
}

bool CRawClient::Logon(CQuoteServer& server, const std::string& answer, const std::string& password)
{
    if (!WaitFor(server, [&]() { return m_raw.find("SELECT") != std::string::npos; })) return false;
    // Cleared after each prompt, so the next search cannot match text from an earlier prompt, such
    // as "SELECT" inside a later "SELECT:".
    m_raw.clear();
    SendRaw(answer);
    if (!WaitFor(server, [&]() { return m_raw.find("SELECT:") != std::string::npos; })) return false;
    m_raw.clear();
    SendRaw("KVTP\r");
    if (!WaitFor(server, [&]() { return m_raw.find("Subscriber: \x05") != std::string::npos; })) return false;
    m_raw.clear();
    SendRaw(password + "\r");
    // Framed mode is turned on before the reply is read, so the reply to the password is parsed
    // into frames.
    m_framed = true;
    return WaitForFrame(server, "HHI");
}
