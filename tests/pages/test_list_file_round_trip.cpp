// What a list page writes it reads back whole: from every state the user
// can reach (widths dragged to nothing, best fit on any text, both screen
// densities, columns added and deleted, every row filled to its longest
// text) the page file is written, read by a new page as sound, and written
// again the same. Beside it: the copies kept before a damaged file is
// rewritten, which never replace one another, files that are not byte for
// byte what their page writes back, and widths far past anything a grid
// holds.
#include "ChainFixture.h"
#include "tests/GridDrag.h"

#include "pages/AlertPage.h"
#include "pages/KvPDAFuturesPage.h"
#include "pages/KvPDAOptionPage.h"
#include "pages/KvPDARankPage.h"
#include "pages/MonitorPage.h"
#include "pages/PortfolioPage.h"
#include "pages/SettingsText.h"
#include "platform/Files.h"
#include "platform/ui/ScreenScale.h"
#include "res/ListPageDialogs.h"

#include <regex>

#include <sys/stat.h>

namespace {

// n characters that take four bytes each in the file: the most a text of
// that length can weigh.
CString Wide4(int n) {
    CString s;
    for (int i = 0; i < n; ++i) s += static_cast<wchar_t>(0x20000 + i % 512);
    return s;
}

const char* kRankMenu = "[GENERAL]\nNUMRANK=1\n[RANK0]\nFILE=Gain.rk\nENAME=Top Gainers\nCNAME=x\nMASK=*\nSYMCOL=1\n";

std::string RankSheetText() {
    std::string s = "[GENERAL_E]\nTITLE=Code,Last,Change\nNUMCOL=3\nNUMROW=2\nNUMSYM=1\n[SYMBOL_E]\nSYM0=A,RKA\n[ITEM_E]\n";
    for (int i = 0; i < 6; ++i)
        s += "ITEM" + std::to_string(i) + "=" + std::to_string(i / 3) + "," + std::to_string(i % 3) + ",A,Relative," +
             std::to_string(i) + ",0,0,|,1\n";
    return s;
}

class ListFileTest : public ChainTest {
protected:
    void SetUp() override {
        ChainTest::SetUp();
        RegisterListPageDialogs();
        // The screen of the density: pages as large as on the device.
        parent.MoveWindow(0, 0, ScaleX(240), ScaleY(320));
    }
    void TearDown() override {
        ChainTest::TearDown();
        ApplyScreenDensity(nullptr);
    }
public:
    bool Exists(const std::string& name) const {
        struct stat st;
        return ::lstat((home + "/" + name).c_str(), &st) == 0;
    }
    void Create(CKvPDAPage& page) {
        ASSERT_TRUE(page.Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, RECT{0, 0, ScaleX(240), ScaleY(300)}, &parent, 1));
        page.OnInitialUpdate();
    }
    // Creates the page's window and loads its settings by name.
    void Open(CKvPDAPage& page, const wchar_t* name) {
        Create(page);
        page.SetPageName(name);
        ASSERT_TRUE(page.LoadSettings(name));
        TestDriver::Pump();
    }
    void OpenMonitor(CKvPDAMonitorPage& page, const wchar_t* name) {
        Create(page);
        page.SetPageName(name);
        ASSERT_EQ(page.LoadMonitorSettings(name, 1), 1);
        TestDriver::Pump();
    }
    // A page by its name, as the page manager opens its kind.
    void OpenAny(CKvPDAPage& page, const wchar_t* name) {
        if (auto* monitor = dynamic_cast<CKvPDAMonitorPage*>(&page)) OpenMonitor(*monitor, name);
        else Open(page, name);
    }
    // Opens the page, saves it without a change (which writes only a file
    // the page could keep whole), changes it and closes it.
    template <class Page>
    static std::function<void(ListFileTest&, bool)> Visit(const wchar_t* name, std::function<bool(Page&)> save,
                                                          std::function<void(Page&)> change) {
        return [=](ListFileTest& t, bool sound) {
            Page p;
            t.OpenAny(p, name);
            EXPECT_EQ(save(p), sound);
            change(p);
            p.DestroyWindow();
        };
    }
    void OpenRank(CKvPDARankPage& page) {
        Write("Main.rk", kRankMenu);
        Write("Gain.rk", RankSheetText());
        Open(page, L"Rank1");
        page.StartData();
        ASSERT_NE(page.GetGrid(), nullptr);
    }

