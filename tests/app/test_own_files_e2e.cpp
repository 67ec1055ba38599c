// The files the program rewrites besides the list pages' (the chart page's
// file, the full pages' ".rec" files, "Search.conf", "ticker.conf",
// "cache.conf" and the registry file), in whole runs of the program against
// the stand-in quote server: a file whose bytes are not the program's
// rewrite of what it read is left as it is while the user changes nothing,
// and kept in a copy beside it before it is rewritten; a file the program
// wrote comes back unchanged, with no copy.
#include "AppFixture.h"

#include "fullpage/KvPDAFullPage.h"
#include "pages/SettingsText.h"
#include "platform/Files.h"
#include "platform/Registry.h"
#include "platform/ui/TestDriver.h"
#include "res/ConvTables.h"
#include "res/ShellResources.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

class OwnFiles : public StandInAppTest {
protected:
    // One run of the whole program, connected: what the user does (nothing
    // when empty) after a few seconds, then the Exit command.
    void Run(const std::function<void()>& user = {}) {
        if (m_runs++ == 0) {
            StartServer(Options());
            Provision(Address());
        } else {
            RestartServerAndRenew();
        }
        ASSERT_TRUE(Start());
        ASSERT_TRUE(RunUntil([] { return theApp.m_bConnected == 1; })) << theApp.m_statusText.GetString();
        RunUntil([] { return false; }, 50);
        if (user) user();
        theApp.OnAppExit();
        RunUntil([] { return false; }, 2);
        Stop();
    }
    int m_runs = 0;
};

std::string CacheOf(const char* page) {
    return std::string("[CACHE]\n0=Alert,6\n1=") + page + "\n[OTHERS]\ncurrent=" + page + "\n";
}

// What the user left in a file the program rewrites, and the page that
// rewrites it.
struct DamageCase {
    const char* name;
    const char* file;
    std::string bytes;
    const char* page;  // its cache line: name,kind
    // False where the page changes what it holds by itself (the stock page
    // puts the symbol it shows first in its history): the file may then be
    // rewritten, its bytes kept in the copy beside.
    bool inPlace = true;
};

void PrintTo(const DamageCase& c, std::ostream* os) { *os << c.name; }

const std::string kChart = "[General]\nSymbol=00005\nHistType=4\nChartType=0\nStudy1=0\nStudy2=0\n[HISTSYMBOL]\nSYM0=00005\n";
const std::string kQuote = "[Symbols]\r\nQuote=00005\r\n";
const std::string kStockHead = "[Symbols]\r\nstock=H5\r\n[HISTSYMBOL]\r\nSYM0=5";

std::vector<DamageCase> DamageCases() {
    const std::string long150(150, 'S');
    return {
        {"chart_a_comment", "Chart01", kChart + "; my chart\n", "Chart01,2"},
        {"chart_an_unknown_key", "Chart01", "[General]\nZoom=3\n" + kChart.substr(10), "Chart01,2"},
        {"chart_another_section", "Chart01", kChart + "[Mine]\nA=1\n", "Chart01,2"},
        {"chart_a_symbol_of_150_characters", "Chart01", "[General]\nSymbol=" + long150 + kChart.substr(22), "Chart01,2"},
        {"quote_a_comment", "Quote.rec", "; my quote page\r\n" + kQuote, "QUOTE.FPG,0"},
        {"quote_an_unknown_key", "Quote.rec", kQuote + "Old=00005\r\n", "QUOTE.FPG,0"},
        {"quote_another_section", "Quote.rec", kQuote + "[Mine]\r\nA=1\r\n", "QUOTE.FPG,0"},
        {"quote_line_feeds_alone", "Quote.rec", "[Symbols]\nQuote=00005\n", "QUOTE.FPG,0"},
        {"stock_history_with_a_name", "HKEXS.rec", kStockHead + ",HSBC\r\n", "HKEXS.FPG,0"},
        {"stock_history_of_150_characters", "HKEXS.rec", kStockHead + "\r\nSYM1=" + long150 + "\r\n", "HKEXS.FPG,0"},
        {"stock_history_led_by_another_symbol", "HKEXS.rec",
         "[Symbols]\r\nstock=H5\r\n[HISTSYMBOL]\r\nSYM0=00005,HSBC\r\n", "HKEXS.FPG,0", false},
        {"page_cache_a_comment", "cache.conf", CacheOf("Chart01,2") + "; my pages\n", "Chart01,2"},
        {"page_cache_carriage_returns", "cache.conf", "[CACHE]\r\n0=Alert,6\r\n1=Chart01,2\r\n", "Chart01,2"},
    };
}

