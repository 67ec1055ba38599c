// Fonts and text: face mapping, heights as the framework reads them, extents,
// Chinese glyphs drawn for real, DrawText placement, the drawn-text log, and
// text that cannot be drawn (missing faces, bad characters) never crashing.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "platform/SystemInfo.h"
#include "FontTestSupport.h"
#include "platform/ui/DC.h"
#include "platform/ui/FontInstance.h"
#include "platform/ui/TestDriver.h"

namespace {

struct Canvas : WhiteCanvas {
    using WhiteCanvas::WhiteCanvas;
    // The box of pixels that are not white (empty when none).
    CRect Ink() const {
        const Surface& s = *bmp.GetSurface();
        CRect r(s.Width(), s.Height(), 0, 0);
        for (int y = 0; y < s.Height(); ++y)
            for (int x = 0; x < s.Width(); ++x)
                if (s.GetPixel(x, y) != 0xFFFFFF) {
                    r.left = std::min<LONG>(r.left, x);
                    r.top = std::min<LONG>(r.top, y);
                    r.right = std::max<LONG>(r.right, x + 1);
                    r.bottom = std::max<LONG>(r.bottom, y + 1);
                }
        return r.IsRectEmpty() ? CRect() : r;
    }
    int InkCount() const {
        const Surface& s = *bmp.GetSurface();
        int n = 0;
        for (int y = 0; y < s.Height(); ++y)
            for (int x = 0; x < s.Width(); ++x) n += s.GetPixel(x, y) != 0xFFFFFF;
        return n;
    }
};

TEST(FontText, DeviceFacesMapToTheirInstalledStandIns) {
    struct Case {
        const wchar_t* face;
        BYTE pitch;
        const char* file;
    } cases[] = {
        {L"Arial", 0, "LiberationSans"},
        {L"Courier", 0, "LiberationMono"},
        {L"Courier New", 0, "LiberationMono"},
        {L"Times New Roman", 0, "LiberationSerif"},
        {L"Tahoma", 0, "LiberationSans"},
        {L"System", 0, "LiberationSans"},
        {L"細明體", 0, "LiberationSerif"},
        {L"黑体", 0, "wqy-microhei"},
        // A face the system lacks (a misspelt face name) falls back by pitch and family.
        {L"Couier", VARIABLE_PITCH | FF_SWISS, "LiberationSans"},
        {L"NoSuchFace", FIXED_PITCH | FF_MODERN, "LiberationMono"},
        {L"NoSuchFace", VARIABLE_PITCH | FF_ROMAN, "LiberationSerif"},
        {L"", 0, "LiberationSans"},
    };
    for (const auto& c : cases) {
        auto f = FontInstance::Get(Font(c.face, -12, 0, FW_NORMAL, c.pitch));
        EXPECT_NE(f->FilePath().find(c.file), std::string::npos) << f->FilePath();
    }
    auto bold = FontInstance::Get(Font(L"Arial", -12, 0, FW_BOLD));
    EXPECT_NE(bold->FilePath().find("Bold"), std::string::npos);
}

// Each device face draws with the installed face whose advances come
// nearest, so texts the layouts were sized for still fit: digits within 2%
// of the device face's (em widths; the Ming face's Latin is half an em).
// The figures of every candidate are printed for the README's table.
TEST(FontText, DeviceFacesDrawDigitsWithinTwoPercentOfTheirWidths) {
    const int em = 512;
    auto digits = [&](const wchar_t* face) {
        return FontInstance::Get(Font(face, -em))->TextWidth(L"0123456789", 10) / (10.0 * em);
    };
    auto lower = [&](const wchar_t* face) {
        return FontInstance::Get(Font(face, -em))->TextWidth(L"abcdefghijklmnopqrstuvwxyz", 26) / (26.0 * em);
    };
    const struct {
        const wchar_t* face;
        const char* name;
        double digits;
    } device[] = {
        {L"Tahoma", "Tahoma", 0.546},           {L"System", "System", 0.546},
        {L"Arial", "Arial", 0.556},             {L"Courier New", "Courier New", 0.600},
        {L"Courier", "Courier", 0.600},         {L"Times New Roman", "Times New Roman", 0.500},
        {L"細明體", "MingLiU", 0.500},
    };
    for (const auto& d : device) {
        const double got = digits(d.face);
        std::printf("%-16s digits %.3f em (device %.3f, %+.1f%%), lower case %.3f em\n", d.name, got, d.digits,
                    100.0 * (got - d.digits) / d.digits, lower(d.face));
        EXPECT_NEAR(got, d.digits, 0.02 * d.digits);
    }
    for (const wchar_t* candidate : {L"Liberation Sans", L"Liberation Serif", L"Liberation Mono", L"DejaVu Sans",
                                     L"DejaVu Serif", L"DejaVu Sans Mono", L"WenQuanYi Micro Hei"})
        std::printf("installed %-20ls digits %.3f em, lower case %.3f em\n", candidate, digits(candidate), lower(candidate));
}

TEST(FontText, PositiveHeightIsTheCellNegativeTheCharacter) {
    for (int h : {11, 13, 14, 19, 24}) {
        auto cell = FontInstance::Get(Font(L"Arial", h));
        EXPECT_EQ(cell->Height(), h);
        auto ch = FontInstance::Get(Font(L"Arial", -h));
        EXPECT_GT(ch->Height(), h);  // the cell adds the internal leading
        EXPECT_EQ(ch->Height() - ch->InternalLeading(), h);
    }
}

TEST(FontText, WidthSetsTheAverageCharacterWidth) {
    auto narrow = FontInstance::Get(Font(L"Courier", 19, 7, 550));
    EXPECT_EQ(narrow->AveCharWidth(), 7);
    // A fixed-pitch face: every digit is the average width.
    EXPECT_EQ(narrow->Advance('0'), 7);
    auto narrower = FontInstance::Get(Font(L"Courier", 14, 5));
    EXPECT_EQ(narrower->Advance('8'), 5);
    // Chinese is full width: twice the average.
    EXPECT_EQ(narrower->Advance(L'中'), 10);
}

TEST(FontText, TextExtentIsTheSumOfAdvancesAndTheCellHeight) {
    Canvas c(10, 10);
    CFont font;
    LOGFONT lf = Font(L"Courier New", 16, 8);
    font.CreateFontIndirect(&lf);
    c.dc.SelectObject(&font);
    CSize e = c.dc.GetTextExtent(CString(L"12345"));
    EXPECT_EQ(e, CSize(40, 16));
    EXPECT_EQ(c.dc.GetTextExtent(CString(L"")).cx, 0);
    TEXTMETRIC tm{};
    c.dc.GetTextMetrics(&tm);
    EXPECT_EQ(tm.tmHeight, 16);
    EXPECT_EQ(tm.tmAscent + tm.tmDescent, 16);
    EXPECT_EQ(tm.tmAveCharWidth, 8);
    int fit = 0, widths[5];
    CSize sz;
    c.dc.GetTextExtentExPoint(L"12345", 5, 20, &fit, widths, &sz);
    EXPECT_EQ(fit, 2);
    EXPECT_EQ(widths[4], 40);
}

// Screens are designed at 96 dpi: at 192 dpi a text in a font of twice the
// height is exactly twice as wide, so a value that fits its box at 96 dpi
// fits the doubled box (rounding the larger size's advances would make it
// up to a pixel a character wider).
TEST(FontText, TextAt192DpiIsExactlyTwiceItsWidthAt96) {
    struct Case {
        const wchar_t* face;
        int height;
        const wchar_t* text;
    } cases[] = {
        {L"Courier", 14, L"521.64/286.70"}, {L"Courier", 16, L"5050"},      {L"Courier", 15, L"411K(  6)"},
        {L"Courier", 17, L"398.20"},        {L"Arial", 18, L"398.20"},      {L"Arial", -13, L"DRAGON NET: results"},
        {L"Times New Roman", 16, L"Wave"},  {L"Courier", 14, L"52週H/L"}, {L"Tahoma", 12, L"飛龍網絡 12"},
    };
    auto width = [](const Case& c, int dpi) {
        SetDeviceScreenDpi(dpi);
        Canvas canvas(10, 10);
        CFont font;
        LOGFONT lf = Font(c.face, c.height * dpi / 96);
        font.CreateFontIndirect(&lf);
        canvas.dc.SelectObject(&font);
        return canvas.dc.GetTextExtent(CString(c.text)).cx;
    };
    for (const Case& c : cases) {
        const int at96 = width(c, 96);
        const int at192 = width(c, 192);
        EXPECT_GT(at96, 0);
        EXPECT_EQ(at192, 2 * at96) << c.height;
    }
    ResetDeviceScreen();
}

TEST(FontText, ChineseTextRendersRealGlyphsInBothScripts) {
    for (const wchar_t* text : {L"恒生指數", L"恒生指数", L"滙豐控股"}) {
        Canvas c(120, 30);
        CFont font;
        LOGFONT lf = Font(L"Arial", -16);
        font.CreateFontIndirect(&lf);
        c.dc.SelectObject(&font);
        c.dc.SetTextColor(RGB(0, 0, 0));
        c.dc.TextOut(2, 2, CString(text));
        // Four full-width glyphs of many strokes each: plenty of ink, spread over ~64 pixels.
        EXPECT_GT(c.InkCount(), 200) << text;
        EXPECT_GT(c.Ink().Width(), 50) << text;
        EXPECT_LE(c.Ink().Width(), 70) << text;
    }
}

TEST(FontText, TraditionalAndSimplifiedGlyphsDiffer) {
    Canvas a(40, 24), b(40, 24);
    a.dc.TextOut(0, 0, CString(L"數"));
    b.dc.TextOut(0, 0, CString(L"数"));
    EXPECT_NE(0, std::memcmp(a.bmp.GetSurface()->Data(), b.bmp.GetSurface()->Data(), 40 * 24 * 4));
}

TEST(FontText, OpaqueModeFillsTheCellAndTransparentDoesNot) {
    Canvas c(60, 20);
    c.dc.SetBkColor(RGB(0, 0, 255));
    c.dc.SetBkMode(OPAQUE);
    c.dc.TextOut(0, 0, CString(L"ab"));
    CSize e = c.dc.GetTextExtent(CString(L"ab"));
    EXPECT_EQ(c.bmp.GetSurface()->GetPixel(e.cx - 1, e.cy - 1), 0x0000FFu);
    EXPECT_EQ(c.bmp.GetSurface()->GetPixel(e.cx, 0), 0xFFFFFFu);
    Canvas t(60, 20);
    t.dc.SetBkColor(RGB(0, 0, 255));
    t.dc.SetBkMode(TRANSPARENT);
    t.dc.TextOut(0, 0, CString(L"ab"));
    EXPECT_EQ(t.bmp.GetSurface()->GetPixel(e.cx - 1, e.cy - 1), 0xFFFFFFu);
}

TEST(FontText, ExtTextOutOpaqueFillsTheRectangleAndClipsToIt) {
    Canvas c(100, 30);
    c.dc.SetBkColor(RGB(255, 0, 0));
    CRect r(10, 5, 30, 25);
    c.dc.ExtTextOut(10, 5, ETO_OPAQUE | ETO_CLIPPED, &r, CString(L"WWWWWWWWWW"), nullptr);
    EXPECT_EQ(c.Ink(), r);
}

// Glyphs drawn onto the DC's background colour take a precomputed blend and
// an opaque rectangle is not filled twice under the text: neither may change
// a pixel against the plain path (text blended onto a colour it does not know).
TEST(FontText, TextOnItsBackgroundColourComesOutAsOnAnyOther) {
    const COLORREF ground = RGB(0, 0, 64);
    struct Case {
        COLORREF text;
        const wchar_t* s;
    } cases[] = {{RGB(255, 255, 0), L"12.34 +0.56"}, {RGB(0, 255, 0), L"滙豐控股 HSBC"}, {RGB(200, 30, 90), L"Wgy@%"}};
    CFont font;
    LOGFONT lf = Font(L"Arial", -15);
    font.CreateFontIndirect(&lf);
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << k.text);
        CRect cell(2, 2, 118, 22);
        // Plain path: the background colour differs from what lies under the glyphs.
        Canvas plain(120, 24);
        plain.dc.SelectObject(&font);
        plain.dc.FillSolidRect(&cell, ground);
        plain.dc.SetBkColor(RGB(1, 2, 3));
        plain.dc.SetBkMode(TRANSPARENT);
        plain.dc.SetTextColor(k.text);
        plain.dc.ExtTextOut(3, 3, ETO_CLIPPED, &cell, CString(k.s), nullptr);
        // On the background colour, transparent.
        Canvas onBk(120, 24);
        onBk.dc.SelectObject(&font);
        onBk.dc.FillSolidRect(&cell, ground);
        onBk.dc.SetBkMode(TRANSPARENT);
        onBk.dc.SetTextColor(k.text);
        onBk.dc.ExtTextOut(3, 3, ETO_CLIPPED, &cell, CString(k.s), nullptr);
        // Opaque rectangle and opaque text cell, as a quote screen draws.
        Canvas opaque(120, 24);
        opaque.dc.SelectObject(&font);
        opaque.dc.SetBkColor(ground);
        opaque.dc.SetBkMode(OPAQUE);
        opaque.dc.SetTextColor(k.text);
        opaque.dc.ExtTextOut(3, 3, ETO_OPAQUE | ETO_CLIPPED, &cell, CString(k.s), nullptr);

