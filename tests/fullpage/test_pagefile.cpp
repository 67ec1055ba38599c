// Page files and symbol files: a design written and read back whole, every
// damaged form refused (at every truncation length too) without harm, a
// generic page built from its file that keeps its name, and the symbols of
// its boxes kept in "<stem>.rec" across runs.
#include "FullPageTestSupport.h"

#include "fullpage/PageFile.h"
#include "platform/BinaryArchive.h"
#include "platform/Files.h"
#include "platform/SystemInfo.h"
#include "platform/ui/FontInstance.h"
#include "platform/ui/ScreenScale.h"
#include "platform/ui/TestDriver.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

template <class G>
G* Add(CPageFileData& d, std::vector<CGadgetObj*>& list, RECT r, const wchar_t* key) {
    G* g = d.Add<G>(list);
    g->m_rect = r;
    g->m_key = key;
    return g;
}

// A small design: in each list a caption, a symbol box and two cells.
CPageFileData Design() {
    CPageFileData d;
    d.texts[0] = L"Demo";
    d.texts[1] = L"Demo";
    d.texts[2] = L"Demo pages";
    d.texts[3] = L"示範";
    d.texts[4] = L"Demo";
    d.texts[5] = L"示範頁";
    d.title = L"DEMO.fpg";
    d.backEnglish = 0x112233;
    d.backChinese = 0x445566;
    d.extentEnglish = SIZE{240, 200};
    d.extentChinese = SIZE{230, 190};
    for (auto* list : {&d.english, &d.chinese}) {
        const bool en = list == &d.english;
        auto* s = Add<CGadgetStaticObj>(d, *list, RECT{0, 0, 60, 20}, L"Cap");
        s->m_caption = en ? L"Last" : L"成交";
        auto* y = Add<CGadgetSymbolObj>(d, *list, RECT{60, 0, 120, 20}, L"Main");
        y->m_symbol = L"00005";
        y->m_bRequestWhenEmpty = 1;
        auto* i = Add<CGadgetItemObj>(d, *list, RECT{0, 20, 120, 40}, L"Last");
        i->m_sourceKey = L"Main";
        i->m_fieldCode = L"L133";
        i->m_align = ALIGN_CENTRE;
        i->m_mode = 2;
        auto* j = Add<CGadgetItemObj>(d, *list, RECT{0, 40, 120, 60}, L"Name");
        j->m_sourceKey = L"Main";
        j->m_fieldCode = L"L142";
    }
    return d;
}

// The design's header with both gadget lists empty and their two counts
// dropped: a test appends gadget lists of its own.
std::string HeadWithoutLists() {
    auto d = Design();
    d.english.clear();
    d.chinese.clear();
    std::string head = WritePageFile(d);
    head.resize(head.size() - 4);  // drop the two empty counts
    return head;
}

class PageFileTest : public FullPageTest {
protected:
    void Write(const char* name, const std::string& bytes) {
        std::ofstream f(m_home + "/" + name, std::ios::binary);
        f << bytes;
    }
    std::string Read(const char* name) {
        std::ifstream f(m_home + "/" + name, std::ios::binary);
        std::stringstream s;
        s << f.rdbuf();
        return s.str();
    }
};

}  // namespace

TEST_F(PageFileTest, a_design_reads_back_as_it_was_written) {
    const std::string bytes = WritePageFile(Design());
    CPageFileData back;
    CString error;
    ASSERT_EQ(ReadPageFile(bytes, back, error), PageFileResult::Ok) << Narrow(error);
    EXPECT_EQ(back.marker, CString(kPageFileMarker));
    EXPECT_EQ(back.texts[5], CString(L"示範頁"));
    EXPECT_EQ(back.title, CString(L"DEMO.fpg"));
    EXPECT_EQ(back.backEnglish, 0x112233u);
    EXPECT_EQ(back.extentChinese.cx, 230);
    ASSERT_EQ(back.english.size(), 4u);
    ASSERT_EQ(back.chinese.size(), 4u);
    EXPECT_EQ(back.chinese[0]->m_caption, CString(L"成交"));
    auto* y = dynamic_cast<CGadgetSymbolObj*>(back.english[1]);
    ASSERT_NE(y, nullptr);
    EXPECT_EQ(y->m_symbol, CString(L"00005"));
    EXPECT_EQ(y->m_bRequestWhenEmpty, 1);
    auto* i = dynamic_cast<CGadgetItemObj*>(back.english[2]);
    ASSERT_NE(i, nullptr);
    EXPECT_EQ(i->m_fieldCode, CString(L"L133"));
    EXPECT_EQ(i->m_bMode2, 1);
    EXPECT_EQ(i->m_rect.right, 120);
    // The second list names the classes by their numbers.
    EXPECT_EQ(WritePageFile(back), bytes);
}