    // The user's state, saved: a page opened anew reads it as sound (it
    // writes it again without a change, where a damaged file waits for
    // one), writes it the same, and takes a change without a copy.
    template <class Page>
    void ExpectRoundTrip(const char* file, const std::function<void(Page&)>& open,
                         const std::function<void(Page&)>& reach, const std::function<bool(Page&)>& save,
                         const std::function<void(Page&)>& change) {
        std::string first;
        {
            Page page;
            ASSERT_NO_FATAL_FAILURE(open(page));
            ASSERT_NO_FATAL_FAILURE(reach(page));
            ASSERT_TRUE(save(page));
            first = Read(file);
            page.DestroyWindow();
        }
        ASSERT_EQ(Read(file), first) << "closing the page wrote another state";
        {
            Page page;
            ASSERT_NO_FATAL_FAILURE(open(page));
            EXPECT_TRUE(save(page)) << "its own file was read as damaged";
            EXPECT_EQ(Read(file), first);
            change(page);
            EXPECT_TRUE(save(page));
            page.DestroyWindow();
        }
        EXPECT_FALSE(Exists(std::string(file) + ".bak")) << Read(file).substr(0, 400);
    }
};

class RoundTrip : public ListFileTest, public ::testing::WithParamInterface<const char*> {
protected:
    void SetUp() override {
        ApplyScreenDensity(GetParam());
        ListFileTest::SetUp();
    }
};

}  // namespace

// ---- the copies beside a damaged file ----

TEST_F(ListFileTest, a_copy_beside_a_file_is_never_replaced_by_other_bytes) {
    const CString path = MakeDataPath(L"Monitor1.mon");
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> before;  // copies there already
        bool kept;
        const char* copy;  // where the file's bytes stand afterwards
    };
    std::vector<std::pair<std::string, std::string>> full;
    full.emplace_back("Monitor1.mon.bak", "other 0");
    for (int i = 1; i <= kMoreCopies; ++i) full.emplace_back("Monitor1.mon.bak" + std::to_string(i), "other " + std::to_string(i));
    const Case cases[] = {
        {"no copy yet", {}, true, "Monitor1.mon.bak"},
        {"the same bytes there", {{"Monitor1.mon.bak", "the file"}}, true, "Monitor1.mon.bak"},
        {"other bytes there", {{"Monitor1.mon.bak", "the first run's"}}, true, "Monitor1.mon.bak1"},
        {"the same bytes further on", {{"Monitor1.mon.bak", "x"}, {"Monitor1.mon.bak1", "the file"}}, true, "Monitor1.mon.bak1"},
        {"every name taken", full, false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& entry : std::filesystem::directory_iterator(home)) std::filesystem::remove(entry.path());
        Write("Monitor1.mon", "the file");
        for (const auto& [name, bytes] : c.before) Write(name.c_str(), bytes);
        EXPECT_EQ(KeepCopyBeside(path), c.kept);
        for (const auto& [name, bytes] : c.before)
            if (!c.copy || name != c.copy) {
                EXPECT_EQ(Read(name.c_str()), bytes) << name;
            }
        if (c.copy) {
            EXPECT_EQ(Read(c.copy), "the file");
        }
        const std::size_t entries = static_cast<std::size_t>(
            std::distance(std::filesystem::directory_iterator(home), std::filesystem::directory_iterator()));
        const bool made = c.copy && std::none_of(c.before.begin(), c.before.end(), [&](const auto& e) { return e.first == c.copy; });
        EXPECT_EQ(entries, 1 + c.before.size() + (made ? 1 : 0));
    }
}

// Two runs, each loading a file it cannot keep and taking a change: the
// first run's copy holds the user's file, the second run's copy its
// own file, and the user's bytes are never gone.
TEST_F(ListFileTest, damaged_loads_in_two_runs_keep_two_copies) {
    const std::string userFile = "[General]\nCOL0=30\n; my notes\n[REC0]\nSYMBOL=00005\nBUYSELL=0\nOPEN=1\nVOL=1\n";
    Write("Portfolio1.profit", userFile);
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        CKvPDAPortfolio page;
        Open(page, L"Portfolio1");
        if (run == 1) {
            // As though the first run's file were read as damaged again.
            Write("Portfolio1.profit", Read("Portfolio1.profit") + "; and more notes\n");
            page.LoadSettings(L"Portfolio1");
        }
        page.SetPosition(1, {L"00700", 0, L"300", L"100"});
        page.DestroyWindow();
    }
    EXPECT_EQ(Read("Portfolio1.profit.bak"), userFile);
    EXPECT_NE(Read("Portfolio1.profit.bak1").find("; and more notes"), std::string::npos);
    EXPECT_NE(Read("Portfolio1.profit").find("SYMBOL=00700"), std::string::npos);
    EXPECT_FALSE(Exists("Portfolio1.profit.bak2"));
}

