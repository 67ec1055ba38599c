// The security store: requests under tags 300..599, replies and refusals,
// re-sends, cancels, and the security record read from its reply text.
#include "StoreTestSupport.h"

#include "platform/CodePage.h"
#include "store/SecurityStore.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Each test gets a fresh context, a store bound to that context's address, and two recording
// listeners. The store keeps requests, replies and the clock in that context, so nothing carries
// over between tests.
struct Securities : ::testing::Test {
    TestContext ctx;
    CSecurityStore store{&ctx};
    RecordingListener a, b;

    // Each call adds a new watcher for listener l at row and col. With the default 0, 0, two calls
    // for the same listener build equal watchers, which the duplicate test relies on.
    void Sub(const char* symbol, PageListener& l, unsigned row = 0, unsigned col = 0)
    {
        store.Subscribe(symbol, new CFieldWatcher(&l, row, col));
    }
};

// Passes the string's length explicitly, so the parser is bounded by size and not by a terminator.
// A refused reply comes back as null.
CSecurity* Parse(const std::string& t) { return CSecurity::FromReplyText(t.data(), t.size()); }

} // namespace

// A second page on the same symbol rides on the first request: one RQRF keyed 0005 with tag 300.
// The single reply tagged 300 answers both watchers and leaves nothing pending.
TEST_F(Securities, two_pages_asking_one_symbol_send_one_request_and_both_are_answered)
{
    Sub("0005", a);
    Sub("0005", b);
    auto rq = ctx.session.Of("RQRF");
    ASSERT_EQ(rq.size(), 1u);
    EXPECT_EQ(rq[0].key, "0005");
    EXPECT_EQ(rq[0].id, 300);
    EXPECT_EQ(store.GetNextTag(), 302);
    store.OnSecurityRecord(MakeSecurity("0005", "123"), 300);
    EXPECT_EQ(a.records.size(), 1u);
    EXPECT_EQ(b.records.size(), 1u);
    EXPECT_EQ(store.GetPendingCount(), 0u);
    // Known now: answered at once, nothing sent.
    Sub("0005", a, 1, 1);
    EXPECT_EQ(a.records.size(), 2u);
    EXPECT_EQ(ctx.session.Of("RQRF").size(), 1u);
}

// Watchers equal in listener, row and column count once, so three stay pending: a on 0005, b on
// 0011 and b on 0005. The reply carries tag 999, which no request got. Both 0005 watchers are
// still answered and b's 0011 watcher is not, so replies reach watchers by symbol.
TEST_F(Securities, the_same_watcher_twice_is_answered_once)
{
    Sub("0005", a);
    Sub("0011", b);
    Sub("0005", b);
    Sub("0005", b);   // same as the rider above: dropped
    Sub("0005", a);   // same as the first: dropped
    EXPECT_EQ(store.GetPendingCount(), 3u);
    store.OnSecurityRecord(MakeSecurity("0005", "1"), 999);
    EXPECT_EQ(a.records.size(), 1u);
    EXPECT_EQ(b.records.size(), 1u);
}

// There are 301 distinct symbols, S0000 to S0300, so each sends its own request. Tags 300 to 599
// are 300 values: request 299 gets 599 and request 300 wraps back to 300.
TEST_F(Securities, tags_run_300_to_599_then_300_again)
{
    char sym[16];
    for (int i = 0; i < 301; ++i) {
        std::snprintf(sym, sizeof sym, "S%04d", i);
        Sub(sym, a);
    }
    auto rq = ctx.session.Of("RQRF");
    ASSERT_EQ(rq.size(), 301u);
    EXPECT_EQ(rq[0].id, 300);
    EXPECT_EQ(rq[299].id, 599);
    EXPECT_EQ(rq[300].id, 300);
}

TEST_F(Securities, a_refusal_answers_only_the_refused_request)
{
    Sub("XXXX", a);
    Sub("XXXX", b);   // rides on a's request
    // Refusal reason 2 for tag 300 answers only a, whose request that was. The record is stored as
    // unavailable with that reason, and b stays pending.
    store.OnRefused(300, 2);
    ASSERT_EQ(a.records.size(), 1u);
    EXPECT_TRUE(b.records.empty());
    const CSecurity* s = store.Find("XXXX");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->IsAvailable(), 0);
    EXPECT_EQ(s->GetReason(), 2);
    // The rider is re-sent when it expires (after 10 s, not at 10 s).
    ctx.now += 10;
    store.Resubscribe();
    EXPECT_EQ(ctx.session.Of("RQRF").size(), 1u);
    ctx.now += 1;
    store.Resubscribe();
    auto rq = ctx.session.Of("RQRF");
    ASSERT_EQ(rq.size(), 2u);
    // Refusing the re-sent tag is what finally answers the rider b.
    store.OnRefused(rq[1].id, 2);
    EXPECT_EQ(b.records.size(), 1u);
    // Refused stays refused: answered at once, without a request.
    Sub("XXXX", a, 3, 3);
    EXPECT_EQ(a.records.size(), 2u);
    EXPECT_EQ(ctx.session.Of("RQRF").size(), 2u);
    store.OnRefused(450, 1);   // no such entry: nothing
}

