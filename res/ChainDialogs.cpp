/*
 * Registers the templates of the two field-picker dialogs, one for futures fields and one for
 * option fields. Both use the same control ids, so one dialog class can drive either template.
 * Only sizes and positions differ between them. Coordinates are dialog units, scaled by the
 * 8-point System font each template names.
 */
#include "res/ChainDialogs.h"

#include "platform/ui/Button.h"
#include "platform/ui/DialogTemplate.h"
#include "platform/ui/ListBox.h"
#include "platform/ui/Static.h"

namespace {
// Each template adds DS_CENTER to this, so both dialogs open centred.
constexpr DWORD kDialog = DS_MODALFRAME | WS_POPUP | WS_CAPTION;
// LBS_NOTIFY makes a list box tell its parent about selection changes and double-clicks.
constexpr DWORD kList = LBS_NOTIFY | WS_VSCROLL | WS_BORDER | WS_TABSTOP;
// OK leaves this out and uses BS_DEFPUSHBUTTON instead, so pressing Enter presses OK.
constexpr DWORD kButton = BS_PUSHBUTTON | WS_TABSTOP;
}  // namespace

void RegisterChainDialogs() {
    // Only the available list is sorted; the chosen list keeps the order in which items are added.
    RegisterDialogTemplate({IDD_SELECT_FUT_FIELD, L"Select Futures Fields", 0, 0, 145, 146, kDialog | DS_CENTER,
                            L"System", 8, {
        {L"BUTTON", IDOK, L"OK", 7, 128, 50, 14, BS_DEFPUSHBUTTON | WS_TABSTOP},
        {L"BUTTON", IDCANCEL, L"Cancel", 88, 128, 50, 14, kButton},
        {L"STATIC", IDC_FIELD_AVAILABLE_LABEL, L"Avaliable Futures Fields", 7, 7, 85, 9, SS_LEFT},
        {L"LISTBOX", IDC_FIELD_AVAILABLE, L"", 7, 16, 90, 40, kList | LBS_SORT},
        {L"BUTTON", IDC_FIELD_DELETE_ALL, L"Delete All", 7, 58, 40, 14, kButton},
        {L"BUTTON", IDC_FIELD_ADD, L"Add", 47, 58, 40, 14, kButton},
        {L"BUTTON", IDC_FIELD_DELETE, L"Delete", 87, 58, 40, 14, kButton},
        {L"STATIC", IDC_FIELD_CHOSEN_LABEL, L"Select Field", 7, 73, 85, 9, SS_LEFT},
        {L"LISTBOX", IDC_FIELD_CHOSEN, L"", 7, 83, 90, 40, kList},
    }});
    RegisterDialogTemplate({IDD_SELECT_OPTION_FIELD, L"Select Option Field", 0, 0, 140, 146, kDialog | DS_CENTER,
                            L"System", 8, {
        {L"BUTTON", IDOK, L"OK", 7, 128, 50, 14, BS_DEFPUSHBUTTON | WS_TABSTOP},
        {L"BUTTON", IDCANCEL, L"Cancel", 76, 128, 50, 14, kButton},
        {L"STATIC", IDC_FIELD_AVAILABLE_LABEL, L"Avaliable Futures Fields", 7, 7, 79, 8, SS_LEFT},
        {L"LISTBOX", IDC_FIELD_AVAILABLE, L"", 7, 16, 93, 37, kList | LBS_SORT},
        {L"BUTTON", IDC_FIELD_DELETE_ALL, L"Delete All", 7, 56, 41, 11, kButton},
        {L"BUTTON", IDC_FIELD_ADD, L"Add", 49, 56, 41, 11, kButton},
        {L"BUTTON", IDC_FIELD_DELETE, L"Delete", 90, 56, 41, 11, kButton},
        {L"STATIC", IDC_FIELD_CHOSEN_LABEL, L"Select  Field", 7, 69, 95, 8, SS_LEFT},
        {L"LISTBOX", IDC_FIELD_CHOSEN, L"", 7, 79, 93, 43, kList},
    }});
}
