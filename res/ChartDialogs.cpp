#include "res/ChartDialogs.h"

#include "platform/ui/Button.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/DialogTemplate.h"
#include "platform/ui/Static.h"

void RegisterChartDialogs() {
    static bool done = false;
    if (done) return;
    done = true;
    constexpr DWORD kDialog = DS_MODALFRAME | WS_POPUP | WS_CAPTION;
    constexpr DWORD kCombo = CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP;
    RegisterDialogTemplate({IDD_CHART_SETTING, L"Chart Setting", 0, 0, 135, 151, kDialog | DS_CENTER, L"System", 8, {
        {L"BUTTON", IDOK, L"OK", 7, 130, 37, 14, BS_DEFPUSHBUTTON | WS_TABSTOP},
        {L"BUTTON", IDCANCEL, L"Cancel", 87, 130, 37, 14, BS_PUSHBUTTON | WS_TABSTOP},
        {L"BUTTON", IDC_CHART_DEFAULT, L"Default", 48, 130, 37, 14, BS_PUSHBUTTON | WS_TABSTOP},
        {L"COMBOBOX", IDC_CHART_STUDY, L"", 7, 7, 121, 107, kCombo},
        {L"STATIC", IDC_CHART_NUMREC_LABEL, L"Num Record", 7, 111, 45, 10, SS_LEFT},
        {L"COMBOBOX", IDC_CHART_NUMREC, L"", 57, 109, 61, 42, kCombo},
    }});
}