TEST_F(PageFileTest, a_file_cut_anywhere_is_refused_and_never_read_past) {
    const std::string bytes = WritePageFile(Design());
    for (std::size_t n = 0; n < bytes.size(); ++n) {
        // A copy of exactly n bytes, so a read past the end is caught.
        std::string cut(bytes.data(), n);
        CPageFileData back;
        CString error;
        EXPECT_NE(ReadPageFile(cut, back, error), PageFileResult::Ok) << "at " << n;
        EXPECT_TRUE(back.english.empty() && back.chinese.empty() && back.gadgets.empty());
    }
}

TEST_F(PageFileTest, damaged_designs_are_refused) {
    struct Case {
        const char* what;
        std::function<std::string()> make;
        PageFileResult expected;
    } cases[] = {
        {"version 7", [] { auto d = Design(); d.version = 7; return WritePageFile(d); }, PageFileResult::OldVersion},
        {"binary noise", [] { return std::string(300, '\x9c'); }, PageFileResult::Damaged},
        {"unknown class",
         [] {
             CArchiveWriter w;
             std::string head = HeadWithoutLists();
             w.WriteCount(1);
             w.WriteObject("CGadgetEvil", 0, [](CArchiveWriter&) {});
             w.WriteCount(0);
             return head + w.Bytes();
         },
         PageFileResult::Damaged},
        {"schema 1",
         [] {
             std::string head = HeadWithoutLists();
             CArchiveWriter w;
             w.WriteCount(1);
             CGadgetStaticObj s;
             w.WriteObject("CGadgetStaticObj", 1, [&](CArchiveWriter& a) { s.Store(a); });
             w.WriteCount(0);
             return head + w.Bytes();
         },
         PageFileResult::Damaged},
        {"a null gadget",
         [] {
             std::string head = HeadWithoutLists();
             CArchiveWriter w;
             w.WriteCount(1);
             w.WriteNullObject();
             w.WriteCount(0);
             return head + w.Bytes();
         },
         PageFileResult::Damaged},
        {"a reference to no gadget",
         [] {
             std::string head = HeadWithoutLists();
             CArchiveWriter w;
             w.WriteCount(1);
             w.WriteObjectReference(3);
             w.WriteCount(0);
             return head + w.Bytes();
         },
         PageFileResult::Damaged},
        {"a text of 2,000 characters",
         [] { auto d = Design(); d.english[0]->m_caption = CString(std::wstring(2000, L'x').c_str()); return WritePageFile(d); },
         PageFileResult::Damaged},
    };
    for (const Case& c : cases) {
        CPageFileData back;
        CString error;
        EXPECT_EQ(ReadPageFile(c.make(), back, error), c.expected) << c.what;
    }
    // An item count that says one more gadget than the list holds: the
    // English count is the word before the first new-class tag.
    std::string b = WritePageFile(Design());
    const std::size_t at = b.find(std::string("\xFF\xFF\x00\x00", 4));
    ASSERT_NE(at, std::string::npos);
    b[at - 2] = static_cast<char>(b[at - 2] + 4);
    CPageFileData back;
    CString error;
    EXPECT_EQ(ReadPageFile(b, back, error), PageFileResult::Damaged);
}

