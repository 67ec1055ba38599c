/*
 * Drives CLogonSession through its logon script against a local raw peer, one manually clocked
 * tick at a time. LogonRig pins the program clock, points the first server slot at the peer and
 * fills in the password, question and answer. Start builds the session and puts it in
 * Initialising. After that, each Step advances the clock one second and polls once. Tests
 * interleave peer sends, Step calls and peer reads, so every expectation depends on the order of
 * those calls. The proxy, retry, timeout, buffer-size and caret-decoding cases follow the same
 * pattern.
 */
#include "NetTestSupport.h"

#include "net/LogonSession.h"
#include "net/OXLSockPort.h"
#include "net/Session.h"
#include "platform/Time.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>

namespace {

// Members are destroyed in reverse order only after the destructor body has run, so the explicit
// reset there is what removes the session before the clock is switched back to real time.
struct LogonRig {
    TempHome home;
    RawPeer peer;
    TestLogonHost host;
    std::unique_ptr<CLogonSession> logon;

    LogonRig() {
        // A manual clock makes each Step exactly one second. That keeps tick counts such as the
        // answer pause or the fifty-tick hello wait deterministic.
        ProgramClock::UseManual(ProgramClock::FromUtc(2026, 3, 2, 1, 30, 0));
        // Only the first server slot is set. Later tests retarget the session by rewriting this
        // same slot between ticks.
        host.settings.m_strServer[0] = CString(peer.Address().c_str());
        host.settings.m_strPassword = L"secret99";
        host.settings.m_strQuestion = L"Question?";
        // The '#' splits the answer: the peer receives "abc", then nothing for a tick, then "def".
        host.settings.m_strAnswer = L"abc#def";
    }
    ~LogonRig() {
        logon.reset();
        ProgramClock::UseReal();
    }
    void Start() {
        logon = std::make_unique<CLogonSession>(1, &host);
        // Entering Initialising already dials. The first test finds the state at Question straight
        // after Start, before any Step.
        logon->ChangeState(CLogonSession::STATE_INITIALISING);
    }
    // One wall-clock second: one tick.
    int Step() {
        ProgramClock::Advance(1000);
        // Poll returns the state after the tick, so callers compare the result of Step directly.
        return logon->Poll();
    }
    // Ticks until the state is reached (at most n ticks).
    bool StepUntil(int state, int n = 20) {
        for (int i = 0; i < n; ++i) {
            if (Step() == state) return true;
            // Because the condition is never true, WaitUntil simply waits out its limit. This
            // short real-time pause lets socket bytes arrive between ticks.
            WaitUntil([] { return false; }, [] {}, 5);
        }
        // If no tick returned the state, the final state still decides the result; with n of 0
        // this only checks the current state.
        return logon->GetState() == state;
    }
    // Sends bytes and ticks until the logon has read them.
    void Say(const std::string& bytes) {
        peer.Send(bytes);
        // Say does not poll. It only waits for the bytes to cross loopback, and the next Step is
        // what reads them.
        WaitUntil([] { return false; }, [] {}, 20);
    }
    std::string Hello() {
        // The hello body starts with "HHI" and is wrapped by HandFrame with both numeric arguments
        // 0. The session tests send the same body unframed.
        return HandFrame(0, 0, "HHI" + std::string("HOST    ") + "4200" + " 12" + "5" + std::string(43, 'a') + "  7" +
                                   "000100020003000400050006");
    }
};

}  // namespace

