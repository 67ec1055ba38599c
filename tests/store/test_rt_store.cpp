// The real-time store: items, watching, values by key and by id, batched
// registrations, time-outs, purge and releases.
#include "StoreTestSupport.h"

#include "store/FieldWatcher.h"
#include "store/RealTimeStore.h"
#include "store/SecurityStore.h"

#include <gtest/gtest.h>

namespace {

struct Fixture : ::testing::Test {
    TestContext ctx;
    CSecurityStore securities{&ctx};
    std::unique_ptr<CRealTimeStore> rt = std::make_unique<CRealTimeStore>(1536, &ctx, &securities);
    RecordingListener page;

    void Known(const char* code, const char* codes, char type = 'S', int market = 1, long base = 0)
    {
        securities.OnSecurityRecord(MakeSecurity(code, codes, type, market, base), 0);
    }
    int WatchIt(const char* symbol, int field, unsigned row = 0, unsigned column = 0, PageListener* l = nullptr)
    {
        return rt->Watch(symbol, field, new CFieldWatcher(l ? l : &page, row, column));
    }
    void Ticks(int n)
    {
        for (int i = 0; i < n; ++i) {
            ctx.now += 1;
            rt->OnTick();
        }
    }
};

} // namespace

TEST_F(Fixture, watching_a_field_that_was_never_requested_fails_and_frees_the_watcher)
{
    Known("0005", "123");
    EXPECT_LT(WatchIt("0005", '1'), 0);
    EXPECT_EQ(rt->GetTotalWatchers(), 0);
}

TEST_F(Fixture, watch_delivers_what_the_item_holds_by_table)
{
    Known("0005", "123");
    rt->RequestField("0005", '1');
    rt->RequestField("0005", '2');
    rt->RequestField("0005", 142);
    rt->RequestFileField("0005", 300);
    rt->SetValueByKey("0005", '1', L"10.20", 2);
    WatchIt("0005", '1');
    WatchIt("0005", '2');   // no value yet: nothing
    WatchIt("0005", 300);   // file item: even empty
    WatchIt("0005", 142);   // from the record although the item is empty
    ASSERT_EQ(page.got.size(), 3u);
    EXPECT_EQ(page.got[0].field, '1');
    EXPECT_EQ(page.got[0].value, L"10.20");
    EXPECT_EQ(page.got[0].flag, 0);
    EXPECT_EQ(page.got[1].field, 300);
    EXPECT_EQ(page.got[1].value, L"");
    EXPECT_EQ(page.got[2].field, 142);
    EXPECT_EQ(page.got[2].value, L"0005");
}

TEST_F(Fixture, same_watcher_twice_keeps_one_and_another_column_keeps_both)
{
    Known("0005", "1");
    rt->RequestField("0005", '1');
    WatchIt("0005", '1', 1, 1);
    WatchIt("0005", '1', 1, 1);
    WatchIt("0005", '1', 1, 2);
    EXPECT_EQ(rt->GetBaseWatchers(), 2);
    rt->SetValueByKey("0005", '1', L"1", 2);
    EXPECT_EQ(page.got.size(), 2u);
    EXPECT_EQ(rt->Unwatch("0005", '1', &page, 1, 9), 1);
    EXPECT_EQ(rt->GetBaseWatchers(), 2);
    EXPECT_LT(rt->Unwatch("0009", '1', &page, 1, 1), 0);
}

TEST_F(Fixture, an_equal_value_is_still_delivered)
{
    Known("0005", "3");
    rt->RequestField("0005", '3');
    WatchIt("0005", '3');
    rt->SetValueByKey("0005", '3', L"5", 2);
    rt->SetValueByKey("0005", '3', L"5", 2);
    EXPECT_EQ(page.Of('3').size(), 2u);
}

