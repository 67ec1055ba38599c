// The login script and the hello, over loopback, with a raw client.
#include "ServerFixture.h"

#include <gtest/gtest.h>

using namespace std::string_literals;

TEST(ServerLogon, plays_question_answer_greeting_and_password_then_sends_the_hello)
{
    auto server = StartServer(TestOptions());
    ASSERT_TRUE(server);
    CRawClient c;
    ASSERT_TRUE(c.Connect(server->Port()));
    // The question carries the client's default question text.
    ASSERT_TRUE(c.WaitFor(*server, [&]() { return c.Raw().find("SELECT") != std::string::npos; }));
    EXPECT_EQ(c.Raw().find('\x05'), std::string::npos) << "no ENQ before the answer";
    c.Raw().clear();
    c.SendRaw("IZNG\x0B"s);  // "IZNG^K" caret-decoded
    ASSERT_TRUE(c.WaitFor(*server, [&]() { return c.Raw().find("SELECT:") != std::string::npos; }));
    c.Raw().clear();
    c.SendRaw("KVTP\r");
    ASSERT_TRUE(c.WaitFor(*server, [&]() { return c.Raw().find("Subscriber: \x05") != std::string::npos; }));
    c.Raw().clear();
    // A 50 ms pause after the prompt: no one may count as logged on before the password.
    c.Drain(*server, 50);
    EXPECT_TRUE(c.Frames().empty());
    EXPECT_EQ(server->LoggedOnCount(), 0);
    // Framed mode must be on before the password, so the hello is split into frames.
    c.SetFramed();
    c.SendRaw("12345678\r");
    ASSERT_TRUE(c.WaitForFrame(*server, "HHI"));
    const RawFrame& hello = c.Frames().front();
    EXPECT_EQ(hello.text.substr(0, 3), "HHI");
    EXPECT_EQ(hello.seq, 0);
    EXPECT_EQ(hello.tag, 0u);
    EXPECT_TRUE(hello.checksumOk);
    // 3..10, 11..14 texts, 15..17 number, 18 '5', ..., 65..88 six numbers, 89 a digit.
    ASSERT_GE(hello.text.size(), 90u);
    EXPECT_EQ(hello.text[18], '5');
    EXPECT_TRUE(hello.text[89] >= '0' && hello.text[89] <= '9');
    EXPECT_EQ(server->LoggedOnCount(), 1);
}

// The server keeps the first two bytes and matches the answer once the rest arrives after a 30 ms
// pause.
TEST(ServerLogon, answer_in_pieces_with_pauses_is_accepted)
{
    auto server = StartServer(TestOptions());
    CRawClient c;
    ASSERT_TRUE(c.Connect(server->Port()));
    ASSERT_TRUE(c.WaitFor(*server, [&]() { return c.Raw().find("SELECT") != std::string::npos; }));
    c.Raw().clear();
    c.SendRaw("IZ");
    c.Drain(*server, 30);
    c.SendRaw("NG\x0B"s);
    EXPECT_TRUE(c.WaitFor(*server, [&]() { return c.Raw().find("SELECT:") != std::string::npos; }));
}

TEST(ServerLogon, wrong_answer_closes_the_connection)
{
    auto server = StartServer(TestOptions());
    CRawClient c;
    ASSERT_TRUE(c.Connect(server->Port()));
    ASSERT_TRUE(c.WaitFor(*server, [&]() { return c.Raw().find("SELECT") != std::string::npos; }));
    c.SendRaw("WRONG");
    EXPECT_TRUE(c.WaitClosed(*server));
    // The connection closes before the password prompt is ever sent.
    EXPECT_EQ(c.Raw().find("Subscriber"), std::string::npos);
}

TEST(ServerLogon, wrong_password_gets_access_denied_then_close)
{
    auto server = StartServer(TestOptions());
    CRawClient c;
    ASSERT_TRUE(c.Connect(server->Port()));
    // Logon fails because no hello comes.
    EXPECT_FALSE(c.Logon(*server, "IZNG\x0B"s, "00000000"));
    ASSERT_TRUE(c.WaitClosed(*server));
    auto status = c.Find("HKK");
    ASSERT_EQ(status.size(), 1u);
    EXPECT_EQ(status[0].text.substr(0, 4), "HKKA");
    // The status text is 44 characters, as for the checksum status in test_Faults.
    EXPECT_EQ(status[0].text.size(), 44u);
    EXPECT_TRUE(c.Find("HHI").empty());
    EXPECT_EQ(server->LoggedOnCount(), 0);
}

