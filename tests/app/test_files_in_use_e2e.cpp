// The user's settings files while the program runs, in whole runs of the
// program: a file changed on disk while its page is open (a note appended
// by hand, another run of the program on the same folder) is in the file or
// in a copy beside it after exit; the copy of a file that is not the page's
// own is made, and named on the status line, at the user's first change,
// while the window is there; a rewrite keeps the file's mode, and a file
// its owner may not write is left as it is.
#include "AppFixture.h"
#include "tests/FileSystemFaults.h"
#include "tests/GridDrag.h"

#include "app/KVPDAView.h"
#include "chart/KvPDAChartPage.h"
#include "fullpage/KvPDAFullPage.h"
#include "pages/KvPDAFuturesPage.h"
#include "pages/KvPDAOptionPage.h"
#include "pages/KvPDARankPage.h"
#include "pages/MonitorPage.h"
#include "pages/PortfolioPage.h"
#include "platform/Registry.h"
#include "platform/ui/TestDriver.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

template <class T>
T* Open(const wchar_t* name) {
    CPageEntry* e = theApp.FindPageEntry(CString(name));
    return e ? dynamic_cast<T*>(e->m_pPage) : nullptr;
}

class FilesInUse : public StandInAppTest {
protected:
    // The program connected to the stand-in, in the language given (the
    // first start of a user who chose it).
    void Connect(int language = 1) {
        if (!m_server) StartServer(Options());
        else RestartServerAndRenew();
        Provision(Address());
        WriteProfileInt(L"General", L"Language", language);
        ASSERT_TRUE(Start());
        ASSERT_TRUE(RunUntil([] { return theApp.m_bConnected == 1; })) << theApp.m_statusText.GetString();
        RunUntil([] { return false; }, 30);
    }
    void Exit() {
        theApp.OnAppExit();
        RunUntil([] { return false; }, 2);
        Stop();
    }
    void Append(const std::string& name, const std::string& text) const { WriteData(name.c_str(), ReadData(name.c_str()) + text); }
    unsigned ModeOf(const std::string& name) const {
        struct stat st {};
        return ::stat((m_home + "/" + name).c_str(), &st) == 0 ? (st.st_mode & 0777) : 0;
    }
    // The status line's newest text ends so.
    static bool StatusEndsWith(const CString& text) { return theApp.m_statusText.Right(text.GetLength()) == text; }
};

// Every page that keeps a file of the user's, restored at start.
const char* kAllPages = "[CACHE]\n0=Alert,6\n1=Futures0,4\n2=Option0,8\n3=Rank1,7\n4=Chart01,2\n5=QUOTE.FPG,0\n"
                        "6=Portfolio1,12\n7=Monitor1,1\n[OTHERS]\ncurrent=Monitor1,1\n";

// A page's file and the user's change of the page.
struct PageFile {
    const char* file;
    std::function<void()> change;
};

std::vector<PageFile> PageFiles() {
    return {
        {"Monitor1.mon", [] { Open<CKvPDAMonitorPage>(L"Monitor1")->OnSymbolTyped(1, L"00700", false); }},
        {"Portfolio1.profit",
         [] { Open<CKvPDAPortfolio>(L"Portfolio1")->SetPosition(0, {L"00005", 0, L"10", L"2k"}); }},
        {"Chart01", [] { Open<CKvPDAChartPage>(L"Chart01")->SetSymbol(L"00700"); }},
        {"Futures0.fut", [] { Open<CKvPDAFuturesPage>(L"Futures0")->SetSymbol(L"HHI"); }},
        {"Option0.opt", [] { Open<CKvPDAOptionPage>(L"Option0")->SetSymbol(L"HSIOF7"); }},
        {"Rank1.conf", [] { Open<CKvPDARankPage>(L"Rank1")->OnMenuCommand(3003); }},
        {"Quote.rec", [] { Open<CKvPDAFullPage>(L"QUOTE.FPG")->SetSymbol(L"00941"); }},
    };
}

}  // namespace

