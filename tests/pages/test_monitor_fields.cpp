// The monitor page with field numbers of any value in its file: every
// "UNIFY" entry with a comma is a column, its number read as an integer,
// and the page lives with it against real stores (no value, no crash, no
// watch left behind).
#include "ChainFixture.h"

#include "pages/MonitorPage.h"

#include <climits>

namespace {

class MonitorFieldsTest : public ChainTest {
protected:
    CKvPDAMonitorPage page;
    void OpenMonitor(const wchar_t* name) {
        ASSERT_TRUE(page.Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, RECT{0, 0, 240, 300}, &parent, 1));
        page.OnInitialUpdate();
        page.SetPageName(name);
        ASSERT_EQ(page.LoadMonitorSettings(name, 1), 1);
    }
    void TearDown() override {
        page.StopData();
        page.DestroyWindow();
        ChainTest::TearDown();
    }
};

}  // namespace

TEST_F(MonitorFieldsTest, every_entry_with_a_comma_is_a_column_whatever_its_field_reads_as) {
    const std::string original =
        "[General]\nColNumber=8\nBkColor=zzz\nIsBestFit=0\n[Symbol]\nROW0=00005\n[UnifyType]\nSYMBOL=44\n"
        "UNIFY0=abc,60\nUNIFY1=100000,61\nUNIFY2=-7,62\nUNIFY3=99999999999,63\nUNIFY4=-99999999999,64\n"
        "UNIFY5=0,65\nUNIFY6= 133x,66\nUNIFY7=300,67\n";
    Write("Odd.mon", original);
    OpenMonitor(L"Odd");
    const std::vector<int> fields = {0, 100000, -7, INT_MAX, INT_MIN, 0, 133, 300};
    EXPECT_EQ(page.GetColumnFields(), fields);
    EXPECT_EQ(page.GetBackColor(), 0u);
    ASSERT_NE(page.GetGrid(), nullptr);
    for (int c = 1; c <= 8; ++c) EXPECT_EQ(page.GetGrid()->GetColumnWidth(c), 59 + c) << c;
    EXPECT_EQ(page.GetGrid()->GetColumnWidth(0), 44);  // field 0 takes nothing from the symbol column
    EXPECT_EQ(page.GetGrid()->GetColumnTitle(1), L"");
    EXPECT_EQ(page.GetGrid()->GetColumnTitle(7), L"Last");

    // Live: only the field a store knows fills its column; the others
    // stay empty, and a value for a column past the list changes nothing.
    page.StartData();
    Answer(L"00005", L'S', "12306\"4V!@LPvw");
    Derived(L"00005", 133, L"72.60");
    TestDriver::Pump();
    for (int c = 1; c <= 8; ++c)
        EXPECT_EQ(page.GetGrid()->GetCell(c, 0)->GetText(), c == 7 ? L"72.60" : L"") << c;
    EXPECT_EQ(page.OnFieldUpdate(0, 8, L"00005", 133, 2, L"1"), 0);
    EXPECT_EQ(page.OnFieldUpdate(0, -3, L"00005", 133, 2, L"1"), 0);

    // A change of language, a column added and removed, a width fitted.
    host.language = 0;
    page.UpdateCommandBar();
    EXPECT_EQ(page.GetGrid()->GetColumnTitle(1), L"");
    page.GetGrid()->SetActiveCell(3, 0);
    page.RunCommand(3006);  // Add Column
    EXPECT_EQ(page.GetColumnFields().size(), 9u);
    page.GetGrid()->SetActiveCell(3, 0);
    page.RunCommand(3007);  // Del Column
    EXPECT_EQ(page.GetColumnFields(), fields);
    page.StopData();
    EXPECT_EQ(host.realtime->GetTotalWatchers(), 0);

    // Every column is kept, each number as it was read; the values read
    // otherwise ("zzz", "abc", "99999999999") make the file one the page
    // rewrites only beside a copy of it, after the user's change.
    EXPECT_TRUE(page.SaveMonitorSettings());
    EXPECT_EQ(Read("Odd.mon.bak"), original);
    const std::string file = Read("Odd.mon");
    EXPECT_NE(file.find("BkColor=0\n"), std::string::npos) << file;
    EXPECT_NE(file.find("UNIFY0=0,60\nUNIFY1=100000,61\nUNIFY2=-7,62\nUNIFY3=2147483647,63\nUNIFY4=-2147483648,64\n"
                        "UNIFY5=0,65\nUNIFY6=133,66\nUNIFY7=300,67\n"),
              std::string::npos)
        << file;
}
