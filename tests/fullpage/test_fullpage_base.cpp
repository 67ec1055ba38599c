// The full-page base against real security and real-time stores: symbols
// formed by masks and months, what a symbol reply subscribes, refusals and
// month rolls, releases that leave no watcher behind (also after a symbol
// changes by another path, and after the page is deleted), the language
// switch and the double tap.
#include "FullPageTestSupport.h"

#include "platform/TextHelpers.h"
#include "platform/Time.h"
#include "platform/ui/DC.h"
#include "platform/ui/TestDriver.h"

#include <algorithm>
#include <functional>

namespace {

class BaseTest : public FullPageTest {
protected:
    void SetUp() override {
        FullPageTest::SetUp();
        // 14 December 2026: month letter "Z", year digit 6.
        ProgramClock::UseManual(ProgramClock::FromUtc(2026, 12, 14, 2, 0, 0));
    }
    void TearDown() override {
        FullPageTest::TearDown();
        ProgramClock::UseReal();
    }
    CGadgetSymbolObj* Symbol(CKvPDAFullPage& p, const wchar_t* key, const wchar_t* mask = L"*",
                             const wchar_t* follow = L"", int monthRoll = 0, int noBox = 0, int maxRolls = 0,
                             int check = 0, CGadgetList* list = nullptr) {
        return p.CreateSymbolGadget(list ? list : &p.EnglishList(), RECT{0, 0, 60, 20}, key, L"", L"", 0xFFFFFF, 0xFF,
                                    0xFF, 15, 0, L"Courier", 1, monthRoll, 1, noBox, maxRolls, 0, check, mask, L"",
                                    follow);
    }
    CGadgetItemObj* Item(CKvPDAFullPage& p, const wchar_t* source, const wchar_t* field, int top,
                         CGadgetList* list = nullptr) {
        return p.CreateItemGadget(list ? list : &p.EnglishList(), RECT{0, top, 100, top + 20}, L"", L"", L"", 0, 0, 0,
                                  20, 0, L"Courier", 0, source, field, ALIGN_CENTRE, 0, 0);
    }
};

}  // namespace

TEST_F(BaseTest, masks_and_months_form_the_symbol_and_unmasking_gives_the_box_text_back) {
    CKvPDAFullPage page;
    struct Case {
        const wchar_t* mask;
        const wchar_t* input;
        int monthRoll;
        const wchar_t* follow;
        int noBox;
        bool roll;
        const wchar_t* symbol;
        const wchar_t* shown;
    } cases[] = {
        {L"*", L"hsi", 1, L"", 0, false, L"HSIZ6", L"HSI"},
        {L"*", L"00005", 0, L"", 0, false, L"00005", L"00005"},
        {L"H*.", L"5", 0, L"", 0, false, L"H5.", L"5"},
        {L"##X", L"abcd", 0, L"", 0, false, L"ABX", L"AB"},
        // Unmasking knows "#", "*" and "^" only: "@" counts as a literal.
        {L"@.HK", L"700 X", 0, L"", 0, false, L"700.HK", L"700."},
        {L"^*", L"X123", 0, L"", 0, false, L"123", L"23"},
        // A hidden follower moves a December contract to next January.
        {L"*", L"HSIZ9", 1, L"Main", 1, false, L"HSIF0", L"HSI"},
        // A visible follower keeps the month it is given.
        {L"*", L"HSIZ9", 1, L"Main", 0, false, L"HSIZ9", L"HSI"},
        // A code typed with its month is not given a second one; a roll moves it on.
        {L"*", L"HSIH7", 1, L"", 0, false, L"HSIH7", L"HSI"},
        {L"*", L"HSIH7", 1, L"", 0, true, L"HSIJ7", L"HSI"},
        // A month letter typed in lower case rolls like an upper-case one.
        {L"*", L"hsiz9", 1, L"", 0, true, L"HSIF0", L"HSI"},
    };
    for (const Case& c : cases) {
        CGadgetSymbolObj g;
        g.m_mask = c.mask;
        g.m_bMonthRoll = c.monthRoll;
        g.m_followKey = c.follow;
        g.m_bNoBox = c.noBox;
        EXPECT_EQ(page.FormatSymbol(&g, c.input, c.roll), CString(c.symbol)) << Narrow(c.mask) << " " << Narrow(c.input);
        EXPECT_EQ(g.m_symbol, CString(c.symbol));
        EXPECT_EQ(page.UnmaskSymbol(&g), CString(c.shown)) << Narrow(c.symbol);
    }
    EXPECT_EQ(CKvPDAFullPage::SymbolCode(L"ABCDEFGHIJKL"), CString(L"ABCDEFGHIJ"));
    EXPECT_EQ(CKvPDAFullPage::SymbolCode(L"          "), CString());
}

