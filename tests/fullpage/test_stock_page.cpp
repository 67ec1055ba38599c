// The stock page alone against real stores: its six layouts in both
// orientations, the symbol history and its file, link codes, broker names,
// the field-update additions, warrant mode, turning the screen, a change of
// language and company information kept for 7 days.
#include "FullPageTestSupport.h"

#include "fullpage/KvPDAFpgHkexs.h"
#include "fullpage/StockLayouts.h"
#include "pages/NewsStory.h"
#include "platform/Files.h"
#include "platform/ui/ScreenScale.h"
#include "platform/ui/TestDriver.h"
#include "store/BrokerNameTable.h"
#include "tests/HostileFolder.h"

#include <sys/stat.h>
#include <sys/time.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

// Test host that can hand out a broker name table or none. GetBrokerNames returns the table while
// useNames is nonzero and nullptr once it is zero; the broker-names test clears it to check that
// the page keeps what its lists already show.
class StockHost : public TestHost {
public:
    CBrokerNameTable names;
    // Nonzero means the page is given the table; zero means it is given none.
    int useNames = 1;
    const CBrokerNameTable* GetBrokerNames() const override { return useNames ? &names : nullptr; }
};

class StockPageTest : public FullPageTest {
protected:
    // The base setup runs first, and then its host is replaced by a StockHost. The raw pointer is
    // taken before the std::move, because the unique_ptr is empty afterwards. The pointed-to
    // object does not move, so both stock and the pointer given to PageHost::Set stay valid for as
    // long as host owns it.
    void SetUp() override {
        FullPageTest::SetUp();
        auto h = std::make_unique<StockHost>();
        stock = h.get();
        stock->names.ParseEnglishLine("1001              Harbour Securities");
        // A line with two numbers gives both of them the one name: the ask-row check below looks
        // up 2041 and expects Dragon Securities.
        stock->names.ParseEnglishLine("2040     2041     Dragon Securities");
        PageHost::Set(h.get());
        host = std::move(h);
    }
    void TearDown() override {
        // Closes any news story left open or waiting by ShowCompanyInfo before the base fixture
        // tears the host down.
        NewsStory::CloseAll();
        FullPageTest::TearDown();
    }
    // A page set up in a window of that size.
    std::unique_ptr<CKvPDAFpgHkexs> Open(int width, int height) {
        auto page = std::make_unique<CKvPDAFpgHkexs>();
        Create(*page, width, height);
        // The name is set before LoadSettings, so the page loads under HKEXS.FPG. EXPECT rather
        // than ASSERT is used because gtest's ASSERT macros can only return from a function that
        // returns void.
        page->SetPageName(L"HKEXS.FPG");
        EXPECT_EQ(page->LoadSettings(L"HKEXS.FPG"), 1);
        return page;
    }
    // Types a symbol into the active section's box and answers it.
    void Enter(CKvPDAFpgHkexs& page, const wchar_t* typed, const wchar_t* code, const CString& pageName = L"HKEXS.FPG") {
        CGadgetSymbolObj* g = page.FirstSymbolGadget();
        ASSERT_NE(g, nullptr);
        // The typed text goes into the box, and the host then answers the symbol in its requested
        // form, such as "H700" for "700". The page name given with the answer is the one the page
        // takes: answering with HKEXW.FPG puts it into warrant mode.
        g->CommitEditText(typed);
        host->Answer(code, "3P456EN", 300000, pageName);
    }
    // Returns the first gadget whose key matches, or nullptr when no gadget does.
    static CGadgetObj* Find(const CGadgetList& list, const wchar_t* key) {
        for (CGadgetObj* g : list)
            if (g->m_key == key) return g;
        return nullptr;
    }
    // A file that is missing reads as an empty string, because nothing is inserted from a stream
    // that never opened. The warrant test relies on this to show a symbols file was never written.
    std::string Read(const char* name) const {
        std::ifstream f(m_home + "/" + name, std::ios::binary);
        std::stringstream s;
        s << f.rdbuf();
        return s.str();
    }
    void Write(const char* name, const std::string& bytes) const {
        std::ofstream f(m_home + "/" + name, std::ios::binary);
        f << bytes;
    }
    // A non-owning view of the host: host owns the object.
    StockHost* stock = nullptr;
};

// summary is the size of each summary list, brokerOwn is the number of broker-list gadgets apart
// from the 80 queue cells, and studies is the size of each studies list.
struct LayoutCase {
    int width, height, language;
    std::size_t summary, brokerOwn, studies;
    bool landscape;
};

