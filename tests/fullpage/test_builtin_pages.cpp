// The quote, market-depth and count-list pages on their own: layouts for
// each orientation, the value rules (change colours, shortened volumes, the
// "Relative" colour), the contract box, the count lists and their byte
// spans, turning the screen and switching the language.
#include "FullPageTestSupport.h"

#include "fullpage/KvPDAFpgHKEXT.h"
#include "fullpage/KvPDAFpgMarketD.h"
#include "fullpage/KvPDAFpgQuote.h"
#include "platform/CodePage.h"
#include "platform/TextHelpers.h"
#include "platform/ui/TestDriver.h"

namespace {

class BuiltinTest : public FullPageTest {
protected:
    // Both lookups return the first match in the page's active list, or nullptr; keys compare
    // exactly, so case matters.
    CGadgetObj* ByKey(CKvPDAFullPage& page, const wchar_t* key) {
        for (CGadgetObj* g : *page.GetActiveList())
            if (g->m_key == key) return g;
        return nullptr;
    }
    CGadgetObj* ByField(CKvPDAFullPage& page, const wchar_t* field) {
        for (CGadgetObj* g : *page.GetActiveList())
            if (g->GetKind() == GADGET_ITEM && static_cast<CGadgetItemObj*>(g)->m_fieldCode == field) return g;
        return nullptr;
    }
};

}  // namespace

// Values under 1000 stay as they are, while commas and a K suffix are read as part of the number.
// Shortening uses the unrounded value, so 999,999 stays in thousands and becomes 1000.00K rather
// than 1.00M. Negative values and text that is not a number come back unchanged.
TEST_F(BuiltinTest, quote_volumes_are_shortened_on_the_unrounded_value) {
    struct Case {
        const wchar_t* in;
        const wchar_t* out;
    } cases[] = {
        {L"999", L"999"},           {L"1000", L"1.00K"},         {L"1,234,567", L"1.23M"},
        {L"999,999", L"1000.00K"},  {L"1,000,000", L"1.00M"},    {L"1,500K", L"1.50M"},
        {L"12K", L"12.00K"},        {L"-5000", L"-5000"},        {L"abc", L"abc"},
    };
    for (const Case& c : cases) EXPECT_EQ(CKvPDAFpgQuote::ShortenVolume(c.in), CString(c.out)) << Narrow(c.in);
}

TEST_F(BuiltinTest, quote_change_colours_the_last_and_change_cells_only) {
    CKvPDAFpgQuote page;
    Create(page);
    // QUOTE.FPG loads as the page named Quote.fpg with 27 gadgets in its active list.
    ASSERT_EQ(page.LoadSettings(L"QUOTE.FPG"), 1);
    EXPECT_EQ(page.GetPageName(), CString(L"Quote.fpg"));
    ASSERT_EQ(page.GetActiveList()->size(), 27u);
    CGadgetObj* last = ByKey(page, L"Last");
    CGadgetObj* chg = ByKey(page, L"Chg");
    CGadgetObj* bid = ByField(page, L"L129");
    ASSERT_TRUE(last && chg && bid);
    const COLORREF bidColour = bid->m_crText;
    const int chgRow = page.IndexInActive(chg);
    struct Case {
        const wchar_t* value;
        COLORREF colour;
    } cases[] = {{L"+0.000", 0xFFFFFF}, {L"+0.5", 0x00FF00}, {L"-0.5", 0x0000FF}, {L"0.5", 0x0000FF},
                 {L" +1.20 ", 0x00FF00}};
    for (const Case& c : cases) {
        page.OnFieldUpdate(chgRow, 0, L"00005", 140, 2, c.value);
        EXPECT_EQ(last->m_crText, c.colour) << Narrow(c.value);
        EXPECT_EQ(chg->m_crText, c.colour) << Narrow(c.value);
    }
    EXPECT_EQ(bid->m_crText, bidColour);
    EXPECT_EQ(chg->GetText(), CString(L"+1.20"));
    const int volRow = page.IndexInActive(ByField(page, L"L147"));
    // The volume field 147 goes through the same shortening, so 12,345,678 shows as 12.35M.
    page.OnFieldUpdate(volRow, 0, L"00005", 147, 2, L"12,345,678");
    EXPECT_EQ(ByField(page, L"L147")->GetText(), CString(L"12.35M"));
}

