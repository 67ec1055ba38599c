// The client against a hostile server: downloads that do not stop, company
// information nobody asked for, links planted in the data folder, frames
// with lying lengths and floods of damage.
#include "SessionRig.h"
#include "tests/HostileFolder.h"

#include "net/EnvelopeFramer.h"
#include "net/NetFiles.h"
#include "net/OXLSockPort.h"
#include "net/WireCodec.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace {

char Counter(int i) { return static_cast<char>('0' + i % 10); }

// Asks for a file and answers with its description, so that a download starts.
void StartDownload(SessionRig& rig, const std::string& name, unsigned size, int transfer) {
    rig.Send(Dfv(1700000000, size, name));
    rig.Settle();
    ASSERT_EQ(rig.Texts(1).size(), 1u);
    rig.Send(Bod(transfer, size, name));
}

}  // namespace

// ---------------------------------------------------------------------------
// Downloads

TEST(Hostile, a_download_that_passes_its_announced_size_is_stopped_and_its_copy_removed) {
    struct Case {
        const char* what;
        std::vector<std::size_t> blocks;
    } cases[] = {
        {"endless 999-byte blocks", std::vector<std::size_t>(40, 999)},
        {"blocks that add up past the size", {60, 60, 60}},
    };
    for (const Case& c : cases) {
        SessionRig rig;
        rig.Hello();
        StartDownload(rig, "Broker_E.Txt", 100, 1);
        for (std::size_t i = 0; i < c.blocks.size(); ++i)
            rig.Send(Ddt(1, Counter(static_cast<int>(i)), std::string(c.blocks[i], 'x')));
        rig.Settle(150);
        EXPECT_LE(NetFiles::Size(rig.home.File("Broker_E.Txt~")), 100) << c.what;
        EXPECT_FALSE(NetFiles::Exists(rig.home.File("Broker_E.Txt~"))) << c.what;
        EXPECT_FALSE(NetFiles::Exists(rig.home.File("Broker_E.Txt"))) << c.what;
        EXPECT_TRUE(rig.sink.HasStatus(L"Download larger than announced, refused: Broker_E.Txt")) << c.what;
        EXPECT_TRUE(rig.session().GetFilesInTransfer().empty()) << c.what;
        EXPECT_EQ(rig.session().GetOpenDownloads(), 0) << c.what;
        // The transfer is cancelled (and so is every later block of it).
        auto texts = rig.Texts(1);
        ASSERT_GE(texts.size(), 1u) << c.what;
        for (const auto& t : texts) EXPECT_EQ(t, "RCD01") << c.what;
        // An end message afterwards installs nothing.
        rig.Send(Eod(1));
        rig.Settle();
        EXPECT_FALSE(NetFiles::Exists(rig.home.File("Broker_E.Txt"))) << c.what;
    }
}

// A server may announce up to 4 GiB. Each file is taken up to the most its
// reader reads back; an announcement above that is refused with a status
// text, whether it comes with the file's description or its transfer.
TEST(Hostile, an_announced_size_beyond_what_the_file_can_be_is_refused) {
    constexpr unsigned KiB = 1024, MiB = 1024 * KiB;
    struct Case {
        const char* offered;
        const char* local;
        unsigned bound;
        bool query;  // asked for beyond the logon's seven
    } cases[] = {
        {"Broker_C.Txt", "Broker_C.Txt", 1 * MiB, false},
        {"kvppc\\Main.rk", "Main.rk", 64 * KiB, false},
        {"kvppc\\MainSGX.rk", "MainSGX.rk", 64 * KiB, false},
        {"kvsymbols.menu", "kvsymbols.menu", 4 * MiB, false},
        {"kvsymbols.hkse", "kvsymbols.hkse", 16 * MiB, true},
        {"TimeTable.conf", "TimeTable.conf", 4 * MiB, false},
        {"LME.conf", "LME.conf", 4 * MiB, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.offered);
        const std::string refused = std::string("Download too large, refused: ") + c.local;
        SessionRig rig;
        rig.Hello();
        if (c.query) {
            rig.session().SendFileQuery(c.local);
            rig.Texts(1);
        }
        // Described too large: not asked for.
        for (unsigned size : {c.bound + 1, 0xFFFFFFFFu}) {
            rig.sink.status.clear();
            rig.Send(Dfv(1700000000, size, c.offered));
            rig.Settle();
            EXPECT_TRUE(rig.Texts(1, 100).empty()) << size;
            EXPECT_TRUE(rig.sink.HasStatus(CString(refused.c_str()))) << size;
            EXPECT_TRUE(rig.session().GetWaitingFiles().empty()) << size;
        }
        // At the bound it is fetched; a transfer announced at 4 GiB is then
        // refused without a copy, its blocks are cancelled and the queue
        // goes on.
        rig.sink.status.clear();
        rig.Send(Dfv(1700000000, c.bound, c.offered));
        rig.Settle();
        ASSERT_EQ(rig.Texts(1).size(), 1u);
        rig.Send(Bod(3, 0xFFFFFFFFu, c.offered));
        rig.Send(Ddt(3, '0', std::string(999, 'x')));
        rig.Settle(100);
        EXPECT_TRUE(rig.sink.HasStatus(CString(refused.c_str())));
        EXPECT_FALSE(NetFiles::Exists(rig.home.File(std::string(c.local) + "~")));
        EXPECT_EQ(rig.session().GetOpenDownloads(), 0);
        EXPECT_TRUE(rig.session().GetFilesInTransfer().empty());
        EXPECT_EQ(rig.Texts(1).at(0), "RCD03");
    }
}

