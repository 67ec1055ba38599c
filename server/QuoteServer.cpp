/*
 * Runs the server on one thread around poll. The constructor fixes the clock base and builds the
 * market and news feed from it, and Start binds a loopback listener. Each RunOnce, called by Run
 * or by a test, polls the listener, the optional stdin control channel and every client, then
 * fires the timers and drops closed clients. Timers and control commands share the on-demand
 * methods, which change the market or news first and then fan out to every connection.
 */
#include "server/QuoteServer.h"

#include "server/ClientConnection.h"
#include "server/MarketData.h"
#include "server/NewsFeed.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <algorithm>

namespace {
std::int64_t SteadyMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Fields are read at fixed offsets; a string too short or not numeric there makes substr or
// std::stoi throw, and timegm reads the fields as UTC.
std::int64_t ParseClock(const std::string& s)
{
    // "YYYYMMDDhhmmss", UTC
    std::tm tm{};
    tm.tm_year = std::stoi(s.substr(0, 4)) - 1900;
    tm.tm_mon = std::stoi(s.substr(4, 2)) - 1;
    tm.tm_mday = std::stoi(s.substr(6, 2));
    tm.tm_hour = std::stoi(s.substr(8, 2));
    tm.tm_min = std::stoi(s.substr(10, 2));
    tm.tm_sec = std::stoi(s.substr(12, 2));
    return static_cast<std::int64_t>(timegm(&tm));
}

void NonBlocking(int fd)
{
    int fl = fcntl(fd, F_GETFL, 0);
    fcntl(fd, F_SETFL, fl | O_NONBLOCK);
}
}

// The clock base is fixed before the market and news feed, which both build their history from it,
// and the no-trade symbols are set before any Step.
CQuoteServer::CQuoteServer(const CServerOptions& options) : m_options(options)
{
    m_startMs = SteadyMs();
    m_clockBase = m_options.clockStart.empty() ? static_cast<std::int64_t>(std::time(nullptr))
                                               : ParseClock(m_options.clockStart);
    m_market = std::make_unique<CMarketData>(m_options.seed, m_clockBase);
    for (const std::string& code : m_options.noTrades) m_market->StartWithoutTrades(code);
    m_news = std::make_unique<CNewsFeed>(m_options.seed, m_clockBase, m_options.newsPerDay);
    if (!m_options.logFile.empty()) m_log = std::fopen(m_options.logFile.c_str(), "a");
}

CQuoteServer::~CQuoteServer()
{
    m_clients.clear();
    if (m_listen >= 0) ::close(m_listen);
    if (m_log) std::fclose(m_log);
}