TEST_F(Fixture, values_by_id_follow_the_three_id_ranges)
{
    Known("0005", "3");
    rt->RequestField("0005", '3');
    rt->RequestFileField("0005", 301);
    const int base = rt->Find("0005", '3'), file = rt->Find("0005", 301);
    WatchIt("0005", '3');
    WatchIt("0005", 301);
    page.got.clear();
    EXPECT_EQ(rt->SetValueBySlot(base, L"1", 2), 1);
    EXPECT_EQ(rt->SetValueBySlot(1536 + file, L"2", 2), 1);
    EXPECT_EQ(rt->SetValueBySlot(3072, L"3", 2), 0);
    EXPECT_EQ(rt->SetValueBySlot(base + 7, L"4", 2), 0);   // empty slot
    EXPECT_EQ(rt->SetValueBySlot(-1, L"5", 2), 0);
    ASSERT_EQ(page.got.size(), 2u);
    EXPECT_EQ(page.got[1].field, 301);
}

TEST_F(Fixture, bad_input_from_the_wire_is_dropped)
{
    Known("0005", "3");
    rt->RequestField("0005", '3');
    WatchIt("0005", '3');
    EXPECT_EQ(rt->SetValueByKey8("0005", 0x7f, "1", 2), 0);
    EXPECT_EQ(rt->SetValueByKey8("0005", 200, "1", 2), 0);
    EXPECT_EQ(rt->SetValueByKey8("0005", ' ', "1", 2), 0);
    EXPECT_EQ(rt->SetValueByKey8("0006", '3', "1", 2), 0);
    EXPECT_EQ(rt->SetValueBySlot8(1400, "1", 2), 0);
    EXPECT_EQ(rt->SetValueBySlot8(65535, "1", 2), 0);
    // A value far longer than any field is kept whole and passed on.
    std::string big(8191, '9');
    EXPECT_EQ(rt->SetValueByKey8("0005", '3', big, 2), 1);
    EXPECT_EQ(page.Last('3').size(), 8191u);
    EXPECT_TRUE(page.got.size() == 1);
}

TEST_F(Fixture, a_listener_may_unwatch_itself_and_a_sibling_inside_its_callback)
{
    Known("0005", "3");
    rt->RequestField("0005", '3');
    RecordingListener a, b, c;
    a.onValue = [&](const Delivery&) {
        rt->Unwatch("0005", '3', &a, 0, 0);
        rt->Unwatch("0005", '3', &b, 0, 0);
    };
    WatchIt("0005", '3', 0, 0, &a);
    WatchIt("0005", '3', 0, 0, &b);
    WatchIt("0005", '3', 0, 0, &c);
    rt->SetValueByKey("0005", '3', L"1", 2);
    rt->SetValueByKey("0005", '3', L"2", 2);
    EXPECT_EQ(a.got.size(), 1u);
    EXPECT_EQ(b.got.size(), 0u);
    EXPECT_EQ(c.got.size(), 2u);
    EXPECT_EQ(rt->GetBaseWatchers(), 1);
}

// Thousands of cells on one value (a page file may hold them): each is
// watched once, duplicates are still refused, the values reach them in the
// order they came, and unwatching them in any order, also from inside a
// delivery, leaves exactly the others.
TEST_F(Fixture, thousands_of_watchers_of_one_value_keep_their_order_and_leave_one_by_one)
{
    Known("0005", "3");
    rt->RequestField("0005", '3');
    const unsigned n = 5000;
    for (unsigned row = 0; row < n; ++row) EXPECT_GE(WatchIt("0005", '3', row, 1), 0);
    for (unsigned row = 0; row < n; row += 7) WatchIt("0005", '3', row, 1);  // duplicates: refused
    EXPECT_EQ(rt->GetBaseWatchers(), static_cast<int>(n));
    rt->SetValueByKey("0005", '3', L"1", 2);
    ASSERT_EQ(page.got.size(), n);
    for (unsigned row = 0; row < n; ++row) EXPECT_EQ(page.got[row].row, row);

    // Every odd row leaves, the last ones first, and row 2 takes row 4 with
    // it from inside its delivery.
    for (unsigned row = n - 1; row < n; row -= 2) EXPECT_EQ(rt->Unwatch("0005", '3', &page, row, 1), 1);
    // One already gone changes nothing.
    rt->Unwatch("0005", '3', &page, 1, 1);
    EXPECT_EQ(rt->GetBaseWatchers(), static_cast<int>(n / 2));
    page.got.clear();
    page.onValue = [&](const Delivery& d) {
        if (d.row == 2) rt->Unwatch("0005", '3', &page, 4, 1);
    };
    rt->SetValueByKey("0005", '3', L"2", 2);
    page.onValue = nullptr;
    ASSERT_EQ(page.got.size(), n / 2 - 1);
    for (std::size_t i = 0; i < page.got.size(); ++i) EXPECT_EQ(page.got[i].row % 2, 0u);
    EXPECT_EQ(rt->GetBaseWatchers(), static_cast<int>(n / 2 - 1));
    // A row that left may come back, once.
    EXPECT_GE(WatchIt("0005", '3', 3, 1), 0);
    WatchIt("0005", '3', 3, 1);
    EXPECT_EQ(rt->GetBaseWatchers(), static_cast<int>(n / 2));
    for (unsigned row = 0; row < n; ++row) rt->Unwatch("0005", '3', &page, row, 1);
    EXPECT_EQ(rt->GetBaseWatchers(), 0);
    EXPECT_EQ(rt->GetTotalWatchers(), 0);
}

