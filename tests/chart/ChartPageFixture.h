// A chart or intraday page in a parent window of the device's size, on a
// page host of the test's own (offline unless the test connects it, with a
// study settings block), made afresh for every test (and again for every
// case of a table, with Renew).
#pragma once

#include <gtest/gtest.h>

#include "platform/ui/ComboBox.h"
#include "platform/ui/TestDriver.h"
#include "platform/ui/Wnd.h"
#include "pages/PageHost.h"
#include "studies/StudySettings.h"

#include <memory>

class ChartTestHost : public PageHost {
public:
    int IsConnected() const override { return connected; }
    CStudySettings* GetStudySettings() override { return &settings; }
    CStudySettings settings;
    int connected = 0;
};

template <class Page>
struct PageOnHost : ::testing::Test {
    ChartTestHost host;
    CWnd parent;
    std::unique_ptr<Page> page;

    void SetUp() override {
        TestDriver::Reset();
        PageHost::Set(&host);
        ASSERT_TRUE(parent.CreateEx(0, nullptr, L"page", WS_POPUP | WS_VISIBLE, 0, 0, 240, 320, nullptr, 0));
        page = std::make_unique<Page>();
        ASSERT_TRUE(page->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, RECT{0, 0, 240, 320}, &parent, 1));
        page->OnInitialUpdate();
    }
    void TearDown() override {
        if (page && page->GetSafeHwnd()) page->DestroyWindow();
        page.reset();
        parent.DestroyWindow();
        PageHost::Set(nullptr);
        TestDriver::Reset();
    }
    // A fresh page (and host state as the test left it) for the next case.
    void Renew() {
        TearDown();
        SetUp();
    }
    // Chooses an entry of one of the chart page's combo boxes, as a tap does.
    void Select(int id, int index) {
        page->GetCombo(id)->SetCurSel(index);
        page->SendMessage(WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), 0);
    }
};