class DamagedFiles : public OwnFiles, public ::testing::WithParamInterface<DamageCase> {};

// A file the program rewrites and the user left otherwise than the program
// writes it stays byte for byte, with no copy, through a run in which the
// user changes nothing; where the page changed what it holds by itself,
// the copy beside holds the file byte for byte.
TEST_P(DamagedFiles, are_left_as_they_are_while_the_user_changes_nothing) {
    const DamageCase& c = GetParam();
    if (std::string(c.file) != "cache.conf") WriteData("cache.conf", CacheOf(c.page));
    WriteData(c.file, c.bytes);
    const std::string page = std::string(c.page).substr(0, std::string(c.page).find(','));
    ASSERT_NO_FATAL_FAILURE(Run([&] { EXPECT_NE(theApp.FindPageEntry(CString(page.c_str())), nullptr) << page; }));
    if (c.inPlace) {
        EXPECT_TRUE(ReadData(c.file) == c.bytes) << ReadData(c.file);
        EXPECT_TRUE(Copies(c.file).empty());
    } else {
        EXPECT_TRUE(ReadData((std::string(c.file) + ".bak").c_str()) == c.bytes);
        EXPECT_EQ(Copies(c.file), std::vector<std::string>{std::string(c.file) + ".bak"});
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, DamagedFiles, ::testing::ValuesIn(DamageCases()),
                         [](const ::testing::TestParamInfo<DamageCase>& i) { return std::string(i.param.name); });

}  // namespace

// "Search.conf" with what the page does not write: opening the search page
// and leaving it changes nothing; choosing another market keeps the file
// in a copy and says so.
TEST_F(OwnFiles, search_conf_keeps_what_the_page_does_not_write) {
    const std::string user = "[General]\nMARKET=HKSE\n; my market\nLAST=00005\n";
    WriteData("Search.conf", user);
    ASSERT_NO_FATAL_FAILURE(Run([this] {
        ASSERT_EQ(theApp.OpenSearchPage(), 1);
        RunUntil([] { return false; }, 20);
    }));
    EXPECT_TRUE(ReadData("Search.conf") == user) << ReadData("Search.conf");
    EXPECT_TRUE(Copies("Search.conf").empty());
}

// The files as the program wrote them come back unchanged from a run in
// which the user changes nothing but pressing OK in Ticker Setting, and no
// copy is made: "ticker.conf" as start-up creates it is the dialog's own.
TEST_F(OwnFiles, files_the_program_wrote_come_back_unchanged_with_no_copy) {
    const char* files[] = {"Chart01", "Quote.rec", "HKEXS.rec", "Search.conf", "ticker.conf", "cache.conf",
                           "kvpda-registry.txt"};
    ASSERT_NO_FATAL_FAILURE(Run([this] {
        ASSERT_EQ(theApp.OpenChartPage(L"00005"), 1);
        ASSERT_EQ(theApp.OpenFullPage(L"QUOTE.FPG", L"00700"), 1);
        ASSERT_EQ(theApp.OpenFullPage(L"HKEXS.FPG", L"00005"), 1);
        ASSERT_EQ(theApp.OpenNewsPage(), 1);
        ASSERT_EQ(theApp.OpenSearchPage(), 1);
        RunUntil([] { return false; }, 30);
    }));
    std::vector<std::string> written;
    for (const char* f : files) {
        written.push_back(ReadData(f));
        EXPECT_FALSE(written.back().empty()) << f << " was not written";
    }
    ASSERT_NO_FATAL_FAILURE(Run([this] {
        ASSERT_EQ(theApp.OpenSearchPage(), 1);
        RunUntil([] { return false; }, 20);
        TestDriver::WhenModal([](CWnd* dlg) { dlg->SendMessage(WM_COMMAND, IDOK, 0); });
        theApp.OnTickerSetting();
    }));
    for (std::size_t i = 0; i < std::size(files); ++i) {
        EXPECT_TRUE(ReadData(files[i]) == written[i]) << files[i] << ":\n" << ReadData(files[i]) << "\nwas\n" << written[i];
        EXPECT_TRUE(Copies(files[i]).empty()) << files[i];
    }
}

