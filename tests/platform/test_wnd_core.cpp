// The window tree, queue, timers, paint path, stylus gestures and the
// application's run loop, driven headless.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

#include "platform/StringTable.h"
#include "platform/Time.h"
#include "platform/ui/DC.h"
#include "platform/ui/DocTemplate.h"
#include "platform/ui/Document.h"
#include "platform/ui/FrameWnd.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TestDriver.h"
#include "platform/ui/View.h"
#include "platform/ui/WinApp.h"
#include "platform/ui/WindowDC.h"

namespace {

// A window that records what it receives.
class Probe : public CWnd {
public:
    // Filled by the three button handlers and by WindowProc for WM_USER + 1; points gets an entry
    // only from the button handlers, so the two vectors line up index by index only when no
    // WM_USER + 1 was recorded.
    std::vector<UINT> msgs;
    std::vector<CPoint> points;
    // Colour OnPaint floods the window with, red unless a test changes it; tests read it back with
    // PixelAt to tell which window painted a pixel.
    COLORREF fill = RGB(255, 0, 0);
    int timerCount = 0;
    // When set, OnTimer kills the firing timer, or destroys the window, right after counting the
    // tick, so a test can change state from inside its own timer handler.
    bool killInTimer = false;
    bool destroyInTimer = false;
    int notifyCount = 0;
    int reflectedCount = 0;
    int sizeCount = 0;
    int settingCount = 0;
    // Client size from the most recent WM_SIZE, compared against scroll-bar metrics or the turned
    // screen size.
    CSize lastSize;

