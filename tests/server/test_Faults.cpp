// Faults the server injects on purpose, and bad frames from a client.
#include "ServerFixture.h"

#include <gtest/gtest.h>

#include <random>

using namespace std::string_literals;

namespace {
const char* kHni = "HNI        000005" "0000000" "KVPDA-P " "090507v3.1  " "E" "Linux";

std::unique_ptr<CQuoteServer> WithFault(const std::string& kind, long frame)
{
    CServerOptions o = TestOptions();
    o.faults.push_back({kind, frame});
    return StartServer(o);
}

}

// The fault is set on frame 1: the hello is frame 0, the time frame that answers the
// identification is frame 1, and the one from SendTimeNow is frame 2.
TEST(ServerFaults, bad_checksum_spoils_the_chosen_frame_only)
{
    auto server = WithFault("bad-checksum", 1);
    CRawClient c;
    ASSERT_TRUE(c.Connect(server->Port()));
    ASSERT_TRUE(c.Logon(*server));
    c.Send(kHni);
    server->SendTimeNow();
    // The identification brings one "DUP T" frame and SendTimeNow brings a second. Find matches on
    // the prefix only, so a frame whose checksum is spoiled is still counted.
    ASSERT_TRUE(c.WaitFor(*server, [&]() { return c.Find("DUP T").size() == 2; }));
    auto t = c.Find("DUP T");
    // Logon waits for the hello and nothing comes before it, so index 0 is the hello.
    EXPECT_TRUE(c.Frames()[0].checksumOk);  // the hello
    EXPECT_FALSE(t[0].checksumOk);
    EXPECT_TRUE(t[1].checksumOk);
}

TEST(ServerFaults, dot_checksum_and_out_of_sequence)
{
    {
        // Frame 0 is the hello, so the fault lands on the first frame of the session.
        auto server = WithFault("dot-checksum", 0);
        CRawClient c;
        ASSERT_TRUE(c.Connect(server->Port()));
        ASSERT_TRUE(c.Logon(*server));
        EXPECT_FALSE(c.Frames()[0].checksumOk);  // ".." is not a computed sum
    }
    {
        // With the fault on frame 1, the first time frame jumps one number ahead.
        auto server = WithFault("out-of-sequence", 1);
        CRawClient c;
        ASSERT_TRUE(c.Connect(server->Port()));
        ASSERT_TRUE(c.Logon(*server));
        c.Send(kHni);
        server->SendTimeNow();
        ASSERT_TRUE(c.WaitFor(*server, [&]() { return c.Find("DUP T").size() == 2; }));
        auto t = c.Find("DUP T");
        EXPECT_EQ(t[0].seq, 2);  // 1 was skipped
        // The numbers go on from the raised value, so the next time frame is 3, not 2.
        EXPECT_EQ(t[1].seq, 3);
    }
}

TEST(ServerFaults, junk_before_soh_unknown_class_and_envelope_error)
{
    {
        // The script is played by hand and SetFramed is never called, so every byte the server
        // sends, the junk included, stays in Raw().
        auto server = WithFault("junk-before-soh", 0);
        CRawClient c;
        ASSERT_TRUE(c.Connect(server->Port()));
        ASSERT_TRUE(c.WaitFor(*server, [&]() { return c.Raw().find("SELECT") != std::string::npos; }));
        c.Raw().clear();
        c.SendRaw("IZNG\x0B"s);
        ASSERT_TRUE(c.WaitFor(*server, [&]() { return c.Raw().find("SELECT:") != std::string::npos; }));
        c.SendRaw("KVTP\r");
        ASSERT_TRUE(c.WaitFor(*server, [&]() { return c.Raw().find("Subscriber: \x05") != std::string::npos; }));
        // Raw() is cleared once the password prompt has arrived, so afterwards it starts with
        // whatever the server sends in answer to the password.
        c.Raw().clear();
        c.SendRaw("12345678\r");
        ASSERT_TRUE(c.WaitFor(*server, [&]() { return c.Raw().find("HHI") != std::string::npos; }));
        EXPECT_EQ(c.Raw().substr(0, 4), "junk");
    }
    {
        // The injected frame takes number 0 and pushes the hello to 1, unlike the over-long notice
        // further down, which takes no number.
        auto server = WithFault("unknown-class", 0);
        CRawClient c;
        ASSERT_TRUE(c.Connect(server->Port()));
        ASSERT_TRUE(c.Logon(*server));
        ASSERT_GE(c.Frames().size(), 2u);
        EXPECT_EQ(c.Frames()[0].text.substr(0, 3), "XYZ");
        EXPECT_EQ(c.Frames()[0].seq, 0);
        EXPECT_EQ(c.Frames()[1].text.substr(0, 3), "HHI");
        EXPECT_EQ(c.Frames()[1].seq, 1);
    }
    {
        // Only the hello's text and number are checked here. Logon must still succeed with this
        // fault.
        auto server = WithFault("envelope-error", 0);
        CRawClient c;
        ASSERT_TRUE(c.Connect(server->Port()));
        ASSERT_TRUE(c.Logon(*server));
        EXPECT_EQ(c.Frames()[0].text.substr(0, 3), "HHI");
        EXPECT_EQ(c.Frames()[0].seq, 0);
    }
}

