// A memory bitmap for the study tests to draw into: white at the start,
// pixels counted by colour, written as PNG to look at.
#pragma once

#include "platform/ui/DC.h"
#include "platform/ui/Gdi.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

struct Canvas {
    CDC dc;
    CBitmap bmp;
    CBitmap* old = nullptr;
    int w, h;
    Canvas(int width, int height) : w(width), h(height) {
        dc.CreateCompatibleDC(nullptr);
        bmp.CreateCompatibleBitmap(&dc, w, h);
        old = dc.SelectObject(&bmp);
        Clear();
    }
    ~Canvas() { dc.SelectObject(old); }
    void Clear() {
        CRect r(0, 0, w, h);
        dc.FillSolidRect(&r, 0xFFFFFF);
    }
    // Pixels of a colour from row y0 down.
    int CountColor(COLORREF c, int y0 = 0) const {
        Surface* s = bmp.GetSurface();
        int n = 0;
        for (int y = y0; y < s->Height(); ++y)
            for (int x = 0; x < s->Width(); ++x) n += s->GetPixel(x, y) == Surface::FromColorRef(c);
        return n;
    }
    std::string Save(const char* name) {
        const char* dir = std::getenv("KVPDA_BINARY_DIR");
        std::string path = std::string(dir ? dir : ".") + "/" + name;
        EXPECT_TRUE(SaveSurfacePng(*bmp.GetSurface(), path.c_str()));
        return path;
    }
};