TEST_F(StockPageTest, layouts_fill_every_list_in_both_orientations_and_languages) {
    const LayoutCase cases[] = {
        {320, 168, 1, 64, 27, 45, true},
        {320, 168, 0, 64, 27, 45, true},
        {240, 300, 1, 60, 27, 47, false},
        {240, 300, 2, 60, 27, 47, false},
        // A square area is laid out in portrait.
        {240, 240, 1, 60, 27, 47, false},
    };
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.width << "x" << c.height << " language " << c.language);
        host->language = c.language;
        auto page = Open(c.width, c.height);
        // Landscape lays the page out at 320 by 168 and portrait at 240 by 248, whatever the
        // window's own size is.
        EXPECT_EQ(page->m_extent, c.landscape ? CSize(320, 168) : CSize(240, 248));
        EXPECT_EQ(page->EnglishList().size(), c.summary);
        EXPECT_EQ(page->ChineseList().size(), c.summary);
        EXPECT_EQ(page->m_studiesEnglish.size(), c.studies);
        EXPECT_EQ(page->m_studiesChinese.size(), c.studies);
        // The 80 cells stand in the broker list of the language in force.
        const bool english = c.language == 1;
        // With the cells the list holds 27 + 80 = 107 gadgets, the figure the turning test
        // expects.
        EXPECT_EQ(page->m_brokerEnglish.size(), c.brokerOwn + (english ? 80 : 0));
        EXPECT_EQ(page->m_brokerChinese.size(), c.brokerOwn + (english ? 0 : 80));
        ASSERT_EQ(page->m_brokerCells.size(), 80u);
        // The 80 cells run from "1a" to "20d": 20 rows of four columns, a to d.
        EXPECT_EQ(page->m_brokerCells.front()->m_key, CString(L"1a"));
        EXPECT_EQ(page->m_brokerCells.back()->m_key, CString(L"20d"));
        EXPECT_EQ(page->GetActiveList(), english ? &page->EnglishList() : &page->ChineseList());
        EXPECT_EQ(page->m_sections.GetCurSel(), 0);
        // Every list starts with the symbol box "stock", holds an "L.Trade" gadget, and has every
        // item cell read from "stock". Changing the box's symbol therefore drives the whole page.
        for (CGadgetList* list : {&page->EnglishList(), &page->ChineseList(), &page->m_brokerEnglish, &page->m_brokerChinese,
                                  &page->m_studiesEnglish, &page->m_studiesChinese}) {
            ASSERT_FALSE(list->empty());
            EXPECT_EQ(list->front()->GetKind(), GADGET_SYMBOL);
            EXPECT_EQ(list->front()->m_key, CString(L"stock"));
            EXPECT_NE(Find(*list, L"L.Trade"), nullptr);
            for (CGadgetObj* g : *list) {
                if (g->GetKind() == GADGET_ITEM) {
                    EXPECT_EQ(static_cast<CGadgetItemObj*>(g)->m_sourceKey, CString(L"stock"));
                }
            }
            // The hidden link cell: every portrait list, the landscape summary only.
            const bool summary = list == &page->EnglishList() || list == &page->ChineseList();
            EXPECT_EQ(Find(*list, L"Link") != nullptr, !c.landscape || summary);
        }
    }
}

TEST_F(StockPageTest, broker_cells_follow_their_queue_items_and_reach_the_page_edges) {
    // The four values checked fit item 30 + 2·(row − 1) for rows 1 to 10, and one more than that
    // for the row ten places on. Rows 1 and 11 thus sit next to each other at 30 and 31.
    EXPECT_EQ(BrokerCellItem(1), 30);
    EXPECT_EQ(BrokerCellItem(11), 31);
    EXPECT_EQ(BrokerCellItem(10), 48);
    EXPECT_EQ(BrokerCellItem(20), 49);
    auto page = Open(320, 168);
    auto rect = [&](const wchar_t* key) { return Find(page->m_brokerCells, key)->m_rect; };
    const RECT d10 = rect(L"10d"), d20 = rect(L"20d");
    // In landscape the last row's cells are 27 by 12 and end on the page's bottom edge at 168. The
    // "20d" cell also ends on its right edge at 320.
    EXPECT_EQ(CRect(d10), CRect(185, 156, 212, 168));
    EXPECT_EQ(CRect(d20), CRect(293, 156, 320, 168));
    // A row of four brokers shows one entry per cell, never a separator; a
    // short row leaves the later cells as its span finds them.
    const struct {
        const wchar_t* key;
        const wchar_t* row;
        const wchar_t* shown;
    } cells[] = {{L"1a", L"1001 2040 3011 9999 ", L"1001"}, {L"1b", L"1001 2040 3011 9999 ", L"2040"},
                 {L"1d", L"1001 2040 3011 9999 ", L"9999"}, {L"1c", L"12   34   56   ", L"56"}};
    for (const auto& c : cells) {
        auto* cell = static_cast<CGadgetItemObj*>(Find(page->m_brokerEnglish, c.key));
        ASSERT_NE(cell, nullptr) << Narrow(c.key);
        cell->SetText(c.row);
        EXPECT_EQ(cell->GetText(), CString(c.shown)) << Narrow(c.key);
    }
    auto* d = static_cast<CGadgetItemObj*>(Find(page->m_brokerEnglish, L"11d"));
    // The field code is "+" followed by BrokerCellItem(11), which is 31.
    EXPECT_EQ(d->m_fieldCode, CString(L"+31"));
}

