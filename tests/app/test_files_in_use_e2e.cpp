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
#include "tests/HostileFolder.h"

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

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>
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

namespace {

// The number of times text stands in the status line since it was emptied.
int TimesSaid(const CString& text) {
    int n = 0;
    for (int at = theApp.m_statusText.Find(text); at >= 0; at = theApp.m_statusText.Find(text, at + 1)) ++n;
    return n;
}

// A file the user edited by hand, the user's change that makes its page
// keep it by a copy, and the program's own text that shows in the file
// once the page rewrote it.
struct InPlaceCase {
    const char* file;
    std::string bytes;
    std::function<void()> change;
    const wchar_t* rewritten;
};

std::vector<InPlaceCase> InPlaceCases() {
    return {
        {"Monitor1.mon", DragCases()[0].bytes,
         [] { DragColumnTo(*Open<CKvPDAMonitorPage>(L"Monitor1")->GetGrid(), 1, 77); }, L"77"},
        {"cache.conf",
         "[CACHE]\n0=Alert,6\n1=Portfolio1,12\n2=Monitor1,1\n; my pages\n[OTHERS]\ncurrent=Monitor1,1\n",
         [] { theApp.OnDeletePage(); }, L"current=Portfolio1"},
    };
}

}  // namespace

// The copy named at the user's first change is a file of its own: the file
// then rewritten in place (as a shell's ">" or an editor saving in place
// does) leaves the copy holding the hand-edited bytes, and the version
// written in place is in the file or a copy after exit.
TEST_F(FilesInUse, a_copy_named_at_the_change_keeps_the_users_bytes_through_a_write_in_place) {
    for (const InPlaceCase& c : InPlaceCases()) {
        SCOPED_TRACE(c.file);
        for (const auto& e : std::filesystem::directory_iterator(m_home)) std::filesystem::remove_all(e.path());
        if (std::string(c.file) != "cache.conf")
            WriteData("cache.conf", "[CACHE]\n0=Alert,6\n1=Monitor1,1\n[OTHERS]\ncurrent=Monitor1,1\n");
        WriteData(c.file, c.bytes);
        ASSERT_NO_FATAL_FAILURE(Connect());
        ASSERT_NE(Open<CKvPDAMonitorPage>(L"Monitor1"), nullptr);
        theApp.m_statusText.Empty();
        c.change();
        const std::string bak = std::string(c.file) + ".bak";
        ASSERT_TRUE(RunUntil([&] { return Exists(bak); }, 15));
        EXPECT_TRUE(StatusEndsWith(CString(c.file) + L" kept as " + CString(c.file) + L".bak"))
            << theApp.m_statusText.GetString();
        const std::string path = m_home + "/" + c.file;
        const ino_t inode = InodeOf(path);
        const std::string inPlace = c.bytes + "; written in place\n";
        std::ofstream(path, std::ios::binary | std::ios::trunc) << inPlace;
        ASSERT_EQ(InodeOf(path), inode) << "not written in place";
        EXPECT_TRUE(ReadData(bak.c_str()) == c.bytes) << ReadData(bak.c_str());
        RunUntil([] { return false; }, 15);
        Exit();
        EXPECT_TRUE(ReadData(bak.c_str()) == c.bytes) << ReadData(bak.c_str());
        EXPECT_NE(CString(ReadData(c.file).c_str()).Find(c.rewritten), -1) << ReadData(c.file);
        std::vector<std::string> holding;
        for (const std::string& copy : Copies(c.file))
            if (ReadData(copy.c_str()) == inPlace) holding.push_back(copy);
        EXPECT_EQ(holding, std::vector<std::string>{bak + "1"});
        Renew();
    }
}

namespace {

// What another program does to a file while the program's exit rewrite of
// it is under way (its new text written, being synced).
enum class Window { Note, Link };

}  // namespace