// Fifteen pending requests are all aged 11 s, past the 10 s limit. The first Resubscribe re-sends
// 11 with one flush; the second sends the other 4, for 15 in all.
TEST_F(Securities, resubscribe_sends_at_most_eleven_a_tick)
{
    char sym[16];
    for (int i = 0; i < 15; ++i) {
        std::snprintf(sym, sizeof sym, "S%04d", i);
        Sub(sym, a);
    }
    // Clearing the sent list leaves only re-sends to count.
    ctx.session.sent.clear();
    ctx.now += 11;
    const int flushes = ctx.session.flushes;
    store.Resubscribe();
    EXPECT_EQ(ctx.session.Of("RQRF").size(), 11u);
    EXPECT_EQ(ctx.session.flushes, flushes + 1);
    store.Resubscribe();
    EXPECT_EQ(ctx.session.Of("RQRF").size(), 15u);
}

// Cancelling drops a's only watcher, so nothing is pending. The later reply still stores the
// record but calls no one.
TEST_F(Securities, a_cancelled_listener_is_never_called)
{
    Sub("0005", a);
    store.CancelListener(&a);
    EXPECT_EQ(store.GetPendingCount(), 0u);
    store.OnSecurityRecord(MakeSecurity("0005", "1"), 300);
    EXPECT_TRUE(a.records.empty());
    EXPECT_TRUE(store.Contains("0005"));
}

TEST_F(Securities, a_listener_may_subscribe_from_inside_its_answer)
{
    // The answer callback subscribes to 0011 while 0005 is being answered. A pending count of 1
    // afterwards shows the new subscription survives the answering step.
    a.onRecord = [&](unsigned, unsigned) { Sub("0011", a, 9, 9); };
    Sub("0005", a);
    store.OnSecurityRecord(MakeSecurity("0005", "1"), 300);
    EXPECT_EQ(store.GetPendingCount(), 1u);
    a.onRecord = nullptr;
}

// Records arriving under tag 0, with no request, are still stored. The second record for 0005
// updates the first in place, so the earlier pointer stays valid and sees the new two field codes.
TEST_F(Securities, a_replaced_record_keeps_its_address)
{
    store.OnSecurityRecord(MakeSecurity("0005", "1"), 0);
    const CSecurity* first = store.Find("0005");
    store.OnSecurityRecord(MakeSecurity("0005", "12"), 0);
    EXPECT_EQ(store.Find("0005"), first);
    EXPECT_EQ(first->GetFieldCodes().size(), 2u);
    store.Remove("0005");
    EXPECT_FALSE(store.Contains("0005"));
    // Ensure on an unknown symbol makes an entry that reports available (1), unlike a refused one
    // (0).
    store.Ensure("0006");
    EXPECT_EQ(store.Find("0006")->IsAvailable(), 1);
}

TEST(SecurityRecord, reads_every_field_of_a_stock_record)
{
    std::string t = MakeDqrf("0005", 1234, "HSBC HOLDINGS", "123456P", 1, 'S', "STOCK.FPG", "Banks", "\xb6\xd7\xc2\xd7");
    // Trailing text after the built record; the checks below show it changes none of the parsed
    // fields.
    t += "012034";
    std::unique_ptr<CSecurity> s(Parse(t));
    ASSERT_TRUE(s);
    EXPECT_EQ(s->GetCode().str(), L"0005");
    EXPECT_EQ(s->GetRecordBase(), 1234);
    EXPECT_EQ(s->GetEnglishName().str(), L"HSBC HOLDINGS");
    EXPECT_EQ(s->GetFieldCodes(), (std::vector<int>{'1', '2', '3', '4', '5', '6', 'P'}));
    EXPECT_EQ(s->GetMarket(), 1);
    // Market 1 yields the short name HKEX and type 'S' the name Stock. GetName(1) is the English
    // name and GetName(0) the other, non-empty one.
    EXPECT_EQ(s->GetShortName().str(), L"HKEX");
    EXPECT_EQ(s->GetTypeName().str(), L"Stock");
    EXPECT_EQ(s->GetExtraText().str(), L"STOCK.FPG");
    EXPECT_EQ(s->GetDescription().str(), L"Banks");
    EXPECT_EQ(s->GetName(1).str(), L"HSBC HOLDINGS");
    EXPECT_FALSE(s->GetName(0).IsEmpty());
    EXPECT_TRUE(s->GetCodeGroupNumbers().empty());
}

