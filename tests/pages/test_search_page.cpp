// The symbol search page: the menu and symbol files (comments, commas,
// unknown sections, duplicates, overlong lines, names that would leave the
// data folder), the "ALL" sector, the three search types in the three
// languages, and the page: default market, results, opening a symbol.
#include "ChainFixture.h"

#include "pages/KvPDASearch.h"
#include "pages/SearchData.h"
#include "platform/CodePage.h"

namespace {

std::string Big5(const wchar_t* text) { return WideToMultiByte(CP_BIG5, text, std::wcslen(text)); }

std::string Menu() {
    return "# markets\n[main]\nHKSE=HK Stocks," + Big5(L"港股") + "\nHKFE=HK Futures\n  \nBAD/KEY=Bad\n"
           "[HKSE]\nSTOCK=Stocks," + Big5(L"股票") + ", hkexs.fpg \nWARRANT=Warrants\n[HKFE]\nFUTURE=Futures," +
           Big5(L"期貨") + ",FUTURE\n[NOSUCH]\nX=Y\n";
}

std::string Stocks() {
    return "[STOCK]\n00005=PEARL BANK," + Big5(L"明珠銀行") + "\n00001=HARBOUR HOLDINGS," + Big5(L"港灣控股") +
           ",QUOTE.FPG\n00005=SECOND DEFINITION\n50001=FIVE\n# comment\n[WARRANT]\n13456=DRAGON CALL\n00005=PEARL AGAIN\n"
           "[NOTASECTOR]\n99999=LOST\n[STOCK]\n" + std::string(300, 'A') + "=TOO LONG\n";
}

std::vector<CString> Codes(const std::vector<const CSearchData*>& found) {
    std::vector<CString> out;
    for (auto* f : found) out.push_back(f->key);
    return out;
}

class SearchTest : public ChainTest {
protected:
    CKvPDASearch page;
    void TearDown() override {
        page.DestroyWindow();
        ChainTest::TearDown();
    }
};

}  // namespace

TEST(SearchFiles, menu_and_symbol_files_build_the_tree) {
    CSymbolTree tree;
    tree.LoadMenu(Menu());
    ASSERT_EQ(tree.MarketKeys().size(), 3u);
    CSearchData* hkse = tree.Market(L"HKSE");
    ASSERT_NE(hkse, nullptr);
    EXPECT_EQ(hkse->nameE, L"HK Stocks");
    EXPECT_EQ(hkse->nameC, L"港股");
    EXPECT_EQ(tree.Market(L"HKFE")->nameC, L"HK Futures");  // no comma: both names
    EXPECT_EQ(hkse->Child(L"STOCK")->page, L"HKEXS.FPG");
    EXPECT_EQ(hkse->Child(L"WARRANT")->nameC, L"");
    EXPECT_EQ(tree.MarketOfFile(L"KVSYMBOLS.hkse"), hkse);
    EXPECT_EQ(tree.MarketOfFile(L"kvsymbols.none"), nullptr);
    EXPECT_FALSE(tree.LoadSymbolFile(L"NONE", Stocks()));

    ASSERT_TRUE(tree.LoadSymbolFile(L"HKSE", Stocks()));
    CSearchData* stock = hkse->Child(L"STOCK");
    ASSERT_EQ(stock->children.size(), 3u);  // the duplicate and the overlong line are not added
    EXPECT_EQ(stock->Child(L"00005")->nameE, L"PEARL BANK");
    EXPECT_EQ(stock->Child(L"00005")->nameC, L"明珠銀行");
    EXPECT_EQ(stock->Child(L"00005")->page, L"HKEXS.FPG");  // the sector's
    EXPECT_EQ(stock->Child(L"00001")->page, L"QUOTE.FPG");
    EXPECT_EQ(hkse->Child(L"NOTASECTOR"), nullptr);

    tree.BuildAll(L"HKSE");
    ASSERT_EQ(hkse->childKeys.front(), L"ALL");
    CSearchData* all = hkse->Child(L"ALL");
    EXPECT_EQ(Codes(CSymbolTree::Search(*all, SearchType::CodeMatch, L"", 1)),
              (std::vector<CString>{L"00001", L"00005", L"13456", L"50001"}));
    // A later file adds to "ALL", which stays first and once.
    tree.LoadSymbolFile(L"HKSE", "[WARRANT]\n14567=PEARL PUT\n");
    tree.BuildAll(L"HKSE");
    EXPECT_EQ(hkse->Child(L"ALL")->children.size(), 5u);
    EXPECT_EQ(std::count(hkse->childKeys.begin(), hkse->childKeys.end(), CString(L"ALL")), 1);
}

