// The ticker band on its own: "ticker.conf" and its damaged forms, the
// rotation, news slots and the group filter, values by language, and the
// band as drawn (PNGs in three languages).
#include "AppFixture.h"

#include "app/Ticker.h"
#include "platform/Time.h"
#include "platform/ui/DC.h"
#include "platform/ui/Gdi.h"
#include "platform/ui/Surface.h"
#include "platform/ui/TestDriver.h"

#include <cstdlib>
#include <string>

namespace {

// Fixture for the ticker tests. Each test starts the app first, so the start-up work, including
// writing "ticker.conf", has happened before the body runs.
class TickerTest : public AppTest {
protected:
    // If Start fails, the fatal assertion ends SetUp, and googletest then skips the test body.
    void SetUp() override {
        AppTest::SetUp();
        ASSERT_TRUE(Start());
    }
    // Turns wide literals into CStrings in the same order. LoadLines takes this form, so a case
    // can give its configuration without writing a file.
    std::vector<CString> Lines(std::initializer_list<const wchar_t*> lines) {
        std::vector<CString> out;
        for (const wchar_t* l : lines) out.emplace_back(l);
        return out;
    }
    // Every headline gets the same fixed time stamp. Only the group, the text, the language letter
    // and the code vary; they default to 'E' and L"A1".
    static CNewsItem Headline(int group, const wchar_t* text, char language = 'E', const wchar_t* code = L"A1") {
        CNewsItem n;
        n.m_group = static_cast<WORD>(group);
        n.m_headline = text;
        n.m_language = language;
        n.m_code = code;
        n.m_time = 1797213600;
        return n;
    }
    // Paints the ticker into a band of the screen's width and writes it as PNG.
    void SaveBand(CTicker& ticker, const char* name) {
        // Selecting the old bitmap back, before the surface is read, leaves the target no longer
        // selected into the DC when it is written out.
        CDC screen;
        screen.CreateCompatibleDC(nullptr);
        CBitmap target;
        target.CreateBitmap(220, 20, 1, 32, nullptr);
        CBitmap* old = screen.SelectObject(&target);
        ticker.Paint(&screen, 0, 0, 220, 20);
        screen.SelectObject(old);
        // When KVPDA_BINARY_DIR is unset, the PNG goes to the current directory. The file name is
        // the given name plus ".png".
        const char* dir = std::getenv("KVPDA_BINARY_DIR");
        std::string path = std::string(dir ? dir : ".") + "/" + name + ".png";
        EXPECT_TRUE(SaveSurfacePng(*target.GetSurface(), path.c_str()));
    }
};

}  // namespace

// Every symbol entry's field list starts with 142 ahead of the configured numbers, so
// HSI=133,140,148 gives {142,133,140,148}. Each field has a value slot, so HSINF1 has five. The
// three NEWS lines fill entries 2 to 4 and leave entry 5 empty.
TEST_F(TickerTest, the_default_file_gives_two_symbol_entries_and_three_news_slots) {
    // Start-up wrote it.
    EXPECT_EQ(ReadData("ticker.conf"), "[Record]\nHSI=133,140,148\nHSINF1=133,118,147,155\nNEWS\nNEWS\nNEWS\n");
    CTicker t;
    t.Load();
    EXPECT_EQ(t.GetItem(0).m_symbol, L"HSI");
    EXPECT_EQ(t.GetItem(0).m_fields, (std::vector<int>{142, 133, 140, 148}));
    EXPECT_EQ(t.GetItem(1).m_fields, (std::vector<int>{142, 133, 118, 147, 155}));
    EXPECT_EQ(t.GetItem(1).m_values.size(), 5u);
    EXPECT_EQ(t.GetNewsSlotCount(), 3);
    EXPECT_EQ(t.HasNews(), 1);
    for (int i = 2; i < 5; ++i) EXPECT_TRUE(t.GetItem(i).IsNews()) << i;
    EXPECT_TRUE(t.GetItem(5).IsEmpty());
}