TEST_F(StockPageTest, history_keeps_thirty_symbols_most_recent_first_and_survives_a_second_save) {
    auto page = std::make_unique<CKvPDAFpgHkexs>();
    Create(*page, 240, 300);
    page->LoadSettings(L"HKEXS.FPG");
    // Typing "1" to "31" one by one pushes 31 symbols through a history that holds 30. The oldest,
    // "1", drops out, which leaves "31" first and "2" last.
    for (int i = 1; i <= 31; ++i) {
        CString typed;
        typed.Format(L"%d", i);
        Enter(*page, typed, L"H" + typed);
    }
    ASSERT_EQ(page->m_historySymbols.size(), 30u);
    EXPECT_EQ(page->m_historySymbols.front(), CString(L"31"));
    EXPECT_EQ(page->m_historySymbols.back(), CString(L"2"));
    // The drop-down list mirrors m_historySymbols entry for entry.
    EXPECT_EQ(page->m_history.GetCount(), 30);
    // Found again: moved to the top, one copy.
    Enter(*page, L"5", L"H5");
    EXPECT_EQ(page->m_historySymbols.front(), CString(L"5"));
    EXPECT_EQ(std::count(page->m_historySymbols.begin(), page->m_historySymbols.end(), CString(L"5")), 1);
    // A refused symbol enters all the same; letter case counts.
    page->FirstSymbolGadget()->CommitEditText(L"zz");
    // The box asks for the capitalised form "HZZ", while the history keeps the text as typed.
    // Since "zz" is new, the count stays at 30 and one entry drops off the end.
    host->Refuse(L"HZZ", 2);
    EXPECT_EQ(page->m_historySymbols.front(), CString(L"zz"));
    EXPECT_EQ(page->m_historySymbols.size(), 30u);

    // Exit saves, the window goes, the destructor saves again: the history
    // written the first time is still there.
    page->SaveSymbols();
    page->DestroyWindow();
    page.reset();
    const std::string file = Read("HKEXS.rec");
    EXPECT_EQ(file.find("[Symbols]"), 0u) << file;
    // The history is its own section after [Symbols], and SYM0 is the most recent entry. Thirty
    // entries run from SYM0 to SYM29.
    EXPECT_NE(file.find("[HISTSYMBOL]\r\nSYM0=zz\r\nSYM1=5\r\n"), std::string::npos) << file;
    EXPECT_NE(file.find("SYM29="), std::string::npos) << file;

    auto again = Open(240, 300);
    EXPECT_EQ(again->m_historySymbols.size(), 30u);
    EXPECT_EQ(again->m_historySymbols.front(), CString(L"zz"));
    EXPECT_EQ(again->m_history.GetCount(), 30);
}

