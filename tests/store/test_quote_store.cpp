// The quote store: option records cut at their field positions, derived
// fields computed from them, the strike check and its re-fetch.
#include "StoreTestSupport.h"

#include "store/FieldWatcher.h"
#include "store/QuoteStore.h"
#include "store/RealTimeStore.h"
#include "store/SecurityStore.h"

#include <gtest/gtest.h>

namespace {

// Bid at 0, ask at 8, last at 16, previous close at 24, strike at 32 (to
// the end): "02" groups would be too few, so the count is "05".
const char* kCodes = "05100208316024S32";
const char* kOption = "HSI20000C5";

std::wstring Record(const char* bid, const char* ask, const char* last, const char* close, const char* strike)
{
    char buf[128];
    std::snprintf(buf, sizeof buf, "%8s%8s%8s%8s%s", bid, ask, last, close, strike);
    std::string s(buf);
    return std::wstring(s.begin(), s.end());
}

struct Quotes : ::testing::Test {
    TestContext ctx;
    CSecurityStore securities{&ctx};
    CRealTimeStore rt{1536, &ctx, &securities};
    CQuoteStore quotes{&ctx, &securities, &rt};
    RecordingListener page, other;
    const CString key = L"#000007000";

    Quotes() { securities.OnSecurityRecord(MakeSecurity(kOption, kCodes, 'O', 1, 7000), 0); }
    void Push(const std::wstring& text, int flag = 2) { rt.SetValueByKey(key, '?', text.c_str(), flag); }
};

} // namespace

TEST_F(Quotes, cut_field_slices_at_the_record_positions)
{
    quotes.Watch(kOption, 139, new CFieldWatcher(&page, 0, 0));
    Push(Record("(10.20)", "10/30", "10.25", "9", "20000C"));
    struct { int code; const wchar_t* want; } cases[] = {
        {'1', L"10.20"}, {'2', L"1030"}, {'3', L"10.25"}, {'S', L"20000C"}, {'Z', L""},
    };
    for (auto& c : cases) EXPECT_EQ(quotes.CutField(kOption, c.code, L" ").str(), c.want) << char(c.code);
    // A text too short for a position gives empty; so does a one-wide field.
    EXPECT_EQ(quotes.CutField(kOption, '3', L"   10.20").str(), L"");
    securities.OnSecurityRecord(MakeSecurity("ONE", "021003000", 'O', 1, 7001), 0);
    EXPECT_EQ(quotes.CutField("ONE", '1', L"xyz").str(), L"");
}

TEST_F(Quotes, two_observers_share_one_record_watch_and_the_second_gets_the_text_at_once)
{
    quotes.Watch(kOption, 139, new CFieldWatcher(&page, 1, 139));
    EXPECT_EQ(rt.GetBaseWatchers(), 1);
    Push(Record("10", "11", "10.50", "10.00", "20000C"));
    EXPECT_EQ(page.Last(139), L"+5.00");
    quotes.Watch(kOption, 139, new CFieldWatcher(&other, 2, 139));
    EXPECT_EQ(rt.GetBaseWatchers(), 1);
    ASSERT_EQ(other.got.size(), 1u);
    EXPECT_EQ(other.got[0].value, L"+5.00");
    EXPECT_EQ(other.got[0].flag, 0);
    quotes.Watch(kOption, 139, new CFieldWatcher(&other, 2, 139));   // duplicate: freed
    // Each record sets 139 twice: once from the last trade, once from the
    // previous close, in the order of the record's codes.
    Push(Record("10", "11", "10.60", "10.00", "20000C"));
    EXPECT_EQ(other.Of(139).size(), 3u);
    quotes.Unwatch(kOption, 139, &other, 2, 139);
    Push(Record("10", "11", "10.70", "10.00", "20000C"));
    EXPECT_EQ(other.Of(139).size(), 3u);
    EXPECT_EQ(page.Last(139), L"+7.00");
}

TEST_F(Quotes, a_new_field_of_a_known_symbol_is_computed_at_once)
{
    quotes.Watch(kOption, 139, new CFieldWatcher(&page, 0, 0));
    Push(Record("10.1", "10.3", "10.2", "10", "20000C"));
    quotes.Watch(kOption, 132, new CFieldWatcher(&page, 0, 1));
    EXPECT_EQ(page.Last(132), L"10.2");
    quotes.Watch(kOption, 131, new CFieldWatcher(&page, 0, 2));
    EXPECT_EQ(page.Last(131), L"10.1/0.3");   // last three of the ask
}

TEST_F(Quotes, a_history_entry_watched_alone_still_moves)
{
    quotes.Watch(kOption, 135, new CFieldWatcher(&page, 0, 0));   // Last 2 only
    Push(Record("10", "11", "1", "10", "20000C"));
    Push(Record("10", "11", "2", "10", "20000C"));
    Push(Record("10", "11", "3", "10", "20000C"));
    EXPECT_EQ(page.Last(135), L"1");
}

TEST_F(Quotes, name_goes_to_the_real_time_store)
{
    rt.RequestField(kOption, 142);
    quotes.Watch(kOption, 142, new CFieldWatcher(&page, 0, 0));
    EXPECT_EQ(quotes.GetRowCount(), 0);
    EXPECT_EQ(rt.GetDerivedWatchers(), 1);
    EXPECT_EQ(page.Last(142), L"HSI20000C5");
    quotes.Unwatch(kOption, 142, &page, 0, 0);
    EXPECT_EQ(rt.GetDerivedWatchers(), 0);
}

