// The stand-in quote server: one listening socket on 127.0.0.1, a poll loop
// on one thread, any number of client sessions, a market that moves and a
// news feed. Tests may run it in-process and drive it with RunOnce and the
// on-demand calls, or start the kvpda-server program.
#pragma once

#include "server/ServerOptions.h"

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

class CClientConnection;
class CMarketData;
class CNewsFeed;

class CQuoteServer {
public:
    explicit CQuoteServer(const CServerOptions& options);
    ~CQuoteServer();
    CQuoteServer(const CQuoteServer&) = delete;
    CQuoteServer& operator=(const CQuoteServer&) = delete;

    // Binds and listens; false with a message on failure.
    bool Start(std::string& error);
    int Port() const { return m_port; }
    // One pass of the loop: waits at most timeoutMs for sockets, then runs
    // the timers. Returns false once Stop was asked.
    bool RunOnce(int timeoutMs);
    void Run();
    void Stop() { m_stop = true; }

    // On-demand events (tests and the control commands).
    void SendTimeNow();
    void StepMarket();
    // Every client's last trades once more (a same-second pair).
    void RepeatTradeNow();
    void PushNewsNow();
    // A Chinese headline of this text (UTF-8; sent in Big5) to every client.
    void PushHeadlineNow(const std::string& utf8);
    void SendNoticeNow(const std::string& text);
    // Frames any text to every logged-on client (scripted misbehaviour).
    void SendTextNow(unsigned tag, const std::string& text);
    // Ends every logged-on session but the given one (one session per subscriber).
    void EndOtherSessions(int keep);

    // Server clock: seconds since 1970 (UTC).
    std::int64_t Now() const;
    std::int64_t MonotonicMs() const;

    const CServerOptions& Options() const { return m_options; }
    CMarketData& Market() { return *m_market; }
    CNewsFeed& News() { return *m_news; }
    std::size_t SessionCount() const { return m_clients.size(); }
    int LoggedOnCount() const;
    // Accepts that failed for want of descriptors or memory; after one the
    // listening socket rests kAcceptPauseMs instead of being polled again.
    static constexpr int kAcceptPauseMs = 250;
    int AcceptFailures() const { return m_acceptFailures; }
    // Every text received from clients, in order ("<client#> <tag> <text>").
    const std::vector<std::string>& Received() const { return m_received; }
    // Targets of the HTTP CONNECT requests taken in proxy mode.
    std::vector<std::string>& ProxyTargets() { return m_proxyTargets; }

    void Log(int client, char direction, int seq, unsigned tag, const std::string& text);
    void Note(const std::string& line);

private:
    void Accept();
    void RunTimers();
    void ReadControl();

    CServerOptions m_options;
    int m_listen = -1;
    int m_port = -1;
    bool m_stop = false;
    int m_nextId = 1;
    int m_acceptFailures = 0;
    std::int64_t m_acceptPausedUntilMs = -1;
    std::vector<std::unique_ptr<CClientConnection>> m_clients;
    std::unique_ptr<CMarketData> m_market;
    std::unique_ptr<CNewsFeed> m_news;
    std::int64_t m_clockBase = 0;       // server clock at start
    std::int64_t m_startMs = 0;         // monotonic ms at start
    std::int64_t m_steppedMs = 0;       // clock advance in stepped mode
    std::int64_t m_nextTimeMs = 0, m_nextTickMs = 0, m_nextNewsMs = 0;
    std::vector<std::string> m_received;
    std::vector<std::string> m_proxyTargets;
    std::FILE* m_log = nullptr;
    std::string m_control;
};
