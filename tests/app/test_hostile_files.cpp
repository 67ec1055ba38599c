// The program on a hostile data folder: pipes in place of its files, files
// far larger than anything it writes, page-cache entries it cannot open and
// partial copies left by an earlier run.
#include "AppFixture.h"
#include "tests/FileSystemFaults.h"
#include "tests/HostileFolder.h"

#include "app/PageCache.h"
#include "app/Ticker.h"
#include "app/TickerSettingDlg.h"
#include "chart/KvPDAChartPage.h"
#include "fullpage/DemoPages.h"
#include "fullpage/KvPDAFullPage.h"
#include "pages/AlertPage.h"
#include "pages/KvPDAFuturesPage.h"
#include "pages/KvPDAOptionPage.h"
#include "pages/KvPDARankPage.h"
#include "pages/KvPDASearch.h"
#include "pages/MonitorPage.h"
#include "pages/PortfolioPage.h"
#include "platform/TextFile.h"
#include "platform/ui/TestDriver.h"

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

// Opening a pipe with no writer for reading would wait for ever: the alarm
// ends the test process if anything still blocks; a start and exit of the
// whole program get longer.
constexpr unsigned kHangSeconds = 30;

}  // namespace

TEST_F(AppTest, named_pipes_in_place_of_its_files_hold_neither_the_start_nor_the_exit) {
    HangGuard guard(kHangSeconds);
    RegisterAllKinds();
    const char* names[] = {"cache.conf",        "ticker.conf",       "MonitorDBItem.cfg", "Main.rk",
                           "HKEXS.fpg",         "kvpda-registry.txt", "kvpda-registry.key", "TimeTable.conf",
                           "Broker_C.Txt",      "Broker_E.Txt",      "newsgroupname.txt", "NewsHdrRef.txt"};
    for (const char* n : names) ASSERT_EQ(::mkfifo((m_home + "/" + n).c_str(), 0600), 0) << n;
    ASSERT_TRUE(Start());
    EXPECT_EQ(theApp.GetPageCount(), 1);  // the alert page
    Stop();
    for (const char* n : names) EXPECT_TRUE(IsFifo(m_home + "/" + n)) << n << " was replaced";
}

TEST_F(AppTest, an_oversized_cache_conf_or_ticker_conf_is_refused_and_left_as_it_is) {
    RegisterAllKinds();
    std::string cache = "[CACHE]\n0=Monitor1,1\n";
    while (cache.size() <= CPageCache::kMaxFileBytes) cache += "# padding padding padding padding padding\n";
    std::string ticker = "[Record]\nHSI=133,140,148\n";
    while (ticker.size() <= CTicker::kMaxFileBytes) ticker += "NEWS\n";
    WriteData("cache.conf", cache);
    WriteData("ticker.conf", ticker);
    ASSERT_TRUE(Start());
    EXPECT_EQ(Page(L"Monitor1"), nullptr);
    EXPECT_NE(theApp.m_statusText.Find(L"cache.conf is too large"), -1) << theApp.m_statusText.GetString();
    CTicker band;  // made at logon; loaded here as the logon does
    band.Load();
    EXPECT_TRUE(band.GetItem(2).IsEmpty());
    EXPECT_NE(theApp.m_statusText.Find(L"ticker.conf is too large"), -1) << theApp.m_statusText.GetString();
    theApp.OpenMonitorPage(L"Monitor2", L"");
    Stop();
    EXPECT_EQ(ReadData("cache.conf"), cache);
    EXPECT_EQ(ReadData("ticker.conf"), ticker);
}

TEST_F(AppTest, cache_entries_whose_page_cannot_be_opened_are_written_back) {
    // Rank pages cannot be made in this run: their entry waits for a later one.
    for (int kind : {0, 1, 2, 3, 4, 5, 6, 8, 9, 11, 12})
        theApp.SetPageCreator(kind, [](const CString&) { return new CCountingPage; });
    theApp.SetPageCreator(7, nullptr);
    WriteData("cache.conf", "[CACHE]\n0=Alert,6\n1=Rank4,7\n2=Monitor1,1\n[OTHERS]\ncurrent=Monitor1,1\n");
    ASSERT_TRUE(Start());
    EXPECT_NE(Page(L"Monitor1"), nullptr);
    Stop();
    EXPECT_EQ(ReadData("cache.conf"), "[CACHE]\n0=Alert,6\n1=Monitor1,1\n2=Rank4,7\n[OTHERS]\ncurrent=Monitor1,1\n");
}

