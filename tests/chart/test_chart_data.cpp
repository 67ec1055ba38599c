// Bars, time codes and the chart data manager: requests, replies, merging,
// live updates and the minute pass, with faults that once lost or mixed up
// bars and bad replies that must leave a series sound.
#include "ChartTestSupport.h"

#include <gtest/gtest.h>

#include <set>

namespace {

class ChartDataTest : public ::testing::Test {
protected:
    void SetUp() override {
        ProgramClock::UseManual(ProgramClock::FromLocal(2026, 3, 2, 10, 0, 30));
        ctx.AddSymbol("0005");
        mgr = std::make_unique<CChartDataManager>(&ctx);
    }
    void TearDown() override {
        mgr.reset();
        ProgramClock::UseReal();
    }
    // The code of a local time for a period type.
    static std::string Code(int type, int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
        return EncodeChartTime(type, ChartFromLocal(y, mo, d, h, mi, s));
    }
    void Reply(int slot, const std::vector<std::string>& records, bool end = true) {
        char head[16];
        std::snprintf(head, sizeof head, "DS%02d", slot);
        mgr->OnSeriesReply(head, static_cast<WORD>(650 + slot));
        std::snprintf(head, sizeof head, "DT%02d+", slot);
        std::string t = head;
        for (const auto& r : records) t += " " + r;
        if (!records.empty()) mgr->OnSeriesReply(t.c_str(), static_cast<WORD>(650 + slot));
        if (end) {
            std::snprintf(head, sizeof head, "DT%02d-", slot);
            mgr->OnSeriesReply(head, static_cast<WORD>(650 + slot));
        }
    }
    std::vector<std::string> Days(int count, int startDay = 1) {
        std::vector<std::string> r;
        for (int i = 0; i < count; ++i)
            r.push_back(Rec(EncodeChartTime(8, ChartFromLocal(2025, 1, startDay + i, 0, 0, 0)), 10000 + i, 10500 + i, 9500 + i, 10000 + i, 1000));
        return r;
    }