TEST(Hostile, a_partial_copy_never_outlives_its_transfer) {
    {  // the server stops answering: the batch is given up with its copy
        SessionRig rig;
        rig.Hello();
        StartDownload(rig, "Broker_E.Txt", 100, 1);
        rig.Send(Ddt(1, '0', std::string(50, 'x')));
        rig.Settle();
        ASSERT_TRUE(NetFiles::Exists(rig.home.File("Broker_E.Txt~")));
        ProgramClock::Advance(CSession::kTransferIdleMs + 1000);
        rig.Settle();
        EXPECT_FALSE(NetFiles::Exists(rig.home.File("Broker_E.Txt~")));
    }
    {  // the session ends mid-transfer
        SessionRig rig;
        rig.Hello();
        StartDownload(rig, "TimeTable.conf", 100, 2);
        rig.Send(Ddt(2, '0', std::string(50, 'x')));
        rig.Settle();
        ASSERT_TRUE(NetFiles::Exists(rig.home.File("TimeTable.conf~")));
        rig.stack.Teardown();
        EXPECT_FALSE(NetFiles::Exists(rig.home.File("TimeTable.conf~")));
    }
}

// A partial copy a killed run left goes only with its own file's download
// (its size is not the server's); the user's names ending in "~", an
// editor's copy of a page file among them, are never touched.
TEST(Hostile, a_partial_copy_a_killed_run_left_goes_only_with_its_own_files_download) {
    SessionRig rig;
    rig.OldFile("TimeTable.conf~", "half");
    rig.OldFile("Monitor1.mon~", "mine");
    rig.OldFile("notes.txt~", "mine");
    rig.Hello();
    rig.Send(Dfv(1700000000, 10, "TimeTable.conf"));
    rig.Send(Dfv(1700000000, 10, "Monitor1.mon~"));
    rig.Settle(100);
    EXPECT_FALSE(NetFiles::Exists(rig.home.File("TimeTable.conf~")));
    EXPECT_EQ(rig.home.Read("Monitor1.mon~"), "mine");
    EXPECT_EQ(rig.home.Read("notes.txt~"), "mine");
    EXPECT_FALSE(NetFiles::Exists(rig.home.File("Monitor1.mon~~")));
    EXPECT_TRUE(rig.sink.HasStatus(L"Refused file name from server: Monitor1.mon~"));
}