// Each case loads its lines into a fresh ticker and checks one entry's symbol and fields. The
// case's last line is streamed as failure context.
TEST_F(TickerTest, configuration_lines_parse_by_the_rules) {
    struct Case {
        std::vector<CString> lines;
        int entry;
        const wchar_t* symbol;
        std::vector<int> fields;
    };
    // Worked parse: "14a0,150" keeps 14, and the letter also drops 150 after it. "HSI" twice gives
    // 142,133 then 142,148 in one entry.
    const Case cases[] = {
        // A letter ends the list: the numbers before it stay.
        {Lines({L"[Record]", L"SYM=133,14a0,150"}), 0, L"SYM", {142, 133, 14}},
        // A second line of a symbol adds its fields, with another 142.
        {Lines({L"[Record]", L"HSI=133", L"HSI=148"}), 0, L"HSI", {142, 133, 142, 148}},
        // Lines before the section are not entries.
        {Lines({L"X=1", L"[Record]", L"Y=2"}), 0, L"Y", {142, 2}},
        // No numbers, no entry; an empty symbol, no entry.
        {Lines({L"[Record]", L"A=", L"=5", L"B=7"}), 0, L"B", {142, 7}},
    };
    for (const Case& c : cases) {
        CTicker t;
        t.LoadLines(c.lines);
        EXPECT_EQ(t.GetItem(c.entry).m_symbol, c.symbol) << c.lines.back().GetString();
        EXPECT_EQ(t.GetItem(c.entry).m_fields, c.fields) << c.lines.back().GetString();
    }
    // A later section ends the entries.
    CTicker t;
    // B comes after the [Other] header, so no entry holds it. Entry 1 stays empty.
    t.LoadLines(Lines({L"[Record]", L"A=1", L"[Other]", L"B=2"}));
    EXPECT_EQ(t.GetItem(0).m_symbol, L"A");
    EXPECT_TRUE(t.GetItem(1).IsEmpty());
}

// The 19 symbol lines and the first NEWS fill entries 0 to 19. The second NEWS and LATE=1 find no
// room and are dropped, so the slot count is 1.
TEST_F(TickerTest, a_full_table_drops_further_lines_and_counts_only_the_news_slots_it_holds) {
    std::vector<CString> lines{L"[Record]"};
    for (int i = 0; i < 19; ++i) {
        CString l;
        l.Format(L"S%d=133", i);
        lines.push_back(l);
    }
    lines.push_back(L"NEWS");
    lines.push_back(L"NEWS");  // no room
    lines.push_back(L"LATE=1");
    CTicker t;
    t.LoadLines(lines);
    EXPECT_EQ(t.GetNewsSlotCount(), 1);
    EXPECT_TRUE(t.GetItem(19).IsNews());
    // With a single news slot, each headline lands in entry 19 and the later one replaces the
    // earlier.
    CNewsItem a = Headline(1, L"one"), b = Headline(1, L"two");
    t.OnNewsItem(&a);
    t.OnNewsItem(&b);
    EXPECT_EQ(t.GetItem(19).m_newsText, L"two");
}

TEST_F(TickerTest, a_missing_file_changes_nothing_and_a_damaged_one_loads_what_it_can) {
    CTicker t;
    t.Load();
    ASSERT_EQ(t.GetItem(0).m_symbol, L"HSI");
    // The earlier load stays in place after the file is gone, because a Load that finds no file
    // leaves the entries as they were.
    std::remove((m_home + "/ticker.conf").c_str());
    t.Load();
    EXPECT_EQ(t.GetItem(0).m_symbol, L"HSI");
    // Binary noise, an endless line and a cut last line.
    WriteData("ticker.conf", std::string("\x01\x00\x81garbage\n[Record]\nAB=1,2\n", 25) + std::string(5000, '9') +
                                 "\nZZ=3");
    t.Load();
    EXPECT_EQ(t.GetItem(0).m_symbol, L"AB");
    EXPECT_EQ(t.GetItem(1).m_symbol, L"ZZ");
    EXPECT_TRUE(t.GetItem(2).IsEmpty());
}

