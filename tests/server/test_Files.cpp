// Reference-file queries and downloads in blocks.
#include "ServerFixture.h"

#include "server/DataFolder.h"

#include <gtest/gtest.h>

#include <cstdio>

using namespace std::string_literals;

namespace {
// Reads the file from the same folder the server serves, so each test compares with the very bytes
// sent.
std::string FileBytes(const std::string& name)
{
    std::string content;
    CDataFolder::ReadAll(ServerDataDir() + "/" + name, content);
    return content;
}

// The pieces of one transfer: the "BOD" text, the data of the "DDT" blocks joined in order, their
// counter characters, and whether "EOD" came.
struct Download {
    std::string bod;
    std::string data;
    std::string counters;
    bool ended = false;
};

// Collects "BOD", "DDT" and "EOD" of one transfer number.
Download Collect(const std::vector<RawFrame>& frames, const std::string& number)
{
    Download d;
    for (const RawFrame& f : frames) {
        // "BOD" plus a two-character number fills the 5 characters compared. If one transfer
        // number appears more than once, the last "BOD" wins.
        if (f.text.compare(0, 5, "BOD" + number) == 0) d.bod = f.text;
        if (f.text.compare(0, 5, "DDT" + number) == 0) {
            // Character 5 is the block counter and 6..8 the data length. For example "DDT00" + '3'
            // + "007" + seven bytes gives counter '3' and 7 data bytes.
            d.counters.push_back(f.text[5]);
            std::size_t len = std::stoul(f.text.substr(6, 3));
            // substr stops at the end of the text, so a short block adds only what it holds.
            d.data += f.text.substr(9, len);
        }
        // An exact match: the end frame carries nothing after the number.
        if (f.text == "EOD" + number) d.ended = true;
    }
    return d;
}

// The server is declared first, so it is destroyed after the client.
struct LoggedOn {
    std::unique_ptr<CQuoteServer> server;
    CRawClient client;
};

// A failing ASSERT here only returns from this helper, and the calling test goes on to use what
// was set up.
void LogOn(LoggedOn& l, CServerOptions o = TestOptions())
{
    l.server = StartServer(o);
    ASSERT_TRUE(l.server);
    ASSERT_TRUE(l.client.Connect(l.server->Port()));
    ASSERT_TRUE(l.client.Logon(*l.server));
    // The identification is sent and not waited for. Its time reply lands among the later frames,
    // and tests look frames up by prefix.
    l.client.Send("HNI        000005" "0000000" "KVPDA-P " "090507v3.1  " "E" "Linux");
}

// Logged on to a server with one injected fault and the given block size.
void LogOnWithFault(LoggedOn& l, const char* kind, int blockSize)
{
    CServerOptions o = TestOptions();
    o.blockSize = blockSize;
    // The fault is set on frame 0, so it hits the first frame of its kind in the session.
    o.faults.push_back({kind, 0});
    LogOn(l, o);
}
}

TEST(ServerFiles, file_query_is_answered_with_time_size_and_the_name_as_asked)
{
    LoggedOn l;
    LogOn(l);
    l.client.Send("RFVBroker_C.Txt", 0);
    RawFrame f;
    ASSERT_TRUE(l.client.WaitForFrame(*l.server, "DFV", &f));
    char want[128];
    // The name is expected back spelled as asked, after the time field and the file's size in
    // bytes.
    std::snprintf(want, sizeof want, "DFV%10d%10u%s", 1700000000, static_cast<unsigned>(FileBytes("Broker_C.Txt").size()), "Broker_C.Txt");
    EXPECT_EQ(f.text, want);
}

TEST(ServerFiles, the_seven_reference_files_are_all_there_and_the_unasked_ones_follow_the_rank_menu)
{
    LoggedOn l;
    LogOn(l);
    const char* names[] = {"Broker_C.Txt", "Broker_E.Txt", "TimeTable.conf", "newsgroupname.txt", "kvsymbols.menu",
                           "MonitorDBItem.cfg", "kvppc\\Main.rk"};
    for (const char* n : names) l.client.Send("RFV"s + n);
    // Eleven is the seven names asked for plus the four announced without asking.
    ASSERT_TRUE(l.client.WaitFor(*l.server, [&]() { return l.client.Find("DFV").size() >= 11; }));
    auto dfv = l.client.Find("DFV");
    // Offset 23 skips "DFV" and the two 10-character fields.
    for (int i = 0; i < 7; ++i) EXPECT_EQ(dfv[static_cast<std::size_t>(i)].text.substr(23), names[i]);
    // Nothing asks for the product list or the other rank menus: they are
    // announced after the first rank menu, once a session.
    const char* unasked[] = {"LME.conf", "kvppc\\MainSGX.rk", "kvppc\\MainMy.rk", "kvppc\\MainWt.rk"};
    // These four come right after the seventh answer, the one for the first rank menu.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(dfv[static_cast<std::size_t>(7 + i)].text.substr(23), unasked[i]);
    // Asking for the rank menu again must bring only its own answer, 12 in all, because the four
    // extra names are announced once a session.
    l.client.Send("RFVkvppc\\Main.rk");
    ASSERT_TRUE(l.client.WaitFor(*l.server, [&]() { return l.client.Find("DFV").size() >= 12; }));
    l.client.Drain(*l.server, 30);
    EXPECT_EQ(l.client.Find("DFV").size(), 12u);
}

