// Buttons and statics: clicks, check boxes, radio groups, pressed state,
// notifications reflected to the control, disabled controls.
#include <gtest/gtest.h>

#include "platform/ui/Button.h"
#include "platform/ui/DC.h"
#include "platform/ui/Static.h"
#include "platform/ui/TestDriver.h"
#include "platform/ui/UiStyle.h"
#include "platform/ui/WindowDC.h"

namespace {

// Parent window that records each WM_COMMAND it receives as a pair of control id (low word) and
// notification code (high word). Tests inspect these notes or count them before and after an
// action to see whether a control sent anything.
class Parent : public CWnd {
public:
    std::vector<std::pair<UINT, UINT>> notes;
    BOOL OnCommand(WPARAM wp, LPARAM lp) override {
        // The note is recorded before the base call, so it is kept even when the base hands the
        // notification back to the control.
        notes.emplace_back(LOWORD(wp), HIWORD(wp));
        return CWnd::OnCommand(wp, lp);
    }
};

// Each test starts from a reset driver and a visible 240x320 popup parent at the screen origin.
// The parent is torn down again after the test.
class ButtonTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The reset comes first so that focus, recorded texts and tap timing from an earlier test
        // do not carry into this one.
        TestDriver::Reset();
        ASSERT_TRUE(parent.CreateEx(0, nullptr, nullptr, WS_POPUP | WS_VISIBLE, 0, 0, 240, 320, nullptr, 0));
    }
    void TearDown() override {
        parent.DestroyWindow();
        TestDriver::Reset();
    }
    Parent parent;
};

TEST_F(ButtonTest, TapClicksButReleaseOutsideDoesNot) {
    CButton b;
    ASSERT_TRUE(b.Create(L"GO", WS_VISIBLE | BS_PUSHBUTTON, CRect(10, 10, 60, 30), &parent, 1026));
    TestDriver::TapWindow(&b);
    ASSERT_EQ(parent.notes.size(), 1u);
    EXPECT_EQ(parent.notes[0], std::make_pair(1026u, BN_CLICKED));
    // The point (20,20) lies inside the button's 10..60 x 10..30 rectangle. The parent sits at the
    // screen origin, so parent and screen coordinates agree.
    TestDriver::Down(CPoint(20, 20));
    EXPECT_TRUE(b.GetState() & BST_PUSHED);
    // The point (120,120) is outside the button, so the pushed look goes away while the finger is
    // still down.
    TestDriver::Move(CPoint(120, 120));
    EXPECT_FALSE(b.GetState() & BST_PUSHED);
    // Releasing outside the button does not click, so the count stays at the one note from the
    // earlier tap.
    TestDriver::Up(CPoint(120, 120));
    EXPECT_EQ(parent.notes.size(), 1u);
    // A disabled button ignores a whole tap, so there is still only one note.
    b.EnableWindow(FALSE);
    TestDriver::TapWindow(&b);
    EXPECT_EQ(parent.notes.size(), 1u);
    // The pressed look can be set from outside (a toggle in a page).
    b.EnableWindow(TRUE);
    // SetState changes only the pushed look; the test reads it back through the BST_PUSHED bit of
    // GetState.
    b.SetState(TRUE);
    EXPECT_TRUE(b.GetState() & BST_PUSHED);
    b.SetState(FALSE);
    EXPECT_FALSE(b.GetState() & BST_PUSHED);
}

