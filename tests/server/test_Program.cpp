// The kvpda-server program: its first line names the port, its data set is
// found without --data, and it speaks the login script.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

using namespace std::string_literals;

namespace {
// A child program with a pipe from its output and one to its input; the destructor sends SIGTERM
// and reaps it if pid is still set, then closes both ends.
struct Program {
    pid_t pid = -1;
    int out = -1;
    int in = -1;
    ~Program()
    {
        if (pid > 0) {
            kill(pid, SIGTERM);
            int st = 0;
            waitpid(pid, &st, 0);
        }
        if (out >= 0) close(out);
        if (in >= 0) close(in);
    }
};

std::string ProgramPath()
{
#ifdef KVPDA_SERVER_PROGRAM
    // A path fixed at build time wins; otherwise KVPDA_BINARY_DIR, or the current directory when
    // that is unset.
    return KVPDA_SERVER_PROGRAM;
#else
    const char* bin = std::getenv("KVPDA_BINARY_DIR");
    return std::string(bin ? bin : ".") + "/server/kvpda-server";
#endif
}

bool Start(Program& p, std::vector<std::string> args)
{
    // Two pipes: fds carries the child's output to the test and ins carries the test's commands to
    // the child.
    int fds[2], ins[2];
    if (pipe(fds) != 0 || pipe(ins) != 0) return false;
    p.pid = fork();
    if (p.pid == 0) {
        // The child's output and input are redirected before exec, and 127 marks an exec that
        // failed.
        dup2(fds[1], 1);
        dup2(ins[0], 0);
        close(fds[0]);
        close(ins[1]);
        std::vector<char*> argv;
        std::string path = ProgramPath();
        argv.push_back(path.data());
        // args is taken by value so that data() gives writable pointers for argv.
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(path.c_str(), argv.data());
        _exit(127);
    }
    // The parent closes the ends it does not use, so a read on out sees end-of-file once the child
    // is gone.
    close(fds[1]);
    close(ins[0]);
    p.out = fds[0];
    p.in = ins[1];
    return p.pid > 0;
}

// Reads in polls of 50 ms until the marker appears, the deadline passes or the pipe ends, and
// returns all it read, which may lack the marker.
std::string ReadUntil(int fd, const std::string& marker, int ms = 5000)
{
    std::string got;
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (got.find(marker) == std::string::npos && std::chrono::steady_clock::now() < until) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 50) <= 0) continue;
        char buf[4096];
        ssize_t n = read(fd, buf, sizeof buf);
        if (n <= 0) break;
        got.append(buf, static_cast<std::size_t>(n));
    }
    return got;
}

int ConnectTo(int port)
{
    // Connects over loopback; -1 if the connection fails.
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) { close(fd); return -1; }
    return fd;
}
}

TEST(ServerProgram, port_zero_prints_the_port_and_logon_reaches_the_hello_with_the_default_data)
{
    Program p;
    // Port 0 lets the program pick a free port and report it as "LISTENING <port>" on its first
    // output line.
    ASSERT_TRUE(Start(p, {"--port", "0", "--password", "4711"}));
    std::string line = ReadUntil(p.out, "\n");
    ASSERT_EQ(line.rfind("LISTENING ", 0), 0u) << line;
    // substr(10) skips "LISTENING ".
    int port = std::stoi(line.substr(10));
    ASSERT_GT(port, 0);
    int fd = ConnectTo(port);
    ASSERT_GE(fd, 0);
    EXPECT_NE(ReadUntil(fd, "SELECT").find("SELECT"), std::string::npos);
    // Each step of the login script waits for the server's prompt before the next send.
    send(fd, "IZNG\x0B", 5, MSG_NOSIGNAL);
    EXPECT_NE(ReadUntil(fd, "SELECT:").find("SELECT:"), std::string::npos);
    send(fd, "KVTP\r", 5, MSG_NOSIGNAL);
    EXPECT_NE(ReadUntil(fd, "\x05").find("Subscriber: \x05"), std::string::npos);
    send(fd, "4711\r", 5, MSG_NOSIGNAL);
    EXPECT_NE(ReadUntil(fd, "HHI").find("HHI"), std::string::npos);
    // Sequence 0, tag 0, "RFVkvsymbols.menu": the data set is found by default.
    std::string text = "RFVkvsymbols.menu";
    std::string f = "\x01" "0000  "s + text;
    // After the text, two hex digits make the byte sum a multiple of 256; a sum of 0x1234 leaves
    // 0x34 and gives "cc", and the outer % 256 prints "00" instead of "100" when the sum already
    // divides.
    unsigned sum = 0;
    for (unsigned char ch : f) sum += ch;
    char tail[8];
    snprintf(tail, sizeof tail, "%02x\x04\r", (256 - sum % 256) % 256);
    f += tail;
    send(fd, f.data(), f.size(), MSG_NOSIGNAL);
    EXPECT_NE(ReadUntil(fd, "kvsymbols.menu").find("DFV"), std::string::npos);
    close(fd);
}