TEST_F(BaseTest, a_reply_subscribes_each_cell_by_its_field_code) {
    TestDriver::RecordDrawnTexts();
    CKvPDAFullPage page;
    Create(page);
    Symbol(page, L"Quote");
    CGadgetItemObj* last = Item(page, L"Quote", L"L133", 20);
    CGadgetItemObj* rec = Item(page, L"quote", L"+3", 40);  // source key in other case
    CGadgetItemObj* file = Item(page, L"Quote", L"L257", 60);
    CGadgetItemObj* other = Item(page, L"Quote", L"H12", 80);
    CGadgetItemObj* bad = Item(page, L"Quote", L"L4000", 100);
    CGadgetItemObj* foreign = Item(page, L"Other", L"L133", 120);
    page.ChooseActiveByLanguage();
    page.SetSymbol(L"00005");
    page.ShowPage();
    ASSERT_TRUE(host->Pending(L"00005"));
    // The record offers no last trade ('3'): the last-price cell shows the bid.
    host->Answer(L"00005", "12", 5000);
    EXPECT_EQ(last->m_watchField, 129);
    EXPECT_TRUE(last->m_bWatching);
    EXPECT_EQ(rec->m_watchKey, CString(L"#000005003"));
    EXPECT_EQ(rec->m_watchField, 63);
    EXPECT_EQ(file->m_watchField, 257);
    EXPECT_FALSE(other->m_bWatching);
    EXPECT_FALSE(bad->m_bWatching);
    EXPECT_FALSE(foreign->m_bWatching);

    // The update draws its cell at once, in red, without a paint of the page.
    TextLog::Clear();
    host->Push(L"00005", '1', L"42.10");
    EXPECT_EQ(last->GetText(), CString(L"42.10"));
    auto drawn = TextLog::Find(L"42.10");
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].color, RGB(255, 0, 0));
    EXPECT_TRUE(last->m_bChanged);
    page.OnSecondTick();
    EXPECT_FALSE(last->m_bChanged);
    // A value that leaves the cell's text as it is (blanks trimmed) draws
    // nothing; a new one draws the cell once, in its own colour on a refresh.
    const int row = page.IndexInActive(last);
    TextLog::Clear();
    page.OnFieldUpdate(row, 0, L"00005", 129, 1, L"42.10");
    page.OnFieldUpdate(row, 0, L"00005", 129, 0, L" 42.10 ");
    EXPECT_TRUE(TextLog::Find(L"42.10").empty());
    page.OnFieldUpdate(row, 0, L"00005", 129, 1, L"42.15");
    drawn = TextLog::Find(L"42.15");
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].color, last->m_crText);
    host->Push(L"#000005003", 63, L"record three");
    EXPECT_EQ(rec->GetText(), CString(L"record three"));
    EXPECT_TRUE(other->GetText().IsEmpty());
}

// A symbol handed to the page (from another page, the menus or the cache)
// goes on the first symbol box in upper case, trimmed; nothing is asked for
// until the page starts its data.
TEST_F(BaseTest, a_symbol_set_on_the_page_goes_on_its_first_box_in_upper_case_and_trimmed) {
    struct Case {
        const wchar_t* given;
        const wchar_t* symbol;
    } cases[] = {
        {L"  hsi  ", L"HSI"},
        {L"0005.hk", L"0005.HK"},
        {L"\teurUsd ", L"EURUSD"},
        {L"00700", L"00700"},
    };
    for (const Case& c : cases) {
        CKvPDAFullPage page;
        Create(page);
        CGadgetSymbolObj* first = Symbol(page, L"Main");
        CGadgetSymbolObj* second = Symbol(page, L"Other");
        second->m_symbol = L"keep";
        page.ChooseActiveByLanguage();
        page.SetSymbol(c.given);
        EXPECT_EQ(first->m_symbol, CString(c.symbol)) << Narrow(CString(c.given));
        EXPECT_EQ(first->GetText(), CString(c.symbol));
        EXPECT_EQ(first->m_edit.m_text, CString(c.symbol));
        EXPECT_EQ(second->m_symbol, CString(L"keep"));
        EXPECT_FALSE(host->Pending(c.symbol));
        page.ShowPage();
        EXPECT_TRUE(host->Pending(c.symbol)) << Narrow(CString(c.symbol));
        page.HidePage();
    }
}

