// The one plain look every control of the layer is drawn in: colours,
// the dialog and control font, and small drawing helpers.
#pragma once

#include "platform/ui/DC.h"
#include "platform/ui/Gdi.h"
#include "platform/ui/Geometry.h"

constexpr int COLOR_SCROLLBAR = 0;
constexpr int COLOR_BACKGROUND = 1;
constexpr int COLOR_ACTIVECAPTION = 2;
constexpr int COLOR_MENU = 4;
constexpr int COLOR_WINDOW = 5;
constexpr int COLOR_WINDOWFRAME = 6;
constexpr int COLOR_MENUTEXT = 7;
constexpr int COLOR_WINDOWTEXT = 8;
constexpr int COLOR_CAPTIONTEXT = 9;
constexpr int COLOR_HIGHLIGHT = 13;
constexpr int COLOR_HIGHLIGHTTEXT = 14;
constexpr int COLOR_BTNFACE = 15;
constexpr int COLOR_BTNSHADOW = 16;
constexpr int COLOR_GRAYTEXT = 17;
constexpr int COLOR_BTNTEXT = 18;
constexpr int COLOR_BTNHIGHLIGHT = 20;
constexpr int COLOR_3DDKSHADOW = 21;
constexpr int COLOR_3DLIGHT = 22;
constexpr int COLOR_STATIC = 25;
constexpr int COLOR_STATICTEXT = 26;

COLORREF GetSysColor(int index);
HBRUSH GetSysColorBrush(int index);

namespace ui {

constexpr COLORREF kWindow = RGB(255, 255, 255);
constexpr COLORREF kText = RGB(0, 0, 0);
constexpr COLORREF kFace = RGB(228, 228, 228);
constexpr COLORREF kFacePressed = RGB(176, 176, 176);
constexpr COLORREF kFrame = RGB(96, 96, 96);
constexpr COLORREF kShadow = RGB(128, 128, 128);
constexpr COLORREF kGrayText = RGB(150, 150, 150);
constexpr COLORREF kCaption = RGB(0, 64, 128);
constexpr COLORREF kCaptionText = RGB(255, 255, 255);
constexpr COLORREF kHighlight = RGB(0, 90, 170);
constexpr COLORREF kHighlightText = RGB(255, 255, 255);
constexpr COLORREF kTrack = RGB(236, 236, 236);
constexpr COLORREF kThumb = RGB(168, 168, 168);

// The font controls draw with when none was set: the stock GUI font.
HFONT DefaultFont();
// A bold font of the default face at the default size (captions, default buttons).
HFONT BoldFont();
// Design pixels (at 96 dpi) in screen pixels.
int Px(int v);

void Frame(CDC& dc, const CRect& r, COLORREF c);
// A solid triangle pointing up (0), down (1), left (2) or right (3), centred in r.
void Arrow(CDC& dc, const CRect& r, int dir, COLORREF c);
void CheckMark(CDC& dc, const CRect& r, COLORREF c);
// A text must show every character: when its width (in the font selected in
// dc) is more than room, selects into dc that font narrowed (its width scaled
// down, its height kept) until the text fits; nothing when it fits. The
// caller keeps `narrow` alive while it draws and selects its own font back.
void NarrowToFit(CDC& dc, const wchar_t* text, int length, int width, int room, CFont& narrow);
// The pixel rows a one-line text's ink covers in the font selected in dc,
// counted from the top of its line as TextOut and DrawText place it:
// [top, bottom). Ink may reach above the line or below it (the strokes of
// Chinese characters, drawn from the fallback face, rise above the ascent
// of a Latin face). False when the text has no ink.
bool InkRows(CDC& dc, const wchar_t* text, int length, int& top, int& bottom);
// Where the line of a one-line text goes so that its ink stays in the rows
// [roomTop, roomBottom): lineTop when it does there, else moved the least it
// must (its top kept when the ink is taller than the room).
int LineTopKeepingInk(CDC& dc, const wchar_t* text, int length, int lineTop, int roomTop, int roomBottom);
// A one-line text must show every pixel row in a box `room` rows high: when
// its ink is taller, selects into dc that font made shorter (its height
// scaled down, the rest kept) until the ink fits; nothing when it fits. As
// with NarrowToFit, the caller keeps `shorter` alive while it draws and
// selects its own font back.
void ShortenToFit(CDC& dc, const wchar_t* text, int length, int room, CFont& shorter);

}  // namespace ui