TEST(ServerFaults, drop_after_frames_closes_once_that_many_are_out)
{
    CServerOptions o = TestOptions();
    // After two frames have gone out, the hello and the time reply to the identification, the
    // server closes the session.
    o.dropAfterFrames = 2;
    auto server = StartServer(o);
    CRawClient c;
    ASSERT_TRUE(c.Connect(server->Port()));
    ASSERT_TRUE(c.Logon(*server));
    c.Send(kHni);
    // WaitClosed gives up after its default 3000 ms, so a server that never closes fails here.
    ASSERT_TRUE(c.WaitClosed(*server));
    EXPECT_EQ(c.Frames().size(), 2u);  // the hello and the time
}

TEST(ServerFaults, drop_after_seconds_closes_the_session)
{
    CServerOptions o = TestOptions();
    // Logon's result is not checked below, because with a zero limit the session can end during
    // the script.
    o.dropAfterSeconds = 0;
    auto server = StartServer(o);
    CRawClient c;
    ASSERT_TRUE(c.Connect(server->Port()));
    c.Logon(*server);
    EXPECT_TRUE(c.WaitClosed(*server));
}

TEST(ServerFaults, client_frame_with_a_bad_checksum_gets_status_K_and_both_ends_restart_at_zero)
{
    auto server = StartServer(TestOptions());
    CRawClient c;
    ASSERT_TRUE(c.Connect(server->Port()));
    ASSERT_TRUE(c.Logon(*server));
    // The frame is numbered 0 because Logon has used no number yet; the hello is numbered by the
    // server, not by this client.
    std::string f = CRawClient::Frame(0, 0, kHni);
    // Swapping '0' and '1' changes the byte whatever it held, and the expected "checksum error"
    // status shows that this byte is checked.
    f[f.size() - 3] = f[f.size() - 3] == '0' ? '1' : '0';
    c.SendRaw(f);
    RawFrame k;
    ASSERT_TRUE(c.WaitForFrame(*server, "HKK", &k));
    // The message is padded to 40 characters, so the status text is 44 long, the same length
    // test_Logon checks for the "HKKA" status.
    EXPECT_EQ(k.text, "HKKK" "checksum error                          ");
    // The hello was 0, so the status takes 1.
    EXPECT_EQ(k.seq, 1);
    // After 'K' the server numbers from 0 and expects 0.
    c.m_seq = 0;
    // Tag 300 is sent with the request, and the answer is expected to carry it back.
    c.Send("RQRF00005     ", 300);
    RawFrame r;
    ASSERT_TRUE(c.WaitForFrame(*server, "DQRF", &r));
    // An answer numbered 0 shows that the server also restarted its own count.
    EXPECT_EQ(r.seq, 0);
    EXPECT_EQ(r.tag, 300u);
}

TEST(ServerFaults, unknown_class_from_a_client_is_named_in_the_status)
{
    auto server = StartServer(TestOptions());
    CRawClient c;
    ASSERT_TRUE(c.Connect(server->Port()));
    ASSERT_TRUE(c.Logon(*server));
    // Tag 77 shows that the status answers this very frame.
    c.Send("XYZ whatever", 77);
    RawFrame k;
    ASSERT_TRUE(c.WaitForFrame(*server, "HKK", &k));
    // "unknown message class (XYZ)" is 27 characters, 13 blanks make 40.
    EXPECT_EQ(k.text, "HKKCunknown message class (XYZ)" + std::string(13, ' '));
    EXPECT_EQ(k.tag, 77u);
}

TEST(ServerFaults, malformed_requests_never_bring_the_server_down)
{
    auto server = StartServer(TestOptions());
    CRawClient c;
    ASSERT_TRUE(c.Connect(server->Port()));
    ASSERT_TRUE(c.Logon(*server));
    // These are requests cut short at each field, with bad numbers, letters where digits go,
    // unsafe file names, and classes the server only sends.
    const char* texts[] = {"", "R", "RQ", "RQR", "RQRF", "RQRZ", "RAR", "RARi", "RARi    1", "RARi    100700     ",
                           "RARi99999#999999999 999999.", "RARx    1HSI       12.", "RARi    1#00010000x 000002.",
                           "RDR", "RDRi", "RDRi    1", "RDRi    165535", "RDL", "RDL12", "RDL4294967295Broker_C.Txt",
                           "RCD", "RCDxx", "RQRR", "RQRR9999999999", "RQRM", "RQRE", "RQREabc", "RQRC", "RQRH", "RQRHDR",
                           "RQRHDR99 XXX ; #n  ***** HLCOVT", "RARN", "HKK", "DUP", "BOD", "DDT"};
    for (const char* t : texts) c.Send(t, 300);
    // A fixed seed gives the same junk on every run, so a failure can be repeated.
    std::mt19937 rng(7);
    for (int i = 0; i < 200; ++i) {
        std::string junk;
        // Each piece of junk is 0 to 59 random bytes.
        int n = static_cast<int>(rng() % 60);
        for (int k = 0; k < n; ++k) junk.push_back(static_cast<char>(rng() % 256));
        // Odd passes send raw bytes outside any frame. Even passes wrap them in a frame of request
        // class 'R' with a random tag from 0 to 999.
        if (i % 2) c.SendRaw(junk);
        else c.Send("R" + junk, rng() % 1000);
    }
    // Resynchronise on the next frame whatever came before.
    c.SendRaw("\x04\r");
    // Draining first lets the replies to the junk arrive, so clearing the list removes them before
    // the check.
    c.Drain(*server, 100);
    c.Frames().clear();
    // Tag 301 differs from every tag sent before, so the "DQRF" found below can only answer this
    // request.
    c.Send("RQRF00700     ", 301);
    RawFrame r;
    EXPECT_TRUE(c.WaitForFrame(*server, "DQRF", &r));
    EXPECT_EQ(r.tag, 301u);
}

