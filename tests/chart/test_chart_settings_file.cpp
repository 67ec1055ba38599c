// The chart page's settings file when it could not be read whole: left as
// it is when the page closes, until the user changes the page; then kept
// beside as "<file>.bak".
#include "chart/KvPDAChartPage.h"
#include "pages/PageHost.h"
#include "platform/TextFile.h"
#include "platform/ui/TestDriver.h"
#include "studies/StudySettings.h"
#include "tests/store/RefTestHome.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace {

// Reports the page as offline and gives it this host's own settings block, so it runs without any
// server.
class OfflineHost : public PageHost {
public:
    int IsConnected() const override { return 0; }
    CStudySettings* GetStudySettings() override { return &settings; }
    CStudySettings settings;
};

// The fixture installs its host as the PageHost before any page is made, and removes it only after
// the parent window is gone. `home` can read `data` because `data` is declared first and so is
// built first.
struct ChartFile : ::testing::Test {
    RefTestHome data;
    const std::string home = data.Dir();
    OfflineHost host;
    CWnd parent;

    void SetUp() override {
        TestDriver::Reset();
        PageHost::Set(&host);
        ASSERT_TRUE(parent.CreateEx(0, nullptr, L"chart", WS_POPUP | WS_VISIBLE, 0, 0, 240, 320, nullptr, 0));
    }
    void TearDown() override {
        parent.DestroyWindow();
        PageHost::Set(nullptr);
        TestDriver::Reset();
    }
    // Creates the page under `parent`, runs OnInitialUpdate, then LoadSettings with an empty name.
    // The caller owns the page, and resetting it stands for closing it.
    std::unique_ptr<CKvPDAChartPage> Open() {
        auto page = std::make_unique<CKvPDAChartPage>();
        EXPECT_TRUE(page->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, RECT{0, 0, 240, 320}, &parent, 1));
        page->OnInitialUpdate();
        page->LoadSettings(CString());
        return page;
    }
    std::string Read(const std::string& name) const { return data.Read(name); }
    void Write(const std::string& name, const std::string& bytes) const { data.Write(name, bytes); }
};

}  // namespace

TEST_F(ChartFile, a_file_that_cannot_be_read_whole_is_left_as_it_is_when_the_page_closes) {
    std::string big = "[General]\nSymbol=5\nHistType=4\n";
    while (big.size() <= kMaxTextFileBytes) big += "; a comment line the user keeps in this file\n";
    // The explicit count keeps the embedded NUL bytes instead of stopping at the first one.
    const std::string garbage = std::string("\x00\x01\xff garbage\x1b", 13) + std::string(100, '\x02');
    for (const std::string& bytes : {garbage, big}) {
        Write("ChartAnalysis", bytes);
        // Destroying the page at once is the close under test; the bytes must come through
        // unchanged.
        Open().reset();  // closed with its window, as the page manager does
        EXPECT_TRUE(Read("ChartAnalysis") == bytes);
        EXPECT_FALSE(std::filesystem::exists(home + "/ChartAnalysis.bak"));
    }
    // A pipe in its place: nothing blocks and it stays a pipe.
    std::filesystem::remove(home + "/ChartAnalysis");
    // A named pipe with no writer: a plain blocking open for reading would wait, so reaching the
    // next line shows the page does not block on it.
    ASSERT_EQ(::mkfifo((home + "/ChartAnalysis").c_str(), 0600), 0);
    Open().reset();
    EXPECT_TRUE(std::filesystem::is_fifo(home + "/ChartAnalysis"));
}

TEST_F(ChartFile, the_users_change_keeps_the_damaged_file_beside_and_writes_the_page) {
    const std::string garbage = std::string("\x00\x01\xff garbage\x1b", 13);
    Write("ChartAnalysis", garbage);
    auto page = Open();
    CComboBox* style = page->GetCombo(CKvPDAChartPage::ID_STYLE);
    ASSERT_NE(style, nullptr);
    // SetCurSel sends no notification, so the CBN_SELCHANGE that marks the user's change is sent
    // by hand.
    style->SetCurSel(CKvPDAChartPage::STYLE_CANDLE);
    page->SendMessage(WM_COMMAND, MAKEWPARAM(CKvPDAChartPage::ID_STYLE, CBN_SELCHANGE), 0);
    page.reset();
    EXPECT_EQ(Read("ChartAnalysis.bak"), garbage);
    EXPECT_NE(Read("ChartAnalysis").find("ChartType=2"), std::string::npos) << Read("ChartAnalysis");
}

TEST_F(ChartFile, a_sound_file_is_written_back_as_before) {
    // A readable file with no user change: its keys come back in the same order, and no .bak is
    // made.
    Write("ChartAnalysis", "[General]\nSymbol=5\nHistType=4\nChartType=2\n");
    Open().reset();
    const std::string text = Read("ChartAnalysis");
    EXPECT_NE(text.find("Symbol=5\nHistType=4\nChartType=2\n"), std::string::npos) << text;
    EXPECT_FALSE(std::filesystem::exists(home + "/ChartAnalysis.bak"));
}