// The files the program keeps for the user are never a download's name,
// whatever their case; every reference file is.
TEST(Hostile, a_download_never_takes_a_name_of_the_users_files) {
    const struct {
        const char* name;
        bool users;
    } cases[] = {
        {"kvpda-registry.txt", true},  {"KVPDA-Registry.TXT", true},   {"kvpda-registry.key", true},
        {"kvpda-registry.txt.tmp123-4", true}, {"kvpda", true},
        {"Kvpda-Reg", true},           {"kvpda-server", true},         {"Monitor1.mon", true},
        {"INDEX.MON", true},           {"Futures1.fut", true},         {"Option0.OPT", true},
        {"Alert.alert", true},         {"Portfolio1.Profit", true},    {"HKEXS.rec", true},
        {"FXBOARD.fpg", true},         {"QUOTE.FPG", true},            {"cache.conf", true},
        {"Ticker.Conf", true},         {"Search.conf", true},          {"Rank1.conf", true},
        {"Chart01", true},             {"CHART01", true},              {"Chart7", true},
        {"20261214E.ar", true},        {"20261214c.AR", true},
        {"NewsHdrRef.txt", true},      {"NEWSHDRREF.TXT", true},
        {"Monitor1.mon.bak", true},    {"TopGain.rk.bak", true},       {"Main.rk.BAK3", true},
        {"notes.txt.bak9", true},      {"Main.rk~", true},             {"notes.txt~", true},
        // Every name a server may rightly give.
        {"Broker_C.Txt", false},       {"BROKER_E.TXT", false},        {"TimeTable.conf", false},
        {"TIMETABLE.CONF", false},     {"newsgroupname.txt", false},   {"kvsymbols.menu", false},
        {"KVSymbols.HKSE", false},     {"kvsymbols.forex", false},     {"MonitorDBItem.cfg", false},
        {"Main.rk", false},            {"MainSGX.rk", false},          {"MAINMY.RK", false},
        {"MainWt.rk", false},          {"TopGain.rk", false},          {"TopVol.rk", false},
        {"TopWt.rk", false},           {"LME.conf", false},            {"lme.CONF", false},
        {"E0005", false},
        // A market's symbol file, whatever its key reads like.
        {"kvsymbols.opt", false},      {"kvsymbols.fut", false},       {"KVSymbols.AR", false},
        {"kvsymbols.conf", false},     {"kvsymbols.bak", false},       {"kvsymbols.mon", false},
        {"kvsymbols.bak3", false},     {"kvsymbols.kvpda", false},
        // Near a symbol file's name but the user's: another prefix, or the
        // partial copy a download keeps beside it.
        {"xkvsymbols.opt", true},      {"kvsymbol.opt", true},         {"kvsymbols-opt.opt", true},
        {"kvsymbols.opt~", true},
        // Near the forms above but none of them.
        {"Chartist.rk", false},        {"Chart", false},               {"notes.bak10", false},
        {"ChartAnalysis", false},      {"oxlsock.log", false},         {"TopGain.rk.tmp4242-17", false},
        {"report.tmp", false},         {"a.tmp12", false},             {"a.tmp-1", false},
        {"monitor", false},            {"conf", false},                {"Rank.rk", false},
        {"bar.bak.rk", false},         {"kvsymbol.rk", false},         {"x.archive", false},
    };
    for (const auto& c : cases) EXPECT_EQ(NetFiles::IsUserFileName(c.name), c.users) << c.name;
}

// A rank menu (or any list) that names the user's files: not one is asked
// for, and one the server sends anyway is refused; the status line names
// every refused name.
TEST(Hostile, a_list_naming_the_users_files_replaces_none_of_them) {
    SessionRig rig;
    rig.Hello();
    const char* users[] = {"kvppc\\kvpda-registry.txt", "kvppc\\Monitor1.mon", "kvppc\\TICKER.CONF"};
    for (const char* n : users) rig.OldFile(NetFiles::BaseName(n), "the user's");
    for (const char* n : users) rig.session().SendFileQuery(n);
    rig.session().SendFileQuery("kvppc\\TopGain.rk");
    rig.Texts(4);
    for (const char* n : users) rig.Send(Dfv(2000000000, 6, n));
    rig.Send(Dfv(2000000000, 6, "kvppc\\TopGain.rk"));
    rig.Settle(100);
    auto texts = rig.Texts(4, 300);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0], "RDL         0kvppc\\TopGain.rk");
    int transfer = 1;
    for (const char* n : users) {
        rig.SendAll({Bod(transfer, 6, n), Ddt(transfer, '0', "server"), Eod(transfer)});
        ++transfer;
    }
    rig.SendAll({Bod(transfer, 6, "kvppc\\TopGain.rk"), Ddt(transfer, '0', "sheet!"), Eod(transfer)});
    ASSERT_TRUE(rig.PollFor("file"));
    rig.Settle(100);
    EXPECT_EQ(rig.home.Read("TopGain.rk"), "sheet!");
    for (const char* n : users) {
        const std::string base = NetFiles::BaseName(n);
        EXPECT_EQ(rig.home.Read(base), "the user's") << base;
        EXPECT_FALSE(NetFiles::Exists(rig.home.File(base + "~"))) << base;
    }
    for (const char* n : users)
        EXPECT_TRUE(rig.sink.HasStatus(L"Refused file name from server: " + CString(n))) << n;
    EXPECT_EQ(rig.sink.Of("file").size(), 1u);
}