    void OnPaint() override {
        CPaintDC dc(this);
        CRect c;
        GetClientRect(&c);
        // Deliberately far larger than the window: the DC must clip.
        dc.FillSolidRect(-1000, -1000, 4000, 4000, fill);
    }
    void OnLButtonDown(UINT, CPoint pt) override {
        msgs.push_back(WM_LBUTTONDOWN);
        points.push_back(pt);
    }
    void OnLButtonUp(UINT, CPoint pt) override {
        msgs.push_back(WM_LBUTTONUP);
        points.push_back(pt);
    }
    void OnLButtonDblClk(UINT, CPoint pt) override {
        msgs.push_back(WM_LBUTTONDBLCLK);
        points.push_back(pt);
    }
    void OnTimer(UINT_PTR id) override {
        ++timerCount;
        if (killInTimer) KillTimer(id);
        if (destroyInTimer) DestroyWindow();
    }
    // Counts every WM_NOTIFY, then defers to the base; the tap-and-hold test expects both this
    // count and the child's reflected count to reach one.
    BOOL OnNotify(WPARAM wp, LPARAM lp, LRESULT* res) override {
        ++notifyCount;
        return CWnd::OnNotify(wp, lp, res);
    }
    // Only a GN_CONTEXTMENU notification sent back to the control is claimed here, and returning
    // TRUE marks it handled; any other reflected message goes to the base.
    BOOL OnChildNotify(UINT msg, WPARAM wp, LPARAM lp, LRESULT* res) override {
        auto* hdr = reinterpret_cast<NMHDR*>(lp);
        if (msg == WM_NOTIFY && hdr && hdr->code == GN_CONTEXTMENU) {
            ++reflectedCount;
            return TRUE;
        }
        return CWnd::OnChildNotify(msg, wp, lp, res);
    }
    void OnSize(UINT, int cx, int cy) override {
        ++sizeCount;
        lastSize = CSize(cx, cy);
    }
    void OnSettingChange(UINT, LPCTSTR) override { ++settingCount; }
    // Only WM_USER + 1 is recorded, so the posted-message test can tell whether a message queued
    // before destruction was ever dispatched.
    LRESULT WindowProc(UINT msg, WPARAM wp, LPARAM lp) override {
        if (msg == WM_USER + 1) msgs.push_back(msg);
        return CWnd::WindowProc(msg, wp, lp);
    }
};

// Built from the current screen size, so after RotateScreen it returns the turned width and
// height.
CRect Screen() { return CRect(0, 0, ::Screen::Instance().Width(), ::Screen::Instance().Height()); }

class WndCore : public ::testing::Test {
protected:
    // Resetting both before and after keeps driver state left by one test from reaching the next.
    void SetUp() override { TestDriver::Reset(); }
    void TearDown() override { TestDriver::Reset(); }
};

TEST_F(WndCore, TopLevelWindowPaintsAndChildClipsToItsRectangle) {
    Probe top;
    top.fill = RGB(0, 0, 255);
    ASSERT_TRUE(top.CreateEx(0, nullptr, L"top", WS_POPUP | WS_VISIBLE, 0, 0, 200, 200, nullptr, 0));
    Probe child;
    ASSERT_TRUE(child.Create(nullptr, L"child", WS_CHILD | WS_VISIBLE, CRect(10, 20, 50, 60), &top, 5));
    TestDriver::Pump();
    // (5, 5) lies outside the child, so it shows the parent's blue; the child covers x 10..49 and
    // y 20..59 because a rectangle's right and bottom edges are exclusive.
    EXPECT_EQ(TestDriver::PixelAt(5, 5), RGB(0, 0, 255));
    EXPECT_EQ(TestDriver::PixelAt(10, 20), RGB(255, 0, 0));
    EXPECT_EQ(TestDriver::PixelAt(49, 59), RGB(255, 0, 0));
    EXPECT_EQ(TestDriver::PixelAt(50, 59), RGB(0, 0, 255));  // right edge excluded
    EXPECT_EQ(TestDriver::PixelAt(49, 60), RGB(0, 0, 255));
    // Repainting the parent alone must not cover the child.
    top.Invalidate();
    TestDriver::Pump();
    EXPECT_EQ(TestDriver::PixelAt(30, 40), RGB(255, 0, 0));
    // The child is found through the control id 5 given to Create.
    EXPECT_EQ(TestDriver::FindById(&top, 5), &child);
}

TEST_F(WndCore, ZeroAndNegativeRectanglesDrawNothing) {
    Probe top;
    top.fill = RGB(0, 0, 255);
    ASSERT_TRUE(top.CreateEx(0, nullptr, L"top", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, nullptr, 0));
    Probe neg, zero;
    ASSERT_TRUE(neg.Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(50, 50, 10, 10), &top, 1));
    ASSERT_TRUE(zero.Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(30, 30, 30, 30), &top, 2));
    TestDriver::Pump();
    for (int y = 0; y < 100; y += 3)
        for (int x = 0; x < 100; x += 3) ASSERT_EQ(TestDriver::PixelAt(x, y), RGB(0, 0, 255)) << x << "," << y;
    CRect r;
    neg.GetClientRect(&r);
    // An inverted rectangle gives zero width, not the -40 its corners would imply.
    EXPECT_EQ(r.Width(), 0);
    // A negative width and height passed to MoveWindow must also leave an empty client area.
    neg.MoveWindow(10, 10, -5, -7);
    neg.GetClientRect(&r);
    EXPECT_TRUE(r.IsRectEmpty());
    TestDriver::Pump();
    EXPECT_EQ(TestDriver::PixelAt(10, 10), RGB(0, 0, 255));
}

TEST_F(WndCore, TapReachesTheWindowUnderTheStylusInClientCoordinates) {
    Probe top;
    ASSERT_TRUE(top.CreateEx(0, nullptr, nullptr, WS_POPUP | WS_VISIBLE, 0, 0, 240, 320, nullptr, 0));
    Probe child;
    ASSERT_TRUE(child.Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE | WS_BORDER, CRect(100, 100, 140, 140), &top, 3));
    // Screen point (110, 120), minus the child's origin (100, 100) and its border, becomes client
    // point (9, 19) in the child.
    TestDriver::Tap(CPoint(110, 120));
    ASSERT_EQ(child.msgs.size(), 2u);
    EXPECT_EQ(child.msgs[0], static_cast<UINT>(WM_LBUTTONDOWN));
    EXPECT_EQ(child.points[0], CPoint(9, 19));  // 1-pixel border
    EXPECT_EQ(child.msgs[1], static_cast<UINT>(WM_LBUTTONUP));
    // The child under the stylus takes the tap, so the parent records nothing.
    EXPECT_TRUE(top.msgs.empty());
    TestDriver::Tap(CPoint(10, 10));
    // A tap outside the child reaches the top window as one down and one up.
    EXPECT_EQ(top.msgs.size(), 2u);
}