TEST(LogonSession, plays_the_script_with_pauses_greetings_and_the_password) {
    LogonRig rig;
    rig.Start();
    EXPECT_EQ(rig.logon->GetState(), CLogonSession::STATE_QUESTION);
    ASSERT_TRUE(rig.peer.Accept());
    EXPECT_TRUE(rig.host.sink.HasStatus(L"Connection To Host"));

    rig.Say("Welcome\r\nQuestion?");
    // The question is matched in the same tick that reads it, which moves the state to Answer. The
    // answer itself goes out on the following ticks.
    EXPECT_EQ(rig.Step(), CLogonSession::STATE_ANSWER);
    // "abc", a pause of two ticks, then "def".
    rig.Step();
    EXPECT_EQ(rig.peer.Receive(100), "abc");
    rig.Step();
    // Receive returns an empty string when its timeout passes with no bytes; this empty read is
    // the pause between the two answer parts.
    EXPECT_EQ(rig.peer.Receive(50), "");
    EXPECT_EQ(rig.Step(), CLogonSession::STATE_LOGIN);
    EXPECT_EQ(rig.peer.Receive(100), "def");

    rig.Say("SELECT:");
    rig.Step();
    // Each "SELECT:" prompt gets one "KVTP\r" reply, and the session stays in Login, so a second
    // prompt is answered again.
    EXPECT_EQ(rig.peer.Receive(100), "KVTP\r");
    rig.Say("SELECT:");
    rig.Step();
    EXPECT_EQ(rig.peer.Receive(100), "KVTP\r");
    rig.Say("Password\x05");
    // "Password" followed by the 0x05 byte makes the session send the password and move to waiting
    // for the hello.
    EXPECT_EQ(rig.Step(), CLogonSession::STATE_WAIT_HHI);
    EXPECT_EQ(rig.peer.Receive(100), "secret99\r");

    rig.Say(rig.Hello());
    EXPECT_EQ(rig.Step(), CLogonSession::STATE_READY);
    // readyCount counts the host's ready callbacks; a single hello gives exactly one.
    EXPECT_EQ(rig.host.readyCount, 1);
    EXPECT_TRUE(rig.host.sink.HasStatus(L"Logon Success"));
    // The hello waits for the session's first poll.
    rig.host.stack.Poll();
    // Eight frames: the HNI identification plus the seven file queries that the session tests
    // check one by one.
    auto frames = rig.peer.ReceiveFrames(8);
    ASSERT_EQ(frames.size(), 8u);
    EXPECT_EQ(FrameText(frames[0]).substr(0, 3), "HNI");
    // The password never reaches the status line or the socket log.
    for (const auto& s : rig.host.sink.status) EXPECT_LT(s.Find(L"secret99"), 0);
    // The socket log lives in the temporary home, so this read covers only what the port logged
    // during this run.
    EXPECT_EQ(rig.home.Read("oxlsock.log").find("secret99"), std::string::npos);
}

TEST(LogonSession, the_subscriber_prompt_sends_the_password_at_once) {
    LogonRig rig;
    rig.Start();
    ASSERT_TRUE(rig.peer.Accept());
    rig.Say("Subscriber: \x05");
    // A Subscriber prompt skips the Answer and Login stages. The very first tick that reads it
    // moves to Wait HHI.
    EXPECT_EQ(rig.Step(), CLogonSession::STATE_WAIT_HHI);
    EXPECT_EQ(rig.peer.Receive(100), "secret99\r");
}

TEST(LogonSession, a_refused_password_is_a_failure_and_is_retried) {
    LogonRig rig;
    rig.Start();
    ASSERT_TRUE(rig.peer.Accept());
    rig.Say("Subscriber: \x05");
    rig.Step();
    rig.peer.Receive(100);
    // An HKKA status frame that arrives while waiting for the hello is a refusal. Its text appears
    // in the status line after "access denied [".
    rig.Say(HandFrame(0, 0, "HKKAaccess denied"));
    EXPECT_EQ(rig.Step(), CLogonSession::STATE_IDLE);
    EXPECT_TRUE(rig.host.sink.HasStatus(L"access denied [access denied"));
    EXPECT_FALSE(rig.host.sink.HasStatus(L"Logon Success"));
    EXPECT_EQ(rig.host.readyCount, 0);
    EXPECT_EQ(rig.peer.Receive(100), "");  // the socket was closed: end of stream
    // Three ticks later a new attempt dials again.
    ASSERT_TRUE(rig.StepUntil(CLogonSession::STATE_QUESTION, 5));
    EXPECT_TRUE(rig.peer.Accept());
}