TEST_F(Quotes, an_unknown_symbol_is_refused_and_its_watcher_freed)
{
    quotes.Watch("NOPE", 139, new CFieldWatcher(&page, 0, 0));
    quotes.Watch(kOption, 139, nullptr);
    EXPECT_EQ(quotes.GetRowCount(), 0);
}

TEST_F(Quotes, a_record_that_passed_to_another_symbol_is_dropped_and_fetched_again)
{
    quotes.Watch(kOption, 139, new CFieldWatcher(&page, 0, 0));
    Push(Record("10", "11", "10.5", "10", "20000C"));   // strike in the code: fine
    EXPECT_EQ(quotes.GetRefetchCount(), 0);
    EXPECT_EQ(page.Last(139), L"+5.00");
    Push(Record("10", "11", "10.6", "10", "21000C"));   // not ours any more
    EXPECT_EQ(quotes.GetRefetchCount(), 1);
    EXPECT_EQ(rt.GetBaseWatchers(), 0);
    EXPECT_FALSE(securities.Contains(kOption));
    auto rq = ctx.session.Of("RQRF");
    ASSERT_EQ(rq.size(), 1u);
    EXPECT_EQ(rq[0].key, kOption);
    // The failing text was dropped: nothing was computed from it.
    EXPECT_EQ(page.Of(139).size(), 2u);
    // The server answers with the same record base; its texts still fail
    // the check and are dropped too.
    securities.OnSecurityRecord(MakeSecurity(kOption, kCodes, 'O', 1, 7000), rq[0].id);
    EXPECT_EQ(rt.GetBaseWatchers(), 1);
    Push(Record("10", "11", "10.7", "10", "21000C"));
    EXPECT_EQ(page.Last(139), L"+5.00");
    EXPECT_EQ(quotes.CutField(kOption, '3', L" ").str(), L"10.5");
    // A text that passes is used again.
    Push(Record("10", "11", "10.8", "10", "20000C"));
    EXPECT_EQ(page.Last(139), L"+8.00");
}

// Every failing text would ask for the security record again; the store asks
// at most once a minute, so a server that keeps sending such texts is not
// asked on every update.
TEST_F(Quotes, a_failing_strike_check_fetches_the_record_again_at_most_once_a_minute)
{
    quotes.Watch(kOption, 139, new CFieldWatcher(&page, 0, 0));
    Push(Record("10", "11", "10.5", "21000C", "21000C"));
    EXPECT_EQ(quotes.GetRefetchCount(), 1);
    auto rq = ctx.session.Of("RQRF");
    securities.OnSecurityRecord(MakeSecurity(kOption, kCodes, 'O', 1, 7000), rq.back().id);
    for (int i = 0; i < 5; ++i) {
        ctx.now += 10;
        Push(Record("10", "11", "10.5", "10", "21000C"));
    }
    EXPECT_EQ(quotes.GetRefetchCount(), 1);
    EXPECT_EQ(ctx.session.Of("RQRF").size(), 1u);
    EXPECT_EQ(rt.GetBaseWatchers(), 1);
    ctx.now += 10;   // a minute after the first
    Push(Record("10", "11", "10.5", "10", "21000C"));
    EXPECT_EQ(quotes.GetRefetchCount(), 2);
    EXPECT_EQ(ctx.session.Of("RQRF").size(), 2u);
    EXPECT_EQ(rt.GetBaseWatchers(), 0);
    EXPECT_TRUE(page.Of(139).empty());
}

TEST_F(Quotes, a_refetch_delivered_at_once_that_fails_again_drops_its_watch_for_real)
{
    quotes.Watch(kOption, 139, new CFieldWatcher(&page, 0, 0));
    Push(Record("10", "11", "10.5", "10", "21000C"));
    EXPECT_EQ(quotes.GetRefetchCount(), 1);
    // A new base whose stored text (delivered at once on watching) fails too:
    // within a minute the store does not ask again, and never leaves a watch
    // it believes dropped.
    rt.AddRecordItems(7005, 1);
    rt.SetValueByKey(L"#000007005", '?', Record("1", "2", "3", "4", "99999C").c_str(), 0);
    auto rq = ctx.session.Of("RQRF");
    securities.OnSecurityRecord(MakeSecurity(kOption, kCodes, 'O', 1, 7005), rq.back().id);
    EXPECT_EQ(quotes.GetRefetchCount(), 1);
    EXPECT_EQ(rt.GetBaseWatchers(), 1);
    ctx.now += 61;
    rt.SetValueByKey(L"#000007005", '?', Record("1", "2", "3", "4", "99999C").c_str(), 2);
    EXPECT_EQ(quotes.GetRefetchCount(), 2);
    EXPECT_EQ(rt.GetBaseWatchers(), 0);
    EXPECT_TRUE(page.Of(139).empty());
}

TEST_F(Quotes, destruction_unwatches_the_record_items)
{
    {
        CQuoteStore q(&ctx, &securities, &rt);
        q.Watch(kOption, 139, new CFieldWatcher(&page, 0, 0));
        EXPECT_EQ(rt.GetBaseWatchers(), 1);
    }
    EXPECT_EQ(rt.GetBaseWatchers(), 0);
}
