// Draws the language bar's three buttons (28 x 14: 139 English, 141
// Traditional, 142 Simplified) and the About box's icon (32 x 32, 128) with
// the program's own drawing layer, as PNG files in res/bitmaps. Run once;
// the files are committed. Built by hand against a build folder:
//   g++ -std=c++20 -I. tools/make_shell_buttons.cpp -o /tmp/make_shell_buttons \
//       -L<build>/platform/ui -lkvpda_platform_ui -L<build>/platform -lkvpda_platform \
//       $(pkg-config --libs sdl2 freetype2 fontconfig libpng) && /tmp/make_shell_buttons res/bitmaps
#include "platform/ui/DC.h"
#include "platform/ui/Gdi.h"
#include "platform/ui/Surface.h"

#include <cstdio>
#include <cwchar>
#include <string>

namespace {

bool Button(const std::string& folder, unsigned id, const wchar_t* text, COLORREF face, int weight) {
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    CBitmap bitmap;
    bitmap.CreateBitmap(28, 14, 1, 32, nullptr);
    CBitmap* old = dc.SelectObject(&bitmap);
    dc.FillSolidRect(0, 0, 28, 14, face);
    CPen border(PS_SOLID, 1, RGB(40, 40, 40));
    CPen* oldPen = dc.SelectObject(&border);
    dc.MoveTo(0, 0);
    dc.LineTo(27, 0);
    dc.LineTo(27, 13);
    dc.LineTo(0, 13);
    dc.LineTo(0, 0);
    dc.SelectObject(oldPen);
    LOGFONT lf{};
    lf.lfHeight = -12;
    lf.lfWeight = weight;
    std::wcsncpy(lf.lfFaceName, L"Tahoma", LF_FACESIZE - 1);
    CFont font;
    font.CreateFontIndirect(&lf);
    CFont* oldFont = dc.SelectObject(&font);
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(RGB(255, 255, 255));
    RECT r{1, 0, 27, 14};
    dc.DrawText(text, static_cast<int>(std::wcslen(text)), &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    dc.SelectObject(oldFont);
    dc.SelectObject(old);
    std::string path = folder + "/" + std::to_string(id) + ".png";
    return SaveSurfacePng(*bitmap.GetSurface(), path.c_str());
}

bool Icon(const std::string& folder) {
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    CBitmap bitmap;
    bitmap.CreateBitmap(32, 32, 1, 32, nullptr);
    CBitmap* old = dc.SelectObject(&bitmap);
    dc.FillSolidRect(0, 0, 32, 32, RGB(255, 255, 255));
    dc.FillSolidRect(2, 2, 28, 28, RGB(0, 64, 128));
    // A rising line of prices over the band's blue.
    CPen pen(PS_SOLID, 3, RGB(0, 255, 255));
    CPen* oldPen = dc.SelectObject(&pen);
    dc.MoveTo(5, 24);
    dc.LineTo(12, 17);
    dc.LineTo(17, 20);
    dc.LineTo(26, 8);
    dc.SelectObject(oldPen);
    dc.SelectObject(old);
    std::string path = folder + "/128.png";
    return SaveSurfacePng(*bitmap.GetSurface(), path.c_str());
}

}  // namespace

int main(int argc, char** argv) {
    std::string folder = argc > 1 ? argv[1] : "res/bitmaps";
    bool ok = Button(folder, 139, L"EN", RGB(0, 96, 160), 700) && Button(folder, 141, L"繁", RGB(160, 48, 32), 400) &&
              Button(folder, 142, L"简", RGB(32, 128, 48), 400) && Icon(folder);
    std::printf(ok ? "written\n" : "failed\n");
    return ok ? 0 : 1;
}