// A start deletes nothing but "ticker.log": every name ending in "~" stays.
TEST_F(AppTest, start_leaves_every_name_ending_in_a_tilde) {
    RegisterAllKinds();
    WriteData("Main.rk", "[GENERAL]\nNUMRANK=1\n[RANK0]\nFILE=TopGain.rk\n");
    // Partial downloads a killed run left go with their file's next
    // download; an editor's copy or any other name is the user's.
    const char* names[] = {"Main.rk~", "Broker_C.Txt~", "TopGain.rk~", "Monitor1.mon~", "notes.txt~", "ticker.conf~"};
    for (const char* n : names) WriteData(n, std::string("bytes of ") + n);
    ASSERT_TRUE(Start());
    Stop();
    for (const char* n : names) EXPECT_EQ(ReadData(n), std::string("bytes of ") + n);
}

// ---------------------------------------------------------------------------
// The pages' own files at exit: what could not be read whole is left as it
// was, byte for byte.

namespace {

// Missing: the control, every page writes its file at exit.
enum class Bad { Missing, Garbage, OverLimit, Link, Pipe };

const char* BadName(Bad b) {
    switch (b) {
    case Bad::Missing: return "missing";
    case Bad::Garbage: return "garbage";
    case Bad::OverLimit: return "over_the_limit";
    case Bad::Link: return "link";
    case Bad::Pipe: return "pipe";
    }
    return "";
}

// Bytes no page could take: control characters, NULs and broken lines.
std::string Garbage(unsigned seed) {
    std::string s;
    unsigned x = seed * 2654435761u + 1;
    for (int i = 0; i < 3000; ++i) {
        x = x * 1103515245u + 12345u;
        s += static_cast<char>((x >> 16) & 0xFF);
    }
    return s;
}

// A sound settings text padded with comment lines past the settings cap.
std::string OverLimit(const std::string& head) {
    std::string s = head;
    while (s.size() <= kMaxTextFileBytes + 1024) s += "; a comment line the user keeps in this file\n";
    return s;
}

struct PageFileCase {
    const char* file;
    const char* head;  // sound settings the page would take
};

const PageFileCase kPageFiles[] = {
    {"Futures0.fut", "[General]\nColNumber=2\nSymbol=HHI\n[FutField]\nFIELD0=0,50\nFIELD1=2,50\n"},
    {"Option0.opt", "[General]\nColNumber=2\nSymbol=HSIOZ6\n[Field]\nFIELD0=0,50\nFIELD1=2,50\n"},
    {"Rank1.conf", "[GENERAL]\nRANKNUM=2\nIsBestFit=0\nCurrentPage=TopGain.rk\n"},
    {"Chart01", "[General]\nSymbol=5\nHistType=4\n[HISTSYMBOL]\nSYM0=5\n"},
    {"HKEXS.rec", "[Symbols]\nstock=H5\n[HISTSYMBOL]\nSYM0=5\n"},
    {"FXBOARD.rec", "[Symbols]\nleft=EURUSD\n"},
    {"Search.conf", "[General]\nMARKET=HKFE\n"},
};

// What the pages with files of their own need in the data folder: the
// demo page designs, the rank page's menu and sheets as a download leaves
// them, the search page's markets.
void WritePagesData(const std::string& home) {
    ASSERT_TRUE(WriteDemoPageFiles(CString(home.c_str())));
    for (const auto& e : std::filesystem::directory_iterator(StandInDataDir() + "/kvppc"))
        std::filesystem::copy_file(e.path(), home + "/" + e.path().filename().string());
    for (const char* name : {"kvsymbols.menu", "kvsymbols.hkse", "kvsymbols.hkfe", "kvsymbols.forex"})
        std::filesystem::copy_file(StandInDataDir() + "/" + name, home + "/" + name);
}

class PageFilesAtExit : public StandInAppTest, public ::testing::WithParamInterface<Bad> {};

}  // namespace