// ---- files that are not byte for byte what a page writes back ----

TEST(OwnRewriteCheck, a_file_is_the_pages_own_only_byte_for_byte) {
    const CString rewrite = L"[General]\nCOL0=50\n[REC0]\nSYMBOL=\u540d\nBUYSELL=1\n";
    struct Case { std::string bytes; bool own; };
    const Case cases[] = {
        {"[General]\nCOL0=50\n[REC0]\nSYMBOL=\xE5\x90\x8D\nBUYSELL=1\n", true},
        {"[General]\nCOL0=50\n[REC0]\nSYMBOL=\xE5\x90\x8D\nBUYSELL=1", false},              // the last line end
        {"[General]\r\nCOL0=50\r\n[REC0]\r\nSYMBOL=\xE5\x90\x8D\r\nBUYSELL=1\r\n", false},  // another line end
        {"\xEF\xBB\xBF[General]\nCOL0=50\n[REC0]\nSYMBOL=\xE5\x90\x8D\nBUYSELL=1\n", false},  // a mark
        {"[General]\nCOL0=50\n[REC0]\nSYMBOL=\xE5\x90\x8D\nBUYSELL=1 ; bought in 1998\n", false},
        {"[General]\nCOL0=050\n[REC0]\nSYMBOL=\xE5\x90\x8D\nBUYSELL=1\n", false},            // read otherwise
        {"[General]\nCOL0=50\n; notes\n[REC0]\nSYMBOL=\xE5\x90\x8D\nBUYSELL=1\n", false},
        {"[General]\nCOL0=50\n[REC0]\nSYMBOL=\xA6\x57\nBUYSELL=1\n", false},                // another encoding
        {"", false},
        {std::string(1 << 20, 'x'), false},
    };
    for (const Case& c : cases) EXPECT_EQ(IsOwnRewrite(c.bytes, rewrite), c.own) << c.bytes.substr(0, 80);
    EXPECT_TRUE(IsOwnRewrite("", CString()));
}

// Numbered lines: "<key><i>=<value>\n" for i from first below count.
std::string Lines(const char* format, int first, int count) {
    std::string out;
    char line[64];
    for (int i = first; i < count; ++i) {
        std::snprintf(line, sizeof line, format, i);
        out += line;
    }
    return out;
}

