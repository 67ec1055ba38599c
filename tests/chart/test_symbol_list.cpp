// The recent-symbol list box: a hold opens its one-item menu in the page's
// language, "Del Symbols" empties the list, a double tap hands the symbol
// to the page and hides the list.
#include <gtest/gtest.h>

#include "pages/IntradayEdit.h"
#include "platform/TextHelpers.h"
#include "platform/ui/DC.h"
#include "platform/ui/Screen.h"
#include "res/ConvTables.h"
#include "platform/ui/TestDriver.h"
#include "platform/ui/Wnd.h"

namespace {

// Counts each pick reported through OnHistorySymbolPicked and answers GetLanguage from a field the
// tests set, so a test can check both what the list reports and which language its menu is built
// in.
class Owner : public CSymbolListOwner {
public:
    void OnHistorySymbolPicked() override { ++picked; }
    int GetLanguage() const override { return language; }
    int picked = 0;
    int language = 1;
};

// Members are built in declaration order, so owner exists before list takes its address and is
// destroyed after it.
struct SymbolListTest : ::testing::Test {
    Owner owner;
    CWnd page;
    CSymbolListBox list{&owner};

    void SetUp() override {
        // Each test starts from a reset driver with the conversion tables loaded, a 240x300 popup
        // page and the list as its child holding three symbols.
        TestDriver::Reset();
        RegisterConversionTableResources();
        LoadConversionTables();
        ASSERT_TRUE(page.CreateEx(0, nullptr, L"page", WS_POPUP | WS_VISIBLE, 0, 0, 240, 300, nullptr, 0));
        ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL, CRect(10, 20, 110, 150), &page, 7));
        for (const wchar_t* s : {L"00005", L"00700", L"02800"}) list.AddString(s);
        // Pumping here processes the creation and AddString messages before any gesture is sent.
        TestDriver::Pump();
    }
    void TearDown() override {
        // One test changes the global text language; restoring 1, the owner's default, keeps the
        // next test from inheriting it.
        SetTextLanguage(1);
        TestDriver::Reset();
    }
    // Every gesture aims at the centre of the list in screen coordinates.
    CPoint Inside() { return TestDriver::ScreenCenter(&list); }
};

TEST_F(SymbolListTest, hold_opens_the_menu_and_del_symbols_empties_the_list) {
    TestDriver::RecordDrawnTexts();
    CString seen;
    // The callback runs while the menu is open modally; RecordDrawnTexts, called first, is what
    // lets it find the drawn label and tap it.
    TestDriver::WhenModal([&](CWnd*) {
        EXPECT_FALSE(TextLog::Find(L"Del Symbols").empty());
        TestDriver::SaveScreen("symbol_list_menu");
        EXPECT_TRUE(TestDriver::TapText(L"Del Symbols"));
    });
    TestDriver::Hold(Inside());
    TestDriver::Pump();
    EXPECT_EQ(list.GetCount(), 0);
    // On an empty list the item does nothing harmful.
    TestDriver::WhenModal([&](CWnd*) { EXPECT_TRUE(TestDriver::TapText(L"Del Symbols")); });
    // The second hold repeats the delete on a list that is already empty, and the count must stay
    // 0.
    TestDriver::Hold(Inside());
    TestDriver::Pump();
    EXPECT_EQ(list.GetCount(), 0);
}

TEST_F(SymbolListTest, the_menu_speaks_the_pages_language_and_a_tap_away_keeps_the_list) {
    TestDriver::RecordDrawnTexts();
    // The program's language decides how Simplified texts are made.
    const struct { int language; const wchar_t* label; } cases[] = {{0, L"刪除代號"}, {2, L"删除代号"}};
    SetTextLanguageSource(nullptr);
    for (const auto& c : cases) {
        SetTextLanguage(c.language);
        owner.language = c.language;
        // The label is checked twice: first as DeleteLabel returns it, then as the text drawn in
        // the open menu.
        EXPECT_TRUE(CSymbolListBox::DeleteLabel(c.language) == c.label) << c.language;
        bool found = false;
        TextLog::Clear();
        TestDriver::WhenModal([&](CWnd*) {
            found = !TextLog::Find(c.label).empty();
            TestDriver::Key(VK_ESCAPE);  // closes the menu, no command
        });
        TestDriver::Hold(Inside());
        TestDriver::Pump();
        EXPECT_TRUE(found) << c.language;
        // Escape leaves the menu without a command, so all three symbols remain.
        EXPECT_EQ(list.GetCount(), 3) << c.language;
    }
}

// A single tap must neither open the menu nor report a pick; only the double tap calls the owner,
// once, and hides the list.
TEST_F(SymbolListTest, a_plain_tap_opens_no_menu_and_a_double_tap_picks) {
    TestDriver::Tap(Inside());
    TestDriver::Pump();
    EXPECT_EQ(list.GetCount(), 3);
    EXPECT_EQ(owner.picked, 0);
    TestDriver::DoubleTap(Inside());
    TestDriver::Pump();
    EXPECT_EQ(owner.picked, 1);
    EXPECT_FALSE(list.IsWindowVisible());
}

}  // namespace