        const Surface& p = *plain.bmp.GetSurface();
        int partial = 0;
        for (int y = 0; y < p.Height(); ++y)
            for (int x = 0; x < p.Width(); ++x) {
                std::uint32_t v = p.GetPixel(x, y);
                ASSERT_EQ(onBk.bmp.GetSurface()->GetPixel(x, y), v) << x << "," << y;
                ASSERT_EQ(opaque.bmp.GetSurface()->GetPixel(x, y), v) << x << "," << y;
                partial += v != Surface::FromColorRef(ground) && v != Surface::FromColorRef(k.text) && v != 0xFFFFFF;
            }
        EXPECT_GT(partial, 10);  // edges are blended, not only solid
    }
}

TEST(FontText, DrawTextPlacesSingleLinesByItsFlags) {
    struct Case {
        UINT format;
        int x, y;  // expected top-left of the text cell
    } ;
    Canvas c(10, 10);
    CSize e = c.dc.GetTextExtent(CString(L"Hi 你"));
    CRect box(10, 20, 110, 60);
    Case cases[] = {
        {DT_LEFT | DT_TOP | DT_SINGLELINE, 10, 20},
        {DT_RIGHT | DT_SINGLELINE, 110 - e.cx, 20},
        {DT_CENTER | DT_VCENTER | DT_SINGLELINE, 10 + (100 - e.cx) / 2, 20 + (40 - e.cy) / 2},
        {DT_BOTTOM | DT_SINGLELINE, 10, 60 - e.cy},
        // DT_VCENTER centres also without DT_SINGLELINE (pages rely on it).
        {DT_LEFT | DT_VCENTER, 10, 20 + (40 - e.cy) / 2},
    };
    TextLog::Enable(true);
    for (const auto& k : cases) {
        TextLog::Clear();
        Canvas d(140, 80);
        CRect r = box;
        d.dc.DrawText(CString(L"Hi 你"), &r, k.format);
        ASSERT_EQ(TextLog::Entries().size(), 1u);
        EXPECT_EQ(TextLog::Entries()[0].rect.TopLeft(), CPoint(k.x, k.y)) << std::hex << k.format;
    }
}

