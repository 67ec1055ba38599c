// A live value reaching a monitor page: no allocation on the page's path
// (the texts handed in are moved, as the listener adapter's copies would
// be), and a value that changes nothing repaints nothing. Counts every
// operator new of this test program.
#include "pages/MonitorPage.h"
#include "pages/PageHost.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/TestDriver.h"
#include "platform/ui/WindowManager.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <utility>
#include <vector>

#include "tests/AllocationCounter.h"

namespace {
class OfflineHost : public PageHost {
public:
    int IsConnected() const override { return 0; }
};
}  // namespace

TEST(MonitorUpdates, a_value_costs_no_allocation_and_an_unchanged_value_repaints_nothing) {
    char tmpl[] = "/tmp/kvpda-alloc-XXXXXX";
    std::string home = mkdtemp(tmpl);
    setenv("KVPDA_HOME", (home + "/").c_str(), 1);
    TestDriver::Reset();
    OfflineHost host;
    PageHost::Set(&host);
    {
        CWnd parent;
        ASSERT_TRUE(parent.CreateEx(0, nullptr, L"p", WS_POPUP | WS_VISIBLE, 0, 0, 240, 320, nullptr, 0));
        CKvPDAMonitorPage page;
        ASSERT_TRUE(page.Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, RECT{0, 0, 240, 300}, &parent, 1));
        page.OnInitialUpdate();
        ASSERT_EQ(page.LoadMonitorSettings(L"Alloc", 1), 1);
        page.RunCommand(CKvPDAMonitorPage::ID_BEST_FIT);  // fixed widths, as a tuned page has
        for (int r = 0; r < 10; ++r) page.SetSymbol(CString(std::to_wstring(10000 + r).c_str()));
        // Warm: every cell has held a text as long as the ones that follow.
        for (int r = 0; r < 10; ++r) page.OnFieldUpdate(r, 1, page.GetSymbol(r), 133, 0, L"1,000,000.000");
        TestDriver::Pump();
        std::vector<CString> symbols, values;
        for (int i = 0; i < 200; ++i) {
            symbols.push_back(page.GetSymbol(i % 10));
            values.push_back(CString(std::to_wstring(1000 + i).c_str()) + L".25");
        }
        long before = g_allocations.load();
        for (int i = 0; i < 200; ++i) page.OnFieldUpdate(i % 10, 1, std::move(symbols[i]), 133, 2, std::move(values[i]));
        EXPECT_EQ(g_allocations.load() - before, 0) << "allocations on the page's path for 200 values";
        // Painting the changed cells, then the same value again: nothing to paint.
        page.GetGrid()->UpdateWindow();
        page.OnFieldUpdate(0, 1, page.GetSymbol(0), 133, 2, L"1190.25");
        WndRec* rec = wm::Lookup(page.GetGrid()->GetSafeHwnd());
        ASSERT_NE(rec, nullptr);
        EXPECT_TRUE(rec->invalid.IsRectEmpty());
        parent.DestroyWindow();
    }
    PageHost::Set(nullptr);
    TestDriver::Reset();
    std::filesystem::remove_all(home);
}