TEST(ServerFiles, names_are_found_whatever_their_case_and_unsafe_or_unknown_names_get_nothing)
{
    LoggedOn l;
    LogOn(l);
    // The case differs from the file on disk, and an answer is still expected.
    l.client.Send("RFVKVSymbols.Menu");
    ASSERT_TRUE(l.client.WaitForFrame(*l.server, "DFV"));
    // A climb out of the folder, an absolute path, a ".." inside a folder name, an unknown name
    // and an empty name: none may get an answer.
    for (const char* bad : {"RFV..\\..\\etc\\passwd", "RFV/etc/passwd", "RFVkvppc\\..\\Main.rk", "RFVnothere.txt", "RFV"}) {
        l.client.Send(bad);
    }
    // Its answer arrives after the bad names have been handled, so only it can be the second
    // "DFV".
    l.client.Send("RFVBroker_E.Txt");
    ASSERT_TRUE(l.client.WaitFor(*l.server, [&]() { return l.client.Find("DFV").size() >= 2; }));
    l.client.Drain(*l.server, 30);
    auto dfv = l.client.Find("DFV");
    ASSERT_EQ(dfv.size(), 2u);
    EXPECT_EQ(dfv[1].text.substr(23), "Broker_E.Txt");
}

TEST(ServerFiles, download_comes_in_blocks_whose_counter_wraps_after_nine)
{
    CServerOptions o = TestOptions();
    // With 7-byte blocks, a file over 70 bytes needs more than ten blocks, so the counter must
    // wrap.
    o.blockSize = 7;
    LoggedOn l;
    LogOn(l, o);
    std::string want = FileBytes("Broker_E.Txt");
    ASSERT_GT(want.size(), 70u);  // more than ten blocks
    l.client.Send("RDL         0Broker_E.Txt");  // "%10u" offset, then the name
    ASSERT_TRUE(l.client.WaitForFrame(*l.server, "EOD"));
    // "00" is the first transfer of a session.
    Download d = Collect(l.client.Frames(), "00");
    char bod[128];
    // The size field holds the whole file and the offset field holds the offset asked for, here 0.
    std::snprintf(bod, sizeof bod, "BOD00%010u%010u%s", static_cast<unsigned>(want.size()), 0u, "Broker_E.Txt");
    EXPECT_EQ(d.bod, bod);
    EXPECT_EQ(d.data, want);
    EXPECT_TRUE(d.ended);
    std::string counters;
    // The counters are expected to run '0'..'9', then start again at '0'.
    for (std::size_t i = 0; i < d.counters.size(); ++i) counters.push_back(static_cast<char>('0' + i % 10));
    EXPECT_EQ(d.counters, counters);
    // Positions 9, 10 and 11 show the wrap: "9", then "0", then "1".
    EXPECT_EQ(d.counters.substr(9, 3), "901");
}

TEST(ServerFiles, big5_file_travels_byte_for_byte_and_a_folder_name_is_kept)
{
    LoggedOn l;
    LogOn(l);
    l.client.Send("RDL         0kvppc\\TopGain.rk");
    l.client.Send("RDL         0Broker_C.Txt");
    ASSERT_TRUE(l.client.WaitFor(*l.server, [&]() { return l.client.Find("EOD").size() == 2; }));
    // Transfers are numbered in the order they are asked for: "00", then "01".
    Download a = Collect(l.client.Frames(), "00"), b = Collect(l.client.Frames(), "01");
    // Offset 25 skips "BOD00" and the two 10-digit fields. The name keeps the backslash as asked,
    // while the file is read with '/'.
    EXPECT_EQ(a.bod.substr(25), "kvppc\\TopGain.rk");
    EXPECT_EQ(a.data, FileBytes("kvppc/TopGain.rk"));
    EXPECT_EQ(b.data, FileBytes("Broker_C.Txt"));
    EXPECT_NE(b.data.find("\xB4\xE4"), std::string::npos);  // 港 in Big5
}

TEST(ServerFiles, download_from_an_offset_sends_the_rest)
{
    LoggedOn l;
    LogOn(l);
    std::string want = FileBytes("TimeTable.conf");
    // The 10-character offset field holds 100, so the data starts at byte 100 of the file.
    l.client.Send("RDL       100TimeTable.conf");
    ASSERT_TRUE(l.client.WaitForFrame(*l.server, "EOD"));
    Download d = Collect(l.client.Frames(), "00");
    EXPECT_EQ(d.data, want.substr(100));
}

