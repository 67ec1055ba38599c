// Dialogs from templates, data exchange, modal loops and message boxes.
#include <gtest/gtest.h>

#include "platform/ui/Button.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Static.h"
#include "platform/ui/TestDriver.h"
#include "platform/ui/WinApp.h"

namespace {

// Both templates give the static the same id, 1022, so a dialog built from kTmpl can have that
// control moved to its place in kTmplLandscape.
constexpr UINT kTmpl = 9100;
constexpr UINT kTmplLandscape = 9101;

// SetUp calls this after TestDriver::Reset, so both templates are registered before any test
// builds a dialog.
void RegisterTestTemplates() {
    // The portrait template is 134 by 93 dialog units. Checkbox 1030 is the control DDX_Check
    // exchanges. IDOK is the BS_DEFPUSHBUTTON, so Enter answers IDOK.
    RegisterDialogTemplate(DialogTemplate{kTmpl, L"Test dialog", 0, 0, 134, 93, WS_POPUP | WS_CAPTION | DS_MODALFRAME,
                                          L"System", 8,
                                          {
                                              {L"STATIC", 1022, L"KVPDA 3.1", 57, 7, 70, 8, SS_LEFT},
                                              {L"BUTTON", 1030, L"Sound", 16, 30, 80, 12, BS_AUTOCHECKBOX | WS_TABSTOP},
                                              {L"BUTTON", IDOK, L"OK", 16, 70, 45, 14, BS_DEFPUSHBUTTON | WS_TABSTOP},
                                              {L"BUTTON", IDCANCEL, L"Cancel", 70, 70, 45, 14, BS_PUSHBUTTON | WS_TABSTOP},
                                          }});
    // The landscape template is 210 by 129 and has only the static and OK. Relayout from it
    // therefore moves just the two ids the templates share, 1022 and IDOK.
    RegisterDialogTemplate(DialogTemplate{kTmplLandscape, L"Test dialog", 0, 0, 210, 129,
                                          WS_POPUP | WS_CAPTION | DS_MODALFRAME, L"System", 8,
                                          {
                                              {L"STATIC", 1022, L"KVPDA 3.1", 48, 12, 66, 8, SS_LEFT},
                                              {L"BUTTON", IDOK, L"OK", 100, 100, 45, 14, BS_DEFPUSHBUTTON},
                                          }});
}

class TestDlg : public CDialog {
public:
    TestDlg() : CDialog(kTmpl) {}
    int m_sound = 1;
    int inits = 0;
    // inits lets the first test check that this runs once per DoModal. After the base call, the
    // first test finds checkbox 1030 checked for m_sound = 1. The label set here replaces the
    // template's text, so the test reads the new one.
    BOOL OnInitDialog() override {
        ++inits;
        CDialog::OnInitDialog();
        SetDlgItemText(1022, L"KVPDA 版本 3.0");
        CenterWindow();
        return TRUE;
    }
    // The same call runs both ways: it fills checkbox 1030 from m_sound, and when OK is accepted
    // it reads the box back into m_sound. In the first test, the tap turns 1 into 0.
    void DoDataExchange(CDataExchange* dx) override { DDX_Check(dx, 1030, m_sound); }
};

// Owner counts every timer tick, the ticks that arrive while a modal loop runs (depth above 0),
// and taps that reach it.
class Owner : public CWnd {
public:
    int ticks = 0;
    int nestedTicks = 0;
    int taps = 0;
    void OnTimer(UINT_PTR) override {
        ++ticks;
        if (CWinApp::GetModalDepth() > 0) ++nestedTicks;
    }
    void OnLButtonDown(UINT, CPoint) override { ++taps; }
};

class DialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        TestDriver::Reset();
        RegisterTestTemplates();
        // Language 1 gives the buttons the English labels that TapText looks for, such as OK and
        // No. The language test changes it and sets 1 again at its end.
        SetMessageBoxLanguage(1);
    }
    void TearDown() override { TestDriver::Reset(); }
};

