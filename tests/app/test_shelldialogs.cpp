// The shell's dialogs opened the way the user opens them (the main menu),
// tapped and typed through: About, Setting, Ticker Setting, Disclaimer and
// the story viewer; what they save, their bad-input answers, and PNGs of each
// in three languages on a portrait and a landscape screen.
#include "AppFixture.h"

#include "app/AboutDlg.h"
#include "app/Ticker.h"
#include "app/TickerSettingDlg.h"
#include "platform/CodePage.h"
#include "platform/Registry.h"
#include "platform/ui/Button.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TestDriver.h"
#include "platform/ui/WindowDC.h"
#include "pages/NewsStory.h"
#include "res/NewsDialogs.h"
#include "res/ShellDialogs.h"

#include <functional>
#include <string>

namespace {

class DialogTest : public AppTest {
protected:
    // Writes the language under the app's profile key before Start, so the app comes up in that
    // language and the menu texts match. Going by the texts the tests expect, 1 is English, 0
    // traditional Chinese and 2 simplified Chinese. Returns Start's result.
    bool StartIn(int language) {
        SetProfileAppKey(L"KVPPC");
        WriteProfileInt(L"General", L"Language", language);
        return Start();
    }
    // Runs a main-menu command by tapping its text in the main menu, then
    // hands the dialog to fn. False when no dialog came up.
    bool ThroughMenu(const CString& item, std::function<void(CWnd* dlg)> fn) {
        bool shown = false;
        // Must come before the command is sent, because TapText can only find the menu item among
        // texts drawn while recording is on.
        TestDriver::RecordDrawnTexts();  // the menu item is found by its drawn text
        // The two handlers serve the next two modal windows in turn. The first is what the command
        // brings up, where the item's text is tapped; a failed tap is reported with that text.
        TestDriver::WhenModal([item](CWnd*) { EXPECT_TRUE(TestDriver::TapText(item)) << item.GetString(); });
        // The second modal is the dialog the item opens. shown records that it appeared before fn
        // drives it, and fn has to end the dialog itself.
        TestDriver::WhenModal([&](CWnd* dlg) {
            shown = true;
            fn(dlg);
        });
        // Sent rather than posted. Pump then runs the queued handlers while the menu and dialog
        // are modal, and the result is whether the second one ever ran.
        theApp.m_pMainWnd->SendMessage(WM_COMMAND, 32777, 0);
        TestDriver::Pump();
        return shown;
    }
    static CString Text(CWnd* dlg, int id) {
        CString s;
        dlg->GetDlgItemText(id, s);
        return s;
    }
    // Taps the control's window the way a stylus would, so the dialog's own handling of that
    // control runs instead of a message being sent to it.
    static void Tap(CWnd* dlg, int id) { TestDriver::TapWindow(dlg->GetDlgItem(id)); }
};

}  // namespace

// ---- About ----

TEST_F(DialogTest, about_shows_the_build_date_and_the_account_masked_but_for_its_last_three_digits) {
    ASSERT_TRUE(StartIn(1));
    // Leading zeros are not part of the masked number: "0012345678" shows the same "*****678" that
    // the table below expects for 12345678.
    theApp.m_settings.m_strPassword = L"0012345678";
    ASSERT_TRUE(ThroughMenu(L"About KVPDA...", [](CWnd* dlg) {
        EXPECT_EQ(Text(dlg, IDC_ABOUT_ACCOUNT), L"*****678");
        EXPECT_EQ(Text(dlg, IDC_ABOUT_DATE), L"090507");
        EXPECT_EQ(Text(dlg, IDC_ABOUT_PRODUCT), L"KVPDA 3.1");
        EXPECT_EQ(Text(dlg, IDC_ABOUT_DATE_LABEL), L"Date:");
        EXPECT_EQ(Text(dlg, IDC_ABOUT_ID_LABEL), L"ID:");
        // The full digits are never drawn anywhere on the screen, only their masked form.
        EXPECT_EQ(TestDriver::FindByText(L"12345678"), nullptr);
        dlg->SendMessage(WM_COMMAND, IDOK, 0);
    }));
    struct Case {
        int account;
        const wchar_t* shown;
    };
    // Every digit but the last three becomes a star: 12345678 has eight digits, so five stars then
    // 678. With three digits or fewer all are stars, so 123 gives "***" and 0 gives "*". A minus
    // sign is kept and not counted, so -98765 gives "-**765".
    const Case cases[] = {{12345678, L"*****678"}, {1234, L"*234"}, {123, L"***"}, {0, L"*"}, {-98765, L"-**765"}};
    for (const Case& c : cases) EXPECT_EQ(CAboutDlg::MaskAccount(c.account), c.shown) << c.account;
    // No password: the ID line stays empty.
    theApp.m_settings.m_strPassword.Empty();
    // With the password emptied, the account field is blank rather than a mask of zero, which
    // would be "*".
    ASSERT_TRUE(ThroughMenu(L"About KVPDA...", [](CWnd* dlg) {
        EXPECT_EQ(Text(dlg, IDC_ABOUT_ACCOUNT), L"");
        dlg->SendMessage(WM_COMMAND, IDOK, 0);
    }));
}

