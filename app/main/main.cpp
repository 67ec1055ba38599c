// The program: the application object `theApp` is built before this runs;
// the framework's main routine does start-up, the message loop and exit.
#include "app/KVPDAApp.h"
#include "res/ConvTables.h"
#include "res/ShellResources.h"

int main(int argc, char** argv) {
    // Naming the object keeps it (and its start-up code) in the program.
    if (AfxGetApp() != &theApp) return 1;
    RegisterConversionTableResources();
    RegisterShellResources();
    return AfxWinMain(argc, argv);
}