// A comment, a key the page does not know, a section given twice, other
// line ends, a value the page reads otherwise: each page keeps the file as
// it is until the user changes it, then rewrites it beside a copy holding
// it byte for byte. The same files in the pages' own form make no copy.
TEST_F(ListFileTest, lines_a_page_does_not_write_back_are_kept_by_a_copy) {
    // Each page opens its file, writes it without a change only when it
    // is its own, takes a change and closes.
    struct PageFile {
        const char* file;
        std::string own;  // byte for byte what the page writes back
        std::vector<std::pair<std::string, std::string>> otherwise;  // a line, and as the page reads it otherwise
        std::function<void(ListFileTest&, bool own)> changeAndClose;
    };
    const std::vector<PageFile> pages = {
        {"Portfolio1.profit",
         "[General]\nCOL0=30\nCOL1=30\nCOL2=30\nCOL3=50\nCOL4=50\nCOL5=50\n[REC0]\nSYMBOL=00005\nBUYSELL=1\nOPEN=1\nVOL=1\n" +
             Lines("[REC%d]\n", 1, 30),
         {{"BUYSELL=1\n", "BUYSELL=1 ; bought in 1998\n"}, {"COL3=50\n", "COL3=050\n"}},
         Visit<CKvPDAPortfolio>(L"Portfolio1", [](CKvPDAPortfolio& p) { return p.SavePortfolioSettings(); },
                                [](CKvPDAPortfolio& p) { p.SetPosition(1, {L"00700", 0, L"300", L"100"}); })},
        {"Alert.alert",
         "[General]\nCounter=5\n[SYMBOL]\nROW0=00005\n" + Lines("ROW%d=\n", 1, 30) + "[LOWER]\n" + Lines("ROW%d=\n", 0, 30) +
             "[UPPER]\n" + Lines("ROW%d=\n", 0, 30),
         {{"Counter=5\n", "Counter=5 ; five beeps\n"}, {"Counter=5\n", "Counter=25\n"}},
         Visit<CKvPDAAlert>(L"Alert", [](CKvPDAAlert& p) { return p.SaveAlertSettings(); },
                            [](CKvPDAAlert& p) { p.OnTyped(0, 1, L"00700"); })},
        {"Monitor1.mon",
         "[General]\nColNumber=1\nBkColor=255\nIsBestFit=0\n[Symbol]\nROW0=00005\n[UnifyType]\nSYMBOL=30\nUNIFY0=142,123\n",
         {{"IsBestFit=0\n", "IsBestFit=off\n"}, {"BkColor=255\n", "BkColor=0x00FF00\n"}, {"SYMBOL=30\n", "SYMBOL=30 \n"}},
         Visit<CKvPDAMonitorPage>(L"Monitor1", [](CKvPDAMonitorPage& p) { return p.SaveMonitorSettings(); },
                                  [](CKvPDAMonitorPage& p) { p.OnSymbolTyped(1, L"00700", false); })},
        {"Futures0.fut", "[General]\nColNumber=1\nBkColor=1\nSymbol=HSI\nIsBestFit=1\n[FutField]\nFIELD0=0,50\n",
         {{"IsBestFit=1\n", "IsBestFit=1 ; fit to data\n"}, {"BkColor=1\n", "BkColor=0x00FF00\n"}, {"FIELD0=0,50", "FIELD0=3,50"}},
         Visit<CKvPDAFuturesPage>(L"Futures0", [](CKvPDAFuturesPage& p) { return p.SaveFuturesSettings() != FALSE; },
                                  [](CKvPDAFuturesPage& p) { p.SetSymbol(L"HHI"); })},
        {"Option0.opt", "[General]\nColNumber=1\nSymbol=HSIOZ6\n[Field]\nFIELD0=0,60\n",
         {{"ColNumber=1\n", "ColNumber=1 ; one column\n"}, {"FIELD0=0,60", "FIELD0=0,60,"}},
         Visit<CKvPDAOptionPage>(L"Option0", [](CKvPDAOptionPage& p) { return p.SaveOptionSettings() != FALSE; },
                                 [](CKvPDAOptionPage& p) { p.SetSymbol(L"HSIOF7"); })},
    };
    struct Changed { std::string name, bytes; };
    auto kinds = [](const PageFile& page) {
        const std::string& s = page.own;
        std::vector<Changed> out = {
            {"a comment", s + "; my notes\n"},
            {"a key it does not know", s.substr(0, s.find('\n') + 1) + "NOTE=bought in 1998\n" + s.substr(s.find('\n') + 1)},
            {"a section given twice", s + s.substr(0, s.find('\n') + 1) + "\n"},
            {"CR LF line ends", std::regex_replace(s, std::regex("\n"), "\r\n")},
            {"no last line end", s.substr(0, s.size() - 1)},
        };
        for (const auto& [line, otherwise] : page.otherwise) {
            std::string bytes = s;
            bytes.replace(bytes.find(line), line.size(), otherwise);
            out.push_back({"read otherwise: " + otherwise, bytes});
        }
        return out;
    };
    for (const PageFile& page : pages)
        for (const Changed& kind : kinds(page)) {
            SCOPED_TRACE(kind.name + " in " + page.file);
            for (const auto& entry : std::filesystem::directory_iterator(home)) std::filesystem::remove(entry.path());
            Write(page.file, kind.bytes);
            page.changeAndClose(*this, false);
            EXPECT_EQ(Read((std::string(page.file) + ".bak").c_str()), kind.bytes);
            EXPECT_NE(Read(page.file), kind.bytes);
        }
    // The same files without the line are the pages' own: no copy.
    for (const PageFile& page : pages) {
        SCOPED_TRACE(page.file);
        for (const auto& entry : std::filesystem::directory_iterator(home)) std::filesystem::remove(entry.path());
        Write(page.file, page.own);
        page.changeAndClose(*this, true);
        EXPECT_FALSE(Exists(std::string(page.file) + ".bak"));
    }
}

// ---- widths ----

