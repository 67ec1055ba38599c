#include "res/ChartDialogs.h"

#include "platform/ui/Button.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/DialogTemplate.h"
#include "platform/ui/Static.h"

ChartDialogRow GetChartDialogRow(int k) {
    // Rows 20 units apart below the study list; a label may take two lines.
    int top = 22 + 20 * k;
    return ChartDialogRow{{7, top, 78, 18}, {88, top + 1, 40, 13}};
}

void RegisterChartDialogs() {
    static bool done = false;
    if (done) return;
    done = true;
    constexpr DWORD kDialog = DS_MODALFRAME | WS_POPUP | WS_CAPTION;
    constexpr DWORD kCombo = CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP;
    // Top to bottom: the study, three label-and-edit rows made at run time
    // (ChartDialogRow), the history length, the buttons. 124 units high, so
    // the dialog fits a landscape screen too.
    RegisterDialogTemplate({IDD_CHART_SETTING, L"Chart Setting", 0, 0, 135, 124, kDialog | DS_CENTER, L"System", 8, {
        {L"COMBOBOX", IDC_CHART_STUDY, L"", 7, 4, 121, 100, kCombo},
        {L"STATIC", IDC_CHART_NUMREC_LABEL, L"Num Record", 7, 88, 60, 10, SS_LEFT},
        {L"COMBOBOX", IDC_CHART_NUMREC, L"", 70, 86, 58, 60, kCombo},
        {L"BUTTON", IDOK, L"OK", 7, 104, 37, 14, BS_DEFPUSHBUTTON | WS_TABSTOP},
        {L"BUTTON", IDC_CHART_DEFAULT, L"Default", 49, 104, 37, 14, BS_PUSHBUTTON | WS_TABSTOP},
        {L"BUTTON", IDCANCEL, L"Cancel", 91, 104, 37, 14, BS_PUSHBUTTON | WS_TABSTOP},
    }});
}
