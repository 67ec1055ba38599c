// Pixels drawn by CDC: lines, shapes, fills, clipping, blits and raster
// operations, on memory bitmaps small enough to check pixel by pixel.
#include <gtest/gtest.h>

#include "FontTestSupport.h"
#include "platform/ui/DC.h"
#include "platform/ui/Screen.h"

namespace {

// The tests compare in COLORREF form; Surface stores pixels in its own format and ToColorRef
// converts them.
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);

// A memory DC on a white w x h bitmap.
struct Canvas : WhiteCanvas {
    using WhiteCanvas::WhiteCanvas;
    COLORREF At(int x, int y) const { return Surface::ToColorRef(bmp.GetSurface()->GetPixel(x, y)); }
    // Counts the pixels of exactly colour c over the whole bitmap, which lets tests check both
    // coverage and that nothing spilled elsewhere.
    int Count(COLORREF c) const {
        const Surface& s = *bmp.GetSurface();
        int n = 0;
        for (int y = 0; y < s.Height(); ++y)
            for (int x = 0; x < s.Width(); ++x) n += Surface::ToColorRef(s.GetPixel(x, y)) == c;
        return n;
    }
    // Rows as text: '#' where the colour is c, '.' elsewhere.
    std::string Picture(COLORREF c) const {
        const Surface& s = *bmp.GetSurface();
        std::string out;
        for (int y = 0; y < s.Height(); ++y) {
            for (int x = 0; x < s.Width(); ++x) out += At(x, y) == c ? '#' : '.';
            out += '\n';
        }
        return out;
    }
};

// LineTo from x 0 to x 5 paints x 0 through 4 only, so column 5 stays white.
TEST(GfxDc, LineExcludesItsEndPointAsTheDeviceDid) {
    Canvas c(6, 3);
    CPen pen(PS_SOLID, 1, kRed);
    c.dc.SelectObject(&pen);
    c.dc.MoveTo(0, 1);
    c.dc.LineTo(5, 1);
    EXPECT_EQ(c.Picture(kRed), "......\n#####.\n......\n");
}

// Each segment leaves out its end point, but the second segment starts at (4, 4), so that point is
// still drawn; only the last point (4, 0) is left blank.
TEST(GfxDc, DiagonalAndPolylineFollowTheirPoints) {
    Canvas c(5, 5);
    CPen pen(PS_SOLID, 1, kBlack);
    c.dc.SelectObject(&pen);
    POINT pts[] = {{0, 0}, {4, 4}, {4, 0}};
    c.dc.Polyline(pts, 3);
    EXPECT_EQ(c.Picture(kBlack), "#....\n.#..#\n..#.#\n...##\n....#\n");
}

TEST(GfxDc, WidePenCoversItsWidth) {
    Canvas c(8, 6);
    CPen pen(PS_SOLID, 2, kBlack);
    c.dc.SelectObject(&pen);
    c.dc.MoveTo(1, 2);
    c.dc.LineTo(6, 2);
    // Two rows thick around y = 2; each of the five points covers x - 1 .. x.
    EXPECT_EQ(c.Count(kBlack), 12);
    EXPECT_EQ(c.At(1, 1), kBlack);
    EXPECT_EQ(c.At(1, 2), kBlack);
    EXPECT_EQ(c.At(1, 3), kWhite);
}

TEST(GfxDc, DashedPenLeavesGapsAndFillsThemWhenOpaque) {
    Canvas c(40, 2);
    CPen pen(PS_DASH, 1, kBlack);
    c.dc.SelectObject(&pen);
    // TRANSPARENT leaves the gaps between dashes untouched.
    c.dc.SetBkMode(TRANSPARENT);
    c.dc.MoveTo(0, 0);
    c.dc.LineTo(40, 0);
    // 18 on, 6 off, then on again from 24.
    EXPECT_EQ(c.At(0, 0), kBlack);
    EXPECT_EQ(c.At(17, 0), kBlack);
    EXPECT_EQ(c.At(18, 0), kWhite);
    EXPECT_EQ(c.At(23, 0), kWhite);
    EXPECT_EQ(c.At(24, 0), kBlack);
    c.dc.SetBkMode(OPAQUE);
    c.dc.SetBkColor(kBlue);
    c.dc.MoveTo(0, 1);
    c.dc.LineTo(40, 1);
    // x 20 lies in the 18..23 gap, which OPAQUE fills with the background colour.
    EXPECT_EQ(c.At(20, 1), kBlue);
}