TEST_F(DialogTest, about_speaks_the_chosen_language_and_lays_out_for_landscape) {
    ASSERT_TRUE(StartIn(0));
    // Language 0 uses the traditional characters for the menu item and the labels.
    ASSERT_TRUE(ThroughMenu(L"關於 KVPDA...", [](CWnd* dlg) {
        EXPECT_EQ(Text(dlg, IDC_ABOUT_PRODUCT), L"KVPDA 版本 3.0");
        EXPECT_EQ(Text(dlg, IDC_ABOUT_ID_LABEL), L"帳戶:");
        dlg->SendMessage(WM_COMMAND, IDOK, 0);
    }));
    // SetLanguage switches the running app, so the next menu already shows the
    // simplified-character item text.
    theApp.SetLanguage(2);
    ASSERT_TRUE(ThroughMenu(L"关于 KVPDA...", [](CWnd* dlg) {
        EXPECT_EQ(Text(dlg, IDC_ABOUT_ID_LABEL), L"帐户:");
        dlg->SendMessage(WM_COMMAND, IDOK, 0);
    }));
    // Rotate toggles between portrait and landscape, and Pump lets the windows take the new size
    // before the dialog opens.
    Screen::Instance().Rotate();
    TestDriver::Pump();
    // Queued before OnAppAbout below, which opens the dialog directly instead of through the menu.
    TestDriver::WhenModal([](CWnd* dlg) {
        // The product line moves with the rest (one id in both layouts).
        RECT product, wideAt = DialogUnitsToPixels(48, 12, 66, 8);
        // The control's screen rectangle is turned into dialog-client pixels so it can be compared
        // with the landscape position given in dialog units.
        dlg->GetDlgItem(IDC_ABOUT_PRODUCT)->GetWindowRect(&product);
        dlg->ScreenToClient(&product);
        EXPECT_EQ(product.left, wideAt.left);
        EXPECT_EQ(product.top, wideAt.top);
        dlg->SendMessage(WM_COMMAND, IDOK, 0);
    });
    theApp.OnAppAbout();
    // The second Rotate returns the screen to portrait for whatever runs next.
    Screen::Instance().Rotate();
    TestDriver::Pump();
}

// The text of a label is narrower than its control, measured in the
// control's own font.
bool LabelFits(CWnd* dlg, int id) {
    CWnd* label = dlg->GetDlgItem(id);
    // A missing control counts as not fitting, so a wrong id fails the check.
    if (!label) return false;
    CString text;
    label->GetWindowText(text);
    RECT r;
    label->GetClientRect(&r);
    CClientDC dc(label);
    // Measured in the label's own font when it has one, otherwise in the DC's default font. The
    // old font is put back before the DC goes out of scope.
    CFont* old = label->GetFont() ? dc.SelectObject(label->GetFont()) : nullptr;
    int width = dc.GetTextExtent(text).cx;
    if (old) dc.SelectObject(old);
    // Equal widths still fit: the text must be no wider than the client area.
    return width <= r.right - r.left;
}

