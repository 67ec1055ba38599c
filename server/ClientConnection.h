// One client session of the stand-in quote server: the login script over
// raw bytes, then framed messages both ways. The connection owns its
// socket, its outgoing bytes, its downloads and its registrations.
#pragma once

#include "server/ServerEnvelope.h"

#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <vector>

class CQuoteServer;

class CClientConnection {
public:
    enum Phase { Proxy, Question, Answer, Greeting, Password, Session, Closing, Closed };

    CClientConnection(CQuoteServer& server, int fd, int id);
    ~CClientConnection();
    CClientConnection(const CClientConnection&) = delete;
    CClientConnection& operator=(const CClientConnection&) = delete;

    int Fd() const { return m_fd; }
    int Id() const { return m_id; }
    Phase GetPhase() const { return m_phase; }
    bool IsClosed() const { return m_phase == Closed; }
    bool WantsWrite() const { return !m_out.empty(); }

    void OnReadable();
    void OnWritable();
    // Timers and the download pump; called on every pass of the loop.
    void Service(std::int64_t nowMs);
    // When the connection has something due (a refusal held back), else -1.
    std::int64_t DueAtMs() const { return m_rejectAtMs > 0 ? m_rejectAtMs : -1; }

    // Pushed messages (no-ops before the logon).
    void SendTime();
    void PushUpdates();
    // The last trade of every symbol asked for once more, as an update: a
    // second trade of the same size, price and side in the same second.
    void RepeatTrades();
    void PushHeadline(char language, std::size_t index);
    void SendNotice(const std::string& text);
    // Another session of the subscriber has begun: a "double login" notice, then close.
    void EndAsDouble();
    // Any text, framed as it stands (scripted tests).
    void SendText(unsigned tag, const std::string& text);

private:
    struct Transfer {
        unsigned number;
        std::string name;     // as the client gave it
        std::string content;  // the whole file
        std::size_t length;   // bytes sent in all: the file's size, or more under "huge-size"
        std::size_t offset;
        char counter;
    };
    enum RegKind { RegBase, RegRecord, RegFile };
    struct Registration {
        RegKind kind;
        std::string symbol;
        char code = 0;
        int number = 0;
        long record = 0;
        std::string last;  // last value sent
    };

    void Write(const std::string& bytes);
    void Close(const char* why);
    // Sends the refusal of a wrong password (unless it closes silently) and closes.
    void Reject();
    void ScriptInput();
    void Prompt();
    void CloseAfter(const std::string& bytes);
    void StartSession();
    void SendFrame(unsigned tag, const std::string& text);
    void SendStatus(unsigned tag, char code, const std::string& text);
    void OnFrame(unsigned tag, const std::string& text);

    void OnFileQuery(unsigned tag, const std::string& name);
    void OnDownload(unsigned tag, const std::string& text);
    void OnCancel(const std::string& text);
    void PumpDownloads();
    bool AnnounceFile(unsigned tag, const std::string& name);
    bool HasFault(const char* kind) const;
    // The size a file is announced with ("DFV", "BOD").
    unsigned AnnouncedSize(const std::string& content) const;
    bool LoadFile(const std::string& name, std::string& path, std::string& content, bool* expanded = nullptr);

    void OnSecurityRequest(unsigned tag, const std::string& text);
    void OnRegistration(unsigned tag, const std::string& text);
    void OnRelease(const std::string& text);
    void SendValues(char flag, const std::vector<std::pair<unsigned, std::string>>& items);
    std::string CurrentValue(const Registration& reg) const;
    bool IsSilent(const std::string& symbol) const;

    void OnNewsRegistration(const std::string& text);
    void OnNewsList(unsigned tag, const std::string& text);
    void OnNewsStory(unsigned tag, const std::string& text);
    void OnNewsSearch(unsigned tag, const std::string& text);
    void OnCompanyInfo(unsigned tag, const std::string& text);
    void OnSeriesRequest(unsigned tag, const std::string& text);

    CQuoteServer& m_server;
    int m_fd;
    int m_id;
    Phase m_phase = Question;
    std::string m_script;        // raw bytes during the login script
    std::string m_answerWanted;  // decoded answer bytes
    std::int64_t m_deadlineMs = 0;
    std::int64_t m_rejectAtMs = 0;   // a wrong password is answered then
    std::int64_t m_loggedOnMs = -1;
    std::string m_out;
    CServerEnvelope m_envelope;
    int m_sendSeq = 0;
    long m_framesSent = 0;
    bool m_closeWhenFlushed = false;

    std::deque<Transfer> m_transfers;
    unsigned m_nextTransfer = 0;
    bool m_counterFaultDone = false;
    bool m_lmeOffered = false;
    bool m_rankMenusOffered = false;

    std::map<unsigned, Registration> m_regs;
    bool m_newsE = false, m_newsC = false;
};
