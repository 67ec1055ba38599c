// Gadgets: how a value cell cuts, trims and converts its text; how captions
// and cells draw; what the symbol box does with Enter, the arrows and a
// commit in other letter case.
#include "FullPageTestSupport.h"

#include "fullpage/Gadget.h"
#include "platform/CodePage.h"
#include "platform/TextHelpers.h"
#include "platform/ui/DC.h"
#include "platform/ui/TestDriver.h"

namespace {

class GadgetTest : public FullPageTest {};

CString Big5Text(const char* bytes) { return CString(MultiByteToWide(CP_BIG5, bytes, std::strlen(bytes)).c_str()); }

}  // namespace

TEST_F(GadgetTest, an_item_cuts_its_value_by_span_or_piece_and_trims_it) {
    // "AB" and one Big5 character (0xA4 0xA4, U+4E2D).
    const CString abChar = Big5Text("AB\xA4\xA4");
    struct Case {
        DWORD first, last;
        const wchar_t* separators;
        int piece;
        CString value;
        CString expected;
    } cases[] = {
        // The span's last byte is the character's lead byte: the whole
        // character is taken, never half of it.
        {0, 2, L"", 0, abChar, abChar},
        {0, 1, L"", 0, abChar, L"AB"},
        {1, 5, L"", 0, abChar, Big5Text("B\xA4\xA4")},
        // The span applies only when its first byte is below the value's
        // length in characters: 20 double-byte characters (40 bytes) are
        // shown whole by a span from byte 26, and 30 of them (60 bytes) are
        // cut to bytes 26..51, characters 14 to 26.
        {5, 9, L"", 0, L"ABC", L"ABC"},
        {26, 51, L"", 0, CString(std::wstring(20, L'中').c_str()), CString(std::wstring(20, L'中').c_str())},
        {26, 51, L"", 0, CString(std::wstring(30, L'中').c_str()), CString(std::wstring(13, L'中').c_str())},
        {20, 40, L"", 0, CString(std::wstring(20, L'中').c_str()), CString(std::wstring(20, L'中').c_str())},
        {18, 40, L"", 0, CString(std::wstring(20, L'中').c_str()), CString(std::wstring(11, L'中').c_str())},
        // A value too short for the span goes on to its piece.
        {11, 19, L"/", 2, L"1.20/1.30", L"1.30"},
        {2, 9, L"", 0, L"  ABC  ", L"ABC"},
        {0, 0, L"/", 2, L"1.20/1.30", L"1.30"},
        {0, 0, L"/", 3, L"1.20/1.30", L""},
        {0, 0, L"/", 1, L"", L""},
        {0, 0, L"", 0, L"  whole value \t", L"whole value"},
    };
    for (const Case& c : cases) {
        CGadgetItemObj item;
        item.SetByteSpan(c.first, c.last);
        item.SetDisplayFormat(c.separators, c.piece);
        item.SetText(c.value);
        EXPECT_EQ(item.GetText(), c.expected) << c.first << ".." << c.last << " piece " << c.piece << " of "
                                              << Narrow(c.value);
    }
}

TEST_F(GadgetTest, a_span_is_set_only_when_its_first_byte_is_below_its_last) {
    CGadgetItemObj item;
    item.SetByteSpan(5, 5);
    item.SetByteSpan(6, 2);
    EXPECT_EQ(item.m_spanFirst, 0u);
    EXPECT_EQ(item.m_spanLast, 0u);
    item.SetByteSpan(27, 52);
    EXPECT_EQ(item.m_spanFirst, 27u);
    EXPECT_EQ(item.m_spanLast, 52u);
}

TEST_F(GadgetTest, a_long_value_of_double_byte_characters_is_cut_without_reading_past_it) {
    // 600 Chinese characters: cut to 500 (1,000 bytes), then spanned.
    std::wstring many(600, L'中');
    CString cut = CutByteSpan(CString(many.c_str()), 990, 5000);
    EXPECT_EQ(cut.GetLength(), 5);
}