// A note appended to "cache.conf" and "Portfolio1.profit" while their exit
// rewrite is under way is in the file or a copy after exit, named on the
// status line; a link put in the file's place then is left as it is. On a
// file system that exchanges two names in one step and on one that cannot.
TEST_F(FilesInUse, a_change_made_while_the_exit_rewrite_runs_is_in_the_file_or_a_copy) {
    for (bool exchange : {true, false}) {
        for (Window window : {Window::Note, Window::Link}) {
            SCOPED_TRACE(std::string(exchange ? "" : "renames without flags, ") + (window == Window::Note ? "a note" : "a link"));
            for (const auto& e : std::filesystem::directory_iterator(m_home)) std::filesystem::remove_all(e.path());
            Outside outside;
            WriteData("cache.conf", "[CACHE]\n0=Alert,6\n1=Portfolio1,12\n2=Monitor1,1\n[OTHERS]\ncurrent=Monitor1,1\n");
            ASSERT_NO_FATAL_FAILURE(Connect());
            Exit();
            const std::vector<std::string> files = {"cache.conf", "Portfolio1.profit"};
            ASSERT_NO_FATAL_FAILURE(Connect());
            Open<CKvPDAPortfolio>(L"Portfolio1")->SetPosition(0, {L"00005", 0, L"10", L"2k"});
            theApp.OnDeletePage();
            RunUntil([] { return false; }, 15);
            std::unique_ptr<NoRenameFlags> noFlags;
            if (!exchange) noFlags = std::make_unique<NoRenameFlags>();
            std::vector<std::string> noted(files.size());
            {
                auto during = DuringFsync([&](const std::string& synced) {
                    for (std::size_t i = 0; i < files.size(); ++i) {
                        const std::string path = m_home + "/" + files[i];
                        if (synced.rfind(path + ".tmp", 0) != 0 || !noted[i].empty()) continue;
                        if (window == Window::Note) {
                            std::ofstream(path, std::ios::binary | std::ios::app) << "; my note\n";
                        } else {
                            std::filesystem::remove(path);
                            std::filesystem::create_symlink(outside.target(), path);
                        }
                        noted[i] = ReadData(files[i].c_str());
                    }
                });
                Exit();
            }
            for (std::size_t i = 0; i < files.size(); ++i) {
                SCOPED_TRACE(files[i]);
                ASSERT_FALSE(noted[i].empty()) << "not rewritten at exit";
                const std::string path = m_home + "/" + files[i];
                if (window == Window::Link) {
                    EXPECT_TRUE(IsLink(path));
                    EXPECT_TRUE(Copies(files[i]).empty());
                    EXPECT_NE(theApp.m_statusText.Find(CString(files[i].c_str()) + L" cannot be written"), -1)
                        << theApp.m_statusText.GetString();
                    continue;
                }
                EXPECT_NE(noted[i].find("; my note\n"), std::string::npos);
                EXPECT_TRUE(ReadData((files[i] + ".bak").c_str()) == noted[i]) << ReadData((files[i] + ".bak").c_str());
                EXPECT_EQ(ReadData(files[i].c_str()).find("; my note"), std::string::npos);
                EXPECT_NE(theApp.m_statusText.Find(CString(files[i].c_str()) + L" kept as " + CString(files[i].c_str()) + L".bak"), -1)
                    << theApp.m_statusText.GetString();
            }
            if (window == Window::Note) {
                EXPECT_NE(ReadData("Portfolio1.profit").find("SYMBOL=00005\n"), std::string::npos);
                EXPECT_NE(ReadData("cache.conf").find("current=Portfolio1"), std::string::npos) << ReadData("cache.conf");
            }
            EXPECT_EQ(ReadPlain(outside.target()), "outside file");
            Renew();
        }
    }
}

