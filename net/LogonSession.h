// Brings up one connection to the quote server: creates the port, dials the
// server directly or through an HTTP proxy, plays the login script over the
// raw byte stream, then stacks framer, codec and session on the port and
// waits for the server's hello. Ticked at most once a second through Poll,
// so every time-out counts seconds.
#pragma once

#include "net/StateMachine.h"

#include <cstdint>
#include <string>

class ILogonHost;

class CLogonSession : public CStateMachine {
public:
    enum {
        STATE_IDLE = 0,
        STATE_INITIALISING = 1,
        STATE_DIALING = 2,
        STATE_NETWORK = 3,
        STATE_QUESTION = 4,
        STATE_ANSWER = 5,
        STATE_LOGIN = 6,
        STATE_WAIT_HHI = 7,
        STATE_READY = 8,
    };
    static constexpr std::size_t kReceivedSize = 8000;

    CLogonSession(int step, ILogonHost* host);
    ~CLogonSession() override;

    // Ticks when the monotonic second has reached the next tick; returns the
    // current state (the owner deletes the machine at Ready).
    int Poll();

    // In place: each '^' is removed and the character after it becomes its
    // upper-case form minus 64 ("^M" and "^m" are CR, "^@" is NUL); a '^'
    // at the very end stays as it is.
    static void DecodeCaretText(std::string& text);

    const std::string& GetReceivedText() const { return m_received; }
    const std::string& GetProxyTarget() const { return m_proxyTarget; }

protected:
    int OnEnter(int newState, int oldState) override;
    int OnRun(int state) override;

private:
    void Status(const wchar_t* english, const wchar_t* chinese);
    void Status(const wchar_t* text) { Status(text, text); }
    bool ReadByte(char& c);
    void Append(char c);
    void Send(const std::string& bytes);
    void SendPassword();
    int RunQuestion();
    int RunAnswer();
    int RunLogin();
    int RunWaitHello();
    // Reads the proxy's reply head; -1 still reading, 0 refused, 1 good.
    int ReadProxyReply(char c);

    ILogonHost* m_pHost;
    std::int64_t m_nextTick;
    int m_nAnswerWait = 0;
    std::string m_question;
    std::string m_answer;
    std::string m_received;
    int m_nEmptyReads = 0;
    bool m_bProxyReply = false;   // the proxy's reply head is still being read
    std::string m_proxyHead;
    std::string m_proxyTarget;    // the CONNECT target sent (for the statistics and tests)
};