    ChartTestContext ctx;
    std::unique_ptr<CChartDataManager> mgr;
    SeriesListener page;
};

TEST(ChartTime, decodes_the_time_code_table) {
    struct Case { std::string code; int y, mo, d, h, mi, s; } cases[] = {
        {"^AACG00", 2009, 1, 1, 0, 0, 0},
        {"^AAC" + std::string(1, 'G' + 30) + "15", 2009, 1, 1, 0, 30, 15},
        {"^LYZ" + std::string(1, static_cast<char>('G' + 58)) + "07", 2009, 12, 25, 23, 58, 7},
        {"^AAMC", 2009, 1, 1, 10, 0, 0},   // quarter letters
        {"^AAMF", 2009, 1, 1, 10, 45, 0},
        {"^AAMA", 2009, 1, 1, 10, 30, 0},  // 'A' is half past
        {"^AAMB59", 2009, 1, 1, 11, 0, 0}, // 'B' is the next hour, whatever the seconds
        {"^AAB*", 2009, 1, 1, 12, 0, 0},   // hour 'B' is noon
        {"***", 1980, 1, 1, 0, 0, 0},      // below 'A': the defaults
        {"^", 2009, 1, 1, 0, 0, 0},        // cut short: the rest takes the defaults
    };
    for (const Case& c : cases)
        EXPECT_EQ(DecodeChartTime(c.code), ChartFromLocal(c.y, c.mo, c.d, c.h, c.mi, c.s)) << c.code;
}

TEST(ChartTime, encodes_each_period_type) {
    std::int64_t t = ChartFromLocal(2026, 3, 2, 10, 37, 9);
    std::string day = {static_cast<char>(2026 - 1915), 'C', static_cast<char>(64 + 2)};
    char hour = 'C' + 10;
    EXPECT_EQ(EncodeChartTime(0, t), day + hour + static_cast<char>('G' + 37) + "09");
    EXPECT_EQ(EncodeChartTime(3, t), day + hour + static_cast<char>('G' + 37));
    EXPECT_EQ(EncodeChartTime(5, t), day + hour + 'E');
    EXPECT_EQ(EncodeChartTime(6, t), day + hour + 'B');
    EXPECT_EQ(EncodeChartTime(12, t), day + hour + '*');
    EXPECT_EQ(EncodeChartTime(9, t), day + "**");
    EXPECT_EQ(EncodeChartTime(11, t), day);
    // Minutes 57 to 59 are bytes above 127 and survive as such.
    EXPECT_EQ(static_cast<unsigned char>(EncodeChartTime(3, ChartFromLocal(2026, 3, 2, 10, 59, 0))[4]), 'G' + 59);
    EXPECT_EQ(DecodeChartTime(EncodeChartTime(3, ChartFromLocal(2026, 3, 2, 10, 59, 0))), ChartFromLocal(2026, 3, 2, 10, 59, 0));
}

TEST(ChartTime, period_table_letters_and_minute_rules) {
    EXPECT_EQ(PeriodWireLetter(12), 'H');
    EXPECT_EQ(PeriodKeyLetter(12), '8');
    EXPECT_EQ(PeriodKeyLetter(7), 'H');
    EXPECT_STREQ(PeriodFieldSet(2), "CVTF");
    EXPECT_STREQ(PeriodFieldSet(8), "HLCOVTI");
    EXPECT_EQ(PeriodWireLetter(99), '?');
    std::int64_t t = ChartFromLocal(2026, 3, 2, 10, 30, 20);
    EXPECT_EQ(PeriodStart(4, t), ChartFromLocal(2026, 3, 2, 10, 30, 0));
    EXPECT_EQ(PeriodStart(12, t), ChartFromLocal(2026, 3, 2, 8, 0, 0));
    EXPECT_EQ(PeriodStart(9, t), ChartFromLocal(2026, 3, 1, 0, 0, 0));  // 2 March 2026 is a Monday
    EXPECT_EQ(NextBarTime(3, t), ChartFromLocal(2026, 3, 2, 10, 31, 0));
    EXPECT_EQ(NextBarTime(12, t), ChartFromLocal(2026, 3, 2, 16, 0, 0));
    EXPECT_TRUE(IsNewBarDue(4, ChartFromLocal(2026, 3, 2, 10, 25, 0), ChartFromLocal(2026, 3, 2, 10, 30, 0)));
    EXPECT_FALSE(IsNewBarDue(4, ChartFromLocal(2026, 3, 2, 10, 25, 0), ChartFromLocal(2026, 3, 2, 10, 29, 59)));
    EXPECT_FALSE(IsNewBarDue(10, ChartFromLocal(2026, 3, 1, 0, 0, 0), ChartFromLocal(2026, 3, 31, 23, 59, 0)));
    EXPECT_TRUE(IsNewBarDue(10, ChartFromLocal(2026, 3, 1, 0, 0, 0), ChartFromLocal(2026, 4, 1, 0, 0, 0)));
    EXPECT_FALSE(IsNewBarDue(11, ChartFromLocal(2026, 1, 1, 0, 0, 0), ChartFromLocal(2026, 12, 31, 0, 0, 0)));
}

// The half hour starts at :00 up to minute 30 inclusive, else at :30; the
// flat bar of the minute pass is stamped at the end of the half hour the
// minute falls in.
TEST(ChartTime, thirty_minute_period_start_and_next_bar) {
    struct Case { int minute, second, startMinute, nextHour, nextMinute; } cases[] = {
        {0, 0, 0, 10, 30}, {29, 59, 0, 10, 30}, {30, 0, 0, 11, 0}, {30, 59, 0, 11, 0},
        {31, 0, 30, 11, 0}, {59, 59, 30, 11, 0},
    };
    for (const Case& c : cases) {
        std::int64_t t = ChartFromLocal(2026, 3, 2, 10, c.minute, c.second);
        EXPECT_EQ(PeriodStart(PERIOD_30MIN, t), ChartFromLocal(2026, 3, 2, 10, c.startMinute, 0)) << c.minute;
        EXPECT_EQ(NextBarTime(PERIOD_30MIN, t), ChartFromLocal(2026, 3, 2, c.nextHour, c.nextMinute, 0)) << c.minute;
    }
}

TEST(ChartBar, same_within_a_hundred_thousandth_and_flags_default_to_blanks) {
    CChartBar a(100, 1, 2, 3, 4, 5, 6, 7, 0, 0);
    EXPECT_EQ(a.GetTFlag(), ' ');
    EXPECT_EQ(a.GetFFlag(), L' ');
    CChartBar b(100, 1.000005, 2, 3, 4, 5, 6, 7, 0, 0), c(100, 1.00002, 2, 3, 4, 5, 6, 7, 0, 0);
    EXPECT_TRUE(CChartBar::IsSame(a, b));
    EXPECT_FALSE(CChartBar::IsSame(a, c));
}

TEST_F(ChartDataTest, request_text_tag_and_reply_grammar) {
    ASSERT_EQ(mgr->RequestSeries(L"0005", 3, new CFieldWatcher(&page, 0, 0), 300), 1);
    ASSERT_EQ(ctx.sent.size(), 1u);
    int slot = ctx.sent[0].tag - 650;
    char want[64];
    std::snprintf(want, sizeof want, "DR%02d 0005 M #50  ***** HLCOVT", slot);
    EXPECT_EQ(ctx.sent[0].text, want);
    // Three records: scales, a flag token, a negative body and a close of 0.
    std::string t1 = Code(3, 2026, 3, 2, 9, 30), t2 = Code(3, 2026, 3, 2, 9, 31), t3 = Code(3, 2026, 3, 2, 9, 32);
    Reply(slot, {"R" + t1 + " C26DE3 H2710Z L25E43 O2616T VA0T T3E8M FB",
                 "R" + t2 + " CFFFFFFFF3 H2710",  // close below 0: no bar
                 "R" + t2 + " C26F23",
                 "R" + t3 + " C26FC3 TD"});
    CChartSeries* s = mgr->FindSeries(L"0005", 3, 0);
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(s->GetCount(), 3);
    CChartBar* b = s->GetFirstBar();
    EXPECT_DOUBLE_EQ(b->GetClose(), 9.95);
    EXPECT_DOUBLE_EQ(b->GetHigh(), 10000.0);  // 'anything else' scales by 1
    EXPECT_DOUBLE_EQ(b->GetLow(), 9.7);
    EXPECT_DOUBLE_EQ(b->GetOpen(), 9750000.0);  // 'T' thousands
    EXPECT_DOUBLE_EQ(b->GetVolume(), 160000.0);
    EXPECT_DOUBLE_EQ(b->GetTurnover(), 1.0e9);  // 'M' millions
    EXPECT_EQ(b->GetFFlag(), L'B');
    EXPECT_EQ(b->GetTime(), ChartFromLocal(2026, 3, 2, 9, 30, 0));
    EXPECT_EQ(s->GetLastBar()->GetTFlag(), 'D');
    EXPECT_EQ(s->GetDecimals(), 3);
    ASSERT_FALSE(page.events.empty());
    EXPECT_EQ(page.events.back().code, SERIES_COMPLETE);  // 3 bars is not a full batch
    EXPECT_FALSE(mgr->HasRequest(slot));
}

TEST_F(ChartDataTest, a_full_batch_asks_for_older_bars_without_doubling_the_overlap) {
    mgr->RequestSeries(L"0005", 8, new CFieldWatcher(&page, 0, 0), 300);
    int slot = ctx.sent[0].tag - 650;
    Reply(slot, Days(50, 20));  // 20 Jan .. 10 Mar 2025
    CChartSeries* s = mgr->FindSeries(L"0005", 8, 0);
    ASSERT_EQ(s->GetCount(), 50);
    EXPECT_EQ(page.events.back().code, SERIES_PARTIAL);
    ASSERT_EQ(ctx.sent.size(), 2u);
    int next = ctx.sent[1].tag - 650;
    EXPECT_EQ(next, slot);  // the lowest slot not in use: the one just freed
    char want[64];
    std::snprintf(want, sizeof want, "DR%02d 0005 D #50 %s HLCOVTI", next, Code(8, 2025, 1, 20).c_str());
    EXPECT_EQ(ctx.sent[1].text, want);
    // The older batch repeats the oldest bar held.
    Reply(next, Days(20, 1));  // 1 .. 20 Jan
    EXPECT_EQ(s->GetCount(), 69);
    EXPECT_EQ(s->GetFirstBar()->GetTime(), ChartFromLocal(2025, 1, 1, 0, 0, 0));
    EXPECT_EQ(page.events.back().code, SERIES_COMPLETE);
    EXPECT_EQ(mgr->GetOutstandingCount(), 0);
}

TEST_F(ChartDataTest, eight_hour_bars_are_built_from_hourly_records) {
    mgr->RequestSeries(L"0005", 12, new CFieldWatcher(&page, 0, 0), 50);
    EXPECT_NE(ctx.sent[0].text.find(" H #50  ***** HLCOVT"), std::string::npos);
    std::vector<std::string> recs;
    for (int h = 9; h <= 17; ++h) recs.push_back(Rec(Code(7, 2026, 2, 27, h, 0), 10000 + h, 10100 + h * 10, 9900 - h));
    Reply(ctx.sent[0].tag - 650, recs);
    CChartSeries* s = mgr->FindSeries(L"0005", 12, 0);
    ASSERT_EQ(s->GetCount(), 2);
    EXPECT_EQ(s->GetFirstBar()->GetTime(), ChartFromLocal(2026, 2, 27, 16, 0, 0));
    EXPECT_EQ(s->GetLastBar()->GetTime(), ChartFromLocal(2026, 2, 28, 0, 0, 0));
    // An hourly record stamped 16:00 ends the first block.
    EXPECT_DOUBLE_EQ(s->GetFirstBar()->GetHigh(), 10.26);
    EXPECT_DOUBLE_EQ(s->GetFirstBar()->GetClose(), 10.016);
    EXPECT_DOUBLE_EQ(s->GetFirstBar()->GetLow(), 9.884);
    // Hourly and 8-hour series of one symbol are separate.
    EXPECT_EQ(mgr->FindSeries(L"0005", 7, 0), nullptr);
}

TEST_F(ChartDataTest, shared_series_answers_the_second_page_at_once) {
    SeriesListener other;
    mgr->RequestSeries(L"0005", 8, new CFieldWatcher(&page, 0, 0), 20);
    Reply(ctx.sent[0].tag - 650, Days(20));
    ASSERT_EQ(mgr->RequestSeries(L"0005", 8, new CFieldWatcher(&other, 0, 0), 10), 1);
    ASSERT_EQ(other.events.size(), 1u);
    EXPECT_EQ(other.events[0].code, SERIES_COMPLETE);
    EXPECT_EQ(ctx.sent.size(), 1u);
    // The same watcher twice is kept once.
    EXPECT_EQ(mgr->RequestSeries(L"0005", 8, new CFieldWatcher(&other, 0, 0), 10), 0);
}

// A reply without bars keeps its request: nothing is told, the refresh
// asks again, and what comes then is followed by older bars until a batch
// falls short, since the series now wants every bar.
TEST_F(ChartDataTest, an_empty_reply_keeps_its_request_and_the_refresh_asks_again) {
    mgr->RequestSeries(L"0005", 8, new CFieldWatcher(&page, 0, 0), 60);
    int slot = ctx.sent[0].tag - 650;
    Reply(slot, {});
    EXPECT_TRUE(mgr->HasRequest(slot));
    EXPECT_TRUE(page.events.empty());
    CChartSeries* s = mgr->FindSeries(L"0005", 8, 0);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->GetCount(), 0);
    EXPECT_EQ(s->m_wanted, 0xFFFFFFFFu);
    // A second page joins while the request is out: more is coming.
    SeriesListener other;
    ASSERT_EQ(mgr->RequestSeries(L"0005", 8, new CFieldWatcher(&other, 0, 0), 300), 1);
    ASSERT_EQ(other.events.size(), 1u);
    EXPECT_EQ(other.events[0].code, SERIES_PARTIAL);
    EXPECT_EQ(ctx.sent.size(), 1u);
    // The refresh sends it again under the same slot.
    ProgramClock::Advance(121000);
    mgr->OnTick();
    ASSERT_EQ(ctx.sent.size(), 2u);
    EXPECT_EQ(ctx.sent[1].tag, 650 + slot);
    // A full batch now: older bars follow, past the 60 first asked for.
    Reply(slot, Days(50, 20));
    EXPECT_EQ(s->GetCount(), 50);
    ASSERT_EQ(ctx.sent.size(), 3u);
    Reply(ctx.sent[2].tag - 650, Days(50, 1));  // overlaps by 31 days
    EXPECT_GT(s->GetCount(), 60);
    ASSERT_EQ(ctx.sent.size(), 4u);
    Reply(ctx.sent[3].tag - 650, {});  // the start of the history: the request stays again
    EXPECT_EQ(mgr->GetOutstandingCount(), 1);
}

