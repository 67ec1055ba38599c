// The client against the stand-in quote server over loopback: the server
// runs in this process and is pumped between the client's ticks.
#include "NetTestSupport.h"

#include "net/LogonSession.h"
#include "net/NetFiles.h"
#include "net/OXLSockPort.h"
#include "net/Session.h"
#include "net/WireCodec.h"
#include "platform/Time.h"
#include "server/QuoteServer.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <memory>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Reads in binary so bytes compare exactly. A file that cannot be opened yields an empty string.
std::string ReadAll(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

// One in-process quote server and one logon session against it. A test may change options or the
// host settings before Start, which builds the server from them.
struct StandInRig {
    TempHome home;
    CServerOptions options;
    std::unique_ptr<CQuoteServer> server;
    TestLogonHost host;
    std::unique_ptr<CLogonSession> logon;

    StandInRig() {
        // The manual client clock starts at the same instant as the server's clockStart, so both
        // sides agree from the first message.
        ProgramClock::UseManual(ProgramClock::FromUtc(2026, 3, 2, 1, 30, 0));
        // Port 0 lets the server take a free port, which is read back with Port().
        options.port = 0;
        options.dataDir = KVPDA_NET_SERVER_DATA;
        options.clockStart = "20260302013000";
        options.timeIntervalMs = 0;
        options.updateIntervalMs = 0;
        options.newsIntervalMs = 0;
        // Every served file carries this modification time, which the first test checks on each
        // downloaded file.
        options.fileTime = 1700000000;
        options.blockSize = 97;  // many blocks: the counter wraps
        // The wrong-password test overrides this before Start.
        host.settings.m_strPassword = L"12345678";
    }
    ~StandInRig() {
        // The logon holds a pointer to host, so it is dropped before the host's stack is torn
        // down.
        logon.reset();
        host.stack.Teardown();
        ProgramClock::UseReal();
    }
    void Start() {
        std::string error;
        server = std::make_unique<CQuoteServer>(options);
        ASSERT_TRUE(server->Start(error)) << error;
        // Only filled when empty, so a test may set its own server address before Start.
        if (host.settings.m_strServer[0].IsEmpty())
            host.settings.m_strServer[0] = CString(("127.0.0.1:" + std::to_string(server->Port())).c_str());
        logon = std::make_unique<CLogonSession>(1, &host);
        logon->ChangeState(CLogonSession::STATE_INITIALISING);
    }
    // One client tick (a second of its clock while logging on) with the
    // server pumped around it.
    void Pump() {
        // The server runs three times before each client step, so replies to the previous step can
        // be ready.
        for (int i = 0; i < 3; ++i) server->RunOnce(3);
        if (logon) {
            // Moving the manual clock a second lets the logon's timers progress without real
            // waiting.
            ProgramClock::Advance(1000);
            // At STATE_READY the logon is destroyed, and from then on the host's stack is polled
            // directly. LoggedOn relies on logon being null.
            if (logon->Poll() == CLogonSession::STATE_READY) logon.reset();
        } else {
            host.stack.Poll();
        }
    }
    bool PumpUntil(const std::function<bool()>& done, int ms = 8000) {
        return WaitUntil(done, [&] { Pump(); }, ms);
    }
    // Requires all three: no logon object, at least one ready, and a "logon" entry in the sink.
    bool LoggedOn() { return !logon && host.readyCount > 0 && !host.sink.Of("logon").empty(); }
    std::vector<std::string> ClientTexts() {
        std::vector<std::string> out;
        // Drops the first two space-separated fields, so "3 X RFVabc" becomes "RFVabc". A line
        // with fewer than two spaces is kept whole.
        for (const auto& line : server->Received()) {
            // "<client#> <tag> <text>"
            auto a = line.find(' ');
            auto b = a == std::string::npos ? a : line.find(' ', a + 1);
            out.push_back(b == std::string::npos ? line : line.substr(b + 1));
        }
        return out;
    }
};

}  // namespace