TEST(GfxDc, RectangleOutlinesWithThePenAndFillsWithTheBrush) {
    Canvas c(6, 5);
    CPen pen(PS_SOLID, 1, kBlack);
    CBrush brush(kRed);
    c.dc.SelectObject(&pen);
    c.dc.SelectObject(&brush);
    // The outline covers columns 0..4 and rows 0..3, with the right and bottom edges exclusive.
    // The brush fills only the inside, 1..3 by 1..2, so column 5 and row 4 stay white.
    c.dc.Rectangle(0, 0, 5, 4);
    EXPECT_EQ(c.Picture(kBlack), "#####.\n#...#.\n#...#.\n#####.\n......\n");
    EXPECT_EQ(c.Picture(kRed), "......\n.###..\n.###..\n......\n......\n");
}

TEST(GfxDc, RectangleWithNullPenFillsOnePixelShortRightAndBottom) {
    Canvas c(5, 4);
    CBrush brush(kRed);
    c.dc.SelectStockObject(NULL_PEN);
    c.dc.SelectObject(&brush);
    // With no pen the fill spans columns 0..2 and rows 0..1, one pixel short of the 0..3 columns
    // and 0..2 rows a pen outline would cover.
    c.dc.Rectangle(0, 0, 4, 3);
    EXPECT_EQ(c.Picture(kRed), "###..\n###..\n.....\n.....\n");
}

TEST(GfxDc, EllipseAndRoundRectStayInsideTheirBounds) {
    Canvas c(30, 20);
    CBrush brush(kRed);
    CPen pen(PS_SOLID, 1, kBlack);
    c.dc.SelectObject(&brush);
    c.dc.SelectObject(&pen);
    // The bounding box runs from x 2 to 28, right exclusive, so the outline touches x 2 on the
    // middle row while x 1 and x 28 stay white.
    c.dc.Ellipse(2, 2, 28, 18);
    EXPECT_EQ(c.At(15, 10), kRed);      // centre filled
    EXPECT_EQ(c.At(2, 2), kWhite);      // corners of the box untouched
    EXPECT_EQ(c.At(27, 17), kWhite);
    EXPECT_EQ(c.At(2, 10), kBlack);     // left extreme on the outline
    EXPECT_EQ(c.At(1, 10), kWhite);
    EXPECT_EQ(c.At(28, 10), kWhite);
    Canvas r(20, 12);
    r.dc.SelectObject(&brush);
    r.dc.SelectObject(&pen);
    // The 8 x 8 corner ellipses cut away (0, 0) but leave the straight runs of the edges on the
    // pen outline.
    r.dc.RoundRect(0, 0, 20, 12, 8, 8);
    EXPECT_EQ(r.At(0, 0), kWhite);      // rounded corner
    EXPECT_EQ(r.At(10, 0), kBlack);     // straight top edge
    EXPECT_EQ(r.At(0, 6), kBlack);      // straight left edge
    EXPECT_EQ(r.At(10, 6), kRed);
}

TEST(GfxDc, PolygonFillsATriangle) {
    Canvas c(11, 7);
    CBrush brush(kRed);
    c.dc.SelectObject(&brush);
    c.dc.SelectStockObject(NULL_PEN);
    POINT tri[] = {{0, 0}, {10, 0}, {5, 5}};
    // A null pen is selected, so every coloured pixel comes from the brush fill.
    c.dc.Polygon(tri, 3);
    EXPECT_EQ(c.At(5, 1), kRed);
    EXPECT_EQ(c.At(0, 4), kWhite);
    EXPECT_EQ(c.At(10, 4), kWhite);
    EXPECT_EQ(c.At(5, 6), kWhite);
    // Each row narrows by about two pixels.
    int row0 = 0, row3 = 0;
    for (int x = 0; x < 11; ++x) {
        row0 += c.At(x, 0) == kRed;
        row3 += c.At(x, 3) == kRed;
    }
    // Row 0 is the wide edge of the triangle and row 3 lies near its apex at (5, 5), so fewer
    // pixels are filled there.
    EXPECT_GT(row0, row3);
}