TEST(ServerProgram, an_unknown_fault_is_refused_with_exit_code_2)
{
    Program bad;
    ASSERT_TRUE(Start(bad, {"--port", "0", "--fault", "nonsense"}));
    int st = 0;
    // The test reaps the child itself and clears pid, so the destructor neither signals nor waits
    // again.
    waitpid(bad.pid, &st, 0);
    bad.pid = -1;
    EXPECT_TRUE(WIFEXITED(st));
    EXPECT_EQ(WEXITSTATUS(st), 2);
}

TEST(ServerProgram, control_commands_on_standard_input)
{
    Program p;
    // Commands arrive on standard input; the clock starts fixed and each step moves it by 60000
    // ms.
    ASSERT_TRUE(Start(p, {"--port", "0", "--control-stdin", "--time-interval-ms", "0", "--skip-question",
                          "--clock", "20261214020000", "--time-step-ms", "60000"}));
    std::string line = ReadUntil(p.out, "\n");
    ASSERT_EQ(line.rfind("LISTENING ", 0), 0u) << line;
    int fd = ConnectTo(std::stoi(line.substr(10)));
    ASSERT_GE(fd, 0);
    // With --skip-question the first prompt is the subscriber one.
    ASSERT_NE(ReadUntil(fd, "\x05").find("Subscriber: \x05"), std::string::npos);
    send(fd, "12345678\r", 9, MSG_NOSIGNAL);
    ASSERT_NE(ReadUntil(fd, "HHI").find("HHI"), std::string::npos);
    // A time message on demand: the clock has stepped one minute.
    ASSERT_EQ(write(p.in, "time\n", 5), 5);
    EXPECT_NE(ReadUntil(p.out, "OK time").find("OK time"), std::string::npos);
    EXPECT_NE(ReadUntil(fd, "DUP T14122026020100").find("DUP T14122026020100"), std::string::npos);
    // The last trades once more (none asked for here: taken and answered).
    ASSERT_EQ(write(p.in, "pair\n", 5), 5);
    EXPECT_NE(ReadUntil(p.out, "OK pair").find("OK pair"), std::string::npos);
    // A Chinese headline of a given text (this session asked for no news).
    ASSERT_EQ(write(p.in, "news \xE4\xBD\x94\n", 9), 9);
    EXPECT_NE(ReadUntil(p.out, "OK news \xE4\xBD\x94").find("OK news \xE4\xBD\x94"), std::string::npos);
    // "quit" must end the program with exit status 0.
    ASSERT_EQ(write(p.in, "quit\n", 5), 5);
    int st = 0;
    waitpid(p.pid, &st, 0);
    p.pid = -1;
    EXPECT_TRUE(WIFEXITED(st));
    EXPECT_EQ(WEXITSTATUS(st), 0);
    close(fd);
}
