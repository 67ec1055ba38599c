/*
 * Registers two list-page templates. The first is a column picker with the same available, chosen
 * and Add/Delete layout as the chain dialogs. The second is a small portfolio entry form. Both are
 * in dialog units with the 8-point System font.
 */
#include "res/ListPageDialogs.h"

#include "platform/ui/Button.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/DialogTemplate.h"
#include "platform/ui/ListBox.h"
#include "platform/ui/Static.h"

namespace {
// Each template adds DS_CENTER to this, so both dialogs open centred.
constexpr DWORD kDialog = DS_MODALFRAME | WS_POPUP | WS_CAPTION;
// The edit style bit that scrolls text sideways once typing passes the right edge, so a long entry
// is not cut off at the edit's width.
constexpr DWORD kEsAutoHScroll = 0x0080;
constexpr DWORD kEdit = WS_BORDER | WS_TABSTOP | kEsAutoHScroll;
// LBS_NOTIFY sends selection and double-click notifications to the dialog; only the available list
// adds LBS_SORT.
constexpr DWORD kList = LBS_NOTIFY | WS_VSCROLL | WS_BORDER | WS_TABSTOP;
}  // namespace

// The portfolio side is a drop-down-list combo, so it can only be picked from items the dialog
// fills in. Its 40-unit height is the room given to the dropped list.
void RegisterListPageDialogs() {
    // The column dialog: the fields that may be added above, the page's
    // columns in their order below.
    RegisterDialogTemplate({IDD_SELECT_UNIFY, L"Select Monitor page Column", 0, 0, 145, 149, kDialog | DS_CENTER, L"System", 8, {
        {L"STATIC", IDC_UNIFY_AVAILABLE_LABEL, L"Avaliable Column", 7, 7, 60, 8, SS_LEFT},
        {L"LISTBOX", IDC_UNIFY_AVAILABLE, L"", 7, 16, 100, 46, kList | LBS_SORT},
        {L"BUTTON", IDC_UNIFY_DELETE_ALL, L"Delete All", 7, 62, 41, 14, WS_TABSTOP},
        {L"BUTTON", IDC_UNIFY_ADD, L"Add", 48, 62, 41, 14, WS_TABSTOP},
        {L"BUTTON", IDC_UNIFY_DELETE, L"Delete", 89, 62, 41, 14, WS_TABSTOP},
        {L"STATIC", IDC_UNIFY_SELECTED_LABEL, L"Selected Column", 9, 78, 60, 8, SS_LEFT},
        {L"LISTBOX", IDC_UNIFY_SELECTED, L"", 7, 86, 100, 42, kList},
        {L"BUTTON", IDOK, L"OK", 7, 128, 50, 14, BS_DEFPUSHBUTTON | WS_TABSTOP},
        {L"BUTTON", IDCANCEL, L"Cancel", 59, 128, 50, 14, WS_TABSTOP},
    }});
    // The portfolio entry: symbol, open price and volume, and the side.
    RegisterDialogTemplate({IDD_PORTFOLIO_SETTING, L"Portfolio", 0, 0, 130, 66, kDialog | DS_CENTER, L"System", 8, {
        {L"BUTTON", IDOK, L"OK", 7, 47, 50, 14, BS_DEFPUSHBUTTON | WS_TABSTOP},
        {L"BUTTON", IDCANCEL, L"Cancel", 73, 47, 50, 14, WS_TABSTOP},
        {L"STATIC", IDC_PORTFOLIO_SYMBOL_LABEL, L"Symbol:", 7, 8, 29, 11, SS_LEFT},
        {L"STATIC", IDC_PORTFOLIO_OPEN_LABEL, L"Open:", 7, 21, 29, 11, SS_LEFT},
        {L"STATIC", IDC_PORTFOLIO_VOLUME_LABEL, L"Vol:", 7, 34, 29, 11, SS_LEFT},
        {L"EDIT", IDC_PORTFOLIO_SYMBOL, L"", 41, 7, 43, 12, kEdit},
        {L"EDIT", IDC_PORTFOLIO_OPEN, L"", 41, 19, 43, 12, kEdit},
        {L"EDIT", IDC_PORTFOLIO_VOLUME, L"", 41, 31, 43, 12, kEdit},
        {L"COMBOBOX", IDC_PORTFOLIO_SIDE, L"", 86, 7, 37, 40, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP},
    }});
}