TEST(ServerLogon, wrong_password_can_close_without_a_status)
{
    CServerOptions o = TestOptions();
    o.badPasswordClose = true;
    auto server = StartServer(o);
    CRawClient c;
    ASSERT_TRUE(c.Connect(server->Port()));
    // The client is in framed mode after Logon, so an empty list means no frame of any kind came.
    EXPECT_FALSE(c.Logon(*server, "IZNG\x0B"s, "nope"));
    EXPECT_TRUE(c.WaitClosed(*server));
    EXPECT_TRUE(c.Frames().empty());
}

TEST(ServerLogon, question_answer_and_password_follow_the_switches)
{
    CServerOptions o = TestOptions();
    o.question = "LOGIN PLEASE";
    o.answer = "AB#CD^M";  // '#' is a pause of the client and never sent
    o.password = "secret";
    auto server = StartServer(o);
    CRawClient c;
    ASSERT_TRUE(c.Connect(server->Port()));
    ASSERT_TRUE(c.WaitFor(*server, [&]() { return c.Raw().find("LOGIN PLEASE") != std::string::npos; }));
    c.Raw().clear();
    // The answer as sent on the wire: the '#' is dropped and "^M" becomes a carriage return.
    c.SendRaw("ABCD\r");
    ASSERT_TRUE(c.WaitFor(*server, [&]() { return c.Raw().find("SELECT:") != std::string::npos; }));
    c.Raw().clear();
    c.SendRaw("KVTP\r");
    ASSERT_TRUE(c.WaitFor(*server, [&]() { return c.Raw().find("Subscriber: \x05") != std::string::npos; }));
    c.SendRaw("secret\r");
    // The raw client is not in framed mode here: look for the hello's bytes.
    EXPECT_TRUE(c.WaitFor(*server, [&]() { return c.Raw().find("HHI") != std::string::npos; }));
}

TEST(ServerLogon, skip_question_prompts_for_the_password_at_once)
{
    CServerOptions o = TestOptions();
    o.skipQuestion = true;
    auto server = StartServer(o);
    CRawClient c;
    ASSERT_TRUE(c.Connect(server->Port()));
    // With the question skipped, the first thing the server sends is the password prompt.
    ASSERT_TRUE(c.WaitFor(*server, [&]() { return c.Raw().find("Subscriber: \x05") != std::string::npos; }));
    c.SendRaw("12345678\r");
    EXPECT_TRUE(c.WaitFor(*server, [&]() { return c.Raw().find("HHI") != std::string::npos; }));
}

TEST(ServerLogon, identification_gets_a_time_message_with_the_server_clock)
{
    auto server = StartServer(TestOptions());
    CRawClient c;
    ASSERT_TRUE(c.Connect(server->Port()));
    ASSERT_TRUE(c.Logon(*server));
    // "HNI", user "%-8.8s", number "%5.5d", '5', identity "%-7.7s", product
    // "%-8.8s", version "%-12.12s", language, platform.
    c.Send("HNI        000005" "0000000" "KVPDA-P " "090507v3.1  " "E" "Linux");
    RawFrame t;
    ASSERT_TRUE(c.WaitForFrame(*server, "DUP", &t));
    // flag, 'T', DDMMYYYY, HHMMSS of the server clock (UTC).
    EXPECT_EQ(t.text, "DUP T14122026020000");
    // The hello took 0, so the time frame takes 1.
    EXPECT_EQ(t.seq, 1);
    EXPECT_EQ(t.tag, 0u);
    // On demand the clock steps by --time-step-ms.
    server->SendTimeNow();
    ASSERT_TRUE(c.WaitFor(*server, [&]() { return c.Find("DUP T").size() == 2; }));
    // The step here is one second.
    EXPECT_EQ(c.Find("DUP T")[1].text, "DUP T14122026020001");
}

TEST(ServerLogon, a_bad_identification_is_refused)
{
    auto server = StartServer(TestOptions());
    CRawClient c;
    ASSERT_TRUE(c.Connect(server->Port()));
    ASSERT_TRUE(c.Logon(*server));
    // The identification is far shorter than the layout above, so the server answers "HKKA" and
    // closes.
    c.Send("HNIshort");
    ASSERT_TRUE(c.WaitClosed(*server));
    auto status = c.Find("HKKA");
    EXPECT_EQ(status.size(), 1u);
}

TEST(ServerLogon, serves_several_clients_at_once)
{
    auto server = StartServer(TestOptions());
    CRawClient a, b;
    ASSERT_TRUE(a.Connect(server->Port()));
    // Both connect before either logs on, so the server carries two scripts at once.
    ASSERT_TRUE(b.Connect(server->Port()));
    ASSERT_TRUE(a.Logon(*server));
    ASSERT_TRUE(b.Logon(*server));
    EXPECT_EQ(server->LoggedOnCount(), 2);
}