TEST_F(ListFileTest, widths_past_any_grid_come_out_within_the_bound_and_the_file_is_kept_by_a_copy) {
    Write("Futures0.fut", "[General]\nColNumber=2\nSymbol=HSI\nIsBestFit=0\n[FutField]\nFIELD0=0,2147483647\nFIELD1=2,40\n");
    Write("Option0.opt", "[General]\nColNumber=2\nSymbol=HSIOZ6\n[Field]\nFIELD0=0,2147483647\nFIELD1=2,-7\n");
    Write("Main.rk", kRankMenu);
    Write("Gain.rk", RankSheetText());
    Write("Rank1.conf", "[GENERAL]\nIsBestFit=0\n[Gain.rk]\nE0=2147483647\nE1=40\nE2=99999999999\n");
    const std::string futuresFile = Read("Futures0.fut"), optionFile = Read("Option0.opt"), rankFile = Read("Rank1.conf");
    {
        CKvPDAFuturesPage futures;
        Open(futures, L"Futures0");
        CKvPDAOptionPage option;
        Open(option, L"Option0");
        CKvPDARankPage rank;
        Open(rank, L"Rank1");
        rank.StartData();
        for (CKVGrid* grid : {static_cast<CKVGrid*>(futures.GetGrid()), static_cast<CKVGrid*>(option.GetGrid()),
                              static_cast<CKVGrid*>(rank.GetGrid())}) {
            ASSERT_NE(grid, nullptr);
            for (int c = 0; c < grid->GetColumnCount(); ++c) {
                EXPECT_GE(grid->GetColumnWidth(c), 0);
                EXPECT_LE(grid->GetColumnWidth(c), kvgrid::kMaxColumnWidth);
            }
            // The columns show beside one another: the first is no wider
            // than its default.
            EXPECT_LT(grid->GetColumnWidth(0), 200);
            EXPECT_GT(grid->GetHScrollMax() + grid->GetColumnCount(), 0);
        }
        EXPECT_EQ(futures.GetGrid()->GetColumnWidth(1), 40);
        EXPECT_EQ(rank.GetGrid()->GetColumnWidth(1), 40);
        // Damaged: not written back without a change.
        EXPECT_FALSE(futures.SaveFuturesSettings());
        EXPECT_FALSE(option.SaveOptionSettings());
        futures.SetSymbol(L"HHI");
        option.SetSymbol(L"HSIOF7");
        rank.OnMenuCommand(3003);  // best fit on: a change of the user's
        rank.StopData();
        rank.DestroyWindow();
        option.DestroyWindow();
        futures.DestroyWindow();
    }
    EXPECT_EQ(Read("Futures0.fut.bak"), futuresFile);
    EXPECT_EQ(Read("Option0.opt.bak"), optionFile);
    EXPECT_EQ(Read("Rank1.conf.bak"), rankFile);
    for (const char* f : {"Futures0.fut", "Option0.opt", "Rank1.conf"}) {
        SCOPED_TRACE(f);
        EXPECT_EQ(Read(f).find("2147483647"), std::string::npos);
    }
}

// A grid holds no width outside 0..kMaxColumnWidth, however it is asked,
// and lays out columns of the widest widths without overflow.
TEST_F(ListFileTest, the_grid_holds_widths_within_the_bound_whatever_it_is_asked) {
    CKvPDAFuturesPage page;
    Open(page, L"Futures0");
    CKVGrid& grid = *page.GetGrid();
    // A divider pulled past the bound stops there, header and column alike.
    grid.SetColumnWidth(0, kvgrid::kMaxColumnWidth - 10);
    CHeaderCtrl& header = grid.GetHeader();
    header.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(kvgrid::kMaxColumnWidth - 10, 5));
    header.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(kvgrid::kMaxColumnWidth + 3000, 5));
    header.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(kvgrid::kMaxColumnWidth + 3000, 5));
    EXPECT_EQ(grid.GetColumnWidth(0), kvgrid::kMaxColumnWidth);
    HDITEM back{};
    back.mask = HDI_WIDTH;
    grid.GetHeader().GetItem(0, &back);
    EXPECT_EQ(back.cxy, kvgrid::kMaxColumnWidth);
    // Asked for any int.
    grid.SetColumnWidth(0, 2147483647);
    grid.SetColumnWidth(1, -2147483647 - 1);
    EXPECT_EQ(grid.GetColumnWidth(0), kvgrid::kMaxColumnWidth);
    EXPECT_EQ(grid.GetColumnWidth(1), 0);
    for (int c = 2; c < grid.GetColumnCount(); ++c) grid.SetColumnWidth(c, 2147483647);
    EXPECT_EQ(grid.GetHScrollMax(), grid.GetColumnCount() - 2);
    // Best fit on a text far wider than any column.
    grid.SetCellText(1, 0, 1, 0, CString(std::wstring(5000, L'W').c_str()));
    grid.FitAllColumns();
    EXPECT_EQ(grid.GetColumnWidth(1), kvgrid::kMaxColumnWidth);
    grid.SetBestFit(1);
    grid.SetCellText(2, 1, 2, 1, CString(std::wstring(5000, L'W').c_str()));
    EXPECT_EQ(grid.GetColumnWidth(2), kvgrid::kMaxColumnWidth);
    page.DestroyWindow();
}