TEST(StandIn, logs_on_end_to_end_and_fetches_the_reference_files) {
    StandInRig rig;
    rig.Start();
    ASSERT_TRUE(rig.PumpUntil([&] { return rig.LoggedOn(); }));
    EXPECT_TRUE(rig.host.sink.HasStatus(L"Logon Success"));
    // Identification, then the seven queries in order.
    ASSERT_TRUE(rig.PumpUntil([&] { return rig.ClientTexts().size() >= 8; }));
    auto texts = rig.ClientTexts();
    EXPECT_EQ(texts[0], "HNI        000005" "0000000" "KVPDA-P " "090507v3.1  " "E" "Linux");
    const char* files[] = {"Broker_C.Txt", "Broker_E.Txt", "TimeTable.conf", "newsgroupname.txt",
                           "kvsymbols.menu", "MonitorDBItem.cfg", "kvppc\\Main.rk"};
    // The offset of one skips the identification line at index 0.
    for (int i = 0; i < 7; ++i) EXPECT_EQ(texts[static_cast<std::size_t>(i) + 1], std::string("RFV") + files[i]);

    // Every file arrives whole, stamped with the server's file time; the
    // product list and the other rank menus come unasked.
    const char* local[] = {"Broker_C.Txt",      "Broker_E.Txt", "TimeTable.conf", "newsgroupname.txt",
                           "kvsymbols.menu",    "MonitorDBItem.cfg", "Main.rk",   "LME.conf",
                           "MainSGX.rk",        "MainMy.rk",         "MainWt.rk"};
    // Files must also have no transfer in progress, so a file that exists but is still arriving
    // does not count.
    auto allThere = [&] {
        for (const char* f : local)
            if (!NetFiles::Exists(rig.home.File(f))) return false;
        return rig.host.stack.m_pSession->GetFilesInTransfer().empty();
    };
    // On timeout the test reports each file's presence, the status texts (narrowed to ASCII with
    // '?' for anything else), the connection state and everything sent. It then returns without
    // comparing contents.
    if (!rig.PumpUntil(allThere, 15000)) {
        for (const char* f : local) ADD_FAILURE() << f << (NetFiles::Exists(rig.home.File(f)) ? " there" : " missing");
        for (const auto& st : rig.host.sink.status) {
            std::string narrow;
            for (int i = 0; i < st.GetLength(); ++i) narrow += st[i] < 0x80 ? static_cast<char>(st[i]) : '?';
            ADD_FAILURE() << "status: " << narrow;
        }
        ADD_FAILURE() << "connected: " << rig.host.stack.IsConnected();
        for (const auto& t : rig.ClientTexts()) ADD_FAILURE() << "sent: " << t;
        return;
    }
    for (const char* f : local) {
        // Names starting with "Main" are served from the kvppc subfolder, matching the
        // "kvppc\\Main.rk" query, but stored flat in the home folder.
        std::string source = std::string(KVPDA_NET_SERVER_DATA) + "/" + (std::string(f).rfind("Main", 0) == 0 ? "kvppc/" : "") + f;
        EXPECT_EQ(ReadAll(rig.home.File(f)), ReadAll(source)) << f;
        EXPECT_EQ(NetFiles::ModifiedTime(rig.home.File(f)), 1700000000) << f;
        // No copy with "~" appended may be left beside the finished file.
        EXPECT_FALSE(NetFiles::Exists(rig.home.File(std::string(f) + "~"))) << f;
    }
    EXPECT_FALSE(rig.host.sink.Of("file").empty());

    // The next logon finds them current: nothing is downloaded again.
    std::size_t before = rig.ClientTexts().size();
    // A second logon on the same host and stack; readyCount reaching 2 marks its completion.
    rig.logon = std::make_unique<CLogonSession>(1, &rig.host);
    rig.logon->ChangeState(CLogonSession::STATE_INITIALISING);
    ASSERT_TRUE(rig.PumpUntil([&] { return rig.host.readyCount == 2 && !rig.logon; }));
    ASSERT_TRUE(rig.PumpUntil([&] { return rig.ClientTexts().size() >= before + 8; }));
    // Thirty more ticks give any late request time to appear before the texts are checked.
    for (int i = 0; i < 30; ++i) rig.Pump();
    for (std::size_t i = before; i < rig.ClientTexts().size(); ++i)
        EXPECT_NE(rig.ClientTexts()[i].substr(0, 3), "RDL") << rig.ClientTexts()[i];
}