TEST_F(GadgetTest, simplified_chinese_converts_a_cell_text) {
    SetTextLanguage(2);
    CGadgetItemObj item;
    item.SetText(L"國企");
    EXPECT_EQ(item.GetText(), CString(L"国企"));
}

// Fonts and brushes are kept between draws, a few at a time: cells of more
// fonts and colours than are kept, drawn in turn and again, each draw in its
// own font, size and colours, and its box filled with its own background.
TEST_F(GadgetTest, cells_of_many_fonts_and_colours_drawn_in_turn_each_keep_their_own) {
    TestDriver::RecordDrawnTexts();
    CDC dc;
    dc.BindScreen(POINT{0, 0}, RECT{0, 0, 240, 320});
    const wchar_t* faces[] = {L"Arial", L"Courier New", L"Times New Roman"};
    std::vector<std::unique_ptr<CGadgetItemObj>> cells;
    for (int i = 0; i < 12; ++i) {
        auto item = std::make_unique<CGadgetItemObj>();
        item->m_rect = RECT{0, i * 24, 200, i * 24 + 24};
        item->m_font.lfHeight = -(10 + i);
        SetFontFace(item->m_font, faces[i % 3]);
        item->m_crBack = RGB(i * 20, 0, 0);
        item->m_crText = RGB(0, 255 - i * 20, 0);
        CString text;
        text.Format(L"cell %c", static_cast<wchar_t>(L'A' + i));
        item->SetText(text);
        cells.push_back(std::move(item));
    }
    for (int round = 0; round < 2; ++round) {
        TextLog::Clear();
        for (auto& c : cells) c->Draw(&dc);
        for (int i = 0; i < 12; ++i) {
            SCOPED_TRACE(i);
            const auto drawn = TextLog::Find(cells[static_cast<std::size_t>(i)]->GetText());
            ASSERT_EQ(drawn.size(), 1u);
            EXPECT_EQ(drawn[0].face, CString(faces[i % 3]));
            EXPECT_EQ(drawn[0].color, RGB(0, 255 - i * 20, 0));
            EXPECT_EQ(dc.GetPixel(1, i * 24 + 1), RGB(i * 20, 0, 0));
        }
        // Heights grow with the requested sizes.
        EXPECT_LT(TextLog::Find(L"cell A")[0].height, TextLog::Find(L"cell L")[0].height);
    }
}

TEST_F(GadgetTest, a_cell_draws_red_while_changed_in_its_own_colour_after_and_its_text_as_it_came) {
    TestDriver::RecordDrawnTexts();
    CDC dc;
    dc.BindScreen(POINT{0, 0}, RECT{0, 0, 240, 320});
    CGadgetItemObj item;
    item.m_rect = RECT{10, 10, 110, 40};
    item.m_crBack = 0x000000;
    item.m_crText = 0xFFFFFF;
    item.m_align = ALIGN_CENTRE;
    item.SetText(L"123.45");
    item.m_bChanged = 1;
    TextLog::Clear();
    item.Draw(&dc);
    auto drawn = TextLog::Find(L"123.45");
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].color, RGB(255, 0, 0));
    item.m_bChanged = 0;
    TextLog::Clear();
    item.Draw(&dc);
    drawn = TextLog::Find(L"123.45");
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].color, 0xFFFFFFu);
    // Centred in its cell.
    EXPECT_NEAR((drawn[0].rect.left + drawn[0].rect.right) / 2, 60, 2);
    // An "&" is text, not a mnemonic marker (drawn with prefix processing
    // "AT&T" would lose its "&").
    item.SetText(L"AT&T && CO");
    TextLog::Clear();
    item.Draw(&dc);
    EXPECT_EQ(TextLog::Find(L"AT&T && CO").size(), 1u);
}