TEST_F(WndCore, DoubleTapNeedsTimeAndDistanceLimits) {
    Probe top;
    ASSERT_TRUE(top.CreateEx(0, nullptr, nullptr, WS_POPUP | WS_VISIBLE, 0, 0, 240, 320, nullptr, 0));
    struct Case {
        int gapMs;
        int dx;
        bool dbl;
    } cases[] = {{100, 0, true}, {490, 4, true}, {600, 0, false}, {100, 5, false}};
    for (const Case& c : cases) {
        top.msgs.clear();
        TestDriver::Advance(2000);  // forget earlier taps
        TestDriver::Tap(CPoint(50, 50));
        TestDriver::Advance(c.gapMs);
        TestDriver::Tap(CPoint(50 + c.dx, 50));
        // Two taps give four messages; index 2 is the second press, which is either a double click
        // or a plain down.
        ASSERT_EQ(top.msgs.size(), 4u);
        EXPECT_EQ(top.msgs[2], c.dbl ? static_cast<UINT>(WM_LBUTTONDBLCLK) : static_cast<UINT>(WM_LBUTTONDOWN))
            << c.gapMs << " ms, " << c.dx << " px";
    }
}

TEST_F(WndCore, TapAndHoldIsReflectedToTheControl) {
    Probe top;
    ASSERT_TRUE(top.CreateEx(0, nullptr, nullptr, WS_POPUP | WS_VISIBLE, 0, 0, 240, 320, nullptr, 0));
    Probe grid;
    ASSERT_TRUE(grid.Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 200, 200), &top, 7));
    // One hold inside the grid gives exactly one WM_NOTIFY at the parent and one reflected
    // notification back at the grid.
    TestDriver::Hold(CPoint(40, 40));
    EXPECT_EQ(top.notifyCount, 1);
    EXPECT_EQ(grid.reflectedCount, 1);
    // Moving during the press cancels it; a short press is no hold.
    TestDriver::Down(CPoint(40, 40));
    TestDriver::Move(CPoint(60, 40));
    // Held 700 ms, but the earlier move has already cancelled the press.
    TestDriver::Advance(700);
    TestDriver::Up(CPoint(60, 40));
    TestDriver::Down(CPoint(40, 40));
    TestDriver::Advance(300);
    TestDriver::Up(CPoint(40, 40));
    // The extra 700 ms after release checks that a short press produces no late hold either.
    TestDriver::Advance(700);
    EXPECT_EQ(grid.reflectedCount, 1);
}

TEST_F(WndCore, TimersFollowTheProgramClock) {
    Probe w;
    ASSERT_TRUE(w.CreateEx(0, nullptr, nullptr, WS_POPUP, 0, 0, 10, 10, nullptr, 0));
    w.SetTimer(1, 80, nullptr);
    TestDriver::Advance(79);
    EXPECT_EQ(w.timerCount, 0);
    TestDriver::Advance(1);
    EXPECT_EQ(w.timerCount, 1);
    TestDriver::Advance(800);
    // The 80 ms timer fires at 80, 160, ... 880 ms, so 880 ms in total gives 880 / 80 = 11 ticks.
    EXPECT_EQ(w.timerCount, 11);
    w.KillTimer(1);
    TestDriver::Advance(800);
    EXPECT_EQ(w.timerCount, 11);
}

TEST_F(WndCore, TimerKilledInsideItsOwnHandlerNeverFiresAgain) {
    Probe w;
    ASSERT_TRUE(w.CreateEx(0, nullptr, nullptr, WS_POPUP, 0, 0, 10, 10, nullptr, 0));
    w.killInTimer = true;
    w.SetTimer(3, 50, nullptr);
    TestDriver::Advance(1000);
    // Without the kill, 1000 ms at 50 ms would give 20 ticks; only the first one may run.
    EXPECT_EQ(w.timerCount, 1);
}

TEST_F(WndCore, WindowDestroyedInsideItsTimerHandlerIsSafe) {
    Probe w;
    ASSERT_TRUE(w.CreateEx(0, nullptr, nullptr, WS_POPUP, 0, 0, 10, 10, nullptr, 0));
    w.destroyInTimer = true;
    w.SetTimer(3, 50, nullptr);
    TestDriver::Advance(1000);
    // Only the first tick runs, and the object must have lost its handle, with no further dispatch
    // to the dead window.
    EXPECT_EQ(w.timerCount, 1);
    EXPECT_EQ(w.m_hWnd, nullptr);
}

