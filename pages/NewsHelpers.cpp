/*
 * Holds the two registered text converters, returning the text unchanged while a converter is
 * null, and scales 96-dpi design values to the screen's dpi.
 */
#include "pages/NewsHelpers.h"

#include "platform/ui/WindowManager.h"

namespace {
NewsText::Converter g_big5ToGb = nullptr;
NewsText::Converter g_gbToBig5 = nullptr;

int Scale(int v) {
    int dpi = wm::ScreenDpi();
    if (dpi <= 0) dpi = 96;
    const int m = v < 0 ? -v : v;
    // Rounds the magnitude, then restores the sign: v=-1 at 144 dpi gives (144+48)/96 = 2, so -2.
    const int q = (m * dpi + 48) / 96;
    return v < 0 ? -q : q;
}
}  // namespace

namespace NewsText {

void SetConverters(Converter big5ToGb, Converter gbToBig5) {
    g_big5ToGb = big5ToGb;
    g_gbToBig5 = gbToBig5;
}

CString Big5ToGb(const CString& text) { return g_big5ToGb ? g_big5ToGb(text) : text; }
CString GbToBig5(const CString& text) { return g_gbToBig5 ? g_gbToBig5(text) : text; }

int ScaleX(int v) { return Scale(v); }
int ScaleY(int v) { return Scale(v); }

}  // namespace NewsText
