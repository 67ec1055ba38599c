// The font cache stays within its bounds whatever fonts are asked for (a
// page file may name thousands), and a font it let go draws the same when
// it is used again.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "FontTestSupport.h"
#include "platform/ui/DC.h"
#include "platform/ui/FontInstance.h"

namespace {

struct Canvas : WhiteCanvas {
    using WhiteCanvas::WhiteCanvas;
    std::vector<std::uint32_t> Pixels() const {
        const Surface& s = *bmp.GetSurface();
        std::vector<std::uint32_t> out;
        for (int y = 0; y < s.Height(); ++y)
            for (int x = 0; x < s.Width(); ++x) out.push_back(s.GetPixel(x, y));
        return out;
    }
    // Draws text in a font made afresh, as a gadget does on every draw.
    void Draw(const LOGFONT& lf, const wchar_t* text, int x = 0, int y = 0) {
        CFont font;
        font.CreateFontIndirect(&lf);
        CFont* old = dc.SelectObject(&font);
        dc.TextOut(x, y, CString(text));
        dc.SelectObject(old);
    }
};

// The fonts a hostile page file asks for: every size up to the largest,
// several faces and weights, each a distinct font.
std::vector<LOGFONT> ManyFonts(int count) {
    static const wchar_t* faces[] = {L"Arial", L"Courier", L"Tahoma", L"Times New Roman", L"NoSuchFace", L"細明體"};
    std::vector<LOGFONT> out;
    for (int i = 0; i < count; ++i) {
        int height = -(8 + (i * 37) % 4100);  // up to -4096 and past it
        out.push_back(Font(faces[i % 6], height, 0, 100 * (1 + (i / 6) % 9)));
    }
    return out;
}

TEST(FontCache, thousands_of_distinct_fonts_stay_within_the_bounds) {
    Canvas c(240, 320);
    std::size_t most = 0, mostBytes = 0;
    for (const LOGFONT& lf : ManyFonts(2000)) {
        c.Draw(lf, L"08恒", -lf.lfHeight / 3, 0);  // large glyphs mostly off the canvas, still rendered
        most = std::max(most, FontInstance::CachedFonts());
        mostBytes = std::max(mostBytes, FontInstance::GlyphBytes());
    }
    EXPECT_LE(most, FontInstance::kMaxFonts);
    // The budget, past which one more glyph of the font drawing may go.
    EXPECT_LE(mostBytes, FontInstance::kGlyphBudget + FontInstance::kFontGlyphBytes);
    EXPECT_GT(mostBytes, 0u);
}

TEST(FontCache, a_font_let_go_and_used_again_draws_the_same) {
    const LOGFONT lf = Font(L"Tahoma", -15, 0, FW_BOLD);
    Canvas before(200, 40), after(200, 40);
    std::weak_ptr<FontInstance> first = FontInstance::Get(lf);
    before.Draw(lf, L"00005 恒生 Ag");
    Canvas other(240, 320);
    for (const LOGFONT& f : ManyFonts(static_cast<int>(FontInstance::kMaxFonts) + 10)) other.Draw(f, L"8");
    EXPECT_TRUE(first.expired()) << "the cache still holds the first font";
    after.Draw(lf, L"00005 恒生 Ag");
    EXPECT_EQ(before.Pixels(), after.Pixels());
}

// A font whose glyphs outgrow its share starts its glyph cache again: its
// bytes stay bounded and its text draws the same each time. Glyphs larger
// than a screen's worth are drawn from a shared buffer and never kept.
TEST(FontCache, one_font_with_more_glyphs_than_its_share_stays_bounded_and_draws_the_same) {
    for (int height : {-100, -512}) {
        SCOPED_TRACE(height);
        const LOGFONT lf = Font(L"Arial", height);
        auto font = FontInstance::Get(lf);
        std::size_t most = 0;
        Canvas first(240, 320), again(240, 320);
        first.Draw(lf, L"Wg恒");
        for (wchar_t ch = 0x4E00; ch < 0x4E00 + (height == -100 ? 600 : 60); ++ch) {
            font->GetGlyph(ch);
            most = std::max(most, font->Bytes());
        }
        EXPECT_LE(most, FontInstance::kFontGlyphBytes + 64 * 1024);
        if (height == -512) {
            EXPECT_LT(most, 64u * 1024);
        }
        again.Draw(lf, L"Wg恒");
        EXPECT_EQ(first.Pixels(), again.Pixels());
        EXPECT_NE(first.Pixels(), std::vector<std::uint32_t>(240 * 320, 0xFFFFFF));  // something was drawn
    }
}

// A glyph too large to keep is drawn only where the clip lets it: each part
// of it drawn through a clip is the same as that part of it drawn whole, on
// the background and over other ink alike, and nothing is drawn outside.
TEST(FontCache, a_large_glyph_drawn_through_a_clip_is_that_part_of_it_drawn_whole) {
    const LOGFONT lf = Font(L"Arial", -300, 0, FW_BOLD);
    const int w = 240, h = 320;
    auto paint = [&](Canvas& c, const RECT* clip) {
        c.dc.FillSolidRect(0, 100, w, 40, RGB(10, 120, 30));  // other ink under part of the text
        CFont font;
        font.CreateFontIndirect(&lf);
        CFont* old = c.dc.SelectObject(&font);
        c.dc.SetBkMode(TRANSPARENT);
        c.dc.SetTextColor(RGB(200, 0, 0));
        c.dc.ExtTextOut(-20, -10, clip ? ETO_CLIPPED : 0, clip, CString(L"W\u6052"), nullptr);
        c.dc.SelectObject(old);
    };
    Canvas whole(w, h);
    paint(whole, nullptr);
    const auto all = whole.Pixels();
    Canvas blank(w, h);
    blank.dc.FillSolidRect(0, 100, w, 40, RGB(10, 120, 30));
    const auto before = blank.Pixels();
    ASSERT_NE(all, before) << "the text drew nothing";
    const RECT clips[] = {{0, 0, w, h}, {30, 40, 90, 170}, {200, 250, 240, 320}, {-50, -50, 5, 7}, {100, 0, 101, 320}};
    for (const RECT& r : clips) {
        SCOPED_TRACE(testing::Message() << r.left << "," << r.top << "," << r.right << "," << r.bottom);
        Canvas part(w, h);
        paint(part, &r);
        const auto got = part.Pixels();
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                const bool inside = x >= r.left && x < r.right && y >= r.top && y < r.bottom;
                const std::size_t i = static_cast<std::size_t>(y) * w + x;
                ASSERT_EQ(got[i], inside ? all[i] : before[i]) << "at " << x << "," << y;
            }
        }
    }
}