TEST(ColumnWidthText, only_whole_numbers_a_grid_holds) {
    struct Case { const wchar_t* text; bool ok; int width; };
    const Case cases[] = {{L"0", true, 0},       {L"50", true, 50},         {L" 70 ", true, 70},  {L"2000", true, 2000},
                          {L"2001", false, 0},   {L"2147483647", false, 0}, {L"-1", false, 0},    {L"", false, 0},
                          {L"5x", false, 0},     {L"+5", false, 0},         {L"99999999999999", false, 0}};
    for (const Case& c : cases) {
        int w = -1;
        EXPECT_EQ(kvgrid::ParseColumnWidth(c.text, w), c.ok) << CString(c.text).GetString();
        if (c.ok) {
            EXPECT_EQ(w, c.width);
        }
    }
}

// Where the user types a text a page keeps in its file, the box takes no
// more than the file keeps.
TEST_F(ListFileTest, the_boxes_take_no_longer_texts_than_the_files_keep) {
    const std::wstring longText(1100, L'7');
    {
        CKvPDAPortfolio p;
        Open(p, L"Portfolio1");
        TestDriver::WhenModal([&](CWnd* dlg) {
            for (int id : {IDC_PORTFOLIO_SYMBOL, IDC_PORTFOLIO_OPEN, IDC_PORTFOLIO_VOLUME}) {
                dlg->GetDlgItem(id)->SetFocus();
                TestDriver::Type(longText.c_str());
            }
            dlg->SendMessage(WM_COMMAND, IDOK, 0);
        });
        ASSERT_TRUE(p.EditRow(0));
        EXPECT_EQ(p.GetPosition(0).symbol.GetLength(), CSettingsText::kBufferChars);
        EXPECT_EQ(p.GetPosition(0).open.GetLength(), CSettingsText::kBufferChars);
        EXPECT_EQ(p.GetPosition(0).volume.GetLength(), CSettingsText::kBufferChars);
        p.DestroyWindow();
    }
    auto typeInto = [&](CKVGrid* grid, int column) {
        ASSERT_TRUE(grid->SetActiveCell(column, 0));
        ASSERT_TRUE(grid->IsEditing());
        TestDriver::Type(longText.c_str());
        TestDriver::Key(VK_RETURN);
        TestDriver::Pump();
    };
    {
        CKvPDAAlert p;
        Open(p, L"Alert");
        typeInto(p.GetGrid(), 0);
        EXPECT_EQ(p.GetGrid()->GetCell(0, 0)->GetText().GetLength(), CSettingsText::kBufferChars);
        p.DestroyWindow();
    }
    {
        CKvPDAMonitorPage p;
        OpenMonitor(p, L"Monitor1");
        typeInto(p.GetGrid(), 0);
        EXPECT_EQ(p.GetSymbol(0).GetLength(), CSettingsText::kBufferChars);
        p.DestroyWindow();
    }
    {
        CKvPDAFuturesPage p;
        Open(p, L"Futures0");
        p.GetEdit().SetFocus();
        TestDriver::Type(longText.c_str());
        TestDriver::Key(VK_RETURN);
        EXPECT_EQ(p.GetRoot().GetLength(), kChainSymbolChars);
        p.DestroyWindow();
    }
}

// ---- round trips of every list page ----