TEST(FontText, DrawTextCalcRectMeasuresAndPrefixesAreTaken) {
    Canvas c(10, 10);
    CRect r(0, 0, 200, 0);
    int h = c.dc.DrawText(CString(L"&Open && close"), &r, DT_CALCRECT | DT_SINGLELINE);
    CSize e = c.dc.GetTextExtent(CString(L"Open & close"));
    EXPECT_EQ(h, e.cy);
    EXPECT_EQ(r.Width(), e.cx);
    CRect n(0, 0, 200, 0);
    c.dc.DrawText(CString(L"a&b"), &n, DT_CALCRECT | DT_NOPREFIX);
    EXPECT_EQ(n.Width(), c.dc.GetTextExtent(CString(L"a&b")).cx);
    // Two lines, and word wrapping in a narrow box.
    CRect two(0, 0, 200, 0);
    EXPECT_EQ(c.dc.DrawText(CString(L"one\ntwo"), &two, DT_CALCRECT), 2 * e.cy);
    CRect wrap(0, 0, c.dc.GetTextExtent(CString(L"word word")).cx + 1, 0);
    EXPECT_EQ(c.dc.DrawText(CString(L"word word word word"), &wrap, DT_CALCRECT | DT_WORDBREAK), 2 * e.cy);
    CRect cjk(0, 0, c.dc.GetTextExtent(CString(L"恒生指")).cx, 0);
    EXPECT_EQ(c.dc.DrawText(CString(L"恒生指數恒生"), &cjk, DT_CALCRECT | DT_WORDBREAK), 2 * e.cy);
}