TEST_F(GadgetTest, a_caption_sits_at_the_top_or_is_centred_by_the_spare_height) {
    TestDriver::RecordDrawnTexts();
    CDC dc;
    dc.BindScreen(POINT{0, 0}, RECT{0, 0, 240, 320});
    CGadgetStaticObj g;
    g.m_caption = L"Bid";
    g.m_font.lfHeight = 16;
    CFont f;
    f.CreateFontIndirect(&g.m_font);
    dc.SelectObject(&f);
    const int h = dc.GetTextExtent(CString(L"Bid")).cy;
    struct Case {
        int boxHeight, expectedTop;
    } cases[] = {{h + 1, 0}, {h + 3, 2}, {h - 4, 0}, {h + 10, 5}};
    for (const Case& c : cases) {
        g.m_rect = RECT{0, 100, 40, 100 + c.boxHeight};
        TextLog::Clear();
        g.Draw(&dc);
        auto drawn = TextLog::Find(L"Bid");
        ASSERT_EQ(drawn.size(), 1u);
        EXPECT_EQ(drawn[0].rect.top - 100, c.expectedTop) << "box height " << c.boxHeight;
    }
}

TEST_F(GadgetTest, a_static_frame_is_drawn_in_the_frame_colour_only_when_switched_on) {
    CDC dc;
    dc.BindScreen(POINT{0, 0}, RECT{0, 0, 240, 320});
    CGadgetStaticObj g;
    g.m_rect = RECT{20, 20, 60, 40};
    g.m_crBack = 0x00FF00;
    g.m_crFrame = 0x0000FF;
    g.m_bFrame = 1;
    g.Draw(&dc);
    EXPECT_EQ(TestDriver::PixelAt(20, 30), 0x0000FFu);
    EXPECT_EQ(TestDriver::PixelAt(30, 30), 0x00FF00u);
    g.m_bFrame = 0;
    g.Draw(&dc);
    EXPECT_EQ(TestDriver::PixelAt(20, 30), 0x00FF00u);
}

namespace {

// A page that records what its symbol boxes commit.
class EditPage : public CKvPDAFullPage {
public:
    std::vector<CString> applied;
    LRESULT WindowProc(UINT msg, WPARAM wp, LPARAM lp) override {
        if (msg == WM_GADGETEDIT) applied.push_back(reinterpret_cast<CGadgetSymbolObj*>(lp)->GetText());
        return CKvPDAFullPage::WindowProc(msg, wp, lp);
    }
};

}  // namespace

TEST_F(GadgetTest, the_symbol_box_commits_in_capitals_and_steps_numbers_with_the_arrows) {
    host->connected = 0;
    EditPage page;
    Create(page);
    CGadgetSymbolObj* g = page.CreateSymbolGadget(&page.EnglishList(), RECT{0, 0, 60, 20}, L"Quote", L"", L"5",
                                                  0xFFFFFF, 0xFF, 0xFF, 15, 0, L"Courier", 1, 0, 1, 0, 0, 0, 0, L"*",
                                                  L"", L"");
    page.ChooseActiveByLanguage();
    page.ShowPage();
    TestDriver::Pump();
    ASSERT_TRUE(g->m_edit.GetSafeHwnd());
    EXPECT_TRUE(g->m_edit.IsWindowVisible());

    g->m_edit.SetFocus();
    g->m_edit.SetWindowText(L"");
    TestDriver::Type(L"hsi");
    TestDriver::Key(VK_RETURN);
    TestDriver::Pump();
    ASSERT_EQ(page.applied.size(), 1u);
    EXPECT_EQ(page.applied[0], CString(L"HSI"));
    EXPECT_EQ(g->m_symbol, CString(L"HSI"));

    // The same text in other letter case is no change.
    g->CommitEditText(L"hsi");
    EXPECT_EQ(page.applied.size(), 1u);

    // Arrows: 0 stays 0 going down, 5 goes to 6 and on to 7.
    g->m_edit.SetBoxText(L"0");
    TestDriver::Key(VK_UP);
    TestDriver::Pump();
    EXPECT_EQ(g->m_edit.m_text, CString(L"0"));
    g->m_edit.SetBoxText(L"5");
    TestDriver::Key(VK_DOWN);
    TestDriver::Key(VK_DOWN);
    TestDriver::Pump();
    EXPECT_EQ(g->m_edit.m_text, CString(L"7"));
    EXPECT_EQ(page.applied.back(), CString(L"7"));
    // The arrows step from the text last committed, not from what is typed
    // and not yet entered.
    TestDriver::Type(L"40");
    TestDriver::Pump();
    CString live;
    g->m_edit.GetWindowText(live);
    ASSERT_NE(live, CString(L"7"));
    TestDriver::Key(VK_DOWN);
    TestDriver::Pump();
    EXPECT_EQ(g->m_edit.m_text, CString(L"8"));
    EXPECT_EQ(page.applied.back(), CString(L"8"));
    g->m_edit.GetWindowText(live);
    EXPECT_EQ(live, CString(L"8"));
}