// Walks portrait and then landscape, each in all three languages, saving one screenshot per case
// under names such as "app_about_portrait_language1".
TEST_F(DialogTest, about_closes_with_a_tap_on_its_ok_and_shows_its_labels_whole_in_every_language_and_layout) {
    TestDriver::RecordDrawnTexts();
    struct Case {
        int language;
        const wchar_t* command;
        const wchar_t* ok;
    };
    const Case cases[] = {{1, L"About KVPDA...", L"OK"}, {0, L"關於 KVPDA...", L"確定"}, {2, L"关于 KVPDA...", L"确定"}};
    ASSERT_TRUE(StartIn(1));
    // An eight-digit password gives the ID line a masked value, so its width is checked too.
    theApp.m_settings.m_strPassword = L"12345678";
    for (bool landscape : {false, true}) {
        // Rotates only once, before the landscape round; the end of the test rotates back.
        if (landscape) {
            Screen::Instance().Rotate();
            TestDriver::Pump();
        }
        for (const Case& c : cases) {
            theApp.SetLanguage(c.language);
            std::string name = std::string("app_about_") + (landscape ? "landscape" : "portrait") + "_language" +
                               std::to_string(c.language);
            bool closed = false;
            ASSERT_TRUE(ThroughMenu(c.command, [&](CWnd* dlg) {
                TestDriver::SaveScreen(name.c_str());
                for (int id : {IDC_ABOUT_DATE_LABEL, IDC_ABOUT_ID_LABEL, IDC_ABOUT_DATE, IDC_ABOUT_PRODUCT})
                    EXPECT_TRUE(LabelFits(dlg, id)) << name << " control " << id;
                // A tap, no key: the OK the dialog shows.
                EXPECT_TRUE(TestDriver::TapText(c.ok)) << name;
                // The tap counts as closing if the window is gone or hidden.
                closed = dlg->GetSafeHwnd() == nullptr || !dlg->IsWindowVisible();
                // Otherwise OK is sent, so the dialog still ends and the next case starts from the
                // main window.
                if (!closed) dlg->SendMessage(WM_COMMAND, IDOK, 0);
            })) << name;
            EXPECT_TRUE(closed) << name;
            // Once the dialog is closed, its date text is no longer on screen.
            EXPECT_EQ(TestDriver::FindByText(L"090507"), nullptr) << name;
        }
    }
    Screen::Instance().Rotate();
    TestDriver::Pump();
}

// ---- Setting ----

TEST_F(DialogTest, setting_copies_in_and_back_caps_the_buffer_size_keeps_the_time_zone_and_does_not_reconnect) {
    ASSERT_TRUE(StartIn(1));
    // Values are seeded in the settings record before opening, to see them copied into the
    // controls.
    theApp.m_settings.m_strServer[0] = L"127.0.0.1:4200";
    theApp.m_settings.m_strTimeZone = L"+9";
    theApp.m_settings.m_strGridSize = L"SMALL";
    ASSERT_TRUE(ThroughMenu(L"Setting...", [](CWnd* dlg) {
        EXPECT_EQ(Text(dlg, IDC_SET_SERVER1), L"127.0.0.1:4200");
        // The starting buffer size, the same 500 the later tests expect after startup.
        EXPECT_EQ(Text(dlg, IDC_SET_BUFFER), L"500");
        // The grid size's list: SMALL, MEDIUM, BIG.
        EXPECT_EQ(dlg->SendDlgItemMessage(IDC_SET_GRID, CB_GETCOUNT), 3);
        wchar_t item[32] = {0};
        // CB_GETLBTEXT copies item 2, the third of the list, into the 32-character buffer.
        dlg->SendDlgItemMessage(IDC_SET_GRID, CB_GETLBTEXT, 2, reinterpret_cast<LPARAM>(item));
        EXPECT_STREQ(item, L"BIG");
        dlg->SetDlgItemText(IDC_SET_SERVER2, L"10.0.0.2:4201");
        dlg->SetDlgItemText(IDC_SET_PASSWORD, L"24681357");
        // 5000 is over the cap and comes back as 1000, both in the record and in the registry.
        dlg->SetDlgItemText(IDC_SET_BUFFER, L"5000");
        dlg->SetDlgItemText(IDC_SET_GRID, L"MEDIUM");
        // The news alert check starts off; one tap turns it on, which is stored as 1.
        Tap(dlg, IDC_SET_NEWS_ALERT);
        Tap(dlg, IDOK);
    }));
    EXPECT_EQ(theApp.m_settings.m_strServer[1], L"10.0.0.2:4201");
    EXPECT_EQ(theApp.m_settings.m_strPassword, L"24681357");
    EXPECT_EQ(theApp.m_settings.m_nBufferSize, 1000);
    EXPECT_EQ(theApp.m_settings.m_nNewsAlert, 1);
    EXPECT_EQ(theApp.m_settings.m_strGridSize, L"MEDIUM");
    // No control holds the time zone, so OK leaves the seeded "+9" as it was.
    EXPECT_EQ(theApp.m_settings.m_strTimeZone, L"+9");
    // OK both updates the record and writes the General section of the registry.
    EXPECT_EQ(GetProfileInt(L"General", L"BufferSize", 0), 1000u);
    EXPECT_EQ(GetProfileString(L"General", L"Server2"), L"10.0.0.2:4201");
    EXPECT_EQ(GetProfileString(L"General", L"GridSize"), L"MEDIUM");
    // The new password serves the next logon; none was started by the dialog.
    EXPECT_EQ(theApp.m_pLogon, nullptr);
    EXPECT_EQ(theApp.m_bConnected, 0);

    // Cancel changes nothing, in the record or the registry.
    ASSERT_TRUE(ThroughMenu(L"Setting...", [](CWnd* dlg) {
        dlg->SetDlgItemText(IDC_SET_SERVER2, L"changed");
        Tap(dlg, IDCANCEL);
    }));
    EXPECT_EQ(theApp.m_settings.m_strServer[1], L"10.0.0.2:4201");
    EXPECT_EQ(GetProfileString(L"General", L"Server2"), L"10.0.0.2:4201");
}