// A note appended by hand to each page's file while the program runs is
// still in the file after exit when the user changed nothing, and in the
// copy beside it when the user changed the page, which then holds the
// page's own file; the status line named the copy before exit.
TEST_F(FilesInUse, a_note_appended_while_the_program_runs_is_in_the_file_or_a_copy_after_exit) {
    WriteData("cache.conf", kAllPages);
    // The first run writes every page's own file.
    ASSERT_NO_FATAL_FAILURE(Connect());
    Exit();
    for (const PageFile& f : PageFiles()) ASSERT_TRUE(Exists(f.file)) << f.file << " was not written";
    for (bool change : {false, true}) {
        SCOPED_TRACE(change ? "the user changes every page" : "the user changes nothing");
        ASSERT_NO_FATAL_FAILURE(Connect());
        std::vector<std::string> noted;
        for (const PageFile& f : PageFiles()) {
            Append(f.file, "; my note\n");
            noted.push_back(ReadData(f.file));
        }
        RunUntil([] { return false; }, 15);
        if (change) {
            for (const PageFile& f : PageFiles()) {
                SCOPED_TRACE(f.file);
                theApp.m_statusText.Empty();
                f.change();
                // At once, or at the next second's look.
                const std::string bak = std::string(f.file) + ".bak";
                if (!Exists(bak)) RunUntil([&] { return Exists(bak); }, 15);
                EXPECT_TRUE(StatusEndsWith(CString(f.file) + L" kept as " + CString(f.file) + L".bak"))
                    << theApp.m_statusText.GetString();
            }
        }
        Exit();
        std::size_t i = 0;
        for (const PageFile& f : PageFiles()) {
            SCOPED_TRACE(f.file);
            const std::string& user = noted[i++];
            if (change) {
                EXPECT_TRUE(ReadData((std::string(f.file) + ".bak").c_str()) == user);
                EXPECT_EQ(ReadData(f.file).find("; my note"), std::string::npos) << ReadData(f.file);
            } else {
                EXPECT_TRUE(ReadData(f.file) == user) << ReadData(f.file);
                EXPECT_TRUE(Copies(f.file).empty());
            }
        }
        for (const PageFile& f : PageFiles()) std::filesystem::remove(m_home + "/" + f.file + ".bak");
    }
}

// Two runs of the program on one data folder: B drags a column and ends
// while A runs; A's user then drags the same column and A ends. Each
// version is in the file or in the copy beside it. Without a change of its
// user's, A leaves B's file as it is.
TEST_F(FilesInUse, two_programs_on_one_folder_each_leave_their_version_in_the_file_or_a_copy) {
    const std::string own = "[General]\nColNumber=2\nBkColor=8454143\nIsBestFit=0\n[Symbol]\nROW0=00005\n"
                            "[UnifyType]\nSYMBOL=60\nUNIFY0=142,123\nUNIFY1=133,60\n";
    for (bool changeInA : {true, false}) {
        SCOPED_TRACE(changeInA ? "A drags a column" : "A changes nothing");
        for (const auto& e : std::filesystem::directory_iterator(m_home)) std::filesystem::remove_all(e.path());
        WriteData("cache.conf", "[CACHE]\n0=Alert,6\n1=Monitor1,1\n[OTHERS]\ncurrent=Monitor1,1\n");
        WriteData("Monitor1.mon", own);
        // B is another process on the folder: it starts when A has read
        // the file, and is done before A goes on.
        int go[2];
        ASSERT_EQ(::pipe(go), 0);
        const pid_t b = ::fork();
        ASSERT_GE(b, 0);
        if (b == 0) {
            ::close(go[1]);
            char c = 0;
            if (::read(go[0], &c, 1) != 1) ::_exit(3);
            Renew();
            if (!theApp.InitInstance()) ::_exit(4);
            TestDriver::Pump();
            auto* page = Open<CKvPDAMonitorPage>(L"Monitor1");
            if (!page || !page->GetGrid()) ::_exit(5);
            DragColumnTo(*page->GetGrid(), 1, 76);
            theApp.OnAppExit();
            TestDriver::Pump();
            theApp.ExitInstance();
            ::_exit(0);
        }
        ::close(go[0]);
        ASSERT_TRUE(Start());
        auto* page = Open<CKvPDAMonitorPage>(L"Monitor1");
        ASSERT_NE(page, nullptr);
        ASSERT_EQ(::write(go[1], "g", 1), 1);
        ::close(go[1]);
        int status = 0;
        ASSERT_EQ(::waitpid(b, &status, 0), b);
        ASSERT_TRUE(WIFEXITED(status)) << status;
        ASSERT_EQ(WEXITSTATUS(status), 0);
        const std::string versionB = ReadData("Monitor1.mon");
        ASSERT_NE(versionB.find("UNIFY0=142,76\n"), std::string::npos) << versionB;
        if (changeInA) {
            theApp.m_statusText.Empty();
            DragColumnTo(*page->GetGrid(), 1, 50);
            EXPECT_TRUE(StatusEndsWith(L"Monitor1.mon kept as Monitor1.mon.bak")) << theApp.m_statusText.GetString();
        }
        theApp.OnAppExit();
        TestDriver::Pump();
        Stop();
        if (changeInA) {
            EXPECT_NE(ReadData("Monitor1.mon").find("UNIFY0=142,50\n"), std::string::npos) << ReadData("Monitor1.mon");
            EXPECT_TRUE(ReadData("Monitor1.mon.bak") == versionB);
        } else {
            EXPECT_TRUE(ReadData("Monitor1.mon") == versionB);
            EXPECT_TRUE(Copies("Monitor1.mon").empty());
        }
        Renew();
    }
}

