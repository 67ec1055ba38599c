/*
 * Drives CSession through a SessionRig, which frames server messages to the session, polls the
 * stack and reads the client's frames back as texts. A sink records callbacks by kind, such as
 * hello, file, key and time. Each test completes the hello first and then covers one protocol
 * area: file descriptions (Dfv) leading to RDL requests and Bod/Ddt/Eod transfers into the
 * temporary home, status replies, time messages and the watch, data dispatch, company information,
 * or re-entrant dispatch. A transfer writes into a copy with a trailing '~', and only a complete
 * copy replaces the file.
 */
#include "SessionRig.h"

#include "net/NetFiles.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <sys/stat.h>

namespace {

// Bytes of every value, EOT CR and NUL among them.
std::string Content(std::size_t n) {
    std::string s;
    // Because 7 and 256 share no factor, each run of 256 bytes holds every value once. For
    // example, i = 0 gives 1 and i = 36 gives 253.
    for (std::size_t i = 0; i < n; ++i) s += static_cast<char>((i * 7 + 1) % 256);
    return s;
}

// Sends `content` in blocks of `block` bytes, counters from '0' cycling.
void SendBlocks(SessionRig& rig, int transfer, const std::string& content, std::size_t block, char first = '0') {
    char counter = first;
    for (std::size_t off = 0; off < content.size(); off += block) {
        rig.Send(Ddt(transfer, counter, content.substr(off, block)));
        // Block counters are single digits that wrap from '9' to '0'. The session checks them, and
        // a skipped digit counts as out of order.
        counter = counter == '9' ? '0' : static_cast<char>(counter + 1);
    }
}

}  // namespace

TEST(Session, answers_the_hello_with_identification_and_the_seven_queries_in_order) {
    SessionRig rig;
    rig.Send("HHI" + std::string("HOST    ") + "4200" + " 12" + "5" + std::string(43, 'a') + "  7" +
             "000100020003000400050006");
    ASSERT_TRUE(rig.PollFor("logon"));
    auto texts = rig.Texts(8);
    ASSERT_EQ(texts.size(), 8u);
    // The identification reply is compared as one fixed-width text.
    EXPECT_EQ(texts[0], "HNI        000005" "0000000" "KVPDA-P " "090507v3.1  " "E" "Linux");
    const char* files[] = {"Broker_C.Txt", "Broker_E.Txt", "TimeTable.conf", "newsgroupname.txt",
                           "kvsymbols.menu", "MonitorDBItem.cfg", "kvppc\\Main.rk"};
    // The seven RFV queries follow in this fixed order.
    for (int i = 0; i < 7; ++i) EXPECT_EQ(texts[static_cast<std::size_t>(i) + 1], std::string("RFV") + files[i]);
    EXPECT_EQ(rig.sink.Of("hello").size(), 1u);
    EXPECT_TRUE(rig.session().IsWatchActive());
}

TEST(Session, downloads_a_file_replaces_the_old_one_and_stamps_the_server_time) {
    SessionRig rig;
    rig.Hello();
    rig.OldFile("Main.rk", "old contents");
    std::string content = Content(2500);  // 13 blocks of 200: counters run 0..9, 0, 1, 2
    // A Dfv carries the server time, size and name. A file that is not current locally gets an RDL
    // at offset 0.
    rig.Send(Dfv(1700000000, static_cast<unsigned>(content.size()), "kvppc\\Main.rk"));
    rig.Settle();
    auto texts = rig.Texts(1);
    ASSERT_EQ(texts.size(), 1u);
    // The RDL offset is right-aligned in a fixed-width field: 0 here and 300 in the resume test.
    EXPECT_EQ(texts[0], "RDL         0kvppc\\Main.rk");
    rig.Send(Bod(4, static_cast<unsigned>(content.size()), "kvppc\\Main.rk"));
    SendBlocks(rig, 4, content, 200);
    rig.Send(Eod(4));
    ASSERT_TRUE(rig.PollFor("file"));
    EXPECT_EQ(rig.home.Read("Main.rk"), content);
    // The installed file takes its modification time from the Dfv.
    EXPECT_EQ(NetFiles::ModifiedTime(rig.home.File("Main.rk")), 1700000000);
    EXPECT_FALSE(NetFiles::Exists(rig.home.File("Main.rk~")));
    auto files = rig.sink.Of("file");
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].a, "Main.rk");
    // n is 1 for a downloaded file and 0 for one that was already current, as the repeat below
    // shows.
    EXPECT_EQ(files[0].n, 1);
    EXPECT_TRUE(rig.session().GetFilesInTransfer().empty());

    // The same file again at the same time is current: reloaded, not fetched.
    rig.Send(Dfv(1700000000, static_cast<unsigned>(content.size()), "kvppc\\Main.rk"));
    ASSERT_TRUE(rig.PollFor("file", 2));
    EXPECT_EQ(rig.sink.Of("file")[1].n, 0);
    // An empty read with a 100 timeout shows that no RDL went out.
    EXPECT_TRUE(rig.Texts(1, 100).empty());
}

