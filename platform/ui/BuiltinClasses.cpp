#include "platform/ui/BuiltinClasses.h"

#include "platform/ui/UiStyle.h"
#include "platform/ui/Wnd.h"

void RegisterBuiltinClasses() {
    WndClassInfo plain;
    plain.proc = ::DefWindowProc;
    plain.makeWrapper = [] { return new CWnd; };
    plain.background = ui::kWindow;
    RegisterWindowClass(kPlainWindowClass, plain);
}
