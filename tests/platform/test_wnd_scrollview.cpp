// The scroll view: scroll bars that appear when the total does not fit,
// scroll messages, the DC offset in OnDraw and children that move along.
#include <gtest/gtest.h>

#include "platform/ui/DC.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Shell.h"
#include "platform/ui/TestDriver.h"

namespace {

class Sheet : public CScrollView {
public:
    // Viewport origin seen by the latest OnDraw, starting at (-1, -1) until the first draw; tests
    // compare it with the negated scroll position.
    CPoint lastOrigin{-1, -1};
    int draws = 0;
    void OnDraw(CDC* dc) override {
        ++draws;
        lastOrigin = dc->GetViewportOrg();
        // Row stripes in document coordinates: 20 rows of 30 pixels.
        for (int i = 0; i < 20; ++i) dc->FillSolidRect(0, i * 30, 600, 30, i % 2 ? RGB(200, 200, 255) : RGB(255, 255, 255));
    }
};

class ScrollViewTest : public ::testing::Test {
protected:
    // A 240 by 320 top window holding a 200 by 200 scroll view with control id 1.
    void SetUp() override {
        TestDriver::Reset();
        ASSERT_TRUE(top.CreateEx(0, nullptr, nullptr, WS_POPUP | WS_VISIBLE, 0, 0, 240, 320, nullptr, 0));
        ASSERT_TRUE(view.Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 200, 200), &top, 1));
    }
    void TearDown() override {
        // Destroyed in the reverse order of creation, the child view before its parent.
        view.DestroyWindow();
        top.DestroyWindow();
        TestDriver::Reset();
    }
    CWnd top;
    Sheet view;
};

TEST_F(ScrollViewTest, BarsAppearOnlyWhenTheTotalDoesNotFit) {
    // 150 by 150 fits inside the 200 by 200 client area, so neither bar appears.
    view.SetScrollSizes(MM_TEXT, CSize(150, 150));
    EXPECT_FALSE(view.GetStyle() & WS_VSCROLL);
    EXPECT_FALSE(view.GetStyle() & WS_HSCROLL);
    view.SetScrollSizes(MM_TEXT, CSize(150, 600), CSize(100, 100), CSize(10, 30));
    EXPECT_TRUE(view.GetStyle() & WS_VSCROLL);
    EXPECT_FALSE(view.GetStyle() & WS_HSCROLL);
    CRect c;
    view.GetClientRect(&c);
    // Only the height of 600 overflows, so only the vertical bar appears and it narrows the client
    // area.
    EXPECT_EQ(c.Width(), 200 - GetSystemMetrics(SM_CXVSCROLL));
    view.SetScrollSizes(MM_TEXT, CSize(600, 600));
    EXPECT_TRUE(view.GetStyle() & WS_HSCROLL);
}

TEST_F(ScrollViewTest, ScrollMessagesMoveThePositionWithinItsLimits) {
    view.SetScrollSizes(MM_TEXT, CSize(150, 600), CSize(100, 100), CSize(10, 30));
    view.SendMessage(WM_VSCROLL, SB_LINEDOWN);
    // A line is 30 pixels, the last value given to SetScrollSizes.
    EXPECT_EQ(view.GetScrollPosition(), CPoint(0, 30));
    view.SendMessage(WM_VSCROLL, SB_PAGEDOWN);
    // A page is 100, so 30 + 100 = 130.
    EXPECT_EQ(view.GetScrollPosition().y, 130);
    view.SendMessage(WM_VSCROLL, SB_BOTTOM);
    EXPECT_EQ(view.GetScrollPosition().y, 400);  // 600 - 200 visible
    view.SendMessage(WM_VSCROLL, MAKEWPARAM(SB_THUMBTRACK, 90));
    EXPECT_EQ(view.GetScrollPosition().y, 90);
    view.SendMessage(WM_VSCROLL, SB_TOP);
    EXPECT_EQ(view.GetScrollPosition().y, 0);
    view.SendMessage(WM_HSCROLL, SB_LINEDOWN);  // no horizontal bar: nothing
    EXPECT_EQ(view.GetScrollPosition().x, 0);
    // 5000 is clamped to the same bottom limit of 400.
    view.ScrollToPosition(CPoint(0, 5000));
    EXPECT_EQ(view.GetScrollPosition().y, 400);
}

TEST_F(ScrollViewTest, DrawingCarriesTheOffsetAndChildrenMoveAlong) {
    view.SetScrollSizes(MM_TEXT, CSize(150, 600), CSize(100, 100), CSize(10, 30));
    CWnd child;
    ASSERT_TRUE(child.Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(10, 100, 50, 120), &view, 5));
    TestDriver::Pump();
    EXPECT_EQ(view.lastOrigin, CPoint(0, 0));
    // Document y 35 falls in row 1, which covers y 30..59, and row 1 has the blue stripe.
    EXPECT_EQ(TestDriver::PixelAt(100, 35), RGB(200, 200, 255));  // row 1
    // Scrolling with the bar's down arrow.
    CRect wr;
    view.GetWindowRect(&wr);
    // Three pixels in from the bottom-right corner lies on the vertical bar's down arrow.
    TestDriver::Tap(CPoint(wr.right - 3, wr.bottom - 3));
    EXPECT_EQ(view.GetScrollPosition().y, 30);
    EXPECT_EQ(view.lastOrigin, CPoint(0, -30));
    EXPECT_EQ(TestDriver::PixelAt(100, 5), RGB(200, 200, 255));  // row 1 is now at the top
    CRect cr;
    child.GetWindowRect(&cr);
    // The child at view y 100 moves up with the content: 100 - 30 = 70.
    EXPECT_EQ(cr.top, 70);
    child.DestroyWindow();
    TestDriver::SaveScreen("wnd_scrollview");
}

TEST_F(ScrollViewTest, ThumbDragScrollsToThePosition) {
    view.SetScrollSizes(MM_TEXT, CSize(150, 600), CSize(100, 100), CSize(10, 30));
    TestDriver::Pump();
    CRect wr;
    view.GetWindowRect(&wr);
    int x = wr.right - 3;
    int arrow = GetSystemMetrics(SM_CXVSCROLL);
    // Drags the thumb from just below the top arrow to just above the bottom arrow, which must
    // reach the maximum of 400.
    TestDriver::Drag(CPoint(x, wr.top + arrow + 3), CPoint(x, wr.bottom - arrow - 1), 5);
    EXPECT_EQ(view.GetScrollPosition().y, 400);
}

TEST_F(ScrollViewTest, SoftInputPanelCallsDoNothing) {
    // Both requests to the soft input panel are accepted and return TRUE.
    EXPECT_TRUE(SHSipPreference(view.m_hWnd, SIP_UP));
    EXPECT_TRUE(SHSipPreference(view.m_hWnd, SIP_DOWN));
}

}  // namespace