TEST(LogonSession, a_close_while_waiting_for_the_hello_fails_the_connection) {
    LogonRig rig;
    rig.Start();
    ASSERT_TRUE(rig.peer.Accept());
    rig.Say("Subscriber: \x05");
    rig.Step();
    rig.peer.Close();
    // Waiting after the peer closes lets end of stream reach the session before the tick that
    // reads it.
    WaitUntil([] { return false; }, [] {}, 30);
    EXPECT_EQ(rig.Step(), CLogonSession::STATE_IDLE);
    EXPECT_TRUE(rig.host.sink.HasStatus(L"Connection Failed"));
}

TEST(LogonSession, no_hello_within_fifty_ticks_dials_again_on_a_closed_socket) {
    LogonRig rig;
    rig.Start();
    ASSERT_TRUE(rig.peer.Accept());
    rig.Say("Subscriber: \x05");
    rig.Step();
    rig.peer.Receive(100);
    // With no frame arriving, the state holds for 49 ticks, so the hello timeout counts ticks
    // rather than bytes.
    for (int i = 0; i < 49; ++i) ASSERT_EQ(rig.Step(), CLogonSession::STATE_WAIT_HHI);
    // The 50th tick goes back to Dialing, which closes the old socket first.
    EXPECT_EQ(rig.Step(), CLogonSession::STATE_QUESTION);
    EXPECT_EQ(rig.peer.Receive(200), "");  // old connection: end of stream
    EXPECT_TRUE(rig.peer.Accept());
    rig.Say("Subscriber: \x05");
    EXPECT_EQ(rig.Step(), CLogonSession::STATE_WAIT_HHI);
    EXPECT_EQ(rig.peer.Receive(100), "secret99\r");  // no stale bytes in the rings
}

TEST(LogonSession, eleven_empty_reads_give_up_and_an_unreachable_host_retries) {
    LogonRig rig;
    rig.Start();
    ASSERT_TRUE(rig.peer.Accept());
    // No prompt is sent, so each tick is an empty read. Ten ticks stay in Question and the
    // eleventh gives up to Idle.
    for (int i = 0; i < 10; ++i) ASSERT_EQ(rig.Step(), CLogonSession::STATE_QUESTION);
    EXPECT_EQ(rig.Step(), CLogonSession::STATE_IDLE);

    // A refused server counts as dialled: Question finds the connection
    // closed and the attempt ends in Idle, to be tried again.
    RefusingPort refusing;
    rig.host.settings.m_strServer[0] = CString(refusing.Address().c_str());
    rig.host.sink.status.clear();
    // Four ticks cover the wait in Idle before the next dial, which goes to the refusing port.
    ASSERT_TRUE(rig.StepUntil(CLogonSession::STATE_QUESTION, 4));
    // A refused connection shows " network" and not " Discon". The unresolvable name below shows
    // the reverse.
    EXPECT_TRUE(rig.host.sink.HasStatus(L" network"));
    EXPECT_FALSE(rig.host.sink.HasStatus(L" Discon"));
    EXPECT_TRUE(rig.StepUntil(CLogonSession::STATE_IDLE, 5));
    // The socket log records the receive error for the refused connection.
    EXPECT_NE(rig.home.Read("oxlsock.log").find("LoadData -- recv() = 10061"), std::string::npos);

    // A name that does not resolve fails the dial at once.
    rig.host.settings.m_strServer[0] = L"no-such-host.invalid:4200";
    rig.host.sink.status.clear();
    // The result of StepUntil is not checked here. What matters is that the session sits in Idle
    // after up to four ticks.
    rig.StepUntil(CLogonSession::STATE_INITIALISING, 4);
    EXPECT_EQ(rig.logon->GetState(), CLogonSession::STATE_IDLE);
    EXPECT_TRUE(rig.host.sink.HasStatus(L" Discon"));
    EXPECT_FALSE(rig.host.sink.HasStatus(L" network"));
}