// Slots are handed out lowest first: 0, 1, 2, then a freed 1 again.
TEST_F(ChartDataTest, the_lowest_free_slot_is_taken) {
    ctx.AddSymbol("0011");
    ctx.AddSymbol("0012");
    ctx.AddSymbol("0013");
    for (const wchar_t* sym : {L"0005", L"0011", L"0012"})
        ASSERT_EQ(mgr->RequestSeries(sym, 8, new CFieldWatcher(&page, 0, 0), 10), 1);
    ASSERT_EQ(ctx.sent.size(), 3u);
    EXPECT_EQ(ctx.sent[0].tag, 650);
    EXPECT_EQ(ctx.sent[1].tag, 651);
    EXPECT_EQ(ctx.sent[2].tag, 652);
    Reply(1, Days(3));
    EXPECT_FALSE(mgr->HasRequest(1));
    EXPECT_EQ(mgr->AllocSlotId(), 1);
    ASSERT_EQ(mgr->RequestSeries(L"0013", 8, new CFieldWatcher(&page, 0, 0), 10), 1);
    EXPECT_EQ(ctx.sent.back().tag, 651);
}

TEST_F(ChartDataTest, a_reload_drops_the_old_request_and_its_observers_move) {
    mgr->RequestSeries(L"0005", 8, new CFieldWatcher(&page, 0, 0), 300);
    int first = ctx.sent[0].tag - 650;
    CChartSeries* old = mgr->FindSeries(L"0005", 8, 0);
    ASSERT_EQ(mgr->ReloadSeries(L"0005", 8, 300), 1);
    // The old request went with its series; the new one takes the lowest slot.
    EXPECT_EQ(mgr->GetOutstandingCount(), 1);
    EXPECT_EQ(ctx.sent[1].tag - 650, first);
    CChartSeries* s = mgr->FindSeries(L"0005", 8, 0);
    EXPECT_NE(s, old);
    Reply(first, Days(5));
    EXPECT_EQ(s->GetCount(), 5);
    EXPECT_EQ(page.events.back().code, SERIES_COMPLETE);  // the observer moved with the reload
    EXPECT_EQ(page.events.back().series, s);
}