TEST(SearchFiles, the_three_search_types_match_codes_and_names_as_shown) {
    CSymbolTree tree;
    tree.LoadMenu(Menu());
    tree.LoadSymbolFile(L"HKSE", Stocks());
    const CSearchData& stock = *tree.Market(L"HKSE")->Child(L"STOCK");
    struct Case { SearchType type; const wchar_t* input; int language; std::vector<CString> want; };
    const Case cases[] = {
        {SearchType::CodeMatch, L"5", 1, {L"50001"}},  // not 00005
        {SearchType::CodeMatch, L"0000", 1, {L"00001", L"00005"}},
        {SearchType::NameStart, L"pearl", 1, {L"00005"}},
        {SearchType::NameContain, L"BO", 1, {L"00001"}},
        {SearchType::NameContain, L"銀行", 0, {L"00005"}},
        {SearchType::NameStart, L"明珠", 0, {L"00005"}},
    };
    for (const Case& c : cases) EXPECT_EQ(Codes(CSymbolTree::Search(stock, c.type, c.input, c.language)), c.want) << c.input;
    EXPECT_EQ(CSymbolTree::Search(stock, SearchType::NameContain, L"", 1).size(), 3u);
}

TEST(SearchFiles, symbol_file_names_stay_plain_and_short) {
    EXPECT_EQ(CSymbolTree::SymbolFileName(L"HKSE"), L"kvsymbols.hkse");
    EXPECT_EQ(CSymbolTree::SymbolFileName(L"../../etc"), L"");
    EXPECT_EQ(CSymbolTree::SymbolFileName(L"A/B"), L"");
    // Fifty Chinese characters are a hundred bytes: refused, not cut.
    CString longKey;
    for (int i = 0; i < 50; ++i) longKey += L'港';
    EXPECT_EQ(CSymbolTree::SymbolFileName(longKey), L"");
}

TEST_F(SearchTest, the_default_market_is_hkse_and_a_search_lists_the_matches) {
    Write("kvsymbols.menu", Menu());
    Write("kvsymbols.hkse", Stocks());
    Open(page, L"Search");
    EXPECT_EQ(page.SelectedMarketKey(), L"HKSE");
    // The copy in the data folder is listed at once.
    ASSERT_NE(page.GetGrid(), nullptr);
    EXPECT_EQ(page.GetGrid()->GetRowCount(), 4);  // "ALL" is first
    page.GetSectorCombo().SetCurSel(1);             // STOCK
    page.GetInput().SetWindowText(L"pearl");
    page.GetTypeCombo().SetCurSel(1);
    page.Search();
    ASSERT_EQ(page.GetGrid()->GetRowCount(), 1);
    EXPECT_EQ(page.GetGrid()->GetCell(0, 0)->GetText(), L"00005");
    EXPECT_EQ(page.GetGrid()->GetCell(1, 0)->GetText(), L"PEARL BANK");
    // A file of no known market, or with a path, changes nothing.
    page.OnSymbolFileArrived(L"kvsymbols.none");
    page.OnSymbolFileArrived(L"../kvsymbols.hkse");
    EXPECT_EQ(page.GetGrid()->GetRowCount(), 1);
    ASSERT_TRUE(page.SaveSearchSettings());
    EXPECT_EQ(Read("Search.conf"), "[General]\nMARKET=HKSE\n");
}

TEST_F(SearchTest, opening_a_symbol_uses_its_page_the_futures_page_or_the_quote_page) {
    Write("kvsymbols.menu", Menu());
    Write("kvsymbols.hkfe", "[FUTURE]\nHSI=HSI FUTURES\n");
    Write("Search.conf", "[General]\nMARKET=HKFE\n");
    Open(page, L"Search");
    EXPECT_EQ(page.SelectedMarketKey(), L"HKFE");
    page.GetSectorCombo().SetCurSel(1);
    page.Search();
    page.OpenSymbol(0, 0);
    ASSERT_EQ(host.opened.size(), 1u);
    EXPECT_EQ(host.opened[0].kind, PAGE_FUTURES);
    EXPECT_EQ(host.opened[0].symbol, L"HSI");
    page.OpenSymbol(1, 0);  // a name: nothing
    EXPECT_EQ(host.opened.size(), 1u);

    Write("kvsymbols.hkse", Stocks());
    page.GetMarketCombo().SetCurSel(0);
    page.SendMessage(WM_COMMAND, MAKEWPARAM(1, CBN_SELCHANGE), 0);
    page.GetSectorCombo().SetCurSel(1);
    page.Search();
    host.openResult = 0;  // the stock's own page is not there
    page.OpenSymbol(0, 1);
    ASSERT_EQ(host.opened.size(), 3u);
    EXPECT_EQ(host.opened[1].name, L"HKEXS.FPG");
    EXPECT_EQ(host.opened[2].name, L"QUOTE.FPG");
    EXPECT_EQ(host.opened[2].symbol, L"00005");
}