TEST_F(Fixture, a_listener_that_unwatches_during_its_first_delivery_is_really_gone)
{
    Known("0005", "3");
    rt->RequestField("0005", '3');
    rt->SetValueByKey("0005", '3', L"1", 0);
    page.onValue = [&](const Delivery&) { rt->Unwatch("0005", '3', &page, 0, 0); };
    WatchIt("0005", '3');
    EXPECT_EQ(page.got.size(), 1u);
    EXPECT_EQ(rt->GetBaseWatchers(), 0);
    page.onValue = nullptr;
    rt->SetValueByKey("0005", '3', L"2", 2);
    EXPECT_EQ(page.got.size(), 1u);
}

TEST_F(Fixture, a_listener_may_watch_more_inside_its_callback)
{
    Known("0005", "34");
    rt->RequestField("0005", '3');
    rt->RequestField("0005", '4');
    rt->SetValueByKey("0005", '4', L"9", 0);
    int nested = 0;
    page.onValue = [&](const Delivery& d) {
        // Inside the first update: a new watcher, then (inside its own first
        // delivery) the same watcher again.
        if (d.field == '3' && nested < 2) {
            ++nested;
            WatchIt("0005", '3', 5, 5);
        }
    };
    WatchIt("0005", '3');
    rt->SetValueByKey("0005", '3', L"1", 2);
    page.onValue = nullptr;
    rt->SetValueByKey("0005", '3', L"2", 2);
    // 1 for (0,0); 1 at once for the new (5,5); 1 for the repeated (5,5),
    // which is given the value and then deleted; then 2 for the next value.
    EXPECT_EQ(page.Of('3').size(), 5u);
    EXPECT_EQ(rt->GetBaseWatchers(), 2);
}

TEST_F(Fixture, a_second_watch_of_a_held_item_is_given_its_value_and_freed)
{
    Known("0005", "3");
    rt->RequestField("0005", '3');
    rt->RequestField("0005", 133);
    rt->SetValueByKey("0005", '3', L"10.25", 0);
    for (int field : {int('3'), 133}) {
        SCOPED_TRACE(field);
        WatchIt("0005", field, 1, 2);
        page.got.clear();
        EXPECT_EQ(WatchIt("0005", field, 1, 2), rt->Find("0005", field));
        ASSERT_EQ(page.Of(field).size(), 1u);
        EXPECT_EQ(page.Of(field)[0].value, L"10.25");
        EXPECT_EQ(page.Of(field)[0].flag, 0);
    }
    EXPECT_EQ(rt->GetBaseWatchers(), 1);
    EXPECT_EQ(rt->GetDerivedWatchers(), 1);
    page.got.clear();
    rt->SetValueByKey("0005", '3', L"10.30", 2);
    EXPECT_EQ(page.Of('3').size(), 1u);
    EXPECT_EQ(page.Of(133).size(), 1u);
}