TEST_F(StockPageTest, history_file_with_gaps_and_commas_loads_in_order) {
    // The lines end in a bare LF. SYM0 carries text after a comma, SYM1 is missing and SYM30 lies
    // past the last slot. Only "700" and "5" load: the part after the comma goes, the gap does not
    // stop the reading, and SYM30 is ignored.
    Write("HKEXS.rec", "[Symbols]\nstock=H700\n[HISTSYMBOL]\nSYM0=700,old\nSYM2=5\nSYM30=9\n");
    auto page = Open(240, 300);
    ASSERT_EQ(page->m_historySymbols.size(), 2u);
    EXPECT_EQ(page->m_historySymbols[0], CString(L"700"));
    EXPECT_EQ(page->m_historySymbols[1], CString(L"5"));
    EXPECT_EQ(page->FirstSymbolGadget()->m_symbol, CString(L"H700"));
    // The box stores the symbol as "H700" but shows it without the leading H.
    EXPECT_EQ(page->FirstSymbolGadget()->GetText(), CString(L"700"));
    // A picked entry goes to the box in capitals and is asked for; the box
    // has the caret at its start and nothing selected.
    page->ShowPage();
    // The entry is put into both the vector and the combo at the same index, so that the picked
    // index means the same text in each.
    page->m_historySymbols.insert(page->m_historySymbols.begin() + 1, L"hsbc");
    page->m_history.InsertString(1, L"hsbc");
    page->m_history.SetCurSel(1);
    page->OnHistorySymbolPicked();
    CGadgetSymbolObj* box = page->FirstSymbolGadget();
    // "hsbc" is shown as "HSBC" and asked for as "HHSBC".
    EXPECT_EQ(box->GetText(), CString(L"HSBC"));
    CString shown;
    box->m_edit.GetWindowText(shown);
    EXPECT_EQ(shown, CString(L"HSBC"));
    EXPECT_EQ(box->m_symbol, CString(L"HHSBC"));
    EXPECT_TRUE(host->Pending(L"HHSBC"));
    int start = -1, end = -1;
    box->m_edit.GetSel(start, end);
    EXPECT_EQ(start, 0);
    EXPECT_EQ(end, 0);
    ASSERT_NE(CWnd::GetFocus(), nullptr);
    EXPECT_EQ(CWnd::GetFocus()->GetSafeHwnd(), box->m_edit.GetSafeHwnd());
    // With no entry selected the box's own text is committed.
    host->Answer(L"HHSBC", "3P456EN");
    box->m_edit.SetBoxText(L"5");
    // With no entry selected (-1), picking commits whatever text the edit box holds, here "5",
    // which is sent as "H5".
    page->m_history.SetCurSel(-1);
    page->OnHistorySymbolPicked();
    EXPECT_EQ(box->GetText(), CString(L"5"));
    EXPECT_EQ(box->m_symbol, CString(L"H5"));
    EXPECT_TRUE(host->Pending(L"H5"));
}

TEST_F(StockPageTest, link_values_split_into_codes_and_a_chosen_code_becomes_the_symbol) {
    struct Case {
        const wchar_t* value;
        std::vector<CString> codes;
    };
    const Case cases[] = {
        {L"A,B<=C", {L"A", L"B", L"C"}},
        {L"A,,B", {L"A", L"", L"B"}},
        {L"A,", {L"A"}},
        {L"", {}},
    };
    auto page = Open(240, 300);
    for (const Case& c : cases) {
        page->FillLinkCodes(c.value);
        ASSERT_EQ(page->m_links.GetCount(), static_cast<int>(c.codes.size()) + 1) << Narrow(c.value);
        CString header;
        page->m_links.GetLBText(0, header);
        EXPECT_EQ(header, CString(L"Link"));
        for (std::size_t i = 0; i < c.codes.size(); ++i) {
            CString t;
            page->m_links.GetLBText(static_cast<int>(i) + 1, t);
            EXPECT_EQ(t, c.codes[i]);
        }
    }
    page->FillLinkCodes(L"13456<=00005");
    // Choosing the header entry changes nothing, so the symbol stays at the page's H1. Entry 2 is
    // "00005", which becomes "H00005" and is asked for.
    page->m_links.SetCurSel(0);
    page->OnLinkCodeSelected();
    EXPECT_EQ(page->FirstSymbolGadget()->m_symbol, CString(L"H1"));
    page->m_links.SetCurSel(2);
    page->OnLinkCodeSelected();
    EXPECT_EQ(page->FirstSymbolGadget()->m_symbol, CString(L"H00005"));
    EXPECT_EQ(page->FirstSymbolGadget()->GetText(), CString(L"00005"));
    EXPECT_TRUE(host->Pending(L"H00005"));
}