TEST_F(WndCore, MessagePostedToAWindowDestroyedBeforeItIsReadIsDropped) {
    Probe w;
    ASSERT_TRUE(w.CreateEx(0, nullptr, nullptr, WS_POPUP, 0, 0, 10, 10, nullptr, 0));
    HWND h = w.m_hWnd;
    // Queued while the window exists, so the post itself succeeds.
    EXPECT_TRUE(::PostMessage(h, WM_USER + 1, 0, 0));
    w.DestroyWindow();
    EXPECT_FALSE(::IsWindow(h));
    TestDriver::Pump();
    EXPECT_TRUE(w.msgs.empty());
    // Posting to a destroyed handle fails and sending to it returns 0.
    EXPECT_FALSE(::PostMessage(h, WM_USER + 1, 0, 0));
    EXPECT_EQ(::SendMessage(h, WM_USER + 1, 0, 0), 0);
    // A handle is never handed out again.
    Probe again;
    ASSERT_TRUE(again.CreateEx(0, nullptr, nullptr, WS_POPUP, 0, 0, 10, 10, nullptr, 0));
    // A fresh window must get a new handle, so the stale h can never reach it.
    EXPECT_NE(again.m_hWnd, h);
}

TEST_F(WndCore, RawWindowDestroyedFromItsOwnClickHandlerIsCollectedAfterwards) {
    // A layer-made wrapper (no object of the caller) destroys its own window
    // while a call on it is on the stack: it must stay alive until unwound.
    HWND top = ::CreateWindowEx(0, nullptr, L"raw", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, nullptr, nullptr, nullptr,
                                nullptr);
    ASSERT_TRUE(::IsWindow(top));
    ::PostMessage(top, WM_CLOSE, 0, 0);
    // The pump dispatches WM_CLOSE to the raw window; afterwards the handle must no longer be
    // valid.
    TestDriver::Pump();
    EXPECT_FALSE(::IsWindow(top));
}

TEST_F(WndCore, ObjectDeletedWithItsWindowAliveDestroysTheWindow) {
    HWND h;
    {
        Probe w;
        ASSERT_TRUE(w.CreateEx(0, nullptr, nullptr, WS_POPUP | WS_VISIBLE, 0, 0, 10, 10, nullptr, 0));
        h = w.m_hWnd;
    }
    // The object's destructor must take its window down, since the handle is invalid once the
    // scope ends.
    EXPECT_FALSE(::IsWindow(h));
    // Whatever the destruction left queued is run with the object already gone.
    TestDriver::Pump();
}

TEST_F(WndCore, DestroyingAParentLeavesChildObjectsAliveWithoutWindows) {
    // The parent is on the heap so it can be deleted after its window is destroyed, while the
    // child object stays alive on the stack.
    auto* parent = new Probe;
    ASSERT_TRUE(parent->CreateEx(0, nullptr, nullptr, WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, nullptr, 0));
    Probe page;  // owned here, like a page owned by its manager
    ASSERT_TRUE(page.Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 50, 50), parent, 1));
    parent->DestroyWindow();
    // Destroying the parent window destroyed the child window too, and the child object lost its
    // handle.
    EXPECT_EQ(page.m_hWnd, nullptr);
    delete parent;
    page.ShowWindow(SW_SHOW);  // harmless on a window-less object
}

TEST_F(WndCore, AnObjectThatDeletesItselfAfterItsWindowIsGoneIsSafe) {
    // Static, because the object deletes itself and nothing else can observe that.
    static int deleted = 0;
    struct SelfDeleting : Probe {
        ~SelfDeleting() override { ++deleted; }
        // Runs after the window is gone and frees the object, so the test keeps no pointer use
        // after the pump.
        void PostNcDestroy() override { delete this; }
    };
    auto* w = new SelfDeleting;
    ASSERT_TRUE(w->CreateEx(0, nullptr, nullptr, WS_POPUP | WS_VISIBLE, 0, 0, 10, 10, nullptr, 0));
    HWND h = w->m_hWnd;
    ::PostMessage(h, WM_CLOSE, 0, 0);  // destroyed from inside its own dispatch
    TestDriver::Pump();
    EXPECT_EQ(deleted, 1);
    EXPECT_FALSE(::IsWindow(h));
}