TEST_F(GadgetTest, a_symbol_gadget_without_a_box_never_makes_one) {
    CKvPDAFullPage page;
    Create(page);
    CGadgetSymbolObj* g = page.CreateSymbolGadget(&page.EnglishList(), RECT{0, 0, 60, 20}, L"Symbol", L"", L"", 0, 0,
                                                  0, 15, 0, L"Courier", 0, 0, 1, 1, 0, 0, 0, L"*", L"", L"");
    page.ChooseActiveByLanguage();
    page.ShowPage();
    TestDriver::Pump();
    EXPECT_FALSE(g->m_edit.GetSafeHwnd());
}

namespace {

// The screen's columns in rows [top, bottom) that hold a pixel other than
// the background, as runs of adjacent columns (first, last).
std::vector<std::pair<int, int>> InkRuns(int top, int bottom, COLORREF back) {
    std::vector<std::pair<int, int>> runs;
    for (int x = 0; x < 240; ++x) {
        bool ink = false;
        for (int y = top; y < bottom && !ink; ++y) ink = TestDriver::PixelAt(x, y) != back;
        if (!ink) continue;
        if (!runs.empty() && runs.back().second == x - 1) runs.back().second = x;
        else runs.emplace_back(x, x);
    }
    return runs;
}

void Cell(CGadgetItemObj& item, RECT r, int align, const wchar_t* face, int height) {
    item.m_rect = r;
    item.m_crBack = 0xFFFFFF;
    item.m_crText = 0x000000;
    item.m_align = align;
    item.m_font.lfHeight = height;
    SetFontFace(item.m_font, face);
}

}  // namespace

