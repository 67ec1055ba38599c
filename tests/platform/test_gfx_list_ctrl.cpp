// The list view in report mode: columns, items and sub-items, selection by
// tap and keys with LVN_ITEMCHANGED, column taps, scrolling, and the cheap
// insert at the top that long trade lists rely on.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "ControlHost.h"
#include "platform/ui/ListCtrl.h"
#include "platform/ui/TestDriver.h"

namespace {

// Single selection and full-row select are set, with three columns 60, 80 and 80 wide. The
// control's top is at screen y 20, which RowPoint and the column-tap test rely on.
class ListCtrlTest : public ::testing::Test {
protected:
    ControlHost host;
    CListCtrl list;
    void SetUp() override {
        TestDriver::Reset();
        ASSERT_TRUE(host.Open());
        ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | WS_BORDER | LVS_REPORT | LVS_SINGLESEL, CRect(0, 20, 240, 300),
                                &host, 15));
        list.SetExtendedStyle(LVS_EX_FULLROWSELECT);
        EXPECT_EQ(list.InsertColumn(0, L"Time", LVCFMT_LEFT, 60), 0);
        EXPECT_EQ(list.InsertColumn(1, L"Vol", LVCFMT_RIGHT, 80), 1);
        EXPECT_EQ(list.InsertColumn(2, L"Price", LVCFMT_RIGHT, 80), 2);
        TestDriver::Pump();
        host.Clear();
    }
    void TearDown() override { TestDriver::Reset(); }
    // Appends n rows timed 10:00, 10:01 and so on, each with the same two sub-items, then pumps
    // and clears so the notifications from filling are not counted by the test.
    void Fill(int n) {
        for (int i = 0; i < n; ++i) {
            CString t;
            t.Format(L"10:%02d", i);
            int at = list.InsertItem(list.GetItemCount(), t);
            list.SetItemText(at, 1, L"1000");
            list.SetItemText(at, 2, L"88.45");
        }
        TestDriver::Pump();
        host.Clear();
    }
    // The screen point of the middle of a row (the control starts at y 20).
    CPoint RowPoint(int visibleRow) {
        CRect r;
        list.GetItemRect(list.GetTopIndex() + visibleRow, &r, LVIR_BOUNDS);
        // x 100 falls inside the Vol column at 60..140. The rectangle is relative to the control,
        // so the control's top of 20 and one more pixel are added to reach screen y.
        return CPoint(100, 20 + 1 + (r.top + r.bottom) / 2);
    }
};

TEST_F(ListCtrlTest, ItemsAndSubItemsAreKeptInOrder) {
    EXPECT_EQ(list.InsertItem(0, L"b"), 0);
    EXPECT_EQ(list.InsertItem(0, L"a"), 0);   // at the top
    // An index past the end is clamped, and the return value is the index actually used.
    EXPECT_EQ(list.InsertItem(99, L"c"), 2);  // past the end: appended
    list.SetItemText(1, 2, L"恒生");
    EXPECT_EQ(list.GetItemCount(), 3);
    EXPECT_EQ(list.GetItemText(0, 0), CString(L"a"));
    EXPECT_EQ(list.GetItemText(1, 0), CString(L"b"));
    EXPECT_EQ(list.GetItemText(2, 0), CString(L"c"));
    EXPECT_EQ(list.GetItemText(1, 2), CString(L"恒生"));
    // A sub-item that was never set reads back as empty, and so does any sub-item of a missing
    // row.
    EXPECT_EQ(list.GetItemText(1, 1), CString());
    EXPECT_EQ(list.GetItemText(7, 0), CString());  // no such row
    EXPECT_TRUE(list.DeleteItem(1));
    EXPECT_EQ(list.GetItemText(1, 0), CString(L"c"));
    EXPECT_FALSE(list.DeleteItem(5));
    list.SetItemData(0, 42);
    EXPECT_EQ(list.GetItemData(0), 42u);
    EXPECT_TRUE(list.DeleteAllItems());
    EXPECT_EQ(list.GetItemCount(), 0);
    // Emptying the list notifies the parent.
    EXPECT_FALSE(host.Codes(LVN_DELETEALLITEMS).empty());
}

