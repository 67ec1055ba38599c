// What the drawing tests share: a font description and a memory DC on a
// white bitmap.
#pragma once

#include <cstring>

#include "platform/ui/DC.h"

inline LOGFONT Font(const wchar_t* face, int height, int width = 0, int weight = FW_NORMAL, BYTE pitch = 0) {
    LOGFONT lf{};
    lf.lfHeight = height;
    lf.lfWidth = width;
    lf.lfWeight = weight;
    lf.lfPitchAndFamily = pitch;
    std::wcsncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
    return lf;
}

// A memory DC on a white w x h bitmap.
struct WhiteCanvas {
    CDC dc;
    CBitmap bmp;
    WhiteCanvas(int w, int h) {
        dc.CreateCompatibleDC(nullptr);
        bmp.CreateCompatibleBitmap(&dc, w, h);
        dc.SelectObject(&bmp);
        dc.FillSolidRect(0, 0, w, h, RGB(255, 255, 255));
    }
};