TEST(GfxDc, FillSolidRectLeavesTheBackgroundColourSet) {
    Canvas c(4, 4);
    c.dc.SetBkColor(kWhite);
    // The 2 x 2 fill gives the 4 blue pixels counted next. It also leaves the background colour
    // set to the fill colour, so a caller that relies on the old background colour has to set it
    // again.
    c.dc.FillSolidRect(1, 1, 2, 2, kBlue);
    EXPECT_EQ(c.Count(kBlue), 4);
    EXPECT_EQ(c.dc.GetBkColor(), kBlue);
}

TEST(GfxDc, ZeroAndNegativeRectanglesDrawNothingOrTheNormalisedArea) {
    Canvas c(6, 6);
    CBrush brush(kRed);
    CRect empty(3, 3, 3, 5), inverted(4, 4, 1, 1);
    c.dc.FillRect(&empty, &brush);
    // The empty rectangle has zero width, and the inverted one has left and top past its right and
    // bottom.
    c.dc.FillRect(&inverted, &brush);  // the framework's FillRect draws nothing for it
    c.dc.InvertRect(&inverted);
    c.dc.FrameRect(&inverted, &brush);
    EXPECT_EQ(c.Count(kRed), 0);
    // 36 is the whole 6 x 6 bitmap, so none of the three calls on the inverted rectangle touched a
    // pixel.
    EXPECT_EQ(c.Count(kWhite), 36);
    c.dc.SelectObject(&brush);
    // Rectangle, unlike FillRect, swaps the corners and draws the area from 1 to 4.
    c.dc.Rectangle(4, 4, 1, 1);  // shapes normalise
    EXPECT_GT(c.Count(kRed), 0);
    c.dc.Ellipse(0, 0, 0, 0);
    // Normalised, the area runs from -3 to 0 on both axes, which lies wholly off the bitmap.
    c.dc.FillSolidRect(0, 0, -3, -3, kBlue);  // outside after normalising
    EXPECT_EQ(c.Count(kBlue), 0);
}

// Every call here reaches far beyond the 10 x 10 window: a huge fill, text starting at negative
// coordinates, an ellipse a million pixels wide and a 3-pixel pen line from x -50 to 50. The loop
// checks the raw surface value of every pixel outside the window and stops at the first stray one.
TEST(GfxDc, NothingIsDrawnOutsideTheBindingsClip) {
    Surface s(20, 20, 0xFFFFFF);
    CDC dc;
    // A "window" at (5, 5) of 10 x 10: logical (0, 0) is pixel (5, 5).
    dc.BindTarget(&s, POINT{5, 5}, CRect(5, 5, 15, 15));
    dc.FillSolidRect(-100, -100, 1000, 1000, kBlack);
    dc.TextOut(-3, -3, CString(L"WWWWWWWWWWWWWWWWWWWWWW 中中中中中中中中"));
    CRect far(-1000000, -1000000, 1000000, 1000000);
    dc.Ellipse(&far);
    CPen pen(PS_SOLID, 3, kRed);
    dc.SelectObject(&pen);
    dc.MoveTo(-50, 4);
    dc.LineTo(50, 4);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x) {
            bool inside = x >= 5 && x < 15 && y >= 5 && y < 15;
            if (!inside) { ASSERT_EQ(s.GetPixel(x, y), 0xFFFFFFu) << x << "," << y; }
        }
    // The line's logical y 4 plus the origin's 5 is pixel row 9, which the 3-pixel pen covers.
    EXPECT_EQ(Surface::ToColorRef(s.GetPixel(10, 9)), kRed);
}