TEST(LogonSession, a_silly_buffer_size_still_makes_a_working_port) {
    // Each size gets a fresh rig. The send space must come out positive and at most 1000000
    // whatever the settings say.
    for (int size : {0, -5, 5000}) {
        LogonRig rig;
        rig.host.settings.m_nBufferSize = size;
        rig.Start();
        EXPECT_EQ(rig.logon->GetState(), CLogonSession::STATE_QUESTION) << size;
        ASSERT_TRUE(rig.peer.Accept());
        EXPECT_GT(rig.host.stack.m_pSockPort->GetSendSpace(), 0);
        EXPECT_LE(rig.host.stack.m_pSockPort->GetSendSpace(), 1000000);
    }
}

TEST(LogonSession, a_flood_before_the_prompt_stays_in_bounds) {
    LogonRig rig;
    rig.Start();
    ASSERT_TRUE(rig.peer.Accept());
    // 20000 bytes of noise come ahead of the prompt. The prompt must still be found while the kept
    // text stays below kReceivedSize.
    rig.Say(std::string(20000, 'z') + "Question?");
    // The longer wait lets all 20000 bytes cross loopback before the tick reads them.
    WaitUntil([] { return false; }, [] {}, 50);
    EXPECT_EQ(rig.Step(), CLogonSession::STATE_ANSWER);
    EXPECT_LT(rig.logon->GetReceivedText().size(), CLogonSession::kReceivedSize);
}

TEST(LogonSession, dials_the_proxy_and_asks_it_to_connect) {
    LogonRig rig;
    rig.host.settings.m_bIsProxy = TRUE;
    rig.host.settings.m_strProxy = CString(rig.peer.Address().c_str());
    rig.host.settings.m_strServer[0] = L"quotes.example";
    rig.Start();
    ASSERT_TRUE(rig.peer.Accept());
    // With a proxy set, the first bytes on the socket are an HTTP CONNECT for the server. A server
    // given without a port is asked for at 443.
    EXPECT_EQ(rig.peer.Receive(200),
              "CONNECT quotes.example:443 HTTP/1.0\r\nHost: quotes.example\r\nContent-Length: 0\r\n"
              "Proxy-Connection: Keep-Alive\r\nPragma: no-cache\r\n\r\n");
    // The reply head is not script text; the prompt may follow in the same read.
    rig.Say("HTTP/1.0 200 Connection established\r\nProxy-agent: x\r\n\r\nQuestion?");
    EXPECT_EQ(rig.Step(), CLogonSession::STATE_ANSWER);
}

TEST(LogonSession, a_refusing_proxy_is_reported_and_retried) {
    LogonRig rig;
    rig.host.settings.m_bIsProxy = TRUE;
    rig.host.settings.m_strProxy = CString(rig.peer.Address().c_str());
    rig.host.settings.m_strServer[0] = L"quotes.example:4200";
    rig.Start();
    ASSERT_TRUE(rig.peer.Accept());
    // A server with its own port is asked for at that port; the Host line
    // carries the server text as it stands.
    const std::string head = "CONNECT quotes.example:4200 HTTP/1.0\r\nHost: quotes.example:4200\r\n";
    // Only the head is compared; the rest of the request matches the previous test.
    EXPECT_EQ(rig.peer.Receive(200).substr(0, head.size()), head);
    rig.Say("HTTP/1.0 407 Proxy Authentication Required\r\n\r\n");
    // A status other than 200 ends the attempt in Idle, and the proxy's status line is shown after
    // "Proxy: ".
    EXPECT_EQ(rig.Step(), CLogonSession::STATE_IDLE);
    EXPECT_TRUE(rig.host.sink.HasStatus(L"Proxy: HTTP/1.0 407 Proxy Authentication Required"));
}