TEST(Session, a_second_description_during_a_download_leaves_its_copy_alone) {
    SessionRig rig;
    rig.Hello();
    std::string content = Content(400);
    rig.Send(Dfv(1700000000, 400, "Broker_E.Txt"));
    ASSERT_EQ(rig.Texts(1).size(), 1u);
    rig.Send(Bod(1, 400, "Broker_E.Txt"));
    rig.Send(Ddt(1, '0', content.substr(0, 200)));
    // A repeated Dfv during the transfer neither requests the file again nor disturbs the open
    // partial copy.
    rig.Send(Dfv(1700000000, 400, "Broker_E.Txt"));
    rig.Send(Ddt(1, '1', content.substr(200)));
    rig.Send(Eod(1));
    ASSERT_TRUE(rig.PollFor("file"));
    EXPECT_EQ(rig.home.Read("Broker_E.Txt"), content);
    EXPECT_TRUE(rig.Texts(1, 200).empty());  // nothing fetched twice
}

TEST(Session, resumes_after_an_out_of_order_block_without_losing_the_start) {
    SessionRig rig;
    rig.Hello();
    std::string content = Content(1000);
    rig.Send(Dfv(1700000100, 1000, "Broker_C.Txt"));
    rig.Settle();
    ASSERT_EQ(rig.Texts(1).at(0), "RDL         0Broker_C.Txt");
    rig.Send(Bod(2, 1000, "Broker_C.Txt"));
    rig.Send(Ddt(2, '0', content.substr(0, 300)));
    rig.Send(Ddt(2, '2', content.substr(300, 300)));  // '1' expected
    rig.Settle();
    auto texts = rig.Texts(2);
    ASSERT_EQ(texts.size(), 2u);
    // An out-of-order block cancels the transfer with RCD and its id, then asks to resume at the
    // 300 bytes already kept.
    EXPECT_EQ(texts[0], "RCD02");
    EXPECT_EQ(texts[1], "RDL       300Broker_C.Txt");
    // The server answers the resume with a new transfer of the whole size
    // and the blocks from the offset.
    rig.Send(Bod(3, 1000, "Broker_C.Txt"));
    // The new transfer announces the full size but sends only the bytes from offset 300, and these
    // are appended to the kept copy.
    SendBlocks(rig, 3, content.substr(300), 350);
    rig.Send(Eod(3));
    ASSERT_TRUE(rig.PollFor("file"));
    EXPECT_EQ(rig.home.Read("Broker_C.Txt"), content);
    EXPECT_EQ(NetFiles::ModifiedTime(rig.home.File("Broker_C.Txt")), 1700000100);
}

