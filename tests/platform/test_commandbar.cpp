// The command bar at the bottom of the main frame.
#include <gtest/gtest.h>

#include "platform/StringTable.h"
#include "platform/ui/CommandBar.h"
#include "platform/ui/DC.h"
#include "platform/ui/FrameWnd.h"
#include "platform/ui/Menu.h"
#include "platform/ui/TestDriver.h"

namespace {

// Fills the pane with one colour so a saved screen shows exactly where the page area ends and the
// bar begins.
class BarView : public CView {
public:
    void OnDraw(CDC* dc) override {
        CRect c;
        GetClientRect(&c);
        dc->FillSolidRect(&c, RGB(255, 255, 224));
    }
};

// Records the low word of each command's wParam and returns TRUE, so tests can check which button
// or menu item fired and how many times.
class Frame : public CFrameWnd {
public:
    std::vector<UINT> commands;
    CCommandBar bar;
    BarView view;
    BOOL OnCommand(WPARAM wp, LPARAM lp) override {
        commands.push_back(LOWORD(wp));
        return TRUE;
    }
};

class CommandBarTest : public ::testing::Test {
protected:
    void SetUp() override {
        TestDriver::Reset();
        // Toolbar 128 lists eight command ids and 144 the same ids less 32778; the tests expect
        // eight and seven buttons, and a bar at least 30 tall from 144.
        RegisterToolbarResource(128, 16, {32777, 32771, 32772, 32775, 32776, 32773, 32774, 32778});
        RegisterToolbarResource(144, 30, {32777, 32771, 32772, 32775, 32776, 32773, 32774});
        const wchar_t* texts[] = {L"Function", L"Cache", L"Language", L"Delete", L"Backward", L"Forward"};
        // Captions for ids 32771 to 32776 only; 32777 and 32778 get no string here.
        for (UINT i = 0; i < 6; ++i) RegisterStringResource(32771 + i, texts[i]);
        ASSERT_TRUE(frame.Create(nullptr, L"KVPDA", WS_CAPTION));
        // The view takes AFX_IDW_PANE_FIRST and the bar AFX_IDW_TOOLBAR, the ids the frame's
        // layout uses to place them; the layout tests check that placement.
        ASSERT_TRUE(frame.view.Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(), &frame, AFX_IDW_PANE_FIRST));
        ASSERT_TRUE(frame.bar.Create(&frame, AFX_IDW_TOOLBAR));
        frame.ShowWindow(SW_SHOW);
    }
    void TearDown() override {
        frame.DestroyWindow();
        TestDriver::Reset();
    }
    Frame frame;
};

TEST_F(CommandBarTest, UnknownToolbarResourceFails) { EXPECT_FALSE(frame.bar.LoadToolBar(4711)); }

TEST_F(CommandBarTest, BarSitsAtTheBottomAndTheViewTakesTheRest) {
    ASSERT_TRUE(frame.bar.LoadToolBar(128));
    // Lets pending layout messages run, so the rectangles read below are the laid-out ones.
    TestDriver::Pump();
    EXPECT_EQ(frame.bar.GetCount(), 8);
    CRect bar, view, client;
    frame.bar.GetWindowRect(&bar);
    frame.view.GetWindowRect(&view);
    frame.GetClientRect(&client);
    // The bar's bottom edge in screen coordinates equals the screen height, so it sits at the very
    // bottom.
    EXPECT_EQ(bar.bottom, GetSystemMetrics(SM_CYSCREEN));
    EXPECT_EQ(bar.Height(), frame.bar.GetHeight());
    EXPECT_EQ(view.bottom, bar.top);
    // The page area's bottom (view coordinates) is H less border and caption.
    CRect vc;
    frame.view.GetClientRect(&vc);
    EXPECT_EQ(frame.bar.GetReportedHeight() - GetSystemMetrics(SM_CYBORDER) - GetSystemMetrics(SM_CYCAPTION),
              vc.bottom);
    // The handle-based query returns the same reported height as the member call.
    EXPECT_EQ(CommandBar_Height(frame.bar.m_hWnd), frame.bar.GetReportedHeight());
    TestDriver::SaveScreen("commandbar_text");
}

TEST_F(CommandBarTest, TapOnAButtonSendsItsCommandToTheFrame) {
    ASSERT_TRUE(frame.bar.LoadToolBar(128));
    TestDriver::Pump();
    CRect r;
    frame.bar.GetItemRect(frame.bar.CommandToIndex(32772), &r);
    CPoint p = r.CenterPoint();
    frame.bar.ClientToScreen(&p);
    TestDriver::Tap(p);
    // A tap is a press and release inside the button, so exactly one command arrives.
    EXPECT_EQ(frame.commands, std::vector<UINT>{32772});
    // Pressed, dragged off and released elsewhere: no command.
    TestDriver::Drag(p, CPoint(p.x, 10));
    EXPECT_EQ(frame.commands.size(), 1u);
    // A disabled button does nothing.
    frame.bar.EnableButton(32772, FALSE);
    TestDriver::Tap(p);
    EXPECT_EQ(frame.commands.size(), 1u);
}

TEST_F(CommandBarTest, UpdateHandlersEnableButtonsAndMenuItems) {
    TestDriver::RecordDrawnTexts();
    ASSERT_TRUE(frame.bar.LoadToolBar(128));
    frame.AddUpdateCommandUI(32772, [](CCmdUI* ui) { ui->Enable(FALSE); });
    frame.AddUpdateCommandUI(32773, [](CCmdUI* ui) { ui->SetCheck(1); });
    // Runs the registered update handlers over the bar's buttons; an id with no handler keeps its
    // earlier state.
    frame.SendMessage(WM_IDLEUPDATECMDUI, TRUE);
    EXPECT_FALSE(frame.bar.IsButtonEnabled(32772));
    EXPECT_TRUE(frame.bar.IsButtonChecked(32773));
    EXPECT_TRUE(frame.bar.IsButtonEnabled(32771));  // nobody answered: unchanged
    CMenu menu;
    menu.CreatePopupMenu();
    menu.AppendMenu(MF_STRING, 32772, L"Cache");
    menu.AppendMenu(MF_STRING, 32773, L"Language");
    menu.AppendMenu(MF_STRING, 32771, L"Function");
    // Runs inside TrackPopupMenu's modal loop, so the menu states are checked while the menu is
    // open. Tapping the grayed item does nothing, and tapping Function ends the loop, so
    // TPM_RETURNCMD returns 32771 rather than sending it to the frame.
    TestDriver::WhenModal([&](CWnd*) {
        EXPECT_EQ(menu.GetMenuState(32772, MF_BYCOMMAND) & MF_GRAYED, MF_GRAYED);
        EXPECT_EQ(menu.GetMenuState(32773, MF_BYCOMMAND) & MF_CHECKED, MF_CHECKED);
        EXPECT_EQ(menu.GetMenuState(32771, MF_BYCOMMAND) & (MF_GRAYED | MF_CHECKED), 0u);
        TestDriver::TapText(L"Cache");  // grayed: nothing
        TestDriver::TapText(L"Function");
    });
    EXPECT_EQ(menu.TrackPopupMenu(TPM_RETURNCMD, 10, 10, &frame), 32771);
}

TEST_F(CommandBarTest, HighDpiToolbarHasSevenButtonsAndATallerBar) {
    ASSERT_TRUE(frame.bar.LoadToolBar(144));
    EXPECT_EQ(frame.bar.GetCount(), 7);
    EXPECT_GE(frame.bar.GetHeight(), 30);
}

}  // namespace
