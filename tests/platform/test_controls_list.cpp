// List boxes and combo boxes.
#include <gtest/gtest.h>

#include "platform/ui/Button.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/ListBox.h"
#include "platform/ui/TestDriver.h"
#include "platform/ui/UiStyle.h"
#include "platform/ui/WindowDC.h"

namespace {

// The same recording parent as the other control tests, with Count filtered by both control id and
// notification code.
class Parent : public CWnd {
public:
    std::vector<std::pair<UINT, UINT>> notes;
    BOOL OnCommand(WPARAM wp, LPARAM lp) override {
        notes.emplace_back(LOWORD(wp), HIWORD(wp));
        return CWnd::OnCommand(wp, lp);
    }
    int Count(UINT id, UINT code) const {
        int n = 0;
        for (auto& p : notes) n += p.first == id && p.second == code;
        return n;
    }
};

class ListTest : public ::testing::Test {
protected:
    void SetUp() override {
        TestDriver::Reset();
        ASSERT_TRUE(parent.CreateEx(0, nullptr, nullptr, WS_POPUP | WS_VISIBLE, 0, 0, 240, 320, nullptr, 0));
    }
    void TearDown() override {
        parent.DestroyWindow();
        TestDriver::Reset();
    }
    Parent parent;
};

TEST_F(ListTest, ListBoxKeepsSortedAndUnsortedOrderAndItemData) {
    CListBox sorted, plain;
    ASSERT_TRUE(sorted.Create(WS_VISIBLE | LBS_SORT, CRect(0, 0, 100, 100), &parent, 1));
    ASSERT_TRUE(plain.Create(WS_VISIBLE, CRect(110, 0, 200, 100), &parent, 2));
    for (const wchar_t* s : {L"0005", L"0001", L"HSI", L"0700"}) {
        sorted.AddString(s);
        plain.AddString(s);
    }
    CString t;
    // Sorted order is "0001", "0005", "0700", "HSI", with digits before letters, so index 3 is
    // "HSI".
    sorted.GetText(0, t);
    EXPECT_EQ(t, CString(L"0001"));
    sorted.GetText(3, t);
    EXPECT_EQ(t, CString(L"HSI"));
    plain.GetText(0, t);
    EXPECT_EQ(t, CString(L"0005"));
    // InsertString returns the index it used. Index 99, far past the four items, fails with LB_ERR
    // and inserts nothing.
    EXPECT_EQ(plain.InsertString(1, L"2800"), 1);
    EXPECT_EQ(plain.InsertString(99, L"bad"), LB_ERR);
    EXPECT_EQ(plain.GetCount(), 5);
    plain.SetItemData(1, 77);
    EXPECT_EQ(plain.GetItemData(1), 77u);
    // The plain order is now 0005, 2800, 0001, HSI, 0700. A start of -1 searches from the top, and
    // FindString matches a prefix, so "07" finds index 4.
    EXPECT_EQ(plain.FindStringExact(-1, L"hsi"), 3);  // case-insensitive
    EXPECT_EQ(plain.FindString(-1, L"07"), 4);
    EXPECT_EQ(plain.FindStringExact(-1, L"none"), LB_ERR);
    EXPECT_EQ(plain.GetCurSel(), LB_ERR);
    plain.SetCurSel(3);
    // DeleteString returns the number of items left, 4.
    EXPECT_EQ(plain.DeleteString(3), 4);
    EXPECT_EQ(plain.GetCurSel(), LB_ERR);  // the selected item went
    // Indexes out of range give LB_ERR for both deleting and reading the length.
    EXPECT_EQ(plain.DeleteString(40), LB_ERR);
    EXPECT_EQ(plain.GetTextLen(40), LB_ERR);
    plain.ResetContent();
    EXPECT_EQ(plain.GetCount(), 0);
    // None of these calls from the program sent a notification.
    EXPECT_TRUE(parent.notes.empty());  // nothing the user did
}

TEST_F(ListTest, TapSelectsDoubleTapNotifiesAndKeysMove) {
    CListBox lb;
    // Twenty items in a box 100 px high do not all fit, so the box must scroll.
    ASSERT_TRUE(lb.Create(WS_VISIBLE | WS_BORDER | WS_VSCROLL | LBS_NOTIFY, CRect(10, 10, 150, 110), &parent, 5));
    for (int i = 0; i < 20; ++i) {
        CString s;
        s.Format(L"item %02d", i);
        lb.AddString(s);
    }
    CRect ir;
    // The item rectangle is in client coordinates and is converted to screen coordinates for the
    // tap.
    lb.GetItemRect(2, &ir);
    CPoint p = ir.CenterPoint();
    lb.ClientToScreen(&p);
    TestDriver::Tap(p);
    EXPECT_EQ(lb.GetCurSel(), 2);
    EXPECT_EQ(parent.Count(5, LBN_SELCHANGE), 1);
    // Only 100 ms after the first tap, the second tap on the same item counts as a double tap.
    TestDriver::Advance(100);
    TestDriver::Tap(p);
    EXPECT_EQ(parent.Count(5, LBN_DBLCLK), 1);
    // Down moves the selection from 2 to 3, and End then jumps to the last item, 19.
    TestDriver::Key(VK_DOWN);
    EXPECT_EQ(lb.GetCurSel(), 3);
    TestDriver::Key(VK_END);
    EXPECT_EQ(lb.GetCurSel(), 19);
    EXPECT_GT(lb.GetTopIndex(), 0);  // scrolled to show it
    // The vertical scroll position follows the top index.
    EXPECT_EQ(GetScrollPos(lb.m_hWnd, SB_VERT), lb.GetTopIndex());
    TestDriver::SaveScreen("controls_listbox");
}

TEST_F(ListTest, DropDownListSelectsByTapAndNotifiesOnlyForTheUser) {
    TestDriver::RecordDrawnTexts();
    CComboBox cb;
    ASSERT_TRUE(cb.Create(WS_VISIBLE | CBS_DROPDOWNLIST | WS_VSCROLL, CRect(10, 10, 150, 150), &parent, 1));
    CRect wr;
    cb.GetWindowRect(&wr);
    // The control was created 140 px tall, but the closed box is only one line high.
    EXPECT_LE(wr.Height(), 20);  // closed: one line
    for (const wchar_t* s : {L"Main Board", L"GEM", L"Warrants"}) cb.AddString(s);
    // SetCurSel returns the index it selected and, being called by the program, sends no
    // notification.
    EXPECT_EQ(cb.SetCurSel(1), 1);  // no notification
    EXPECT_EQ(parent.Count(1, CBN_SELCHANGE), 0);
    // An index out of range fails and also leaves nothing selected.
    EXPECT_EQ(cb.SetCurSel(7), CB_ERR);
    EXPECT_EQ(cb.GetCurSel(), CB_ERR);
    cb.SetCurSel(0);
    TestDriver::TapWindow(&cb);
    ASSERT_TRUE(cb.GetDroppedState());
    // GetDroppedComboList gives the open list's window; once the list is closed it gives null.
    HWND drop = GetDroppedComboList(cb.m_hWnd);
    ASSERT_NE(drop, nullptr);
    CRect dr;
    GetWindowRect(drop, &dr);
    // The list opens directly below the box.
    EXPECT_EQ(dr.top, wr.bottom);
    TestDriver::SaveScreen("controls_combo_dropped");
    // Tapping an entry's text picks that entry, closes the list and sends one CBN_SELCHANGE.
    EXPECT_TRUE(TestDriver::TapText(L"Warrants"));
    EXPECT_FALSE(cb.GetDroppedState());
    EXPECT_EQ(cb.GetCurSel(), 2);
    EXPECT_EQ(parent.Count(1, CBN_SELCHANGE), 1);
    CString t;
    cb.GetWindowText(t);
    EXPECT_EQ(t, CString(L"Warrants"));
    // A tap outside closes without a change.
    TestDriver::TapWindow(&cb);
    // The point (230,300) is outside both the box and its open list.
    TestDriver::Tap(CPoint(230, 300));
    EXPECT_FALSE(cb.GetDroppedState());
    EXPECT_EQ(cb.GetCurSel(), 2);
    EXPECT_EQ(parent.Count(1, CBN_SELCHANGE), 1);
    // Keys on the closed box change the selection and tell the parent.
    cb.SetFocus();
    // From index 2, Up selects 1 and sends a second CBN_SELCHANGE.
    TestDriver::Key(VK_UP);
    EXPECT_EQ(cb.GetCurSel(), 1);
    EXPECT_EQ(parent.Count(1, CBN_SELCHANGE), 2);
}

TEST_F(ListTest, ListDropsAboveWhenThereIsNoRoomBelow) {
    CComboBox cb;
    // The box starts at y 290 near the foot of the 320 px parent, so the list opens upward with
    // its bottom at the box's top.
    ASSERT_TRUE(cb.Create(WS_VISIBLE | CBS_DROPDOWNLIST, CRect(10, 290, 150, 400), &parent, 1));
    for (int i = 0; i < 5; ++i) cb.AddString(L"row");
    cb.ShowDropDown(TRUE);
    CRect dr, wr;
    GetWindowRect(GetDroppedComboList(cb.m_hWnd), &dr);
    cb.GetWindowRect(&wr);
    EXPECT_EQ(dr.bottom, wr.top);
    cb.ShowDropDown(FALSE);
    EXPECT_EQ(GetDroppedComboList(cb.m_hWnd), nullptr);
}

// A drop list narrower than its entries (a page's small section list): the
// open list widens to show every entry whole, within the screen; the closed
// box gives its margins to a text that fits without them. A list with room
// opens as wide as the box, as before.
TEST_F(ListTest, ANarrowDropListOpensWideEnoughForEveryEntry) {
    TestDriver::RecordDrawnTexts();
    CClientDC dc(&parent);
    CFont* old = dc.SelectObject(CFont::FromHandle(ui::DefaultFont()));
    const int quote = dc.GetTextExtent(CString(L"Quote")).cx;
    const int widest = dc.GetTextExtent(CString(L"Background")).cx;
    dc.SelectObject(old);
    // button is the width of the drop arrow: a scroll-bar width plus Px(2). border is one system
    // border width.
    const int button = GetSystemMetrics(SM_CXVSCROLL) + ui::Px(2);
    const int border = GetSystemMetrics(SM_CXBORDER);
    // The closed box's text area is just the text's width: no room for margins.
    CComboBox cb;
    // The box is quote + button wide, so its text area is exactly as wide as "Quote".
    ASSERT_TRUE(cb.Create(WS_VISIBLE | CBS_DROPDOWNLIST, CRect(10, 10, 10 + quote + button, 200), &parent, 1));
    for (const wchar_t* t : {L"Quote", L"Broker", L"Studies", L"Background"}) cb.AddString(t);
    cb.SetCurSel(0);
    TextLog::Clear();
    TestDriver::Pump();
    CRect wr;
    cb.GetWindowRect(&wr);
    std::vector<DrawnText> shown = TextLog::Find(L"Quote");
    ASSERT_EQ(shown.size(), 1u);
    const DrawnText quoteShown = shown[0];
    EXPECT_GE(shown[0].rect.left, wr.left);
    EXPECT_LE(shown[0].rect.right, wr.right - button);
    // "Quote" is drawn whole at its own width, between the box's left edge and the arrow.
    EXPECT_EQ(shown[0].rect.Width(), quote);
    cb.ShowDropDown(TRUE);
    CRect dr;
    GetWindowRect(GetDroppedComboList(cb.m_hWnd), &dr);
    // The opened list is as wide as the widest entry plus a Px(3) margin and a border on each
    // side.
    EXPECT_EQ(dr.Width(), widest + 2 * ui::Px(3) + 2 * border);
    EXPECT_EQ(dr.left, wr.left);
    cb.ShowDropDown(FALSE);
    // Narrower than the text itself: the same text, narrowed to the box.
    CComboBox narrow;
    // The text area of this box is 12 px narrower than "Background".
    ASSERT_TRUE(narrow.Create(WS_VISIBLE | CBS_DROPDOWNLIST, CRect(10, 70, 10 + widest - 12 + button, 200), &parent, 3));
    narrow.AddString(L"Background");
    narrow.SetCurSel(0);
    TextLog::Clear();
    TestDriver::Pump();
    narrow.GetWindowRect(&wr);
    shown = TextLog::Find(L"Background");
    ASSERT_EQ(shown.size(), 1u);
    // The logged text is the full entry, not a shortened one.
    EXPECT_EQ(shown[0].text, CString(L"Background"));
    EXPECT_GE(shown[0].rect.left, wr.left);
    // Clipped, it would run to the button; narrowed, it ends before.
    EXPECT_LT(shown[0].rect.right, wr.right - button);
    // The text is narrowed, but its width stays above three quarters of the text area.
    EXPECT_GT(shown[0].rect.Width(), (widest - 12) * 3 / 4);
    // The height matches the text that was not narrowed, so only the width changes.
    EXPECT_EQ(shown[0].height, quoteShown.height);
    // Room enough: as wide as the box.
    CComboBox wide;
    ASSERT_TRUE(wide.Create(WS_VISIBLE | CBS_DROPDOWNLIST, CRect(10, 40, 230, 200), &parent, 2));
    wide.AddString(L"Quote");
    wide.ShowDropDown(TRUE);
    GetWindowRect(GetDroppedComboList(wide.m_hWnd), &dr);
    // The box spans 10 to 230, 220 px, and "Quote" fits, so the list is exactly the box's width.
    EXPECT_EQ(dr.Width(), 220);
    wide.ShowDropDown(FALSE);
}

TEST_F(ListTest, EditableComboTypesAndPicks) {
    TestDriver::RecordDrawnTexts();
    CComboBox cb;
    ASSERT_TRUE(cb.Create(WS_VISIBLE | CBS_DROPDOWN | WS_VSCROLL, CRect(10, 10, 150, 120), &parent, 3));
    cb.AddString(L"192.168.0.1");
    cb.AddString(L"127.0.0.1");
    cb.SetFocus();
    TestDriver::Type(L"10.0.0.");
    CString t;
    cb.GetWindowText(t);
    EXPECT_EQ(t, CString(L"10.0.0."));
    // One CBN_EDITCHANGE is expected for each of the seven typed characters.
    EXPECT_GE(parent.Count(3, CBN_EDITCHANGE), 7);
    // SelectString matches a prefix from the top. "127" finds index 1, whose full text then fills
    // the edit part.
    EXPECT_EQ(cb.SelectString(-1, L"127"), 1);
    cb.GetWindowText(t);
    EXPECT_EQ(t, CString(L"127.0.0.1"));
    cb.SetWindowText(L"free text");
    cb.GetWindowText(t);
    EXPECT_EQ(t, CString(L"free text"));
    // Its arrow drops the list.
    CRect wr;
    cb.GetWindowRect(&wr);
    // A point 4 px inside the right edge hits the arrow.
    TestDriver::Tap(CPoint(wr.right - 4, wr.CenterPoint().y));
    EXPECT_TRUE(cb.GetDroppedState());
    TestDriver::TapText(L"192.168.0.1");
    cb.GetWindowText(t);
    EXPECT_EQ(t, CString(L"192.168.0.1"));
}

TEST_F(ListTest, ComboDestroyedWhileDroppedTakesItsListAlong) {
    auto* cb = new CComboBox;
    ASSERT_TRUE(cb->Create(WS_VISIBLE | CBS_DROPDOWNLIST, CRect(10, 10, 150, 120), &parent, 1));
    cb->AddString(L"a");
    cb->ShowDropDown(TRUE);
    HWND drop = GetDroppedComboList(cb->m_hWnd);
    ASSERT_TRUE(IsWindow(drop));
    // Deleting the object while its list is open also destroys the separate list window.
    delete cb;
    EXPECT_FALSE(IsWindow(drop));
    // A tap where the list was, followed by a pump, must run without the list window.
    TestDriver::Tap(CPoint(20, 40));
    TestDriver::Pump();
}

TEST_F(ListTest, ComboTextExchangeInADialog) {
    TestDriver::RecordDrawnTexts();
    RegisterDialogTemplate(DialogTemplate{9200, L"Setting", 0, 0, 130, 60, WS_POPUP | WS_CAPTION, L"System", 8,
                                          {
                                              {L"COMBOBOX", 1003, L"", 10, 10, 100, 60, CBS_DROPDOWN | WS_VSCROLL},
                                              {L"COMBOBOX", 1004, L"", 10, 26, 100, 60, CBS_DROPDOWNLIST},
                                              {L"BUTTON", IDOK, L"OK", 10, 42, 40, 14, BS_DEFPUSHBUTTON},
                                          }});
    struct Dlg : CDialog {
        Dlg() : CDialog(9200) {}
        CString server = L"127.0.0.1";
        int index = 1;
        // The combos are filled before the base OnInitDialog, so the exchange can load server into
        // 1003's text and index into 1004's selection.
        BOOL OnInitDialog() override {
            auto* a = static_cast<CComboBox*>(GetDlgItem(1003));
            a->AddString(L"127.0.0.1");
            a->AddString(L"10.1.1.1");
            auto* b = static_cast<CComboBox*>(GetDlgItem(1004));
            b->AddString(L"BIG");
            b->AddString(L"MEDIUM");
            b->AddString(L"SMALL");
            return CDialog::OnInitDialog();
        }
        void DoDataExchange(CDataExchange* dx) override {
            DDX_CBString(dx, 1003, server);
            DDX_CBIndex(dx, 1004, index);
        }
    } dlg;
    // The callback runs while the dialog is modal. It checks the loaded text, changes both combos,
    // then taps OK.
    TestDriver::WhenModal([&](CWnd*) {
        CString t;
        dlg.GetDlgItem(1003)->GetWindowText(t);
        EXPECT_EQ(t, CString(L"127.0.0.1"));
        dlg.GetDlgItem(1003)->SetWindowText(L"203.0.113.9");
        static_cast<CComboBox*>(dlg.GetDlgItem(1004))->SetCurSel(2);
        TestDriver::SaveScreen("controls_combo_dialog");
        // Ending with OK runs the exchange back, copying the combos' new values into server and
        // index.
        TestDriver::TapText(L"OK");
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(dlg.server, CString(L"203.0.113.9"));
    EXPECT_EQ(dlg.index, 2);
}

}  // namespace