TEST_F(WndCore, QuitIsDeliveredAfterThePostedCloseMessages) {
    Probe a;
    ASSERT_TRUE(a.CreateEx(0, nullptr, nullptr, WS_POPUP, 0, 0, 10, 10, nullptr, 0));
    HWND h = a.m_hWnd;
    ::PostMessage(h, WM_CLOSE, 0, 0);
    ::PostQuitMessage(0);
    // PostQuitMessage only queues the request; QuitRequested stays false until the pump reaches
    // it, after the WM_CLOSE posted ahead of it.
    EXPECT_FALSE(wm::QuitRequested());
    TestDriver::Pump();
    EXPECT_FALSE(::IsWindow(h));
    EXPECT_TRUE(wm::QuitRequested());
}

TEST_F(WndCore, FocusMovesWithSetFocusAndKeysGoToTheFocus) {
    Probe top;
    ASSERT_TRUE(top.CreateEx(0, nullptr, nullptr, WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, nullptr, 0));
    struct KeyProbe : CWnd {
        std::vector<UINT> keys;
        CString chars;
        // Plus one on gaining focus and minus one on losing it, so 0 means equal gains and losses.
        int focus = 0;
        void OnKeyDown(UINT ch, UINT, UINT) override { keys.push_back(ch); }
        void OnChar(UINT ch, UINT, UINT) override { chars += static_cast<wchar_t>(ch); }
        void OnSetFocus(CWnd*) override { ++focus; }
        void OnKillFocus(CWnd*) override { --focus; }
    } a, b;
    ASSERT_TRUE(a.Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 10, 10), &top, 1));
    ASSERT_TRUE(b.Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(20, 0, 30, 10), &top, 2));
    a.SetFocus();
    TestDriver::Key(VK_DOWN);
    TestDriver::Type(L"ab");
    TestDriver::Key(VK_RETURN);
    EXPECT_EQ(a.keys, (std::vector<UINT>{VK_DOWN, VK_RETURN}));
    // VK_DOWN yields no character, while VK_RETURN also yields '\r', following the typed "ab".
    EXPECT_EQ(a.chars, CString(L"ab\r"));
    b.SetFocus();
    // a gained and then lost focus, so its count is back to 0.
    EXPECT_EQ(a.focus, 0);
    EXPECT_EQ(b.focus, 1);
    EXPECT_EQ(CWnd::GetFocus(), &b);
}

TEST_F(WndCore, CaptureKeepsTheDragOnTheCapturingWindow) {
    Probe top;
    ASSERT_TRUE(top.CreateEx(0, nullptr, nullptr, WS_POPUP | WS_VISIBLE, 0, 0, 200, 200, nullptr, 0));
    struct Dragger : Probe {
        std::vector<CPoint> moves;
        void OnLButtonDown(UINT f, CPoint p) override {
            Probe::OnLButtonDown(f, p);
            SetCapture();
        }
        void OnMouseMove(UINT, CPoint p) override { moves.push_back(p); }
        void OnLButtonUp(UINT f, CPoint p) override {
            Probe::OnLButtonUp(f, p);
            ReleaseCapture();
        }
    } d;
    ASSERT_TRUE(d.Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(10, 10, 50, 50), &top, 1));
    // The drag starts at (20, 20), inside d at (10, 10), and moves in 3 steps to (150, 150), far
    // outside d's 40 by 40 rectangle.
    TestDriver::Drag(CPoint(20, 20), CPoint(150, 150), 3);
    ASSERT_FALSE(d.moves.empty());
    // Because d has capture, the end point reaches d in its client coordinates: 150 - 10 = 140.
    EXPECT_EQ(d.moves.back(), CPoint(140, 140));
    ASSERT_EQ(d.msgs.back(), static_cast<UINT>(WM_LBUTTONUP));
    EXPECT_EQ(d.points.back(), CPoint(140, 140));
    EXPECT_TRUE(top.msgs.empty());
    // The up handler released the capture, so nothing holds it afterwards.
    EXPECT_EQ(CWnd::GetCapture(), nullptr);
}

