// The window every page under test is a child of (the whole screen), with
// the test's host installed as the pages' host: open it in SetUp, close it
// in TearDown.
#pragma once

#include "pages/KvPDAPage.h"
#include "pages/PageHost.h"
#include "platform/ui/TestDriver.h"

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
