// Screen scaling: every layout is designed at 96 dots per inch and scaled by
// the screen's dots per inch, rounded half away from zero.
#pragma once

#ifndef LOGPIXELSX
#define LOGPIXELSX 88
#endif
#ifndef LOGPIXELSY
#define LOGPIXELSY 90
#endif

// a * b / c rounded to the nearest whole number, halves away from zero, in
// 32-bit arithmetic as the original (callers pass b >= 0 and c = 96).
int MulDivRound(int a, int b, int c);
// A capability of the whole screen: LOGPIXELSX, LOGPIXELSY (and HORZRES 8,
// VERTRES 10); -1 for any other index or when there is no screen.
int GetScreenCaps(int index);
// The screen's dots per inch, taken once on first use and kept for the run.
// A failed first query falls back to 96 rather than collapsing every layout.
int GetScreenDpiX();
int GetScreenDpiY();
// Forgets the kept values (tests that change the screen).
void ResetScreenDpiCache();
// A 96-dpi design value in device pixels: MulDivRound(v, dpi, 96).
inline int ScaleX(int v) { return MulDivRound(v, GetScreenDpiX(), 96); }
inline int ScaleY(int v) { return MulDivRound(v, GetScreenDpiY(), 96); }