TEST_P(RoundTrip, the_portfolio_reads_back_every_state_it_writes) {
    auto open = [this](CKvPDAPortfolio& p) { Open(p, L"Portfolio1"); };
    auto save = [](CKvPDAPortfolio& p) { return p.SavePortfolioSettings(); };
    auto change = [](CKvPDAPortfolio& p) { p.SetPosition(29, {L"00941", 1, L"80", L"500"}); };
    struct Case { const char* name; std::function<void(CKvPDAPortfolio&)> reach; };
    const Case cases[] = {
        {"a column dragged to nothing",
         [](CKvPDAPortfolio& p) {
             p.SetPosition(0, {L"00005", 0, L"60", L"400"});
             DragColumnTo(*p.GetGrid(), 3, 0);
         }},
        {"best fit on 300 Chinese characters",
         [](CKvPDAPortfolio& p) {
             p.SetPosition(0, {CString(std::wstring(300, L'\x6E2F').c_str()), 0, L"60", L"400"});
             p.RunCommand(CKvPDAPortfolio::ID_BEST_FIT);
         }},
        {"best fit on a long Latin symbol",
         [](CKvPDAPortfolio& p) {
             p.SetPosition(0, {CString(std::wstring(300, L'W').c_str()), 0, L"60", L"400"});
             p.RunCommand(CKvPDAPortfolio::ID_BEST_FIT);
             EXPECT_LE(p.GetGrid()->GetColumnWidth(0), kvgrid::kMaxColumnWidth);
             EXPECT_GT(p.GetGrid()->GetColumnWidth(0), 1000);
         }},
        {"every row filled with the longest texts",
         [](CKvPDAPortfolio& p) {
             for (int r = 0; r < CKvPDAPortfolio::kRows; ++r) p.SetPosition(r, {Wide4(400), r % 2, Wide4(400), Wide4(400)});
             EXPECT_EQ(p.GetPosition(0).symbol.GetLength(), CSettingsText::kBufferChars);
             p.RunCommand(CKvPDAPortfolio::ID_BEST_FIT);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& entry : std::filesystem::directory_iterator(home)) std::filesystem::remove(entry.path());
        ExpectRoundTrip<CKvPDAPortfolio>("Portfolio1.profit", open, c.reach, save, change);
    }
}

TEST_P(RoundTrip, the_alert_page_reads_back_every_state_it_writes) {
    auto open = [this](CKvPDAAlert& p) { Open(p, L"Alert"); };
    auto save = [](CKvPDAAlert& p) { return p.SaveAlertSettings(); };
    auto change = [](CKvPDAAlert& p) { p.OnTyped(0, 29, L"00941"); };
    auto fill = [](CKvPDAAlert& p) {
        for (int r = 0; r < 30; ++r)
            for (int c : {0, 2, 3}) p.OnTyped(c, r, Wide4(400));
        for (int i = 0; i < 40; ++i) p.CounterUp();
    };
    for (const auto& entry : std::filesystem::directory_iterator(home)) std::filesystem::remove(entry.path());
    ExpectRoundTrip<CKvPDAAlert>("Alert.alert", open, fill, save, change);
}

TEST_P(RoundTrip, the_monitor_reads_back_every_state_it_writes) {
    struct Case { const char* name; const wchar_t* page; std::function<void(CKvPDAMonitorPage&)> reach; };
    auto bestFitOff = [](CKvPDAMonitorPage& p) {
        if (p.GetBestFit()) p.RunCommand(CKvPDAMonitorPage::ID_BEST_FIT);
    };
    const Case cases[] = {
        {"the symbol column and a data column dragged to nothing", L"Monitor1",
         [&](CKvPDAMonitorPage& p) {
             bestFitOff(p);
             p.OnSymbolTyped(0, L"00005", false);
             DragColumnTo(*p.GetGrid(), 0, 0);
             DragColumnTo(*p.GetGrid(), 1, 0);
         }},
        {"best fit on a long symbol", L"Monitor1",
         [](CKvPDAMonitorPage& p) {
             p.OnSymbolTyped(0, CString(std::wstring(3000, L'W').c_str()), false);
             EXPECT_GT(p.GetGrid()->GetColumnWidth(0), 1000);
         }},
        {"columns added to the most and one deleted", L"Monitor1",
         [&](CKvPDAMonitorPage& p) {
             bestFitOff(p);
             for (int i = 0; i < 80; ++i) {
                 p.GetGrid()->SetActiveCell(1, 0);
                 p.RunCommand(CKvPDAMonitorPage::ID_ADD_COLUMN);
             }
             EXPECT_EQ(p.GetColumnFields().size(), static_cast<std::size_t>(CKvPDAMonitorPage::kMaxColumns));
             p.GetGrid()->SetActiveCell(2, 0);
             p.RunCommand(CKvPDAMonitorPage::ID_DEL_COLUMN);
             p.SetColumnField(1, 133);
         }},
        {"every row filled with the longest symbols", L"Monitor1",
         [](CKvPDAMonitorPage& p) {
             for (int r = 0; r < CKvPDAMonitorPage::kMaxRows; ++r) p.OnSymbolTyped(r, Wide4(400), false);
             EXPECT_EQ(p.GetSymbol(0).GetLength(), CSettingsText::kBufferChars);
         }},
        {"the fixed Forex list with best fit on and off", L"Forex",
         [](CKvPDAMonitorPage& p) {
             p.RunCommand(CKvPDAMonitorPage::ID_BEST_FIT);
             p.RunCommand(CKvPDAMonitorPage::ID_BEST_FIT);
         }},
        {"the fixed Index list with a column dragged to nothing", L"Index",
         [&](CKvPDAMonitorPage& p) {
             bestFitOff(p);
             DragColumnTo(*p.GetGrid(), 2, 0);
         }},
    };
    const std::string source = std::string(std::getenv("KVPDA_SOURCE_DIR")) + "/server/data/pages/";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& entry : std::filesystem::directory_iterator(home)) std::filesystem::remove(entry.path());
        for (const char* fixed : {"Forex.mon", "Index.mon"}) std::filesystem::copy_file(source + fixed, home + "/" + fixed);
        const std::wstring page = c.page;
        const std::string file = std::string(page.begin(), page.end()) + ".mon";
        auto open = [this, &c](CKvPDAMonitorPage& p) { OpenMonitor(p, c.page); };
        auto save = [](CKvPDAMonitorPage& p) { return p.SaveMonitorSettings(); };
        auto change = [](CKvPDAMonitorPage& p) {
            if (p.IsEditable()) p.OnSymbolTyped(p.GetRowCount() - 1, L"00941", false);
            else p.RunCommand(CKvPDAMonitorPage::ID_BEST_FIT);
        };
        ExpectRoundTrip<CKvPDAMonitorPage>(file.c_str(), open, c.reach, save, change);
    }
}

