// Reading and writing the page cache file "cache.conf".
#include "app/PageCache.h"

#include <gtest/gtest.h>

namespace {

// Parse fills a vector passed to it, so this wrapper lets each case read its entries from one
// expression. The problems vector stays null unless a case wants to count what was reported.
std::vector<CPageCacheLine> ParseLines(std::vector<CString> lines, std::vector<CString>* problems = nullptr) {
    std::vector<CPageCacheLine> out;
    CPageCache::Parse(lines, out, problems);
    return out;
}

}  // namespace

// The entries come back in the order of the lines, not of their slots, so "2=QUOTE.FPG,0" stays
// second, ahead of "1=Rank1,7". The current line adds a fourth entry of its own even though
// QUOTE.FPG is already listed.
TEST(PageCache, reads_cache_lines_in_order_and_the_current_line) {
    auto out = ParseLines({L"[CACHE]", L"0=Monitor0,1", L"2=QUOTE.FPG,0", L"1=Rank1,7", L"[OTHERS]",
                           L"current=QUOTE.FPG,0"});
    ASSERT_EQ(out.size(), 4u);
    EXPECT_EQ(out[0].name, L"Monitor0");
    EXPECT_EQ(out[0].kind, 1);
    EXPECT_EQ(out[1].name, L"QUOTE.FPG");
    // The third entry is "1=Rank1,7", which gives kind 7 and is not marked current.
    EXPECT_EQ(out[2].kind, 7);
    EXPECT_FALSE(out[2].current);
    EXPECT_TRUE(out[3].current);
    EXPECT_EQ(out[3].name, L"QUOTE.FPG");
}

// "last=" is dropped, and reading stops at "[MORE]", so "1=Monitor2,1" is never read. Two entries
// remain: the current line first, because it came first, and then News01.
TEST(PageCache, others_section_takes_only_the_current_line_and_another_section_ends_reading) {
    auto out = ParseLines({L"[OTHERS]", L"last=Monitor1,1", L"current=Monitor1,1", L"[CACHE]", L"0=News01,3",
                           L"[MORE]", L"1=Monitor2,1"});
    ASSERT_EQ(out.size(), 2u);
    EXPECT_TRUE(out[0].current);
    EXPECT_EQ(out[1].name, L"News01");
}

// Each line is parsed alone under "[CACHE]" with a fresh problems vector. A line that does not
// have the form slot=name,digits gives no page and no report. A line of that form whose kind or
// name is refused gives no page and exactly one problem.
TEST(PageCache, damaged_lines_are_skipped_and_reported) {
    struct Case {
        const wchar_t* line;
        bool reported;
    } cases[] = {
        {L"0=Monitor0", false},             // no comma
        {L"Monitor0,1", false},             // no equals sign
        {L"0=,1", false},                   // empty name
        {L"0=Monitor0,x", false},           // kind without digits
        {L"0=Monitor0,10", true},           // kind 10 is not used
        {L"0=Monitor0,42", true},           // unknown kind
        {L"0=../../etc/passwd,0", true},    // path separators
        {L"0=sub\\QUOTE.FPG,0", true},
        {L"0=/abs.fpg,0", true},
        {L"0=..,1", true},
        {L"0=ABCDEFGHIJKLMNOPQRSTUVWXYZABCDEFGHIJKLMNOPQRSTUVWXYZ,1", true},  // over 49 characters
    };
    for (const Case& c : cases) {
        std::vector<CString> problems;
        auto out = ParseLines({L"[CACHE]", c.line}, &problems);
        EXPECT_TRUE(out.empty()) << CString(c.line).GetString();
        EXPECT_EQ(problems.size(), c.reported ? 1u : 0u) << CString(c.line).GetString();
    }
}

// The loop builds 299 wide characters, none of them zero, because the "+ 1" keeps every value
// between 1 and 0xFFFF. The test does not require that nothing is read, only that each entry read
// carries a known kind.
TEST(PageCache, binary_noise_gives_no_pages) {
    std::wstring noise;
    for (int i = 1; i < 300; ++i) noise += static_cast<wchar_t>((i * 37) % 0xFFFF + 1);
    auto out = ParseLines({L"[CACHE]", CString(noise), L"\x01\x02=,\x03"});
    for (const auto& e : out) EXPECT_TRUE(CPageCache::IsKnownKind(e.kind));
}

// The name runs from '=' to the first comma, and the kind is read from the leading digits after
// it, with anything after those digits ignored. So "A,7B.FPG,0" gives A with kind 7, while
// "A,B.FPG,0" has no leading digit and gives nothing.
TEST(PageCache, the_name_ends_at_the_first_comma) {
    struct Case {
        const wchar_t* line;
        const wchar_t* name;  // nullptr: the line gives no page
        int kind;
    } cases[] = {
        {L"0=Monitor0,1,extra", L"Monitor0", 1},
        {L"0=QUOTE.FPG,0,7", L"QUOTE.FPG", 0},
        {L"0=A,B.FPG,0", nullptr, 0},  // the kind would be "B.FPG,0": no number
        {L"0=A,7B.FPG,0", L"A", 7},
        {L"1,0=Monitor0,1", nullptr, 0},  // the first ',' stands before the '='
    };
    for (const Case& c : cases) {
        auto out = ParseLines({L"[CACHE]", c.line});
        if (!c.name) {
            EXPECT_TRUE(out.empty()) << CString(c.line).GetString();
            continue;
        }
        ASSERT_EQ(out.size(), 1u) << CString(c.line).GetString();
        EXPECT_EQ(out[0].name, c.name);
        EXPECT_EQ(out[0].kind, c.kind);
    }
    // The current line splits the same way: "Rank1,7,0" gives Rank1 with kind 7.
    auto current = ParseLines({L"[OTHERS]", L"current=Rank1,7,0"});
    ASSERT_EQ(current.size(), 1u);
    EXPECT_EQ(current[0].name, L"Rank1");
    EXPECT_EQ(current[0].kind, 7);
}