TEST_F(ButtonTest, AutoCheckBoxTogglesAndPlainOneLeavesItToTheProgram) {
    CButton autoBox, plainBox;
    ASSERT_TRUE(autoBox.Create(L"Sound", WS_VISIBLE | BS_AUTOCHECKBOX, CRect(10, 10, 100, 30), &parent, 1));
    ASSERT_TRUE(plainBox.Create(L"Manual", WS_VISIBLE | BS_CHECKBOX, CRect(10, 40, 100, 60), &parent, 2));
    TestDriver::TapWindow(&autoBox);
    EXPECT_EQ(autoBox.GetCheck(), BST_CHECKED);
    TestDriver::TapWindow(&autoBox);
    EXPECT_EQ(autoBox.GetCheck(), BST_UNCHECKED);
    TestDriver::TapWindow(&plainBox);
    EXPECT_EQ(plainBox.GetCheck(), BST_UNCHECKED);
    // There are three notes: two taps on the auto box and one on the plain box. The plain box
    // notifies even though its check does not change.
    EXPECT_EQ(parent.notes.size(), 3u);
    // CheckDlgButton and IsDlgButtonChecked find the box by its id 2 among the parent's children.
    parent.CheckDlgButton(2, BST_CHECKED);
    EXPECT_EQ(parent.IsDlgButtonChecked(2), BST_CHECKED);
    EXPECT_EQ(parent.IsDlgButtonChecked(999), 0u);  // no such control
    // Space presses a focused button.
    autoBox.SetFocus();
    // After two taps the auto box was unchecked, so the space press toggles it back to checked.
    TestDriver::Type(L" ");
    EXPECT_EQ(autoBox.GetCheck(), BST_CHECKED);
}

TEST_F(ButtonTest, AutoRadioButtonsCheckOnlyOneInTheirGroup) {
    CButton a, b, c, other;
    // WS_GROUP on a starts a group that runs through b and c. The WS_GROUP on other starts a
    // second group, so its check is not touched by taps on a, b or c.
    ASSERT_TRUE(a.Create(L"BIG", WS_VISIBLE | WS_GROUP | BS_AUTORADIOBUTTON, CRect(10, 10, 100, 30), &parent, 1));
    ASSERT_TRUE(b.Create(L"MEDIUM", WS_VISIBLE | BS_AUTORADIOBUTTON, CRect(10, 40, 100, 60), &parent, 2));
    ASSERT_TRUE(c.Create(L"SMALL", WS_VISIBLE | BS_AUTORADIOBUTTON, CRect(10, 70, 100, 90), &parent, 3));
    ASSERT_TRUE(other.Create(L"Other group", WS_VISIBLE | WS_GROUP | BS_AUTORADIOBUTTON, CRect(10, 100, 100, 120),
                             &parent, 4));
    other.SetCheck(BST_CHECKED);
    TestDriver::TapWindow(&a);
    // Tapping a and then c leaves only c checked in the first group.
    TestDriver::TapWindow(&c);
    EXPECT_EQ(a.GetCheck(), BST_UNCHECKED);
    EXPECT_EQ(b.GetCheck(), BST_UNCHECKED);
    EXPECT_EQ(c.GetCheck(), BST_CHECKED);
    EXPECT_EQ(other.GetCheck(), BST_CHECKED);
    // CheckRadioButton checks id 2 and clears ids 1 and 3. GetCheckedRadioButton then reports 2 as
    // the checked id in that range.
    parent.CheckRadioButton(1, 3, 2);
    EXPECT_EQ(parent.GetCheckedRadioButton(1, 3), 2);
}

TEST_F(ButtonTest, AControlCanHandleItsOwnReflectedClick) {
    struct SelfHandling : CButton {
        int own = 0;
        // OnChildNotify receives the WM_COMMAND that the parent reflects back to the control.
        // Returning TRUE claims BN_CLICKED, and every other message falls through to CButton.
        BOOL OnChildNotify(UINT msg, WPARAM wp, LPARAM lp, LRESULT* r) override {
            if (msg == WM_COMMAND && HIWORD(wp) == BN_CLICKED) {
                ++own;
                return TRUE;
            }
            return CButton::OnChildNotify(msg, wp, lp, r);
        }
    } b;
    ASSERT_TRUE(b.Create(L"S", WS_VISIBLE | BS_PUSHBUTTON, CRect(10, 10, 60, 30), &parent, 7));
    TestDriver::TapWindow(&b);
    EXPECT_EQ(b.own, 1);
    // The parent's OnCommand runs first and sees it too (its base reflects).
    EXPECT_EQ(parent.notes.size(), 1u);
}