TEST(Session, never_installs_a_resumed_file_that_misses_its_start) {
    SessionRig rig;
    rig.Hello();
    std::string content = Content(600);
    rig.Send(Dfv(1700000100, 600, "TimeTable.conf"));
    rig.Settle();
    rig.Texts(1);
    rig.Send(Bod(2, 600, "TimeTable.conf"));
    rig.Send(Ddt(2, '0', content.substr(0, 200)));
    // Counter '5' after '0' is out of order and triggers the same cancel and resume.
    rig.Send(Ddt(2, '5', content.substr(200, 200)));
    rig.Settle();
    rig.Texts(2);
    // A server that announces only the rest and is not appended to: the
    // copy is 400 bytes where the file has 600, so it is fetched again whole.
    std::filesystem::remove(rig.home.File("TimeTable.conf~"));
    rig.Send(Bod(3, 400, "TimeTable.conf"));
    rig.Send(Ddt(3, '0', content.substr(200)));
    rig.Send(Eod(3));
    rig.Settle(100);
    // The mismatched copy is not installed, and the target file never appears.
    EXPECT_FALSE(NetFiles::Exists(rig.home.File("TimeTable.conf")));
    auto texts = rig.Texts(1);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0], "RDL         0TimeTable.conf");
    rig.Send(Bod(4, 600, "TimeTable.conf"));
    SendBlocks(rig, 4, content, 250);
    rig.Send(Eod(4));
    ASSERT_TRUE(rig.PollFor("file"));
    EXPECT_EQ(rig.home.Read("TimeTable.conf"), content);
    EXPECT_EQ(NetFiles::ModifiedTime(rig.home.File("TimeTable.conf")), 1700000100);
}

TEST(Session, gives_up_a_file_that_never_arrives_whole) {
    SessionRig rig;
    rig.Hello();
    rig.OldFile("newsgroupname.txt", "keep me");
    rig.Send(Dfv(1700000100, 50, "newsgroupname.txt"));
    rig.Settle();
    rig.Texts(1);
    // Each attempt sends a five-byte block for a fifty-byte file, so the end block finds the copy
    // short.
    for (int attempt = 0; attempt < CSession::kMaxRetries; ++attempt) {
        rig.Send(Bod(1, 50, "newsgroupname.txt"));
        rig.Send(Ddt(1, '0', "short"));
        rig.Send(Eod(1));
        rig.Settle(80);
    }
    auto texts = rig.Texts(5, 300);
    EXPECT_EQ(texts.size(), static_cast<std::size_t>(CSession::kMaxRetries - 1));  // RDL 0 twice, then no more
    EXPECT_TRUE(rig.sink.HasStatus(L"Download failed: newsgroupname.txt"));
    EXPECT_EQ(rig.home.Read("newsgroupname.txt"), "keep me");  // the old file is never deleted first
    // After giving up, no transfer is left pending and no file callback has fired.
    EXPECT_TRUE(rig.session().GetFilesInTransfer().empty());
    EXPECT_TRUE(rig.sink.Of("file").empty());
}

TEST(Session, sends_ten_requests_per_batch_and_queues_a_name_once) {
    SessionRig rig;
    rig.Hello();
    // Twelve queries go out before any Dfv. Their RFV texts are drained so that only RDLs remain
    // to be read.
    for (int i = 0; i < 12; ++i) rig.session().SendFileQuery(("kvppc\\R" + std::to_string(i) + ".rk").c_str());
    rig.Texts(12);
    std::vector<std::string> dfvs;
    for (int i = 0; i < 12; ++i) dfvs.push_back(Dfv(1700000000, 0, "kvppc\\R" + std::to_string(i) + ".rk"));
    dfvs.push_back(Dfv(1700000000, 0, "kvppc\\R0.rk"));  // twice before its download starts
    rig.SendAll(dfvs);
    rig.Settle(100);
    auto texts = rig.Texts(12, 300);
    // Only ten RDLs go out in the first batch. The second Dfv for R0 is not queued again, which
    // leaves two names waiting.
    ASSERT_EQ(texts.size(), 10u);
    EXPECT_EQ(texts[0], "RDL         0kvppc\\R0.rk");
    EXPECT_EQ(rig.session().GetWaitingFiles().size(), 2u);
    // The next batch starts only when this one is done.
    std::vector<std::string> done;
    for (int i = 0; i < 10; ++i) {
        // Zero-size transfers, a Bod followed by an Eod, complete each of the ten.
        done.push_back(Bod(i, 0, "kvppc\\R" + std::to_string(i) + ".rk"));
        done.push_back(Eod(i));
    }
    rig.SendAll(done);
    rig.Settle(150);
    texts = rig.Texts(3, 300);
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0], "RDL         0kvppc\\R10.rk");
    EXPECT_EQ(texts[1], "RDL         0kvppc\\R11.rk");
    // R9 exists, so the empty files of the first batch were installed.
    EXPECT_TRUE(NetFiles::Exists(rig.home.File("R9.rk")));
}

