#include "platform/ui/BuiltinClasses.h"

#include "platform/ui/Button.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/CommonControls.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Edit.h"
#include "platform/ui/ListBox.h"
#include "platform/ui/Menu.h"
#include "platform/ui/Static.h"
#include "platform/ui/UiStyle.h"
#include "platform/ui/Wnd.h"

void RegisterBuiltInControlClasses() {
    static bool done = false;
    if (done) return;
    done = true;
    // A dialog is a plain window to the core (a window of an unregistered
    // class gets the plain one), named so that the dialog code recognises it.
    WndClassInfo dialog;
    dialog.proc = ::DefWindowProc;
    dialog.makeWrapper = [] { return new CWnd; };
    dialog.background = ui::kWindow;
    RegisterWindowClass(kDialogClass, dialog);
    RegisterButtonClass();
    RegisterStaticClass();
    RegisterMenuClass();
    RegisterEditClass();
    RegisterListBoxClass();
    RegisterComboBoxClass();
    InitCommonControls();  // header, list view, progress, date-time picker, scroll bar
}