namespace {

// A column dragged on a page whose file the user edited by hand: the copy
// is made at the drag, and the status line names it before Exit.
struct DragCase {
    const char* file;
    std::string bytes;
    const wchar_t* page;
    int column;
};

void PrintTo(const DragCase& c, std::ostream* os) { *os << c.file; }

CKVGrid* GridOf(CKvPDAPage* p) {
    if (auto* page = dynamic_cast<CKvPDAPortfolio*>(p)) return page->GetGrid();
    if (auto* page = dynamic_cast<CKvPDAMonitorPage*>(p)) return page->GetGrid();
    if (auto* page = dynamic_cast<CKvPDAFuturesPage*>(p)) return page->GetGrid();
    if (auto* page = dynamic_cast<CKvPDAOptionPage*>(p)) return page->GetGrid();
    if (auto* page = dynamic_cast<CKvPDARankPage*>(p)) return page->GetGrid();
    return nullptr;
}

std::vector<DragCase> DragCases() {
    return {
        {"Monitor1.mon",
         "[General]\nColNumber=2\nBkColor=8454143\nIsBestFit=0\n; my monitor\n[Symbol]\nROW0=00005\n[UnifyType]\n"
         "SYMBOL=60\nUNIFY0=142,123\nUNIFY1=133,60\n",
         L"Monitor1", 1},
        {"Portfolio1.profit",
         "[General]\nCOL0=30\nCOL1=30\nCOL2=30\nCOL3=50\nCOL4=50\nCOL5=50\n[REC0]\nSYMBOL=00005\nBUYSELL=1 ; bought in 1998\n",
         L"Portfolio1", 3},
        {"Futures0.fut",
         "[General]\nColNumber=3\nBkColor=0x00FF00\nSymbol=HSI\nIsBestFit=0\n[FutField]\nFIELD0=0,60\nFIELD1=2,50\n"
         "FIELD2=7,50\n",
         L"Futures0", 1},
        {"Option0.opt",
         "[General]\nColNumber=2 ; two\nSymbol=HSIOZ6\n[Field]\nFIELD0=0,60\nFIELD1=2,60\n", L"Option0", 1},
        {"Rank1.conf", "[GENERAL]\nCurrentPage=TopGain.rk\nIsBestFit=0\nRANKNUM=1\nRANKNUM=1\n", L"Rank1", 2},
    };
}

class CopyAtTheDrag : public FilesInUse, public ::testing::WithParamInterface<DragCase> {};

}  // namespace

