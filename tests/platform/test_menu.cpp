// Menus built at run time and popup menus.
#include <gtest/gtest.h>

#include "platform/ui/DC.h"
#include "platform/ui/Menu.h"
#include "platform/ui/TestDriver.h"
#include "platform/ui/WindowManager.h"
#include "platform/ui/Wnd.h"

namespace {

// Records the low word of each WM_COMMAND in arrival order and counts timer ticks. This lets tests
// tell a posted command from a returned one and see timers firing while a menu is modal.
class Owner : public CWnd {
public:
    std::vector<UINT> commands;
    int ticks = 0;
    BOOL OnCommand(WPARAM wp, LPARAM lp) override {
        commands.push_back(LOWORD(wp));
        return TRUE;
    }
    void OnTimer(UINT_PTR) override { ++ticks; }
};

// The owner is a 240 by 320 popup covering the default screen. It is created and pumped before
// each test and destroyed afterwards.
class MenuTest : public ::testing::Test {
protected:
    void SetUp() override {
        TestDriver::Reset();
        ASSERT_TRUE(owner.CreateEx(0, nullptr, nullptr, WS_POPUP | WS_VISIBLE, 0, 0, 240, 320, nullptr, 0));
        TestDriver::Pump();
    }
    void TearDown() override {
        owner.DestroyWindow();
        TestDriver::Reset();
    }
    Owner owner;
};

TEST_F(MenuTest, ItemsAreAddedChangedAndRemovedByPositionAndCommand) {
    CMenu menu;
    ASSERT_TRUE(menu.CreatePopupMenu());
    CMenu sub;
    sub.CreatePopupMenu();
    sub.AppendMenu(MF_STRING, 2001, L"Quote");
    menu.AppendMenu(MF_STRING, 32780, L"Connect");
    menu.AppendMenu(MF_SEPARATOR);
    // Detach hands the submenu's handle to the menu item and leaves sub empty.
    menu.AppendMenu(MF_POPUP, reinterpret_cast<UINT_PTR>(sub.Detach()), L"Pages");
    menu.AppendMenu(MF_STRING, 32781, L"Exit");
    EXPECT_EQ(menu.GetMenuItemCount(), 4u);
    EXPECT_EQ(menu.GetMenuItemID(0), 32780u);
    // Position 1 is the separator and position 2 is the popup item. A popup item has no command
    // ID, so it reports -1.
    EXPECT_EQ(menu.GetMenuItemID(2), static_cast<UINT>(-1));
    ASSERT_NE(menu.GetSubMenu(2), nullptr);
    EXPECT_EQ(menu.GetSubMenu(2)->GetMenuItemID(0), 2001u);
    // Connect becomes Disconnect in place.
    EXPECT_TRUE(menu.ModifyMenu(0, MF_BYPOSITION | MF_STRING, 32780, L"Disconnect"));
    CString s;
    menu.GetMenuString(0, s, MF_BYPOSITION);
    EXPECT_EQ(s, CString(L"Disconnect"));
    // By command, also inside a submenu.
    EXPECT_EQ(menu.CheckMenuItem(2001, MF_CHECKED), 0u);
    EXPECT_EQ(menu.GetMenuState(2001, MF_BYCOMMAND) & MF_CHECKED, MF_CHECKED);
    menu.GetMenuString(2001, s, MF_BYCOMMAND);
    EXPECT_EQ(s, CString(L"Quote"));
    // Position 3 is Exit, so the count drops from 4 to 3. Position 9 is out of range and is
    // refused.
    EXPECT_TRUE(menu.DeleteMenu(3, MF_BYPOSITION));
    EXPECT_FALSE(menu.DeleteMenu(9, MF_BYPOSITION));
    EXPECT_EQ(menu.GetMenuItemCount(), 3u);
    // Removing all items one by one from the front.
    while (menu.GetMenuItemCount() > 0) menu.RemoveMenu(0, MF_BYPOSITION);
    EXPECT_EQ(menu.GetMenuItemCount(), 0u);
    // MF_POPUP with a value that is not a menu handle is refused.
    EXPECT_FALSE(menu.AppendMenu(MF_POPUP, 12345, L"bad handle"));
    HMENU h = menu.m_hMenu;
    menu.DestroyMenu();
    // After DestroyMenu the handle is no longer a menu, and asking for its item count gives -1.
    EXPECT_FALSE(IsMenu(h));
    EXPECT_EQ(GetMenuItemCount(h), -1);
}

// TrackPopupMenu runs its own modal loop. The WhenModal callback runs inside that loop while the
// menu is up.
TEST_F(MenuTest, TappedItemIsPostedToTheOwnerAfterTheMenuCloses) {
    TestDriver::RecordDrawnTexts();
    CMenu menu;
    menu.CreatePopupMenu();
    menu.AppendMenu(MF_STRING, 100, L"About");
    menu.AppendMenu(MF_STRING | MF_GRAYED, 101, L"Grayed");
    menu.AppendMenu(MF_STRING, 102, L"Exit");
    owner.SetTimer(1, 80);
    TestDriver::WhenModal([&](CWnd*) {
        EXPECT_NE(GetTrackedMenuWindow(), nullptr);
        TestDriver::Advance(400);  // timers run while the menu is up
        TestDriver::SaveScreen("menu_popup");
        // TapText returns true because the text was found and tapped. The grayed item still
        // produces no command.
        EXPECT_TRUE(TestDriver::TapText(L"Grayed"));  // ignored
        EXPECT_TRUE(owner.commands.empty());
        EXPECT_TRUE(TestDriver::TapText(L"Exit"));
    });
    EXPECT_TRUE(menu.TrackPopupMenu(TPM_LEFTALIGN, 20, 30, &owner));
    // An 80 ms timer over 400 ms of advanced time gives 400 / 80 = 5 ticks.
    EXPECT_EQ(owner.ticks, 5);
    // Without TPM_RETURNCMD the choice is posted to the owner, so it arrives only on the next
    // Pump.
    EXPECT_TRUE(owner.commands.empty());  // posted, not yet read
    TestDriver::Pump();
    EXPECT_EQ(owner.commands, std::vector<UINT>{102});
    EXPECT_EQ(GetTrackedMenuWindow(), nullptr);
}

// A tap at (230, 310) misses a menu opened at (10, 10), which cancels it: FALSE comes back and no
// command is sent. With TPM_RETURNCMD the chosen ID is returned and nothing is posted.
TEST_F(MenuTest, TapOutsideCancelsAndReturnCmdReturnsTheId) {
    TestDriver::RecordDrawnTexts();
    CMenu menu;
    menu.CreatePopupMenu();
    menu.AppendMenu(MF_STRING, 7, L"One");
    menu.AppendMenu(MF_STRING, 8, L"Two");
    TestDriver::WhenModal([](CWnd*) { TestDriver::Tap(CPoint(230, 310)); });
    EXPECT_FALSE(menu.TrackPopupMenu(0, 10, 10, &owner));
    TestDriver::Pump();
    EXPECT_TRUE(owner.commands.empty());
    TestDriver::WhenModal([](CWnd*) { TestDriver::TapText(L"Two"); });
    EXPECT_EQ(::TrackPopupMenu(menu, TPM_RETURNCMD, 10, 10, 0, owner.m_hWnd, nullptr), 8);
    TestDriver::Pump();
    EXPECT_TRUE(owner.commands.empty());
}

// With TPM_RIGHTALIGN, x 230 is the menu's right edge. For the keys, nothing is selected at first:
// the first Down reaches Status, Right opens Pages, and Down there reaches the submenu's first
// item.
TEST_F(MenuTest, SubmenusOpenOnTapAndKeysWalkTheItems) {
    TestDriver::RecordDrawnTexts();
    CMenu menu, sub;
    menu.CreatePopupMenu();
    sub.CreatePopupMenu();
    sub.AppendMenu(MF_STRING, 2001, L"Quote");
    sub.AppendMenu(MF_STRING, 2002, L"Monitor");
    menu.AppendMenu(MF_STRING, 1, L"Status");
    menu.AppendMenu(MF_POPUP, reinterpret_cast<UINT_PTR>(sub.Detach()), L"Pages");
    TestDriver::WhenModal([](CWnd*) {
        EXPECT_TRUE(TestDriver::TapText(L"Pages"));
        TestDriver::Pump();
        TestDriver::SaveScreen("menu_submenu");
        EXPECT_TRUE(TestDriver::TapText(L"Monitor"));
    });
    EXPECT_EQ(menu.TrackPopupMenu(TPM_RETURNCMD | TPM_RIGHTALIGN, 230, 40, &owner), 2002);
    TestDriver::WhenModal([](CWnd*) {
        TestDriver::Key(VK_DOWN);   // Status
        TestDriver::Key(VK_DOWN);   // Pages
        TestDriver::Key(VK_RIGHT);  // open
        TestDriver::Key(VK_DOWN);   // Quote
        TestDriver::Key(VK_RETURN);
    });
    EXPECT_EQ(menu.TrackPopupMenu(TPM_RETURNCMD, 10, 10, &owner), 2001);
    TestDriver::WhenModal([](CWnd*) { TestDriver::Key(VK_ESCAPE); });
    // Escape with nothing chosen returns 0.
    EXPECT_EQ(menu.TrackPopupMenu(TPM_RETURNCMD, 10, 10, &owner), 0);
}

// The tap at the parent's last column on the Pages row opens the submenu. That same tap must not
// also choose the item that then lies under it. Two Escapes returning 0 show that nothing was
// chosen. Afterwards, an ordinary open still lets Monitor be picked.
TEST_F(MenuTest, TappingASubmenusItemAtItsEdgeChoosesNothingFromTheOpenedSubmenu) {
    TestDriver::RecordDrawnTexts();
    CMenu menu, sub;
    menu.CreatePopupMenu();
    sub.CreatePopupMenu();
    sub.AppendMenu(MF_STRING, 2001, L"Quote");
    sub.AppendMenu(MF_STRING, 2002, L"Monitor");
    menu.AppendMenu(MF_POPUP, reinterpret_cast<UINT_PTR>(sub.Detach()), L"Pages");
    menu.AppendMenu(MF_STRING, 1, L"Status");
    TestDriver::WhenModal([](CWnd*) {
        // The submenu opens overlapping the parent's right edge, level with
        // the tapped item: a tap there lands on "Quote" once it is open.
        CPoint at;
        // The centre of the drawn Pages label comes from the text log that RecordDrawnTexts turned
        // on.
        for (const auto& e : TextLog::Entries())
            if (e.onScreen && e.text == L"Pages") at = e.rect.CenterPoint();
        HWND popup = WindowFromPoint(at);
        ASSERT_NE(popup, nullptr);
        CRect wr;
        ::GetWindowRect(popup, &wr);
        TestDriver::Tap(CPoint(wr.right - 1, at.y));
        TestDriver::Pump();
        TestDriver::Key(VK_ESCAPE);  // closes the submenu
        TestDriver::Key(VK_ESCAPE);  // closes the menu
    });
    EXPECT_EQ(menu.TrackPopupMenu(TPM_RETURNCMD, 10, 10, &owner), 0);
    TestDriver::WhenModal([](CWnd*) {
        EXPECT_TRUE(TestDriver::TapText(L"Pages"));
        TestDriver::Pump();
        EXPECT_TRUE(TestDriver::TapText(L"Monitor"));
    });
    EXPECT_EQ(menu.TrackPopupMenu(TPM_RETURNCMD, 10, 10, &owner), 2002);
}

TEST_F(MenuTest, LiftingTheStylusThatOpenedAContextMenuChoosesNothing) {
    TestDriver::RecordDrawnTexts();
    // Tap-and-hold opens the menu at the stylus; the release must not pick
    // the item that happens to lie under it.
    struct Grid : CWnd {
        CMenu* menu = nullptr;
        int result = -1;
        // On GN_CONTEXTMENU the grid opens the menu at the notification's ptAction, with itself as
        // owner, and keeps the returned ID.
        BOOL OnChildNotify(UINT msg, WPARAM wp, LPARAM lp, LRESULT* r) override {
            auto* hdr = reinterpret_cast<NMHDR*>(lp);
            if (msg == WM_NOTIFY && hdr->code == GN_CONTEXTMENU) {
                auto* info = reinterpret_cast<NMRGINFO*>(lp);
                result = menu->TrackPopupMenu(TPM_RETURNCMD, info->ptAction.x, info->ptAction.y, this);
                return TRUE;
            }
            return CWnd::OnChildNotify(msg, wp, lp, r);
        }
    } grid;
    ASSERT_TRUE(grid.Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 200, 200), &owner, 1));
    CMenu menu;
    menu.CreatePopupMenu();
    menu.AppendMenu(MF_STRING, 55, L"Delete row");
    grid.menu = &menu;
    TestDriver::WhenModal([](CWnd*) {
        TestDriver::Up(CPoint(50, 50));  // the release of the hold
        TestDriver::Pump();
        EXPECT_NE(GetTrackedMenuWindow(), nullptr);
        TestDriver::TapText(L"Delete row");
    });
    // Holding the stylus down for 600 ms raises the context-menu notification. The menu's modal
    // loop then runs the callback, which lifts the stylus and checks that the menu is still open.
    TestDriver::Down(CPoint(50, 50));
    TestDriver::Advance(600);
    EXPECT_EQ(grid.result, 55);
}