TEST_F(StockPageTest, broker_names_fill_four_entries_per_row) {
    auto page = Open(320, 168);
    auto entry = [&](CListBox& list, int i) {
        CString t;
        list.GetText(i, t);
        return t;
    };
    // Number 0 is no broker and a chunk with a digit at its third or
    // fifth place is shown as it came; a short row is padded with blanks.
    page->FillBrokerNames(1, L"1001 0000   123");
    // Row r of the bid queue fills entries r−1, r−1+10, r−1+20 and r−1+30, one for each
    // 5-character chunk. In "1001 0000   123", 1001 becomes a name, while "0000" and "  123" are
    // shown as they came. The missing fourth chunk is filled with blanks.
    EXPECT_EQ(entry(page->m_bidNames, 0), CString(L"Harbour Securities "));
    EXPECT_EQ(entry(page->m_bidNames, 10), CString(L"0000                "));
    EXPECT_EQ(entry(page->m_bidNames, 20), CString(L"  123               "));
    EXPECT_EQ(entry(page->m_bidNames, 30), CString(L"                    "));
    // Ask rows go to the other list; a number without a name stays a number.
    page->FillBrokerNames(12, L"2041 7777");
    EXPECT_EQ(entry(page->m_askNames, 1), CString(L"Dragon Securities  "));
    EXPECT_EQ(entry(page->m_askNames, 11), CString(L"7777               "));
    EXPECT_EQ(entry(page->m_askNames, 21), CString(L"                    "));
    EXPECT_EQ(page->m_askNames.GetCount(), CKvPDAFpgHkexs::kBrokerNameRows);
    // Without a table the lists keep what they show.
    stock->useNames = 0;
    // Without a table the call leaves every entry as it was: entry 0 still names Harbour, even
    // though the row now holds 2040.
    page->FillBrokerNames(1, L"2040");
    EXPECT_EQ(entry(page->m_bidNames, 0), CString(L"Harbour Securities "));
}

TEST_F(StockPageTest, field_updates_shorten_amounts_colour_the_last_price_and_feed_the_lists) {
    const struct {
        const wchar_t* in;
        const wchar_t* out;
    } amounts[] = {{L"999,999", L"999,999"}, {L"1,000,000", L"1.00M"}, {L"12,345,678", L"12.35M"}, {L"abc", L"abc"}};
    for (const auto& a : amounts) EXPECT_EQ(CKvPDAFpgHkexs::ShortenAmount(a.in), CString(a.out)) << Narrow(a.in);

    auto page = Open(320, 168);
    CGadgetObj* last = Find(page->EnglishList(), L"L.Trade");
    const struct {
        const wchar_t* change;
        COLORREF colour;
    } colours[] = {{L"+0.000", 0x000000}, {L"+0.250", 0x00C800}, {L"-0.100", 0x0000FF}, {L"0.000", 0x0000FF}};
    for (const auto& c : colours) {
        page->OnFieldUpdate(-1, 0, L"H1", 140, 2, c.change);
        EXPECT_EQ(last->m_crText, c.colour) << Narrow(c.change);
    }
    // The first cell of a queue row feeds the names; the link cell the box.
    page->ShowSection(STOCK_BROKER);
    const int row = page->IndexInActive(Find(*page->GetActiveList(), L"3a"));
    ASSERT_GE(row, 0);
    // The first cell of queue row 3 takes a broker row on field 63, which also fills bid-name
    // entry 2 (row 3 − 1).
    page->OnFieldUpdate(row, 0, L"H1", 63, 2, L"1001 ");
    CString name;
    page->m_bidNames.GetText(2, name);
    EXPECT_EQ(name, CString(L"Harbour Securities "));
    // A value that does not reach a cell's span is shown whole in that cell:
    // a short broker row, and a queue value of 11 characters or fewer in the
    // ask cell of its level (the bid cell shows bytes 0 to 9 of it).
    const struct {
        int section;
        const wchar_t* key;
        const wchar_t* value;
        const wchar_t* shown;
    } cuts[] = {
        {STOCK_BROKER, L"3a", L"1001", L"1001"},
        {STOCK_BROKER, L"3b", L"1001", L"1001"},
        {STOCK_BROKER, L"3b", L"1001 2040", L"2040"},
        {STOCK_BROKER, L"3d", L"1001 2040", L"1001 2040"},
        {STOCK_BROKER, L"3d", L"1001 2040 3011 9", L"9"},
        {STOCK_SUMMARY, L"BSQ1b", L"100K(3)", L"100K(3)"},
        {STOCK_SUMMARY, L"BSQ1a", L"100K(3)", L"100K(3)"},
        {STOCK_SUMMARY, L"BSQ1b", L"100K(  3) 2", L"100K(  3)"},
        {STOCK_SUMMARY, L"BSQ1a", L"100K(  3) 2", L"100K(  3) 2"},
        {STOCK_SUMMARY, L"BSQ1a", L"100K(  3)  200K(  4) ", L"200K(  4)"},
    };
    for (const auto& c : cuts) {
        // The section is switched only when the active list is not that section's English list.
        // Keys are then looked up in whichever list is active.
        if (page->GetActiveList() != page->SectionList(c.section, 1)) page->ShowSection(c.section);
        CGadgetObj* cell = Find(*page->GetActiveList(), c.key);
        ASSERT_NE(cell, nullptr) << Narrow(c.key);
        page->OnFieldUpdate(page->IndexInActive(cell), 0, L"H1", 63, 2, c.value);
        EXPECT_EQ(cell->GetText(), CString(c.shown)) << Narrow(c.key) << " " << Narrow(c.value);
    }
    const int link = page->IndexInActive(Find(*page->GetActiveList(), L"Link"));
    // The cuts end in the summary section, whose list holds the Link cell. Field 209 with two
    // codes gives three entries, counting the header.
    page->OnFieldUpdate(link, 0, L"H1", 209, 2, L"00005,00941");
    EXPECT_EQ(page->m_links.GetCount(), 3);
}