TEST_F(Fixture, contract_month_follows_the_decade_and_language)
{
    struct { const char* symbol; int lang; const wchar_t* want; } cases[] = {
        {"HSIZ3", 1, L"Dec 33"}, {"HSIZ4", 1, L"Dec 24"}, {"HSIZ5", 1, L"Dec 25"}, {"HSIH5", 0, L"03-25"},
        {"HSIF0", 2, L"01-30"},
    };
    for (auto& c : cases) {
        ctx.SetLanguage(c.lang);
        rt->RequestField(c.symbol, 175);
        page.got.clear();
        WatchIt(c.symbol, 175);
        ASSERT_EQ(page.got.size(), 1u) << c.symbol;
        EXPECT_EQ(page.got[0].value, c.want) << c.symbol;
    }
    // A last character that is not a digit gives nothing.
    rt->RequestField("HSIHK", 175);
    page.got.clear();
    WatchIt("HSIHK", 175);
    EXPECT_TRUE(page.got.empty());
}

TEST_F(Fixture, a_full_ring_creates_nothing_and_watch_fails_cleanly)
{
    CRealTimeStore small(4, &ctx, &securities);
    Known("0005", "12345");
    for (int c : {'1', '2', '3', '4', '5'}) small.RequestField("0005", c);
    EXPECT_EQ(small.GetItemCount(), 4);   // slots 1, 2, 3, then 0 on the way round
    EXPECT_LT(small.Watch("0005", '5', new CFieldWatcher(&page, 0, 0)), 0);
}

// Registrations -------------------------------------------------------------

TEST_F(Fixture, three_codes_of_one_symbol_go_as_one_registration_from_slot_1)
{
    Known("0005", "123");
    for (int c : {'1', '2', '3'}) rt->RequestField("0005", c);
    EXPECT_TRUE(ctx.session.sent.empty());
    rt->OnTick();
    auto rar = ctx.session.Of("RAR");
    ASSERT_EQ(rar.size(), 1u);
    EXPECT_EQ(rar[0].id, 1);
    EXPECT_EQ(rar[0].key, "0005");
    EXPECT_EQ(rar[0].list, "123");
    EXPECT_EQ(rar[0].sub, 'E');
    EXPECT_GT(ctx.session.flushes, 0);
}

TEST_F(Fixture, a_bid_ask_text_without_its_own_code_registers_the_ask_with_the_bid)
{
    // Offered '1' only: 131 reads '1' with '2', and '2' is registered too.
    Known("0005", "1P");
    rt->RequestField("0005", 131);
    rt->RequestField("0005", 139);   // 'P', then '1' with '2' (both held now)
    rt->OnTick();
    auto rar = ctx.session.Of("RAR");
    ASSERT_EQ(rar.size(), 1u);
    EXPECT_EQ(rar[0].list, "12P");
    EXPECT_GE(rt->Find("0005", '2'), 0);
}

TEST_F(Fixture, a_second_symbol_sends_the_first_run)
{
    Known("0005", "1");
    Known("0011", "1");
    rt->RequestField("0005", '1');
    rt->RequestField("0011", '1');
    ASSERT_EQ(ctx.session.Of("RAR").size(), 1u);
    EXPECT_EQ(ctx.session.Of("RAR")[0].key, "0005");
    rt->OnTick();
    EXPECT_EQ(ctx.session.Of("RAR").size(), 2u);
}

TEST_F(Fixture, file_fields_go_a_hundred_numbers_to_a_message)
{
    for (int n = 0; n < 120; ++n) rt->RequestFileField("0005", 300 + n);
    rt->OnTick();
    auto rar = ctx.session.Of("RAR");
    ASSERT_EQ(rar.size(), 2u);
    EXPECT_EQ(rar[0].sub, 'I');
    EXPECT_EQ(rar[0].id, 1536 + 1);
    EXPECT_EQ(rar[0].list.size(), 300u);
    EXPECT_EQ(rar[0].list.substr(0, 6), "300301");
    EXPECT_EQ(rar[1].id, 1536 + 101);
    EXPECT_EQ(rar[1].list.size(), 60u);
}