TEST_F(DialogTest, setting_refuses_letters_and_keeps_the_dialog_open) {
    ASSERT_TRUE(StartIn(1));
    // "12ab" mixes digits and letters and "lots" has no digits; both must be refused in the same
    // way.
    for (const wchar_t* typed : {L"12ab", L"lots"}) {
        std::size_t before = TestDriver::MessageBoxTexts().size();
        bool stillOpen = false;
        // Queues the answer to the expected message box so it closes without a user.
        TestDriver::AnswerMessageBox(IDOK);
        ASSERT_TRUE(ThroughMenu(L"Setting...", [&](CWnd* dlg) {
            // A valid change in another field shows that a refused buffer size stores none of the
            // dialog's values.
            dlg->SetDlgItemText(IDC_SET_SERVER3, L"typed");
            dlg->SetDlgItemText(IDC_SET_BUFFER, typed);
            Tap(dlg, IDOK);
            // Checked right after the OK tap: the refused dialog is still up, and Cancel then
            // closes it.
            stillOpen = dlg->GetSafeHwnd() && dlg->IsWindowVisible();
            Tap(dlg, IDCANCEL);
        }));
        EXPECT_TRUE(stillOpen) << typed;
        // Exactly one message appears per refused OK.
        ASSERT_EQ(TestDriver::MessageBoxTexts().size(), before + 1) << typed;
        EXPECT_EQ(TestDriver::MessageBoxTexts().back(), L"Please enter an integer.");
        EXPECT_EQ(theApp.m_settings.m_nBufferSize, 500);
        EXPECT_NE(theApp.m_settings.m_strServer[2], L"typed");
    }
}

// No lower bound: a buffer size of none or less is stored as typed (the
// connection still makes a working ring of it).
TEST_F(DialogTest, setting_stores_a_buffer_size_below_one_as_typed) {
    ASSERT_TRUE(StartIn(1));
    // 0 and -5 are accepted, and so is 1 as the smallest positive size. None brings a message box,
    // and each lands in the record and the registry as typed.
    for (int size : {0, -5, 1}) {
        std::size_t before = TestDriver::MessageBoxTexts().size();
        ASSERT_TRUE(ThroughMenu(L"Setting...", [&](CWnd* dlg) {
            dlg->SetDlgItemText(IDC_SET_BUFFER, CString(std::to_wstring(size).c_str()));
            Tap(dlg, IDOK);
        }));
        EXPECT_EQ(TestDriver::MessageBoxTexts().size(), before) << size;
        EXPECT_EQ(theApp.m_settings.m_nBufferSize, size);
        // The default of 500 passed to GetProfileInt would show if nothing had been written.
        EXPECT_EQ(static_cast<int>(GetProfileInt(L"General", L"BufferSize", 500)), size);
    }
}

