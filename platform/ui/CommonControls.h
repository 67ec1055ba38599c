// The common controls drawn by this layer: header, list view (report),
// progress bar, date-time picker and scroll bar. InitCommonControls
// registers their window classes (each control's Create also does), so
// dialogs and CreateWindow can name them.
#pragma once

#include "platform/ui/DC.h"
#include "platform/ui/WinDefs.h"

#define WC_HEADER L"SysHeader32"
#define WC_LISTVIEW L"SysListView32"
#define PROGRESS_CLASS L"msctls_progress32"
#define DATETIMEPICK_CLASS L"SysDateTimePick32"
#define WC_SCROLLBAR L"ScrollBar"

void InitCommonControls();

struct INITCOMMONCONTROLSEX {
    DWORD dwSize;
    DWORD dwICC;
};
BOOL InitCommonControlsEx(const INITCOMMONCONTROLSEX* icc);

namespace ctl {

// The font a control draws with: the one set by WM_SETFONT, else the default.
CFont* Font(HWND h);
// Sends WM_NOTIFY with the given code to the control's parent; the result.
LRESULT Notify(HWND h, NMHDR* hdr, UINT code);
// Sends WM_COMMAND (id, code) to the control's parent.
void Command(HWND h, UINT code);

}  // namespace ctl