TEST_F(PageFileTest, a_generic_page_is_built_from_its_file_keeps_its_name_and_its_symbols) {
    Write("DEMO.fpg", WritePageFile(Design()));
    Write("Other.fpg", WritePageFile(Design()));
    {
        CKvPDAFullPage page;
        Create(page);
        ASSERT_EQ(page.LoadSettings(L"Other.fpg"), 1);
        // The file's own title is shown, not used as the name.
        EXPECT_EQ(page.GetPageName(), CString(L"Other.fpg"));
        EXPECT_EQ(page.m_fileTitle, CString(L"DEMO.fpg"));
        EXPECT_EQ(page.GetActiveList(), &page.EnglishList());
        EXPECT_EQ(page.m_crBack, 0x112233u);
        auto* y = page.FirstSymbolGadget();
        ASSERT_NE(y, nullptr);
        EXPECT_EQ(y->GetText(), CString(L"00005"));
        y->m_symbol = L"00941";
        page.SaveSymbols();
    }
    EXPECT_EQ(Read("Other.rec"), "[Symbols]\r\nMain=00941\r\n");
    CKvPDAFullPage again;
    Create(again);
    ASSERT_EQ(again.LoadSettings(L"Other.fpg"), 1);
    EXPECT_EQ(again.FirstSymbolGadget()->m_symbol, CString(L"00941"));
    EXPECT_EQ(again.FirstSymbolGadget()->m_edit.m_text, CString(L"00941"));
}

TEST_F(PageFileTest, a_damaged_or_missing_page_file_is_refused_with_a_message_and_nothing_written) {
    std::string bytes = WritePageFile(Design());
    bytes.resize(bytes.size() / 2);
    Write("Half.fpg", bytes);
    Write("Half.rec", "[Symbols]\r\nMain=00700\r\n");
    {
        CKvPDAFullPage page;
        Create(page);
        EXPECT_EQ(page.LoadSettings(L"Half.fpg"), 0);
        EXPECT_TRUE(page.EnglishList().empty());
        ASSERT_FALSE(host->statusTexts.empty());
        EXPECT_NE(host->statusTexts.back().Find(L"Half.fpg"), -1);
        EXPECT_EQ(page.LoadSettings(L"Missing.fpg"), 0);
        EXPECT_EQ(page.LoadSettings(L"../escape.fpg"), 0);
    }
    EXPECT_EQ(Read("Half.rec"), "[Symbols]\r\nMain=00700\r\n");
}

TEST_F(PageFileTest, a_symbol_file_with_odd_lines_gives_clean_symbols) {
    Write("DEMO.fpg", WritePageFile(Design()));
    std::string longSymbol(300, 'X');
    Write("DEMO.rec", "[Other]\r\nMain=WRONG\r\n[Symbols]\r\nNoSuchKey=1\r\nMain=  " + longSymbol + "\r\n");
    CKvPDAFullPage page;
    Create(page);
    ASSERT_EQ(page.LoadSettings(L"DEMO.fpg"), 1);
    // The reader takes at most 100 characters; the two leading blanks go.
    EXPECT_EQ(page.FirstSymbolGadget()->m_symbol.GetLength(), 98);
}

// One "key=symbol" line for every symbol box of the active list, the symbol
// whole; only what would break the file is left out: a key with "=", a key
// opening with "[", a line break in the key or the symbol.
TEST_F(PageFileTest, every_symbol_box_is_saved_but_what_would_break_the_file) {
    CPageFileData d = Design();
    const std::string longSymbol(300, 'X');
    const struct {
        const wchar_t* key;
        CString symbol;
    } boxes[] = {
        {L"Long", CString(std::wstring(longSymbol.begin(), longSymbol.end()).c_str())},
        {L"", L"EMPTYKEY"},
        {L"Tab\tKey", L"T\tB"},
        {L"A=B", L"EQUALS"},
        {L"[Other]", L"SECTION"},
        {L"Break\nKey", L"KEYBREAK"},
        {L"SymbolBreak", L"AB\r\n[Symbols]\r\nMain=CD"},
    };
    for (const auto& b : boxes) Add<CGadgetSymbolObj>(d, d.english, RECT{0, 0, 10, 10}, b.key)->m_symbol = b.symbol;
    Write("Many.fpg", WritePageFile(d));
    CKvPDAFullPage page;
    Create(page);
    ASSERT_EQ(page.LoadSettings(L"Many.fpg"), 1);
    // The file's symbols as loaded (no symbol file yet), with a change so
    // the page writes.
    for (CGadgetObj* g : page.EnglishList())
        if (g->GetKind() == GADGET_SYMBOL && g->m_key == L"Main") static_cast<CGadgetSymbolObj*>(g)->m_symbol = L"00941";
    page.SaveSymbols();
    EXPECT_EQ(Read("Many.rec"), "[Symbols]\r\nMain=00941\r\nLong=" + longSymbol + "\r\n=EMPTYKEY\r\nTab\tKey=T\tB\r\n");
}