TEST_F(DialogTest, setting_refuses_letters_in_the_users_chinese) {
    struct Case {
        int language;
        const wchar_t* command;
        const wchar_t* message;
    };
    // Each Chinese language has its own wording of the integer message.
    const Case cases[] = {{0, L"設定...", L"請輸入整數。"}, {2, L"设定...", L"请输入整数。"}};
    ASSERT_TRUE(StartIn(0));
    for (const Case& c : cases) {
        // The language is switched in the running app rather than by restarting, so the second
        // case's menu text is in simplified characters.
        theApp.SetLanguage(c.language);
        std::size_t before = TestDriver::MessageBoxTexts().size();
        TestDriver::AnswerMessageBox(IDOK);
        ASSERT_TRUE(ThroughMenu(c.command, [&](CWnd* dlg) {
            dlg->SetDlgItemText(IDC_SET_BUFFER, L"12ab");
            Tap(dlg, IDOK);
            EXPECT_TRUE(dlg->GetSafeHwnd() && dlg->IsWindowVisible()) << c.language;
            Tap(dlg, IDCANCEL);
        })) << c.language;
        ASSERT_EQ(TestDriver::MessageBoxTexts().size(), before + 1) << c.language;
        EXPECT_EQ(TestDriver::MessageBoxTexts().back(), c.message);
        EXPECT_EQ(theApp.m_settings.m_nBufferSize, 500);
    }
}

TEST_F(DialogTest, setting_is_relabelled_in_chinese) {
    ASSERT_TRUE(StartIn(0));
    ASSERT_TRUE(ThroughMenu(L"設定...", [](CWnd* dlg) {
        EXPECT_EQ(Text(dlg, IDC_SET_SERVER1_LABEL), L"服務器1:");
        EXPECT_EQ(Text(dlg, IDC_SET_BROKEN_ALERT), L"斷線提醒:");
        EXPECT_EQ(Text(dlg, IDOK), L"確定");
        Tap(dlg, IDCANCEL);
    }));
}

// ---- Ticker Setting ----

TEST_F(DialogTest, ticker_setting_offline_shows_the_file_and_ok_rewrites_it_with_the_rows) {
    ASSERT_TRUE(StartIn(1));
    // The file has five entries after [Record]. The first two, HSI and HSINF1, are not rows, so
    // row +0 is 00005, row +1 is NEWS, row +2 is 00700, and the rows from +3 on are empty.
    WriteData("ticker.conf", "[Record]\nHSI=133,140,148\nHSINF1=133,118,147,155\n00005=133,140\nNEWS\n00700=133\n");
    // No ticker is running, so the dialog reads the file itself.
    ASSERT_EQ(theApp.m_pTicker, nullptr);
    ASSERT_TRUE(ThroughMenu(L"Ticker Setting...", [](CWnd* dlg) {
        // Offline the rows still show the file's entries 2 to 7.
        EXPECT_EQ(Text(dlg, IDC_TICKER_EDIT_FIRST), L"00005");
        EXPECT_EQ(dlg->IsDlgButtonChecked(IDC_TICKER_SYMBOL_FIRST), BST_CHECKED);
        EXPECT_TRUE(dlg->GetDlgItem(IDC_TICKER_EDIT_FIRST)->IsWindowEnabled());
        EXPECT_EQ(dlg->IsDlgButtonChecked(IDC_TICKER_NEWS_FIRST + 1), BST_CHECKED);
        EXPECT_EQ(Text(dlg, IDC_TICKER_EDIT_FIRST + 2), L"00700");
        // An empty row has neither box checked, so its edit is disabled.
        EXPECT_FALSE(dlg->GetDlgItem(IDC_TICKER_EDIT_FIRST + 3)->IsWindowEnabled());
        // Row 4: a symbol typed in lower case; row 5: checked but empty.
        Tap(dlg, IDC_TICKER_SYMBOL_FIRST + 3);
        EXPECT_TRUE(dlg->GetDlgItem(IDC_TICKER_EDIT_FIRST + 3)->IsWindowEnabled());
        dlg->SetDlgItemText(IDC_TICKER_EDIT_FIRST + 3, L"hsiz6");
        Tap(dlg, IDC_TICKER_SYMBOL_FIRST + 4);
        // Row 3 turns from a symbol into a news slot: the two exclude each other.
        Tap(dlg, IDC_TICKER_NEWS_FIRST + 2);
        EXPECT_EQ(dlg->IsDlgButtonChecked(IDC_TICKER_SYMBOL_FIRST + 2), BST_UNCHECKED);
        EXPECT_FALSE(dlg->GetDlgItem(IDC_TICKER_EDIT_FIRST + 2)->IsWindowEnabled());
        Tap(dlg, IDOK);
    }));
    // HSI and HSINF1 are kept untouched, and row +0 keeps its "133,140". Row +1 stays NEWS, row +2
    // becomes NEWS, and row +3 is upper-cased and given "=133,140" as a new symbol. The checked
    // but empty row +4 writes no line.
    EXPECT_EQ(ReadData("ticker.conf"),
              "[Record]\nHSI=133,140,148\nHSINF1=133,118,147,155\n00005=133,140\nNEWS\nNEWS\nHSIZ6=133,140\n");
}