TEST_F(ButtonTest, StaticTextIconAndNotify) {
    // Recording drawn texts lets TextLog::Find look up what was painted and where.
    TestDriver::RecordDrawnTexts();
    CStatic text, icon, notify;
    ASSERT_TRUE(text.Create(L"Date:", WS_VISIBLE | SS_LEFT, CRect(10, 10, 100, 30), &parent));
    ASSERT_TRUE(icon.Create(L"#999999", WS_VISIBLE | SS_ICON, CRect(10, 40, 42, 72), &parent, 201));
    ASSERT_TRUE(notify.Create(L"tap me", WS_VISIBLE | SS_NOTIFY, CRect(10, 80, 100, 100), &parent, 5));
    // Pump runs the pending paints so that all three statics draw.
    TestDriver::Pump();
    EXPECT_EQ(icon.GetBitmap(), nullptr);  // no such image: a framed placeholder
    EXPECT_FALSE(TextLog::Find(L"Date:").empty());
    // The plain text static has no SS_NOTIFY, so tapping it sends nothing to the parent.
    TestDriver::TapWindow(&text);
    EXPECT_TRUE(parent.notes.empty());
    TestDriver::TapWindow(&notify);
    ASSERT_EQ(parent.notes.size(), 1u);
    EXPECT_EQ(parent.notes[0], std::make_pair(5u, STN_CLICKED));
    text.SetWindowText(L"日期:");
    // The log is cleared before the repaint, so a match can only come from drawing the new text.
    TextLog::Clear();
    TestDriver::Pump();
    EXPECT_FALSE(TextLog::Find(L"日期:").empty());
}

// A label that fits its button only without the margins (a two-character
// label in a small button) is drawn whole in the whole button; one with room
// keeps its margins.
TEST_F(ButtonTest, ALabelThatFitsOnlyWithoutTheMarginsShowsWhole) {
    TestDriver::RecordDrawnTexts();
    CClientDC dc(&parent);
    CFont* old = dc.SelectObject(CFont::FromHandle(ui::DefaultFont()));
    // The width is the label's pixel width in the default UI font, measured with the same font the
    // button draws with.
    const int width = dc.GetTextExtent(CString(L"\x6267\x884C")).cx;
    dc.SelectObject(old);
    // Rooms 0 and 1 leave no space for margins, while 2*Px(2)+10 leaves room for both margins plus
    // spare pixels.
    for (int room : {0, 1, 2 * ui::Px(2) + 10}) {
        SCOPED_TRACE(room);
        CButton b;
        // The button is exactly width + room wide.
        ASSERT_TRUE(b.Create(L"\x6267\x884C", WS_VISIBLE | BS_PUSHBUTTON, CRect(10, 10, 10 + width + room, 30), &parent, 1));
        TextLog::Clear();
        TestDriver::Pump();
        CRect wr;
        b.GetWindowRect(&wr);
        std::vector<DrawnText> drawn = TextLog::Find(L"\x6267\x884C");
        ASSERT_EQ(drawn.size(), 1u);
        // The drawn rectangle is the text's own width in every case. This makes the left-edge
        // check a test of centring rather than of filling the button.
        EXPECT_EQ(drawn[0].rect.Width(), width);
        EXPECT_GE(drawn[0].rect.left, wr.left);
        EXPECT_LE(drawn[0].rect.right, wr.right);
        // Room 1 halves to 0, so the text starts at the button's left edge and the spare pixel
        // falls on the right.
        EXPECT_EQ(drawn[0].rect.left, wr.left + room / 2);  // centred
        // Each button is destroyed before the next iteration, so the next pump logs only one label
        // with this text.
        b.DestroyWindow();
    }
}

}  // namespace