// However many names a server makes the client refuse, each refusal is
// said in a text held to the name's first 60 characters.
TEST(Hostile, every_refused_name_is_said_within_its_first_60_characters) {
    SessionRig rig;
    rig.Hello();
    const std::string pad(80, 'x');
    const std::size_t before = rig.sink.status.size();
    rig.Send(Dfv(1700000000, 5, "cache.conf"));
    for (int i = 0; i < 300; ++i) rig.Send(Dfv(1700000000, 5, "../" + std::to_string(i) + pad));
    ASSERT_TRUE(WaitUntil([&] { return rig.sink.status.size() >= before + 301; }, [&] { rig.stack.Poll(); }));
    EXPECT_EQ(rig.sink.status[before], L"Refused file name from server: cache.conf");
    for (std::size_t i = before; i < rig.sink.status.size(); ++i) EXPECT_LE(rig.sink.status[i].GetLength(), 31 + 60);
}

TEST(Hostile, links_planted_for_a_download_never_write_outside_the_data_folder) {
    {  // the partial copy's name is a link: a fresh file is made in its place
        Outside outside;
        SessionRig rig;
        rig.Hello();
        ASSERT_EQ(::symlink(outside.target().c_str(), rig.home.File("Broker_E.Txt~").c_str()), 0);
        StartDownload(rig, "Broker_E.Txt", 4, 1);
        rig.Send(Ddt(1, '0', "abcd"));
        rig.Send(Eod(1));
        ASSERT_TRUE(rig.PollFor("file"));
        EXPECT_EQ(ReadPlain(outside.target()), "outside file");
        EXPECT_FALSE(IsLink(rig.home.File("Broker_E.Txt")));
        EXPECT_EQ(rig.home.Read("Broker_E.Txt"), "abcd");
    }
    {  // the reference file itself is a link: it is not replaced
        Outside outside;
        SessionRig rig;
        rig.Hello();
        ASSERT_EQ(::symlink(outside.target().c_str(), rig.home.File("TimeTable.conf").c_str()), 0);
        StartDownload(rig, "TimeTable.conf", 4, 2);
        rig.Send(Ddt(2, '0', "abcd"));
        rig.Send(Eod(2));
        rig.Settle(150);
        EXPECT_TRUE(rig.sink.HasStatus(L"Cannot replace TimeTable.conf"));
        EXPECT_TRUE(IsLink(rig.home.File("TimeTable.conf")));
        EXPECT_EQ(ReadPlain(outside.target()), "outside file");
        EXPECT_TRUE(rig.sink.Of("file").empty());
    }
}

// ---------------------------------------------------------------------------
// Company information

TEST(Hostile, company_information_nobody_asked_for_never_reaches_the_disk) {
    SessionRig rig;
    rig.Hello();
    std::vector<std::string> pieces;
    for (int i = 0; i < 300; ++i) {
        char head[32];
        std::snprintf(head, sizeof head, "DQRC%c%04d      ", i % 2 ? 'Y' : 'N', i);
        pieces.push_back(head + std::string(500, 'u'));
    }
    rig.SendAll(pieces);
    rig.Settle(200);
    EXPECT_FALSE(NetFiles::Exists(rig.home.File("Company")));
    EXPECT_TRUE(rig.sink.Of("company").empty());

    // Asked for: taken once, then the symbol is closed again.
    rig.session().SendCompanyInfoRequest('E', "0005");
    rig.Send("DQRCY0005      asked for");
    ASSERT_TRUE(rig.PollFor("company"));
    rig.Send("DQRCY0005      again, unasked");
    rig.Settle();
    EXPECT_EQ(rig.sink.Of("company").size(), 1u);
    EXPECT_EQ(rig.home.Read("Company/E0005"), "asked for");
}

TEST(Hostile, one_symbols_company_information_is_bounded) {
    SessionRig rig;
    rig.Hello();
    rig.session().SendCompanyInfoRequest('E', "0005");
    const std::string piece(8000, 'c');
    const std::size_t count = CSession::kMaxCompanyBytes / piece.size() + 5;
    for (std::size_t i = 0; i < count; ++i) rig.Send("DQRCN0005      " + piece);
    rig.Send("DQRCY0005      end");
    rig.Settle(300);
    EXPECT_TRUE(rig.sink.HasStatus(L"Company information too long: 0005"));
    EXPECT_FALSE(NetFiles::Exists(rig.home.File("Company/E0005")));
    EXPECT_TRUE(rig.sink.Of("company").empty());
}