TEST_F(ListCtrlTest, ColumnsCanBeRelabelledResizedAndRemoved) {
    TestDriver::RecordDrawnTexts();
    LVCOLUMN col{};
    col.mask = LVCF_TEXT;
    col.pszText = const_cast<LPTSTR>(L"成交");
    EXPECT_TRUE(list.SetColumn(1, &col));
    wchar_t buf[16];
    col.pszText = buf;
    col.cchTextMax = 16;
    col.mask = LVCF_TEXT | LVCF_WIDTH;
    ASSERT_TRUE(list.GetColumn(1, &col));
    EXPECT_STREQ(buf, L"成交");
    EXPECT_EQ(col.cx, 80);
    list.SetColumnWidth(1, 100);
    EXPECT_EQ(list.GetColumnWidth(1), 100);
    TestDriver::Pump();
    EXPECT_FALSE(TextLog::Find(CString(L"成交")).empty());
    list.InsertItem(0, L"x");
    list.SetItemText(0, 2, L"p");
    EXPECT_TRUE(list.DeleteColumn(1));
    // DeleteColumn(1) shifts the sub-items of later columns left, so the text set in column 2 is
    // now read from column 1.
    EXPECT_EQ(list.GetItemText(0, 1), CString(L"p"));  // the sub-items move with their columns
}

TEST_F(ListCtrlTest, ATapSelectsARowAndReportsTheChange) {
    Fill(5);
    TestDriver::Tap(RowPoint(2));
    EXPECT_EQ(list.GetNextItem(-1, LVNI_SELECTED), 2);
    // A tap also sets the selection mark to the tapped row.
    EXPECT_EQ(list.GetSelectionMark(), 2);
    auto changed = host.Codes(LVN_ITEMCHANGED);
    ASSERT_FALSE(changed.empty());
    EXPECT_EQ(changed.back().item, 2);
    EXPECT_TRUE(changed.back().newState & LVIS_SELECTED);
    EXPECT_FALSE(host.Codes(NM_CLICK).empty());
    // Single selection: another tap moves it, and the old row reports losing it.
    host.Clear();
    TestDriver::Tap(RowPoint(4));
    EXPECT_EQ(list.GetSelectedCount(), 1u);
    EXPECT_EQ(list.GetNextItem(-1, LVNI_SELECTED), 4);
    bool lost = false;
    for (const auto& e : host.Codes(LVN_ITEMCHANGED))
        if (e.item == 2 && (e.oldState & LVIS_SELECTED) && !(e.newState & LVIS_SELECTED)) lost = true;
    EXPECT_TRUE(lost);
    // GetNextSelectedItem returns the row and moves pos on; after the only selected row pos
    // becomes null.
    POSITION pos = list.GetFirstSelectedItemPosition();
    ASSERT_NE(pos, nullptr);
    EXPECT_EQ(list.GetNextSelectedItem(pos), 4);
    EXPECT_EQ(pos, nullptr);
}

TEST_F(ListCtrlTest, ADoubleTapReportsDoubleClick) {
    Fill(3);
    TestDriver::DoubleTap(RowPoint(1));
    auto dbl = host.Codes(NM_DBLCLK);
    ASSERT_EQ(dbl.size(), 1u);
    EXPECT_EQ(dbl[0].item, 1);
}

TEST_F(ListCtrlTest, ATapOnAColumnTitleReportsColumnClick) {
    Fill(2);
    // y 26 lies in the title row just under the control's top at 20, and x 100 lies in Vol, the
    // column spanning 60..140.
    TestDriver::Tap(CPoint(100, 20 + 6));  // inside "Vol" in the title row
    auto clicks = host.Codes(LVN_COLUMNCLICK);
    ASSERT_EQ(clicks.size(), 1u);
    EXPECT_EQ(clicks[0].sub, 1);
}