TEST(GfxDc, IntersectClipRectAndSaveRestore) {
    Canvas c(10, 10);
    int saved = c.dc.SaveDC();
    c.dc.IntersectClipRect(2, 2, 5, 5);
    CRect box;
    c.dc.GetClipBox(&box);
    EXPECT_EQ(box, CRect(2, 2, 5, 5));
    c.dc.FillSolidRect(0, 0, 10, 10, kRed);
    // The clip spans 2..4 on both axes, 3 x 3 = 9 pixels.
    EXPECT_EQ(c.Count(kRed), 9);
    // RestoreDC brings back the clip saved before IntersectClipRect, so the next fill reaches all
    // 100 pixels.
    c.dc.RestoreDC(saved);
    c.dc.FillSolidRect(0, 0, 10, 10, kBlue);
    EXPECT_EQ(c.Count(kBlue), 100);
}

TEST(GfxDc, ViewportOriginShiftsDrawing) {
    Canvas c(10, 10);
    c.dc.SetViewportOrg(3, 4);
    c.dc.SetPixel(0, 0, kRed);
    EXPECT_EQ(c.At(3, 4), kRed);
    // GetPixel also takes logical coordinates, so it reads the pixel SetPixel just wrote.
    EXPECT_EQ(c.dc.GetPixel(0, 0), kRed);
    EXPECT_EQ(c.dc.GetPixel(100, 100), 0xFFFFFFFFu);  // outside: invalid colour
}

TEST(GfxDc, BitBltRasterOperationsCombineSourceAndDestination) {
    // Source pixel 0x00F0F0 (as COLORREF), destination 0x0F0FF0.
    const COLORREF src = RGB(0xF0, 0xF0, 0x00), dst = RGB(0xF0, 0x0F, 0x0F);
    // The & 0xFFFFFF masks keep the inverted values to 24 bits, as COLORREF colours are compared.
    // PATCOPY, PATINVERT and MERGECOPY take the blue brush selected on the target.
    struct Case {
        DWORD rop;
        COLORREF expect;
    } cases[] = {
        {SRCCOPY, src},
        {SRCINVERT, src ^ dst},
        {SRCAND, src & dst},
        {SRCPAINT, src | dst},
        {NOTSRCCOPY, ~src & 0xFFFFFF},
        {DSTINVERT, ~dst & 0xFFFFFF},
        {SRCERASE, src & ~dst & 0xFFFFFF},
        {BLACKNESS, 0},
        {WHITENESS, 0xFFFFFF},
        {PATCOPY, kBlue},
        {PATINVERT, kBlue ^ dst},
        {MERGECOPY, kBlue & src},
    };
    Canvas from(4, 4);
    from.dc.FillSolidRect(0, 0, 4, 4, src);
    for (const auto& k : cases) {
        // A fresh target for each case keeps one operation's result from feeding the next.
        Canvas to(4, 4);
        to.dc.FillSolidRect(0, 0, 4, 4, dst);
        CBrush brush(kBlue);
        to.dc.SelectObject(&brush);
        to.dc.BitBlt(1, 1, 2, 2, &from.dc, 0, 0, k.rop);
        EXPECT_EQ(to.At(1, 1), k.expect) << std::hex << k.rop;
        EXPECT_EQ(to.At(2, 2), k.expect) << std::hex << k.rop;
        // (0, 0) and (3, 3) lie outside the 2 x 2 area at (1, 1), so they must keep the
        // destination colour.
        EXPECT_EQ(to.At(0, 0), dst) << std::hex << k.rop;
        EXPECT_EQ(to.At(3, 3), dst) << std::hex << k.rop;
    }
}

TEST(GfxDc, SrcInvertTwiceRestoresTheScreen) {
    Canvas img(8, 8), screen(8, 8);
    img.dc.FillSolidRect(0, 0, 8, 8, RGB(12, 34, 56));
    screen.dc.FillSolidRect(0, 0, 8, 8, RGB(200, 100, 50));
    // The 4 x 4 source corner is stretched to cover all 8 x 8 target pixels.
    screen.dc.StretchBlt(0, 0, 8, 8, &img.dc, 0, 0, 4, 4, SRCINVERT);
    EXPECT_NE(screen.At(5, 5), RGB(200, 100, 50));
    screen.dc.StretchBlt(0, 0, 8, 8, &img.dc, 0, 0, 4, 4, SRCINVERT);
    // XOR with the same source twice cancels out, so all 64 pixels return to the screen colour.
    EXPECT_EQ(screen.Count(RGB(200, 100, 50)), 64);
}

