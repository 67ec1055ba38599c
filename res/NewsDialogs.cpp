#include "res/NewsDialogs.h"

#include "platform/ui/Button.h"
#include "platform/ui/DialogTemplate.h"

namespace {

constexpr DWORD kEsMultiline = 0x0004;
constexpr DWORD kEsAutoVScroll = 0x0040;
constexpr DWORD kEsAutoHScroll = 0x0080;
constexpr DWORD kEsReadOnly = 0x0800;

constexpr DWORD kDialog = DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU;
constexpr DWORD kText =
    WS_BORDER | WS_VSCROLL | WS_HSCROLL | WS_TABSTOP | kEsMultiline | kEsReadOnly | kEsAutoVScroll | kEsAutoHScroll;

}  // namespace

void RegisterNewsDialogs() {
    // 153 x 149 dialog units: nearly the width of a 240 x 320 screen, so a
    // line folded at 32 columns fits the text box beside its scroll bar.
    RegisterDialogTemplate({IDD_NEWS_BODY, L"", 0, 0, 153, 149, kDialog | DS_CENTER, L"System", 8, {
        {L"EDIT", IDC_NEWS_BODY_TEXT, L"", 4, 7, 145, 119, kText},
        {L"BUTTON", IDOK, L"OK", 4, 128, 72, 14, BS_PUSHBUTTON | WS_TABSTOP},
        {L"BUTTON", IDC_NEWS_BODY_MODE, L"Mode", 77, 128, 72, 14, BS_PUSHBUTTON | WS_TABSTOP},
    }});
    // The same on a 320 x 240 screen: wider and short enough for the caption.
    RegisterDialogTemplate({IDD_NEWS_BODY_WIDE, L"", 0, 0, 200, 112, kDialog | DS_CENTER, L"System", 8, {
        {L"EDIT", IDC_NEWS_BODY_TEXT, L"", 5, 5, 190, 86, kText},
        {L"BUTTON", IDOK, L"OK", 5, 94, 94, 14, BS_PUSHBUTTON | WS_TABSTOP},
        {L"BUTTON", IDC_NEWS_BODY_MODE, L"Mode", 101, 94, 94, 14, BS_PUSHBUTTON | WS_TABSTOP},
    }});
}
