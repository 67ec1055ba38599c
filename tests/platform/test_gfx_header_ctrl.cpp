// The header control: items, taps that report HDN_ITEMCLICK, divider drags
// that resize an item and report HDN_ITEMCHANGED with the new width.
#include <gtest/gtest.h>

#include "ControlHost.h"
#include "platform/ui/HeaderCtrl.h"
#include "platform/ui/TestDriver.h"
#include "platform/ui/UiStyle.h"

#include <utility>

namespace {

class HeaderCtrlTest : public ::testing::Test {
protected:
    ControlHost host;
    CHeaderCtrl header;
    void SetUp() override {
        TestDriver::Reset();
        ASSERT_TRUE(host.Open());
        ASSERT_TRUE(header.Create(WS_CHILD | WS_VISIBLE | HDS_BUTTONS | HDS_HORZ, CRect(0, 0, 240, 20), &host, 9));
        for (int i = 0; i < 3; ++i) {
            CString title;
            title.Format(L"Col%d", i);
            HDITEM item{};
            item.mask = HDI_TEXT | HDI_WIDTH | HDI_FORMAT;
            item.pszText = const_cast<LPTSTR>(title.GetString());
            item.cxy = 60;
            item.fmt = HDF_CENTER | HDF_STRING;
            ASSERT_EQ(header.InsertItem(i, &item), i);
        }
        TestDriver::Pump();
        host.Clear();
    }
    void TearDown() override { TestDriver::Reset(); }
    int Width(int i) {
        HDITEM item{};
        item.mask = HDI_WIDTH;
        header.GetItem(i, &item);
        return item.cxy;
    }
};

TEST_F(HeaderCtrlTest, ItemsAreInsertedSetAndDeleted) {
    TestDriver::RecordDrawnTexts();
    EXPECT_EQ(header.GetItemCount(), 3);
    wchar_t buf[16];
    HDITEM item{};
    item.mask = HDI_TEXT | HDI_WIDTH;
    item.pszText = buf;
    item.cchTextMax = 16;
    ASSERT_TRUE(header.GetItem(1, &item));
    EXPECT_STREQ(buf, L"Col1");
    EXPECT_EQ(item.cxy, 60);
    item.mask = HDI_TEXT;
    item.pszText = const_cast<LPTSTR>(L"Price");
    EXPECT_TRUE(header.SetItem(1, &item));
    item.pszText = buf;
    item.mask = HDI_TEXT;
    header.GetItem(1, &item);
    EXPECT_STREQ(buf, L"Price");
    CRect r;
    ASSERT_TRUE(header.GetItemRect(2, &r));
    EXPECT_EQ(r.left, 120);
    EXPECT_EQ(r.right, 180);
    EXPECT_TRUE(header.DeleteItem(0));
    EXPECT_EQ(header.GetItemCount(), 2);
    EXPECT_FALSE(header.DeleteItem(5));
    EXPECT_FALSE(header.GetItem(7, &item));
    // The titles are drawn.
    TestDriver::Pump();
    EXPECT_FALSE(TextLog::Find(CString(L"Price")).empty());
}

TEST_F(HeaderCtrlTest, ATapOnAnItemReportsItemClick) {
    TestDriver::Tap(CPoint(90, 10));  // inside item 1, away from the dividers
    auto clicks = host.Codes(HDN_ITEMCLICK);
    ASSERT_EQ(clicks.size(), 1u);
    EXPECT_EQ(clicks[0].item, 1);
    // Pressing and sliding off before releasing is no click.
    host.Clear();
    TestDriver::Drag(CPoint(30, 10), CPoint(30, 100));
    EXPECT_TRUE(host.Codes(HDN_ITEMCLICK).empty());
}

TEST_F(HeaderCtrlTest, DraggingADividerResizesTheItemAndReportsTheNewWidth) {
    TestDriver::Drag(CPoint(60, 10), CPoint(90, 10));  // the divider between items 0 and 1
    EXPECT_EQ(Width(0), 90);
    EXPECT_EQ(Width(1), 60);
    auto changed = host.Codes(HDN_ITEMCHANGED);
    ASSERT_FALSE(changed.empty());
    EXPECT_EQ(changed.back().item, 0);
    EXPECT_EQ(changed.back().sub, 90);
    EXPECT_EQ(host.Codes(HDN_BEGINTRACK).size(), 1u);
    EXPECT_EQ(host.Codes(HDN_ENDTRACK).size(), 1u);
    EXPECT_TRUE(host.Codes(HDN_ITEMCLICK).empty());
    // Dragging left past the item's start leaves it at zero width, never negative.
    TestDriver::Drag(CPoint(90, 10), CPoint(2, 10));
    EXPECT_EQ(Width(0), 2);
    TestDriver::Drag(CPoint(2, 10), CPoint(0, 10), 1);
    EXPECT_GE(Width(0), 0);
}

// Screen rows [first, last) of the ink in a header item, less its divider and
// the line under it; (-1, -1) when it shows none.
std::pair<int, int> TitleRows(CHeaderCtrl& h, int item) {
    CRect r;
    h.GetItemRect(item, &r);
    h.ClientToScreen(&r);
    int first = -1, last = -1;
    for (int y = r.top; y < r.bottom - 1; ++y)
        for (int x = r.left; x < r.right - 1; ++x)
            if (TestDriver::PixelAt(x, y) != ui::kFace) {
                if (first < 0) first = y;
                last = y + 1;
            }
    return {first - (first < 0 ? 0 : r.top), last - (last < 0 ? 0 : r.top)};
}

// A row lower than its face's ink: the title takes a shorter face, drawn
// whole a pixel below the row's top and above its line; Latin and Chinese.
TEST_F(HeaderCtrlTest, ATitleTallerThanItsRowTakesAShorterFace) {
    CHeaderCtrl low;
    ASSERT_TRUE(low.Create(WS_CHILD | WS_VISIBLE | HDS_HORZ, CRect(0, 40, 240, 50), &host, 10));
    const wchar_t* titles[] = {L"Symbol", L"代號", L"成交價"};
    for (int i = 0; i < 3; ++i) {
        HDITEM item{};
        item.mask = HDI_TEXT | HDI_WIDTH | HDI_FORMAT;
        item.pszText = const_cast<LPTSTR>(titles[i]);
        item.cxy = 80;
        item.fmt = HDF_CENTER | HDF_STRING;
        ASSERT_EQ(low.InsertItem(i, &item), i);
        ASSERT_TRUE(header.SetItem(i, &item));
    }
    TestDriver::Pump();
    TestDriver::SaveScreen("header_short_row");
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const auto [tallFirst, tallLast] = TitleRows(header, i);  // 20 rows: the face as it is
        const auto [first, last] = TitleRows(low, i);
        ASSERT_GE(first, 1);
        EXPECT_LE(last, 9);  // row 9 is the line
        EXPECT_LT(last - first, tallLast - tallFirst);
    }
}

TEST_F(HeaderCtrlTest, TheParentMayDeleteItemsWhileBeingNotified) {
    host.onNotify = [&](NMHDR* hdr) {
        if (hdr->code == HDN_ITEMCHANGING) header.DeleteItem(0);
    };
    TestDriver::Drag(CPoint(60, 10), CPoint(80, 10));
    EXPECT_LE(header.GetItemCount(), 2);
    SUCCEED();
}

}  // namespace