TEST_F(Fixture, four_digit_file_numbers_keep_their_ids)
{
    // 75 numbers of four digits fill one message; the next starts at id + 75.
    for (int n = 0; n < 80; ++n) rt->RequestFileField("0005", 1000 + n);
    rt->OnTick();
    auto rar = ctx.session.Of("RAR");
    ASSERT_EQ(rar.size(), 2u);
    EXPECT_EQ(rar[0].list.size(), 300u);
    EXPECT_EQ(rar[1].id, rar[0].id + 75);
    EXPECT_EQ(rar[1].list.substr(0, 4), "1075");
}

TEST_F(Fixture, record_items_go_as_one_run_with_their_count)
{
    rt->AddRecordItems(5000, 10);
    rt->OnTick();
    auto rar = ctx.session.Of("RAR");
    ASSERT_EQ(rar.size(), 1u);
    EXPECT_EQ(rar[0].key, "#000005000");
    EXPECT_EQ(rar[0].list, " 000010");
    EXPECT_GE(rt->Find("#000005009", 63), 0);
}

// Time-outs -----------------------------------------------------------------

TEST_F(Fixture, a_watched_unanswered_registration_is_sent_again_every_30_seconds)
{
    Known("0005", "13");
    rt->RequestField("0005", '1');
    rt->RequestField("0005", '3');
    WatchIt("0005", '1');
    rt->SetValueByKey("0005", '3', L"1", 0);   // '3' answered
    rt->OnTick();
    ctx.session.sent.clear();
    Ticks(29);
    EXPECT_TRUE(ctx.session.Of("RAR").empty());
    Ticks(1);
    auto rar = ctx.session.Of("RAR");
    ASSERT_EQ(rar.size(), 1u);
    EXPECT_EQ(rar[0].list, "1");
    EXPECT_EQ(ctx.status.back(), L"The network performance is low ");
    Ticks(30);
    EXPECT_EQ(ctx.session.Of("RAR").size(), 2u);
}

TEST_F(Fixture, an_unwatched_registration_is_never_sent_again)
{
    Known("0005", "1");
    rt->RequestField("0005", '1');
    rt->OnTick();
    ctx.session.sent.clear();
    Ticks(90);
    EXPECT_TRUE(ctx.session.Of("RAR").empty());
}

TEST_F(Fixture, a_registration_watched_only_through_a_derived_field_is_sent_again)
{
    Known("0005", "30P");
    rt->RequestField("0005", 139);   // sources '0' and '3'
    WatchIt("0005", 139);
    rt->OnTick();
    ctx.session.sent.clear();
    Ticks(30);
    auto rar = ctx.session.Of("RAR");
    ASSERT_EQ(rar.size(), 1u);
    EXPECT_EQ(rar[0].list, "03");
}

// Purge ---------------------------------------------------------------------

TEST_F(Fixture, purge_frees_fifty_unwatched_items_a_call_and_releases_them_in_runs)
{
    char sym[16];
    for (int i = 0; i < 301; ++i) {
        std::snprintf(sym, sizeof sym, "S%04d", i);
        Known(sym, "3");
        rt->RequestField(sym, '3');
    }
    EXPECT_EQ(rt->GetItemCount(), 301);
    rt->OnTick();   // fresh items are never freed on the tick that sends them
    EXPECT_EQ(rt->GetItemCount(), 301);
    EXPECT_TRUE(ctx.session.Of("RDR").empty());
    rt->OnTick();
    EXPECT_EQ(rt->GetItemCount(), 251);
    auto rdr = ctx.session.Of("RDR");
    ASSERT_EQ(rdr.size(), 1u);
    // The walk starts after the last slot filled (301): 302.. are empty,
    // then 0 is empty, then 1..50.
    EXPECT_EQ(rdr[0].id, 1);
    EXPECT_EQ(rdr[0].count, 50);
    EXPECT_EQ(rt->GetCountdown(1), 0);
}

