/*
 * Registers the shell's dialog templates: two About layouts under separate ids, the Setting form,
 * the Disclaimer and story-viewer text boxes, and a Ticker Setting form whose six rows are built
 * in a loop. Each template is a complete value handed to RegisterDialogTemplate, with positions in
 * dialog units of the 8-point "System" font it names. Control ids come from the header. The style
 * constants combine window and button styles with edit and combo box bits.
 */
#include "res/ShellDialogs.h"

#include "platform/ui/Button.h"
#include "platform/ui/DialogTemplate.h"
#include "platform/ui/Static.h"

namespace {

// Edit and combo box styles (the values the controls read).
constexpr DWORD kEsMultiline = 0x0004;
constexpr DWORD kEsAutoVScroll = 0x0040;
constexpr DWORD kEsAutoHScroll = 0x0080;
// Only the Setting password edit uses this style, so typed characters are masked there alone.
constexpr DWORD kEsPassword = 0x0020;
constexpr DWORD kEsReadOnly = 0x0800;
constexpr DWORD kCbsDropDown = 0x0002;

// Without WS_SYSMENU these captions have no system menu or close box, so each dialog is left
// through its own OK or Cancel button.
constexpr DWORD kDialog = DS_MODALFRAME | WS_POPUP | WS_CAPTION;
// ES_AUTOHSCROLL lets a single-line edit take text longer than its box by scrolling it, instead of
// stopping at the right edge.
constexpr DWORD kEdit = WS_BORDER | WS_TABSTOP | kEsAutoHScroll;
// BS_AUTOCHECKBOX toggles its own check state on each click, so no handler is needed just to flip
// it.
constexpr DWORD kCheck = BS_AUTOCHECKBOX | WS_TABSTOP;

}  // namespace