TEST_F(BuiltinTest, quote_layout_follows_the_area_at_load_and_the_flag_after_a_turn) {
    {
        CKvPDAFpgQuote square;
        // A square 240x240 area gives the portrait layout, while 320x168 gives the landscape one.
        Create(square, 240, 240);
        square.LoadSettings(L"QUOTE.FPG");
        EXPECT_EQ(square.GetActiveList()->at(2)->m_rect.right, 240);  // portrait
    }
    CKvPDAFpgQuote page;
    Create(page, 320, 168);
    page.LoadSettings(L"QUOTE.FPG");
    EXPECT_EQ(page.GetActiveList()->at(2)->m_rect.right, 320);
    page.SetSymbol(L"00005");
    // The answered record offers field code 3, the one pushed at the end of the test.
    host->Answer(L"00005", "3");
    page.ShowPage();
    CGadgetItemObj* lastCell = static_cast<CGadgetItemObj*>(ByField(page, L"L133"));
    ASSERT_TRUE(lastCell->m_bWatching);
    // After the turn the layout is rebuilt, so the last-price cell is looked up again. It must
    // still be watching and still receive the pushed value, and the symbol must survive in both
    // the gadget and its edit box.
    page.SetLandscape(0);
    page.OnLayoutChanged(0, 0, 240, 300);
    EXPECT_EQ(page.GetActiveList()->at(2)->m_rect.right, 240);
    EXPECT_EQ(page.FirstSymbolGadget()->m_symbol, CString(L"00005"));
    EXPECT_EQ(page.FirstSymbolGadget()->m_edit.m_text, CString(L"00005"));
    lastCell = static_cast<CGadgetItemObj*>(ByField(page, L"L133"));
    EXPECT_TRUE(lastCell->m_bWatching);
    host->Push(L"00005", '3', L"43.20");
    EXPECT_EQ(lastCell->GetText(), CString(L"43.20"));
}

TEST_F(BuiltinTest, quote_keeps_its_symbol_in_quote_rec) {
    {
        // The first page is destroyed at the end of the block, so the second page can only get
        // 00941 from what was stored when the symbol was set.
        CKvPDAFpgQuote page;
        Create(page);
        page.LoadSettings(L"QUOTE.FPG");
        page.SetSymbol(L"00941");
        // The box shows it too, not the symbol it had before.
        CString shown;
        page.FirstSymbolGadget()->m_edit.GetWindowText(shown);
        EXPECT_EQ(shown, CString(L"00941"));
    }
    CKvPDAFpgQuote again;
    Create(again);
    again.LoadSettings(L"QUOTE.FPG");
    EXPECT_EQ(again.FirstSymbolGadget()->m_symbol, CString(L"00941"));
}

TEST_F(BuiltinTest, depth_contracts_choose_the_symbol_and_restart_the_data) {
    CKvPDAFpgMarketD page;
    Create(page);
    // MARKETD.FPG loads as MarketD.fpg with 48 gadgets, and the contract box starts on entry 0,
    // which ShowPage requests as .HSINF1.
    ASSERT_EQ(page.LoadSettings(L"MARKETD.FPG"), 1);
    EXPECT_EQ(page.GetPageName(), CString(L"MarketD.fpg"));
    ASSERT_EQ(page.GetActiveList()->size(), 48u);
    EXPECT_EQ(page.m_contracts.GetCurSel(), 0);
    page.ShowPage();
    EXPECT_TRUE(host->Pending(L".HSINF1"));
    host->Answer(L".HSINF1", "123456");
    const wchar_t* expected[] = {L".HSINF1", L".HSINF2", L".HHI", L".HHIC2"};
    for (int i = 0; i < 4; ++i) {
        page.m_contracts.SetCurSel(i);
        page.OnContractSelChange();
        EXPECT_EQ(page.FirstSymbolGadget()->m_symbol, CString(expected[i]));
    }
    // Each choice stops the last one's request and asks for the new one.
    EXPECT_TRUE(host->Pending(L".HHIC2"));
    // After four choices only one request is left pending, the one for the last choice.
    EXPECT_EQ(host->securities->GetPendingCount(), 1u);
    // Depth level 3 and level 5 fields.
    EXPECT_NE(ByKey(page, L"bid3"), nullptr);
    EXPECT_EQ(static_cast<CGadgetItemObj*>(ByKey(page, L"bid3"))->m_fieldCode, CString(L"L193"));
    EXPECT_EQ(static_cast<CGadgetItemObj*>(ByKey(page, L"avol5"))->m_fieldCode, CString(L"L206"));
    EXPECT_EQ(static_cast<CGadgetItemObj*>(ByKey(page, L"bvol1"))->m_fieldCode, CString(L"L151"));
}