TEST_F(ChartDataTest, bad_replies_keep_the_series_sound) {
    mgr->RequestSeries(L"0005", 8, new CFieldWatcher(&page, 0, 0), 300);
    int slot = ctx.sent[0].tag - 650;
    std::string d1 = Code(8, 2025, 1, 2), d2 = Code(8, 2025, 1, 3), d3 = Code(8, 2025, 1, 6);
    Reply(slot, {
        Rec(d3, 12000), Rec(d1, 10000), Rec(d2, 11000), Rec(d2, 11500),  // out of order, a time twice
        Rec(Code(8, 2031, 1, 1), 13000),                                  // in the future
        "R" + d1,                                                        // no tokens: no close
        "R" + d1 + " CZZZ3",                                             // not a number
        "R" + d1 + " C1234567893",                                       // more than 8 digits
        "R" + d1 + " C7FFFFFFF0",                                        // absurd price
        "Rshort",
        "R" + d2 + " C2EE03 H-5" ,                                       // stray token
    });
    CChartSeries* s = mgr->FindSeries(L"0005", 8, 0);
    ASSERT_EQ(s->GetCount(), 5);
    std::vector<double> closes;
    for (POSITION p = s->GetBarList()->GetHeadPosition(); p;) closes.push_back(s->GetBarList()->GetNext(p)->GetClose());
    // Put in time order; the three records of 3 Jan each a bar, in their order.
    EXPECT_EQ(closes, (std::vector<double>{10.0, 11.0, 11.5, 12.0, 12.0}));
    // Replies for slots that were never asked for, cut short or garbled.
    const char* junk[] = {"DS", "DT", "DSxx", "DT99+ Rabc", "DT-5+ R", "DS1000000000000", "XX01", "DT07", ""};
    for (const char* j : junk) mgr->OnSeriesReply(j, 0);
    EXPECT_EQ(s->GetCount(), 5);
    // A record longer than 255 characters is read up to there.
    std::string longRec = Rec(Code(8, 2024, 12, 31), 9000) + " " + std::string(400, 'X');
    mgr->ReloadSeries(L"0005", 8, 300);
    Reply(ctx.sent.back().tag - 650, {longRec});
    EXPECT_EQ(mgr->FindSeries(L"0005", 8, 0)->GetCount(), 1);
}

TEST_F(ChartDataTest, unknown_symbols_and_full_slots_keep_nothing) {
    EXPECT_EQ(mgr->RequestSeries(L"9999", 8, new CFieldWatcher(&page, 0, 0), 300), 0);
    EXPECT_EQ(mgr->RequestSeriesAt(L"9999", 0, new CFieldWatcher(&page, 0, 0), ChartNow(), 300), 0);
    EXPECT_EQ(mgr->FindSeries(L"9999", 8, 0), nullptr);
    EXPECT_TRUE(ctx.sent.empty());
    for (int i = 0; i < 100; ++i) {
        char sym[16];
        std::snprintf(sym, sizeof sym, "S%03d", i);
        ctx.AddSymbol(sym);
        ASSERT_EQ(mgr->RequestSeries(CString(sym), 8, new CFieldWatcher(&page, 0, 0), 300), 1);
    }
    EXPECT_EQ(mgr->AllocSlotId(), -1);
    EXPECT_EQ(mgr->RequestSeries(L"0005", 8, new CFieldWatcher(&page, 0, 0), 300), 0);
    EXPECT_EQ(mgr->FindSeries(L"0005", 8, 0), nullptr);
    EXPECT_EQ(ctx.sent.size(), 100u);
}

TEST_F(ChartDataTest, unanswered_requests_are_sent_again_after_two_minutes) {
    mgr->RequestSeries(L"0005", 8, new CFieldWatcher(&page, 0, 0), 300);
    int slot = ctx.sent[0].tag - 650;
    // Half an answer, then silence.
    mgr->OnSeriesReply(("DS" + std::to_string(slot)).c_str(), 0);
    std::string part = "DT" + std::string(slot < 10 ? "0" : "") + std::to_string(slot) + "+ " + Days(3)[0];
    mgr->OnSeriesReply(part.c_str(), 0);
    ProgramClock::Advance(119000);
    mgr->OnTick();
    EXPECT_EQ(ctx.sent.size(), 1u);
    ProgramClock::Advance(2000);
    mgr->OnTick();
    ASSERT_EQ(ctx.sent.size(), 2u);
    EXPECT_EQ(ctx.sent[1].text, ctx.sent[0].text);
    // The full answer after the re-send does not double the early record.
    Reply(slot, Days(3));
    EXPECT_EQ(mgr->FindSeries(L"0005", 8, 0)->GetCount(), 3);
}