// A value wider than its cell is drawn narrowed, in the same font height and
// alignment, so every character shows inside the cell: "1 1 1 1 1 1 1" has
// seven strokes, and all seven are drawn.
TEST_F(GadgetTest, a_value_wider_than_its_cell_shows_every_character_inside_it) {
    TestDriver::RecordDrawnTexts();
    CDC dc;
    dc.BindScreen(POINT{0, 0}, RECT{0, 0, 240, 320});
    const RECT r{40, 10, 100, 30};
    for (int align : {ALIGN_LEFT, ALIGN_CENTRE, ALIGN_RIGHT}) {
        for (const wchar_t* face : {L"Courier", L"Arial"}) {
            SCOPED_TRACE(testing::Message() << "align " << align << " face " << Narrow(face));
            CBrush white;
            white.CreateSolidBrush(0xFFFFFF);
            CRect all(0, 0, 240, 40);
            dc.FillRect(&all, &white);
            CGadgetItemObj item;
            Cell(item, r, align, face, 16);
            item.SetText(L"1 1 1 1 1 1 1");
            TextLog::Clear();
            item.Draw(&dc);
            const auto runs = InkRuns(r.top, r.bottom, 0xFFFFFF);
            ASSERT_EQ(runs.size(), 7u);
            EXPECT_GE(runs.front().first, r.left);
            EXPECT_LT(runs.back().second, r.right);
            // The text log has the whole value, its font of the cell's height.
            auto drawn = TextLog::Find(L"1 1 1 1 1 1 1");
            ASSERT_EQ(drawn.size(), 1u);
            EXPECT_EQ(drawn[0].height, 16);
            // Aligned as the cell says: against its left or right edge, or about its middle.
            const int before = runs.front().first - r.left, after = r.right - 1 - runs.back().second;
            if (align == ALIGN_LEFT) {
                EXPECT_LE(before, 4);
            } else if (align == ALIGN_RIGHT) {
                EXPECT_LE(after, 4);
            } else {
                EXPECT_NEAR(before, after, 4);
            }
        }
    }
    // Chinese narrows the same way: a count-list title whose last character is kept.
    CGadgetItemObj title;
    Cell(title, RECT{0, 50, 120, 70}, ALIGN_LEFT, L"Courier", 16);
    title.SetText(L"00005 明珠銀行 頭牌經紀次數記錄");
    TextLog::Clear();
    title.Draw(&dc);
    auto drawn = TextLog::Find(L"頭牌經紀次數記錄");
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_LE(drawn[0].rect.right, 120);
    EXPECT_GT(InkRuns(50, 70, 0xFFFFFF).back().second, 100);  // the last character reaches the end
}

// A value that fits draws exactly as the plain drawing of its font and
// alignment did before values were narrowed.
TEST_F(GadgetTest, a_value_that_fits_draws_as_before_pixel_for_pixel) {
    CDC dc;
    dc.BindScreen(POINT{0, 0}, RECT{0, 0, 240, 320});
    const struct {
        const wchar_t* text;
        int align;
        const wchar_t* face;
        int height;
    } cases[] = {{L"225K( 26)", ALIGN_RIGHT, L"Courier", 14}, {L"22150/21900", ALIGN_CENTRE, L"Arial", -12},
                 {L"910", ALIGN_LEFT, L"Courier", 16},        {L"明珠銀行", ALIGN_CENTRE, L"Courier", 16},
                 {L"0.000", ALIGN_LEFT, L"Tahoma", 18}};
    for (const auto& c : cases) {
        SCOPED_TRACE(Narrow(c.text));
        CGadgetItemObj item;
        Cell(item, RECT{10, 10, 130, 34}, c.align, c.face, c.height);
        item.SetText(c.text);
        item.Draw(&dc);
        std::vector<COLORREF> gadget, plain;
        for (int y = 10; y < 34; ++y)
            for (int x = 10; x < 130; ++x) gadget.push_back(TestDriver::PixelAt(x, y));
        // The same cell drawn plainly: fill, font, one line in the rectangle.
        CBrush back;
        back.CreateSolidBrush(item.m_crBack);
        CRect r(10, 10, 130, 34);
        dc.FillRect(&r, &back);
        CFont font;
        const LOGFONT lf = DrawFont(item.m_font);
        font.CreateFontIndirect(&lf);
        CFont* old = dc.SelectObject(&font);
        dc.SetBkColor(item.m_crBack);
        dc.SetTextColor(item.m_crText);
        const UINT align = c.align == ALIGN_CENTRE ? DT_CENTER : c.align == ALIGN_RIGHT ? DT_RIGHT : DT_LEFT;
        dc.DrawText(item.GetText(), &r, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | align);
        dc.SelectObject(old);
        for (int y = 10; y < 34; ++y)
            for (int x = 10; x < 130; ++x) plain.push_back(TestDriver::PixelAt(x, y));
        EXPECT_EQ(gadget, plain);
    }
}