TEST(Session, refuses_names_it_did_not_ask_for_or_that_leave_the_data_folder) {
    SessionRig rig;
    rig.Hello();
    // Parent references, separators, the empty name, a name that was never asked for and absolute
    // paths are all refused without an RDL.
    const char* names[] = {"../escape.txt", "a/b", "", "..", "cache.conf", "kvppc\\..", "kvppc\\../x", "/etc/passwd"};
    for (const char* n : names) rig.Send(Dfv(1700000000, 5, n));
    for (const char* n : names) rig.Send(Bod(9, 5, n));
    // No accepted name opened transfer 9, so this data block is stray.
    rig.Send(Ddt(9, '0', "owned"));
    rig.Send(Eod(9));
    rig.Settle(150);
    auto texts = rig.Texts(3, 200);
    ASSERT_EQ(texts.size(), 1u);  // only the cancel of the stray block
    EXPECT_EQ(texts[0], "RCD09");
    EXPECT_TRUE(rig.sink.HasStatus(L"Refused file name from server"));
    EXPECT_FALSE(NetFiles::Exists(rig.home.File("cache.conf")));
    EXPECT_FALSE(NetFiles::Exists(rig.home.File("../escape.txt")));
    EXPECT_FALSE(NetFiles::Exists(rig.home.File("cache.conf~")));
    // "LME.conf" comes unasked and is accepted.
    rig.Send(Dfv(1700000000, 3, "LME.conf"));
    rig.Settle();
    ASSERT_EQ(rig.Texts(1).at(0), "RDL         0LME.conf");
    rig.Send(Bod(1, 3, "LME.conf"));
    rig.Send(Ddt(1, '0', "abc"));
    rig.Send(Eod(1));
    ASSERT_TRUE(rig.PollFor("file"));
    EXPECT_EQ(rig.home.Read("LME.conf"), "abc");
}

// The rank menus other than "Main.rk" are never asked for: the server
// offers them, and they are taken under their own names.
TEST(Session, the_other_rank_menus_come_unasked_and_keep_their_own_names) {
    const struct { const char* offered; const char* kept; } menus[] = {
        {"kvppc\\MainSGX.rk", "MainSGX.rk"}, {"kvppc\\MAINMY.RK", "MainMy.rk"}, {"MainWt.rk", "MainWt.rk"}};
    int transfer = 1;
    for (const auto& m : menus) {
        SCOPED_TRACE(m.offered);
        SessionRig rig;
        rig.Hello();
        rig.Send(Dfv(1700000000, 4, m.offered));
        rig.Settle();
        ASSERT_EQ(rig.Texts(1).at(0), std::string("RDL         0") + m.offered);
        rig.Send(Bod(transfer, 4, m.offered));
        rig.Send(Ddt(transfer, '0', "menu"));
        rig.Send(Eod(transfer));
        ASSERT_TRUE(rig.PollFor("file"));
        EXPECT_EQ(rig.home.Read(m.kept), "menu");
        EXPECT_FALSE(rig.sink.HasStatus(L"Refused file name from server"));
        ++transfer;
    }
}