TEST_P(RoundTrip, the_futures_and_option_pages_read_back_every_state_they_write) {
    for (const auto& entry : std::filesystem::directory_iterator(home)) std::filesystem::remove(entry.path());
    ExpectRoundTrip<CKvPDAFuturesPage>(
        "Futures0.fut", [this](CKvPDAFuturesPage& p) { Open(p, L"Futures0"); },
        [](CKvPDAFuturesPage& p) {
            p.ToggleBestFit();
            p.OnRootEntered(Wide4(2000));
            DragColumnTo(*p.GetGrid(), 0, 0);
            DragColumnTo(*p.GetGrid(), 1, 0);
        },
        [](CKvPDAFuturesPage& p) { return p.SaveFuturesSettings() != FALSE; },
        [](CKvPDAFuturesPage& p) { p.SetSymbol(L"HHI"); });
    ExpectRoundTrip<CKvPDAOptionPage>(
        "Option0.opt", [this](CKvPDAOptionPage& p) { Open(p, L"Option0"); },
        [](CKvPDAOptionPage& p) {
            p.OnSymbolEntered(Wide4(2000) + L"O");
            DragColumnTo(*p.GetGrid(), 0, 0);
        },
        [](CKvPDAOptionPage& p) { return p.SaveOptionSettings() != FALSE; },
        [](CKvPDAOptionPage& p) { p.SetSymbol(L"HSIOF7"); });
}

TEST_P(RoundTrip, the_rank_page_reads_back_every_state_it_writes) {
    for (const auto& entry : std::filesystem::directory_iterator(home)) std::filesystem::remove(entry.path());
    auto open = [this](CKvPDARankPage& p) { OpenRank(p); };
    auto save = [](CKvPDARankPage& p) {
        p.StopData();
        return p.SaveRankSettings() != FALSE;
    };
    ExpectRoundTrip<CKvPDARankPage>(
        "Rank1.conf", open,
        [](CKvPDARankPage& p) {
            p.OnMenuCommand(3003);  // best fit off
            DragColumnTo(*p.GetGrid(), 2, 0);
            DragColumnTo(*p.GetGrid(), 3, 0);
        },
        save, [](CKvPDARankPage& p) { p.OnMenuCommand(3003); });
    // Column 0, the rank numbers, is fitted to them whenever the sheet shows.
    std::string file = Read("Rank1.conf");
    EXPECT_NE(file.find("\nE2=0\nE3=0\n"), std::string::npos) << file;
}

INSTANTIATE_TEST_SUITE_P(Dpi, RoundTrip, ::testing::Values("96", "192"),
                         [](const ::testing::TestParamInfo<const char*>& i) { return std::string("at_") + i.param + "_dpi"; });