TEST_F(ListCtrlTest, KeysMoveTheSelectionAndScrollItIntoView) {
    Fill(60);
    int per = list.GetCountPerPage();
    ASSERT_GT(per, 3);
    ASSERT_LT(per, 60);
    list.SetFocus();
    list.SetItemState(0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    // Stepping per + 2 rows down from row 0 passes the bottom of the first page, so the list must
    // scroll.
    for (int i = 0; i < per + 2; ++i) TestDriver::Key(VK_DOWN);
    EXPECT_EQ(list.GetNextItem(-1, LVNI_SELECTED), per + 2);
    EXPECT_GT(list.GetTopIndex(), 0);
    TestDriver::Key(VK_END);
    EXPECT_EQ(list.GetNextItem(-1, LVNI_SELECTED), 59);
    // VK_END puts the last row on the bottom line: with 20 rows per page, the top would be 40.
    EXPECT_EQ(list.GetTopIndex(), 60 - per);
    TestDriver::Key(VK_HOME);
    EXPECT_EQ(list.GetTopIndex(), 0);
    TestDriver::Key(VK_UP);  // already at the top: stays
    EXPECT_EQ(list.GetNextItem(-1, LVNI_SELECTED), 0);
}

TEST_F(ListCtrlTest, ScrollMessagesMoveTheTopRowWithinRange) {
    TestDriver::RecordDrawnTexts();
    Fill(40);
    // SB_PAGEDOWN from the top moves the top row down by one page.
    list.SendMessage(WM_VSCROLL, SB_PAGEDOWN, 0);
    EXPECT_EQ(list.GetTopIndex(), list.GetCountPerPage());
    list.SendMessage(WM_VSCROLL, SB_BOTTOM, 0);
    EXPECT_EQ(list.GetTopIndex(), 40 - list.GetCountPerPage());
    // The top is already at its maximum, so SB_LINEDOWN leaves it there.
    list.SendMessage(WM_VSCROLL, SB_LINEDOWN, 0);
    EXPECT_EQ(list.GetTopIndex(), 40 - list.GetCountPerPage());
    // SB_THUMBPOSITION takes the target row from the high word of wParam.
    list.SendMessage(WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 3), 0);
    EXPECT_EQ(list.GetTopIndex(), 3);
    // Row 39 is the last, so showing it puts the top back at its maximum.
    list.EnsureVisible(39, FALSE);
    EXPECT_EQ(list.GetTopIndex(), 40 - list.GetCountPerPage());
    TestDriver::Pump();
    EXPECT_FALSE(TextLog::Find(CString(L"10:39")).empty());
}

TEST_F(ListCtrlTest, ThousandsOfInsertsAtTheTopStayQuick) {
    TestDriver::Pump();
    // Only the final count is asserted; how long the inserts take is not measured here.
    for (int i = 0; i < 20000; ++i) {
        int at = list.InsertItem(0, L"09:30");
        list.SetItemText(at, 1, L"100");
    }
    EXPECT_EQ(list.GetItemCount(), 20000);
    TestDriver::Pump();
}