void RegisterShellDialogs() {
    // About: the portrait and the landscape layout. Both carry the product
    // and year lines under one id, so the relayout moves them too; the labels
    // have room for their Chinese texts, and OK closes the box with a tap.
    RegisterDialogTemplate({IDD_ABOUTBOX, L"About KVPDA", 0, 0, 134, 93, kDialog | DS_CENTER, L"System", 8, {
        {L"STATIC", IDC_ABOUT_ICON, L"#128", 12, 12, 20, 20, SS_ICON},
        {L"STATIC", IDC_ABOUT_PRODUCT, L"KVPDA 3.1", 57, 7, 70, 8, SS_LEFT},
        {L"STATIC", IDC_ABOUT_YEAR, L"(C) 2009", 55, 23, 66, 8, SS_LEFT},
        {L"STATIC", IDC_ABOUT_DATE_LABEL, L"Date:", 16, 41, 27, 10, SS_LEFT},
        {L"STATIC", IDC_ABOUT_DATE, L"", 44, 42, 51, 10, SS_LEFT},
        {L"STATIC", IDC_ABOUT_ID_LABEL, L"ID:", 16, 56, 27, 10, SS_LEFT},
        {L"STATIC", IDC_ABOUT_ACCOUNT, L"", 44, 56, 51, 10, SS_LEFT},
        {L"BUTTON", IDOK, L"OK", 46, 72, 42, 13, BS_DEFPUSHBUTTON | WS_TABSTOP},
    }});
    // The wide layout keeps every control id and text of the portrait one and changes only
    // positions and sizes, so code that fills IDC_ABOUT_DATE and IDC_ABOUT_ACCOUNT works with
    // either template.
    RegisterDialogTemplate({IDD_ABOUTBOX_WIDE, L"About KVPDA", 0, 0, 210, 129, kDialog | DS_CENTER, L"System", 8, {
        {L"STATIC", IDC_ABOUT_ICON, L"#128", 12, 12, 20, 20, SS_ICON},
        {L"STATIC", IDC_ABOUT_PRODUCT, L"KVPDA 3.1", 48, 12, 66, 8, SS_LEFT},
        {L"STATIC", IDC_ABOUT_YEAR, L"(C) 2009", 48, 24, 66, 8, SS_LEFT},
        {L"STATIC", IDC_ABOUT_DATE_LABEL, L"Date:", 21, 50, 36, 12, SS_LEFT},
        {L"STATIC", IDC_ABOUT_DATE, L"", 59, 52, 68, 12, SS_LEFT},
        {L"STATIC", IDC_ABOUT_ID_LABEL, L"ID:", 21, 69, 36, 12, SS_LEFT},
        {L"STATIC", IDC_ABOUT_ACCOUNT, L"", 59, 69, 68, 12, SS_LEFT},
        {L"BUTTON", IDOK, L"OK", 84, 92, 42, 13, BS_DEFPUSHBUTTON | WS_TABSTOP},
    }});

    // Setting: 150 x 124 dialog units (225 x 202 pixels at 96 dots per inch).
    RegisterDialogTemplate({IDD_SETTING, L"Setting", 0, 0, 150, 124, kDialog | DS_CENTER, L"System", 8, {
        {L"STATIC", IDC_SET_PASSWORD_LABEL, L"Password:", 4, 5, 46, 9, SS_LEFT},
        {L"EDIT", IDC_SET_PASSWORD, L"", 52, 3, 94, 11, kEdit | kEsPassword},
        {L"STATIC", IDC_SET_SERVER1_LABEL, L"Server1:", 4, 18, 46, 9, SS_LEFT},
        {L"EDIT", IDC_SET_SERVER1, L"", 52, 16, 94, 11, kEdit},
        {L"STATIC", IDC_SET_SERVER2_LABEL, L"Server2:", 4, 31, 46, 9, SS_LEFT},
        {L"EDIT", IDC_SET_SERVER2, L"", 52, 29, 94, 11, kEdit},
        {L"STATIC", IDC_SET_SERVER3_LABEL, L"Server3:", 4, 44, 46, 9, SS_LEFT},
        {L"EDIT", IDC_SET_SERVER3, L"", 52, 42, 94, 11, kEdit},
        {L"STATIC", IDC_SET_PROXY_LABEL, L"Proxy:", 4, 57, 46, 9, SS_LEFT},
        {L"EDIT", IDC_SET_PROXY, L"", 52, 55, 80, 11, kEdit},
        {L"BUTTON", IDC_SET_USE_PROXY, L"", 136, 56, 10, 10, kCheck},
        {L"BUTTON", IDC_SET_NEWS_ALERT, L"News Alert", 4, 69, 70, 10, kCheck},
        {L"BUTTON", IDC_SET_BROKEN_ALERT, L"Disconnect Alert", 76, 69, 72, 10, kCheck},
        {L"STATIC", IDC_SET_BUFFER_LABEL, L"Buffer Size", 4, 83, 46, 9, SS_LEFT},
        {L"EDIT", IDC_SET_BUFFER, L"", 52, 81, 40, 11, kEdit},
        {L"STATIC", IDC_SET_GRID_LABEL, L"Grid Size", 4, 96, 46, 9, SS_LEFT},
        {L"COMBOBOX", IDC_SET_GRID, L"", 52, 94, 60, 50, kCbsDropDown | WS_VSCROLL | WS_TABSTOP},
        {L"BUTTON", IDOK, L"OK", 28, 109, 42, 13, BS_DEFPUSHBUTTON | WS_TABSTOP},
        {L"BUTTON", IDCANCEL, L"Cancel", 80, 109, 42, 13, BS_PUSHBUTTON | WS_TABSTOP},
    }});

    // Disclaimer: the text fills the dialog above OK.
    RegisterDialogTemplate({IDD_DISCLAIMER, L"Disclaimer", 0, 0, 150, 124, kDialog | DS_CENTER, L"System", 8, {
        {L"EDIT", IDC_DISCLAIMER_TEXT, L"", 3, 3, 144, 101,
         WS_BORDER | WS_VSCROLL | kEsMultiline | kEsAutoVScroll | kEsReadOnly},
        {L"BUTTON", IDOK, L"OK", 54, 108, 42, 13, BS_DEFPUSHBUTTON | WS_TABSTOP},
    }});

    // Ticker Setting: a header line, six rows, OK and Cancel.
    DialogTemplate ticker{IDD_TICKER_SETTING, L"Ticker Setting", 0, 0, 140, 118, kDialog | DS_CENTER, L"System", 8, {
        {L"STATIC", IDC_TICKER_SYMBOL_HEADER, L"Symbol", 78, 3, 30, 9, SS_CENTER},
        {L"STATIC", IDC_TICKER_NEWS_HEADER, L"News", 108, 3, 28, 9, SS_CENTER},
    }};
    // Six labels, one per row of the loop below; the loop count and this array size must stay
    // equal.
    static const wchar_t* const kRowLabels[6] = {L"1", L"2", L"3", L"4", L"5", L"6"};
    for (int k = 0; k < 6; ++k) {
        // Rows start at y = 15 and are 14 units apart: k = 5 gives y = 85, and that row's edit
        // ends at 96, above the buttons at 102.
        short y = static_cast<short>(15 + 14 * k);
        // The 9-unit label sits 2 units down, centred against the 11-unit edit of its row.
        ticker.items.push_back({L"STATIC", IDC_TICKER_ROW_LABEL_FIRST + k, kRowLabels[k], 4, static_cast<short>(y + 2),
                                8, 9, SS_LEFT});
        // Each row's edit starts disabled. Ids run in blocks of six: edits 1043 to 1048, Symbol
        // boxes 1049 to 1054, News boxes 1055 to 1060, so k from 0 to 5 never reaches the next
        // block.
        ticker.items.push_back({L"EDIT", IDC_TICKER_EDIT_FIRST + k, L"", 14, y, 60, 11, kEdit | WS_DISABLED});
        // A 10-unit box at x = 88 has its centre at 93, the centre of the Symbol header (78 to
        // 108); the News box at 117 centres at 122 under its header (108 to 136).
        ticker.items.push_back({L"BUTTON", IDC_TICKER_SYMBOL_FIRST + k, L"", 88, static_cast<short>(y + 1), 10, 10, kCheck});
        ticker.items.push_back({L"BUTTON", IDC_TICKER_NEWS_FIRST + k, L"", 117, static_cast<short>(y + 1), 10, 10, kCheck});
    }
    // OK and Cancel are appended after the rows, so tab order runs through all six rows before
    // reaching the buttons.
    ticker.items.push_back({L"BUTTON", IDOK, L"OK", 22, 102, 42, 13, BS_DEFPUSHBUTTON | WS_TABSTOP});
    ticker.items.push_back({L"BUTTON", IDCANCEL, L"Cancel", 76, 102, 42, 13, BS_PUSHBUTTON | WS_TABSTOP});
    // The template is registered only after every row has been pushed, since it goes to
    // RegisterDialogTemplate whole.
    RegisterDialogTemplate(ticker);

    // The story viewer: a headline's text, read only.
    RegisterDialogTemplate({IDD_STORY_VIEWER, L"News", 0, 0, 150, 124, kDialog | DS_CENTER, L"System", 8, {
        {L"EDIT", IDC_STORY_TEXT, L"", 3, 3, 144, 101,
         WS_BORDER | WS_VSCROLL | kEsMultiline | kEsAutoVScroll | kEsReadOnly},
        {L"BUTTON", IDOK, L"OK", 54, 108, 42, 13, BS_DEFPUSHBUTTON | WS_TABSTOP},
    }});
}