TEST_F(BaseTest, a_long_symbol_is_asked_for_by_its_first_ten_characters) {
    CKvPDAFullPage page;
    Create(page);
    Symbol(page, L"Quote");
    page.ChooseActiveByLanguage();
    page.SetSymbol(L"ABCDEFGHIJKL");
    page.ShowPage();
    EXPECT_TRUE(host->Pending(L"ABCDEFGHIJ"));
    host->Answer(L"ABCDEFGHIJ", "3");
    EXPECT_EQ(host->securities->GetPendingCount(), 0u);
}

TEST_F(BaseTest, followers_take_the_symbol_by_exact_key_and_cycles_do_not_recurse) {
    CKvPDAFullPage page;
    Create(page);
    Symbol(page, L"Main");
    CGadgetSymbolObj* exact = Symbol(page, L"Next", L"*", L"Main");
    CGadgetSymbolObj* otherCase = Symbol(page, L"Next2", L"*", L"main");
    // A gadget that follows itself is never its own follower.
    CGadgetSymbolObj* self = Symbol(page, L"Self", L"*", L"Self");
    page.ChooseActiveByLanguage();
    page.SetSymbol(L"00700");
    host->Answer(L"00700", "3");  // held before the page asks: answered at once
    page.ShowPage();
    EXPECT_EQ(exact->m_symbol, CString(L"00700"));
    EXPECT_TRUE(otherCase->m_symbol.IsEmpty());
    EXPECT_TRUE(self->m_symbol.IsEmpty());
}

namespace {

// Counts the replies and cell values a page takes. Past a bound it takes no
// more replies, so a walk that would go on for ever ends and fails its count
// instead of running on.
class CountingPage : public CKvPDAFullPage {
public:
    long replies = 0;
    long values = 0;
    int OnSymbolReply(int row, int column) override {
        if (++replies > 100000) return 0;
        return CKvPDAFullPage::OnSymbolReply(row, column);
    }
    int OnFieldValue(int row, int column, const CString& symbol, WORD field, int change,
                     const CString& value) override {
        ++values;
        return CKvPDAFullPage::OnFieldValue(row, column, symbol, field, change, value);
    }
};

}  // namespace