// OK in Ticker Setting rewrites "ticker.conf" whatever it held: what the
// dialog does not write (a comment, a field past the two it writes) stays
// in a copy, and the status line says where, in the user's language.
TEST_F(OwnFiles, ticker_setting_keeps_what_its_rewrite_drops_in_a_copy_and_says_where) {
    const std::string user = "[Record]\n; my band\nHSI=133,140,148\nHSINF1=133,118,147,155\n00005=133,140,148,155\nNEWS\n";
    WriteData("ticker.conf", user);
    const struct {
        int language;
        const wchar_t* status;
    } languages[] = {{1, L"ticker.conf kept as ticker.conf.bak"},
                     {0, L"ticker.conf 已備份為 ticker.conf.bak"},
                     {2, L"ticker.conf 已备份为 ticker.conf.bak"}};
    ASSERT_NO_FATAL_FAILURE(Run([&] {
        for (const auto& l : languages) {
            theApp.SetLanguage(l.language);
            WriteData("ticker.conf", user);
            theApp.m_statusText.Empty();
            TestDriver::WhenModal([](CWnd* dlg) { dlg->SendMessage(WM_COMMAND, IDOK, 0); });
            theApp.OnTickerSetting();
            EXPECT_EQ(CString(theApp.m_statusText).Trim(), CString(l.status));
            EXPECT_TRUE(ReadData("ticker.conf.bak") == user);
            EXPECT_EQ(ReadData("ticker.conf"), "[Record]\nHSI=133,140,148\nHSINF1=133,118,147,155\n00005=133,140\nNEWS\n");
        }
    }));
    EXPECT_EQ(Copies("ticker.conf"), std::vector<std::string>{"ticker.conf.bak"});
}

// The page cache is rewritten at every exit: a hand-edited one waits for
// a change of the open pages, then is kept beside.
TEST_F(OwnFiles, a_hand_edited_page_cache_is_kept_beside_once_the_open_pages_change) {
    const std::string user = CacheOf("Chart01,2") + "; my pages\n";
    WriteData("cache.conf", user);
    ASSERT_NO_FATAL_FAILURE(Run([this] { ASSERT_EQ(theApp.OpenFullPage(L"QUOTE.FPG", L"00700"), 1); }));
    EXPECT_TRUE(ReadData("cache.conf.bak") == user);
    EXPECT_EQ(ReadData("cache.conf"), "[CACHE]\n0=Alert,6\n1=Chart01,2\n2=Quote.fpg,0\n[OTHERS]\ncurrent=Quote.fpg,0\n");
}

// A warrant shown on the stock page writes "HKEXW.rec", a file the page
// did not read: the user's is kept beside first; the page's own is
// replaced with no copy.
TEST_F(OwnFiles, the_stock_page_keeps_a_users_warrant_file_beside_before_writing_its_own) {
    WriteData("cache.conf", CacheOf("HKEXS.FPG,0"));
    WriteData("HKEXS.rec", "[Symbols]\r\nstock=H13456\r\n[HISTSYMBOL]\r\n");
    const std::string user = "[Symbols]\r\nstock=H13456\r\n; my warrants\r\n[HISTSYMBOL]\r\n";
    WriteData("HKEXW.rec", user);
    auto warrant = [this] {
        ASSERT_TRUE(RunUntil([] {
            auto* p = dynamic_cast<CKvPDAFullPage*>(theApp.FindPage(L"HKEXS.FPG"));
            return p && p->GetPageName() == L"HKEXW.FPG";
        }));
    };
    ASSERT_NO_FATAL_FAILURE(Run(warrant));
    EXPECT_TRUE(ReadData("HKEXW.rec.bak") == user);
    const std::string own = ReadData("HKEXW.rec");
    EXPECT_NE(own.find("stock=H13456\r\n"), std::string::npos) << own;
    EXPECT_EQ(own.find("my warrants"), std::string::npos) << own;
    ASSERT_NO_FATAL_FAILURE(Run(warrant));
    EXPECT_TRUE(ReadData("HKEXW.rec") == own);
    EXPECT_EQ(Copies("HKEXW.rec"), std::vector<std::string>{"HKEXW.rec.bak"});
}