TEST(SecurityRecord, option_field_codes_carry_positions)
{
    // Option field codes start with a two-digit count (02) and then groups of one code and a
    // two-digit position: '!' at 00 and '"' at 05. The group count is 4, twice the groups kept.
    std::unique_ptr<CSecurity> s(Parse(MakeDqrf("HSI20000C5", 7000, "HSI C", "02!00\"05", 1, 'O')));
    ASSERT_TRUE(s);
    EXPECT_EQ(s->GetCodeGroupCount(), 4);
    EXPECT_EQ(s->GetFieldCodes(), (std::vector<int>{'!', '"'}));
    EXPECT_EQ(s->GetCodeGroupNumbers(), (std::vector<int>{0, 5}));
    EXPECT_EQ(s->GetTypeName().str(), L"Option");
}

TEST(SecurityRecord, broken_input_is_cut_never_read_past)
{
    // want is how many code groups survive. Parsing stops at the first bad group and keeps what
    // came before, so a broken position loses both groups. Stock codes outside the printable range
    // are dropped, and a run of 150 codes keeps 101.
    struct { std::string codes; char type; std::size_t want; } cases[] = {
        {"99!00", 'O', 1},             // claims 99 groups, holds one
        {"03!00\"0", 'O', 1},          // a truncated group
        {"02!0x\"05", 'O', 0},         // a broken position
        {"xx!00", 'O', 0},             // no count
        {"1\x01\x7f\xb6" "2", 'S', 2},  // codes outside the printable range dropped
        {std::string(150, '1'), 'S', 101},
    };
    for (auto& c : cases) {
        std::unique_ptr<CSecurity> s(Parse(MakeDqrf("X", 1, "X", c.codes.c_str(), 1, c.type)));
        ASSERT_TRUE(s) << c.codes;
        EXPECT_EQ(s->GetFieldCodes().size(), c.want) << c.codes;
        // Stocks have no group numbers. For options the group count is twice the groups kept, as
        // in the 02 example (2 groups, count 4).
        EXPECT_EQ(s->GetCodeGroupNumbers().size(), c.type == 'O' ? c.want : 0u);
        if (c.type == 'O') { EXPECT_EQ(s->GetCodeGroupCount(), static_cast<int>(2 * c.want)); }
    }
    // Every prefix of a record parses or is refused, never overruns.
    std::string full = MakeDqrf("0005", 1234, "HSBC", "123", 1, 'S', "P", "D");
    for (std::size_t n = 0; n <= full.size(); ++n) {
        // The copy holds exactly n bytes, with nothing after the last one. For this record, 74
        // bytes is the shortest length accepted.
        std::vector<char> exact(full.begin(), full.begin() + static_cast<long>(n));
        std::unique_ptr<CSecurity> s(CSecurity::FromReplyText(exact.data(), n));
        EXPECT_EQ(s != nullptr, n >= 74) << n;
    }
    // A reply whose four-byte tag differs is refused.
    EXPECT_EQ(CSecurity::FromReplyText("DQRX", 4), nullptr);
}

// The Chinese name is the server's Big5 whatever the ANSI code page; a
// character cut at the end of its field is one replacement character, and
// the byte after the field (a valid trail byte here) stays in its own field.
TEST(SecurityRecord, the_chinese_name_is_big5_in_every_language_and_ends_at_its_field)
{
    const std::wstring nine = L"明珠銀行明珠銀行明";
    // Nine characters give 18 Big5 bytes, then 'A' and the lead byte 0xA9 with no trail byte, for
    // 20 bytes in all.
    std::string cut = WideToMultiByte(CP_BIG5, nine.data(), nine.size()) + "A\xA9";
    ASSERT_EQ(cut.size(), 20u);
    // Both ANSI code pages must give the same decoded name.
    for (UINT acp : {CP_BIG5, CP_GB2312}) {
        SetACP(acp);
        std::unique_ptr<CSecurity> whole(Parse(MakeDqrf("00005", 1, "PEARL BANK", "12", 1, 'S', "", "", "\xA9\xFA\xAF\x5D\xBB\xC8\xA6\xE6")));
        ASSERT_TRUE(whole);
        EXPECT_EQ(whole->GetName(0).str(), L"明珠銀行") << acp;
        // '@' leads the field codes. The last check shows the cut name does not take it as its
        // missing trail byte.
        std::unique_ptr<CSecurity> s(Parse(MakeDqrf("00005", 1, "PEARL BANK", "@12", 1, 'S', "", "", cut.c_str())));
        ASSERT_TRUE(s);
        EXPECT_EQ(s->GetName(0).str(), nine + L"A\xFFFD") << acp;
        EXPECT_EQ(s->GetFieldCodes(), (std::vector<int>{'@', '1', '2'})) << acp;
    }
    // The ANSI code page is process-wide, so it is put back to Big5 for later tests.
    SetACP(CP_BIG5);
}