TEST_F(ChartDataTest, records_that_share_a_time_are_a_bar_each_on_every_period_type) {
    // Two trades alike and a third in one second, then a later one; the
    // 8-hour type folds its hourly records by design and is left out.
    for (int type = 0; type <= 11; ++type) {
        auto m = std::make_unique<CChartDataManager>(&ctx);
        SeriesListener l;
        ASSERT_EQ(m->RequestSeries(L"0005", type, new CFieldWatcher(&l, 0, 0), 10), 1);
        int slot = ctx.sent.back().tag - 650;
        std::string t1 = EncodeChartTime(type, ChartFromLocal(2024, 2, 27, 10, 15, 7));
        std::string t2 = EncodeChartTime(type, ChartFromLocal(2025, 3, 2, 11, 45, 30));
        std::string head = "DT" + std::string(slot < 10 ? "0" : "") + std::to_string(slot);
        m->OnSeriesReply(("DS" + head.substr(2)).c_str(), 0);
        m->OnSeriesReply((head + "+ R" + t1 + " C27103 V3E80 FB R" + t1 + " C27103 V3E80 FB R" + t1 + " C27423 V3E80 FA R" + t2 +
                          " C27743 V7D00 FB").c_str(), 0);
        m->OnSeriesReply((head + "-").c_str(), 0);
        CChartSeries* s = m->FindSeries(L"0005", type, 0);
        ASSERT_NE(s, nullptr) << type;
        ASSERT_EQ(s->GetCount(), 4) << type;
        std::vector<double> closes, volumes;
        for (POSITION p = s->GetBarList()->GetHeadPosition(); p;) {
            const CChartBar* b = s->GetBarList()->GetNext(p);
            closes.push_back(b->GetClose());
            volumes.push_back(b->GetVolume());
        }
        EXPECT_EQ(closes, (std::vector<double>{10.0, 10.0, 10.05, 10.1})) << type;
        EXPECT_EQ(volumes, (std::vector<double>{1000, 1000, 1000, 2000})) << type;
    }
}

TEST_F(ChartDataTest, older_bars_of_the_second_the_series_starts_with_are_kept) {
    // Ticks: the first batch starts with the second of two ticks of one
    // second; the older batch repeats it and brings the first.
    mgr->RequestSeries(L"0005", 2, new CFieldWatcher(&page, 0, 0), 300);
    std::int64_t t0 = ChartFromLocal(2026, 3, 2, 9, 30, 0);
    auto tick = [](std::int64_t t, int close) {
        char b[32];
        std::snprintf(b, sizeof b, " C%X3 V3E80 FB", static_cast<unsigned>(close));
        return "R" + EncodeChartTime(2, t) + b;
    };
    std::vector<std::string> first{tick(t0, 10000)};
    for (int i = 1; i < 50; ++i) first.push_back(tick(t0 + i, 10000 + i));
    Reply(ctx.sent[0].tag - 650, first);
    CChartSeries* s = mgr->FindSeries(L"0005", 2, 0);
    ASSERT_EQ(s->GetCount(), 50);
    ASSERT_EQ(ctx.sent.size(), 2u);
    std::vector<std::string> older;
    for (int i = 5; i >= 1; --i) older.push_back(tick(t0 - i, 9900 + i));
    older.push_back(tick(t0, 9990));   // the first tick of the second
    older.push_back(tick(t0, 10000));  // the tick the series starts with
    Reply(ctx.sent[1].tag - 650, older);
    ASSERT_EQ(s->GetCount(), 56);
    POSITION p = s->GetBarList()->GetHeadPosition();
    for (int i = 0; i < 5; ++i) s->GetBarList()->GetNext(p);
    const CChartBar* a = s->GetBarList()->GetNext(p);
    const CChartBar* b = s->GetBarList()->GetNext(p);
    EXPECT_EQ(a->GetTime(), t0);
    EXPECT_DOUBLE_EQ(a->GetClose(), 9.99);
    EXPECT_EQ(b->GetTime(), t0);
    EXPECT_DOUBLE_EQ(b->GetClose(), 10.0);
}

TEST_F(ChartDataTest, a_request_sent_again_asks_for_a_whole_batch) {
    mgr->RequestSeries(L"0005", 8, new CFieldWatcher(&page, 0, 0), 20);
    int slot = ctx.sent[0].tag - 650;
    char want[64];
    std::snprintf(want, sizeof want, "DR%02d 0005 D #20  ***** HLCOVTI", slot);
    EXPECT_EQ(ctx.sent[0].text, want);
    ProgramClock::Advance(121000);
    mgr->OnTick();
    ASSERT_EQ(ctx.sent.size(), 2u);
    std::snprintf(want, sizeof want, "DR%02d 0005 D #50  ***** HLCOVTI", slot);
    EXPECT_EQ(ctx.sent[1].text, want);
    EXPECT_EQ(ctx.sent[1].tag, 650 + slot);
}

