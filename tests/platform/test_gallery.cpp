// The gallery: every control and a few texts in English, Traditional and
// Simplified Chinese, at 96 and 192 dots per inch, portrait and landscape.
// Writes gallery_*.png into the build folder to be looked at; asserts only
// that nothing is drawn outside its window and that the texts were drawn.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "platform/StringTable.h"
#include "platform/SystemInfo.h"
#include "platform/ui/Button.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/CommandBar.h"
#include "platform/ui/DateTimeCtrl.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Edit.h"
#include "platform/ui/HeaderCtrl.h"
#include "platform/ui/ListBox.h"
#include "platform/ui/ListCtrl.h"
#include "platform/ui/Menu.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/ProgressCtrl.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ScrollBar.h"
#include "platform/ui/Static.h"
#include "platform/ui/TestDriver.h"
#include "platform/ui/UiStyle.h"

namespace {

// One screen setup. `name` becomes the suffix of the test name and the tail of every saved PNG
// name.
struct Config {
    int dpi;
    bool landscape;
    const char* name;
};

// Each test of the Gallery suite runs once per entry: both dpi values crossed with both
// orientations.
const Config kConfigs[] = {
    {96, false, "96_portrait"},
    {96, true, "96_landscape"},
    {192, false, "192_portrait"},
    {192, true, "192_landscape"},
};

// Derives the screen from a 240x320 base, swapped for landscape and scaled by dpi/96. It writes
// the size and dpi into the environment before the three resets run. For example, 192 dpi
// landscape gives 320*192/96 = 640 by 240*192/96 = 480, so "640x480".
void UseScreen(const Config& c) {
    int w = c.landscape ? 320 : 240, h = c.landscape ? 240 : 320;
    // Multiplying before dividing keeps the integer math exact for both dpi values. Dividing first
    // would also be exact here, since 192/96 is 2, but not for other values.
    w = w * c.dpi / 96;
    h = h * c.dpi / 96;
    std::string size = std::to_string(w) + "x" + std::to_string(h);
    setenv("KVPDA_SCREEN", size.c_str(), 1);
    setenv("KVPDA_DPI", std::to_string(c.dpi).c_str(), 1);
    ResetDeviceScreen();
    Screen::Instance().Reset();
    TestDriver::Reset();
}

// Clears both variables and repeats UseScreen's three resets in the same order, so the default
// screen is rebuilt after each test.
void RestoreScreen() {
    unsetenv("KVPDA_SCREEN");
    unsetenv("KVPDA_DPI");
    ResetDeviceScreen();
    Screen::Instance().Reset();
    TestDriver::Reset();
}

// Places controls in rows, in one column (portrait) or two (landscape).
class Flow {
public:
    // The column width is the page width less a Px(4) outer margin, split evenly. Integer division
    // drops any remainder, which is left unused at the right edge.
    Flow(int width, int columns) : m_columns(columns), m_colWidth((width - ui::Px(4)) / columns) {}
    // Returns the rectangle for a control of the given height spanning `span` columns, starting a
    // new row first if the span does not fit in what is left of the row. Each cell sits Px(2) in
    // from the left margin and is inset Px(2) on both sides within its columns. The row height
    // grows to its tallest control. Once the last column is taken the row is closed, so a span of
    // every column always ends its row.
    CRect Next(int height, int span = 1) {
        if (m_col + span > m_columns) NewRow();
        CRect r(ui::Px(2) + m_col * m_colWidth + ui::Px(2), m_y, ui::Px(2) + (m_col + span) * m_colWidth - ui::Px(2),
                m_y + height);
        m_rowHeight = std::max(m_rowHeight, height);
        m_col += span;
        if (m_col >= m_columns) NewRow();
        return r;
    }
    // Moves m_y past the tallest control of the row plus a Px(3) gap. It returns early on an empty
    // row, so calling it after Next has already closed a row adds no second gap.
    void NewRow() {
        if (m_col == 0 && m_rowHeight == 0) return;
        m_y += m_rowHeight + ui::Px(3);
        m_col = 0;
        m_rowHeight = 0;
    }

private:
    // The number of columns: 1 in portrait, 2 in landscape.
    int m_columns;
    int m_colWidth;
    // Top margin above the first row. After that, it is the top of the row being filled.
    int m_y = ui::Px(3);
    int m_col = 0;
    // The tallest height handed to Next in the current row. Zero means the row has nothing in it
    // yet.
    int m_rowHeight = 0;
};

// A bare popup window that owns its child control objects through `owned`. Add hands back a raw
// pointer for setting up the control while the vector keeps ownership.
class Page : public CWnd {
public:
    std::vector<std::unique_ptr<CWnd>> owned;
    template <typename T>
    T* Add() {
        auto p = std::make_unique<T>();
        T* raw = p.get();
        owned.push_back(std::move(p));
        return raw;
    }
};

// Every pixel outside the page window keeps the desktop colour.
void ExpectNothingOutside(const CRect& inside) {
    // The colour every sampled pixel outside `inside` must still show.
    COLORREF desktop = RGB(80, 80, 80);
    CSize s(Screen::Instance().Width(), Screen::Instance().Height());
    // Samples every second pixel in each direction, a quarter of the screen. It returns at the
    // first stray pixel, so a clipping fault adds one failure, not thousands.
    for (int y = 0; y < s.cy; y += 2)
        for (int x = 0; x < s.cx; x += 2)
            if (!inside.PtInRect(CPoint(x, y)) && TestDriver::PixelAt(x, y) != desktop) {
                ADD_FAILURE() << "drawn outside at " << x << "," << y;
                return;
            }
}

// SetUp applies the Config before the test body reads the screen size. TearDown restores the
// default screen afterwards.
class Gallery : public ::testing::TestWithParam<Config> {
protected:
    void SetUp() override { UseScreen(GetParam()); }
    void TearDown() override { RestoreScreen(); }
};

// Lays out labels in three scripts, a group box holding checkboxes and radios, three push buttons,
// two edits, two combo boxes and a multi-line edit, all through Flow. It saves the screen with the
// first edit focused, then again with the first combo dropped. It asserts clipping and that three
// of the label texts were drawn.
TEST_P(Gallery, BasicControlsAndTexts) {
    TestDriver::RecordDrawnTexts();
    const Config& c = GetParam();
    CSize scr(Screen::Instance().Width(), Screen::Instance().Height());
    // The page leaves a margin of desktop around it to check the clipping.
    CRect pageRect(ui::Px(2), ui::Px(2), scr.cx - ui::Px(2), scr.cy - ui::Px(2));
    Page page;
    ASSERT_TRUE(page.CreateEx(0, nullptr, L"gallery", WS_POPUP | WS_VISIBLE, pageRect.left, pageRect.top,
                              pageRect.Width(), pageRect.Height(), nullptr, 0));
    Flow flow(pageRect.Width(), c.landscape ? 2 : 1);
    int row = ui::Px(16);
    // A span of every column, for controls that take a whole row in either orientation.
    int all = c.landscape ? 2 : 1;
    auto* s1 = page.Add<CStatic>();
    s1->Create(L"English: Symbol is empty!", SS_LEFT | WS_VISIBLE, flow.Next(row, all), &page, 101);
    auto* s2 = page.Add<CStatic>();
    s2->Create(L"繁體: 閣下未訂購此市場 (0005)", SS_LEFT | WS_VISIBLE, flow.Next(row, all), &page, 102);
    auto* s3 = page.Add<CStatic>();
    s3->Create(L"简体: 港认股证排行页 连线", SS_CENTER | WS_VISIBLE | SS_SUNKEN, flow.Next(row), &page, 103);
    auto* s4 = page.Add<CStatic>();
    s4->Create(L"Right 右", SS_RIGHT | WS_VISIBLE, flow.Next(row), &page, 104);
    // The group box takes one Flow cell. Its children are placed by hand inside it at Px(16) and
    // Px(36) below its top: checkboxes in the left half, radios from `half` to Px(4) short of the
    // right edge.
    CRect grp = flow.Next(ui::Px(58));
    auto* g = page.Add<CButton>();
    g->Create(L"Group 組別", BS_GROUPBOX | WS_VISIBLE, grp, &page, 105);
    int half = grp.Width() / 2;
    auto* ck1 = page.Add<CButton>();
    ck1->Create(L"Sound 聲音", BS_AUTOCHECKBOX | WS_VISIBLE,
                CRect(grp.left + ui::Px(6), grp.top + ui::Px(16), grp.left + half, grp.top + ui::Px(34)), &page, 106);
    ck1->SetCheck(BST_CHECKED);
    auto* ck2 = page.Add<CButton>();
    ck2->Create(L"Off", BS_AUTOCHECKBOX | WS_VISIBLE | WS_DISABLED,
                CRect(grp.left + ui::Px(6), grp.top + ui::Px(36), grp.left + half, grp.top + ui::Px(54)), &page, 107);
    auto* r1 = page.Add<CButton>();
    // WS_GROUP marks r1 as the first button of the radio group that r2 joins.
    r1->Create(L"BIG", BS_AUTORADIOBUTTON | WS_VISIBLE | WS_GROUP,
               CRect(grp.left + half, grp.top + ui::Px(16), grp.right - ui::Px(4), grp.top + ui::Px(34)), &page, 108);
    r1->SetCheck(BST_CHECKED);
    auto* r2 = page.Add<CButton>();
    r2->Create(L"SMALL 小", BS_AUTORADIOBUTTON | WS_VISIBLE,
               CRect(grp.left + half, grp.top + ui::Px(36), grp.right - ui::Px(4), grp.top + ui::Px(54)), &page, 109);
    CRect btns = flow.Next(ui::Px(22));
    // Three buttons share the cell with two Px(4) gaps. The third runs to btns.right, so any
    // remainder from the division goes to it.
    int bw = (btns.Width() - ui::Px(8)) / 3;
    auto* b1 = page.Add<CButton>();
    b1->Create(L"OK", BS_DEFPUSHBUTTON | WS_VISIBLE, CRect(btns.left, btns.top, btns.left + bw, btns.bottom), &page, IDOK);
    auto* b2 = page.Add<CButton>();
    b2->Create(L"取消", BS_PUSHBUTTON | WS_VISIBLE,
               CRect(btns.left + bw + ui::Px(4), btns.top, btns.left + 2 * bw + ui::Px(4), btns.bottom), &page, IDCANCEL);
    auto* b3 = page.Add<CButton>();
    b3->Create(L"Disabled", BS_PUSHBUTTON | WS_VISIBLE | WS_DISABLED,
               CRect(btns.left + 2 * bw + ui::Px(8), btns.top, btns.right, btns.bottom), &page, 110);
    auto* e1 = page.Add<CEdit>();
    e1->Create(WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL, flow.Next(ui::Px(20)), &page, 111);
    e1->SetWindowText(L"00005.HK 滙豐控股");
    auto* e2 = page.Add<CEdit>();
    e2->Create(WS_VISIBLE | WS_BORDER | ES_PASSWORD, flow.Next(ui::Px(20)), &page, 112);
    e2->SetWindowText(L"secret");
    // A combo box is created with its dropped height; it shows one line.
    auto dropRect = [&] {
        CRect r = flow.Next(ui::Px(20));
        r.bottom += ui::Px(80);
        return r;
    };
    auto* cb1 = page.Add<CComboBox>();
    cb1->Create(WS_VISIBLE | CBS_DROPDOWNLIST | WS_VSCROLL, dropRect(), &page, 113);
    for (const wchar_t* s : {L"Main Board 主板", L"GEM 創業板", L"Warrants 认股证"}) cb1->AddString(s);
    cb1->SetCurSel(1);
    auto* cb2 = page.Add<CComboBox>();
    cb2->Create(WS_VISIBLE | CBS_DROPDOWN | WS_VSCROLL, dropRect(), &page, 114);
    cb2->AddString(L"127.0.0.1");
    cb2->SetWindowText(L"quote.example 4200");
    auto* e3 = page.Add<CEdit>();
    // Control id 1024 and a full-row span. The text has six CRLF-separated lines mixing English
    // with both Chinese scripts.
    e3->Create(WS_VISIBLE | WS_BORDER | ES_MULTILINE | ES_READONLY | WS_VSCROLL, flow.Next(ui::Px(48), all),
               &page, 1024);
    e3->SetWindowText(L"HSBC Holdings plc reports interim results.\r\n滙豐控股公佈中期業績，"
                      L"股東應佔溢利上升。\r\n汇丰控股公布中期业绩。\r\nLine 4\r\nLine 5\r\nLine 6");
    // Drops whatever was logged while the controls were created, so the Find checks below see only
    // what the pumped paints drew.
    TextLog::Clear();
    // The first pump paints everything. Focus then moves to the first edit and a second pump
    // repaints it, so the saved image shows a focused edit.
    TestDriver::Pump();
    e1->SetFocus();
    TestDriver::Pump();
    std::string name = std::string("gallery_controls_") + c.name;
    TestDriver::SaveScreen(name.c_str());
    ExpectNothingOutside(pageRect);
    // These three strings appear only in s1 and s2 and in s3, so each check ties to one label.
    EXPECT_FALSE(TextLog::Find(L"閣下未訂購此市場").empty());
    EXPECT_FALSE(TextLog::Find(L"港认股证排行页").empty());
    EXPECT_FALSE(TextLog::Find(L"Symbol is empty!").empty());
    // Dropped over everything.
    cb1->ShowDropDown(TRUE);
    TestDriver::Pump();
    TestDriver::SaveScreen((std::string("gallery_combo_dropped_") + c.name).c_str());
    cb1->ShowDropDown(FALSE);
}

// Fills a page with a list box, an icon, a three-row report list, a header, a progress bar, a date
// control, a standalone scroll bar and a plain window with both scroll bars. Texts are not
// recorded here, and only clipping is asserted.
TEST_P(Gallery, ListsBarsAndCommonControls) {
    const Config& c = GetParam();
    CSize scr(Screen::Instance().Width(), Screen::Instance().Height());
    CRect pageRect(ui::Px(2), ui::Px(2), scr.cx - ui::Px(2), scr.cy - ui::Px(2));
    Page page;
    ASSERT_TRUE(page.CreateEx(0, nullptr, L"gallery", WS_POPUP | WS_VISIBLE, pageRect.left, pageRect.top,
                              pageRect.Width(), pageRect.Height(), nullptr, 0));
    Flow flow(pageRect.Width(), c.landscape ? 2 : 1);
    auto* lb = page.Add<CListBox>();
    lb->Create(WS_VISIBLE | WS_BORDER | WS_VSCROLL | LBS_NOTIFY, flow.Next(ui::Px(64)), &page, 201);
    for (const wchar_t* s : {L"0001 長和", L"0005 滙豐控股", L"0700 腾讯控股", L"2800 TRACKER FUND", L"HSI 恒生指數",
                             L"HHI", L"FX USD/HKD", L"XAU"})
        lb->AddString(s);
    lb->SetCurSel(1);
    auto* icon = page.Add<CStatic>();
    { CRect ir = flow.Next(ui::Px(32)); ir.right = ir.left + ui::Px(32); icon->Create(L"#128", SS_ICON | WS_VISIBLE, ir, &page, 202); }
    auto* lv = page.Add<CListCtrl>();
    lv->Create(WS_VISIBLE | WS_BORDER | LVS_REPORT, flow.Next(ui::Px(70)), &page, 203);
    lv->SetExtendedStyle(LVS_EX_FULLROWSELECT);
    lv->InsertColumn(0, L"Date 日期", LVCFMT_LEFT, ui::Px(70));
    lv->InsertColumn(1, L"Close", LVCFMT_RIGHT, ui::Px(50));
    lv->InsertColumn(2, L"Volume", LVCFMT_RIGHT, ui::Px(60));
    const wchar_t* rows[][3] = {{L"02/03/26", L"61.35", L"12.3M"}, {L"27/02/26", L"60.90", L"9.8M"},
                                {L"26/02/26", L"61.10", L"10.1M"}};
    // InsertItem fills column 0 of row i, and SetItemText fills columns 1 and 2.
    for (int i = 0; i < 3; ++i) {
        lv->InsertItem(i, rows[i][0]);
        lv->SetItemText(i, 1, rows[i][1]);
        lv->SetItemText(i, 2, rows[i][2]);
    }
    auto* hd = page.Add<CHeaderCtrl>();
    hd->Create(WS_VISIBLE | HDS_BUTTONS, flow.Next(ui::Px(20)), &page, 204);
    const wchar_t* cols[] = {L"Symbol", L"Last 最新", L"Chg"};
    for (int i = 0; i < 3; ++i) {
        // Zero-initialised, so every field outside `mask` is zero.
        HDITEM it{};
        it.mask = HDI_TEXT | HDI_WIDTH | HDI_FORMAT;
        it.cxy = ui::Px(60);
        it.pszText = const_cast<LPTSTR>(cols[i]);
        it.fmt = HDF_CENTER;
        hd->InsertItem(i, &it);
    }
    auto* pb = page.Add<CProgressCtrl>();
    pb->Create(WS_VISIBLE | WS_BORDER, flow.Next(ui::Px(14)), &page, 205);
    pb->SetRange(0, 100);
    pb->SetPos(60);
    auto* dt = page.Add<CDateTimeCtrl>();
    dt->Create(WS_VISIBLE | WS_BORDER, flow.Next(ui::Px(20)), &page, 206);
    dt->SetFormat(L"dd/MM/yy");
    auto* sb = page.Add<CScrollBar>();
    // SBS_HORZ is 0 in the Win32 headers, so WS_VISIBLE alone gives a horizontal bar in a
    // Px(13)-high cell.
    sb->Create(WS_VISIBLE | 0 /*SBS_HORZ*/, flow.Next(ui::Px(13)), &page, 207);
    // Fields in order are size, mask, min 0, max 99, page 20, pos 40, track 0. The thumb covers 20
    // of the 100 units, starting at 40.
    SCROLLINFO si{sizeof(si), SIF_ALL, 0, 99, 20, 40, 0};
    sb->SetScrollInfo(&si);
    // A window with its own scroll bars.
    auto* sw = page.Add<CWnd>();
    sw->Create(nullptr, nullptr, WS_VISIBLE | WS_BORDER | WS_VSCROLL | WS_HSCROLL, flow.Next(ui::Px(50)), &page, 208);
    // Range 0 to 299 with a page of 50 at position 100, applied to both bars. SIF_DISABLENOSCROLL
    // keeps a bar shown, disabled, when it cannot scroll.
    SCROLLINFO v{sizeof(v), SIF_ALL | SIF_DISABLENOSCROLL, 0, 299, 50, 100, 0};
    sw->SetScrollInfo(SB_VERT, &v);
    sw->SetScrollInfo(SB_HORZ, &v);
    TestDriver::Pump();
    std::string name = std::string("gallery_lists_") + c.name;
    TestDriver::SaveScreen(name.c_str());
    ExpectNothingOutside(pageRect);
}

// Builds a full-screen captioned frame with a command bar along its bottom, then captures three
// modal states: the About dialog, one message box per language and a popup menu with its submenu
// open. Each WhenModal callback is registered before the blocking call. It saves the screen, then
// closes the modal with a key so the call returns.
TEST_P(Gallery, DialogMessageBoxMenuAndCommandBar) {
    TestDriver::RecordDrawnTexts();
    const Config& c = GetParam();
    CSize scr(Screen::Instance().Width(), Screen::Instance().Height());
    Page frame;
    ASSERT_TRUE(frame.CreateEx(0, nullptr, L"KVPDA", WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_MAXIMIZE, 0, 0, scr.cx,
                               scr.cy, nullptr, 0));
    RegisterToolbarResource(9128, 16, {32777, 32771, 32772, 32775, 32776, 32773, 32774});
    const wchar_t* texts[] = {L"功能", L"Cache", L"语言", L"Delete", L"Backward", L"Forward"};
    // i from 0 to 5 maps to ids 32771 to 32776. The toolbar's seventh id, 32777, gets no string.
    for (UINT i = 0; i < 6; ++i) RegisterStringResource(32771 + i, texts[i]);
    CCommandBar bar;
    // The bar must be created and load toolbar 9128, registered above, or the test stops here.
    ASSERT_TRUE(bar.Create(&frame));
    ASSERT_TRUE(bar.LoadToolBar(9128));
    CRect client;
    frame.GetClientRect(&client);
    // Docks the bar at the bottom of the frame's client area, full width at its own height.
    bar.MoveWindow(0, client.bottom - bar.GetHeight(), client.Width(), bar.GetHeight());
    TestDriver::Pump();
    // A dialog from a template, the same in both orientations.
    RegisterDialogTemplate(DialogTemplate{9300, L"About KVPDA", 0, 0, 134, 93, WS_POPUP | WS_CAPTION, L"System", 8,
                                          {
                                              {L"STATIC", 201, L"#128", 12, 12, 20, 20, SS_ICON},
                                              {L"STATIC", 1022, L"KVPDA 版本 3.0", 57, 7, 70, 8, SS_LEFT},
                                              {L"STATIC", 1023, L"2009 年", 55, 23, 66, 8, SS_LEFT},
                                              {L"STATIC", 1018, L"日期:", 16, 41, 18, 10, SS_LEFT},
                                              {L"STATIC", 1019, L"090507", 44, 42, 51, 10, SS_LEFT},
                                              {L"STATIC", 1020, L"帳戶:", 16, 56, 18, 10, SS_LEFT},
                                              {L"STATIC", 1021, L"***123", 44, 56, 51, 10, SS_LEFT},
                                              {L"BUTTON", IDOK, L"OK", 44, 74, 45, 14, BS_DEFPUSHBUTTON},
                                          }});
    // Built from template 9300, registered just above. DoModal blocks until the callback below
    // closes the dialog.
    CDialog about(9300, &frame);
    // Runs once the dialog is modal: it centres and paints the dialog, saves it, then presses
    // Return. Return fires the default OK button, so DoModal yields the IDOK checked next.
    TestDriver::WhenModal([&](CWnd*) {
        about.CenterWindow();
        TestDriver::Pump();
        TestDriver::SaveScreen((std::string("gallery_dialog_") + c.name).c_str());
        TestDriver::Key(VK_RETURN);
    });
    EXPECT_EQ(about.DoModal(), IDOK);
    // lang 1 is paired with the English text, 0 with the Traditional and 2 with the Simplified.
    // Each box is closed with Escape, and its result is not checked.
    for (int lang : {0, 1, 2}) {
        SetMessageBoxLanguage(lang);
        TestDriver::WhenModal([&](CWnd*) {
            TestDriver::SaveScreen((std::string("gallery_msgbox") + std::to_string(lang) + "_" + c.name).c_str());
            TestDriver::Key(VK_ESCAPE);
        });
        AfxMessageBox(lang == 1 ? L"Cache is full. Please delete a page first."
                                : lang == 0 ? L"快取已滿，請先刪除一頁。"
                                            : L"缓存已满，请先删除一页。",
                      MB_YESNO);
    }
    // Leaves the language at the value paired with the English text above.
    SetMessageBoxLanguage(1);
    CMenu menu, sub;
    menu.CreatePopupMenu();
    sub.CreatePopupMenu();
    sub.AppendMenu(MF_STRING, 1001, L"Quote 報價");
    sub.AppendMenu(MF_STRING | MF_CHECKED, 1002, L"Monitor 监察");
    menu.AppendMenu(MF_STRING, 1, L"Connect 連線");
    menu.AppendMenu(MF_SEPARATOR);
    // Detach gives the submenu's handle to the "Pages" item, so `sub` no longer owns it.
    menu.AppendMenu(MF_POPUP, reinterpret_cast<UINT_PTR>(sub.Detach()), L"Pages");
    menu.AppendMenu(MF_STRING | MF_GRAYED, 2, L"Settings");
    menu.AppendMenu(MF_STRING, 3, L"Exit");
    // Taps "Pages" to open the submenu before saving. The two Escapes close the submenu, then the
    // popup.
    TestDriver::WhenModal([&](CWnd*) {
        TestDriver::TapText(L"Pages");
        TestDriver::Pump();
        TestDriver::SaveScreen((std::string("gallery_menu_") + c.name).c_str());
        TestDriver::Key(VK_ESCAPE);
        TestDriver::Key(VK_ESCAPE);
    });
    CRect br;
    // Anchors the menu at the top-left of the bar's first item, converted to screen coordinates.
    // TPM_BOTTOMALIGN puts the menu's bottom there, so it opens upward over the frame.
    bar.GetItemRect(0, &br);
    bar.ClientToScreen(&br);
    menu.TrackPopupMenu(TPM_LEFTALIGN | TPM_BOTTOMALIGN, br.left, br.top, &frame);
    bar.DestroyWindow();
}

// Test names take the config's name, for example
// Screens/Gallery.BasicControlsAndTexts/96_portrait, which also names the PNGs.
INSTANTIATE_TEST_SUITE_P(Screens, Gallery, ::testing::ValuesIn(kConfigs),
                         [](const ::testing::TestParamInfo<Config>& i) { return std::string(i.param.name); });

}  // namespace