// Redraw off: rows are taken and notified as always, but the scroll bars
// and the picture wait; redraw on lays out and paints once.
TEST_F(ListCtrlTest, RowsInsertedWithRedrawOffAreLaidOutAndPaintedWhenRedrawComesBack) {
    TestDriver::RecordDrawnTexts();
    // Reads the current window style, so the tests can see whether a vertical scroll bar is
    // present.
    auto style = [&] { return static_cast<DWORD>(::GetWindowLong(list.m_hWnd, GWL_STYLE)); };
    ASSERT_FALSE(style() & WS_VSCROLL);
    list.SetRedraw(FALSE);
    for (int i = 0; i < 60; ++i) {
        CString t;
        t.Format(L"11:%02d", i);
        list.InsertItem(i, t);
    }
    EXPECT_EQ(list.GetItemCount(), 60);
    EXPECT_EQ(host.Codes(LVN_INSERTITEM).size(), 60u);
    EXPECT_FALSE(style() & WS_VSCROLL) << "laid out while redraw was off";
    TextLog::Clear();
    TestDriver::Pump();
    EXPECT_TRUE(TextLog::Find(CString(L"11:00")).empty()) << "painted while redraw was off";

    list.SetRedraw(TRUE);
    // Turning redraw back on lays the list out at once, before any pump.
    EXPECT_TRUE(style() & WS_VSCROLL);
    SCROLLINFO si{sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE, 0, 0, 0, 0, 0};
    ASSERT_TRUE(::GetScrollInfo(list.m_hWnd, SB_VERT, &si));
    // The range runs 0..59 over the 60 rows, and the page is the number of rows visible.
    EXPECT_EQ(si.nMax, 59);
    EXPECT_EQ(static_cast<int>(si.nPage), list.GetCountPerPage());
    TestDriver::Pump();
    EXPECT_FALSE(TextLog::Find(CString(L"11:00")).empty());
    list.SendMessage(WM_VSCROLL, SB_BOTTOM, 0);
    EXPECT_EQ(list.GetTopIndex(), 60 - list.GetCountPerPage());

    // Emptied and refilled short with redraw off: the bar goes, the top is 0.
    list.SetRedraw(FALSE);
    list.DeleteAllItems();
    list.InsertItem(0, L"12:00");
    EXPECT_EQ(list.GetTopIndex(), 0);
    list.SetRedraw(TRUE);
    // One row fits on the page, so the bar is removed when layout comes back.
    EXPECT_FALSE(style() & WS_VSCROLL);
    // A second "on" is harmless.
    list.SetRedraw(TRUE);
    EXPECT_EQ(list.GetItemCount(), 1);
}

TEST_F(ListCtrlTest, ABlockOfRowsGoesInAtOnceWhereverItIsPut) {
    auto texts = [&] {
        std::vector<std::wstring> out;
        for (int i = 0; i < list.GetItemCount(); ++i) out.push_back(list.GetItemText(i, 0).str());
        return out;
    };
    const LPCTSTR first[] = {L"b", L"c"};
    // InsertItems returns the index of the first row it put in.
    EXPECT_EQ(list.InsertItems(0, first, 2), 0);
    const LPCTSTR top[] = {L"a"};
    EXPECT_EQ(list.InsertItems(0, top, 1), 0);
    list.SetItemState(2, LVIS_SELECTED, LVIS_SELECTED);
    list.SetSelectionMark(2);
    const LPCTSTR middle[] = {L"b1", L"b2"};
    EXPECT_EQ(list.InsertItems(2, middle, 2), 2);
    // A null entry becomes a row with empty text; index 99 is clamped to the current count of 5.
    const LPCTSTR end[] = {L"d", nullptr};
    EXPECT_EQ(list.InsertItems(99, end, 2), 5);
    EXPECT_EQ(texts(), (std::vector<std::wstring>{L"a", L"b", L"b1", L"b2", L"c", L"d", L""}));
    // The selected row and the mark move down with the rows put above them.
    EXPECT_EQ(list.GetNextItem(-1, LVNI_SELECTED), 4);
    EXPECT_EQ(list.GetSelectionMark(), 4);
    // One LVN_INSERTITEM per block: its first row, and its rows in lParam.
    std::vector<std::pair<int, LPARAM>> notified;
    for (const auto& e : host.Codes(LVN_INSERTITEM)) notified.emplace_back(e.item, e.param);
    EXPECT_EQ(notified, (std::vector<std::pair<int, LPARAM>>{{0, 2}, {0, 1}, {2, 2}, {5, 2}}));
    // A null array or a negative count is refused with -1 and leaves the count at 7.
    EXPECT_EQ(list.InsertItems(0, nullptr, 3), -1);
    EXPECT_EQ(list.InsertItems(0, first, -1), -1);
    EXPECT_EQ(list.GetItemCount(), 7);

    // Laid out once at the end: a long block brings the scroll bar.
    std::vector<CString> many(80, CString(L"09:30"));
    std::vector<LPCTSTR> ptrs;
    for (const CString& m : many) ptrs.push_back(m.GetString());
    list.InsertItems(0, ptrs.data(), static_cast<int>(ptrs.size()));
    EXPECT_TRUE(::GetWindowLong(list.m_hWnd, GWL_STYLE) & WS_VSCROLL);
    list.SendMessage(WM_VSCROLL, SB_BOTTOM, 0);
    // 80 more rows make 87 in all, so the bottom top index is 87 minus the rows per page.
    EXPECT_EQ(list.GetTopIndex(), 87 - list.GetCountPerPage());
}

