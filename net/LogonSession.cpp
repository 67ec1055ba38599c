/*
 * Runs the logon as a state machine. Poll calls Tick at most once per monotonic second, and
 * OnEnter prepares each state; a few cases return the following state themselves, such as
 * Initialising to Dialing and Network to Question. The Run methods give the next state for OnRun.
 * The login script reads raw port bytes into m_received until the question, the "Subscriber: " ENQ
 * prompt or a bare ENQ appears; then the password goes out and Wait HHI builds the session on the
 * stack and watches its replies for the hello. The answer, the received bytes and each password
 * copy are overwritten with Wipe.
 */
#include "net/LogonSession.h"

#include "net/LogonHost.h"
#include "net/LogonSettings.h"
#include "net/OXLSockPort.h"
#include "net/ProtocolStack.h"
#include "net/Session.h"
#include "net/WireCodec.h"
#include "platform/CodePage.h"
#include "platform/Time.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace {

// The control byte that ends the server's password prompt, both after "Subscriber: " in the
// question state and on its own in the login state.
constexpr char ENQ = 0x05;

// Whole seconds, truncated: 2999 ms gives 2.
std::int64_t NowSeconds() { return ProgramClock::MonotonicMs() / 1000; }

// max counts bytes of the converted text, not characters of the wide text.
std::string ToAnsi(const CString& s, std::size_t max) {
    std::string out = WideToAnsi(s.GetString(), static_cast<std::size_t>(s.GetLength()));
    if (out.size() > max) out.resize(max);
    return out;
}

// Overwrites a secret before its memory is given back.
void Wipe(std::string& s) {
    // The volatile pointer makes the compiler keep these stores even though the string is cleared
    // right after.
    volatile char* p = s.data();
    for (std::size_t i = 0; i < s.size(); ++i) p[i] = 0;
    s.clear();
}

}  // namespace

CLogonSession::CLogonSession(int step, ILogonHost* host) : CStateMachine(step), m_pHost(host) {
    AddState(STATE_IDLE, L"Idle", 3, STATE_INITIALISING);
    AddState(STATE_INITIALISING, L"Initialising", -1, -1);
    AddState(STATE_DIALING, L"Dialing", 10, STATE_NETWORK);
    AddState(STATE_NETWORK, L"Network", -1, -1);
    AddState(STATE_QUESTION, L"Question", -1, -1);
    AddState(STATE_ANSWER, L"Answer", -1, -1);
    AddState(STATE_LOGIN, L"Login", 5, STATE_WAIT_HHI);
    AddState(STATE_WAIT_HHI, L"Wait HHI", 50, STATE_DIALING);
    AddState(STATE_READY, L"Ready", -1, -1);
    // The first tick is due one second after construction.
    m_nextTick = NowSeconds() + 1;
}

CLogonSession::~CLogonSession() {
    // The answer and the raw received bytes may hold login text, so both are overwritten before
    // the strings free their memory.
    Wipe(m_answer);
    Wipe(m_received);
}

int CLogonSession::Poll() {
    // The monotonic clock: a server time message that moves the local time
    // cannot freeze or hurry the logon.
    std::int64_t now = NowSeconds();
    // A long gap between calls gives one Tick, not one per missed second: with the next tick due
    // at 10, a call at 15 ticks once and schedules 16.
    if (now >= m_nextTick) {
        Tick();
        m_nextTick = now + 1;
    }
    return GetState();
}

void CLogonSession::DecodeCaretText(std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '^' && i + 1 < text.size()) {
            // Whatever follows: its upper-case form minus 64, in 8 bits.
            unsigned char n = static_cast<unsigned char>(std::toupper(static_cast<unsigned char>(text[++i])));
            out += static_cast<char>(static_cast<unsigned char>(n - 64));
            continue;
        }
        out += c;  // a '^' at the very end stays as it is
    }
    text.swap(out);
}

