// Once warm, a repaint of a text page allocates nothing: the glyphs come from
// the cache and the scratch buffers are reused. Counted by replacing the
// global allocator of this test program.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>

#include "platform/ui/DC.h"
#include "platform/ui/FontInstance.h"
#include "platform/ui/UiStyle.h"
#include "FontTestSupport.h"

#include "tests/AllocationCounter.h"

namespace {

TEST(GfxAlloc, AWarmRepaintOfATextPageAllocatesNothing) {
    TextLog::Enable(false);
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    CBitmap bmp;
    bmp.CreateCompatibleBitmap(&dc, 240, 320);
    dc.SelectObject(&bmp);
    CFont font;
    LOGFONT lf{};
    lf.lfHeight = 14;
    lf.lfWidth = 6;
    std::wcscpy(lf.lfFaceName, L"Courier");
    font.CreateFontIndirect(&lf);
    CPen pen(PS_DASH, 1, RGB(128, 128, 128));
    const CString texts[] = {CString(L"00005"), CString(L"滙豐控股"), CString(L"88.45"), CString(L"+1.25"),
                             CString(L"恒生指数 12.3M")};
    auto paint = [&] {
        dc.SelectObject(&font);
        CPen* old = dc.SelectObject(&pen);
        for (int r = 0; r < 20; ++r)
            for (int c = 0; c < 5; ++c) {
                CRect cell(c * 48, r * 16, c * 48 + 48, r * 16 + 16);
                dc.ExtTextOut(cell.left, cell.top, ETO_OPAQUE | ETO_CLIPPED, &cell, texts[c], nullptr);
                dc.DrawText(texts[c].GetString(), texts[c].GetLength(), &cell, DT_RIGHT | DT_VCENTER | DT_SINGLELINE);
            }
        dc.MoveTo(0, 100);
        dc.LineTo(240, 100);
        POINT tri[] = {{10, 10}, {20, 10}, {15, 20}};
        dc.Polygon(tri, 3);
        dc.BitBlt(0, 0, 240, 160, &dc, 0, 160, SRCCOPY);
        dc.SelectObject(old);
    };
    paint();
    long before = g_allocations.load();
    paint();
    paint();
    EXPECT_EQ(g_allocations.load() - before, 0);
}

// A page whose gadgets make their fonts, pens and brushes as they paint and
// let them go after: more fonts than the cache keeps (of two faces and one
// height), so each is made again on every paint, and values too wide for
// their cells drawn narrowed (a font made for each). Once warm, none of it
// allocates.
TEST(GfxAlloc, AWarmRepaintThatMakesItsFontsPensAndBrushesAgainAllocatesNothing) {
    TextLog::Enable(false);
    WhiteCanvas canvas(240, 320);
    CDC& dc = canvas.dc;
    const int fonts = static_cast<int>(FontInstance::kMaxFonts) + 36;
    const CString value(L"12345.67");
    auto paint = [&] {
        for (int k = 0; k < fonts; ++k) {
            const LOGFONT lf = Font(k % 2 ? L"Arial" : L"Courier", -13, 0, 100 + k * 4);
            CFont font;
            font.CreateFontIndirect(&lf);
            CPen pen(PS_SOLID, 1, RGB(k, 0, 0));
            CBrush brush(RGB(0, k, 0));
            CFont* oldFont = dc.SelectObject(&font);
            CPen* oldPen = dc.SelectObject(&pen);
            CBrush* oldBrush = dc.SelectObject(&brush);
            CRect cell((k % 10) * 24, (k / 10) * 16, (k % 10) * 24 + 24, (k / 10) * 16 + 16);
            dc.Rectangle(&cell);
            CFont narrow;
            ui::NarrowToFit(dc, value.GetString(), value.GetLength(), dc.GetTextExtent(value).cx, cell.Width(),
                            narrow);
            dc.DrawText(value.GetString(), value.GetLength(), &cell, DT_RIGHT | DT_VCENTER | DT_SINGLELINE);
            dc.SelectObject(oldBrush);
            dc.SelectObject(oldPen);
            dc.SelectObject(oldFont);
        }
    };
    paint();
    paint();
    long before = g_allocations.load();
    paint();
    EXPECT_EQ(g_allocations.load() - before, 0);
}

}  // namespace