TEST(StandIn, a_skipped_block_counter_is_resumed_and_the_file_is_still_whole) {
    StandInRig rig;
    // The block-counter fault is injected, and the client must still finish with a byte-identical
    // file.
    rig.options.faults.push_back({"block-counter", 1});
    rig.Start();
    ASSERT_TRUE(rig.PumpUntil([&] { return rig.LoggedOn(); }));
    ASSERT_TRUE(rig.PumpUntil([&] {
        return NetFiles::Exists(rig.home.File("Broker_C.Txt")) && NetFiles::Exists(rig.home.File("Main.rk")) &&
               rig.host.stack.m_pSession->GetFilesInTransfer().empty();
    }, 15000));
    bool cancelled = false;
    // rfind with position 0 is a prefix test; any one RCD line is enough.
    for (const auto& t : rig.ClientTexts()) cancelled |= t.rfind("RCD", 0) == 0;
    EXPECT_TRUE(cancelled);
    EXPECT_EQ(ReadAll(rig.home.File("Broker_C.Txt")), ReadAll(std::string(KVPDA_NET_SERVER_DATA) + "/Broker_C.Txt"));
}

// A server that announces every file at 4 GiB: each is refused with a
// status text, nothing is asked for or written, and the session goes on.
TEST(StandIn, files_announced_at_4_gib_are_refused_and_nothing_is_written) {
    StandInRig rig;
    rig.options.faults.push_back({"huge-size", 0});
    rig.Start();
    ASSERT_TRUE(rig.PumpUntil([&] { return rig.LoggedOn(); }));
    ASSERT_TRUE(rig.PumpUntil([&] {
        return rig.host.sink.HasStatus(L"Download too large, refused: MonitorDBItem.cfg") &&
               rig.host.sink.HasStatus(L"Download too large, refused: LME.conf");
    }));
    // Extra ticks give a refused file time to be requested or written, should either happen.
    for (int i = 0; i < 20; ++i) rig.Pump();
    for (const char* f : {"Broker_C.Txt", "Broker_E.Txt", "TimeTable.conf", "newsgroupname.txt", "kvsymbols.menu",
                          "MonitorDBItem.cfg", "Main.rk", "LME.conf", "MainSGX.rk"}) {
        EXPECT_TRUE(rig.host.sink.HasStatus((L"Download too large, refused: " + CString(f)).GetString())) << f;
        EXPECT_FALSE(NetFiles::Exists(rig.home.File(f))) << f;
        EXPECT_FALSE(NetFiles::Exists(rig.home.File(std::string(f) + "~"))) << f;
    }
    for (const auto& t : rig.ClientTexts()) EXPECT_NE(t.substr(0, 3), "RDL") << t;
    // Refusing the files must not end the session.
    EXPECT_TRUE(rig.host.stack.IsConnected());
}

TEST(StandIn, a_wrong_password_is_reported_and_never_succeeds) {
    StandInRig rig;
    rig.host.settings.m_strPassword = L"wrong";
    rig.Start();
    ASSERT_TRUE(rig.PumpUntil([&] { return rig.host.sink.HasStatus(L"access denied"); }));
    for (int i = 0; i < 5; ++i) rig.Pump();
    EXPECT_FALSE(rig.host.sink.HasStatus(L"Logon Success"));
    EXPECT_EQ(rig.host.readyCount, 0);
    // The logon still exists, so it never reached STATE_READY.
    ASSERT_TRUE(rig.logon);
    // It keeps trying: a new attempt dials again.
    auto attempts = [&] {
        int n = 0;
        // Each "Connection To Host" status marks a dial, so two mean a second attempt.
        for (const auto& st : rig.host.sink.status) n += st == CString(L"Connection To Host");
        return n;
    };
    ASSERT_TRUE(rig.PumpUntil([&] { return attempts() >= 2; }));
    EXPECT_EQ(rig.host.readyCount, 0);
}

TEST(StandIn, a_lost_connection_is_noticed_by_a_closed_socket_and_by_the_watch) {
    {
        StandInRig rig;
        // The server closes the line after a second, which the client must see through its socket.
        rig.options.dropAfterSeconds = 1;
        rig.Start();
        ASSERT_TRUE(rig.PumpUntil([&] { return rig.LoggedOn(); }));
        ASSERT_TRUE(rig.PumpUntil([&] { return !rig.host.stack.IsConnected(); }, 5000));
    }
    {
        StandInRig rig;
        // With noTime the server sends no time message, so only the watch can notice the silence.
        rig.options.noTime = true;
        rig.Start();
        ASSERT_TRUE(rig.PumpUntil([&] { return rig.LoggedOn(); }));
        CSession& session = *rig.host.stack.m_pSession;
        EXPECT_FALSE(session.IsWatchExpired());
        // Only the monotonic clock moves, to 1 ms past kWatchMs, and no poll follows. The watch
        // reports expiry while the socket is still up.
        ProgramClock::AdvanceMonotonic(CSession::kWatchMs + 1);
        EXPECT_TRUE(session.IsWatchExpired());
        EXPECT_TRUE(rig.host.stack.IsConnected());
    }
}