TEST(Session, a_name_in_another_case_is_written_under_the_name_asked_for) {
    SessionRig rig;
    rig.Hello();
    rig.Send(Dfv(1700000000, 2, "BROKER_C.TXT"));
    rig.Settle();
    ASSERT_EQ(rig.Texts(1).at(0), "RDL         0BROKER_C.TXT");
    rig.Send(Bod(1, 2, "BROKER_C.TXT"));
    rig.Send(Ddt(1, '0', "ok"));
    rig.Send(Eod(1));
    ASSERT_TRUE(rig.PollFor("file"));
    // The name that is written and reported uses the local spelling, although the RDL used the
    // server's spelling.
    EXPECT_EQ(rig.sink.Of("file")[0].a, "Broker_C.Txt");
    int count = 0;
    // Counting entries other than the log shows that no second file in the server's case was left
    // behind.
    for (const auto& e : std::filesystem::directory_iterator(rig.home.Path())) count += e.path().filename() != "oxlsock.log";
    EXPECT_EQ(count, 1);
    EXPECT_EQ(rig.home.Read("Broker_C.Txt"), "ok");
}

// Which file is reloaded after a download, and which when the local copy is
// already current.
TEST(Session, reloads_each_reference_file_by_its_name) {
    struct Case {
        const char* offered;  // as the server names it
        const char* local;    // the file in the data folder
        bool queried;         // asked for beyond the seven of the logon
        bool downloaded;
        bool current;
    } cases[] = {
        {"Broker_C.Txt", "Broker_C.Txt", false, true, false},
        {"Broker_E.Txt", "Broker_E.Txt", false, true, false},
        {"TimeTable.conf", "TimeTable.conf", false, true, false},
        {"newsgroupname.txt", "newsgroupname.txt", false, true, true},
        {"kvsymbols.menu", "kvsymbols.menu", false, false, false},
        {"KVSymbols.Menu", "kvsymbols.menu", false, false, false},
        {"MonitorDBItem.cfg", "MonitorDBItem.cfg", false, true, true},
        {"kvppc\\Main.rk", "Main.rk", false, true, true},
        {"LME.conf", "LME.conf", false, true, false},
        {"kvsymbols.hkse", "kvsymbols.hkse", true, true, true},
    };
    // Each case uses a fresh rig that downloads a three-byte file and then offers it again at the
    // same time. downloaded and current say whether a file callback fires on each of the two
    // offers.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.offered);
        SessionRig rig;
        rig.Hello();
        if (c.queried) {
            rig.session().SendFileQuery(c.local);
            rig.Texts(1);
        }
        // Downloaded.
        rig.Send(Dfv(1700000000, 3, c.offered));
        rig.Settle();
        ASSERT_EQ(rig.Texts(1).size(), 1u);
        rig.Send(Bod(1, 3, c.offered));
        rig.Send(Ddt(1, '0', "abc"));
        rig.Send(Eod(1));
        rig.Settle(150);
        ASSERT_EQ(rig.home.Read(c.local), "abc");
        ASSERT_EQ(rig.sink.Of("file").size(), c.downloaded ? 1u : 0u);
        if (c.downloaded) {
            EXPECT_EQ(rig.sink.Of("file")[0].a, c.local);
            EXPECT_EQ(rig.sink.Of("file")[0].n, 1);
        }
        // Current: the same time again.
        rig.sink.calls.clear();
        rig.Send(Dfv(1700000000, 3, c.offered));
        rig.Settle(150);
        EXPECT_TRUE(rig.Texts(1, 50).empty());  // not fetched again
        ASSERT_EQ(rig.sink.Of("file").size(), c.current ? 1u : 0u);
        if (c.current) EXPECT_EQ(rig.sink.Of("file")[0].n, 0);
    }
}

TEST(Session, a_partial_copy_that_cannot_be_created_does_not_stall_the_queue) {
    SessionRig rig;
    rig.Hello();
    std::filesystem::create_directory(rig.home.File("Broker_E.Txt~"));  // fopen of the copy fails
    rig.home.Write("Broker_E.Txt~/keep", "x");                            // and it cannot be removed
    rig.SendAll({Dfv(1700000000, 3, "Broker_E.Txt"), Dfv(1700000000, 3, "TimeTable.conf")});
    rig.Settle();
    ASSERT_EQ(rig.Texts(2).size(), 2u);
    rig.Send(Bod(1, 3, "Broker_E.Txt"));
    rig.Settle();
    EXPECT_TRUE(rig.sink.HasStatus(L"Cannot write Broker_E.Txt"));
    // The name that could not be written leaves the transfer list while the next queued name
    // stays, so the queue moves on.
    ASSERT_EQ(rig.session().GetFilesInTransfer().size(), 1u);
    EXPECT_EQ(rig.session().GetFilesInTransfer()[0], "TimeTable.conf");
}