// These are the kinds reopened at start. A kind outside this set may still be listed in the file;
// kind 9 is written at exit but not reopened, as the page manager tests show.
TEST(PageCache, restorable_kinds) {
    for (int kind : {0, 1, 2, 3, 4, 7, 8, 12}) EXPECT_TRUE(CPageCache::IsRestorableKind(kind)) << kind;
    for (int kind : {5, 6, 9, 10, 11, 13, -1}) EXPECT_FALSE(CPageCache::IsRestorableKind(kind)) << kind;
}

// Entries are written in the order given, each with its own slot, so slot 2 comes before slot 1.
// The current line takes its kind from the third argument, here 1. With no entries and no current
// page, only the header is written.
TEST(PageCache, format_writes_entries_and_the_current_page) {
    std::vector<CPageCache::Entry> entries = {{0, L"Alert", 6}, {2, L"Monitor0", 1}, {1, L"QUOTE.FPG", 0}};
    CString current = L"Monitor0";
    EXPECT_EQ(CPageCache::Format(entries, &current, 1),
              L"[CACHE]\n0=Alert,6\n2=Monitor0,1\n1=QUOTE.FPG,0\n[OTHERS]\ncurrent=Monitor0,1\n");
    EXPECT_EQ(CPageCache::Format({}, nullptr, 0), L"[CACHE]\n");
}

// What Format writes comes back through Parse as two listed entries plus the current line, which
// makes three.
TEST(PageCache, what_format_writes_parse_reads_back) {
    std::vector<CPageCache::Entry> entries = {{0, L"Alert", 6}, {1, L"Futures3", 4}};
    CString current = L"Futures3";
    CString text = CPageCache::Format(entries, &current, 4);
    std::vector<CString> lines;
    int start = 0;
    // Each Find gives the end of the next line, and Mid takes the text before it without the '\n'.
    // Because the text ends in '\n', no empty last line is pushed.
    for (int i; (i = text.Find(L'\n', start)) >= 0; start = i + 1) lines.push_back(text.Mid(start, i - start));
    auto out = ParseLines(lines);
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[1].name, L"Futures3");
    EXPECT_EQ(out[1].kind, 4);
    EXPECT_TRUE(out[2].current);
}

// The form the program writes, whatever the slots, the kinds or the current
// line; anything else the rewrite at exit would lose.
TEST(PageCache, only_the_form_format_writes_is_the_programs_own) {
    // The slots are out of order and kind 42 is unknown, yet the text is still the written form.
    // The check looks at the form and at the names refused on reading, not at whether a kind is
    // known.
    std::vector<CPageCache::Entry> entries = {{0, L"Alert", 6}, {3, L"Search", 5}, {1, L"Board.fpg", 0}, {2, L"X", 42}};
    CString current = L"Board.fpg";
    EXPECT_TRUE(CPageCache::IsWrittenForm(CPageCache::Format(entries, &current, 0)));
    EXPECT_TRUE(CPageCache::IsWrittenForm(CPageCache::Format(entries, nullptr, 0)));
    EXPECT_TRUE(CPageCache::IsWrittenForm(CPageCache::Format({}, nullptr, 0)));
    const wchar_t* others[] = {
        L"",                                          // nothing at all
        L"[CACHE]",                                   // no line end
        L"[CACHE]\r\n0=Alert,6\r\n",                  // other line ends
        L"; my pages\n[CACHE]\n0=Alert,6\n",          // a comment
        L"[CACHE]\n0=Alert,6\n\n",                    // a blank line
        L"[CACHE]\n00=Alert,6\n",                     // a slot written otherwise
        L"[CACHE]\n0=Alert, 6\n",                     // a kind written otherwise
        L"[CACHE]\n0=Alert,6,old\n",                  // more after the kind
        L"[CACHE]\n0=../x,0\n",                       // a name refused on reading
        L"[CACHE]\n0=,0\n",                           // no name
        L"[CACHE]\nlast=Alert,6\n",                   // another key
        L"[CACHE]\n[OTHERS]\ncurrent=A,1\ncurrent=B,1\n",  // two current lines
        L"[CACHE]\n[OTHERS]\nlast=A,1\n",             // another key in OTHERS
        L"[CACHE]\n[MINE]\n",                         // another section
    };
    for (const wchar_t* text : others) EXPECT_FALSE(CPageCache::IsWrittenForm(text)) << CString(text).GetString();
}
