// The window every page under test is a child of (the whole screen), with
// the test's host installed as the pages' host: open it in SetUp, close it
// in TearDown.
#pragma once

#include "pages/KvPDAPage.h"
#include "pages/PageHost.h"
#include "platform/SystemInfo.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ScreenScale.h"
#include "platform/ui/TestDriver.h"
#include "platform/ui/WindowManager.h"

#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

inline void OpenPageParent(PageHost& host, CWnd& parent) {
    PageHost::Set(&host);
    ASSERT_TRUE(parent.CreateEx(0, nullptr, L"parent", WS_POPUP | WS_VISIBLE, 0, 0, 240, 320, nullptr, 0));
}

inline void ClosePageParent(CWnd& parent) {
    PageHost::Set(nullptr);
    parent.DestroyWindow();
    TestDriver::Reset();
}

// The screen of a density: "96" or "192" dots per inch (240 x 320 or
// 480 x 640); null for the default again.
inline void ApplyScreenDensity(const char* dpi) {
    if (dpi) setenv("KVPDA_DPI", dpi, 1), setenv("KVPDA_SCREEN", std::string(dpi) == "192" ? "480x640" : "240x320", 1);
    else unsetenv("KVPDA_DPI"), unsetenv("KVPDA_SCREEN");
    ResetDeviceScreen();
    ResetScreenDpiCache();
    Screen::Instance().Reset();
    wm::SetScreenSize(Screen::Instance().Width(), Screen::Instance().Height());
}