TEST(Session, drops_a_batch_the_server_never_answers) {
    SessionRig rig;
    rig.Hello();
    rig.Send(Dfv(1700000000, 3, "Broker_E.Txt"));
    rig.Settle();
    ASSERT_EQ(rig.Texts(1).size(), 1u);
    // Moving past kTransferIdleMs with no Bod from the server drops the whole batch.
    ProgramClock::Advance(CSession::kTransferIdleMs + 1000);
    rig.Settle();
    EXPECT_TRUE(rig.session().GetFilesInTransfer().empty());
    EXPECT_TRUE(rig.sink.HasStatus(L"Download timed out"));
    // The name may be queued again.
    rig.Send(Dfv(1700000000, 3, "Broker_E.Txt"));
    rig.Settle();
    EXPECT_EQ(rig.Texts(1).size(), 1u);
}

TEST(Session, its_status_texts_follow_the_language_setting) {
    struct Case {
        int language;
        const wchar_t* refused;
        const wchar_t* cannotWrite;
        const wchar_t* timedOut;
    };
    const Case cases[] = {
        {1, L"Refused file name from server: ../x", L"Cannot write Broker_E.Txt", L"Download timed out"},
        {0, L"拒絕服務器傳來的檔案名稱: ../x", L"無法寫入 Broker_E.Txt", L"下載超時"},
        {2, L"拒绝服务器传来的文件名称: ../x", L"无法写入 Broker_E.Txt", L"下载超时"},
    };
    for (const Case& c : cases) {
        SessionRig rig;
        rig.sink.language = c.language;
        rig.Hello();
        std::filesystem::create_directory(rig.home.File("Broker_E.Txt~"));
        rig.home.Write("Broker_E.Txt~/keep", "x");
        // One setup produces all three messages: a refused name, a copy that cannot be opened, and
        // the remaining request timing out.
        rig.SendAll({Dfv(1700000000, 3, "../x"), Dfv(1700000000, 3, "Broker_E.Txt"), Dfv(1700000000, 3, "TimeTable.conf")});
        rig.Settle();
        rig.Send(Bod(1, 3, "Broker_E.Txt"));
        rig.Settle();
        ProgramClock::Advance(CSession::kTransferIdleMs + 1000);
        rig.Settle();
        EXPECT_TRUE(rig.sink.HasStatus(c.refused)) << c.language;
        EXPECT_TRUE(rig.sink.HasStatus(c.cannotWrite)) << c.language;
        EXPECT_TRUE(rig.sink.HasStatus(c.timedOut)) << c.language;
    }
}

TEST(Session, status_replies_reset_sequences_refuse_symbols_and_show_text) {
    SessionRig rig;
    rig.Hello();
    rig.Send("HKKSnot for you", 450);
    rig.Send("HKKNnot found", 599);
    rig.Send("HKKSchart", 650);
    rig.Send("HKKAwrong password");
    rig.Send("HKKXsomething");
    rig.Send("HKKKchecksum error");
    rig.Settle(100);
    // Only two of the three S and N replies reach the refused callback; the one naming "chart"
    // does not.
    auto refused = rig.sink.Of("refused");
    ASSERT_EQ(refused.size(), 2u);
    EXPECT_EQ(refused[0].n, 4501);
    EXPECT_EQ(refused[1].n, 5992);
    EXPECT_TRUE(rig.sink.HasStatus(L"access denied [wrong password"));
    EXPECT_TRUE(rig.sink.HasStatus(L"X [something"));
    // After 'K' both sequences start again at 0.
    EXPECT_EQ(rig.stack.m_pFramer->GetSendSequence(), 0);
    EXPECT_EQ(rig.stack.m_pFramer->GetExpectedSequence(), 0);
    rig.session().SendFileQuery("Broker_C.Txt");
    auto frames = rig.peer.ReceiveFrames(1);
    ASSERT_EQ(frames.size(), 1u);
    // The next client frame carries sequence 0 after the reset.
    EXPECT_EQ(FrameSequence(frames[0]), 0);
    // The rig's own server-side counter is reset as well, to match the 0 the session now expects.
    rig.seq = 0;
    rig.Send("DQRNxa double login");
    ASSERT_TRUE(rig.PollFor("autoreconnect"));
    EXPECT_EQ(rig.sink.Of("autoreconnect")[0].n, 0);
    EXPECT_TRUE(rig.sink.HasStatus(L"a double login"));
}

