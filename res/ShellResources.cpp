#include "res/ShellResources.h"

#include "platform/StringTable.h"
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
    RegisterShellDialogs();
}