// Follow keys a page file may hold: boxes that all follow the key they share
// (a cycle), a tree of 40 levels in which each level's two boxes follow the
// key of the level above (2^40 paths, 81 boxes), and a sane chain. Each is
// opened with its record on its way and with it held (answered at once), takes
// values, changes symbol and closes; every walk reaches each box once, so the
// replies stay within the page's boxes.
TEST_F(BaseTest, every_follow_walk_reaches_each_box_once_whatever_the_follow_keys) {
    struct Shape {
        const char* what;
        std::function<void(CKvPDAFullPage&, std::vector<CGadgetItemObj*>&)> build;
        long heldReplies;  // replies of the opening when the record is held
        bool sane;
    } shapes[] = {
        {"three boxes following the key they share",
         [this](CKvPDAFullPage& p, std::vector<CGadgetItemObj*>& cells) {
             for (int k = 0; k < 3; ++k) Symbol(p, L"K", L"*", L"K")->SetText(L"00005");
             cells.push_back(Item(p, L"K", L"L133", 20));
             cells.push_back(Item(p, L"k", L"L133", 40));
         },
         3, false},
        {"a 40-level tree of two followers each",
         [this](CKvPDAFullPage& p, std::vector<CGadgetItemObj*>& cells) {
             Symbol(p, L"L0")->SetText(L"00005");
             for (int level = 1; level <= 40; ++level)
                 for (int k = 0; k < 2; ++k) {
                     CString key, follow;
                     key.Format(L"L%d", level);
                     follow.Format(L"L%d", level - 1);
                     Symbol(p, key, L"*", follow);
                 }
             cells.push_back(Item(p, L"L0", L"L133", 20));
             cells.push_back(Item(p, L"L40", L"L133", 40));
         },
         81, true},
        {"a chain of three with a cell on each",
         [this](CKvPDAFullPage& p, std::vector<CGadgetItemObj*>& cells) {
             Symbol(p, L"A")->SetText(L"00005");
             cells.push_back(Item(p, L"A", L"L133", 20));
             Symbol(p, L"B", L"*", L"A");
             cells.push_back(Item(p, L"B", L"L133", 40));
             Symbol(p, L"C", L"*", L"B");
             cells.push_back(Item(p, L"C", L"L133", 60));
         },
         3, true},
    };
    for (const Shape& shape : shapes)
        for (bool held : {false, true}) {
            SCOPED_TRACE(std::string(shape.what) + (held ? ", record held" : ", record on its way"));
            host = std::make_unique<TestHost>();
            PageHost::Set(host.get());
            auto page = std::make_unique<CountingPage>();
            Create(*page);
            std::vector<CGadgetItemObj*> cells;
            shape.build(*page, cells);
            page->ChooseActiveByLanguage();
            const long boxes = static_cast<long>(std::count_if(
                page->EnglishList().begin(), page->EnglishList().end(),
                [](CGadgetObj* g) { return g->GetKind() == GADGET_SYMBOL; }));
            if (held) host->Answer(L"00005", "3");
            page->ShowPage();
            if (held) {
                EXPECT_EQ(page->replies, shape.heldReplies);
            }
            if (!held) host->Answer(L"00005", "3");
            // Each reply of the store opens one walk; each walk reaches every
            // box at most once.
            EXPECT_LE(page->replies, boxes * (boxes + 1));
            for (CGadgetItemObj* c : cells) EXPECT_TRUE(c->m_bWatching);
            host->Push(L"00005", '3', L"72.60");
            for (CGadgetItemObj* c : cells) EXPECT_EQ(c->GetText(), CString(L"72.60"));
            if (shape.sane) {
                for (CGadgetObj* g : page->EnglishList()) {
                    if (g->GetKind() == GADGET_SYMBOL) {
                        EXPECT_EQ(static_cast<CGadgetSymbolObj*>(g)->m_subscribedCode, CString(L"00005"));
                    }
                }
            }

            // The first box takes another symbol, held: released and served
            // again through the whole page.
            host->Answer(L"00700", "3");
            page->replies = 0;
            auto* first = static_cast<CGadgetSymbolObj*>(page->EnglishList()[0]);
            first->CommitEditText(L"00700");
            TestDriver::Pump();
            EXPECT_LE(page->replies, boxes);
            host->Push(L"00700", '3', L"500.5");
            if (shape.sane) {
                for (CGadgetItemObj* c : cells) EXPECT_EQ(c->GetText(), CString(L"500.5"));
            }

            page->HidePage();
            EXPECT_EQ(host->realTime->GetTotalWatchers(), 0);
            page.reset();
            host->Push(L"00700", '3', L"501");
        }
}

// A page of one box and many cells of one field, its values held: each cell
// is given its value once as it subscribes, and the cells that hold it
// already are not given it again for every newcomer.
TEST_F(BaseTest, opening_many_cells_of_one_field_gives_each_its_value_once) {
    CountingPage page;
    Create(page);
    Symbol(page, L"Quote")->SetText(L"00005");
    const int cells = 600;
    for (int i = 0; i < cells; ++i) Item(page, L"Quote", i % 2 ? L"L133" : L"L129", 20 + (i % 14) * 20);
    page.ChooseActiveByLanguage();
    host->Answer(L"00005", "13");
    host->realTime->RequestField(L"00005", 133);
    host->realTime->RequestField(L"00005", 129);
    host->Push(L"00005", '3', L"72.60");
    host->Push(L"00005", '1', L"72.55");
    page.ShowPage();
    EXPECT_EQ(page.values, cells);
    for (int i = 1; i <= cells; ++i)
        EXPECT_EQ(page.EnglishList()[static_cast<std::size_t>(i)]->GetText(), CString(i % 2 ? L"72.55" : L"72.60"))
            << i;
    page.values = 0;
    host->Push(L"00005", '3', L"72.65");
    EXPECT_EQ(page.values, cells / 2);
}