TEST_P(CopyAtTheDrag, the_status_line_names_the_copy_before_exit) {
    const DragCase& c = GetParam();
    WriteData(c.file, c.bytes);
    ASSERT_NO_FATAL_FAILURE(Connect());
    const CString n(c.page);
    if (n == L"Portfolio1") ASSERT_EQ(theApp.OpenPortfolioPage(), 1);
    else if (n.Left(7) == L"Futures") ASSERT_EQ(theApp.OpenFuturesPage(n, L""), 1);
    else if (n.Left(6) == L"Option") ASSERT_EQ(theApp.OpenOptionPage(n, L""), 1);
    else if (n.Left(4) == L"Rank") ASSERT_EQ(theApp.OpenRankPage(n), 1);
    else ASSERT_EQ(theApp.OpenMonitorPage(n, L""), 1);
    ASSERT_TRUE(RunUntil([] { return GridOf(theApp.m_pCurrentPage) != nullptr; }));
    RunUntil([] { return false; }, 10);
    EXPECT_TRUE(ReadData(c.file) == c.bytes);
    theApp.m_statusText.Empty();
    DragColumnTo(*GridOf(theApp.m_pCurrentPage), c.column, 77);
    EXPECT_TRUE(StatusEndsWith(CString(c.file) + L" kept as " + CString(c.file) + L".bak"))
        << theApp.m_statusText.GetString();
    EXPECT_TRUE(ReadData((std::string(c.file) + ".bak").c_str()) == c.bytes);
    Exit();
    EXPECT_TRUE(ReadData((std::string(c.file) + ".bak").c_str()) == c.bytes);
    EXPECT_NE(ReadData(c.file).find("77"), std::string::npos) << ReadData(c.file);
    EXPECT_EQ(Copies(c.file), std::vector<std::string>{std::string(c.file) + ".bak"});
}

INSTANTIATE_TEST_SUITE_P(Pages, CopyAtTheDrag, ::testing::ValuesIn(DragCases()),
                         [](const ::testing::TestParamInfo<DragCase>& i) {
                             std::string n = i.param.file;
                             for (char& ch : n)
                                 if (ch == '.') ch = '_';
                             return n;
                         });

namespace {

class CopyAtTheDragLanguage : public FilesInUse, public ::testing::WithParamInterface<int> {};

}  // namespace

// The same in each language, the program started cold in it: the status
// line shows where the copy went while the page is in view.
TEST_P(CopyAtTheDragLanguage, the_status_line_names_the_copy_in_the_users_language) {
    const int language = GetParam();
    const DragCase c = DragCases()[0];
    WriteData(c.file, c.bytes);
    WriteData("Monitor1.mon.bak", "an earlier copy");
    ASSERT_NO_FATAL_FAILURE(Connect(language));
    ASSERT_EQ(theApp.OpenMonitorPage(L"Monitor1", L""), 1);
    auto* page = Open<CKvPDAMonitorPage>(L"Monitor1");
    ASSERT_NE(page, nullptr);
    RunUntil([] { return false; }, 10);
    DragColumnTo(*page->GetGrid(), 1, 77);
    const wchar_t* kept[] = {L" 已備份為 ", L" kept as ", L" 已备份为 "};
    const CString expected = CString(L"Monitor1.mon") + kept[language] + L"Monitor1.mon.bak1";
    EXPECT_TRUE(StatusEndsWith(expected)) << theApp.m_statusText.GetString();
    EXPECT_TRUE(ReadData("Monitor1.mon.bak1") == c.bytes);
    ASSERT_TRUE(RunUntil([] { return theApp.m_statusText.Find(L"Monitor1.mon") == 0; }, 200));
    // Drawn as it stands now.
    theApp.m_pMainView->InvalidateRect(nullptr, FALSE);
    TestDriver::Pump();
    TestDriver::SaveScreen(("files_in_use_copy_at_the_drag_language" + std::to_string(language)).c_str());
    Exit();
    EXPECT_EQ(ReadData("Monitor1.mon.bak"), "an earlier copy");
}

INSTANTIATE_TEST_SUITE_P(Language, CopyAtTheDragLanguage, ::testing::Values(1, 0, 2),
                         [](const ::testing::TestParamInfo<int>& i) { return "language" + std::to_string(i.param); });