TEST_F(ChartDataTest, live_fields_move_the_newest_bar) {
    struct Case { int type; int field; int change; const wchar_t* value; int wantCount; double close, high, low; int code; wchar_t mark = 0; };
    const Case cases[] = {
        {3, 129, 2, L"0", 2, 10.0, 10.5, 9.5, -1},        // a price of 0 changes nothing
        {3, 129, 2, L"10.8", 2, 10.8, 10.8, 9.5, SERIES_CHANGED},
        {3, 129, 2, L"9.2", 2, 9.2, 10.5, 9.2, SERIES_CHANGED},
        {1, 129, 2, L"10.0", 2, 10.0, 10.5, 9.5, -1},     // no change of price: no tick
        {1, 129, 2, L"10.1", 3, 10.1, 0, 0, SERIES_APPENDED},
        {2, 129, 0, L"10.0", 2, 10.0, 10.5, 9.5, -1},     // a first value naming the newest tick is that tick
        {2, 129, 1, L"10.0", 2, 10.0, 10.5, 9.5, -1},     // so is a refresh
        {2, 129, 0, L"10.1", 3, 10.1, 0, 0, SERIES_APPENDED, L' '},  // a first value of another price is a tick
        {2, 129, 1, L"10.1B", 3, 10.1, 0, 0, SERIES_APPENDED, L'B'}, // so is a refresh
        {2, 129, 2, L"10.0", 3, 10.0, 0, 0, SERIES_APPENDED, L' '},  // an update is a tick, at any price
        {2, 129, 2, L"10.1A", 3, 10.1, 0, 0, SERIES_APPENDED, L'A'},
        {11, 129, 2, L"10.9", 2, 10.0, 10.5, 9.5, -1},    // yearly bars ignore prices
        {8, 147, 2, L"1,234,567", 2, 10.0, 10.5, 9.5, SERIES_CHANGED},
    };
    for (const Case& c : cases) {
        auto m = std::make_unique<CChartDataManager>(&ctx);
        SeriesListener l;
        m->RequestSeries(L"0005", c.type, new CFieldWatcher(&l, 0, 0), 2);
        int slot = ctx.sent.back().tag - 650;
        std::string a = Rec(EncodeChartTime(8, ChartFromLocal(2026, 2, 27, 0, 0, 0)), 9000, 9500, 8500, 9000);
        std::string b = Rec(EncodeChartTime(8, ChartFromLocal(2026, 3, 2, 0, 0, 0)), 10000, 10500, 9500, 10000);
        m->OnSeriesReply(("DS" + std::string(slot < 10 ? "0" : "") + std::to_string(slot)).c_str(), 0);
        std::string dt = "DT" + std::string(slot < 10 ? "0" : "") + std::to_string(slot);
        m->OnSeriesReply((dt + "+ " + a + " " + b).c_str(), 0);
        m->OnSeriesReply((dt + "-").c_str(), 0);
        l.events.clear();
        m->ApplyFieldValue(static_cast<unsigned char>(PeriodKeyLetter(c.type)), L"0005", c.field, c.change, c.value);
        CChartSeries* s = m->FindSeries(L"0005", c.type, 0);
        ASSERT_EQ(s->GetCount(), c.wantCount) << c.type << " " << CString(c.value).str().size();
        EXPECT_DOUBLE_EQ(s->GetLastBar()->GetClose(), c.close) << c.type;
        if (c.code == SERIES_CHANGED) {
            EXPECT_DOUBLE_EQ(s->GetLastBar()->GetHigh(), c.high);
            EXPECT_DOUBLE_EQ(s->GetLastBar()->GetLow(), c.low);
        }
        if (c.field == 147) { EXPECT_DOUBLE_EQ(s->GetLastBar()->GetVolume(), 1234567.0); }
        if (c.mark) { EXPECT_EQ(s->GetLastBar()->GetFFlag(), c.mark); }
        if (c.code < 0) EXPECT_TRUE(l.events.empty()) << c.type;
        else {
            ASSERT_EQ(l.events.size(), 1u);
            EXPECT_EQ(l.events[0].code, c.code);
        }
    }
}

TEST_F(ChartDataTest, trades_of_the_day_follow_the_trade_text) {
    mgr->RequestSeries(L"0005", 0, new CFieldWatcher(&page, 0, 0), 300);
    EXPECT_NE(ctx.sent[0].text.find(" ; #50  ***** CVT"), std::string::npos);
    Reply(ctx.sent[0].tag - 650, {"R" + Code(0, 2026, 3, 2, 9, 30, 5) + " C26DE3 V3E8 FB"});
    CChartSeries* s = mgr->FindSeries(L"0005", 0, 0);
    ASSERT_EQ(s->GetCount(), 1);
    page.events.clear();
    struct Case { const wchar_t* text; int change; int appended; } cases[] = {
        {L"09:31  1000  9.960A", 2, 1},  // a trade
        {L"09:31  1000  9.960A", 2, 1},  // a second trade alike in the same minute: a trade too
        {L"09:31  1000  9.960A", 1, 0},  // a refresh of the newest trade: nothing
        {L"09:31  1000  9.960A", 0, 0},  // a first value that repeats it: nothing
        {L"09:32 12.3K  9.970B", 2, 1},  // K volume
        {L"09:31  1000  9.960A", 1, 1},  // a refresh that is not the newest trade
        {L"09:3x  1000  9.960A", 2, 1},  // "3x" reads minute 3
        {L"25:00  1000  9.960A", 2, 0},  // hour out of range
        {L"09-31  1000  9.960A", 2, 0},  // no ':'
        {L"09:31 1000 9.96A", 2, 0},     // wrong length
    };
    for (const Case& c : cases) {
        int before = s->GetCount();
        std::size_t events = page.events.size();
        mgr->ApplyFieldValue(';', L"0005", 59, c.change, c.text);
        EXPECT_EQ(s->GetCount() - before, c.appended) << CString(c.text).str().size() << " " << c.change;
        EXPECT_EQ(page.events.size() - events, static_cast<std::size_t>(c.appended));
    }
    ASSERT_EQ(s->GetCount(), 6);
    POSITION p = s->GetBarList()->GetHeadPosition();
    s->GetBarList()->GetNext(p);
    CChartBar* t1 = s->GetBarList()->GetNext(p);
    CChartBar* t1b = s->GetBarList()->GetNext(p);
    CChartBar* t2 = s->GetBarList()->GetNext(p);
    EXPECT_EQ(t1->GetTime(), ChartFromLocal(2026, 3, 2, 9, 31, 0));
    EXPECT_DOUBLE_EQ(t1->GetClose(), 9.96);
    EXPECT_EQ(t1->GetFFlag(), L'A');
    EXPECT_TRUE(CChartBar::IsSame(*t1, *t1b));
    EXPECT_DOUBLE_EQ(t2->GetVolume(), 12300.0);
    EXPECT_EQ(t2->GetFFlag(), L'B');
    // A key with no entry drops its watch.
    mgr->ApplyFieldValue('Z', L"0005", 129, 2, L"1.0");
}