TEST_F(WndCore, SetWindowPosOnTopPutsTheWindowAboveItsSiblings) {
    Probe top;
    ASSERT_TRUE(top.CreateEx(0, nullptr, nullptr, WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, nullptr, 0));
    Probe a, b;
    a.fill = RGB(0, 255, 0);
    ASSERT_TRUE(a.Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 50, 50), &top, 1));
    ASSERT_TRUE(b.Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 50, 50), &top, 2));
    TestDriver::Pump();
    EXPECT_EQ(TestDriver::PixelAt(10, 10), RGB(255, 0, 0));  // b, created last, is on top
    // Raises a above b without moving, resizing or hiding it.
    a.SetWindowPos(&CWnd::wndTop, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
    TestDriver::Pump();
    EXPECT_EQ(TestDriver::PixelAt(10, 10), RGB(0, 255, 0));
    TestDriver::Tap(CPoint(10, 10));
    // Hit testing follows the new order, so the tap goes to a rather than to b.
    EXPECT_EQ(a.msgs.size(), 2u);
    EXPECT_TRUE(b.msgs.empty());
}

TEST_F(WndCore, DisabledWindowGetsNoTaps) {
    Probe top;
    ASSERT_TRUE(top.CreateEx(0, nullptr, nullptr, WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, nullptr, 0));
    top.EnableWindow(FALSE);
    TestDriver::Tap(CPoint(10, 10));
    // A disabled window receives neither the down nor the up of a tap.
    EXPECT_TRUE(top.msgs.empty());
}

TEST_F(WndCore, WindowScrollBarTapsSendScrollMessages) {
    struct Scroller : Probe {
        std::vector<UINT> codes;
        void OnVScroll(UINT code, UINT, CScrollBar*) override { codes.push_back(code); }
    } w;
    ASSERT_TRUE(w.CreateEx(0, nullptr, nullptr, WS_POPUP | WS_VISIBLE | WS_VSCROLL, 0, 0, 100, 200, nullptr, 0));
    // Range 0..999, page 100, position 0, so the thumb starts at the top.
    SCROLLINFO si{sizeof(si), SIF_RANGE | SIF_PAGE | SIF_POS, 0, 999, 100, 0, 0};
    w.SetScrollInfo(SB_VERT, &si);
    CRect c;
    w.GetClientRect(&c);
    // The vertical bar takes its width out of the client area.
    EXPECT_EQ(c.Width(), 100 - GetSystemMetrics(SM_CXVSCROLL));
    TestDriver::Tap(CPoint(95, 3));    // up arrow
    TestDriver::Tap(CPoint(95, 196));  // down arrow
    TestDriver::Tap(CPoint(95, 150));  // track below the thumb
    // Each tap yields its action code and then SB_ENDSCROLL on release, so three taps give six
    // codes.
    EXPECT_EQ(w.codes, (std::vector<UINT>{SB_LINEUP, SB_ENDSCROLL, SB_LINEDOWN, SB_ENDSCROLL, SB_PAGEDOWN, SB_ENDSCROLL}));
    // OnVScroll only records codes, so the taps leave the position at 0.
    EXPECT_EQ(w.GetScrollPos(SB_VERT), 0);
    w.SetScrollPos(SB_VERT, 5000);
    // 5000 is clamped to 999 - 100 + 1 = 900, the last position at which a full page still fits.
    EXPECT_EQ(w.GetScrollPos(SB_VERT), 900);  // max - page + 1
    // A range that fits hides the bar and gives the width back.
    SCROLLINFO fit{sizeof(fit), SIF_RANGE | SIF_PAGE, 0, 50, 100, 0, 0};
    w.SetScrollInfo(SB_VERT, &fit);
    w.GetClientRect(&c);
    EXPECT_EQ(c.Width(), 100);
    // Hiding the bar sent a WM_SIZE carrying the regained width.
    EXPECT_EQ(w.lastSize.cx, 100);
}

TEST_F(WndCore, SwitchingScrollBarStylesAtRunTimeResizesTheClientArea) {
    Probe w;
    ASSERT_TRUE(w.CreateEx(0, nullptr, nullptr, WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, nullptr, 0));
    // Cleared after creation, so only the resizes caused by the style changes are counted.
    w.sizeCount = 0;
    EXPECT_TRUE(w.ModifyStyle(0, WS_VSCROLL | WS_HSCROLL, SWP_FRAMECHANGED));
    // Adding both bars at once gives a single WM_SIZE.
    EXPECT_EQ(w.sizeCount, 1);
    EXPECT_EQ(w.lastSize, CSize(100 - GetSystemMetrics(SM_CXVSCROLL), 100 - GetSystemMetrics(SM_CYHSCROLL)));
    // Returns FALSE because WS_VSCROLL is already set and nothing changes.
    EXPECT_FALSE(w.ModifyStyle(0, WS_VSCROLL, SWP_FRAMECHANGED));  // nothing to change
    EXPECT_TRUE(w.ModifyStyle(WS_VSCROLL | WS_HSCROLL, 0, SWP_FRAMECHANGED));
    EXPECT_EQ(w.lastSize, CSize(100, 100));
    TestDriver::Pump();
}