// A rewrite keeps the mode the user gave the file; a file its owner may not
// write is left as it is, byte for byte, with no copy, and the status line
// says it cannot be written.
TEST_F(FilesInUse, a_rewrite_keeps_the_files_mode_and_a_read_only_file_is_left_as_it_is) {
    for (unsigned mode : {0600u, 0640u, 0444u}) {
        SCOPED_TRACE(mode);
        for (const auto& e : std::filesystem::directory_iterator(m_home)) std::filesystem::remove_all(e.path());
        WriteData("cache.conf", kAllPages);
        ASSERT_NO_FATAL_FAILURE(Connect());
        Exit();
        std::vector<std::string> before;
        for (const PageFile& f : PageFiles()) {
            ASSERT_EQ(::chmod((m_home + "/" + f.file).c_str(), mode), 0) << f.file;
            before.push_back(ReadData(f.file));
        }
        ASSERT_NO_FATAL_FAILURE(Connect());
        for (const PageFile& f : PageFiles()) f.change();
        RunUntil([] { return false; }, 15);
        Exit();
        std::size_t i = 0;
        for (const PageFile& f : PageFiles()) {
            SCOPED_TRACE(f.file);
            EXPECT_EQ(ModeOf(f.file), mode);
            if (mode == 0444u) EXPECT_TRUE(ReadData(f.file) == before[i]);
            else EXPECT_FALSE(ReadData(f.file) == before[i]) << "not written with the change";
            EXPECT_TRUE(Copies(f.file).empty());
            ++i;
        }
    }
}

// A first run: the rank page is restored before the logon brings its menu.
// The sheet name its file holds (not on the menu, in another case, with a
// note, with spaces around it) is written back as it was read, beside the
// widths of the sheet shown; nothing of the user's goes, and no copy is
// needed.
TEST_F(FilesInUse, the_rank_pages_sheet_name_stays_as_read_when_its_menu_arrives_after_the_page_opened) {
    for (const char* current : {"Old.rk", "TopGain.rk ; my note", "topgain.rk", " TopGain.rk "}) {
        SCOPED_TRACE(current);
        for (const auto& e : std::filesystem::directory_iterator(m_home)) std::filesystem::remove_all(e.path());
        WriteData("cache.conf", "[CACHE]\n0=Alert,6\n1=Rank1,7\n[OTHERS]\ncurrent=Rank1,7\n");
        const std::string user = std::string("[GENERAL]\nCurrentPage=") + current + "\nIsBestFit=0\nRANKNUM=1\n";
        WriteData("Rank1.conf", user);
        ASSERT_FALSE(Exists("Main.rk"));
        ASSERT_NO_FATAL_FAILURE(Connect());
        auto* page = Open<CKvPDARankPage>(L"Rank1");
        ASSERT_NE(page, nullptr);
        ASSERT_TRUE(RunUntil([&] { return page->GetGrid() != nullptr; })) << "the menu and its sheet did not arrive";
        Exit();
        const std::string now = ReadData("Rank1.conf");
        EXPECT_EQ(now.rfind(user, 0), 0u) << now;
        EXPECT_TRUE(Copies("Rank1.conf").empty());
        Renew();
    }
}

// A file system without file modes or hard links (FAT through FUSE): the
// settings, the pages' files with the user's changes and the copy of a
// file the user edited by hand (its bytes copied) are all written.
TEST_F(FilesInUse, on_a_file_system_without_modes_or_links_every_file_is_written) {
    NoFileModes noModes;
    NoHardLinks noLinks;
    WriteData("cache.conf", kAllPages);
    ASSERT_NO_FATAL_FAILURE(Connect());
    Exit();
    for (const PageFile& f : PageFiles()) ASSERT_TRUE(Exists(f.file)) << f.file << " was not written";
    Append("Monitor1.mon", "; my monitor\n");
    const std::string user = ReadData("Monitor1.mon");
    std::vector<std::string> before;
    for (const PageFile& f : PageFiles()) before.push_back(ReadData(f.file));
    ASSERT_NO_FATAL_FAILURE(Connect());
    for (const PageFile& f : PageFiles()) f.change();
    RunUntil([] { return false; }, 15);
    theApp.SetLanguage(0);
    Exit();
    std::size_t i = 0;
    for (const PageFile& f : PageFiles()) {
        SCOPED_TRACE(f.file);
        EXPECT_FALSE(ReadData(f.file) == before[i++]) << "not written with the change";
    }
    EXPECT_TRUE(ReadData("Monitor1.mon.bak") == user);
    struct stat file {}, copy {};
    ASSERT_EQ(::stat((m_home + "/Monitor1.mon.bak").c_str(), &copy), 0);
    ASSERT_EQ(::stat((m_home + "/Monitor1.mon").c_str(), &file), 0);
    EXPECT_NE(copy.st_ino, file.st_ino);
    EXPECT_EQ(GetProfileInt(L"General", L"Language", 1), 0u);
}