TEST(ServerFaults, sequence_wrap_jumps_to_9999_then_0000)
{
    // The fault on frame 1 makes the first time frame 9999, and the next one rolls over to 0.
    auto server = WithFault("sequence-wrap", 1);
    CRawClient c;
    ASSERT_TRUE(c.Connect(server->Port()));
    ASSERT_TRUE(c.Logon(*server));
    c.Send(kHni);
    server->SendTimeNow();
    ASSERT_TRUE(c.WaitFor(*server, [&]() { return c.Find("DUP T").size() == 2; }));
    EXPECT_EQ(c.Find("DUP T")[0].seq, 9999);
    EXPECT_EQ(c.Find("DUP T")[1].seq, 0);
}

TEST(ServerFaults, over_long_frame_comes_before_the_chosen_one)
{
    auto server = WithFault("over-long", 1);
    CRawClient c;
    ASSERT_TRUE(c.Connect(server->Port()));
    ASSERT_TRUE(c.Logon(*server));
    c.Send(kHni);
    // The fault puts the notice before frame 1, so it has arrived by the time that frame has.
    ASSERT_TRUE(c.WaitForFrame(*server, "DUP T"));
    auto notice = c.Find("DQRN");
    ASSERT_EQ(notice.size(), 1u);
    // The check is strict: 10240 bytes exactly would fail.
    EXPECT_GT(notice[0].text.size() + 11, 10240u);
    EXPECT_EQ(notice[0].seq, c.Find("DUP T")[0].seq);  // it takes no number of its own
}

TEST(ServerFaults, drop_with_reset)
{
    CServerOptions o = TestOptions();
    // With a limit of one frame the session ends right after the hello. Logon's result is not
    // checked for that reason.
    o.dropAfterFrames = 1;
    o.dropWithReset = true;
    auto server = StartServer(o);
    CRawClient c;
    ASSERT_TRUE(c.Connect(server->Port()));
    c.Logon(*server);
    ASSERT_TRUE(c.WaitClosed(*server));
    // WasReset tells a reset apart from an orderly close; both count as closed for WaitClosed.
    EXPECT_TRUE(c.WasReset());
}

TEST(ServerFaults, silent_symbols_get_no_record_and_no_values)
{
    CServerOptions o = TestOptions();
    o.silent.push_back("00941");
    auto server = StartServer(o);
    CRawClient c;
    ASSERT_TRUE(c.Connect(server->Port()));
    ASSERT_TRUE(c.Logon(*server));
    // The record request for the silent symbol is tag 320, its value subscription below carries no
    // tag, and the request for "00001" (tag 321) marks the end: its answer shows the earlier two
    // were handled.
    c.Send("RQRF00941     ", 320);
    c.Send("RARi    100941     3.");
    c.Send("RQRF00001     ", 321);
    ASSERT_TRUE(c.WaitForFrame(*server, "DQRF"));
    c.Drain(*server, 30);
    // Only the answer for "00001" arrives; the silent symbol gets no record.
    EXPECT_EQ(c.Find("DQRF").size(), 1u);
    EXPECT_TRUE(c.Find("DUP").empty());
    // Five market steps would move values, and the silent symbol still gets none.
    for (int i = 0; i < 5; ++i) server->StepMarket();
    c.Drain(*server, 30);
    EXPECT_TRUE(c.Find("DUP").empty());
}

TEST(ServerFaults, any_text_can_be_framed_on_demand)
{
    auto server = StartServer(TestOptions());
    CRawClient c;
    ASSERT_TRUE(c.Connect(server->Port()));
    ASSERT_TRUE(c.Logon(*server));
    // The text goes through the server's own framing with tag 450, so its checksum is computed and
    // it takes the next number after the hello (1).
    server->SendTextNow(450, "DUPXi00001 odd~.");
    RawFrame f;
    ASSERT_TRUE(c.WaitForFrame(*server, "DUPX", &f));
    EXPECT_EQ(f.tag, 450u);
    EXPECT_TRUE(f.checksumOk);
    EXPECT_EQ(f.seq, 1);
}