TEST(Hostile, company_information_never_follows_a_planted_link) {
    {  // "Company" is a link to a folder elsewhere
        Outside outside;
        SessionRig rig;
        rig.Hello();
        ASSERT_EQ(::symlink(outside.dir.c_str(), rig.home.File("Company").c_str()), 0);
        rig.session().SendCompanyInfoRequest('E', "0005");
        rig.Send("DQRCY0005      text");
        rig.Settle();
        EXPECT_EQ(outside.Entries(), 1u);  // only its own file
        EXPECT_TRUE(rig.sink.HasStatus(L"Cannot write Company"));
        EXPECT_TRUE(rig.sink.Of("company").empty());
    }
    {  // the symbol's file is a link to a file elsewhere
        Outside outside;
        SessionRig rig;
        rig.Hello();
        std::filesystem::create_directory(rig.home.File("Company"));
        ASSERT_EQ(::symlink(outside.target().c_str(), rig.home.File("Company/E0005").c_str()), 0);
        rig.session().SendCompanyInfoRequest('E', "0005");
        rig.Send("DQRCY0005      text");
        ASSERT_TRUE(rig.PollFor("company"));
        EXPECT_EQ(ReadPlain(outside.target()), "outside file");
        EXPECT_FALSE(IsLink(rig.home.File("Company/E0005")));
        EXPECT_EQ(rig.home.Read("Company/E0005"), "text");
    }
}

// ---------------------------------------------------------------------------
// Frames

// A data frame declares 999 bytes and holds 10: the frames after it are
// read again from the next SOH, whether the bytes come in bulk or one by one.
TEST(Hostile, a_declared_length_longer_than_the_data_loses_no_frame_after_it) {
    std::string stream = HandFrame(0, 0, "DDT010999" + std::string(10, 'p'));
    std::vector<std::string> sent;
    for (int i = 1; i <= 120; ++i) {
        char text[16];
        std::snprintf(text, sizeof text, "EOD%02d", i % 100);
        sent.push_back(text);
        stream += HandFrame(i, 0, text);
    }
    for (bool bulk : {true, false}) {
        CEnvelopeFramer f(nullptr);
        std::vector<std::string> got;
        auto take = [&](int r) {
            if (r != CEnvelopeFramer::FRAME_GOOD && r != CEnvelopeFramer::FRAME_SEQUENCE) return;
            char buf[CEnvelopeFramer::kBufferSize];
            int len = f.GetFrameLength() - 7;
            f.TakeFrame(buf);
            got.emplace_back(buf, static_cast<std::size_t>(len));
        };
        if (bulk) {
            std::size_t off = 0;
            for (int guard = 0; guard < 10000; ++guard) {
                int used = 0;
                int n = static_cast<int>(stream.size() - off);
                int r = f.PushBytes(reinterpret_cast<const BYTE*>(stream.data() + off), n, used);
                off += static_cast<std::size_t>(used);
                if (r == CEnvelopeFramer::FRAME_NONE && off == stream.size()) break;
                take(r);
            }
        } else {
            for (unsigned char c : stream) take(f.PushByte(c));
        }
        EXPECT_EQ(got, sent) << (bulk ? "bulk" : "byte by byte");
    }
}

// Damaged frames are answered and dropped in one go: the record behind a
// flood of them comes out of the first call.
TEST(Hostile, a_flood_of_damaged_frames_is_drained_in_one_call) {
    TempHome home;
    COXLSockPort port(1 << 20);
    CEnvelopeFramer framer(&port);
    CWireCodec codec(&framer);
    std::string flood;
    for (int i = 0; i < 1500; ++i) {
        std::string bad = HandFrame(i, 0, i % 2 ? "DQRNxbroken" : "ZZZunknown class");
        if (i % 2) bad[bad.size() - 3] = bad[bad.size() - 3] == '0' ? '1' : '0';  // checksum
        flood += bad;
    }
    flood += HandFrame(1500, 0, "DQRN0after the flood");
    ASSERT_EQ(port.FeedReceived(flood.data(), static_cast<int>(flood.size())), static_cast<int>(flood.size()));
    CWireRecord record;
    ASSERT_EQ(codec.Receive(record), 1);
    EXPECT_EQ(record.type, WT_DQRN);
    EXPECT_STREQ(record.Body<WireDQRN>().text, "after the flood");
}
