/*
 * Checks that the device screen is taken from KVPDA_SCREEN and KVPDA_DPI, falling back to 240x320
 * at 96 when they are unset or cannot be read, and that landscape turns with the size.
 */
#include "platform/SystemInfo.h"

#include <gtest/gtest.h>

#include <cstdlib>

TEST(SystemInfoTest, ScreenComesFromTheEnvironmentAndTurns) {
    ::unsetenv("KVPDA_SCREEN");
    ::unsetenv("KVPDA_DPI");
    ResetDeviceScreen();
    DeviceScreen s = GetDeviceScreen();
    EXPECT_EQ(s.width, 240);
    EXPECT_EQ(s.height, 320);
    EXPECT_EQ(s.dpi, 96);
    EXPECT_FALSE(s.landscape());
    ::setenv("KVPDA_SCREEN", "320x240", 1);
    ::setenv("KVPDA_DPI", "192", 1);
    // Each change to the environment is followed by ResetDeviceScreen, so the screen is taken
    // anew.
    ResetDeviceScreen();
    s = GetDeviceScreen();
    EXPECT_EQ(s.width, 320);
    EXPECT_EQ(s.dpi, 192);
    EXPECT_TRUE(s.landscape());
    SetDeviceScreenSize(240, 320);
    EXPECT_FALSE(GetDeviceScreen().landscape());
    ::setenv("KVPDA_SCREEN", "garbage", 1);
    ::setenv("KVPDA_DPI", "-5", 1);
    ResetDeviceScreen();
    s = GetDeviceScreen();
    EXPECT_EQ(s.width, 240);
    EXPECT_EQ(s.dpi, 96);
    ::unsetenv("KVPDA_SCREEN");
    ::unsetenv("KVPDA_DPI");
    ResetDeviceScreen();
    EXPECT_GT(GetTotalPhysicalMemory(), 0u);
}