void CLogonSession::Status(const wchar_t* english, const wchar_t* chinese) {
    ISessionSink* sink = m_pHost->GetSessionSink();
    if (!sink) return;
    // Only language 1 gets the English text; 0 and 2 both get the second one.
    sink->SetStatusText(CString(m_pHost->GetLogonSettings().m_nLanguage == 1 ? english : chinese));
}

// False both without a port and when no byte is waiting, so the Run loops drain what has arrived
// and then return.
bool CLogonSession::ReadByte(char& c) {
    COXLSockPort* port = m_pHost->GetProtocolStack().m_pSockPort;
    if (!port) return false;
    BYTE b;
    if (!port->ReadByte(b)) return false;
    c = static_cast<char>(b);
    return true;
}

void CLogonSession::Append(char c) {
    // A window of the latest bytes: a prompt that never matches cannot run
    // the buffer over; enough of the tail is kept to match any prompt.
    if (m_received.size() + 1 >= kReceivedSize) {
        // 12 is the length of "Subscriber: " before its ENQ. With the question "SELECT", keep is
        // 28: at 7999 bytes all but the last 28 are erased, then the new byte is added.
        std::size_t keep = std::max<std::size_t>(m_question.size(), 12) + 16;
        m_received.erase(0, m_received.size() - keep);
    }
    m_received += c;
}

void CLogonSession::Send(const std::string& bytes) {
    COXLSockPort* port = m_pHost->GetProtocolStack().m_pSockPort;
    // An empty text sends nothing; each send is flushed before the next state reads the reply.
    if (!port || bytes.empty()) return;
    port->Write(bytes.data(), static_cast<int>(bytes.size()));
    port->Flush();
}

void CLogonSession::SendPassword() {
    std::string secret = ToAnsi(m_pHost->GetLogonSettings().m_strPassword, 1024);
    secret += '\r';
    Send(secret);
    Wipe(secret);
}

int CLogonSession::OnEnter(int newState, int oldState) {
    CProtocolStack& stack = m_pHost->GetProtocolStack();
    const CLogonSettings& settings = m_pHost->GetLogonSettings();
    switch (newState) {
    case STATE_INITIALISING: {
        Status(L"Connection To Host", L"連線至主機");
        if (stack.m_pSockPort) {
            // An existing port belongs to an earlier attempt: the host releases its data first if
            // it thinks it is connected, then the stack is torn down before the new port replaces
            // it.
            if (m_pHost->IsConnected()) m_pHost->Disconnect();
            stack.Teardown();
        }
        stack.m_pSockPort = new COXLSockPort(settings.GetRingSize());
        stack.m_pSockPort->SetSink(m_pHost->GetSessionSink());
        CStateMachine::OnEnter(newState, oldState);
        return STATE_DIALING;
    }
    case STATE_DIALING: {
        Status(L" dial");
        CString target;
        if (settings.m_bIsProxy) {
            target = settings.m_strProxy;
            // "proxy" becomes "proxy:8080"; a text with any ':' is used as it is.
            if (target.Find(L':') < 0) target += L":8080";
        } else {
            target = settings.PickServer();
        }
        // A partial reply head from an earlier attempt must not be parsed as this one's.
        m_bProxyReply = false;
        m_proxyHead.clear();
        COXLSockPort* port = stack.m_pSockPort;
        std::string text = ToAnsi(target, 255);
        if (port) {
            port->Connect(text.c_str());
            port->Flush();
        }
        CStateMachine::OnEnter(newState, oldState);
        if (!port || !port->IsConnected()) {
            Status(L" Discon");
            return STATE_IDLE;
        }
        if (settings.m_bIsProxy) {
            // A server text with its own port is dialled at that port;
            // otherwise at 443. ("host:port:443" would be no target at all.)
            std::string server = ToAnsi(settings.PickServer(), 255);
            // "host" becomes "host:443", while "host:9000" is used unchanged.
            std::string where = server.find(':') != std::string::npos ? server : server + ":443";
            m_proxyTarget = where;
            // The Host line names the server text as it stands.
            std::string request = "CONNECT " + where + " HTTP/1.0\r\nHost: " + server +
                                  "\r\nContent-Length: 0\r\nProxy-Connection: Keep-Alive\r\nPragma: no-cache\r\n\r\n";
            Send(request);
            // From now on RunQuestion feeds each byte to ReadProxyReply until the head ends,
            // before any script matching.
            m_bProxyReply = true;
        }
        return STATE_NETWORK;
    }
    case STATE_NETWORK:
        Status(L" network");
        m_question = ToAnsi(settings.m_strQuestion, 1024);
        // The answer is rebuilt on each dial, and the previous one is wiped before it is replaced.
        Wipe(m_answer);
        m_answer = ToAnsi(settings.m_strAnswer, 1024);
        DecodeCaretText(m_question);
        DecodeCaretText(m_answer);
        CStateMachine::OnEnter(newState, oldState);
        return STATE_QUESTION;
    case STATE_QUESTION:
        m_received.clear();
        m_nEmptyReads = 0;
        break;
    case STATE_ANSWER:
        // Zero lets RunAnswer send the first piece on its first run.
        m_nAnswerWait = 0;
        break;
    case STATE_LOGIN:
        m_received.clear();
        break;
    case STATE_WAIT_HHI:
        stack.BuildSession(m_pHost->GetSessionSink());
        break;
    case STATE_READY:
        Status(L"Logon Success", L"登入完成");
        m_pHost->OnLogonReady();
        break;
    default:
        break;
    }
    return CStateMachine::OnEnter(newState, oldState);
}