TEST_F(StockPageTest, a_new_symbol_clears_the_broker_names_and_link_codes_of_the_last) {
    auto page = Open(320, 168);
    Enter(*page, L"700", L"H700");
    page->FillBrokerNames(1, L"1001");
    page->FillLinkCodes(L"13456");
    Enter(*page, L"5", L"H5");
    CString name;
    page->m_bidNames.GetText(0, name);
    // The new symbol blanks the bid names and leaves only the header in the link codes.
    EXPECT_EQ(name, CString(L"                   "));
    EXPECT_EQ(page->m_links.GetCount(), 1);
}

TEST_F(StockPageTest, warrant_mode_switches_the_fundamentals_and_back_and_keeps_the_symbols_file) {
    auto page = Open(320, 168);
    auto item = [&](CGadgetList& list, const wchar_t* key) {
        for (CGadgetObj* g : list)
            if (g->m_key == key && g->GetKind() == GADGET_ITEM) return static_cast<CGadgetItemObj*>(g);
        return static_cast<CGadgetItemObj*>(nullptr);
    };
    auto label = [&](CGadgetList& list, const wchar_t* key) {
        for (CGadgetObj* g : list)
            if (g->m_key == key && g->GetKind() == GADGET_PLAIN) return g->m_caption;
        return CString(L"?");
    };
    // The answer carries HKEXW.FPG, which is what switches the page into warrant mode and renames
    // it.
    Enter(*page, L"13456", L"H13456", L"HKEXW.FPG");
    EXPECT_EQ(page->m_bWarrant, 1);
    EXPECT_EQ(page->GetPageName(), CString(L"HKEXW.FPG"));
    EXPECT_EQ(item(page->EnglishList(), L"P.E")->m_fieldCode, CString(L"+52"));
    EXPECT_EQ(item(page->ChineseList(), L"DPS")->m_piece, 2);
    EXPECT_EQ(label(page->EnglishList(), L"Yield%"), CString(L"C.Ratio"));
    EXPECT_EQ(label(page->ChineseList(), L"EPS"), CString(L"溢價"));
    // A "+52" without "/": the first cell shows it whole, the second nothing.
    item(page->EnglishList(), L"P.E")->SetText(L"420.000");
    item(page->EnglishList(), L"Yield%")->SetText(L"420.000");
    EXPECT_EQ(item(page->EnglishList(), L"P.E")->GetText(), CString(L"420.000"));
    EXPECT_EQ(item(page->EnglishList(), L"Yield%")->GetText(), CString(L""));

    // Turning keeps the warrant figures.
    page->SetLandscape(0);
    // Laying the page out again in portrait keeps the warrant field codes and labels; they are not
    // rebuilt as stock fields.
    page->OnLayoutChanged(0, 0, 240, 300);
    EXPECT_EQ(item(page->EnglishList(), L"EPS")->m_fieldCode, CString(L"+51"));
    EXPECT_EQ(label(page->ChineseList(), L"P.E"), CString(L"換股價"));

    // In warrant mode the symbols file is named after the warrant page.
    page->SaveSymbols();
    EXPECT_NE(Read("HKEXW.rec").find("stock=H13456"), std::string::npos) << Read("HKEXW.rec");
    // While the page is in warrant mode, saving writes only HKEXW.rec. HKEXS.rec does not exist
    // and reads as empty.
    EXPECT_TRUE(Read("HKEXS.rec").empty());

    // Answering with HKEXS.FPG turns warrant mode off and restores the stock codes, pieces and
    // labels in both lists.
    Enter(*page, L"5", L"H5", L"HKEXS.FPG");
    EXPECT_EQ(page->m_bWarrant, 0);
    EXPECT_EQ(item(page->EnglishList(), L"P.E")->m_fieldCode, CString(L"L180"));
    EXPECT_EQ(item(page->ChineseList(), L"Yield%")->m_piece, 0);
    EXPECT_EQ(label(page->EnglishList(), L"DPS"), CString(L"DPS"));
    EXPECT_EQ(label(page->ChineseList(), L"P.E"), CString(L"市盈率"));
    // Back in stock mode the stock page's file is written again.
    page->SaveSymbols();
    EXPECT_NE(Read("HKEXS.rec").find("stock=H5"), std::string::npos) << Read("HKEXS.rec");
    // HKEXW.rec still holds the warrant symbol after the stock save.
    EXPECT_NE(Read("HKEXW.rec").find("stock=H13456"), std::string::npos);
}

