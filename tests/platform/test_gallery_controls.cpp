// The gallery: every control of the layer and a few texts in English,
// Traditional and Simplified Chinese, at 96 and 192 dpi, portrait and
// landscape, written as PNGs into the build folder to be looked at
// (gallery_controls_<dpi>_<orientation>.png).
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "ControlHost.h"
#include "platform/SystemInfo.h"
#include "platform/ui/Button.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/Edit.h"
#include "platform/ui/ListBox.h"
#include "platform/ui/DateTimeCtrl.h"
#include "platform/ui/HeaderCtrl.h"
#include "platform/ui/ListCtrl.h"
#include "platform/ui/ProgressCtrl.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ScrollBar.h"
#include "platform/ui/Static.h"
#include "platform/ui/TestDriver.h"
#include "platform/ui/UiStyle.h"
#include "platform/ui/WindowDC.h"

namespace {

// Paints three lines of text in three faces.
class GalleryHost : public ControlHost {
public:
    // Filled by MakeFonts, which the test calls right after creating the window. OnPaint selects
    // all three.
    CFont arial, courier, ming;
    void MakeFonts() {
        // Height and width go through Px. A zero width stays zero, leaving the width to the font
        // mapper.
        auto make = [](CFont& f, const wchar_t* face, int height, int width, int weight) {
            LOGFONT lf{};
            lf.lfHeight = ui::Px(height);
            lf.lfWidth = width ? ui::Px(width) : 0;
            lf.lfWeight = weight;
            lf.lfPitchAndFamily = VARIABLE_PITCH | FF_SWISS;
            std::wcscpy(lf.lfFaceName, face);
            f.CreateFontIndirect(&lf);
        };
        // Arial bold, Courier at width 6 and weight 550, and the Chinese face at normal weight,
        // all Px(14) high.
        make(arial, L"Arial", 14, 0, FW_BOLD);
        make(courier, L"Courier", 14, 6, 550);
        make(ming, L"細明體", 14, 0, FW_NORMAL);
    }
    // Paints a black band of three Px(16) lines starting at Px(22), one line per font: yellow
    // Arial, green Courier, then white text in the Chinese face right-aligned through DrawText.
    // The first font is restored before the DC goes away.
    void OnPaint() override {
        CPaintDC dc(this);
        CRect c;
        GetClientRect(&c);
        int y = ui::Px(22), lh = ui::Px(16);
        dc.FillSolidRect(0, y, c.Width(), 3 * lh, RGB(0, 0, 0));
        dc.SetBkMode(TRANSPARENT);
        CFont* old = dc.SelectObject(&arial);
        dc.SetTextColor(RGB(255, 255, 0));
        dc.TextOut(ui::Px(2), y, CString(L"HSI 23,456.78 +1.25%"));
        dc.SelectObject(&courier);
        dc.SetTextColor(RGB(0, 255, 0));
        dc.TextOut(ui::Px(2), y + lh, CString(L"00005 滙豐控股 88.45"));
        dc.SelectObject(&ming);
        dc.SetTextColor(RGB(255, 255, 255));
        CRect r(ui::Px(2), y + 2 * lh, c.Width() - ui::Px(2), y + 3 * lh);
        dc.DrawText(CString(L"恒生指數 恒生指数 新闻"), &r, DT_RIGHT | DT_VCENTER | DT_SINGLELINE);
        dc.SelectObject(old);
    }
};

// Size and dpi are stored as the literal strings written into the environment, so nothing is
// computed from them here.
struct Config {
    const char* screen;
    const char* dpi;
    const char* name;
};

// Called at the start of the test body rather than in a SetUp.
void Apply(const Config& c) {
    setenv("KVPDA_SCREEN", c.screen, 1);
    setenv("KVPDA_DPI", c.dpi, 1);
    ResetDeviceScreen();
    Screen::Instance().Reset();
}

class GalleryTest : public ::testing::TestWithParam<Config> {
protected:
    // Resets the driver, clears both variables, rebuilds the device screen and Screen, then resets
    // the driver again after the screen change.
    void TearDown() override {
        TestDriver::Reset();
        unsetenv("KVPDA_SCREEN");
        unsetenv("KVPDA_DPI");
        ResetDeviceScreen();
        Screen::Instance().Reset();
        TestDriver::Reset();
    }
};

// Lays out a header, a row of buttons and a label, an edit, combo and date row, a progress bar,
// then a report list, list box and scroll bar filling the bottom. All sizes follow the screen and
// Px. It saves the screen, checks that texts from the header, list, box and painted band were
// drawn, and probes one progress bar pixel.
TEST_P(GalleryTest, EveryControlIsLaidOutAndDrawn) {
    const Config& cfg = GetParam();
    Apply(cfg);
    TestDriver::Reset();
    TestDriver::RecordDrawnTexts();
    int W = Screen::Instance().Width(), H = Screen::Instance().Height();
    GalleryHost host;
    ASSERT_TRUE(host.CreateEx(0, nullptr, L"gallery", WS_POPUP | WS_VISIBLE, 0, 0, W, H, nullptr, 0));
    host.MakeFonts();
    auto P = [](int v) { return ui::Px(v); };

    CHeaderCtrl header;
    ASSERT_TRUE(header.Create(WS_CHILD | WS_VISIBLE | HDS_BUTTONS, CRect(0, 0, W, P(20)), &host, 1));
    const wchar_t* titles[] = {L"Symbol", L"名稱", L"Last"};
    for (int i = 0; i < 3; ++i) {
        HDITEM it{};
        it.mask = HDI_TEXT | HDI_WIDTH | HDI_FORMAT;
        it.pszText = const_cast<LPTSTR>(titles[i]);
        it.cxy = W / 3;
        it.fmt = HDF_CENTER;
        header.InsertItem(i, &it);
    }

    // The controls start at P(74), below the header and the three-line band OnPaint draws from
    // Px(22). bw splits the row into quarters for the four controls.
    int y = P(74), bw = W / 4;
    CButton push, check, radio;
    ASSERT_TRUE(push.Create(L"OK 確定", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, CRect(0, y, bw - P(2), y + P(20)), &host, 2));
    ASSERT_TRUE(check.Create(L"選擇", WS_CHILD | WS_VISIBLE | BS_AUTOCHECKBOX, CRect(bw, y, 2 * bw - P(2), y + P(20)), &host, 3));
    ASSERT_TRUE(radio.Create(L"选择", WS_CHILD | WS_VISIBLE | BS_AUTORADIOBUTTON, CRect(2 * bw, y, 3 * bw - P(2), y + P(20)), &host, 4));
    check.SetCheck(BST_CHECKED);
    CStatic label;
    ASSERT_TRUE(label.Create(L"文字 Aa", WS_CHILD | WS_VISIBLE, CRect(3 * bw, y, W, y + P(20)), &host, 5));
    y += P(24);
    int tw = W / 3;
    CEdit edit;
    ASSERT_TRUE(edit.Create(WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL, CRect(0, y, tw - P(2), y + P(20)), &host, 10));
    edit.SetWindowText(L"0005 匯豐");
    CComboBox combo;
    // The rectangle's P(120) height includes the drop list. Only the top line shows while it is
    // closed.
    ASSERT_TRUE(combo.Create(WS_CHILD | WS_VISIBLE | WS_VSCROLL | CBS_DROPDOWNLIST, CRect(tw, y, 2 * tw - P(2), y + P(120)), &host, 11));
    combo.AddString(L"List");
    combo.AddString(L"分價表");
    combo.SetCurSel(1);
    CDateTimeCtrl date;
    ASSERT_TRUE(date.Create(WS_CHILD | WS_VISIBLE, CRect(2 * tw, y, W, y + P(20)), &host, 6));
    date.SetFormat(L"dd/MM/yy");
    y += P(24);
    CProgressCtrl progress;
    ASSERT_TRUE(progress.Create(WS_CHILD | WS_VISIBLE, CRect(0, y, W, y + P(14)), &host, 7));
    progress.SetRange32(0, 100);
    progress.SetPos(60);
    // y now moves past the progress bar. The final check steps back P(18) and down P(7) to the
    // bar's middle row, and W/4 lies inside its filled 60%.
    y += P(18);
    // The list takes 66% of the width. The list box runs from lw + P(2) to W - P(18), and the
    // scroll bar takes the last P(16).
    int lw = W * 66 / 100;
    CListCtrl list;
    ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | WS_BORDER | LVS_REPORT | LVS_SINGLESEL,
                            CRect(0, y, lw, H - P(4)), &host, 8));
    list.SetExtendedStyle(LVS_EX_FULLROWSELECT);
    list.InsertColumn(0, L"Time", LVCFMT_LEFT, P(42));
    list.InsertColumn(1, L"Vol", LVCFMT_RIGHT, P(48));
    list.InsertColumn(2, L"價格", LVCFMT_RIGHT, P(56));
    const wchar_t* names[] = {L"滙豐控股", L"恒生银行", L"Cheung Kong", L"中電控股", L"騰訊控股"};
    for (int i = 0; i < 12; ++i) {
        CString t;
        // The hour alternates 9 and 10 while the minute counts down, giving row 0 "9:59", row 1
        // "10:58", row 2 "9:57". Volumes run 700, 1400, and so on, and names cycle through the
        // five.
        t.Format(L"%d:%02d", 9 + i % 2, 59 - i);
        int at = list.InsertItem(i, t);
        CString v;
        v.Format(L"%d", (i + 1) * 700);
        list.SetItemText(at, 1, v);
        list.SetItemText(at, 2, names[i % 5]);
    }
    // Selects and focuses the second row.
    list.SetItemState(1, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    CListBox box;
    ASSERT_TRUE(box.Create(WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL | LBS_NOTIFY, CRect(lw + P(2), y, W - P(18), H - P(4)), &host, 12));
    for (const wchar_t* n : names) box.AddString(n);
    box.SetCurSel(0);
    CScrollBar scroll;
    ASSERT_TRUE(scroll.Create(WS_CHILD | WS_VISIBLE | SBS_VERT, CRect(W - P(16), y, W, H - P(4)), &host, 9));
    scroll.SetScrollRange(0, 100);
    scroll.SetScrollPos(30);

    TestDriver::Pump();
    // A non-empty path is taken as the PNG having been written.
    CString path = TestDriver::SaveScreen((std::string("gallery_controls_") + cfg.name).c_str());
    EXPECT_FALSE(path.IsEmpty());
    // "9:59" is row 0's time. The long string is the third line painted by OnPaint.
    for (const wchar_t* text : {L"名稱", L"滙豐控股", L"恒生指數 恒生指数 新闻", L"Time", L"9:59"})
        EXPECT_FALSE(TextLog::Find(CString(text)).empty());
    // The filled part of the progress bar sits where it should.
    EXPECT_EQ(TestDriver::PixelAt(W / 4, y - P(18) + P(7)), ui::kHighlight);
}

// Each size is 240x320 scaled by dpi/96, with width and height swapped for landscape.
INSTANTIATE_TEST_SUITE_P(Screens, GalleryTest,
                         ::testing::Values(Config{"240x320", "96", "96_portrait"},
                                           Config{"320x240", "96", "96_landscape"},
                                           Config{"480x640", "192", "192_portrait"},
                                           Config{"640x480", "192", "192_landscape"}),
                         [](const ::testing::TestParamInfo<Config>& info) { return std::string(info.param.name); });

}  // namespace