int CLogonSession::OnRun(int state) {
    CProtocolStack& stack = m_pHost->GetProtocolStack();
    switch (state) {
    case STATE_DIALING:
        return stack.IsConnected() ? STATE_NETWORK : state;
    case STATE_QUESTION:
        return RunQuestion();
    case STATE_ANSWER:
        return RunAnswer();
    case STATE_LOGIN:
        return RunLogin();
    case STATE_WAIT_HHI:
        return RunWaitHello();
    case STATE_READY:
        return stack.IsConnected() ? state : STATE_IDLE;
    default:
        return CStateMachine::OnRun(state);
    }
}

int CLogonSession::ReadProxyReply(char c) {
    m_proxyHead += c;
    // Only the last 4096 bytes are kept; -1 is returned until they end in a blank line.
    if (m_proxyHead.size() > 4096) m_proxyHead.erase(0, m_proxyHead.size() - 4096);
    if (m_proxyHead.size() < 4 || m_proxyHead.compare(m_proxyHead.size() - 4, 4, "\r\n\r\n") != 0) return -1;
    m_bProxyReply = false;
    // "HTTP/1.x NNN reason"
    std::string line = m_proxyHead.substr(0, m_proxyHead.find("\r\n"));
    auto sp = line.find(' ');
    // "HTTP/1.0 200 Connection established" gives 200 and returns 1; "HTTP/1.1 407 ..." gives 407,
    // so the line is shown and 0 is returned.
    int code = sp == std::string::npos ? 0 : std::atoi(line.c_str() + sp + 1);
    if (line.rfind("HTTP/", 0) == 0 && code >= 200 && code < 300) return 1;
    std::string shown;
    // At most 60 bytes are shown, and each non-printable one becomes '?'.
    for (unsigned char ch : line.substr(0, 60)) shown += (ch >= 0x20 && ch < 0x7F) ? static_cast<char>(ch) : '?';
    if (ISessionSink* sink = m_pHost->GetSessionSink())
        sink->SetStatusText(CString(ByLanguage(m_pHost->GetLogonSettings().m_nLanguage, L"Proxy: ", L"代理服務器: ",
                                               L"代理服务器: ")) +
                            CString(shown.c_str()));
    return 0;
}