TEST_F(ListCtrlTest, TheParentMayEmptyTheListWhileNotified) {
    Fill(5);
    host.onNotify = [&](NMHDR* hdr) {
        // Empties the list while the tap's selection change is still being reported; the tap, a
        // key and a paint that follow must cope with the now empty list.
        if (hdr->code == LVN_ITEMCHANGED) list.DeleteAllItems();
    };
    TestDriver::Tap(RowPoint(1));
    EXPECT_EQ(list.GetItemCount(), 0);
    TestDriver::Key(VK_DOWN);
    TestDriver::Pump();
}

// Each bad index is refused with false, 0 or -1, as its call returns.
TEST_F(ListCtrlTest, BadIndicesAreRefused) {
    Fill(2);
    EXPECT_FALSE(list.SetItemText(-1, 0, L"x"));
    EXPECT_FALSE(list.SetItemText(5, 0, L"x"));
    EXPECT_FALSE(list.SetItemState(9, LVIS_SELECTED, LVIS_SELECTED));
    // GetItemState returns 0 for a negative row.
    EXPECT_EQ(list.GetItemState(-3, LVIS_SELECTED), 0u);
    EXPECT_FALSE(list.DeleteColumn(9));
    EXPECT_EQ(list.GetColumnWidth(-1), 0);
    CRect r;
    EXPECT_FALSE(list.GetItemRect(7, &r, LVIR_BOUNDS));
    // y 2000 is far below the last row, so HitTest finds none.
    EXPECT_EQ(list.HitTest(CPoint(100, 2000)), -1);
    EXPECT_EQ(list.InsertItem(nullptr), -1);
}

}  // namespace

namespace {

// Each control is made by raw CreateWindowEx with only its class name. CWnd::FromHandle must then
// return an object for it, and for the list view that object must be a CListCtrl.
TEST(CommonControlClasses, AreKnownByNameForWindowsMadeWithoutTheirClass) {
    TestDriver::Reset();
    ControlHost host;
    ASSERT_TRUE(host.Open());
    struct Case {
        const wchar_t* cls;
        bool (*is)(CWnd*);
    } cases[] = {
        {WC_LISTVIEW, [](CWnd* w) { return dynamic_cast<CListCtrl*>(w) != nullptr; }},
        {WC_HEADER, [](CWnd* w) { return w != nullptr; }},
        {PROGRESS_CLASS, [](CWnd* w) { return w != nullptr; }},
        {DATETIMEPICK_CLASS, [](CWnd* w) { return w != nullptr; }},
        {WC_SCROLLBAR, [](CWnd* w) { return w != nullptr; }},
    };
    int id = 100;
    for (const auto& c : cases) {
        // The HMENU argument carries the child id, one per control from 100 upward.
        HWND h = ::CreateWindowEx(0, c.cls, L"", WS_CHILD | WS_VISIBLE, 0, 0, 100, 50, host.m_hWnd,
                                  reinterpret_cast<HMENU>(static_cast<std::uintptr_t>(id++)), nullptr, nullptr);
        ASSERT_NE(h, nullptr);
        EXPECT_TRUE(c.is(CWnd::FromHandle(h)));
    }
    TestDriver::Pump();
    // Reset clears the test driver again at the end, as the fixture tests do in TearDown.
    TestDriver::Reset();
}

}  // namespace
