// The progress bar: range, position kept inside it, and the filled part drawn
// in proportion.
#include <gtest/gtest.h>

#include "ControlHost.h"
#include "platform/ui/ProgressCtrl.h"
#include "platform/ui/TestDriver.h"
#include "platform/ui/UiStyle.h"

namespace {

class ProgressCtrlTest : public ::testing::Test {
protected:
    ControlHost host;
    CProgressCtrl bar;
    void SetUp() override {
        TestDriver::Reset();
        ASSERT_TRUE(host.Open());
        ASSERT_TRUE(bar.Create(WS_CHILD | WS_VISIBLE, CRect(0, 55, 240, 70), &host, 7));
    }
    void TearDown() override { TestDriver::Reset(); }
    int FilledPixels() {
        int n = 0;
        for (int x = 0; x < 240; ++x) n += TestDriver::PixelAt(x, 62) == ui::kHighlight;
        return n;
    }
};

TEST_F(ProgressCtrlTest, PositionStaysInTheRangeAndFillsInProportion) {
    bar.SetRange32(0, 400);
    EXPECT_EQ(bar.SetPos(100), 0);
    EXPECT_EQ(bar.GetPos(), 100);
    TestDriver::Pump();
    // 238 inner pixels, a quarter filled.
    EXPECT_NEAR(FilledPixels(), 238 / 4, 1);
    bar.SetPos(1000);
    EXPECT_EQ(bar.GetPos(), 400);
    TestDriver::Pump();
    EXPECT_EQ(FilledPixels(), 238);
    bar.SetPos(-5);
    EXPECT_EQ(bar.GetPos(), 0);
    TestDriver::Pump();
    EXPECT_EQ(FilledPixels(), 0);
    int lo = -1, hi = -1;
    bar.GetRange(lo, hi);
    EXPECT_EQ(lo, 0);
    EXPECT_EQ(hi, 400);
}

TEST_F(ProgressCtrlTest, StepsOffsetsAndTheShortRange) {
    bar.SetRange(0, 100);
    bar.SetStep(30);
    bar.StepIt();
    bar.StepIt();
    EXPECT_EQ(bar.GetPos(), 60);
    bar.OffsetPos(-10);
    EXPECT_EQ(bar.GetPos(), 50);
    bar.StepIt();
    bar.StepIt();  // past the end wraps to the start
    EXPECT_EQ(bar.GetPos(), 0);
    bar.SetRange(10, 10);  // an empty range draws nothing and never divides by zero
    TestDriver::Pump();
    EXPECT_EQ(FilledPixels(), 0);
}

TEST_F(ProgressCtrlTest, HiddenBarDrawsNothing) {
    bar.SetRange32(0, 10);
    bar.SetPos(10);
    bar.ShowWindow(SW_HIDE);
    TestDriver::Pump();
    EXPECT_EQ(FilledPixels(), 0);
    bar.ShowWindow(SW_SHOW);
    TestDriver::Pump();
    EXPECT_EQ(FilledPixels(), 238);
}

}  // namespace