// The idle program with eight pages whose files do not exist yet looks at
// each once a second without listing the data folder: the same with 20 or
// 20,000 other files in it.
TEST_F(FilesInUse, the_idle_look_at_missing_page_files_lists_no_folder_whatever_it_holds) {
    std::vector<long> listings;
    for (int others : {20, 20000}) {
        SCOPED_TRACE(others);
        for (const auto& e : std::filesystem::directory_iterator(m_home)) std::filesystem::remove_all(e.path());
        for (int i = 0; i < others; ++i) std::ofstream(m_home + "/other" + std::to_string(i) + ".txt");
        WriteData("cache.conf", kAllPages);
        ASSERT_NO_FATAL_FAILURE(Connect());
        for (const PageFile& f : PageFiles()) ASSERT_FALSE(Exists(f.file)) << f.file;
        // The folder's times settle (a change within a coarse clock's step
        // could leave them as they were).
        std::this_thread::sleep_for(std::chrono::milliseconds(3200));
        RunUntil([] { return false; }, 13);
        const long before = fs_faults::g_folderListings;
        // Ten seconds of the program's.
        RunUntil([] { return false; }, 125);
        listings.push_back(fs_faults::g_folderListings - before);
        Exit();
        Renew();
    }
    EXPECT_EQ(listings[0], listings[1]);
    EXPECT_EQ(listings[1], 0);
}

namespace {

// A page's file its owner may not write, and the user's change of the page.
struct ReadOnlyCase {
    const char* name;
    const char* file;
    bool handEdited;
    std::function<void()> change;
};

}  // namespace

// A change on a page whose file the owner may not write (0444) says
// "<file> cannot be written" while the window is there, once: the page's
// own file told by a drag, the page's own file whose change the
// once-a-second look finds, a file edited by hand. The file stays byte for
// byte, with no copy.
TEST_F(FilesInUse, a_change_on_a_page_whose_file_may_not_be_written_is_said_at_the_change_once) {
    const ReadOnlyCase cases[] = {
        {"the monitor's own file, a drag", "Monitor1.mon", false,
         [] { DragColumnTo(*Open<CKvPDAMonitorPage>(L"Monitor1")->GetGrid(), 1, 77); }},
        {"the futures page's own file, a new symbol", "Futures0.fut", false,
         [] { Open<CKvPDAFuturesPage>(L"Futures0")->SetSymbol(L"HHI"); }},
        {"a monitor file edited by hand, a drag", "Monitor1.mon", true,
         [] { DragColumnTo(*Open<CKvPDAMonitorPage>(L"Monitor1")->GetGrid(), 1, 77); }},
    };
    for (const ReadOnlyCase& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& e : std::filesystem::directory_iterator(m_home)) std::filesystem::remove_all(e.path());
        WriteData("cache.conf", "[CACHE]\n0=Alert,6\n1=Futures0,4\n2=Monitor1,1\n[OTHERS]\ncurrent=Monitor1,1\n");
        ASSERT_NO_FATAL_FAILURE(Connect());
        Exit();
        ASSERT_TRUE(Exists(c.file));
        if (c.handEdited) Append(c.file, "; my note\n");
        const std::string path = m_home + "/" + c.file;
        ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
        const std::string before = ReadData(c.file);
        ASSERT_NO_FATAL_FAILURE(Connect());
        RunUntil([] { return false; }, 15);
        // The status line scrolls its text away: each step is looked at.
        const CString said = CString(c.file) + L" cannot be written";
        const auto saidNow = [&] { return theApp.m_statusText.Find(said) >= 0; };
        theApp.m_statusText.Empty();
        c.change();
        EXPECT_TRUE(saidNow() || RunUntil(saidNow, 15)) << "not said at the change";
        EXPECT_EQ(TimesSaid(said), 1) << theApp.m_statusText.GetString();
        if (&c == &cases[0]) {
            theApp.m_pMainView->InvalidateRect(nullptr, FALSE);
            TestDriver::Pump();
            TestDriver::SaveScreen("files_in_use_cannot_be_written_at_the_drag");
        }
        // Five seconds more: not said again.
        theApp.m_statusText.Empty();
        EXPECT_FALSE(RunUntil(saidNow, 63)) << theApp.m_statusText.GetString();
        Exit();
        EXPECT_TRUE(ReadData(c.file) == before);
        EXPECT_EQ(ModeOf(c.file), 0444u);
        EXPECT_TRUE(Copies(c.file).empty());
        Renew();
    }
}