// The trade text has minute resolution: the first value (or a refresh) that
// names the history's newest trade (09:30:05, 9.950, 1000, B) is that trade
// again, whatever the clock offset; an update is another trade, and a
// trade that differs in minute, price, volume or side is one too.
TEST_F(ChartDataTest, a_first_value_naming_the_historys_newest_trade_adds_no_bar) {
    struct Case { const wchar_t* text; int change; int appended; } cases[] = {
        {L"09:30  1000  9.950B", 0, 0},
        {L"09:30  1000  9.950B", 1, 0},
        {L"09:30  1000  9.950B", 2, 1},
        {L"09:31  1000  9.950B", 0, 1},
        {L"09:30  1000  9.960B", 0, 1},
        {L"09:30  1100  9.950B", 0, 1},
        {L"09:30  1000  9.950A", 0, 1},
    };
    for (LONGLONG offset : {0LL, 17LL, -3600LL}) {
        ctx.offset = offset;
        for (const Case& c : cases) {
            auto m = std::make_unique<CChartDataManager>(&ctx);
            SeriesListener l;
            m->RequestSeries(L"0005", PERIOD_TRADES, new CFieldWatcher(&l, 0, 0), 300);
            int slot = ctx.sent.back().tag - 650;
            std::string head = std::string(slot < 10 ? "0" : "") + std::to_string(slot);
            m->OnSeriesReply(("DS" + head).c_str(), 0);
            m->OnSeriesReply(("DT" + head + "+ R" + Code(0, 2026, 3, 2, 9, 30, 5) + " C26DE3 V3E80 FB").c_str(), 0);
            m->OnSeriesReply(("DT" + head + "-").c_str(), 0);
            CChartSeries* s = m->FindSeries(L"0005", PERIOD_TRADES, 0);
            ASSERT_EQ(s->GetCount(), 1);
            m->ApplyFieldValue(';', L"0005", 59, c.change, c.text);
            EXPECT_EQ(s->GetCount() - 1, c.appended) << CString(c.text).str().size() << " " << c.change << " " << offset;
        }
    }
    ctx.offset = 0;
}

TEST_F(ChartDataTest, the_minute_pass_appends_a_flat_bar_when_a_period_turns) {
    mgr->RequestSeries(L"0005", 4, new CFieldWatcher(&page, 0, 0), 50);
    Reply(ctx.sent[0].tag - 650, {Rec(Code(4, 2026, 3, 2, 9, 55), 10000, 10100, 9900, 10000, 500)});
    CChartSeries* s = mgr->FindSeries(L"0005", 4, 0);
    ASSERT_EQ(s->GetCount(), 1);
    ProgramClock::Advance(3 * 60000);  // 10:03:30: the 10:00 bar is still open
    mgr->OnMinuteTick();
    EXPECT_EQ(s->GetCount(), 1);
    ProgramClock::Advance(2 * 60000);  // 10:05:30
    page.events.clear();
    mgr->OnMinuteTick();
    ASSERT_EQ(s->GetCount(), 2);
    EXPECT_EQ(s->GetLastBar()->GetTime(), ChartFromLocal(2026, 3, 2, 10, 10, 0));
    EXPECT_DOUBLE_EQ(s->GetLastBar()->GetHigh(), 10.0);
    EXPECT_DOUBLE_EQ(s->GetLastBar()->GetVolume(), 500.0);
    ASSERT_EQ(page.events.size(), 1u);
    EXPECT_EQ(page.events[0].code, SERIES_APPENDED);
    // The period that pass began starts at 10:05:00, whenever the pass came:
    // the next bar is due at the first pass of 10:10.
    ProgramClock::Advance(4 * 60000 + 29000);  // 10:09:59
    mgr->OnMinuteTick();
    EXPECT_EQ(s->GetCount(), 2);
    ProgramClock::Advance(1000);  // 10:10:00
    mgr->OnMinuteTick();
    ASSERT_EQ(s->GetCount(), 3);
    EXPECT_EQ(s->GetLastBar()->GetTime(), ChartFromLocal(2026, 3, 2, 10, 15, 0));
}

// Minute passes from 10:01 to 10:45, one a second late (10:05:01) and one a
// whole minute late (the pass of 10:15 at 10:16:00). Each period gets its bar
// at the first pass inside it, stamped for that period; nothing after a late
// pass shifts. With the period start set to the moment of the pass, the
// 5-minute chart would get no bar at 10:10 and its bars from then on would
// come a minute late (10:11, 10:16, ...), the 15-minute one likewise after
// 10:16; and the 30-minute one, its start put at :00 by the words "minute 30
// or less", would find thirty minutes gone again at 10:31 and append a
// second bar stamped 11:00.
TEST_F(ChartDataTest, a_late_minute_pass_shifts_no_later_bar) {
    std::vector<std::int64_t> passes;
    for (int m = 1; m <= 45; ++m) {
        if (m == 15) continue;
        passes.push_back(ChartFromLocal(2026, 3, 2, 10, m, m == 5 ? 1 : 0));
    }
    const std::int64_t loaded = ChartFromLocal(2026, 3, 2, 10, 0, 30);
    for (int type : {PERIOD_MINUTE, PERIOD_5MIN, PERIOD_15MIN, PERIOD_30MIN}) {
        std::string what = "type " + std::to_string(type);
        mgr = std::make_unique<CChartDataManager>(&ctx);
        ctx.sent.clear();
        ProgramClock::UseManual(ProgramClock::FromLocal(2026, 3, 2, 10, 0, 30));
        ASSERT_EQ(mgr->RequestSeries(L"0005", type, new CFieldWatcher(&page, 0, 0), 50), 1) << what;
        Reply(ctx.sent[0].tag - 650, {Rec(Code(type, 2026, 3, 2, 10, 0), 10000, 10100, 9900, 10000, 500)});
        CChartSeries* s = mgr->FindSeries(L"0005", type, 0);
        ASSERT_NE(s, nullptr) << what;
        ASSERT_EQ(s->GetCount(), 1) << what;
        // (pass, stamp of the bar it appended)
        std::vector<std::pair<std::int64_t, std::int64_t>> want, got;
        std::int64_t previous = loaded;
        for (std::int64_t t : passes) {
            // A bar is owed when the pass lies in another period than the
            // pass before it: the stamp of a bar appended then names the period.
            if (NextBarTime(type, t) != NextBarTime(type, previous)) want.emplace_back(t, NextBarTime(type, t));
            previous = t;
            ProgramClock::Advance(t * 1000 - ProgramClock::NowUtcMs());
            int before = s->GetCount();
            mgr->OnMinuteTick();
            if (s->GetCount() > before) got.emplace_back(t, s->GetLastBar()->GetTime());
        }
        EXPECT_EQ(got, want) << what;
        std::set<std::int64_t> stamps;
        for (auto& g : got) stamps.insert(g.second);
        EXPECT_EQ(stamps.size(), got.size()) << what << ": two bars of one period";
    }
}