TEST(FontText, EndEllipsisShortensWhatDoesNotFit) {
    TextLog::Enable(true);
    TextLog::Clear();
    Canvas c(200, 30);
    CRect r(0, 0, 40, 20);
    c.dc.DrawText(CString(L"A very long headline"), &r, DT_SINGLELINE | DT_END_ELLIPSIS);
    EXPECT_LE(c.Ink().right, 40);
    ASSERT_EQ(TextLog::Entries().size(), 1u);
    EXPECT_LE(TextLog::Entries()[0].rect.right, 40);
}

// The drawn-text log records nothing until a test turns it on, and the
// driver's reset turns it off and empties it again.
TEST(FontText, TheLogRecordsOnlyAfterATestTurnsItOn) {
    TestDriver::Reset();
    EXPECT_FALSE(TextLog::IsEnabled());
    Canvas c(100, 40);
    c.dc.TextOut(5, 6, CString(L"before"));
    EXPECT_TRUE(TextLog::Entries().empty());
    TestDriver::RecordDrawnTexts();
    c.dc.TextOut(5, 6, CString(L"after"));
    EXPECT_EQ(TextLog::Find(CString(L"after")).size(), 1u);
    EXPECT_TRUE(TextLog::Find(CString(L"before")).empty());
    TestDriver::Reset();
    EXPECT_FALSE(TextLog::IsEnabled());
    EXPECT_TRUE(TextLog::Entries().empty());
    c.dc.TextOut(5, 6, CString(L"again"));
    EXPECT_TRUE(TextLog::Entries().empty());
}

