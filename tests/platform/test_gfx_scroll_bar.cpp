// The scroll-bar control: range and position, and the scroll messages its
// arrows, track and thumb send to the parent.
#include <gtest/gtest.h>

#include "ControlHost.h"
#include "platform/ui/ScrollBar.h"
#include "platform/ui/TestDriver.h"

namespace {

class ScrollBarTest : public ::testing::Test {
protected:
    ControlHost host;
    CScrollBar bar;
    void SetUp() override {
        TestDriver::Reset();
        ASSERT_TRUE(host.Open());
        // Vertical, 16 wide and 200 high at (200, 20): arrows of 16, a track of 168.
        ASSERT_TRUE(bar.Create(WS_CHILD | WS_VISIBLE | SBS_VERT, CRect(200, 20, 216, 220), &host, 3));
        bar.SetScrollRange(0, 100);
        TestDriver::Pump();
        host.Clear();
    }
    void TearDown() override { TestDriver::Reset(); }
};

TEST_F(ScrollBarTest, PositionIsKeptInsideTheRange) {
    EXPECT_EQ(bar.SetScrollPos(50), 0);
    EXPECT_EQ(bar.GetScrollPos(), 50);
    bar.SetScrollPos(500);
    EXPECT_EQ(bar.GetScrollPos(), 100);
    int lo = -1, hi = -1;
    bar.GetScrollRange(&lo, &hi);
    EXPECT_EQ(lo, 0);
    EXPECT_EQ(hi, 100);
    SCROLLINFO si{sizeof(SCROLLINFO), SIF_PAGE, 0, 0, 20, 0, 0};
    bar.SetScrollInfo(&si);
    EXPECT_EQ(bar.GetScrollLimit(), 81);
    EXPECT_EQ(bar.GetScrollPos(), 81);
}

TEST_F(ScrollBarTest, ArrowsAndTrackSendLineAndPageScrolls) {
    bar.SetScrollPos(50);
    TestDriver::Pump();
    TestDriver::Tap(CPoint(208, 25));   // up arrow
    TestDriver::Tap(CPoint(208, 215));  // down arrow
    TestDriver::Tap(CPoint(208, 45));   // track above the thumb
    TestDriver::Tap(CPoint(208, 200));  // track below the thumb
    std::vector<UINT> codes;
    for (const auto& e : host.events)
        if (e.message == WM_VSCROLL && e.code != SB_ENDSCROLL) codes.push_back(e.code);
    EXPECT_EQ(codes, (std::vector<UINT>{SB_LINEUP, SB_LINEDOWN, SB_PAGEUP, SB_PAGEDOWN}));
    EXPECT_EQ(bar.GetScrollPos(), 50);  // the parent moves it, not the control
}

TEST_F(ScrollBarTest, DraggingTheThumbTracksAndEndsWithThePosition) {
    TestDriver::Drag(CPoint(208, 38), CPoint(208, 38 + 168), 8);  // from the thumb at the top to the bottom
    auto tracks = host.Codes(SB_THUMBTRACK);
    ASSERT_FALSE(tracks.empty());
    auto final = host.Codes(SB_THUMBPOSITION);
    ASSERT_EQ(final.size(), 1u);
    EXPECT_EQ(final[0].item, 100);
    for (std::size_t i = 1; i < tracks.size(); ++i) EXPECT_GE(tracks[i].item, tracks[i - 1].item);
}

}  // namespace