// Today is the device's local date, whatever Hong Kong's date is.
TEST_F(TickerTest, todays_news_key_is_the_device_local_date) {
    // Each case sets a zone and a UTC time, and expects the device's local date as yyyymmdd plus a
    // letter. Language 1 gives E; 0 and 2 give C. Example: zone +600 at 14:00 UTC on the 2nd is
    // 00:00 local on the 3rd, giving 20260303C.
    struct Case {
        int zoneMinutesEast;
        int utcDay, utcHour;
        int language;
        const wchar_t* key;
    } cases[] = {
        {480, 2, 15, 1, L"20260302E"},   // Hong Kong, 23:00 there
        {480, 2, 16, 1, L"20260303E"},   // Hong Kong, just past midnight
        {0, 2, 20, 1, L"20260302E"},     // London, while it is already the 3rd in Hong Kong
        {-300, 3, 2, 0, L"20260302C"},   // New York, the 2nd; in Hong Kong the 3rd
        {600, 2, 14, 2, L"20260303C"},   // Sydney, the 3rd; in Hong Kong still the 2nd
    };
    // The zone is saved so it can be put back after the loop, and the language is reset to 1.
    // Later tests then do not inherit a case's settings.
    const int zone = ProgramClock::ZoneMinutesEast();
    for (const Case& c : cases) {
        ProgramClock::SetZoneMinutesEast(c.zoneMinutesEast);
        ProgramClock::UseManual(ProgramClock::FromUtc(2026, 3, c.utcDay, c.utcHour, 0, 0));
        theApp.m_settings.m_nLanguage = c.language;
        EXPECT_EQ(CTicker::TodayKey(), c.key) << c.zoneMinutesEast << " " << c.utcHour;
    }
    theApp.m_settings.m_nLanguage = 1;
    ProgramClock::SetZoneMinutesEast(zone);
}

// GetNextRotation is in seconds, hence the times 1000 for SetUtcMs. A move needs the clock
// strictly past it. After the move at start+1, start+4 still shows entry 1 and start+5 moves on.
// At start+9 the walk passes the empty entries 3 to 19.
TEST_F(TickerTest, rotation_moves_to_the_next_entry_only_after_the_period) {
    CTicker t;
    t.LoadLines(Lines({L"[Record]", L"A=1", L"B=1", L"C=1"}));
    t.SetCurrentIndex(0);
    std::int64_t start = t.GetNextRotation();
    ProgramClock::SetUtcMs(start * 1000);
    t.Rotate();
    EXPECT_EQ(t.GetCurrentIndex(), 0);  // not later than the next rotation
    ProgramClock::SetUtcMs((start + 1) * 1000);
    t.Rotate();
    EXPECT_EQ(t.GetCurrentIndex(), 1);
    // Three seconds later still nothing; the fourth second moves on.
    ProgramClock::SetUtcMs((start + 4) * 1000);
    t.Rotate();
    EXPECT_EQ(t.GetCurrentIndex(), 1);
    ProgramClock::SetUtcMs((start + 5) * 1000);
    t.Rotate();
    EXPECT_EQ(t.GetCurrentIndex(), 2);
    // After the last entry the walk skips the free ones back to the first.
    ProgramClock::SetUtcMs((start + 9) * 1000);
    t.Rotate();
    EXPECT_EQ(t.GetCurrentIndex(), 0);
}

