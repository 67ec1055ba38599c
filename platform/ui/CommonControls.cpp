/*
 * Registers the window classes of the drawn common controls and lets a control find its drawing
 * font and report to its parent through WM_NOTIFY or WM_COMMAND.
 */
#include "platform/ui/CommonControls.h"

#include "platform/ui/UiStyle.h"
#include "platform/ui/WindowManager.h"

void RegisterHeaderCtrlClass();
void RegisterListCtrlClass();
void RegisterProgressCtrlClass();
void RegisterDateTimeCtrlClass();
void RegisterScrollBarClass();

void InitCommonControls() {
    RegisterHeaderCtrlClass();
    RegisterListCtrlClass();
    RegisterProgressCtrlClass();
    RegisterDateTimeCtrlClass();
    RegisterScrollBarClass();
}

// The structure is not read; every class is registered and TRUE returned.
BOOL InitCommonControlsEx(const INITCOMMONCONTROLSEX*) {
    InitCommonControls();
    return TRUE;
}

namespace ctl {

CFont* Font(HWND h) {
    HFONT f = reinterpret_cast<HFONT>(::SendMessage(h, WM_GETFONT, 0, 0));
    CFont* font = f ? CFont::FromHandle(f) : nullptr;
    return font ? font : CFont::FromHandle(ui::DefaultFont());
}

LRESULT Notify(HWND h, NMHDR* hdr, UINT code) {
    HWND parent = ::GetParent(h);
    // Without a parent or header nothing is sent and 0 is returned; otherwise the header's sender,
    // id and code are filled in first.
    if (!parent || !hdr) return 0;
    hdr->hwndFrom = h;
    hdr->idFrom = static_cast<UINT_PTR>(::GetDlgCtrlID(h));
    hdr->code = code;
    return ::SendMessage(parent, WM_NOTIFY, hdr->idFrom, reinterpret_cast<LPARAM>(hdr));
}

void Command(HWND h, UINT code) {
    HWND parent = ::GetParent(h);
    if (!parent) return;
    ::SendMessage(parent, WM_COMMAND, MAKEWPARAM(::GetDlgCtrlID(h), static_cast<int>(code)), reinterpret_cast<LPARAM>(h));
}

}  // namespace ctl