TEST_F(DialogTest, ticker_setting_cancel_and_a_bad_symbol_leave_the_file_alone) {
    ASSERT_TRUE(StartIn(1));
    // The file left by startup is the reference for every case below.
    std::string original = ReadData("ticker.conf");
    ASSERT_FALSE(original.empty());
    ASSERT_TRUE(ThroughMenu(L"Ticker Setting...", [](CWnd* dlg) {
        Tap(dlg, IDC_TICKER_SYMBOL_FIRST + 4);
        dlg->SetDlgItemText(IDC_TICKER_EDIT_FIRST + 4, L"00005");
        Tap(dlg, IDCANCEL);
    }));
    EXPECT_EQ(ReadData("ticker.conf"), original);
    // Each bad symbol holds a character the file's own format uses (=, [, ], comma) or a control
    // character, or is NEWS in either case. Each must be refused and the file left as it was.
    for (const wchar_t* bad : {L"A=B", L"[X", L"X]", L"A,B", L"news", L"NEWS", L"A\tB", L"A\x7f"}) {
        bool stillOpen = false;
        TestDriver::AnswerMessageBox(IDOK);
        ASSERT_TRUE(ThroughMenu(L"Ticker Setting...", [&](CWnd* dlg) {
            Tap(dlg, IDC_TICKER_SYMBOL_FIRST + 4);
            dlg->SetDlgItemText(IDC_TICKER_EDIT_FIRST + 4, bad);
            Tap(dlg, IDOK);
            // The dialog still has its window after the refused OK.
            stillOpen = dlg->GetSafeHwnd() != nullptr;
            Tap(dlg, IDCANCEL);
        }));
        EXPECT_TRUE(stillOpen) << bad;
        EXPECT_EQ(ReadData("ticker.conf"), original) << bad;
    }
    // Only the last message is checked, for the "is not valid" wording.
    EXPECT_NE(TestDriver::MessageBoxTexts().back().Find(L"is not valid"), -1);
}

// Whatever else is typed goes into the file upper-cased, as typed: no
// trimming and no length limit.
TEST_F(DialogTest, ticker_setting_writes_any_other_text_upper_cased_as_typed) {
    ASSERT_TRUE(StartIn(1));
    struct Case {
        const wchar_t* typed;
        const char* line;
    } cases[] = {
        {L" hsi ", " HSI =133,140\n"},
        {L"abcdefghijklmnop", "ABCDEFGHIJKLMNOP=133,140\n"},
        {L"   ", "   =133,140\n"},
        {L"newsx", "NEWSX=133,140\n"},
        {L"\u6052\u6307", "\xe6\x81\x92\xe6\x8c\x87=133,140\n"},  // UTF-8 in the file
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(ThroughMenu(L"Ticker Setting...", [&](CWnd* dlg) {
            // Unchecks every news box so no NEWS line is written, then makes sure row +0 is a
            // symbol row for the typed text.
            for (int k = 0; k < CTickerSettingDlg::kRows; ++k)
                if (dlg->IsDlgButtonChecked(IDC_TICKER_NEWS_FIRST + k) == BST_CHECKED) Tap(dlg, IDC_TICKER_NEWS_FIRST + k);
            if (dlg->IsDlgButtonChecked(IDC_TICKER_SYMBOL_FIRST) != BST_CHECKED) Tap(dlg, IDC_TICKER_SYMBOL_FIRST);
            dlg->SetDlgItemText(IDC_TICKER_EDIT_FIRST, c.typed);
            Tap(dlg, IDOK);
        }));
        // The whole file is compared: the two leading entries, then the one typed line with
        // "=133,140". Spaces stay, all sixteen letters stay, and "newsx" is not taken for NEWS.
        EXPECT_EQ(ReadData("ticker.conf"), std::string("[Record]\nHSI=133,140,148\nHSINF1=133,118,147,155\n") + c.line)
            << CString(c.typed).GetString();
    }
}

