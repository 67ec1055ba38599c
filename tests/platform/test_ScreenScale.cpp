/*
 * Checks that MulDivRound rounds a*b/c with halves away from zero, and that the screen DPI is read
 * once per axis and then kept, so later changes to the device screen do not move an axis already
 * asked.
 */
#include "platform/ui/ScreenScale.h"

#include "platform/SystemInfo.h"

#include <gtest/gtest.h>

TEST(ScreenScaleTest, MulDivRoundRoundsHalvesAwayFromZero) {
    struct Case {
        int a, b, c, want;
    };
    const Case cases[] = {
        {10, 96, 96, 10}, {10, 192, 96, 20}, {1, 144, 96, 2}, {-1, 144, 96, -2},
        {0, 96, 96, 0},   {0, 192, 96, 0},   {3, 120, 96, 4},  {-3, 120, 96, -4},  // 3.75
        {5, 120, 96, 6},  // 6.25
        {2, 120, 96, 3},  // 2.5 rounds up
    };
    for (const Case& c : cases) EXPECT_EQ(MulDivRound(c.a, c.b, c.c), c.want) << c.a << "*" << c.b << "/" << c.c;
    // The inline form (v * dpi + 48) / 96 agrees for v >= 0.
    for (int v = 0; v < 400; ++v)
        for (int dpi : {96, 120, 131, 144, 192}) ASSERT_EQ(MulDivRound(v, dpi, 96), (v * dpi + 48) / 96);
    // A zero divisor gives 0 rather than a fault.
    EXPECT_EQ(MulDivRound(5, 5, 0), 0);
}

TEST(ScreenScaleTest, DpiIsTakenOnceAndKept) {
    ::setenv("KVPDA_DPI", "192", 1);
    ResetDeviceScreen();
    ResetScreenDpiCache();
    EXPECT_EQ(GetScreenCaps(LOGPIXELSY), 192);
    EXPECT_EQ(GetScreenCaps(12345), -1);
    EXPECT_EQ(GetScreenDpiY(), 192);
    EXPECT_EQ(ScaleY(20), 40);
    // Y was read above at 192 and stays; X has not been asked yet, so it takes the new 96.
    SetDeviceScreenDpi(96);
    EXPECT_EQ(GetScreenDpiY(), 192);  // kept for the run
    EXPECT_EQ(GetScreenDpiX(), 96);   // first asked now
    ::unsetenv("KVPDA_DPI");
    ResetDeviceScreen();
    ResetScreenDpiCache();
}