int CLogonSession::RunQuestion() {
    Status(L" Ques");
    CProtocolStack& stack = m_pHost->GetProtocolStack();
    if (!stack.IsConnected()) return STATE_IDLE;
    char c;
    bool any = false;
    while (ReadByte(c)) {
        any = true;
        if (m_bProxyReply) {
            int r = ReadProxyReply(c);
            if (r == 0) {
                stack.m_pSockPort->Close();
                return STATE_IDLE;
            }
            continue;
        }
        Append(c);
        // The question is tested first, so an empty question matches at the first byte appended.
        if (m_received.find(m_question) != std::string::npos) return STATE_ANSWER;
        if (m_received.find(std::string("Subscriber: ") + ENQ) != std::string::npos) {
            // This prompt skips the answer and login states.
            SendPassword();
            return STATE_WAIT_HHI;
        }
    }
    // The count is not reset when bytes arrive, so the 11th tick without any byte since entering
    // Question gives up.
    if (!any && ++m_nEmptyReads > 10) return STATE_IDLE;
    return STATE_QUESTION;
}

int CLogonSession::RunAnswer() {
    Status(L" Ans");
    if (!m_pHost->GetProtocolStack().IsConnected()) return STATE_IDLE;
    if (m_nAnswerWait > 0) {
        --m_nAnswerWait;
        if (m_nAnswerWait > 0) return STATE_ANSWER;
    }
    // Each '#' splits the answer with a pause. For "A#B": "A" is sent and the wait is set to 2;
    // the next run only counts down to 1; the run after that sends "B" and goes to Login. "##"
    // sends nothing and only pauses.
    auto p = m_answer.find('#');
    if (p == std::string::npos) {
        Send(m_answer);
        Wipe(m_answer);
        return STATE_LOGIN;
    }
    if (p > 0) Send(m_answer.substr(0, p));
    m_answer.erase(0, p + 1);
    m_nAnswerWait = 2;
    return STATE_ANSWER;
}

int CLogonSession::RunLogin() {
    Status(L"Logon...", L"登入...");
    CProtocolStack& stack = m_pHost->GetProtocolStack();
    char c;
    while (ReadByte(c)) {
        Append(c);
        // The ENQ is tested before "SELECT:", and "SELECT:" is answered with "KVTP\r". Clearing
        // the buffer keeps that prompt from being answered again.
        if (c == ENQ) {
            SendPassword();
            return STATE_WAIT_HHI;
        }
        if (m_received.find("SELECT:") != std::string::npos) {
            Send("KVTP\r");
            m_received.clear();
        }
    }
    return stack.IsConnected() ? STATE_LOGIN : STATE_IDLE;
}

int CLogonSession::RunWaitHello() {
    CProtocolStack& stack = m_pHost->GetProtocolStack();
    if (stack.m_pSockPort) stack.m_pSockPort->Poll();
    CSession* session = stack.m_pSession;
    // The hello is only peeked: Ready is returned before GetReply, so the record stays with the
    // session.
    while (session && session->PeekReply()) {
        // Only the server's hello completes the logon. Anything else (a
        // refusal after a wrong password) is handled by the session, so it
        // is shown; "access denied" fails this attempt.
        if (session->GetPeekedType() == WT_HHI) return STATE_READY;
        CWireRecord record;
        session->GetReply(record);
        bool denied = record.type == WT_HKK && record.Body<WireHKK>().code == 'A';
        session->Dispatch(record);
        if (denied) {
            if (stack.m_pSockPort) stack.m_pSockPort->Close();
            return STATE_IDLE;
        }
    }
    // When no reply is waiting and the port is still connected, the state keeps waiting; a dropped
    // connection shows the failure.
    if (stack.IsConnected()) return STATE_WAIT_HHI;
    Status(L"Connection Failed", L"連線失敗");
    return STATE_IDLE;
}