TEST(StandIn, the_time_message_sets_the_program_clock) {
    StandInRig rig;
    rig.Start();
    ASSERT_TRUE(rig.PumpUntil([&] { return rig.LoggedOn(); }));
    rig.server->SendTimeNow();
    ASSERT_TRUE(rig.PumpUntil([&] { return !rig.host.sink.Of("time").empty(); }));
    // The server's clock started at 2026-03-02 01:30:00 UTC and has run a few seconds.
    std::int64_t diff = ProgramClock::NowUtcMs() / 1000 - rig.server->Now();
    // A gap of up to 2 seconds covers the ticks that ran between the server stamping the message
    // and the client applying it.
    EXPECT_LE(diff < 0 ? -diff : diff, 2);
}

namespace {

// tinyproxy with its own configuration on a free loopback port, allowing
// CONNECT to the stand-in's port only.
class TinyProxy {
public:
    // Writes a configuration that admits loopback clients and allows CONNECT only to serverPort.
    // It then starts tinyproxy with -d so it stays in the foreground, and the child's pid is the
    // proxy itself. If exec fails the child exits with 127.
    TinyProxy(const std::string& folder, int serverPort) {
        m_port = FreePort();
        std::string conf = folder + "/tinyproxy.conf";
        std::ofstream f(conf);
        f << "Port " << m_port << "\nListen 127.0.0.1\nTimeout 30\nAllow 127.0.0.1\nConnectPort " << serverPort
          << "\nLogLevel Critical\nMaxClients 4\n";
        f.close();
        m_pid = ::fork();
        if (m_pid == 0) {
            ::execlp("tinyproxy", "tinyproxy", "-d", "-c", conf.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
    }
    // SIGTERM, then waitpid to reap the child so no zombie remains.
    ~TinyProxy() {
        if (m_pid > 0) {
            ::kill(m_pid, SIGTERM);
            ::waitpid(m_pid, nullptr, 0);
        }
    }
    int Port() const { return m_port; }
    // WNOHANG returns 0 only while the child is still alive. An exited child is reaped here, so it
    // reads as not running.
    bool Running() const { return m_pid > 0 && ::waitpid(m_pid, nullptr, WNOHANG) == 0; }

private:
    pid_t m_pid = -1;
    int m_port = 0;
};

// Asks the shell whether tinyproxy is on the PATH; any non-zero status means absent.
bool HaveTinyProxy() { return ::system("command -v tinyproxy >/dev/null 2>&1") == 0; }

}  // namespace

TEST(StandIn, logs_on_through_a_real_http_connect_proxy) {
    if (!HaveTinyProxy()) GTEST_SKIP() << "tinyproxy is not installed";
    StandInRig rig;
    std::string error;
    rig.server = std::make_unique<CQuoteServer>(rig.options);
    ASSERT_TRUE(rig.server->Start(error)) << error;
    // The proxy is given the server's port as the one CONNECT target it accepts.
    TinyProxy proxy(rig.home.Path(), rig.server->Port());
    // Wait for the proxy to listen.
    ASSERT_TRUE(WaitUntil([&] {
        COXLSockPort probe(64);
        return probe.Connect(("127.0.0.1:" + std::to_string(proxy.Port())).c_str()) != 0;
    }, [] {}, 5000));
    ASSERT_TRUE(proxy.Running());
    rig.host.settings.m_bIsProxy = TRUE;
    rig.host.settings.m_strProxy = CString(("127.0.0.1:" + std::to_string(proxy.Port())).c_str());
    rig.host.settings.m_strServer[0] = CString(("127.0.0.1:" + std::to_string(rig.server->Port())).c_str());
    rig.logon = std::make_unique<CLogonSession>(1, &rig.host);
    rig.logon->ChangeState(CLogonSession::STATE_INITIALISING);
    ASSERT_TRUE(rig.PumpUntil([&] { return rig.LoggedOn(); }, 10000));
    // The socket is dialled to the proxy, not to the server.
    EXPECT_EQ(rig.host.stack.m_pSockPort->GetPortNumber(), proxy.Port());
    ASSERT_TRUE(rig.PumpUntil([&] { return NetFiles::Exists(rig.home.File("Broker_C.Txt")); }, 10000));

    // A proxy that may not connect there answers with an error: reported, retried.
    TestLogonHost other;
    other.settings.m_strPassword = L"12345678";
    other.settings.m_bIsProxy = TRUE;
    other.settings.m_strProxy = rig.host.settings.m_strProxy;
    RefusingPort refusing;
    // This refused port is not the proxy's ConnectPort, so the proxy answers the CONNECT with an
    // HTTP error line.
    other.settings.m_strServer[0] = CString(refusing.Address().c_str());
    CLogonSession refused(1, &other);
    refused.ChangeState(CLogonSession::STATE_INITIALISING);
    ASSERT_TRUE(WaitUntil([&] { return other.sink.HasStatus(L"Proxy: HTTP/1.0 "); },
                          [&] {
                              // Pumped by hand, because the rig's Pump drives only rig.logon, not
                              // this second session.
                              rig.server->RunOnce(2);
                              ProgramClock::Advance(1000);
                              refused.Poll();
                          }, 8000));
    EXPECT_EQ(other.readyCount, 0);
}

namespace {

// The kvpda-server program in a process of its own: "--port 0" prints the
// port it listens on as "LISTENING <port>".
class ServerProcess {
public:
    // Runs the program with its stdout on a pipe and reads only up to the first newline, one byte
    // at a time, so nothing past that line is consumed. If the pipe, fork or exec fails, or the
    // line does not match, the port stays 0.
    explicit ServerProcess(const std::vector<std::string>& args) {
        int out[2];
        if (::pipe(out) != 0) return;
        m_pid = ::fork();
        if (m_pid == 0) {
            ::dup2(out[1], 1);
            ::close(out[0]);
            std::vector<char*> argv;
            std::string program = KVPDA_NET_SERVER_PROGRAM;
            argv.push_back(program.data());
            // execv needs non-const char pointers, so the const arguments are copied into strings
            // it may point into.
            std::vector<std::string> copy = args;
            for (auto& a : copy) argv.push_back(a.data());
            argv.push_back(nullptr);
            ::execv(program.c_str(), argv.data());
            ::_exit(127);
        }
        ::close(out[1]);
        std::string line;
        char c;
        while (line.find('\n') == std::string::npos && ::read(out[0], &c, 1) == 1) line += c;
        ::close(out[0]);
        // "LISTENING " is 10 characters, so the number starts at offset 10.
        if (line.rfind("LISTENING ", 0) == 0) m_port = std::atoi(line.c_str() + 10);
    }
    ~ServerProcess() {
        if (m_pid > 0) {
            ::kill(m_pid, SIGTERM);
            ::waitpid(m_pid, nullptr, 0);
        }
    }
    int Port() const { return m_port; }

private:
    pid_t m_pid = -1;
    int m_port = 0;
};

}  // namespace

TEST(StandIn, logs_on_to_the_server_program_and_notices_when_it_drops_the_line) {
    TempHome home;
    ProgramClock::UseManual(ProgramClock::FromUtc(2026, 3, 2, 1, 30, 0));
    // The server is told to drop the line after two seconds and to send a time message every 200
    // ms.
    ServerProcess server({"--port", "0", "--data", KVPDA_NET_SERVER_DATA, "--drop-after-seconds", "2",
                          "--time-interval-ms", "200"});
    ASSERT_GT(server.Port(), 0);
    TestLogonHost host;
    host.settings.m_strPassword = L"12345678";
    host.settings.m_strServer[0] = CString(("127.0.0.1:" + std::to_string(server.Port())).c_str());
    auto logon = std::make_unique<CLogonSession>(1, &host);
    logon->ChangeState(CLogonSession::STATE_INITIALISING);
    auto step = [&] {
        if (logon) {
            ProgramClock::Advance(1000);
            if (logon->Poll() == CLogonSession::STATE_READY) logon.reset();
        } else {
            host.stack.Poll();
        }
        // A condition that is never true with a 10 ms limit serves as a short real pause, giving
        // the separate server process time to run.
        WaitUntil([] { return false; }, [] {}, 10);
    };
    ASSERT_TRUE(WaitUntil([&] { return !logon && !host.sink.Of("logon").empty(); }, step, 10000));
    ASSERT_TRUE(WaitUntil([&] { return !host.sink.Of("time").empty(); }, step, 5000));
    // The drop after two seconds must be noticed as a lost connection.
    ASSERT_TRUE(WaitUntil([&] { return !host.stack.IsConnected(); }, step, 8000));
    // The stack is torn down before the real clock is restored.
    host.stack.Teardown();
    ProgramClock::UseReal();
}