TEST_F(DialogTest, ticker_setting_ok_keeps_a_file_the_band_could_not_read_beside_as_bak) {
    ASSERT_TRUE(StartIn(1));
    // Grows the file with NEWS lines until it is larger than CTicker::kMaxFileBytes.
    std::string big = "[Record]\nHSI=133,140,148\n";
    while (big.size() <= CTicker::kMaxFileBytes) big += "NEWS\n";
    WriteData("ticker.conf", big);
    ASSERT_TRUE(ThroughMenu(L"Ticker Setting...", [](CWnd* dlg) { Tap(dlg, IDOK); }));
    // The oversized file is kept unchanged beside the new one as ticker.conf.bak.
    EXPECT_TRUE(ReadData("ticker.conf.bak") == big);
    const std::string now = ReadData("ticker.conf");
    EXPECT_LT(now.size(), 1024u);
    // rfind with position 0 only matches at the start, so this checks that the new file begins
    // with the section header.
    EXPECT_EQ(now.rfind("[Record]\n", 0), 0u) << now;
}

TEST_F(DialogTest, ticker_setting_ok_reloads_the_running_ticker) {
    ASSERT_TRUE(StartIn(1));
    // A running ticker, loaded from the file, held by the app as the dialog would find it.
    theApp.m_pTicker = new CTicker;
    theApp.m_pTicker->Load();
    // Item 2 is row +0, which the startup file has as a news slot.
    ASSERT_TRUE(theApp.m_pTicker->GetItem(2).IsNews());
    ASSERT_TRUE(ThroughMenu(L"Ticker Setting...", [](CWnd* dlg) {
        EXPECT_EQ(dlg->IsDlgButtonChecked(IDC_TICKER_NEWS_FIRST), BST_CHECKED);
        Tap(dlg, IDC_TICKER_SYMBOL_FIRST);
        dlg->SetDlgItemText(IDC_TICKER_EDIT_FIRST, L"00005");
        Tap(dlg, IDOK);
    }));
    // OK reloads the running ticker: item 2 now holds the typed symbol, and the news slot count
    // drops to what remains.
    EXPECT_EQ(theApp.m_pTicker->GetItem(2).m_symbol, L"00005");
    EXPECT_EQ(theApp.m_pTicker->GetNewsSlotCount(), 2);
    // The test made the ticker, so it also destroys it.
    theApp.DestroyTicker();
}

TEST_F(DialogTest, ticker_setting_is_relabelled_in_chinese) {
    ASSERT_TRUE(StartIn(2));
    ASSERT_TRUE(ThroughMenu(L"走马灯设定...", [](CWnd* dlg) {
        EXPECT_EQ(Text(dlg, IDC_TICKER_SYMBOL_HEADER), L"代码");
        EXPECT_EQ(Text(dlg, IDC_TICKER_NEWS_HEADER), L"新闻");
        EXPECT_EQ(Text(dlg, IDCANCEL), L"取消");
        Tap(dlg, IDCANCEL);
    }));
}

// ---- Disclaimer ----

TEST_F(DialogTest, the_disclaimer_prefers_the_hong_kong_file_and_shows_its_lines) {
    ASSERT_TRUE(StartIn(1));
    // Neither file: nothing opens.
    theApp.OnDisclaimer();
    // At most one top-level window, the main one, means no dialog came up.
    EXPECT_TRUE(TestDriver::TopLevelWindows().size() <= 1);
    WriteData("Disclaimer.txt", "General terms\n");
    // With both files present, the HK one is shown. Its lines end in \n, in \r\n and in nothing,
    // and all of them come out as \r\n in the edit box.
    WriteData("HKDisclaimer.txt", "Line one\nLine two\r\nLine three");
    ASSERT_TRUE(ThroughMenu(L"DISCLAIMER", [](CWnd* dlg) {
        EXPECT_EQ(Text(dlg, IDC_DISCLAIMER_TEXT), L"Line one\r\nLine two\r\nLine three");
        Tap(dlg, IDOK);
    }));
}