TEST(ServerFiles, cancel_stops_a_transfer)
{
    CServerOptions o = TestOptions();
    // One-byte blocks make the transfer long enough for "RCD00" to arrive before the end.
    o.blockSize = 1;
    LoggedOn l;
    LogOn(l, o);
    l.client.Send("RDL         0Broker_E.Txt");
    l.client.Send("RCD00");
    l.client.Drain(*l.server, 100);
    Download d = Collect(l.client.Frames(), "00");
    EXPECT_FALSE(d.ended);
    // Some data may have gone out, but never the whole file.
    EXPECT_LT(d.data.size(), FileBytes("Broker_E.Txt").size());
}

TEST(ServerFiles, symbol_file_carries_the_current_contract_months)
{
    LoggedOn l;
    LogOn(l);
    l.client.Send("RDL         0kvsymbols.hkfe");
    ASSERT_TRUE(l.client.WaitForFrame(*l.server, "EOD"));
    Download d = Collect(l.client.Frames(), "00");
    // The clock is December 2026: Z6, then F7, G7, H7.
    EXPECT_NE(d.data.find("HSIZ6="), std::string::npos);
    EXPECT_NE(d.data.find("HSIH7="), std::string::npos);
    EXPECT_NE(d.data.find("HSIOZ6="), std::string::npos);
    EXPECT_EQ(d.data.find("{FUT"), std::string::npos);
    EXPECT_EQ(d.data.find("{OPT"), std::string::npos);
    // The announced size is the size sent.
    EXPECT_EQ(std::stoul(d.bod.substr(5, 10)), d.data.size());
}

// Blocks of 50 bytes and the fault on frame 0 put the fault on the first download.
TEST(ServerFiles, block_counter_fault_skips_one_counter_in_the_first_download)
{
    LoggedOn l;
    LogOnWithFault(l, "block-counter", 50);
    l.client.Send("RDL         0Broker_E.Txt");
    ASSERT_TRUE(l.client.WaitForFrame(*l.server, "EOD"));
    Download d = Collect(l.client.Frames(), "00");
    // Counter '1' is skipped, so the first two counters are "0" and "2".
    EXPECT_EQ(d.counters.substr(0, 2), "02");
}

TEST(ServerFiles, symbol_file_with_contract_months_is_dated_no_earlier_than_the_month)
{
    CServerOptions o = TestOptions();
    o.fileTime = -1;                   // the files' own times
    o.clockStart = "20350315020000";   // long after the files were written
    LoggedOn l;
    LogOn(l, o);
    l.client.Send("RFVkvsymbols.hkfe");
    l.client.Send("RFVkvsymbols.hkse");
    ASSERT_TRUE(l.client.WaitFor(*l.server, [&]() { return l.client.Find("DFV").size() == 2; }));
    auto dfv = l.client.Find("DFV");
    // 1 March 2035 00:00 in Hong Kong is 2035-02-28 16:00 UTC: 2056291200.
    EXPECT_EQ(std::stoll(dfv[0].text.substr(3, 10)), 2056291200LL);
    // This file has no contract months, so it keeps its own, earlier time.
    EXPECT_LT(std::stoll(dfv[1].text.substr(3, 10)), 2056291200LL);  // no contracts in it
}

TEST(ServerFiles, huge_size_fault_announces_4_gib_and_sends_the_file_over_and_over)
{
    LoggedOn l;
    // The first download never ends on its own, so the test cancels it at the end.
    LogOnWithFault(l, "huge-size", 999);
    l.client.Send("RFVBroker_E.Txt");
    l.client.Send("RDL         0Broker_E.Txt");
    l.client.Drain(*l.server, 200);
    std::string want = FileBytes("Broker_E.Txt");
    bool described = false;
    for (const RawFrame& f : l.client.Frames())
        described |= f.text.compare(0, 3, "DFV") == 0 && f.text.substr(13, 10) == "4294967295";
    EXPECT_TRUE(described);
    Download d = Collect(l.client.Frames(), "00");
    EXPECT_EQ(d.bod.substr(5, 10), "4294967295");
    EXPECT_FALSE(d.ended);
    // Within 200 ms more than three copies of the file arrive, and the first two are checked byte
    // for byte.
    ASSERT_GT(d.data.size(), 3 * want.size());
    EXPECT_EQ(d.data.substr(0, want.size()), want);
    EXPECT_EQ(d.data.substr(want.size(), want.size()), want);
    // Cancels the transfer so the server stops sending before teardown.
    l.client.Send("RCD00");
    l.client.Drain(*l.server, 50);
}
