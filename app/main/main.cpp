// The program: the application object `theApp` is built before this runs;
// the framework's main routine does start-up, the message loop and exit.
#include "app/KVPDAApp.h"
#include "res/ConvTables.h"

int main(int argc, char** argv) {
    RegisterConversionTableResources();
    return AfxWinMain(argc, argv);
}
