#include "res/ShellResources.h"

#include "platform/StringTable.h"
#include "platform/ui/CommandBar.h"
#include "res/ListPageDialogs.h"
#include "res/ShellDialogs.h"

void RegisterShellResources() {
    RegisterStringResource(104, L"Windows Sockets initialization failed.");
    RegisterStringResource(128, L"KVPDA\n\nKVPDA\n\n\nKVPDA.Document\nKVPDA.Document");
    RegisterStringResource(32771, L"Function");
    RegisterStringResource(32772, L"Cache");
    RegisterStringResource(32773, L"Language");
    RegisterStringResource(32774, L"Delete");
    RegisterStringResource(32775, L"Backward");
    RegisterStringResource(32776, L"Forward");
    // The command bar: 16 x 16 images with an eighth button that has no
    // command, or 30 x 30 images at 192 dots per inch.
    RegisterToolbarResource(128, 16, {32777, 32771, 32772, 32775, 32776, 32773, 32774, 32778});
    RegisterToolbarResource(144, 30, {32777, 32771, 32772, 32775, 32776, 32773, 32774});
    RegisterShellDialogs();
    RegisterListPageDialogs();
}