TEST_F(BaseTest, a_symbol_not_found_rolls_its_month_then_reports) {
    CKvPDAFullPage page;
    Create(page);
    CGadgetSymbolObj* g = Symbol(page, L"Fut", L"*", L"", 1, 0, 3);
    page.ChooseActiveByLanguage();
    page.SetSymbol(L"HSI");
    page.ShowPage();
    ASSERT_TRUE(host->Pending(L"HSIZ6"));
    host->Refuse(L"HSIZ6", 2);
    ASSERT_TRUE(host->Pending(L"HSIF7")) << Narrow(g->m_symbol);
    host->Refuse(L"HSIF7", 2);
    ASSERT_TRUE(host->Pending(L"HSIG7")) << Narrow(g->m_symbol);
    host->Refuse(L"HSIG7", 2);
    // Two further months, then the message.
    EXPECT_EQ(host->securities->GetPendingCount(), 0u);
    ASSERT_FALSE(host->statusTexts.empty());
    EXPECT_EQ(host->statusTexts.back(), CString(L"Symbol (HSIG7) is not found."));
}

// A box with its check switch on: a record that names another page stops
// the page's data and ends the reply, saying nothing; the page's own name,
// in any case, and no name go on to the cells.
TEST_F(BaseTest, a_record_naming_another_page_stops_the_data_quietly) {
    struct Case {
        const wchar_t* recordPage;
        bool subscribed;
    } cases[] = {{L"HKEXW.FPG", false}, {L"mine.fpg", true}, {L"", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(Narrow(c.recordPage));
        CKvPDAFullPage page;
        Create(page);
        page.SetPageName(L"MINE.FPG");
        Symbol(page, L"Quote", L"*", L"", 0, 0, 0, 1);
        CGadgetItemObj* last = Item(page, L"Quote", L"L133", 20);
        page.ChooseActiveByLanguage();
        page.SetSymbol(L"13456");
        page.ShowPage();
        host->statusTexts.clear();
        host->Answer(L"13456", "3", 0, c.recordPage);
        EXPECT_EQ(last->m_bWatching != 0, c.subscribed);
        EXPECT_TRUE(host->statusTexts.empty());
        host->Push(L"13456", '3', L"0.285");
        EXPECT_EQ(last->GetText().IsEmpty(), !c.subscribed);
        host->securities->Remove(L"13456");
    }
}

TEST_F(BaseTest, a_symbol_not_available_is_reported) {
    CKvPDAFullPage page;
    Create(page);
    Symbol(page, L"Quote");
    page.ChooseActiveByLanguage();
    page.SetSymbol(L"SECRET");
    page.ShowPage();
    host->Refuse(L"SECRET", 1);
    ASSERT_FALSE(host->statusTexts.empty());
    EXPECT_EQ(host->statusTexts.back(), CString(L"Symbol (SECRET) is not available to you."));
}

TEST_F(BaseTest, no_watcher_outlives_a_release_whatever_path_changed_the_symbol) {
    auto page = std::make_unique<CKvPDAFullPage>();
    Create(*page);
    CGadgetSymbolObj* a = Symbol(*page, L"A", L"*", L"", 1, 0, 5);
    Symbol(*page, L"B");
    CGadgetItemObj* ca = Item(*page, L"A", L"L133", 20);
    CGadgetItemObj* cb = Item(*page, L"B", L"L133", 40);
    page->ChooseActiveByLanguage();
    a->SetTextAndBox(L"HSI");
    page->EnglishList()[1]->SetText(L"00005");
    host->Answer(L"HSIZ6", "3");
    host->Answer(L"00005", "3");
    page->ShowPage();
    ASSERT_TRUE(ca->m_bWatching);
    ASSERT_TRUE(cb->m_bWatching);

    // The month turns: formatting the roots now gives another code for A,
    // while its cell still watches the old one.
    ProgramClock::UseManual(ProgramClock::FromUtc(2027, 1, 14, 2, 0, 0));
    static_cast<CGadgetSymbolObj*>(page->EnglishList()[1])->CommitEditText(L"00700");
    EXPECT_EQ(a->m_symbol, CString(L"HSIF7"));
    // A double tap formats every symbol again and opens the chart.
    TestDriver::Pump();
    page->SendMessage(WM_LBUTTONDBLCLK, 0, MAKELPARAM(5, 5));
    ASSERT_FALSE(host->opened.empty());
    EXPECT_EQ(host->opened.back().kind, PAGE_CHART);

    page->StopData();
    EXPECT_FALSE(ca->m_bWatching);
    CString before = ca->GetText();
    host->Push(L"HSIZ6", '3', L"20000");
    host->Push(L"00005", '3', L"40");
    EXPECT_EQ(ca->GetText(), before);
    EXPECT_TRUE(cb->GetText().IsEmpty());

    // A page deleted while subscribed leaves nothing that calls it.
    page->StartData();
    host->Answer(L"HSIF7", "3");
    host->Answer(L"00700", "3");
    page.reset();
    host->Push(L"HSIF7", '3', L"1");
    host->Push(L"00700", '3', L"2");
    SUCCEED();
}

TEST_F(BaseTest, the_language_switch_carries_symbols_by_key_and_restarts) {
    CKvPDAFullPage page;
    Create(page);
    Symbol(page, L"Quote", L"*", L"", 0, 0, 0, 0, &page.EnglishList());
    Symbol(page, L"OnlyEnglish", L"*", L"", 0, 0, 0, 0, &page.EnglishList());
    Item(page, L"Quote", L"L133", 20, &page.EnglishList());
    CGadgetSymbolObj* cn = Symbol(page, L"Quote", L"*", L"", 0, 0, 0, 0, &page.ChineseList());
    CGadgetSymbolObj* cnOther = Symbol(page, L"Other", L"*", L"", 0, 0, 0, 0, &page.ChineseList());
    CGadgetItemObj* cnCell = Item(page, L"Quote", L"L133", 20, &page.ChineseList());
    page.ChooseActiveByLanguage();
    page.SetSymbol(L"00005");
    static_cast<CGadgetSymbolObj*>(page.EnglishList()[1])->m_symbol = L"XYZ";
    host->Answer(L"00005", "3");
    page.ShowPage();
    host->language = 0;
    page.UpdateCommandBar();
    EXPECT_EQ(page.GetActiveList(), &page.ChineseList());
    EXPECT_EQ(cn->m_symbol, CString(L"00005"));
    EXPECT_EQ(cn->m_edit.m_text, CString(L"00005"));
    EXPECT_TRUE(cnOther->m_symbol.IsEmpty());
    EXPECT_TRUE(cnCell->m_bWatching);
    host->Push(L"00005", '3', L"41.50");
    EXPECT_EQ(cnCell->GetText(), CString(L"41.50"));
}

TEST_F(BaseTest, the_double_tap_opens_the_chart_of_the_last_symbol_gadget) {
    CKvPDAFullPage page;
    Create(page);
    Symbol(page, L"A")->SetText(L"00005");
    Symbol(page, L"B")->SetText(L"00700");
    page.ChooseActiveByLanguage();
    page.SendMessage(WM_LBUTTONDBLCLK, 0, MAKELPARAM(1, 1));
    ASSERT_EQ(host->opened.size(), 2u);
    EXPECT_EQ(host->opened.back().symbol, CString(L"00700"));
}

TEST_F(BaseTest, offline_nothing_is_asked_and_an_edited_symbol_waits) {
    host->connected = 0;
    CKvPDAFullPage page;
    Create(page);
    CGadgetSymbolObj* g = Symbol(page, L"Quote");
    page.ChooseActiveByLanguage();
    page.ShowPage();
    g->CommitEditText(L"00941");
    EXPECT_EQ(g->m_symbol, CString(L"00941"));
    EXPECT_EQ(host->securities->GetPendingCount(), 0u);
}

TEST_F(BaseTest, a_record_cell_is_released_even_after_its_record_was_removed) {
    CKvPDAFullPage page;
    Create(page);
    Symbol(page, L"List")->SetText(L"H5.");
    CGadgetItemObj* row = Item(page, L"List", L"+3", 20);
    page.ChooseActiveByLanguage();
    page.ShowPage();
    host->Answer(L"H5.", "", 7000);
    ASSERT_TRUE(row->m_bWatching);
    host->securities->Remove(L"H5.");
    page.StopData();
    EXPECT_FALSE(row->m_bWatching);
    host->Push(L"#000007003", 63, L"late");
    EXPECT_TRUE(row->GetText().IsEmpty());
}