TEST_P(PageFilesAtExit, a_page_file_that_cannot_be_read_whole_is_left_byte_for_byte) {
    HangGuard guard(kHangSeconds);
    const Bad bad = GetParam();
    Outside outside;
    ASSERT_NO_FATAL_FAILURE(WritePagesData(m_home));
    WriteData("cache.conf", "[CACHE]\n0=Futures0,4\n1=Option0,8\n2=Rank1,7\n3=Chart01,2\n4=FXBOARD.fpg,0\n"
                            "5=HKEXS.FPG,0\n[OTHERS]\ncurrent=HKEXS.FPG,0\n");
    std::vector<std::string> kept;
    unsigned seed = 1;
    for (const PageFileCase& c : kPageFiles) {
        const std::string path = m_home + "/" + c.file;
        switch (bad) {
        case Bad::Missing: break;
        case Bad::Garbage: WriteData(c.file, Garbage(seed++)); break;
        case Bad::OverLimit: WriteData(c.file, OverLimit(c.head)); break;
        case Bad::Link: ASSERT_EQ(::symlink(outside.target().c_str(), path.c_str()), 0); break;
        case Bad::Pipe: ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); break;
        }
        kept.push_back(bad == Bad::Garbage || bad == Bad::OverLimit ? ReadData(c.file) : std::string());
    }
    ASSERT_TRUE(Start());
    for (const char* name : {"Futures0", "Option0", "Rank1", "Chart01", "FXBOARD.fpg", "HKEXS.FPG"})
        EXPECT_NE(theApp.FindPageEntry(CString(name)), nullptr) << name;
    ASSERT_EQ(theApp.OpenSearchPage(), 1);
    theApp.OnAppExit();
    RunUntil([] { return false; }, 2);
    Stop();

    for (std::size_t i = 0; i < std::size(kPageFiles); ++i) {
        const std::string name = kPageFiles[i].file;
        const std::string path = m_home + "/" + name;
        switch (bad) {
        case Bad::Missing:
            EXPECT_FALSE(ReadData(name.c_str()).empty()) << name << " was not written";
            break;
        case Bad::Garbage:
        case Bad::OverLimit: EXPECT_TRUE(ReadData(name.c_str()) == kept[i]) << name << " was rewritten"; break;
        case Bad::Link: EXPECT_TRUE(IsLink(path)) << name; break;
        case Bad::Pipe: EXPECT_TRUE(IsFifo(path)) << name; break;
        }
        EXPECT_FALSE(std::filesystem::exists(path + ".bak")) << name;
    }
    EXPECT_EQ(ReadPlain(outside.target()), "outside file");
    EXPECT_EQ(outside.Entries(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Bad, PageFilesAtExit,
                         ::testing::Values(Bad::Missing, Bad::Garbage, Bad::OverLimit, Bad::Link, Bad::Pipe),
                         [](const ::testing::TestParamInfo<Bad>& i) { return std::string(BadName(i.param)); });

// ---------------------------------------------------------------------------
// A damaged page file is rewritten only once its copy stands beside it as
// "<file>.bak": when the copy cannot be made (a folder or a link in its
// place, a full disk where the bytes must be copied) the file stays as it
// is, byte for byte, and the status line says so. Free: the control, the
// copy is made and the file written anew. The copy is a file of its own,
// its bytes copied, so a full disk leaves the file as it is; each on a file
// system with hard links and on one without (the finished copy then goes
// under its name by a rename that never replaces). The files are the
// user's at 0600 and stay so.

namespace {

enum class BakPlace { Free, Folder, Link, FullDisk };
enum class Links { Work, Fail };

const char* BakPlaceName(BakPlace b) {
    switch (b) {
    case BakPlace::Free: return "free";
    case BakPlace::Folder: return "folder";
    case BakPlace::Link: return "link";
    case BakPlace::FullDisk: return "full_disk";
    }
    return "";
}

// The room a full disk leaves (FileSizeLimit): the damaged files are
// larger than that, the pages' own files far smaller.
constexpr rlim_t kRoomLeft = 8 * 1024;

// A text with a line no settings reader takes, grown past the room left.
std::string Damaged(const std::string& head, const std::string& bad = "this line is not a setting\n") {
    std::string s = head + bad + "; the user's own comment\n";
    while (s.size() <= 20 * 1024) s += "; a comment line the user keeps in this file\n";
    return s;
}

template <class T>
T* Open(const wchar_t* name) {
    CPageEntry* e = theApp.FindPageEntry(CString(name));
    return e ? dynamic_cast<T*>(e->m_pPage) : nullptr;
}

struct GuardedFile {
    const char* file;
    std::string bytes;
    // The user's change, then the page's own save (its result unused: the
    // file tells).
    std::function<void()> changeAndSave;
};

class DamagedPageFiles : public StandInAppTest, public ::testing::WithParamInterface<std::tuple<BakPlace, Links>> {};

// The user's change on each list page that keeps a file of the user's,
// then the page's own save.
void ChangeMonitor() {
    auto* p = Open<CKvPDAMonitorPage>(L"Monitor1");
    p->OnSymbolTyped(1, L"00700", false);
    p->SaveMonitorSettings();
}
void ChangeFutures() {
    auto* p = Open<CKvPDAFuturesPage>(L"Futures0");
    p->SetSymbol(L"HSI");
    p->SaveFuturesSettings();
}
void ChangeOption() {
    auto* p = Open<CKvPDAOptionPage>(L"Option0");
    p->SetSymbol(L"HSIOF7");
    p->SaveOptionSettings();
}
void ChangeRank() {
    auto* p = Open<CKvPDARankPage>(L"Rank1");
    p->OnMenuCommand(3003);
    p->SaveRankSettings();
}
void ChangeAlert() {
    auto* p = dynamic_cast<CKvPDAAlert*>(theApp.m_pAlertPage);
    p->OnTyped(0, 0, L"00005");
    p->SaveAlertSettings();
}
void ChangePortfolio() {
    auto* p = Open<CKvPDAPortfolio>(L"Portfolio1");
    p->SetPosition(0, {L"00005", 0, L"10", L"2k"});
    p->SavePortfolioSettings();
}

}  // namespace

TEST_P(DamagedPageFiles, are_rewritten_only_after_their_copy_was_made) {
    HangGuard guard(kHangSeconds);
    const auto [place, links] = GetParam();
    std::unique_ptr<NoHardLinks> noLinks;
    if (links == Links::Fail) noLinks = std::make_unique<NoHardLinks>();
    const bool copied = place == BakPlace::Free;
    Outside outside;
    ASSERT_NO_FATAL_FAILURE(WritePagesData(m_home));
    WriteData("cache.conf", "[CACHE]\n0=Futures0,4\n1=Option0,8\n2=Rank1,7\n3=Chart01,2\n4=FXBOARD.fpg,0\n"
                            "5=HKEXS.FPG,0\n6=Monitor1,1\n7=Portfolio1,12\n[OTHERS]\ncurrent=Monitor1,1\n");
    std::string ticker = "[Record]\nHSI=133,140,148\nHSINF1=133,118,147,155\n";
    while (ticker.size() <= CTicker::kMaxFileBytes) ticker += "NEWS\n";  // more than the band reads
    std::vector<GuardedFile> files = {
        {"Monitor1.mon",
         Damaged("[General]\nColNumber=1\n", "BkColor=zzz\n") + "[Symbol]\nROW0=00005\nROW30=00941\n[UnifyType]\nUNIFY0=133,61\n",
         ChangeMonitor},
        {"Futures0.fut", Damaged("[General]\nColNumber=2\nSymbol=HHI\n"), ChangeFutures},
        {"Option0.opt", Damaged("[General]\nColNumber=2\nSymbol=HSIOZ6\n"), ChangeOption},
        {"Rank1.conf", Damaged("[GENERAL]\nRANKNUM=2\nIsBestFit=0\nCurrentPage=TopGain.rk\n"), ChangeRank},
        {"Chart01", Damaged("[General]\nSymbol=5\nHistType=4\n"),
         [] { auto* p = Open<CKvPDAChartPage>(L"Chart01"); p->SetSymbol(L"00700"); p->SaveSettings(); }},
        {"FXBOARD.rec", Damaged("[Symbols]\n"),
         [] { auto* p = Open<CKvPDAFullPage>(L"FXBOARD.fpg"); p->SetSymbol(L"USDJPY"); p->SaveSymbols(); }},
        {"HKEXS.rec", Damaged("[Symbols]\n"),
         [] { auto* p = Open<CKvPDAFullPage>(L"HKEXS.FPG"); p->SetSymbol(L"00700"); p->SaveSymbols(); }},
        {"Search.conf", Damaged("[General]\nMARKET=HKFE\n"),
         [] {
             ASSERT_EQ(theApp.OpenSearchPage(), 1);
             auto* p = dynamic_cast<CKvPDASearch*>(theApp.m_pCurrentPage);
             ASSERT_NE(p, nullptr);
             CComboBox& markets = p->GetMarketCombo();
             ASSERT_GT(markets.GetCount(), 1);
             markets.SetCurSel(markets.GetCurSel() == 0 ? 1 : 0);
             p->SaveSearchSettings();
         }},
        {"Alert.alert", Damaged("[General]\nCounter=1\n"), ChangeAlert},
        {"Portfolio1.profit", Damaged("[General]\nCOL0=30\n"), ChangePortfolio},
        {"ticker.conf", ticker,
         [] {
             CTickerSettingDlg dlg;
             TestDriver::WhenModal([](CWnd* d) { d->SendMessage(WM_COMMAND, IDOK, 0); });
             dlg.DoModal();
         }},
    };
    std::vector<ino_t> inodes;
    for (const GuardedFile& f : files) {
        WriteData(f.file, f.bytes);
        ASSERT_EQ(::chmod((m_home + "/" + f.file).c_str(), 0600), 0);
        inodes.push_back(InodeOf(m_home + "/" + f.file));
        const std::string bak = m_home + "/" + f.file + ".bak";
        if (place == BakPlace::Folder) {
            ASSERT_TRUE(std::filesystem::create_directory(bak));
        } else if (place == BakPlace::Link) {
            ASSERT_EQ(::symlink(outside.target().c_str(), bak.c_str()), 0);
        }
    }
    ASSERT_TRUE(Start());
    for (const wchar_t* name : {L"Futures0", L"Option0", L"Rank1", L"Chart01", L"FXBOARD.fpg", L"HKEXS.FPG", L"Monitor1",
                                L"Portfolio1"})
        ASSERT_NE(theApp.FindPageEntry(CString(name)), nullptr) << CString(name).GetString();
    {
        std::unique_ptr<FileSizeLimit> full;
        if (place == BakPlace::FullDisk) full = std::make_unique<FileSizeLimit>(kRoomLeft);
        for (const GuardedFile& f : files) {
            SCOPED_TRACE(f.file);
            theApp.m_statusText.Empty();
            f.changeAndSave();
            const bool refused = theApp.m_statusText.Find(CString(f.file) + L" cannot be copied to .bak") >= 0;
            EXPECT_EQ(refused, !copied) << theApp.m_statusText.GetString();
        }
        theApp.OnAppExit();
        RunUntil([] { return false; }, 2);
        Stop();
    }
    for (std::size_t i = 0; i < files.size(); ++i) {
        const GuardedFile& f = files[i];
        SCOPED_TRACE(f.file);
        const std::string path = m_home + "/" + f.file;
        const std::string bak = path + ".bak";
        EXPECT_EQ(ModeOf(path), 0600u);
        if (copied) {
            EXPECT_TRUE(ReadData((std::string(f.file) + ".bak").c_str()) == f.bytes);
            EXPECT_FALSE(ReadData(f.file) == f.bytes) << "not written anew";
            EXPECT_EQ(ModeOf(bak), 0600u);
            // A file of its own, never a second name of the file.
            EXPECT_NE(InodeOf(bak), inodes[i]);
            continue;
        }
        switch (place) {
        case BakPlace::Free: break;
        case BakPlace::FullDisk:
            EXPECT_TRUE(ReadData(f.file) == f.bytes);
            EXPECT_FALSE(std::filesystem::exists(bak));
            break;
        case BakPlace::Folder:
            EXPECT_TRUE(ReadData(f.file) == f.bytes);
            EXPECT_TRUE(std::filesystem::is_directory(bak));
            EXPECT_TRUE(std::filesystem::is_empty(bak));
            break;
        case BakPlace::Link:
            EXPECT_TRUE(ReadData(f.file) == f.bytes);
            EXPECT_TRUE(IsLink(bak));
            break;
        }
    }
    EXPECT_EQ(ReadPlain(outside.target()), "outside file");
    EXPECT_EQ(outside.Entries(), 1u);
}

INSTANTIATE_TEST_SUITE_P(BakPlace, DamagedPageFiles,
                         ::testing::Combine(::testing::Values(BakPlace::Free, BakPlace::Folder, BakPlace::Link,
                                                              BakPlace::FullDisk),
                                            ::testing::Values(Links::Work, Links::Fail)),
                         [](const ::testing::TestParamInfo<std::tuple<BakPlace, Links>>& i) {
                             return std::string(BakPlaceName(std::get<0>(i.param))) +
                                    (std::get<1>(i.param) == Links::Fail ? "_without_links" : "");
                         });

namespace {

// What a list page could not keep when it loaded its file.
enum class Lossy { NoKey, LongText, RowsPast, NotText };

const char* LossyName(Lossy l) {
    switch (l) {
    case Lossy::NoKey: return "row_without_its_key";
    case Lossy::LongText: return "text_of_60000_characters";
    case Lossy::RowsPast: return "rows_past_the_page";
    case Lossy::NotText: return "bytes_that_are_not_text";
    }
    return "";
}

std::string Rows(const char* format, int count) {
    std::string out;
    char line[128];
    for (int i = 0; i < count; ++i) {
        std::snprintf(line, sizeof line, format, i, i);
        out += line;
    }
    return out;
}

struct LossyFile {
    const char* file;
    std::string bytes;
    void (*changeAndSave)();
    // What the rewritten file still holds beside the copy ("" nothing
    // asked): none of these files is byte for byte what its page writes
    // back, so a copy of each stands beside before the rewrite.
    std::string keeps;
};

std::vector<LossyFile> LossyFiles(Lossy l) {
    const std::string longText(60000, 'A');
    const std::string notText = "00\xFF\xC3" "5";
    switch (l) {
    case Lossy::NoKey:
        return {
            {"Portfolio1.profit", "[General]\nCOL0=30\n[REC0]\nBUYSELL=1\nOPEN=10\nVOL=2k\n", ChangePortfolio, ""},
            {"Alert.alert", "[General]\nCounter=1\n[SYMBOL]\n[LOWER]\nROW3=10\n[UPPER]\nROW3=12\n", ChangeAlert,
             "[LOWER]\nROW0=\nROW1=\nROW2=\nROW3=10\n"},
            {"Monitor1.mon", "[General]\nColNumber=1\n[Symbol]\nROW0=00005\n[UnifyType]\nUNIFY0=133,61\n[CNAME]\nROW2=x\n",
             ChangeMonitor, ""},
            {"Futures0.fut", "[General]\nColNumber=2\nSymbol=HHI\n[FutField]\nFIELD0=0,50\nFIELD1=7\n", ChangeFutures, ""},
            {"Option0.opt", "[General]\nColNumber=2\nSymbol=HSIOZ6\n[Field]\nFIELD0=0,50\nFIELD1=7\n", ChangeOption, ""},
            {"Rank1.conf", "[GENERAL]\nRANKNUM=2\nIsBestFit=0\nCurrentPage=TopGain.rk\n[TopGain.rk]\nE0=30\n=70\n", ChangeRank,
             ""},
        };
    case Lossy::LongText:
        return {
            {"Portfolio1.profit", "[General]\nCOL0=30\n[REC0]\nSYMBOL=" + longText + "\nBUYSELL=0\nOPEN=1\nVOL=1\n",
             ChangePortfolio, ""},
            {"Alert.alert", "[General]\nCounter=1\n[SYMBOL]\nROW1=" + longText + "\n", ChangeAlert, ""},
            {"Monitor1.mon", "[General]\nColNumber=1\n[Symbol]\nROW0=" + longText + "\n[UnifyType]\nUNIFY0=133,61\n",
             ChangeMonitor, ""},
            {"Futures0.fut", "[General]\nColNumber=1\nSymbol=" + longText + "\n[FutField]\nFIELD0=0,50\n", ChangeFutures, ""},
            {"Option0.opt", "[General]\nColNumber=1\nSymbol=" + longText + "\n[Field]\nFIELD0=0,50\n", ChangeOption, ""},
            {"Rank1.conf", "[GENERAL]\nRANKNUM=2\nIsBestFit=0\nCurrentPage=" + longText + "\n", ChangeRank, ""},
        };
    case Lossy::RowsPast:
        return {
            {"Portfolio1.profit", "[General]\nCOL0=30\n" + Rows("[REC%d]\nSYMBOL=%05d\nBUYSELL=0\nOPEN=1\nVOL=1\n", 1200),
             ChangePortfolio, ""},
            {"Alert.alert", "[General]\nCounter=1\n[SYMBOL]\n" + Rows("ROW%d=%05d\n", 1200), ChangeAlert, ""},
            {"Monitor1.mon",
             "[General]\nColNumber=1\n[Symbol]\n" + Rows("ROW%d=%05d\n", 1200) + "[UnifyType]\nUNIFY0=133,61\n",
             ChangeMonitor, ""},
            {"Futures0.fut", "[General]\nColNumber=1200\nSymbol=HHI\n[FutField]\n" + Rows("FIELD%d=%d,50\n", 1200),
             ChangeFutures, ""},
            {"Option0.opt", "[General]\nColNumber=1200\nSymbol=HSIOZ6\n[Field]\n" + Rows("FIELD%d=%d,50\n", 1200),
             ChangeOption, ""},
            {"Rank1.conf", "[GENERAL]\nRANKNUM=2\nIsBestFit=0\nCurrentPage=TopGain.rk\n[TopGain.rk]\n" + Rows("E%d=%d\n", 1200),
             ChangeRank, ""},
        };
    case Lossy::NotText:
        return {
            {"Portfolio1.profit", "[General]\nCOL0=30\n[REC0]\nSYMBOL=" + notText + "\nBUYSELL=0\nOPEN=1\nVOL=1\n",
             ChangePortfolio, ""},
            {"Alert.alert", "[General]\nCounter=1\n[SYMBOL]\nROW1=" + notText + "\n", ChangeAlert, ""},
            {"Monitor1.mon", "[General]\nColNumber=1\n[Symbol]\nROW0=" + notText + "\n[UnifyType]\nUNIFY0=133,61\n",
             ChangeMonitor, ""},
            {"Futures0.fut", "[General]\nColNumber=1\nSymbol=" + notText + "\n[FutField]\nFIELD0=0,50\n", ChangeFutures, ""},
            {"Option0.opt", "[General]\nColNumber=1\nSymbol=" + notText + "\n[Field]\nFIELD0=0,50\n", ChangeOption, ""},
            {"Rank1.conf", "[GENERAL]\nRANKNUM=2\nIsBestFit=0\nCurrentPage=" + notText + "\n", ChangeRank, ""},
        };
    }
    return {};
}

class LossyPageFiles : public StandInAppTest, public ::testing::WithParamInterface<Lossy> {};

}  // namespace

// A list page whose file is not byte for byte what it writes back for
// what it read rewrites it only once the user changed the page, and only
// beside a copy of it: the copy holds the file byte for byte, and the new
// file what the page took from it.
TEST_P(LossyPageFiles, are_rewritten_only_beside_a_copy_of_what_they_held) {
    HangGuard guard(kHangSeconds);
    ASSERT_NO_FATAL_FAILURE(WritePagesData(m_home));
    WriteData("cache.conf", "[CACHE]\n0=Futures0,4\n1=Option0,8\n2=Rank1,7\n3=Monitor1,1\n4=Portfolio1,12\n"
                            "[OTHERS]\ncurrent=Monitor1,1\n");
    const std::vector<LossyFile> files = LossyFiles(GetParam());
    for (const LossyFile& f : files) WriteData(f.file, f.bytes);
    ASSERT_TRUE(Start());
    for (const wchar_t* name : {L"Futures0", L"Option0", L"Rank1", L"Monitor1", L"Portfolio1"})
        ASSERT_NE(theApp.FindPageEntry(CString(name)), nullptr) << CString(name).GetString();
    for (const LossyFile& f : files) {
        SCOPED_TRACE(f.file);
        f.changeAndSave();
    }
    theApp.OnAppExit();
    RunUntil([] { return false; }, 2);
    Stop();
    for (const LossyFile& f : files) {
        SCOPED_TRACE(f.file);
        const std::string bak = std::string(f.file) + ".bak";
        const std::string now = ReadData(f.file);
        EXPECT_TRUE(ReadData(bak.c_str()) == f.bytes) << "no copy of the file as it was";
        EXPECT_FALSE(now == f.bytes) << "not written anew";
        EXPECT_NE(now.find(f.keeps), std::string::npos) << now.substr(0, 300);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, LossyPageFiles,
                         ::testing::Values(Lossy::NoKey, Lossy::LongText, Lossy::RowsPast, Lossy::NotText),
                         [](const ::testing::TestParamInfo<Lossy>& i) { return std::string(LossyName(i.param)); });