// A menu taller than the screen: the window fills the screen's height, the
// items that do not fit are not drawn, and the arrow strips page them into
// view; the keys scroll the item they reach into view.
TEST_F(MenuTest, AMenuTallerThanTheScreenPagesSoEveryItemCanBeReached) {
    TextLog::Enable(true);
    CMenu menu;
    menu.CreatePopupMenu();
    // Field i gets the ID 100 + i, so Field 84 is 184 and Field 3 is 103.
    const int n = 85;
    for (int i = 0; i < n; ++i) {
        CString t;
        t.Format(L"Field %d", i);
        menu.AppendMenu(MF_STRING, 100 + static_cast<UINT>(i), t);
    }
    auto shown = [](const wchar_t* text) { return TestDriver::TextShown(text); };
    int pages = 0;
    TestDriver::WhenModal([&](CWnd*) {
        HWND w = GetTrackedMenuWindow();
        ASSERT_NE(w, nullptr);
        CRect wr;
        ::GetWindowRect(w, &wr);
        // The window is clamped to the full screen height. This happens even though the
        // bottom-aligned request at y 300 asks for the menu to end there.
        EXPECT_EQ(wr.top, 0);
        EXPECT_EQ(wr.bottom, wm::ScreenSize().cy);
        EXPECT_TRUE(shown(L"Field 0"));
        EXPECT_FALSE(shown(L"Field 84"));
        // An item that is not drawn cannot be tapped, so TapText fails.
        EXPECT_FALSE(TestDriver::TapText(L"Field 84"));
        // The lower strip pages down until the last item shows.
        pages = TestDriver::PageMenuTo(L"Field 84");
        EXPECT_FALSE(shown(L"Field 0"));
        TestDriver::SaveScreen("menu_scrolled_to_end");
        // Another page down stays at the end; the upper strip pages back.
        TextLog::Clear();
        // Three pixels above the bottom edge is inside the lower strip. Another page at the end
        // keeps Field 84 shown.
        TestDriver::Tap(CPoint(wr.CenterPoint().x, wr.bottom - 3));
        TestDriver::Pump();
        EXPECT_TRUE(shown(L"Field 84"));
        // The same number of taps on the upper strip pages back to the top.
        for (int i = 0; i < pages; ++i) TestDriver::Tap(CPoint(wr.CenterPoint().x, wr.top + 3));
        TextLog::Clear();
        ::InvalidateRect(w, nullptr, FALSE);
        TestDriver::Pump();
        EXPECT_TRUE(shown(L"Field 0"));
        // The strips chose nothing; an item tapped now is chosen.
        EXPECT_TRUE(TestDriver::TapText(L"Field 3"));
    });
    EXPECT_EQ(menu.TrackPopupMenu(TPM_RETURNCMD | TPM_RIGHTALIGN | TPM_BOTTOMALIGN, 230, 300, &owner), 103);
    EXPECT_GT(pages, 1);
    // Between 2 and 39 pages for 85 items means the menu needs paging, and each page moves more
    // than two items on average.
    EXPECT_LT(pages, 40);

    // Down to the last item by the keys: it scrolls into view and Enter picks it.
    TestDriver::WhenModal([&](CWnd*) {
        // The first Down selects Field 0, so 85 presses end on Field 84.
        for (int i = 0; i < n; ++i) TestDriver::Key(VK_DOWN);
        TextLog::Clear();
        ::InvalidateRect(GetTrackedMenuWindow(), nullptr, FALSE);
        TestDriver::Pump();
        EXPECT_TRUE(shown(L"Field 84"));
        EXPECT_FALSE(shown(L"Field 0"));
        TestDriver::Key(VK_RETURN);
    });
    // 100 + 85 - 1 = 184, the ID of Field 84.
    EXPECT_EQ(menu.TrackPopupMenu(TPM_RETURNCMD, 10, 10, &owner), 100 + n - 1);
}

}  // namespace