// The clock jumps to 60 seconds before start, which is earlier than the next rotation set at the
// last move. Rotate must still move by back+5 rather than wait for the clock to catch up.
TEST_F(TickerTest, a_clock_set_back_does_not_freeze_the_rotation) {
    CTicker t;
    t.LoadLines(Lines({L"[Record]", L"A=1", L"B=1", L"C=1"}));
    t.SetCurrentIndex(0);
    std::int64_t start = t.GetNextRotation();
    ProgramClock::SetUtcMs((start + 1) * 1000);
    t.Rotate();
    EXPECT_EQ(t.GetCurrentIndex(), 1);
    // The server's time message moves the clock a minute back: the band
    // still moves on within one period.
    std::int64_t back = start - 60;
    ProgramClock::SetUtcMs(back * 1000);
    t.Rotate();
    EXPECT_EQ(t.GetCurrentIndex(), 1);
    ProgramClock::SetUtcMs((back + 5) * 1000);
    t.Rotate();
    EXPECT_EQ(t.GetCurrentIndex(), 2);
}

// From entry 19 of a full table the walk returns to 0. A ticker with only entry 0 stays there at
// every rotation.
TEST_F(TickerTest, rotation_wraps_from_entry_19_to_0_and_a_single_entry_stays) {
    std::vector<CString> wrap{L"[Record]"};
    for (int i = 0; i < 20; ++i) {
        CString l;
        l.Format(L"S%d=1", i);
        wrap.push_back(l);
    }
    CTicker w;
    w.LoadLines(wrap);
    w.SetCurrentIndex(19);
    // One second past GetNextRotation is the earliest clock at which Rotate moves.
    ProgramClock::SetUtcMs((w.GetNextRotation() + 1) * 1000);
    w.Rotate();
    EXPECT_EQ(w.GetCurrentIndex(), 0);

    CTicker single;
    single.LoadLines(Lines({L"[Record]", L"X=1"}));
    for (int i = 0; i < 3; ++i) {
        ProgramClock::SetUtcMs((single.GetNextRotation() + 1) * 1000);
        single.Rotate();
        EXPECT_EQ(single.GetCurrentIndex(), 0);
    }
}

// The news slots are entries 1 and 2. "first" goes to 1 and "second" to 2. The group-15 item is
// dropped without taking a turn, so "third" goes to 1 and replaces "first".
TEST_F(TickerTest, headlines_alternate_between_news_slots_and_group_15_never_shows) {
    CTicker t;
    t.LoadLines(Lines({L"[Record]", L"HSI=133", L"NEWS", L"NEWS"}));
    CNewsItem a = Headline(1, L"first"), b = Headline(2, L"second"), skip = Headline(15, L"hidden"),
              c = Headline(3, L"third");
    t.OnNewsItem(&a);
    t.OnNewsItem(&b);
    t.OnNewsItem(&skip);
    t.OnNewsItem(&c);
    EXPECT_EQ(t.GetItem(1).m_newsText, L"third");
    EXPECT_EQ(t.GetItem(2).m_newsText, L"second");
    EXPECT_EQ(t.GetItem(1).m_news.m_group, 3);
}

TEST_F(TickerTest, a_group_list_shows_only_its_groups_and_an_empty_one_shows_all) {
    // LoadLines reads GroupList from the NEWS profile section. "3,7" becomes {3,7}, so group 5 is
    // ignored and "seven" stays until "three" arrives. An empty string gives an empty filter,
    // which accepts every group.
    theApp.WriteProfileString(L"NEWS", L"GroupList", L"3,7");
    CTicker t;
    t.LoadLines(Lines({L"[Record]", L"NEWS"}));
    EXPECT_EQ(t.GetGroupFilter(), (std::vector<int>{3, 7}));
    CNewsItem g5 = Headline(5, L"five"), g7 = Headline(7, L"seven"), g3 = Headline(3, L"three");
    t.OnNewsItem(&g7);
    t.OnNewsItem(&g5);
    EXPECT_EQ(t.GetItem(0).m_newsText, L"seven");
    t.OnNewsItem(&g3);
    EXPECT_EQ(t.GetItem(0).m_newsText, L"three");

    theApp.WriteProfileString(L"NEWS", L"GroupList", L"");
    CTicker all;
    all.LoadLines(Lines({L"[Record]", L"NEWS"}));
    EXPECT_TRUE(all.GetGroupFilter().empty());
    all.OnNewsItem(&g5);
    EXPECT_EQ(all.GetItem(0).m_newsText, L"five");
}