TEST_F(Fixture, purge_keeps_the_sources_of_a_watched_derived_field)
{
    char sym[16];
    Known("0005", "1230P");
    rt->RequestField("0005", 139);   // '0' and '3'
    rt->RequestField("0005", '1');
    rt->RequestField("0005", '2');
    WatchIt("0005", 139);
    for (int i = 0; i < 320; ++i) {
        std::snprintf(sym, sizeof sym, "S%04d", i);
        Known(sym, "3");
        rt->RequestField(sym, '3');
    }
    for (int i = 0; i < 12; ++i) rt->OnTick();
    EXPECT_GE(rt->Find("0005", '0'), 0);
    EXPECT_GE(rt->Find("0005", '3'), 0);
    EXPECT_LT(rt->Find("0005", '1'), 0);   // nothing watched reads the bid
    EXPECT_GE(rt->Find("0005", 139), 0);
    rt->SetValueByKey("0005", '0', L"100", 0);
    rt->SetValueByKey("0005", '3', L"103.5", 2);
    EXPECT_EQ(page.Last(139), L"+3.50");
}

TEST_F(Fixture, a_watched_name_keeps_every_base_item_of_its_symbol)
{
    Known("0005", "12");
    rt->RequestField("0005", 142);
    rt->RequestField("0005", '1');
    rt->RequestField("0005", '2');
    WatchIt("0005", 142);
    rt->OnTick();
    rt->OnTick();
    rt->Purge();
    EXPECT_GE(rt->Find("0005", '1'), 0);
    EXPECT_GE(rt->Find("0005", '2'), 0);
}

TEST_F(Fixture, purge_on_insertion_never_frees_what_was_just_requested)
{
    char sym[16];
    for (int i = 0; i < 400; ++i) {
        std::snprintf(sym, sizeof sym, "S%04d", i);
        Known(sym, "3");
        rt->RequestField(sym, '3');
    }
    rt->OnTick();
    rt->OnTick();   // old unwatched items are fair game now
    const int before = rt->GetItemCount();
    Known("0005", "123");
    rt->RequestField("0005", 131);   // creates 131, '1', '2' and passes 400
    EXPECT_GE(rt->Find("0005", 131), 0);
    EXPECT_GE(rt->Find("0005", '1'), 0);
    EXPECT_GE(rt->Find("0005", '2'), 0);
    EXPECT_GE(WatchIt("0005", 131), 0);
    EXPECT_LE(rt->GetItemCount(), before + 2);
    rt->OnTick();
    // The fresh items' registration went out after the purge released ids.
    auto sent = ctx.session.sent;
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent.back().kind, "RAR");
    EXPECT_EQ(sent.back().list, "12");
}

// The purge walk skips the last slot filled; once a newer item takes that
// mark, an old unwatched item there is freed by the next insertion's purge,
// even though nothing else changed since the last purge found nothing.
TEST_F(Fixture, the_item_at_the_last_filled_slot_is_purged_once_the_mark_moves_on)
{
    char sym[16];
    for (int i = 0; i < 400; ++i) {
        std::snprintf(sym, sizeof sym, "S%04d", i);
        Known(sym, "3");
        rt->RequestField(sym, '3');
        if (i < 399) WatchIt(sym, '3');
    }
    EXPECT_EQ(rt->Find("S0399", '3'), 400);
    rt->OnTick();
    rt->OnTick();   // the purge finds nothing: the one unwatched item is at the mark
    EXPECT_EQ(rt->GetItemCount(), 400);
    EXPECT_TRUE(ctx.session.Of("RDR").empty());
    Known("X0001", "3");
    rt->RequestField("X0001", '3');   // slot 401, and the count passes 400
    EXPECT_EQ(rt->Find("S0399", '3'), -1);
    EXPECT_GE(rt->Find("X0001", '3'), 0);
    auto rdr = ctx.session.Of("RDR");
    ASSERT_EQ(rdr.size(), 1u);
    EXPECT_EQ(rdr[0].id, 400);
    EXPECT_EQ(rdr[0].count, 1);
}