TEST_F(BuiltinTest, depth_relative_colour_follows_the_sign) {
    struct Case {
        const wchar_t* value;
        long colour;
    } cases[] = {{L"+0.00", 0x000000}, {L"+12.5", 0x008000}, {L"-3", 0x0000FF}, {L"+1-2", 0x008000}, {L"12", -1}};
    for (const Case& c : cases) EXPECT_EQ(CKvPDAFpgMarketD::RelativeColour(c.value), c.colour) << Narrow(c.value);
    CKvPDAFpgMarketD page;
    Create(page);
    page.LoadSettings(L"MARKETD.FPG");
    CGadgetObj* rel = ByKey(page, L"Relative");
    ASSERT_NE(rel, nullptr);
    // The colour rule is applied only for the exact key Relative, so a lowercase key leaves the
    // text black.
    rel->m_key = L"relative";  // another case is another key
    page.OnFieldUpdate(page.IndexInActive(rel), 0, L".HSINF1", 140, 2, L"-3");
    EXPECT_EQ(rel->m_crText, 0x000000u);
    rel->m_key = L"Relative";
    page.OnFieldUpdate(page.IndexInActive(rel), 0, L".HSINF1", 140, 2, L"-3");
    EXPECT_EQ(rel->m_crText, 0x0000FFu);
}

TEST_F(BuiltinTest, depth_language_switch_relabels_and_keeps_the_entry) {
    CKvPDAFpgMarketD page;
    Create(page);
    page.LoadSettings(L"MARKETD.FPG");
    page.m_contracts.SetCurSel(2);
    page.OnContractSelChange();
    host->language = 0;
    // The language change relabels the contract box and keeps its choice. It also switches the
    // active list to the Chinese one, which shows field 119, and keeps .HHI as the symbol.
    SetTextLanguage(0);
    page.UpdateCommandBar();
    CString text;
    page.m_contracts.GetLBText(2, text);
    EXPECT_EQ(text, CString(L"國企期指即月"));
    EXPECT_EQ(page.m_contracts.GetCurSel(), 2);
    EXPECT_EQ(page.GetActiveList(), &page.ChineseList());
    EXPECT_EQ(page.FirstSymbolGadget()->m_symbol, CString(L".HHI"));
    // The Chinese list shows field 119 where the English one shows 118.
    EXPECT_NE(ByField(page, L"L119"), nullptr);
    EXPECT_EQ(ByField(page, L"L118"), nullptr);
    // Language 2 gives the Simplified form of the same label.
    host->language = 2;
    page.UpdateCommandBar();
    page.m_contracts.GetLBText(2, text);
    EXPECT_EQ(text, CString(L"国企期指即月"));
}