// A half-hour series loaded during minute 30 counts from 10:30: the pass a
// minute later adds nothing, and the one at 11:00 adds the bar stamped 11:30.
TEST_F(ChartDataTest, a_half_hour_series_loaded_at_minute_30_adds_one_bar_a_half_hour) {
    ProgramClock::UseManual(ProgramClock::FromLocal(2026, 3, 2, 10, 30, 20));
    ASSERT_EQ(mgr->RequestSeries(L"0005", PERIOD_30MIN, new CFieldWatcher(&page, 0, 0), 50), 1);
    Reply(ctx.sent[0].tag - 650, {Rec(Code(PERIOD_30MIN, 2026, 3, 2, 11, 0), 10000, 10100, 9900, 10000, 500)});
    CChartSeries* s = mgr->FindSeries(L"0005", PERIOD_30MIN, 0);
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(s->GetCount(), 1);
    std::vector<std::int64_t> stamps;
    for (int m : {31, 45, 60, 61, 90}) {
        std::int64_t t = ChartFromLocal(2026, 3, 2, 10, 0, 0) + m * 60;
        ProgramClock::Advance(t * 1000 - ProgramClock::NowUtcMs());
        int before = s->GetCount();
        mgr->OnMinuteTick();
        if (s->GetCount() > before) stamps.push_back(s->GetLastBar()->GetTime());
    }
    EXPECT_EQ(stamps, (std::vector<std::int64_t>{ChartFromLocal(2026, 3, 2, 11, 30, 0), ChartFromLocal(2026, 3, 2, 12, 0, 0)}));
}

// A week's bar is stamped at the week's end, as the minute pass stamps the
// one it adds: this week's, on Monday 2 March, is stamped Sunday the 8th.
// Such a bar is kept; one beyond the stamp the pass would give now (and a
// day) is dropped, like a day's bar three days ahead.
TEST_F(ChartDataTest, a_bar_stamped_as_far_ahead_as_the_minute_pass_would_stamp_it_is_kept) {
    struct Case { int type, day; bool kept; } cases[] = {
        {PERIOD_WEEK, 8, true}, {PERIOD_WEEK, 9, true}, {PERIOD_WEEK, 11, false},
        {PERIOD_DAY, 3, true}, {PERIOD_DAY, 4, true}, {PERIOD_DAY, 5, false},
    };
    for (const Case& c : cases) {
        mgr = std::make_unique<CChartDataManager>(&ctx);
        ctx.sent.clear();
        ASSERT_EQ(mgr->RequestSeries(L"0005", c.type, new CFieldWatcher(&page, 0, 0), 50), 1);
        Reply(ctx.sent[0].tag - 650, {Rec(Code(c.type, 2026, 2, 22), 10000), Rec(Code(c.type, 2026, 3, c.day), 11000)});
        CChartSeries* s = mgr->FindSeries(L"0005", c.type, 0);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->GetCount(), c.kept ? 2 : 1) << c.type << " " << c.day;
    }
}

TEST_F(ChartDataTest, dated_series_follow_the_date_asked_for) {
    std::int64_t d1 = ChartFromLocal(2026, 2, 26, 23, 59, 59), d2 = ChartFromLocal(2026, 2, 27, 23, 59, 59);
    mgr->RequestSeriesAt(L"0005", 0, new CFieldWatcher(&page, 0, 0), d1, 300);
    EXPECT_NE(ctx.sent[0].text.find("#50 " + EncodeChartTime(0, d1)), std::string::npos);
    Reply(ctx.sent[0].tag - 650, {"R" + Code(0, 2026, 2, 26, 10, 0, 0) + " C26DE3 V3E8 FB"});
    mgr->RemoveObserver(&page, 0, 0);
    page.events.clear();
    // Another date is asked for anew, not answered with the first date's trades.
    mgr->RequestSeriesAt(L"0005", 0, new CFieldWatcher(&page, 0, 0), d2, 300);
    EXPECT_EQ(ctx.sent.size(), 2u);
    EXPECT_TRUE(page.events.empty());
    EXPECT_EQ(mgr->FindSeries(L"0005", 0, 1)->GetCount(), 0);
}

TEST_F(ChartDataTest, an_observer_that_leaves_during_a_delivery_is_safe) {
    class Leaving : public PageListener {
    public:
        CChartDataManager* m = nullptr;
        int calls = 0;
        int OnSeriesData(unsigned short, unsigned short, int, void*) override {
            ++calls;
            m->RemoveObserver(this, 0, 0);
            m->ReloadSeries(L"0005", 8, 10);
            return 0;
        }
    } leaving;
    leaving.m = mgr.get();
    mgr->RequestSeries(L"0005", 8, new CFieldWatcher(&leaving, 0, 0), 10);
    mgr->RequestSeries(L"0005", 8, new CFieldWatcher(&page, 0, 0), 10);
    Reply(ctx.sent[0].tag - 650, Days(3));
    EXPECT_EQ(leaving.calls, 1);
    mgr->OnTick();
}

}  // namespace