TEST_F(SearchTest, a_menu_that_arrives_after_the_page_opened_is_read) {
    Open(page, L"Search");
    EXPECT_TRUE(page.GetTree().MarketKeys().empty());
    Write("kvsymbols.menu", Menu());
    Write("kvsymbols.hkse", Stocks());
    page.OnSymbolFileArrived(L"kvsymbols.menu");
    EXPECT_EQ(page.GetTree().MarketKeys().size(), 3u);
    page.OnSymbolFileArrived(L"kvsymbols.hkse");
    ASSERT_NE(page.GetGrid(), nullptr);
    EXPECT_EQ(page.GetGrid()->GetRowCount(), 4);
}

TEST(SearchFiles, binary_and_truncated_files_leave_a_usable_tree) {
    CSymbolTree tree;
    std::string junk;
    for (int i = 0; i < 5000; ++i) junk += static_cast<char>((i * 37) % 256);
    tree.LoadMenu(junk);
    tree.LoadMenu("[main]\nHKSE=HK Stocks\n[HKSE]\nSTOCK=Stocks,\xa4");  // cut inside a Big5 pair
    ASSERT_NE(tree.Market(L"HKSE"), nullptr);
    EXPECT_TRUE(tree.LoadSymbolFile(L"HKSE", junk));
    EXPECT_TRUE(tree.LoadSymbolFile(L"HKSE", std::string("[STOCK]\n00005=PEARL\0BANK\n00001", 30)));
    tree.BuildAll(L"HKSE");
    const CSearchData& stock = *tree.Market(L"HKSE")->Child(L"STOCK");
    EXPECT_EQ(CSymbolTree::Search(stock, SearchType::CodeMatch, L"00005", 1).size(), 1u);
}

// Every listing of the sectors (a market chosen, its file arrived) selects
// the first sector, "ALL", and searches it.
TEST_F(SearchTest, the_first_sector_is_selected_whenever_the_sectors_are_listed) {
    Write("kvsymbols.menu", Menu());
    Write("kvsymbols.hkse", Stocks());
    Open(page, L"Search");
    page.GetSectorCombo().SetCurSel(1);  // STOCK
    page.Search();
    ASSERT_EQ(page.GetGrid()->GetRowCount(), 3);
    page.OnSymbolFileArrived(L"kvsymbols.hkse");  // the server's answer to the market's request
    EXPECT_EQ(page.GetSectorCombo().GetCurSel(), 0);
    EXPECT_EQ(page.GetGrid()->GetRowCount(), 4);  // "ALL"
    // Another market and back: "ALL" again.
    page.GetSectorCombo().SetCurSel(1);
    page.GetMarketCombo().SetCurSel(1);
    page.SendMessage(WM_COMMAND, MAKEWPARAM(1, CBN_SELCHANGE), 0);
    page.GetMarketCombo().SetCurSel(0);
    page.SendMessage(WM_COMMAND, MAKEWPARAM(1, CBN_SELCHANGE), 0);
    page.OnSymbolFileArrived(L"kvsymbols.hkse");
    EXPECT_EQ(page.GetSectorCombo().GetCurSel(), 0);
}

// "ALL" is made when the market's sectors are first listed: a symbol file
// that arrives later adds to its sector only. A change of language relabels
// the download text and leaves the combos and the list as they are.
TEST_F(SearchTest, all_is_built_once_and_a_change_of_language_relabels_only_the_download_text) {
    Write("kvsymbols.menu", Menu());
    Write("kvsymbols.hkse", Stocks());
    Open(page, L"Search");
    ASSERT_NE(page.GetGrid(), nullptr);
    EXPECT_EQ(page.GetGrid()->GetRowCount(), 4);
    Write("kvsymbols.hkse", Stocks() + "[WARRANT]\n14567=PEARL PUT\n");
    page.OnSymbolFileArrived(L"kvsymbols.hkse");
    EXPECT_EQ(page.GetGrid()->GetRowCount(), 4);  // "ALL" as it was
    page.GetSectorCombo().SetCurSel(2);            // WARRANT
    page.Search();
    EXPECT_EQ(page.GetGrid()->GetRowCount(), 3);  // with the new 14567

    CSearchList* grid = page.GetGrid();
    host.language = 0;
    page.UpdateCommandBar();
    CString text;
    page.GetDownloadText().GetWindowText(text);
    EXPECT_EQ(text, L"代號下載中...");
    EXPECT_EQ(page.GetGrid(), grid);
    EXPECT_EQ(grid->GetColumnTitle(0), L"Symbol");
    EXPECT_EQ(grid->GetCell(1, 0)->GetText(), L"PEARL AGAIN");
    page.GetTypeCombo().GetLBText(0, text);
    EXPECT_EQ(text, L"Code match");
    page.GetMarketCombo().GetLBText(0, text);
    EXPECT_EQ(text, L"HK Stocks");
}