// A symbol given when the page opens is followed while the contract box
// still shows entry 0; the next choice or change of language puts the box's
// contract back on the symbol gadget.
TEST_F(BuiltinTest, depth_a_given_symbol_is_followed_until_the_box_is_used) {
    CKvPDAFpgMarketD page;
    Create(page);
    page.LoadSettings(L"MARKETD.FPG");
    page.SetSymbol(L".HSINF2");
    EXPECT_EQ(page.m_contracts.GetCurSel(), 0);
    EXPECT_EQ(page.FirstSymbolGadget()->m_symbol, CString(L".HSINF2"));
    page.ShowPage();
    EXPECT_EQ(page.FirstSymbolGadget()->m_subscribedCode, CString(L".HSINF2"));
    // Changing the language while the box still shows entry 0 replaces the given .HSINF2 with
    // entry 0's .HSINF1, both as the symbol and as the subscription.
    host->language = 0;
    page.UpdateCommandBar();
    EXPECT_EQ(page.FirstSymbolGadget()->m_symbol, CString(L".HSINF1"));
    EXPECT_EQ(page.FirstSymbolGadget()->m_subscribedCode, CString(L".HSINF1"));
    // Once the box is used, a choice overrides the symbol set just before it.
    page.SetSymbol(L".HHI");
    page.m_contracts.SetCurSel(3);
    page.OnContractSelChange();
    EXPECT_EQ(page.FirstSymbolGadget()->m_symbol, CString(L".HHIC2"));
}

TEST_F(BuiltinTest, count_lists_show_their_byte_span_of_the_same_records) {
    CKvPDAFpgHKEXT page;
    Create(page);
    // HKEXT.FPG starts on the 26-gadget today list, and its symbol box text 5 makes ShowPage
    // request H5..
    ASSERT_EQ(page.LoadSettings(L"HKEXT.FPG"), 1);
    EXPECT_EQ(page.GetActiveList(), &page.m_today);
    ASSERT_EQ(page.m_today.size(), 26u);
    EXPECT_EQ(page.FirstSymbolGadget()->GetText(), CString(L"5"));
    page.ShowPage();
    ASSERT_TRUE(host->Pending(L"H5."));
    // The record base of 9000 is why the push below goes to record key #000009001.
    host->Answer(L"H5.", "", 9000);
    // 78 bytes: three periods of counts.
    std::string rec = std::string(27, 'a') + std::string(26, 'b') + std::string(25, 'c');
    host->Push(L"#000009001", 63, CString(std::wstring(rec.begin(), rec.end()).c_str()));
    // Row 6 of the today list shows the first 27 bytes of the record, and row 6 of the five-day
    // list the next 26. The today row stops watching once its list is no longer active.
    CGadgetItemObj* row1 = static_cast<CGadgetItemObj*>(page.m_today[6]);
    EXPECT_EQ(row1->GetText(), CString(std::wstring(27, L'a').c_str()));
    page.m_period.SetCurSel(1);
    page.OnPeriodSelChange();
    EXPECT_EQ(page.GetActiveList(), &page.m_fiveDay);
    EXPECT_EQ(page.FirstSymbolGadget()->m_symbol, CString(L"H5."));
    EXPECT_EQ(page.m_fiveDay[6]->GetText(), CString(std::wstring(26, L'b').c_str()));
    EXPECT_FALSE(row1->m_bWatching);
    // Double tap: the chart of the typed code, not of the list symbol.
    page.SendMessage(WM_LBUTTONDBLCLK, 0, MAKELPARAM(5, 5));
    ASSERT_FALSE(host->opened.empty());
    EXPECT_EQ(host->opened.back().symbol, CString(L"5"));
}

TEST_F(BuiltinTest, count_list_titles_are_gb_only_in_simplified_chinese) {
    CKvPDAFpgHKEXT page;
    Create(page);
    page.LoadSettings(L"HKEXT.FPG");
    CString t;
    page.m_period.GetLBText(0, t);
    // In English and Traditional Chinese the titles are the Traditional ones; only language 2
    // gives the Simplified titles, and the selection is kept.
    EXPECT_EQ(t, CString(L"當日總次數"));  // English shows the Big5 titles
    page.m_period.SetCurSel(2);
    host->language = 2;
    page.UpdateCommandBar();
    page.m_period.GetLBText(2, t);
    EXPECT_EQ(t, CString(L"二十日总次数"));
    EXPECT_EQ(page.m_period.GetCurSel(), 2);
}