// Entry 0's fields are {142,133,140}, so index 3 is past the list. Entry 1 is a news slot, and no
// entry 25 exists. Only the trimmed value at index 1 is stored, and the values keep size 3.
TEST_F(TickerTest, values_are_trimmed_and_ignored_past_the_field_list_or_on_news_slots) {
    CTicker t;
    t.LoadLines(Lines({L"[Record]", L"HSI=133,140", L"NEWS"}));
    t.OnFieldValue(0, 1, 133, L"  22150  ");
    t.OnFieldValue(0, 3, 148, L"x");   // past the list
    t.OnFieldValue(1, 0, 142, L"y");   // a news slot
    t.OnFieldValue(25, 0, 142, L"z");  // no such entry
    EXPECT_EQ(t.GetItem(0).m_values[1], L"22150");
    EXPECT_EQ(t.GetItem(0).m_values.size(), 3u);
    EXPECT_TRUE(t.GetItem(1).m_values.empty());
}

// FieldLabel takes a field and a language. 148 gives "T" in language 1, 183 gives "52W H/L" in
// language 0, fields 142 and 133 have no label, and language 2 gives none.
TEST_F(TickerTest, labels_show_in_traditional_and_english_and_none_in_simplified) {
    EXPECT_EQ(CTicker::FieldLabel(148, 1), L"T");
    EXPECT_EQ(CTicker::FieldLabel(183, 0), L"52W H/L");
    EXPECT_EQ(CTicker::FieldLabel(142, 1), L"");
    EXPECT_EQ(CTicker::FieldLabel(133, 1), L"");
    EXPECT_EQ(CTicker::FieldLabel(148, 2), L"");
}

// For each language, one symbol entry is painted, then a headline. A label is drawn as "T " with a
// trailing space, except in language 2. The value is drawn as "22150" plus two spaces in colour
// 0x00FFFF00.
TEST_F(TickerTest, the_band_draws_the_name_labels_and_values_and_a_headline) {
    TestDriver::RecordDrawnTexts();
    for (int language : {1, 0, 2}) {
        theApp.m_settings.m_nLanguage = language;
        CTicker t;
        t.LoadLines(Lines({L"[Record]", L"HSI=133,140,148", L"NEWS"}));
        t.OnFieldValue(0, 0, 142, language == 1 ? L"HANG SENG INDEX" : L"恆生指數");
        t.OnFieldValue(0, 1, 133, L"22150");
        t.OnFieldValue(0, 2, 140, L"+120");
        t.OnFieldValue(0, 3, 148, L"1.5B");
        // Clearing the log before painting limits the checks to this language's band.
        TextLog::Clear();
        char name[64];
        std::snprintf(name, sizeof name, "app_ticker_band_symbol_lang%d", language);
        SaveBand(t, name);
        bool sawLabel = false, sawValue = false;
        for (const DrawnText& d : TextLog::Entries()) {
            sawLabel = sawLabel || d.text == L"T ";
            sawValue = sawValue || (d.text == L"22150  " && d.color == 0x00FFFF00);
        }
        EXPECT_EQ(sawLabel, language != 2) << language;
        EXPECT_TRUE(sawValue) << language;

        CNewsItem n = Headline(1, language == 1 ? L"Hang Seng Index opens higher" : L"恆指高開 銀行股造好",
                               language == 1 ? 'E' : 'C');
        t.OnNewsItem(&n);
        // Making the news slot the current entry is what puts the headline into the second PNG.
        t.SetCurrentIndex(1);
        std::snprintf(name, sizeof name, "app_ticker_band_news_lang%d", language);
        SaveBand(t, name);
    }
}