TEST(LogonSession, a_proxy_refusal_is_reported_in_the_users_language) {
    struct Case {
        int language;
        const wchar_t* shown;
    };
    // Languages 0 and 2 give the traditional and simplified Chinese spellings of the prefix. The
    // proxy's status line follows unchanged.
    const Case cases[] = {{0, L"代理服務器: HTTP/1.0 403 Forbidden"}, {2, L"代理服务器: HTTP/1.0 403 Forbidden"}};
    for (const Case& c : cases) {
        LogonRig rig;
        rig.host.settings.m_nLanguage = c.language;
        rig.host.settings.m_bIsProxy = TRUE;
        rig.host.settings.m_strProxy = CString(rig.peer.Address().c_str());
        rig.host.settings.m_strServer[0] = L"quotes.example";
        rig.Start();
        ASSERT_TRUE(rig.peer.Accept());
        rig.peer.Receive(200);
        rig.Say("HTTP/1.0 403 Forbidden\r\n\r\n");
        EXPECT_EQ(rig.Step(), CLogonSession::STATE_IDLE);
        EXPECT_TRUE(rig.host.sink.HasStatus(c.shown)) << c.language;
    }
}

TEST(LogonSession, a_proxy_without_a_port_is_dialled_at_8080) {
    // The test listens on loopback 8080 itself so that the dial can connect. If the port is busy,
    // the test is skipped rather than failed.
    int l = ::socket(AF_INET, SOCK_STREAM, 0);
    // SO_REUSEADDR lets the bind succeed even when an earlier run left the port in TIME_WAIT.
    int yes = 1;
    ::setsockopt(l, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(8080);
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(l, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0 || ::listen(l, 1) != 0) {
        ::close(l);
        GTEST_SKIP() << "port 8080 is taken on this machine";
    }
    LogonRig rig;
    rig.host.settings.m_bIsProxy = TRUE;
    // The proxy is given without a port.
    rig.host.settings.m_strProxy = L"127.0.0.1";
    rig.Start();
    EXPECT_EQ(rig.logon->GetState(), CLogonSession::STATE_QUESTION);
    // The stack's port reports which port was actually dialled.
    EXPECT_EQ(rig.host.stack.m_pSockPort->GetPortNumber(), 8080);
    ::close(l);
}

// The decoded script goes out byte for byte, a NUL from "^@" included, and
// the question is matched with its decoded bytes.
TEST(LogonSession, sends_the_decoded_answer_byte_for_byte) {
    LogonRig rig;
    rig.host.settings.m_strQuestion = L"Q^?";
    rig.host.settings.m_strAnswer = L"A^@B^M";
    rig.Start();
    ASSERT_TRUE(rig.peer.Accept());
    // Plain "Q?" does not match, because the question is compared after caret decoding.
    rig.Say("Q?");
    EXPECT_EQ(rig.Step(), CLogonSession::STATE_QUESTION);  // "^?" is 0x3F - 64: 0xFF
    rig.Say("Q\xff");
    EXPECT_EQ(rig.Step(), CLogonSession::STATE_ANSWER);
    // The answer has no '#' pause, so all of it goes out in one tick and the state moves to Login.
    EXPECT_EQ(rig.Step(), CLogonSession::STATE_LOGIN);
    // The explicit length keeps the NUL inside the expected string.
    EXPECT_EQ(rig.peer.Receive(100), std::string("A\0B\r", 4));
}

TEST(LogonSession, decodes_caret_texts) {
    struct Case {
        std::string in, out;
    } cases[] = {{"IZNG^K", "IZNG\x0b"},
                 {"a^Mb", "a\rb"},
                 {"a^mb", "a\rb"},
                 {"^", "^"},
                 {"x^", "x^"},
                 {"^@X", std::string("\0X", 2)},
                 {"^1", "\xf1"},        // '1' (0x31) - 64, in 8 bits
                 {"^ ", "\xe0"},
                 {"^^M", "\x1eM"},      // the second '^' is the first one's character
                 {"^[^?", "\x1b\xff"},
                 {"^\xa4", "\x64"}};
    // DecodeCaretText rewrites the string in place. '^' plus a byte gives that byte minus 64 in
    // eight bits, so "^M" becomes 0x4D - 64 = 0x0D. Lowercase letters decode like their uppercase
    // forms, a lone trailing '^' is kept, and "^^" consumes both carets.
    for (const auto& c : cases) {
        std::string s = c.in;
        CLogonSession::DecodeCaretText(s);
        EXPECT_EQ(s, c.out) << c.in;
    }
}