// SO_REUSEADDR lets a restarted server bind its port again at once, and a port of 0 lets the
// system choose one, which getsockname reads back into m_port.
bool CQuoteServer::Start(std::string& error)
{
    m_listen = ::socket(AF_INET, SOCK_STREAM, 0);
    if (m_listen < 0) { error = std::strerror(errno); return false; }
    int one = 1;
    setsockopt(m_listen, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<std::uint16_t>(m_options.port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(m_listen, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(m_listen, 16) != 0) {
        error = std::string("cannot listen on 127.0.0.1:") + std::to_string(m_options.port) + ": " + std::strerror(errno);
        ::close(m_listen);
        m_listen = -1;
        return false;
    }
    socklen_t len = sizeof a;
    getsockname(m_listen, reinterpret_cast<sockaddr*>(&a), &len);
    m_port = ntohs(a.sin_port);
    NonBlocking(m_listen);
    std::int64_t now = MonotonicMs();
    m_nextTimeMs = now + m_options.timeIntervalMs;
    m_nextTickMs = now + m_options.updateIntervalMs;
    m_nextNewsMs = now + m_options.newsIntervalMs;
    if (m_options.controlStdin) NonBlocking(0);
    return true;
}

std::int64_t CQuoteServer::MonotonicMs() const { return SteadyMs() - m_startMs; }

// In stepped mode the clock moves only as SendTimeNow adds timeStepMs: with 500 ms steps, three
// sends give 1500 ms and so base plus 1 s.
std::int64_t CQuoteServer::Now() const
{
    if (m_options.timeStepMs > 0) return m_clockBase + m_steppedMs / 1000;
    return m_clockBase + MonotonicMs() / 1000;
}

int CQuoteServer::LoggedOnCount() const
{
    int n = 0;
    for (const auto& c : m_clients) n += c->GetPhase() == CClientConnection::Session;
    return n;
}

void CQuoteServer::Accept()
{
    // Accepts until the non-blocking listener reports no more, so one wake-up drains the whole
    // queue; any other failure just ends the pass.
    for (;;) {
        int fd = ::accept(m_listen, nullptr, nullptr);
        if (fd < 0) {
            // Out of descriptors (or memory) the connection stays queued and
            // the socket stays readable: rest a while instead of spinning,
            // and take it once something has been freed.
            if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
                ++m_acceptFailures;
                m_acceptPausedUntilMs = MonotonicMs() + kAcceptPauseMs;
                Note("accept failed: out of descriptors; pausing");
            }
            return;
        }
        NonBlocking(fd);
        // Every frame goes out when it is written: a pushed headline or
        // price must not wait for the client's acknowledgement of the last.
        int one = 1;
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        int id = m_nextId++;
        Note("client " + std::to_string(id) + " connected");
        m_clients.push_back(std::make_unique<CClientConnection>(*this, fd, id));
    }
}

bool CQuoteServer::RunOnce(int timeoutMs)
{
    if (m_stop) return false;
    std::vector<pollfd> fds;
    // While paused the listener's entry is -1, which poll ignores, yet it keeps slot 0 so stdin
    // stays at slot 1 and clients start at first.
    const bool acceptPaused = m_acceptPausedUntilMs >= 0 && MonotonicMs() < m_acceptPausedUntilMs;
    if (!acceptPaused) m_acceptPausedUntilMs = -1;
    fds.push_back({acceptPaused ? -1 : m_listen, POLLIN, 0});
    if (m_options.controlStdin) fds.push_back({0, POLLIN, 0});
    std::size_t first = fds.size();
    for (const auto& c : m_clients) {
        short ev = POLLIN;
        if (c->WantsWrite()) ev |= POLLOUT;
        fds.push_back({c->Fd(), ev, 0});
    }
    // Wake for the next timer.
    std::int64_t now = MonotonicMs();
    // Shrinks the wait to the time left before an enabled deadline, never below zero: a 1000 ms
    // wait with a tick due in 300 ms becomes 300.
    auto until = [&](long interval, std::int64_t at) {
        if (interval > 0) timeoutMs = static_cast<int>(std::max<std::int64_t>(0, std::min<std::int64_t>(timeoutMs, at - now)));
    };
    until(m_options.timeIntervalMs, m_nextTimeMs);
    until(m_options.updateIntervalMs, m_nextTickMs);
    until(m_options.newsIntervalMs, m_nextNewsMs);
    // The pause end bounds the wait only while paused, by posing as an enabled interval.
    until(acceptPaused ? 1 : 0, m_acceptPausedUntilMs);
    for (const auto& c : m_clients)
        if (c->DueAtMs() >= 0) until(1, c->DueAtMs());
    ::poll(fds.data(), fds.size(), timeoutMs);
    // Accept only appends clients, so the entries built above still line up with m_clients by
    // index; new clients are first polled next pass.
    if (fds[0].revents & POLLIN) Accept();
    if (m_options.controlStdin && (fds[1].revents & (POLLIN | POLLHUP))) ReadControl();
    for (std::size_t i = first; i < fds.size(); ++i) {
        CClientConnection& c = *m_clients[i - first];
        // Hang-up and error are handed to OnReadable as well, and a client it closed gets no
        // write.
        if (fds[i].revents & (POLLIN | POLLHUP | POLLERR)) c.OnReadable();
        if (!c.IsClosed() && (fds[i].revents & POLLOUT)) c.OnWritable();
    }
    // Timers run after socket work and Service gets a fresh time after them; closed clients are
    // removed only at the end, once nothing else in the pass touches them.
    RunTimers();
    now = MonotonicMs();
    for (auto& c : m_clients) c->Service(now);
    std::erase_if(m_clients, [](const std::unique_ptr<CClientConnection>& c) { return c->IsClosed(); });
    return !m_stop;
}

void CQuoteServer::Run()
{
    while (RunOnce(1000)) {}
}

// Each next deadline is counted from now, not from the missed one, so a late pass fires a timer
// once: a 1000 ms timer fired at 1030 is next due at 2030.
void CQuoteServer::RunTimers()
{
    std::int64_t now = MonotonicMs();
    if (m_options.timeIntervalMs > 0 && now >= m_nextTimeMs) {
        m_nextTimeMs = now + m_options.timeIntervalMs;
        SendTimeNow();
    }
    if (m_options.updateIntervalMs > 0 && now >= m_nextTickMs) {
        m_nextTickMs = now + m_options.updateIntervalMs;
        StepMarket();
    }
    if (m_options.newsIntervalMs > 0 && now >= m_nextNewsMs) {
        m_nextNewsMs = now + m_options.newsIntervalMs;
        PushNewsNow();
    }
}

void CQuoteServer::SendTimeNow()
{
    if (m_options.timeStepMs > 0) m_steppedMs += m_options.timeStepMs;
    for (auto& c : m_clients) c->SendTime();
}

void CQuoteServer::StepMarket()
{
    // The market steps at the server clock before clients push, so pushes carry the new values.
    m_market->Step(Now());
    for (auto& c : m_clients) c->PushUpdates();
}

void CQuoteServer::RepeatTradeNow()
{
    for (auto& c : m_clients) c->RepeatTrades();
}

void CQuoteServer::PushNewsNow()
{
    // Publish returns the indexes of both languages' items; each goes to clients under its own
    // language before any later Publish can shift them.
    for (std::size_t i : m_news->Publish(Now(), m_options.newsBurst)) {
        const CServerHeadline& h = m_news->Items()[i];
        for (auto& c : m_clients) c->PushHeadline(h.language, i);
    }
}

void CQuoteServer::PushHeadlineNow(const std::string& utf8)
{
    std::size_t i = m_news->PublishChinese(Now(), utf8);
    for (auto& c : m_clients) c->PushHeadline('C', i);
}

void CQuoteServer::SendNoticeNow(const std::string& text)
{
    for (auto& c : m_clients) c->SendNotice(text);
}

void CQuoteServer::SendTextNow(unsigned tag, const std::string& text)
{
    for (auto& c : m_clients) c->SendText(tag, text);
}

void CQuoteServer::EndOtherSessions(int keep)
{
    for (auto& c : m_clients) if (c->Id() != keep) c->EndAsDouble();
}

void CQuoteServer::ReadControl()
{
    char buf[256];
    ssize_t n = ::read(0, buf, sizeof buf);
    // End of input turns the control channel off, so it is no longer polled.
    if (n == 0) { m_options.controlStdin = false; return; }
    if (n < 0) return;
    // Partial lines wait in m_control until their newline arrives, and a trailing CR is dropped.
    m_control.append(buf, static_cast<std::size_t>(n));
    std::size_t nl;
    while ((nl = m_control.find('\n')) != std::string::npos) {
        std::string cmd = m_control.substr(0, nl);
        m_control.erase(0, nl + 1);
        if (!cmd.empty() && cmd.back() == '\r') cmd.pop_back();
        // Exact words are matched before the prefixed forms, so "news" alone publishes from the
        // feed while "news TEXT" pushes a Chinese headline.
        if (cmd == "time") SendTimeNow();
        else if (cmd == "tick") StepMarket();
        else if (cmd == "pair") RepeatTradeNow();
        else if (cmd == "news") PushNewsNow();
        else if (cmd.compare(0, 5, "news ") == 0) PushHeadlineNow(cmd.substr(5));
        else if (cmd.compare(0, 7, "notice ") == 0) SendNoticeNow(cmd.substr(7));
        else if (cmd.compare(0, 5, "send ") == 0) {
            // "send TEXT" or "send TAG TEXT" (a tag of digits before a blank)
            std::string rest = cmd.substr(5);
            unsigned tag = 0;
            std::size_t sp = rest.find(' ');
            // A tag is taken only when one to five digits end exactly at the first blank: "12 hi"
            // sends "hi" with tag 12, "1a b" goes whole with tag 0, and 99999 is cut to 16 bits as
            // 34463.
            if (sp != std::string::npos && sp > 0 && sp <= 5 && rest.find_first_not_of("0123456789") == sp) {
                tag = static_cast<unsigned>(std::stoul(rest.substr(0, sp)) & 0xFFFF);
                rest = rest.substr(sp + 1);
            }
            SendTextNow(tag, rest);
        }
        else if (cmd == "quit") Stop();
        else continue;
        std::printf("OK %s\n", cmd.c_str());
        std::fflush(stdout);
    }
}

// Texts received from clients are kept, up to 100000, even when no log file is open.
void CQuoteServer::Log(int client, char direction, int seq, unsigned tag, const std::string& text)
{
    if (direction == '<' && m_received.size() < 100000)
        m_received.push_back(std::to_string(client) + " " + std::to_string(tag) + " " + text);
    if (!m_log) return;
    std::string shown;
    // Control bytes and DEL are written as \xNN escapes so each record stays on one line; bytes
    // from 0x80 up, such as Big5, pass through unchanged.
    for (unsigned char c : text) {
        if (c >= 0x20 && c != 0x7F) shown.push_back(static_cast<char>(c));
        else { char b[8]; std::snprintf(b, sizeof b, "\\x%02x", c); shown += b; }
    }
    std::fprintf(m_log, "%d %c %04d %5u %s\n", client, direction, seq, tag, shown.c_str());
    std::fflush(m_log);
}

void CQuoteServer::Note(const std::string& line)
{
    if (!m_log) return;
    // Notes start with '#' to set them apart from traffic lines.
    std::fprintf(m_log, "# %s\n", line.c_str());
    std::fflush(m_log);
}