TEST(Session, server_time_sets_the_program_clock_and_renews_the_watch) {
    SessionRig rig;
    rig.Hello();
    ASSERT_TRUE(rig.session().IsWatchActive());
    // The watch runs on the monotonic clock, so advancing only that clock brings it close to
    // expiry without moving wall time.
    ProgramClock::AdvanceMonotonic(CSession::kWatchMs - 1000);
    EXPECT_FALSE(rig.session().IsWatchExpired());
    // UTC wall time 2026-05-04 06:07:08; the device zone is UTC+8.
    rig.Send("DUPxT04052026060708");
    ASSERT_TRUE(rig.PollFor("time"));
    // The program clock now reads the server's UTC time.
    EXPECT_EQ(ProgramClock::NowUtcMs() / 1000, ProgramClock::FromUtc(2026, 5, 4, 6, 7, 8) / 1000);
    SYSTEMTIME st;
    GetLocalTime(&st);
    // Local time is eight hours ahead of the UTC time that was set.
    EXPECT_EQ(st.wHour, 14);
    std::int64_t t = ProgramClock::FromLocal(2026, 5, 4, 6, 7, 8) / 1000;
    // Both values are t plus eight hours: one adds 28800 seconds, the other 480 minutes of 60
    // seconds.
    EXPECT_EQ(rig.sink.Of("time")[0].a, std::to_string(t + 28800));
    EXPECT_EQ(rig.sink.Of("time")[0].b, std::to_string(t + 480 * 60));
    // The watch runs on the monotonic clock: 100 s without a time message.
    ProgramClock::AdvanceMonotonic(CSession::kWatchMs - 1);
    EXPECT_FALSE(rig.session().IsWatchExpired());
    ProgramClock::AdvanceMonotonic(2);
    EXPECT_TRUE(rig.session().IsWatchExpired());
    // Impossible fields are ignored: the clock stays and the watch is not renewed.
    rig.Send("DUPxT32132026250000");
    rig.Settle();
    EXPECT_EQ(rig.sink.Of("time").size(), 1u);
    EXPECT_TRUE(rig.session().IsWatchExpired());
    // A step of the local time cannot fire or freeze the watch.
    rig.Send("DUPxT04052026060710");
    ASSERT_TRUE(rig.PollFor("time", 2));
    // An hour's jump in wall time leaves the watch alone, because it reads only monotonic time.
    ProgramClock::SetUtcMs(ProgramClock::NowUtcMs() + 3600 * 1000);
    EXPECT_FALSE(rig.session().IsWatchExpired());
}