TEST(GfxDc, StretchBltScalesByNearestPixel) {
    Canvas from(2, 2), to(4, 4);
    from.dc.SetPixel(0, 0, kRed);
    from.dc.SetPixel(1, 1, kBlue);
    // Doubling the size turns each source pixel into a 2 x 2 block.
    to.dc.StretchBlt(0, 0, 4, 4, &from.dc, 0, 0, 2, 2, SRCCOPY);
    EXPECT_EQ(to.Picture(kRed), "##..\n##..\n....\n....\n");
    EXPECT_EQ(to.Picture(kBlue), "....\n....\n..##\n..##\n");
    // Shrinking and mirroring.
    Canvas small(1, 1);
    // Shrinking 4 x 4 to one pixel takes the top-left sample, which is red.
    small.dc.StretchBlt(0, 0, 1, 1, &to.dc, 0, 0, 4, 4, SRCCOPY);
    EXPECT_EQ(small.At(0, 0), kRed);
    Canvas mirror(4, 4);
    // A width of -4 starting at x 3 writes the columns from 3 down to 0, so the left-hand red
    // block lands in columns 2 and 3.
    mirror.dc.StretchBlt(3, 0, -4, 4, &to.dc, 0, 0, 4, 4, SRCCOPY);
    EXPECT_EQ(mirror.Picture(kRed), "..##\n..##\n....\n....\n");
}

TEST(GfxDc, BitBltClipsToSourceAndDestination) {
    Canvas from(3, 3), to(5, 5);
    from.dc.FillSolidRect(0, 0, 3, 3, kRed);
    // Asks for 10 x 10 from (1, 1): only the 2 x 2 that exists is copied.
    to.dc.BitBlt(0, 0, 10, 10, &from.dc, 1, 1, SRCCOPY);
    EXPECT_EQ(to.Picture(kRed), "##...\n##...\n.....\n.....\n.....\n");
    // Negative positions and sizes never write outside.
    to.dc.BitBlt(-100, -100, 1000, 1000, &from.dc, -50, -50, SRCCOPY);
    to.dc.BitBlt(4, 4, -8, -8, &from.dc, 0, 0, SRCCOPY);
    SUCCEED();
}

TEST(GfxDc, BitBltWithinOneSurfaceHandlesOverlap) {
    Canvas c(1, 6);
    for (int y = 0; y < 6; ++y) c.dc.SetPixel(0, y, RGB(y * 10, 0, 0));
    // Source and target overlap here. A plain top-down copy would repeat pixel 0 down the whole
    // column, so the expected values show the overlap is handled in the right direction.
    c.dc.BitBlt(0, 1, 1, 5, &c.dc, 0, 0, SRCCOPY);  // scroll down by one
    for (int y = 1; y < 6; ++y) EXPECT_EQ(c.At(0, y), RGB((y - 1) * 10, 0, 0)) << y;
    c.dc.BitBlt(0, 0, 1, 5, &c.dc, 0, 1, SRCCOPY);  // and back up
    for (int y = 0; y < 5; ++y) EXPECT_EQ(c.At(0, y), RGB(y * 10, 0, 0)) << y;
}

TEST(GfxDc, SelectObjectReturnsThePreviousObjectForRestoring) {
    Canvas c(4, 4);
    CPen red(PS_SOLID, 1, kRed), blue(PS_SOLID, 1, kBlue);
    CPen* first = c.dc.SelectObject(&red);
    // The first SelectObject returns the pen that was selected before, the stock black pen.
    ASSERT_NE(first, nullptr);  // the stock black pen
    EXPECT_EQ(c.dc.SelectObject(&blue), &red);
    EXPECT_EQ(c.dc.SelectObject(first), &blue);
    c.dc.MoveTo(0, 0);
    c.dc.LineTo(3, 0);
    // Selecting first back restores the black pen, so the line is drawn black.
    EXPECT_EQ(c.At(0, 0), kBlack);
}

