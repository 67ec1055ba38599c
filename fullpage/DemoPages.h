// Two page files of our own design, for the demo and the tests (nothing
// downloads "*.fpg"): "FXBOARD.fpg", two forex pairs side by side, and
// "HSIFUT.fpg", the index beside its futures contract of this month (typed
// as the root, the month added and rolled on when not found) and, through a
// hidden follower, of next month.
#pragma once

#include "fullpage/PageFile.h"

#include <string>
#include <vector>

struct CDemoPageFile {
    const wchar_t* fileName;
    CPageFileData (*design)();
};

CPageFileData ForexBoardDesign();
CPageFileData IndexFuturesDesign();
const std::vector<CDemoPageFile>& DemoPageFiles();
// Writes every demo page file into the folder; false when one could not be
// written.
bool WriteDemoPageFiles(const CString& folder);