namespace {

// A file of size bytes that takes no disk but its first block: text, then
// a hole.
void Sparse(const std::string& path, const std::string& head, off_t size) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0) << path;
    ASSERT_EQ(::write(fd, head.data(), head.size()), static_cast<ssize_t>(head.size()));
    ASSERT_EQ(::ftruncate(fd, size), 0);
    ::close(fd);
}

// The number of a process that has ended.
pid_t EndedProcess() {
    pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    int status = 0;
    ::waitpid(child, &status, 0);
    return child;
}

}  // namespace

// A damaged "HKEXW.rec" of 2 GiB (sparse) that the stock page rewrites at
// exit: the file itself is moved aside under its copy's name, which adds no
// disk and takes no time, the page writes its own file anew, and the
// temporary a killed copy left beside goes at the next copy.
TEST_F(OwnFiles, a_damaged_file_of_2_gib_is_moved_aside_under_its_copys_name_adding_no_disk) {
    constexpr off_t kBig = off_t(2) << 30;
    WriteData("cache.conf", CacheOf("HKEXS.FPG,0"));
    WriteData("HKEXS.rec", "[Symbols]\r\nstock=H13456\r\n[HISTSYMBOL]\r\n");
    const std::string path = m_home + "/HKEXW.rec";
    ASSERT_NO_FATAL_FAILURE(Sparse(path, "[Symbols]\r\nstock=H13456\r\n", kBig));
    const std::string stale = path + ".bak.tmp" + std::to_string(EndedProcess()) + "-0";
    ASSERT_NO_FATAL_FAILURE(Sparse(stale, "[Symbols]\r\n", off_t(1450) << 20));
    struct stat before {};
    ASSERT_EQ(::stat(path.c_str(), &before), 0);
    ASSERT_NO_FATAL_FAILURE(Run([this] {
        ASSERT_TRUE(RunUntil([] {
            auto* p = dynamic_cast<CKvPDAFullPage*>(theApp.FindPage(L"HKEXS.FPG"));
            return p && p->GetPageName() == L"HKEXW.FPG";
        }));
    }));
    struct stat copy {}, now {};
    ASSERT_EQ(::stat((path + ".bak").c_str(), &copy), 0);
    EXPECT_EQ(copy.st_ino, before.st_ino);
    EXPECT_EQ(copy.st_size, kBig);
    EXPECT_EQ(copy.st_blocks, before.st_blocks);
    EXPECT_EQ(copy.st_nlink, 1u);
    ASSERT_EQ(::stat(path.c_str(), &now), 0);
    EXPECT_NE(now.st_ino, before.st_ino);
    EXPECT_LT(now.st_size, 4096);
    EXPECT_NE(ReadData("HKEXW.rec").find("stock=H13456\r\n"), std::string::npos) << ReadData("HKEXW.rec");
    EXPECT_FALSE(std::filesystem::exists(stale));
}

// The registry file as the user edited it: a run that writes the values
// it already holds leaves it alone; a change keeps it beside first, with
// its mode.
TEST_F(OwnFiles, a_hand_edited_registry_file_is_kept_beside_before_a_change) {
    WriteData("cache.conf", CacheOf("News01,3"));
    ASSERT_NO_FATAL_FAILURE(Run());
    std::string user = ReadData("kvpda-registry.txt");
    ASSERT_EQ(user.rfind("KVPDA registry 1\n", 0), 0u) << user;
    ASSERT_NE(user.find("[KVPPC\\NEWS]\n"), std::string::npos) << user;
    user.insert(user.find('\n') + 1, "# my servers\n\n");
    WriteData("kvpda-registry.txt", user);
    ::chmod((m_home + "/kvpda-registry.txt").c_str(), 0600);
    ASSERT_NO_FATAL_FAILURE(Run());
    EXPECT_TRUE(ReadData("kvpda-registry.txt") == user) << ReadData("kvpda-registry.txt");
    EXPECT_TRUE(Copies("kvpda-registry.txt").empty());
    ASSERT_NO_FATAL_FAILURE(Run([] { theApp.SetLanguage(0); }));
    EXPECT_TRUE(ReadData("kvpda-registry.txt.bak") == user);
    EXPECT_EQ(ReadData("kvpda-registry.txt").find("# my servers"), std::string::npos);
    EXPECT_EQ(GetProfileInt(L"General", L"Language", 1), 0u);
    struct stat st {};
    ASSERT_EQ(::stat((m_home + "/kvpda-registry.txt.bak").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}