TEST_F(PageFileTest, a_page_without_symbol_gadgets_saves_only_the_header) {
    CPageFileData d = Design();
    d.english.erase(d.english.begin() + 1);
    d.chinese.erase(d.chinese.begin() + 1);
    Write("Plain.fpg", WritePageFile(d));
    CKvPDAFullPage page;
    Create(page);
    ASSERT_EQ(page.LoadSettings(L"Plain.fpg"), 1);
    page.SaveSymbols();
    EXPECT_EQ(Read("Plain.rec"), "[Symbols]\r\n");
}

// A page file's extents, rectangles and font sizes are device pixels, used as
// stored on any screen; a built-in page scales its own layout.
TEST_F(PageFileTest, a_page_files_sizes_are_used_as_stored_on_a_denser_screen) {
    Write("DEMO.fpg", WritePageFile(Design()));
    setenv("KVPDA_DPI", "192", 1);
    ResetDeviceScreen();
    ResetScreenDpiCache();
    {
        CKvPDAFullPage page;
        Create(page, 480, 600);
        ASSERT_EQ(page.LoadSettings(L"DEMO.fpg"), 1);
        EXPECT_EQ(page.m_extent, CSize(240, 200));
        EXPECT_EQ(page.m_extentChinese, CSize(230, 190));
        EXPECT_EQ(CRect(page.EnglishList()[2]->m_rect), CRect(0, 20, 120, 40));
        EXPECT_EQ(CRect(page.ChineseList()[1]->m_rect), CRect(60, 0, 120, 20));
        EXPECT_EQ(page.EnglishList()[2]->m_font.lfHeight, -10);  // the default, as stored
        // The symbol box lies over its gadget as stored.
        auto* y = page.FirstSymbolGadget();
        ASSERT_NE(y, nullptr);
        ASSERT_NE(y->m_edit.GetSafeHwnd(), nullptr);
        CRect box;
        y->m_edit.GetWindowRect(&box);
        page.ScreenToClient(&box);
        EXPECT_EQ(box.Width(), 60);
        EXPECT_EQ(box.Height(), 20);
        // A layout call of a built-in page scales its 96-dpi design.
        CGadgetObj* built = page.CreateStaticGadget(&page.EnglishList(), RECT{0, 20, 120, 40}, L"K", L"C", L"",
                                                    0xFFFFFF, 0, 0, 14, 0, L"Arial", 1);
        ASSERT_NE(built, nullptr);
        EXPECT_EQ(CRect(built->m_rect), CRect(0, 40, 240, 80));
        EXPECT_EQ(built->m_font.lfHeight, 28);
    }
    unsetenv("KVPDA_DPI");
    ResetDeviceScreen();
    ResetScreenDpiCache();
}

// Colours are 32-bit values: whatever their top byte holds is kept when a
// page file is read and written again, and the page takes them whole.
TEST_F(PageFileTest, colours_keep_all_thirty_two_bits_when_read_and_written) {
    const COLORREF colours[] = {0xFF112233, 0x80000000, 0x01FFFFFF, 0xFFFFFFFF, 0x00ABCDEF};
    for (COLORREF c : colours) {
        CPageFileData d = Design();
        d.backEnglish = c;
        d.backChinese = c ^ 0x01000001;
        d.english[0]->m_crBack = c;
        d.english[0]->m_crFrame = c ^ 0x10000000;
        d.chinese[2]->m_crText = c;
        const std::string bytes = WritePageFile(d);
        CPageFileData back;
        CString error;
        ASSERT_EQ(ReadPageFile(bytes, back, error), PageFileResult::Ok) << Narrow(error);
        EXPECT_EQ(back.backEnglish, c) << std::hex << c;
        EXPECT_EQ(back.backChinese, c ^ 0x01000001) << std::hex << c;
        EXPECT_EQ(back.english[0]->m_crBack, c) << std::hex << c;
        EXPECT_EQ(back.english[0]->m_crFrame, c ^ 0x10000000) << std::hex << c;
        EXPECT_EQ(back.chinese[2]->m_crText, c) << std::hex << c;
        EXPECT_EQ(WritePageFile(back), bytes) << std::hex << c;
    }
    CPageFileData d = Design();
    d.backEnglish = 0xFF112233;
    Write("Wide.fpg", WritePageFile(d));
    CKvPDAFullPage page;
    Create(page);
    ASSERT_EQ(page.LoadSettings(L"Wide.fpg"), 1);
    EXPECT_EQ(page.m_crBack, 0xFF112233u);
}