TEST(FontText, TheLogRecordsTextRectangleFontAndColour) {
    TextLog::Enable(true);
    TextLog::Clear();
    Canvas c(100, 40);
    CFont font;
    LOGFONT lf = Font(L"Arial", 14, 0, FW_BOLD);
    font.CreateFontIndirect(&lf);
    c.dc.SelectObject(&font);
    c.dc.SetTextColor(RGB(255, 0, 0));
    c.dc.TextOut(5, 6, CString(L"88.45"));
    auto found = TextLog::Find(CString(L"88.4"));
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].text, CString(L"88.45"));
    EXPECT_EQ(found[0].rect, CRect(5, 6, 5 + c.dc.GetTextExtent(CString(L"88.45")).cx, 20));
    EXPECT_EQ(found[0].face, CString(L"Arial"));
    EXPECT_EQ(found[0].height, 14);
    EXPECT_EQ(found[0].weight, FW_BOLD);
    EXPECT_EQ(found[0].color, RGB(255, 0, 0));
    EXPECT_FALSE(found[0].onScreen);
    TextLog::Clear();
    EXPECT_TRUE(TextLog::Entries().empty());
}

TEST(FontText, BadCharactersAndMissingGlyphsNeverCrash) {
    Canvas c(200, 30);
    std::wstring bad;
    bad += L'a';
    bad += static_cast<wchar_t>(0xFFFD);    // what a failed conversion leaves
    bad += static_cast<wchar_t>(0xD800);    // a lone surrogate
    bad += static_cast<wchar_t>(0x10FFFF);  // a noncharacter
    bad += static_cast<wchar_t>(0x7FFFFFFF);
    bad += L'\x01';
    bad += L'\t';
    bad += static_cast<wchar_t>(0xE000);    // private use: no face has it
    c.dc.TextOut(0, 0, CString(bad));
    CRect r(0, 0, 200, 30);
    c.dc.DrawText(CString(bad), &r, DT_WORDBREAK | DT_CENTER);
    EXPECT_GT(c.dc.GetTextExtent(CString(bad)).cx, 0);
    c.dc.TextOut(0, 0, nullptr, 5);
    c.dc.DrawText(nullptr, 3, &r, 0);
    c.dc.ExtTextOut(0, 0, ETO_OPAQUE, nullptr, nullptr, 4, nullptr);
    SUCCEED();
}

TEST(FontText, AbsurdFontSizesAreClampedNotFatal) {
    Canvas c(50, 50);
    for (int h : {0, 1, -1, 100000, -100000}) {
        CFont f;
        LOGFONT lf = Font(L"Arial", h, h > 0 ? 100000 : 0);
        f.CreateFontIndirect(&lf);
        c.dc.SelectObject(&f);
        c.dc.TextOut(0, 0, CString(L"Ag中"));
        EXPECT_GT(c.dc.GetTextExtent(CString(L"A")).cy, 0) << h;
        c.dc.SelectStockObject(SYSTEM_FONT);
    }
}

TEST(FontText, GlyphCacheRendersEachCharacterOnce) {
    auto f = FontInstance::Get(Font(L"Arial", -15));
    f->GetGlyph(L'恒');
    f->GetGlyph('A');
    std::size_t before = f->RenderCount();
    for (int i = 0; i < 100; ++i) {
        f->GetGlyph(L'恒');
        f->GetGlyph('A');
    }
    EXPECT_EQ(f->RenderCount(), before);
}

}  // namespace
