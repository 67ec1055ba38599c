// The text helpers and the screen scaling the news pages use: the
// Big5/GB2312 conversion through the two tables, the Big5 cell rule, and the
// 96-dpi design scaling. They are defined with the program's text helpers
// and screen scaling; this header only declares the ones used here.
#pragma once

#include "platform/CString.h"

// Traditional to Simplified (only with Language 2 and the table loaded;
// otherwise the text comes back unchanged).
CString ConvertBig5ToGb(const CString& text);
// Simplified to Traditional whenever the table is loaded.
CString ConvertGbToBig5(const CString& text);

// a * b / c rounded half away from zero; the screen's dots per inch.
int MulDivRound(int a, int b, int c);
int GetScreenDpiX();
int GetScreenDpiY();