TEST(Session, dispatches_values_news_series_and_security_records) {
    SessionRig rig;
    rig.Hello();
    // A DUPU record with two field/value pairs gives two key callbacks. Each key joins the code
    // and field with '/', and the value keeps its padding.
    rig.Send("DUPUI0005      3 123.450             4 1.000               .");
    rig.Send("DUPXI0005      3 9.000               .");  // unknown flag: nothing
    // DUPL records split on '~' and give one slot callback per entry.
    rig.Send("DUPLi00012 12.5~00013 7~.");
    // The series callback's n carries the number passed alongside this message.
    rig.Send("DQRHDS01", 651);
    rig.Send("DQRRYE1700000000003AB1234Nkey*HSBC results", 752);
    rig.Send("DUPLNC1700000000003AB1234Nkey*pushed");
    rig.Send("DQREnE1700000000003AB1234Nkey*found", 800);
    rig.Settle(100);
    auto keys = rig.sink.Of("key");
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_EQ(keys[0].a, "0005/3");
    EXPECT_EQ(keys[0].b, "123.450             ");
    EXPECT_EQ(keys[0].n, 2);
    auto slots = rig.sink.Of("slot");
    ASSERT_EQ(slots.size(), 2u);
    EXPECT_EQ(slots[1].a, "13");
    EXPECT_EQ(slots[1].b, "7");
    EXPECT_EQ(slots[1].n, 0);
    ASSERT_EQ(rig.sink.Of("series").size(), 1u);
    EXPECT_EQ(rig.sink.Of("series")[0].n, 651);
    EXPECT_EQ(rig.sink.Of("newslist").at(0).n, 'Y');
    EXPECT_EQ(rig.sink.Of("newsitem").at(0).n, 'Y');
    // 1700000000 is 2023-11-15 06:13:20 local (UTC+8).
    EXPECT_EQ(rig.sink.Of("search").at(0).b, "23/11/15 ");
}

TEST(Session, writes_company_information_once_per_reply) {
    SessionRig rig;
    rig.Hello();
    for (int round = 0; round < 2; ++round) {
        // Each round sends a request and gets a two-part reply ending with the 'Y' part. After two
        // rounds the file holds only one reply's text, so each reply rewrites the file.
        rig.session().SendCompanyInfoRequest('E', "0005");
        rig.Send("DQRCE0005      first line\n");
        rig.Send("DQRCY0005      second line\n");
        ASSERT_TRUE(rig.PollFor("company", static_cast<std::size_t>(round) + 1));
    }
    EXPECT_EQ(rig.home.Read("Company/E0005"), "first line\nsecond line\n");
    // The callback gets the text with each "\n" turned into "\r\n".
    EXPECT_EQ(rig.sink.Of("company")[1].a, "first line\r\nsecond line\r\n");
    // A code containing a path writes no file and fires no callback.
    rig.session().SendCompanyInfoRequest('E', "../x");
    rig.Send("DQRCY../x      owned");
    rig.Settle();
    EXPECT_FALSE(NetFiles::Exists(rig.home.File("x")));
    EXPECT_EQ(rig.sink.Of("company").size(), 2u);
}

// A story dialog opened inside dispatch lets the tick run again: the nested
// poll must not dispatch, and a disconnect from inside must not free the
// session under the running dispatch.
TEST(Session, a_dialog_inside_dispatch_neither_nests_nor_frees_the_running_session) {
    SessionRig rig;
    rig.Hello();
    int stories = 0;
    // onStory runs inside the dispatch of the first story and pumps the tick, as a modal dialog
    // would.
    rig.sink.onStory = [&] {
        ++stories;
        // The nested Poll must not dispatch the second story, so the story count stays at one.
        rig.stack.Poll();  // the tick runs inside the dialog
        EXPECT_EQ(rig.sink.Of("story").size(), 1u);
        // Teardown inside dispatch clears m_pSession at once but defers freeing it, which leaves
        // one deferred object pending.
        rig.stack.Teardown();  // the connection is lost and torn down meanwhile
        EXPECT_EQ(rig.stack.m_pSession, nullptr);
        EXPECT_EQ(rig.stack.GetDeferredCount(), 1);
    };
    rig.Send("DQRMC1700000000005AB1234one\ntwo");
    rig.Send("DQRMC1700000000005AB1234three");
    std::string all = HandFrame(rig.seq, 0, "DQRMC1700000000005AB1234x");
    // Polls repeatedly until the story callback has run, or until the limit of 1500.
    ASSERT_TRUE(WaitUntil([&] { return stories > 0; }, [&] { rig.stack.Poll(); }, 1500));
    EXPECT_EQ(stories, 1);
    EXPECT_EQ(rig.sink.Of("story")[0].b, "one\r\ntwo");
    EXPECT_EQ(rig.stack.GetDeferredCount(), 0);  // freed once the outer call returned
    EXPECT_FALSE(rig.stack.IsBusy());
}