// A CR in a header line ends it together with the byte after it, whatever
// that byte is; the rest of the file is read from there on.
TEST_F(PageFileTest, a_cr_in_a_header_line_takes_the_byte_after_it) {
    const std::string plain = WritePageFile(Design());
    for (char after : {'X', '\r', '\0', '\x9c'}) {
        // The seven header lines end in a CR and that byte instead of CR LF.
        std::string bytes = plain;
        std::size_t at = 0;
        for (int line = 0; line < 7; ++line) {
            at = bytes.find("\r\n", at);
            ASSERT_NE(at, std::string::npos);
            bytes[at + 1] = after;
            at += 2;
        }
        CPageFileData back;
        CString error;
        ASSERT_EQ(ReadPageFile(bytes, back, error), PageFileResult::Ok) << int(after) << " " << Narrow(error);
        EXPECT_EQ(back.marker, CString(kPageFileMarker));
        EXPECT_EQ(back.texts[0], CString(L"Demo"));
        EXPECT_EQ(back.texts[5], CString(L"示範頁"));
        EXPECT_EQ(back.title, CString(L"DEMO.fpg"));
        EXPECT_EQ(back.english.size(), 4u);
    }
}

// What the format allows opens: values are kept as stored, and a page built
// from them is drawn, switched and closed without harm.
TEST_F(PageFileTest, designs_the_format_allows_open_with_their_values_as_stored) {
    const CString longKey(std::wstring(2000, L'K').c_str());
    struct Case {
        const char* what;
        std::function<void(CPageFileData&)> change;
        std::function<void(const CPageFileData&)> check;
    } cases[] = {
        {"an item source key of 2,000 characters",
         [&](CPageFileData& d) { static_cast<CGadgetItemObj*>(d.english[2])->m_sourceKey = longKey; },
         [&](const CPageFileData& d) { EXPECT_EQ(static_cast<CGadgetItemObj*>(d.english[2])->m_sourceKey, longKey); }},
        {"extents beyond 20,000 and below zero",
         [](CPageFileData& d) {
             d.extentEnglish = SIZE{900000, 25000};
             d.extentChinese = SIZE{-5, 0x7FFFFFFF};
         },
         [](const CPageFileData& d) {
             EXPECT_EQ(d.extentEnglish.cx, 900000);
             EXPECT_EQ(d.extentChinese.cy, 0x7FFFFFFF);
         }},
        {"rectangles anywhere in 32 bits",
         [](CPageFileData& d) {
             d.english[0]->m_rect = RECT{-2147483647 - 1, 5, 2147483647, 30};
             d.english[1]->m_rect = RECT{5000000, -5000000, -5000000, 5000000};
             d.chinese[2]->m_rect = RECT{100, 100, 30000, 40000};
         },
         [](const CPageFileData& d) {
             EXPECT_EQ(d.english[0]->m_rect.left, -2147483647 - 1);
             EXPECT_EQ(d.english[1]->m_rect.right, -5000000);
         }},
        {"font sizes and weights beyond any screen",
         [](CPageFileData& d) {
             d.english[0]->m_font.lfHeight = 100000;
             d.english[0]->m_font.lfWeight = 5000;
             d.english[1]->m_font.lfHeight = -2147483647 - 1;
             d.english[2]->m_font.lfHeight = -900;
             d.english[2]->m_font.lfWidth = 70000;
             d.english[3]->m_font.lfWeight = -7;
         },
         [](const CPageFileData& d) {
             EXPECT_EQ(d.english[0]->m_font.lfHeight, 100000);
             EXPECT_EQ(d.english[0]->m_font.lfWeight, 5000);
             EXPECT_EQ(d.english[1]->m_font.lfHeight, -2147483647 - 1);
             EXPECT_EQ(d.english[2]->m_font.lfWidth, 70000);
             EXPECT_EQ(d.english[3]->m_font.lfWeight, -7);
         }},
        {"a roll limit of a thousand months",
         [](CPageFileData& d) {
             auto* y = static_cast<CGadgetSymbolObj*>(d.english[1]);
             y->m_bMonthRoll = 1;
             y->m_maxRolls = 1000;
         },
         [](const CPageFileData& d) { EXPECT_EQ(static_cast<CGadgetSymbolObj*>(d.english[1])->m_maxRolls, 1000); }},
        {"symbols that follow each other",
         [](CPageFileData& d) {
             auto* p = Add<CGadgetSymbolObj>(d, d.english, RECT{0, 60, 60, 80}, L"P");
             p->m_followKey = L"Q";
             p->m_symbol = L"00005";
             auto* q = Add<CGadgetSymbolObj>(d, d.english, RECT{60, 60, 120, 80}, L"Q");
             q->m_followKey = L"P";
             q->m_symbol = L"00005";
             Add<CGadgetItemObj>(d, d.english, RECT{0, 80, 120, 100}, L"PL")->m_sourceKey = L"P";
         },
         [](const CPageFileData& d) { EXPECT_EQ(d.english.size(), 7u); }},
        {"1,200 gadgets in a list",
         [](CPageFileData& d) {
             for (int k = 0; k < 1200; ++k) Add<CGadgetStaticObj>(d, d.chinese, RECT{k % 240, k % 248, 240, 248}, L"");
         },
         [](const CPageFileData& d) { EXPECT_EQ(d.chinese.size(), 1204u); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CPageFileData d = Design();
        c.change(d);
        const std::string bytes = WritePageFile(d);
        CPageFileData back;
        CString error;
        ASSERT_EQ(ReadPageFile(bytes, back, error), PageFileResult::Ok) << Narrow(error);
        c.check(back);
        EXPECT_EQ(WritePageFile(back), bytes);

        // Built into a page, shown, drawn in both languages, closed.
        Write("Wide.fpg", bytes);
        auto page = std::make_unique<CKvPDAFullPage>();
        Create(*page);
        ASSERT_EQ(page->LoadSettings(L"Wide.fpg"), 1);
        page->ShowPage();
        host->Answer(L"00005", "3P456EN");
        TestDriver::SaveScreen("pagefile_wide_values");
        host->language = 0;
        page->UpdateCommandBar();
        TestDriver::Pump();
        page->DestroyWindow();
        page.reset();
        host->language = 1;
    }
}

// One gadget may stand in both lists (a back-reference): it is one object,
// written once, read back as one, and deleted once with its page.
TEST_F(PageFileTest, a_gadget_in_both_lists_is_one_object_owned_once) {
    CPageFileData d;
    d.title = L"SHARED.fpg";
    auto* box = Add<CGadgetSymbolObj>(d, d.english, RECT{0, 0, 60, 20}, L"Main");
    box->m_symbol = L"00005";
    box->m_bRequestWhenEmpty = 1;
    auto* last = Add<CGadgetItemObj>(d, d.english, RECT{0, 20, 120, 40}, L"Last");
    last->m_sourceKey = L"Main";
    last->m_fieldCode = L"L133";
    Add<CGadgetStaticObj>(d, d.chinese, RECT{0, 40, 60, 60}, L"Cap")->m_caption = L"現價";
    d.chinese.push_back(box);
    d.chinese.push_back(last);
    d.chinese.push_back(last);  // twice in one list too
    const std::string bytes = WritePageFile(d);
    // Two records of the symbol box's class would mean it was written twice.
    EXPECT_EQ(bytes.find("CGadgetSymbolObj"), bytes.rfind("CGadgetSymbolObj"));

    CPageFileData back;
    CString error;
    ASSERT_EQ(ReadPageFile(bytes, back, error), PageFileResult::Ok) << Narrow(error);
    EXPECT_EQ(back.gadgets.size(), 3u);
    ASSERT_EQ(back.chinese.size(), 4u);
    EXPECT_EQ(back.chinese[1], back.english[0]);
    EXPECT_EQ(back.chinese[2], back.english[1]);
    EXPECT_EQ(back.chinese[3], back.english[1]);
    EXPECT_EQ(WritePageFile(back), bytes);

    Write("Shared.fpg", bytes);
    {
        CKvPDAFullPage page;
        Create(page);
        ASSERT_EQ(page.LoadSettings(L"Shared.fpg"), 1);
        page.ShowPage();
        host->Answer(L"00005", "3P456EN");
        host->Push(L"00005", '3', L"72.60");
        EXPECT_EQ(page.EnglishList()[1]->GetText(), CString(L"72.60"));
        // The Chinese list shows the same objects.
        host->language = 0;
        page.UpdateCommandBar();
        EXPECT_EQ(page.GetActiveList(), &page.ChineseList());
        host->Answer(L"00005", "3P456EN");
        host->Push(L"00005", '3', L"72.65");
        EXPECT_EQ(page.ChineseList()[2]->GetText(), CString(L"72.65"));
        host->language = 1;
    }
}

// Header lines are read up to 4,096 bytes each; the rest of a longer line
// is passed over and the file goes on after it.
TEST_F(PageFileTest, header_lines_are_read_up_to_four_thousand_and_ninety_six_bytes) {
    for (std::size_t length : {1000u, 1025u, 4096u, 6000u}) {
        SCOPED_TRACE(length);
        CPageFileData d = Design();
        d.texts[0] = CString(std::wstring(length, L't').c_str());
        d.texts[5] = CString(std::wstring(length, L'頁').c_str());  // two bytes a character in Big5
        CPageFileData back;
        CString error;
        ASSERT_EQ(ReadPageFile(WritePageFile(d), back, error), PageFileResult::Ok) << Narrow(error);
        EXPECT_EQ(back.texts[0].GetLength(), static_cast<int>(std::min<std::size_t>(length, 4096)));
        EXPECT_EQ(back.texts[5].GetLength(), static_cast<int>(std::min<std::size_t>(length, 2048)));
        EXPECT_EQ(back.title, CString(L"DEMO.fpg"));
        EXPECT_EQ(back.english.size(), 4u);
    }
}

// A page file of one box and as many cells of one field as stay under the
// page-file bound opens, gives every cell its value, takes a pushed value and
// closes, each in time linear in its cells. The file is also left in the
// build folder, to be tried with the program.
TEST_F(PageFileTest, a_page_of_cells_just_under_the_bound_opens_takes_values_and_closes) {
    const int cells = CellsWithin((4u << 20) - 64);
    const std::string bytes = CellsPageFile(cells);
    ASSERT_LE(bytes.size(), 4u << 20);
    ASSERT_GT(bytes.size(), (4u << 20) - 1024);
    std::string dir = ".";
    if (const char* b = std::getenv("KVPDA_BINARY_DIR"); b && *b) dir = b;
    std::ofstream(dir + "/fullpage_hostile_BOUND.fpg", std::ios::binary) << bytes;
    Write("Bound.fpg", bytes);

    host->Answer(L"00005", "3");
    host->realTime->RequestField(L"00005", 133);
    host->Push(L"00005", '3', L"72.60");
    auto page = std::make_unique<CKvPDAFullPage>();
    Create(*page);
    ASSERT_EQ(page->LoadSettings(L"Bound.fpg"), 1);
    ASSERT_EQ(page->GetActiveList()->size(), static_cast<std::size_t>(cells) + 1);
    page->ShowPage();
    const CGadgetList& list = *page->GetActiveList();
    EXPECT_EQ(list.back()->GetText(), CString(L"72.60"));
    EXPECT_EQ(host->realTime->GetTotalWatchers(), cells);
    host->Push(L"00005", '3', L"72.65");
    for (CGadgetObj* g : list) {
        if (g->GetKind() == GADGET_ITEM) {
            ASSERT_EQ(g->GetText(), CString(L"72.65"));
        }
    }
    page->HidePage();
    EXPECT_EQ(host->realTime->GetTotalWatchers(), 0);
    page->DestroyWindow();
}

// A page file may give each gadget a font of its own, at any size: a page of
// thousands of distinct fonts is drawn whole, and the fonts held stay within
// the cache's bounds all the while.
TEST_F(PageFileTest, a_page_of_thousands_of_distinct_fonts_stays_within_the_font_bounds) {
    CPageFileData d = Design();
    for (int k = 0; k < 2000; ++k) {
        auto* s = Add<CGadgetStaticObj>(d, d.english, RECT{(k * 7) % 240, (k * 11) % 200, 240, 200}, L"");
        s->m_caption = L"05匯";
        s->m_font.lfHeight = -(8 + (k * 37) % 4100);  // up to the largest a gadget draws, and past it
        s->m_font.lfWeight = 100 * (1 + k % 9);
        s->m_font.lfItalic = static_cast<BYTE>(k % 2);
        SetFontFace(s->m_font, k % 3 == 0 ? L"Courier" : k % 3 == 1 ? L"Arial" : L"Tahoma");
    }
    Write("FONTS.fpg", WritePageFile(d));
    CKvPDAFullPage page;
    Create(page);
    ASSERT_EQ(page.LoadSettings(L"FONTS.fpg"), 1);
    page.ShowPage();
    page.UpdateWindow();
    TestDriver::Pump();
    EXPECT_LE(FontInstance::CachedFonts(), FontInstance::kMaxFonts);
    EXPECT_LE(FontInstance::GlyphBytes(), FontInstance::kGlyphBudget + FontInstance::kFontGlyphBytes);
    TestDriver::SaveScreen("pagefile_thousands_of_fonts");
}

// The pages of thousands of fonts that each differ only in weight, slant,
// underline or strike-out: 1,000 of height -400 and 8,000 of height -4096,
// each gadget reaching to the page's corner. Each is drawn twice within the bounds,
// and left in the build folder to be tried with the program.
TEST_F(PageFileTest, pages_of_thousands_of_large_fonts_are_drawn_within_the_font_bounds) {
    struct Case {
        const wchar_t* name;
        int fonts;
        LONG height;
    } cases[] = {{L"FONTS1000.fpg", 1000, -400}, {L"FONTS8000.fpg", 8000, -4096}};
    std::string dir = ".";
    if (const char* b = std::getenv("KVPDA_BINARY_DIR"); b && *b) dir = b;
    for (const Case& c : cases) {
        const std::string file = Narrow(CString(c.name));
        SCOPED_TRACE(file);
        CPageFileData d = Design();
        for (int k = 0; k < c.fonts; ++k) {
            // The last drawn covers the page, so its glyphs show.
            const int at = c.fonts - 1 - k;
            auto* s = Add<CGadgetStaticObj>(d, d.english, RECT{(at * 7) % 240, (at * 11) % 200, 240, 200}, L"");
            s->m_caption = L"05匯";
            s->m_font.lfHeight = c.height;
            s->m_font.lfWeight = 1 + k % 1000;
            s->m_font.lfItalic = static_cast<BYTE>((k / 1000) & 1);
            s->m_font.lfUnderline = static_cast<BYTE>((k / 2000) & 1);
            s->m_font.lfStrikeOut = static_cast<BYTE>((k / 4000) & 1);
            SetFontFace(s->m_font, L"Arial");
        }
        const std::string bytes = WritePageFile(d);
        Write(file.c_str(), bytes);
        std::ofstream(dir + "/fullpage_hostile_" + file, std::ios::binary) << bytes;
        CKvPDAFullPage page;
        Create(page);
        ASSERT_EQ(page.LoadSettings(c.name), 1);
        page.ShowPage();
        for (int pass = 0; pass < 2; ++pass) {
            page.Invalidate();
            page.UpdateWindow();
            TestDriver::Pump();
            EXPECT_LE(FontInstance::CachedFonts(), FontInstance::kMaxFonts);
            EXPECT_LE(FontInstance::GlyphBytes(), FontInstance::kGlyphBudget + FontInstance::kFontGlyphBytes);
        }
        TestDriver::SaveScreen(("pagefile_" + file.substr(0, file.find('.'))).c_str());
        page.HidePage();
        page.DestroyWindow();
    }
}