TEST_F(DialogTest, the_disclaimer_never_cuts_a_chinese_character_between_reads) {
    ASSERT_TRUE(StartIn(0));
    // 127 ASCII bytes then Big5 characters: one of them straddles byte 255.
    std::wstring chinese(100, L'\u514d');  // 免
    // Each character takes two bytes in Big5, so characters begin at bytes 127, 129 and so on.
    // Counting from 0, the 65th begins at byte 255 and ends at byte 256.
    std::string bytes = std::string(127, 'a') + WideToMultiByte(CP_BIG5, chinese.data(), chinese.size());
    WriteData("Disclaimer.txt", bytes);
    ASSERT_TRUE(ThroughMenu(L"免責聲明", [&](CWnd* dlg) {
        // The whole text must come back unchanged, with no character lost or garbled at that
        // boundary.
        EXPECT_EQ(Text(dlg, IDC_DISCLAIMER_TEXT), CString(std::wstring(127, L'a') + chinese));
        EXPECT_EQ(Text(dlg, IDOK), L"確定");
        Tap(dlg, IDOK);
    }));
}

// ---- the story viewer ----

TEST_F(DialogTest, a_story_is_shown_in_the_users_chinese_with_its_lines) {
    ASSERT_TRUE(StartIn(2));
    // A traditional-character story is encoded as Big5 bytes, the form in which the viewer is
    // handed it.
    std::wstring big5Story = L"恆指高開\n銀行股造好";
    std::string bytes = WideToMultiByte(CP_BIG5, big5Story.data(), big5Story.size());
    TestDriver::WhenModal([](CWnd* dlg) {
        // Language 2 shows the story in simplified characters, with its \n turned into \r\n.
        EXPECT_EQ(Text(dlg, IDC_NEWS_BODY_TEXT), L"恒指高开\r\n银行股造好");
        TestDriver::SaveScreen("app_dialog_story_lang2");
        dlg->SendMessage(WM_COMMAND, IDOK, 0);
    });
    // The dialog opens from the message queue, after the reply's handler.
    theApp.OnNewsStory('C', bytes);
    TestDriver::Pump();
    // After OK the viewer reports no story open.
    EXPECT_FALSE(NewsStory::IsOpen());
}

// ---- every dialog on both screens in three languages ----

TEST_F(DialogTest, every_dialog_is_drawn_in_three_languages_on_both_screens) {
    ASSERT_TRUE(StartIn(1));
    theApp.m_settings.m_strPassword = L"12345678";
    // A disclaimer file gives the disclaimer command something to open.
    WriteData("HKDisclaimer.txt", "The information is provided for reference only.\nIt is not an offer to buy or sell.\n");
    for (int turn = 0; turn < 2; ++turn) {
        const char* screen = turn == 0 ? "portrait" : "landscape";
        for (int language : {1, 0, 2}) {
            theApp.SetLanguage(language);
            struct Item {
                UINT command;
                const char* name;
            };
            // Command ids are sent straight to the main window, skipping the menu.
            const Item items[] = {{57664, "about"}, {30004, "setting"}, {30002, "ticker_setting"}, {30005, "disclaimer"}};
            for (const Item& it : items) {
                std::string png = std::string("app_dialog_") + it.name + "_lang" + std::to_string(language) + "_" + screen;
                bool shown = false;
                // Each dialog must lie wholly inside the current screen; it is then saved as a PNG
                // and cancelled.
                TestDriver::WhenModal([&](CWnd* dlg) {
                    shown = true;
                    // The whole dialog is on the screen.
                    RECT r;
                    dlg->GetWindowRect(&r);
                    EXPECT_GE(r.left, 0) << png;
                    EXPECT_GE(r.top, 0) << png;
                    EXPECT_LE(r.right, Screen::Instance().Width()) << png;
                    EXPECT_LE(r.bottom, Screen::Instance().Height()) << png;
                    TestDriver::SaveScreen(png.c_str());
                    dlg->SendMessage(WM_COMMAND, IDCANCEL, 0);
                });
                theApp.m_pMainWnd->SendMessage(WM_COMMAND, it.command, 0);
                TestDriver::Pump();
                // Each of the four commands must bring up its modal dialog.
                EXPECT_TRUE(shown) << png;
            }
        }
        // Rotates after each turn: the first rotation takes the screen to landscape, the second
        // back to portrait.
        Screen::Instance().Rotate();
        TestDriver::Pump();
    }
}