TEST(ServerLogon, proxy_mode_takes_the_connect_request_then_plays_the_script)
{
    CServerOptions o = TestOptions();
    o.proxy = true;
    auto server = StartServer(o);
    CRawClient c;
    ASSERT_TRUE(c.Connect(server->Port()));
    c.Drain(*server, 20);
    // In proxy mode the script waits for the request, so nothing comes before it.
    EXPECT_TRUE(c.Raw().empty()) << "nothing before the CONNECT";
    c.SendRaw("CONNECT quotes.example:443 HTTP/1.0\r\nHost: quotes.example\r\nContent-Length: 0\r\n"
              "Proxy-Connection: Keep-Alive\r\nPragma: no-cache\r\n\r\n");
    ASSERT_TRUE(c.WaitFor(*server, [&]() { return c.Raw().find("SELECT") != std::string::npos; }));
    // The "200" answer comes first, then the script's question in the same stream.
    EXPECT_EQ(c.Raw().rfind("HTTP/1.0 200 Connection established\r\n\r\n", 0), 0u);
    ASSERT_EQ(server->ProxyTargets().size(), 1u);
    EXPECT_EQ(server->ProxyTargets()[0], "quotes.example:443");
    c.Raw().clear();
    c.SendRaw("IZNG\x0B"s);
    EXPECT_TRUE(c.WaitFor(*server, [&]() { return c.Raw().find("SELECT:") != std::string::npos; }));
}

TEST(ServerLogon, proxy_refusals)
{
    struct Case { bool deny; const char* target; const char* answer; };
    // A denial gives 407. A target without a port gives 400, and so does a port above 65535.
    const Case cases[] = {
        {true, "quotes.example:443", "HTTP/1.0 407 Proxy Authentication Required\r\n\r\n"},
        {false, "quotes.example", "HTTP/1.0 400 Bad Request\r\n\r\n"},
        {false, "quotes.example:99999", "HTTP/1.0 400 Bad Request\r\n\r\n"},
    };
    for (const Case& k : cases) {
        CServerOptions o = TestOptions();
        o.proxy = true;
        o.proxyDeny = k.deny;
        auto server = StartServer(o);
        CRawClient c;
        ASSERT_TRUE(c.Connect(server->Port()));
        c.SendRaw("CONNECT "s + k.target + " HTTP/1.0\r\n\r\n");
        ASSERT_TRUE(c.WaitClosed(*server)) << k.target;
        // The whole stream is the refusal alone: no script follows before the close.
        EXPECT_EQ(c.Raw(), k.answer);
    }
}

TEST(ServerLogon, notice_follows_the_identification)
{
    CServerOptions o = TestOptions();
    o.notice = "double login";
    auto server = StartServer(o);
    CRawClient c;
    ASSERT_TRUE(c.Connect(server->Port()));
    ASSERT_TRUE(c.Logon(*server));
    c.Send("HNI        000005" "0000000" "KVPDA-P " "090507v3.1  " "E" "Linux");
    RawFrame n;
    ASSERT_TRUE(c.WaitForFrame(*server, "DQRN", &n));
    // "DQRN", one character, the notice text.
    EXPECT_EQ(n.text, "DQRN double login");
    // A notice sent on demand takes the same layout, so its text starts at 5.
    server->SendNoticeNow("maintenance at 23:00");
    ASSERT_TRUE(c.WaitFor(*server, [&]() { return c.Find("DQRN").size() == 2; }));
    EXPECT_EQ(c.Find("DQRN")[1].text.substr(5), "maintenance at 23:00");
}

TEST(ServerLogon, one_session_ends_the_older_one_with_a_double_login_notice)
{
    CServerOptions o = TestOptions();
    o.oneSession = true;
    auto server = StartServer(o);
    CRawClient first, second;
    ASSERT_TRUE(first.Connect(server->Port()));
    ASSERT_TRUE(first.Logon(*server));
    ASSERT_TRUE(second.Connect(server->Port()));
    ASSERT_TRUE(second.Logon(*server));
    // The second logon ends the first session with a notice, and only the second stays open.
    ASSERT_TRUE(first.WaitClosed(*server));
    auto n = first.Find("DQRN");
    ASSERT_EQ(n.size(), 1u);
    EXPECT_NE(n[0].text.find("double"), std::string::npos);
    EXPECT_FALSE(second.IsClosed());
    EXPECT_EQ(server->LoggedOnCount(), 1);
}