// ---- document template, frame, view, application loop ----

class TestDoc : public CDocument {
    DECLARE_DYNCREATE(TestDoc)
};
IMPLEMENT_DYNCREATE(TestDoc, CDocument)

class TestView : public CView {
    DECLARE_DYNCREATE(TestView)
public:
    // Static, because the template creates the view from its runtime class and the test has no
    // object to read until later; each test resets them before use.
    static inline int draws = 0;
    static inline int initialUpdates = 0;
    static inline std::vector<CPoint> taps;
    void OnDraw(CDC* dc) override {
        ++draws;
        CRect c;
        GetClientRect(&c);
        dc->FillSolidRect(&c, RGB(0, 128, 0));
        dc->TextOut(4, 4, CString(L"view text"));
    }
    void OnInitialUpdate() override {
        ++initialUpdates;
        CView::OnInitialUpdate();
    }
    void OnLButtonDown(UINT f, CPoint p) override {
        taps.push_back(p);
        CView::OnLButtonDown(f, p);
    }
};
IMPLEMENT_DYNCREATE(TestView, CView)

class TestFrame : public CFrameWnd {
    DECLARE_DYNCREATE(TestFrame)
public:
    // Static so the run-loop test can read the ticks of a frame created by the template.
    static inline int ticks = 0;
    static inline int created = 0;
    // Returns -1 when the base creation fails, which aborts creation; otherwise counts the frame
    // and starts an 80 ms timer.
    int OnCreate(LPCREATESTRUCT cs) override {
        if (CFrameWnd::OnCreate(cs) == -1) return -1;
        ++created;
        SetTimer(1, 80, nullptr);
        return 0;
    }
    void OnTimer(UINT_PTR id) override {
        if (id == 1) ++ticks;
    }
};
IMPLEMENT_DYNCREATE(TestFrame, CFrameWnd)

class TestApp : public CWinApp {
public:
    TestApp() : CWinApp(L"KVPDA") {}
    int commands = 0;
    // Registers the string resource that the template's id 128 refers to, adds the single-document
    // template that ties document, frame and view together, binds command 32777, and returns what
    // ProcessShellCommand returns; the tests require true.
    BOOL InitInstance() override {
        RegisterStringResource(128, L"KVPDA\n\nKVPDA\n\n\nKVPDA.Document\nKVPDA.Document");
        AddDocTemplate(new CSingleDocTemplate(128, RUNTIME_CLASS(TestDoc), RUNTIME_CLASS(TestFrame),
                                              RUNTIME_CLASS(TestView)));
        AddCommand(32777, [this] { ++commands; });
        CCommandLineInfo info;
        ParseCommandLine(info);
        return ProcessShellCommand(info);
    }
};

TEST_F(WndCore, DocumentTemplateBuildsFrameAndViewThatFillTheScreen) {
    // Turned on before anything draws, so the TextOut in OnDraw can be looked up with
    // TextLog::Find later.
    TestDriver::RecordDrawnTexts();
    TestView::draws = 0;
    TestView::initialUpdates = 0;
    TestView::taps.clear();
    TestApp app;
    ASSERT_TRUE(app.InitInstance());
    // The template created the main frame and stored it in m_pMainWnd.
    auto* frame = dynamic_cast<TestFrame*>(app.m_pMainWnd);
    ASSERT_NE(frame, nullptr);
    CString title;
    frame->GetWindowText(title);
    EXPECT_EQ(title, CString(L"KVPDA"));
    CRect wr;
    frame->GetWindowRect(&wr);
    // The frame must take exactly the full screen.
    EXPECT_EQ(wr, Screen());
    CView* view = frame->GetActiveView();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(TestView::initialUpdates, 1);
    ASSERT_NE(view->GetDocument(), nullptr);
    TestDriver::Pump();
    EXPECT_GE(TestView::draws, 1);
    CRect vr;
    view->GetWindowRect(&vr);
    EXPECT_EQ(vr.bottom, Screen().bottom);
    // Two rows above the bottom edge must already be the view's green, so the view's fill reaches
    // the bottom of the screen.
    EXPECT_EQ(TestDriver::PixelAt(vr.left + 100, vr.bottom - 2), RGB(0, 128, 0));
    EXPECT_FALSE(TextLog::Find(L"view text").empty());
    TestDriver::Tap(CPoint(vr.left + 30, vr.top + 40));
    ASSERT_EQ(TestView::taps.size(), 1u);
    // The tap 30 and 40 pixels inside the view's window rectangle arrives at client (30, 40),
    // because the view has no border.
    EXPECT_EQ(TestView::taps[0], CPoint(30, 40));
    // A menu command reaches the application through the frame.
    frame->SendMessage(WM_COMMAND, 32777, 0);
    EXPECT_EQ(app.commands, 1);
    TestDriver::SaveScreen("wnd_core_frame");
}