TEST_F(StockPageTest, turning_keeps_the_section_and_symbol_and_the_extent_follows) {
    auto page = Open(320, 168);
    page->m_sections.SetCurSel(STOCK_BROKER);
    page->OnSectionSelected();
    EXPECT_EQ(page->GetActiveList(), &page->m_brokerEnglish);
    page->FirstSymbolGadget()->CommitEditText(L"700");
    page->SetLandscape(0);
    // Turning the screen is done in two steps: SetLandscape, then OnLayoutChanged with the new
    // area. The active section, its symbol and the 107-gadget broker list all carry over.
    page->OnLayoutChanged(0, 0, 240, 300);
    EXPECT_EQ(page->GetActiveList(), &page->m_brokerEnglish);
    EXPECT_EQ(page->m_brokerEnglish.size(), 107u);
    EXPECT_EQ(page->FirstSymbolGadget()->m_symbol, CString(L"H700"));
    EXPECT_EQ(page->m_extent, CSize(240, 248));
    page->SetLandscape(1);
    page->OnLayoutChanged(0, 0, 320, 168);
    EXPECT_EQ(page->m_extent, CSize(320, 168));
    // The command entries leave the box on the section shown.
    page->m_sections.SetCurSel(STOCK_CHART);
    page->OnSectionSelected();
    EXPECT_EQ(page->m_sections.GetCurSel(), STOCK_BROKER);
    ASSERT_EQ(host->opened.size(), 1u);
    EXPECT_EQ(host->opened[0].kind, PAGE_CHART);
    EXPECT_EQ(host->opened[0].symbol, CString(L"H700"));
    page->m_sections.SetCurSel(STOCK_INTRADAY);
    page->OnSectionSelected();
    ASSERT_EQ(host->opened.size(), 2u);
    EXPECT_EQ(host->opened[1].kind, PAGE_INTRADAY);
}

TEST_F(StockPageTest, a_change_of_language_in_the_broker_section_moves_the_cells) {
    auto page = Open(240, 300);
    page->m_sections.SetCurSel(STOCK_BROKER);
    page->OnSectionSelected();
    page->FirstSymbolGadget()->CommitEditText(L"941");
    host->language = 0;
    // After the language changes to 0, UpdateCommandBar moves the 80 cells into the Chinese broker
    // list (107 against 27), keeps the symbol and relabels both combos.
    page->UpdateCommandBar();
    EXPECT_EQ(page->GetActiveList(), &page->m_brokerChinese);
    EXPECT_EQ(page->m_brokerChinese.size(), 107u);
    EXPECT_EQ(page->m_brokerEnglish.size(), 27u);
    EXPECT_EQ(page->FirstSymbolGadget()->m_symbol, CString(L"H941"));
    CString text;
    page->m_sections.GetLBText(1, text);
    EXPECT_EQ(text, CString(L"經紀"));
    page->m_links.GetLBText(0, text);
    EXPECT_EQ(text, CString(L"聯繫"));
    // The names button works only in the broker section.
    page->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_STOCK_NAMES, BN_CLICKED),
                      reinterpret_cast<LPARAM>(page->m_namesButton.GetSafeHwnd()));
    EXPECT_EQ(page->m_bBrokerNamesShown, 1);
    // Outside the broker section the names button has no effect: the flag stays as the broker
    // section left it.
    page->m_sections.SetCurSel(STOCK_SUMMARY);
    page->OnSectionSelected();
    page->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_STOCK_NAMES, BN_CLICKED),
                      reinterpret_cast<LPARAM>(page->m_namesButton.GetSafeHwnd()));
    EXPECT_EQ(page->m_bBrokerNamesShown, 1);
}