TEST(GfxDc, DeletingASelectedObjectKeepsTheDcSafe) {
    Canvas c(4, 4);
    {
        CBrush* b = new CBrush(kRed);
        c.dc.SelectObject(b);
        delete b;  // the DC keeps what it draws with alive
    }
    // The brush was deleted after selection, yet it still fills the rectangle red.
    c.dc.Rectangle(0, 0, 4, 4);
    EXPECT_EQ(c.At(1, 1), kRed);
    HBRUSH h = CreateSolidBrush(kBlue);
    EXPECT_TRUE(DeleteObject(h));
    EXPECT_FALSE(DeleteObject(h));  // already gone
    // A handle that has already been deleted cannot be selected; SelectObject returns null.
    EXPECT_EQ(SelectObject(&c.dc, h), nullptr);
    EXPECT_FALSE(DeleteObject(GetStockObject(BLACK_PEN)));  // stock objects stay
}

TEST(GfxDc, PatBltAndPatternBrush) {
    Canvas c(4, 2);
    CBitmap pattern;
    // A 2 x 1 bitmap, 32 bits per pixel, with no initial bits.
    pattern.CreateBitmap(2, 1, 1, 32, nullptr);
    {
        CDC m;
        m.CreateCompatibleDC(nullptr);
        m.SelectObject(&pattern);
        m.SetPixel(0, 0, kRed);
        m.SetPixel(1, 0, kBlue);
    }
    CBrush brush;
    ASSERT_TRUE(brush.CreatePatternBrush(&pattern));
    c.dc.SelectObject(&brush);
    c.dc.PatBlt(0, 0, 4, 2, PATCOPY);
    // The red and blue pattern repeats across the 4 columns, giving red at columns 0 and 2 on both
    // rows.
    EXPECT_EQ(c.Picture(kRed), "#.#.\n#.#.\n");
    c.dc.PatBlt(0, 0, 4, 2, DSTINVERT);
    // (1, 1) was blue from the pattern, so DSTINVERT turns it into its inverse.
    EXPECT_EQ(c.At(1, 1), ~kBlue & 0xFFFFFF);
}

TEST(GfxDc, DeviceCapsReportTheScreensDpi) {
    CDC dc;
    // The DC is bound to the whole screen surface with no offset.
    dc.BindScreen(POINT{0, 0}, Screen::Instance().GetSurface().Bounds());
    EXPECT_EQ(dc.GetDeviceCaps(LOGPIXELSX), Screen::Instance().Dpi());
    EXPECT_EQ(dc.GetDeviceCaps(LOGPIXELSY), Screen::Instance().Dpi());
    EXPECT_EQ(dc.GetDeviceCaps(HORZRES), Screen::Instance().Width());
    EXPECT_TRUE(dc.IsOnScreen());
}

TEST(GfxDc, RawHandleCallsWork) {
    HDC mem = CreateCompatibleDC(nullptr);
    HBITMAP bmp = CreateCompatibleBitmap(mem, 3, 3);
    HGDIOBJ old = SelectObject(mem, bmp);
    EXPECT_NE(old, nullptr);
    HBRUSH red = CreateSolidBrush(kRed);
    RECT r{0, 0, 2, 2};
    FillRect(mem, &r, red);
    EXPECT_EQ(mem->GetPixel(1, 1), kRed);
    // A new compatible bitmap starts black, and RECT {0, 0, 2, 2} leaves out column 2 and row 2,
    // so (2, 2) keeps that black.
    EXPECT_EQ(mem->GetPixel(2, 2), RGB(0, 0, 0));
    // The old bitmap is selected back before the new one is deleted.
    SelectObject(mem, old);
    DeleteObject(red);
    DeleteObject(bmp);
    EXPECT_TRUE(DeleteDC(mem));
}

}  // namespace