// The fonts let go first are those least recently used: one drawn all the
// while stays, one drawn only at the start goes.
TEST(FontCache, the_least_recently_used_font_goes_first) {
    const LOGFONT busy = Font(L"Arial", -14), idle = Font(L"Arial", -16);
    std::weak_ptr<FontInstance> busyFont = FontInstance::Get(busy), idleFont = FontInstance::Get(idle);
    Canvas c(240, 320);
    c.Draw(idle, L"1");
    for (const LOGFONT& f : ManyFonts(static_cast<int>(FontInstance::kMaxFonts))) {
        c.Draw(f, L"8");
        c.Draw(busy, L"1");
    }
    EXPECT_FALSE(busyFont.expired());
    EXPECT_TRUE(idleFont.expired());
}

// A font held by its user outlives the cache's hold on it and keeps drawing.
TEST(FontCache, a_held_font_outlives_the_cache) {
    auto held = FontInstance::Get(Font(L"Courier", -13));
    const int before = held->TextWidth(L"12345", 5);
    Canvas other(240, 320);
    for (const LOGFONT& f : ManyFonts(static_cast<int>(FontInstance::kMaxFonts) * 2)) other.Draw(f, L"8");
    EXPECT_EQ(held->TextWidth(L"12345", 5), before);
    const Glyph& g = held->GetGlyph('7');
    EXPECT_GT(g.width, 0);
}

}  // namespace