TEST_F(StockPageTest, company_information_is_shown_for_seven_days_and_never_outside_its_folder) {
    auto page = Open(320, 168);
    // A symbol with ".." in it gives no path, so ShowCompanyInfo has nothing to read or delete.
    EXPECT_EQ(CKvPDAFpgHkexs::CompanyInfoPath(L"H/../x", 1), CString());
    EXPECT_EQ(CKvPDAFpgHkexs::CompanyInfoPath(L"..", 1), CString());
    EXPECT_NE(CKvPDAFpgHkexs::CompanyInfoPath(L"H700", 1), CString());

    std::filesystem::create_directories(m_home + "/Company");
    const std::string file = m_home + "/Company/EH700";
    // The file is rewritten each time, and its access and modification times are then set to that
    // many seconds ago.
    auto age = [&](long long seconds) {
        Write("Company/EH700", "DRAGON NET\nline two\n");
        const std::time_t when = std::time(nullptr) - static_cast<std::time_t>(seconds);
        struct timeval tv[2] = {{when, 0}, {when, 0}};
        ASSERT_EQ(::utimes(file.c_str(), tv), 0);
    };
    page->FirstSymbolGadget()->CommitEditText(L"700");
    // Five seconds inside kCompanyInfoLife, the file is shown and kept. Five seconds past it, the
    // file is deleted and nothing is shown.
    age(CKvPDAFpgHkexs::kCompanyInfoLife - 5);
    page->ShowCompanyInfo();
    EXPECT_TRUE(NewsStory::IsWaiting() || NewsStory::IsOpen());
    NewsStory::CloseAll();
    EXPECT_TRUE(std::filesystem::exists(file));
    age(CKvPDAFpgHkexs::kCompanyInfoLife + 5);
    page->ShowCompanyInfo();
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_FALSE(NewsStory::IsWaiting());

    // A file larger than the page shows is left alone and said so.
    Write("Company/EH700", std::string(300 * 1024, 'x'));
    page->ShowCompanyInfo();
    EXPECT_FALSE(NewsStory::IsWaiting());
    EXPECT_EQ(std::filesystem::file_size(file), 300u * 1024u);
    ASSERT_FALSE(host->statusTexts.empty());
    EXPECT_NE(host->statusTexts.back().Find(L"H700"), -1);
    // A symbol that would leave the folder reads and deletes nothing.
    Write("Hx", "keep");
    // "/../Hx" would lead from the Company folder to Hx in the home folder, which must come
    // through unread and undeleted.
    page->FirstSymbolGadget()->CommitEditText(L"/../Hx");
    page->ShowCompanyInfo();
    EXPECT_EQ(Read("Hx"), "keep");
    // Offline nothing happens, even with the file there.
    age(10);
    page->FirstSymbolGadget()->CommitEditText(L"700");
    // With the host offline, even a fresh file is not shown.
    host->connected = 0;
    page->ShowCompanyInfo();
    EXPECT_FALSE(NewsStory::IsWaiting());
    host->connected = 1;
}

TEST_F(StockPageTest, a_linked_company_folder_is_neither_aged_deleted_nor_shown) {
    auto page = Open(320, 168);
    Outside outside;
    const std::string file = outside.dir + "/EH700";
    // The Company folder is a symbolic link to a folder outside the home folder.
    ASSERT_EQ(::symlink(outside.dir.c_str(), (m_home + "/Company").c_str()), 0);
    page->FirstSymbolGadget()->CommitEditText(L"700");
    // Both ages are tried: a day past the life, where a real folder would have its file deleted,
    // and ten seconds, where it would be shown. In both cases the file keeps its text and its
    // modification time, and a status text names H700.
    for (long long seconds : {CKvPDAFpgHkexs::kCompanyInfoLife + 24 * 3600, 10LL}) {
        SCOPED_TRACE(seconds);
        std::ofstream(file) << "OUTSIDE TEXT\n";
        const std::time_t when = std::time(nullptr) - static_cast<std::time_t>(seconds);
        struct timeval tv[2] = {{when, 0}, {when, 0}};
        ASSERT_EQ(::utimes(file.c_str(), tv), 0);
        host->statusTexts.clear();
        page->ShowCompanyInfo();
        EXPECT_FALSE(NewsStory::IsWaiting() || NewsStory::IsOpen());
        NewsStory::CloseAll();
        ASSERT_TRUE(std::filesystem::exists(file));
        EXPECT_EQ(ReadPlain(file), "OUTSIDE TEXT\n");
        struct stat st {};
        ASSERT_EQ(::stat(file.c_str(), &st), 0);
        EXPECT_EQ(st.st_mtime, when);
        ASSERT_FALSE(host->statusTexts.empty());
        EXPECT_NE(host->statusTexts.back().Find(L"H700"), -1);
    }
    EXPECT_EQ(outside.Entries(), 2u);
}

}  // namespace
