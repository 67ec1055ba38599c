// kvpda-makefpg FOLDER: writes the demo page files ("FXBOARD.fpg",
// "HSIFUT.fpg") into the client's data folder.
#include "fullpage/DemoPages.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: kvpda-makefpg FOLDER\n");
        return 2;
    }
    std::string folder = argv[1];
    CString wide(std::wstring(folder.begin(), folder.end()).c_str());
    if (!WriteDemoPageFiles(wide)) {
        std::fprintf(stderr, "kvpda-makefpg: cannot write into %s\n", argv[1]);
        return 1;
    }
    return 0;
}