TEST_F(DialogTest, TemplateDialogShowsItsControlsAndReturnsOkWithExchangedData) {
    TestDriver::RecordDrawnTexts();
    TestDlg dlg;
    dlg.m_sound = 1;
    bool sawChecked = false;
    CString label;
    // The callback runs once the dialog's modal loop has started, so everything asserted inside it
    // sees the dialog live.
    TestDriver::WhenModal([&](CWnd* modal) {
        ASSERT_EQ(modal, &dlg);
        sawChecked = dlg.IsDlgButtonChecked(1030) == BST_CHECKED;
        dlg.GetDlgItemText(1022, label);
        TestDriver::SaveScreen("dialog_template");
        // An auto checkbox toggles on a tap, so the box checked from m_sound = 1 becomes
        // unchecked, and OK then writes 0 back.
        TestDriver::TapWindow(dlg.GetDlgItem(1030));  // uncheck
        EXPECT_TRUE(TestDriver::TapText(L"OK"));
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(dlg.inits, 1);
    EXPECT_TRUE(sawChecked);
    EXPECT_EQ(label, CString(L"KVPDA 版本 3.0"));
    EXPECT_EQ(dlg.m_sound, 0);
    // After DoModal returns, the dialog has no window handle.
    EXPECT_EQ(dlg.m_hWnd, nullptr);
}

TEST_F(DialogTest, EnterPressesTheDefaultButtonAndEscapeCancels) {
    TestDlg dlg;
    // Enter presses the default button, IDOK in kTmpl.
    TestDriver::WhenModal([](CWnd*) { TestDriver::Key(VK_RETURN); });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    TestDlg dlg2;
    dlg2.m_sound = 0;
    TestDriver::WhenModal([](CWnd*) {
        // Tab moves focus off the checkbox first. Escape still ends the dialog with IDCANCEL.
        TestDriver::Key(VK_TAB);
        TestDriver::Key(VK_ESCAPE);
    });
    EXPECT_EQ(dlg2.DoModal(), IDCANCEL);
}

TEST_F(DialogTest, MissingTemplateAndUnansweredLoopGiveMinusOne) {
    CDialog none(4242);
    // Template 4242 was never registered, so DoModal fails with -1.
    EXPECT_EQ(none.DoModal(), -1);
    TestDlg dlg;  // nothing answers it: a test must not hang
    // No WhenModal callback is set, so the loop gives -1 rather than waiting for input.
    EXPECT_EQ(dlg.DoModal(), -1);
}

TEST_F(DialogTest, TimersKeepRunningInsideTheModalLoopAndTheOwnerIsDisabled) {
    Owner owner;
    ASSERT_TRUE(owner.CreateEx(0, nullptr, nullptr, WS_POPUP | WS_VISIBLE, 0, 0, 240, 320, nullptr, 0));
    // The timer fires every 80 ms. Advancing 800 ms inside the loop gives 80 × 10, so nestedTicks
    // reaches 10.
    owner.SetTimer(1, 80);
    // p is filled in just before DoModal runs the callback, and the lambda captures it by
    // reference.
    CDialog* p = nullptr;
    TestDriver::WhenModal([&](CWnd*) {
        EXPECT_EQ(CWinApp::GetModalDepth(), 1);
        EXPECT_FALSE(owner.IsWindowEnabled());
        TestDriver::Advance(800);
        // The point lies on the disabled owner, so the tap never reaches OnLButtonDown and taps
        // stays 0.
        TestDriver::Tap(CPoint(2, 2));  // on the owner, outside the dialog
        p->EndDialog(IDCANCEL);
    });
    struct OwnedDlg : TestDlg {
        // Setting m_pParentWnd makes DoModal disable this owner for the length of the loop and
        // enable it again afterwards.
        explicit OwnedDlg(CWnd* o) { m_pParentWnd = o; }
    } owned(&owner);
    p = &owned;
    EXPECT_EQ(owned.DoModal(), IDCANCEL);
    EXPECT_EQ(owner.nestedTicks, 10);
    EXPECT_EQ(owner.taps, 0);
    EXPECT_TRUE(owner.IsWindowEnabled());
    EXPECT_EQ(CWinApp::GetModalDepth(), 0);
}

TEST_F(DialogTest, RelayoutMovesControlsOfTheSameIdToTheOtherTemplate) {
    TestDlg dlg;
    TestDriver::WhenModal([&](CWnd*) {
        CRect before;
        dlg.GetDlgItem(1022)->GetWindowRect(&before);
        dlg.ScreenToClient(&before);
        EXPECT_EQ(before.TopLeft(), DialogUnitsToPixels(57, 7, 70, 8).TopLeft());
        // The result, 2, counts the controls moved: 1022 and IDOK.
        EXPECT_EQ(RelayoutDialogFromTemplate(dlg.m_hWnd, kTmplLandscape), 2);
        CRect after;
        dlg.GetDlgItem(1022)->GetWindowRect(&after);
        dlg.ScreenToClient(&after);
        EXPECT_EQ(after, DialogUnitsToPixels(48, 12, 66, 8));
        // An unknown template id moves nothing and gives 0.
        EXPECT_EQ(RelayoutDialogFromTemplate(dlg.m_hWnd, 31337), 0);  // no such template
        dlg.EndDialog(IDOK);
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
}

TEST_F(DialogTest, TurningTheScreenLaysTheDialogOutFromTheOtherTemplate) {
    struct AboutLike : CDialog {
        AboutLike() : CDialog(kTmpl) {}
        int sizes = 0;
        // The dialog chooses its template on each size message: kTmpl when the screen is taller
        // than wide, kTmplLandscape otherwise.
        void OnSize(UINT type, int cx, int cy) override {
            CDialog::OnSize(type, cx, cy);
            ++sizes;
            bool portrait = GetSystemMetrics(SM_CXSCREEN) < GetSystemMetrics(SM_CYSCREEN);
            RelayoutDialogFromTemplate(m_hWnd, portrait ? kTmpl : kTmplLandscape);
        }
    } dlg;
    TestDriver::WhenModal([&](CWnd*) {
        int before = dlg.sizes;
        wm::RotateScreen();
        // Pump lets the rotation's size message reach OnSize before the rectangles are checked.
        TestDriver::Pump();
        EXPECT_GT(dlg.sizes, before);
        CRect r;
        dlg.GetDlgItem(1022)->GetWindowRect(&r);
        dlg.ScreenToClient(&r);
        EXPECT_EQ(r, DialogUnitsToPixels(48, 12, 66, 8));
        CRect c;
        dlg.GetClientRect(&c);
        // The client area takes on the size of the landscape template as well as its control
        // positions.
        EXPECT_EQ(c.Size(), DialogUnitsToPixels(0, 0, 210, 129).Size());
        TestDriver::SaveScreen("dialog_turned");
        // Rotating back must return the client area to kTmpl's 134 by 93.
        wm::RotateScreen();
        TestDriver::Pump();
        dlg.GetClientRect(&c);
        EXPECT_EQ(c.Size(), DialogUnitsToPixels(0, 0, 134, 93).Size());
        dlg.EndDialog(IDOK);
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
}

TEST_F(DialogTest, DialogUnitsScaleWithTheScreen) {
    CRect r = DialogUnitsToPixels(0, 0, 134, 93);
    // 134 × 6 / 4 comes to exactly 201.
    EXPECT_EQ(r.Width(), 201);  // 134 * 6 / 4
    EXPECT_EQ(r.Height(), 151);  // 93 * 13 / 8, rounded
    // A negative width and height give an empty rectangle rather than an inverted one.
    EXPECT_TRUE(DialogUnitsToPixels(10, 10, -5, -5).IsRectEmpty());
}

TEST_F(DialogTest, MessageBoxAnsweredAheadReturnsAtOnceAndRecordsItsText) {
    // The answer is queued before the box opens, so AfxMessageBox returns without any modal
    // callback.
    TestDriver::AnswerMessageBox(IDYES);
    EXPECT_EQ(AfxMessageBox(L"Delete page?", MB_YESNO), IDYES);
    ASSERT_EQ(TestDriver::MessageBoxTexts().size(), 1u);
    EXPECT_EQ(TestDriver::MessageBoxTexts()[0], CString(L"Delete page?"));
}

TEST_F(DialogTest, MessageBoxButtonsSpeakTheApplicationsLanguage) {
    TestDriver::RecordDrawnTexts();
    struct Case {
        int lang;
        const wchar_t* yes;
        const wchar_t* no;
    } cases[] = {{0, L"是", L"否"}, {1, L"Yes", L"No"}, {2, L"是", L"否"}};
    for (const Case& c : cases) {
        SetMessageBoxLanguage(c.lang);
        bool sawYes = false;
        TestDriver::WhenModal([&](CWnd*) {
            sawYes = TestDriver::FindByText(c.yes) != nullptr;
            if (c.lang == 0) TestDriver::SaveScreen("dialog_messagebox_trad");
            EXPECT_TRUE(TestDriver::TapText(c.no));
        });
        // Tapping the No label must give IDNO. Streaming c.lang names the failing case.
        EXPECT_EQ(MessageBox(nullptr, L"Symbol is empty!", L"KVPDA", MB_YESNO), IDNO) << c.lang;
        EXPECT_TRUE(sawYes) << c.lang;
    }
    SetMessageBoxLanguage(1);
    // With MB_OK, Enter takes the only button, giving IDOK.
    TestDriver::WhenModal([](CWnd*) { TestDriver::Key(VK_RETURN); });
    EXPECT_EQ(AfxMessageBox(L"Can not open file"), IDOK);
    // Escape on a Yes/No box answers IDNO.
    TestDriver::WhenModal([](CWnd*) { TestDriver::Key(VK_ESCAPE); });
    EXPECT_EQ(AfxMessageBox(L"Really?", MB_YESNO), IDNO);
}

TEST_F(DialogTest, MessageBoxOpenedInsideATimerLetsTheTimerRunNested) {
    TestDriver::RecordDrawnTexts();
    struct Ticker : Owner {
        int boxes = 0;
        void OnTimer(UINT_PTR id) override {
            Owner::OnTimer(id);
            // The program's tick refuses to nest; this one shows how deep it is.
            if (CWinApp::GetModalDepth() == 0 && boxes == 0) {
                ++boxes;
                AfxMessageBox(L"Lost connection");
            }
        }
    } t;
    ASSERT_TRUE(t.CreateEx(0, nullptr, nullptr, WS_POPUP | WS_VISIBLE, 0, 0, 240, 320, nullptr, 0));
    t.SetTimer(1, 80);
    TestDriver::WhenModal([](CWnd*) {
        TestDriver::Advance(400);
        TestDriver::TapText(L"OK");
    });
    TestDriver::Advance(80);
    EXPECT_EQ(t.boxes, 1);
    EXPECT_EQ(t.nestedTicks, 5);
}

TEST_F(DialogTest, IntegerExchangeRefusesTextWithTheValidationMessage) {
    struct IntDlg : CDialog {
        IntDlg() : CDialog(kTmpl) {}
        int value = 5;
        void DoDataExchange(CDataExchange* dx) override { DDX_Text(dx, 1022, value); }
    } dlg;
    TestDriver::WhenModal([&](CWnd*) {
        // On init, DDX_Text writes the integer 5 into the static as the text "5".
        EXPECT_EQ(CString(L"5"), [&] { CString s; dlg.GetDlgItemText(1022, s); return s; }());
        dlg.SetDlgItemText(1022, L"12x");
        // UpdateData(TRUE) shows the validation message for "12x". Answering it ahead keeps the
        // call from waiting.
        TestDriver::AnswerMessageBox(IDOK);
        EXPECT_FALSE(dlg.UpdateData(TRUE));
        // Surrounding spaces are accepted, so the text parses as -42.
        dlg.SetDlgItemText(1022, L" -42 ");
        EXPECT_TRUE(dlg.UpdateData(TRUE));
        dlg.EndDialog(IDOK);
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(dlg.value, -42);
    // Exactly one box text is recorded: only the rejected "12x" raised a message.
    ASSERT_EQ(TestDriver::MessageBoxTexts().size(), 1u);
    EXPECT_EQ(TestDriver::MessageBoxTexts()[0], CString(L"Please enter an integer."));
}

}  // namespace