TEST_F(Fixture, purge_never_releases_an_id_a_pending_registration_holds)
{
    char sym[16];
    for (int i = 0; i < 399; ++i) {
        std::snprintf(sym, sizeof sym, "S%04d", i);
        Known(sym, "3");
        rt->RequestField(sym, '3');
    }
    rt->OnTick();
    rt->OnTick();
    ctx.session.sent.clear();
    Known("0005", "123");
    rt->RequestField("0005", '1');
    rt->RequestField("0005", '2');   // passes 400: purge runs with a run pending
    rt->RequestField("0005", '3');
    rt->OnTick();
    const int first = rt->Find("0005", '1');
    for (const SentMessage& m : ctx.session.Of("RDR"))
        EXPECT_FALSE(first >= m.id && first < m.id + m.count) << "released a pending id";
}

TEST_F(Fixture, history_entries_bring_the_earlier_ones_along)
{
    // Each entry moves down from the one before it and the newest from the
    // last trade: 136 asked for alone would stay empty for ever.
    Known("0005", "3");
    rt->RequestField("0005", 136);   // Last 3 alone
    WatchIt("0005", 136);
    for (int n : {133, 134, 135}) EXPECT_GE(rt->Find("0005", n), 0) << n;
    rt->SetValueByKey("0005", '3', L"1", 2);
    rt->SetValueByKey("0005", '3', L"2", 2);
    rt->SetValueByKey("0005", '3', L"3", 2);
    rt->SetValueByKey("0005", '3', L"4", 2);
    EXPECT_EQ(page.Last(136), L"1");
}

TEST_F(Fixture, unwatched_derived_items_without_base_items_are_purged)
{
    rt->RequestField("ZZZZ", 142);   // unknown symbol: a derived item only
    EXPECT_EQ(rt->GetDerivedCount(), 1);
    rt->OnTick();
    rt->Purge();
    EXPECT_EQ(rt->GetDerivedCount(), 0);
    EXPECT_EQ(rt->GetSymbolCount(), 0u);
}

TEST_F(Fixture, purge_asked_for_inside_a_callback_waits_for_the_tick)
{
    char sym[16];
    for (int i = 0; i < 400; ++i) {
        std::snprintf(sym, sizeof sym, "S%04d", i);
        Known(sym, "3");
        rt->RequestField(sym, '3');
    }
    rt->OnTick();
    rt->OnTick();
    rt->RequestField("S0001", 133);
    WatchIt("S0001", 133);
    int before = 0;
    page.onValue = [&](const Delivery& d) {
        if (d.field != 133) return;
        before = rt->GetItemCount();
        rt->Purge();   // would free items while values are delivered
        EXPECT_EQ(rt->GetItemCount(), before);
    };
    rt->SetValueByKey("S0001", '3', L"9", 2);
    EXPECT_GT(before, 0);
    page.onValue = nullptr;
    rt->OnTick();
    EXPECT_LT(rt->GetItemCount(), before);
}

TEST_F(Fixture, an_insertion_purge_keeps_the_old_sources_of_a_field_just_requested)
{
    char sym[16];
    Known("0005", "12");
    rt->RequestField("0005", '2');   // an old, unwatched ask in slot 1
    for (int i = 0; i < 399; ++i) {
        std::snprintf(sym, sizeof sym, "S%04d", i);
        Known(sym, "3");
        rt->RequestField(sym, '3');
        if (i == 298) {
            // 300 items: old enough to purge, yet no tick purges them.
            rt->OnTick();
            rt->OnTick();
        }
    }
    ASSERT_EQ(rt->GetItemCount(), 400);
    rt->RequestField("0005", 132);   // mid price: the bid is new, the ask old; passes 400
    EXPECT_LT(rt->GetItemCount(), 400);   // the insertion purge ran
    // The ask kept its item (and its id: not released and registered anew).
    EXPECT_EQ(rt->Find("0005", '2'), 1);
    for (const SentMessage& m : ctx.session.Of("RDR")) EXPECT_FALSE(m.id <= 1 && 1 < m.id + m.count);
    WatchIt("0005", 132);
    rt->SetValueByKey("0005", '2', L"10.30", 2);
    rt->SetValueByKey("0005", '1', L"10.20", 2);
    EXPECT_EQ(page.Last(132), L"10.25");
}