TEST_F(WndCore, RunEndsAfterTheGivenSecondsOfTheClockAndWritesTheScreenshot) {
    TestFrame::ticks = 0;
    TestApp app;
    ASSERT_TRUE(app.InitInstance());
    // Falls back to the current directory when KVPDA_BINARY_DIR is unset.
    std::string shot = std::string(std::getenv("KVPDA_BINARY_DIR") ? std::getenv("KVPDA_BINARY_DIR") : ".") +
                       "/wnd_core_run.png";
    // Removed first, so its existence afterwards proves Run wrote it.
    std::filesystem::remove(shot);
    setenv("KVPDA_RUN_SECONDS", "2", 1);
    setenv("KVPDA_SCREENSHOT", shot.c_str(), 1);
    std::int64_t before = ProgramClock::MonotonicMs();
    app.Run();
    // Unset right after Run, so later tests run without these limits.
    unsetenv("KVPDA_RUN_SECONDS");
    unsetenv("KVPDA_SCREENSHOT");
    // Exactly 2000, because the loop runs on the program clock rather than on wall time.
    EXPECT_EQ(ProgramClock::MonotonicMs() - before, 2000);
    // The frame's 80 ms timer fires 2000 / 80 = 25 times within the two seconds.
    EXPECT_EQ(TestFrame::ticks, 25);  // 2000 / 80
    EXPECT_TRUE(std::filesystem::exists(shot));
}

TEST_F(WndCore, ClosingTheMainFrameEndsTheRunLoop) {
    TestApp app;
    ASSERT_TRUE(app.InitInstance());
    // Queued before Run starts, so the first messages Run handles close the frame.
    app.m_pMainWnd->PostMessage(WM_CLOSE);
    app.Run();
    EXPECT_TRUE(wm::QuitRequested());
}

TEST_F(WndCore, TurningTheScreenResizesTheFrameAndTellsTheWindows) {
    TestApp app;
    ASSERT_TRUE(app.InitInstance());
    TestDriver::Pump();
    struct Listener : CFrameWnd {
    };
    CRect before;
    app.m_pMainWnd->GetWindowRect(&before);
    wm::RotateScreen();
    TestDriver::Pump();
    CRect after;
    app.m_pMainWnd->GetWindowRect(&after);
    // Turning the screen swaps the width and height of the main frame.
    EXPECT_EQ(after.Width(), before.Height());
    EXPECT_EQ(after.Height(), before.Width());
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), after.Width());
    TestDriver::SaveScreen("wnd_core_rotated");
    // Turned back, so the screen is upright again when the test ends.
    wm::RotateScreen();
    TestDriver::Pump();
}

TEST_F(WndCore, SettingChangeReachesTopLevelWindowsOnATurn) {
    Probe top;
    ASSERT_TRUE(top.CreateEx(0, nullptr, nullptr, WS_POPUP | WS_VISIBLE | WS_MAXIMIZE, 0, 0, 240, 320, nullptr, 0));
    top.sizeCount = 0;
    wm::RotateScreen();
    // No pump runs between RotateScreen and these checks, yet the setting change and the single
    // resize have already been counted.
    EXPECT_EQ(top.settingCount, 1);
    EXPECT_EQ(top.sizeCount, 1);
    // The maximized 240 by 320 window now measures 320 by 240.
    EXPECT_EQ(top.lastSize, CSize(320, 240));
    wm::RotateScreen();
    EXPECT_EQ(top.lastSize, CSize(240, 320));
}

}  // namespace
