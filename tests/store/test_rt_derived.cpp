// Derived fields computed in the real-time store as base fields change.
#include "StoreTestSupport.h"

#include "store/DerivedFields.h"
#include "store/FieldNumbers.h"
#include "store/FieldWatcher.h"
#include "platform/PriceFormat.h"
#include "store/RealTimeStore.h"
#include "store/SecurityStore.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <algorithm>
#include <cstring>
#include <string>

namespace {

struct Derived : ::testing::Test {
    TestContext ctx;
    CSecurityStore securities{&ctx};
    CRealTimeStore rt{1536, &ctx, &securities};
    RecordingListener page;

    // Requests and watches each field of the symbol.
    void Show(const char* symbol, const char* codes, std::initializer_list<int> fields, int market = 1)
    {
        securities.OnSecurityRecord(MakeSecurity(symbol, codes, 'S', market), 0);
        for (int n : fields) rt.RequestField(symbol, n);
        for (int n : fields) rt.Watch(symbol, n, new CFieldWatcher(&page, 0, static_cast<unsigned>(n)));
        page.got.clear();
    }
    void Put(const char* symbol, int code, const wchar_t* value, int flag = 2)
    {
        rt.SetValueByKey(symbol, code, value, flag);
    }
};

std::wstring W(const char* s) { return std::wstring(s, s + std::strlen(s)); }

} // namespace

TEST(PriceFormat, reads_and_formats_prices_with_halves_away_from_zero)
{
    EXPECT_DOUBLE_EQ(CPriceFormat::ParseDecimal(L" -1,234.5K"), -1234500);
    EXPECT_DOUBLE_EQ(CPriceFormat::ParseDecimal(L"12M"), 12000000);
    EXPECT_DOUBLE_EQ(CPriceFormat::ParseDecimal(L".5"), 0.5);
    EXPECT_DOUBLE_EQ(CPriceFormat::ParseDecimal(L"abc"), 0);
    struct { const wchar_t *a, *b, *mid, *net, *pct; } cases[] = {
        {L"12.30", L"12.40", L"12.35", L"+0.10", L"+0.81"},
        {L"1000", L"1002", L"1,001", L"+2", L"+0.20"},
        {L"10.00", L"10.50", L"10.25", L"+0.50", L"+5.00"},
        // (10.2 + 10.3) / 2 = 10.25 exactly: one decimal rounds away from zero.
        {L"10.2", L"10.3", L"10.3", L"+0.1", L"+0.98"},
        {L"100", L"97", L"99", L"-3", L"-3.00"},
        {L"0", L"5.5", L"5.5", L"", L""},
        {L"x", L"5.5", L"5.5", L"", L""},
    };
    for (auto& c : cases) {
        CFieldText t;
        CPriceFormat::FormatMidPrice(c.a, c.b, t);
        EXPECT_EQ(std::wstring(t.View()), c.mid) << c.a << " " << c.b;
        CPriceFormat::FormatNetChange(c.a, c.b, t);
        EXPECT_EQ(std::wstring(t.View()), c.net) << c.a << " " << c.b;
        CPriceFormat::FormatPercentChange(c.a, c.b, t);
        EXPECT_EQ(std::wstring(t.View()), c.pct) << c.a << " " << c.b;
    }
}

TEST(PriceFormat, huge_values_and_many_decimals_stay_inside_their_buffers)
{
    CFieldText t;
    CPriceFormat::FormatMidPrice(L"1.12345678901234567890", L"1e300", t);
    EXPECT_LE(t.Length(), CFieldText::kRoom);
    std::wstring huge(400, L'9');
    CPriceFormat::FormatMidPrice(huge, huge, t);
    EXPECT_LE(t.Length(), CFieldText::kRoom);
    char small[8];
    int n = CPriceFormat::Fixed(small, sizeof small, 1e300, 2);
    EXPECT_EQ(n, 7);
    EXPECT_EQ(small[7], 0);
}

TEST(PriceFormat, fixed_rounds_the_binary_value_with_its_ties_away_from_zero)
{
    struct { double v; int decimals; bool plus; const char* want; } cases[] = {
        {0.125, 2, false, "0.13"},  // 1/8: a tie in binary
        {-0.125, 2, false, "-0.13"},
        {1.125, 2, false, "1.13"},
        {2.5, 0, false, "3"},
        {2.675, 2, false, "2.67"},     // 2.67499999999999982236... in binary
        {1.005, 2, false, "1.00"},     // 1.00499999999999989341... in binary
        {99.995, 2, false, "100.00"},  // 99.99500000000000454747... in binary
        {0.49999999999999994, 0, false, "0"},  // 0.5 - 2^-54: floor(x + 0.5) would give 1
        {4503599627370495.5, 0, false, "4503599627370496"},  // 2^52 - 1/2: a tie at the top of the quick path
        {9007199254740993.0, 1, false, "9007199254740992.0"},  // 2^53 + 1 is 2^53 as a double
        {1e20, 2, false, "100000000000000000000.00"},
        {-0.001, 2, true, "-0.00"},  // the C library's sign of a value below zero
        {0.001, 2, true, "+0.00"},
        {-0.0, 2, true, "+0.00"},
        {0.3, 20, false, "0.29999999999999998890"},  // past the quick path's 10^22: the exact expansion
    };
    for (auto& c : cases) {
        char buf[64];
        int n = CPriceFormat::Fixed(buf, sizeof buf, c.v, c.decimals, 0, c.plus);
        EXPECT_EQ(std::string(buf, static_cast<std::size_t>(n)), c.want) << c.v;
    }
}

// The quick path (a product and its exact error) against the exact decimal
// expansion the C library writes, rounded by hand, on ties and near-ties.
TEST(PriceFormat, fixed_agrees_with_the_exact_expansion_on_ties_and_near_ties)
{
    auto reference = [](double a, int decimals) {
        char buf[200];
        std::snprintf(buf, sizeof buf, "%.80f", a);  // exact: these values have fewer than 80 binary places
        std::string s(buf);
        std::size_t dot = s.find('.');
        std::string keep = "0" + s.substr(0, dot) + s.substr(dot + 1, static_cast<std::size_t>(decimals));
        if (s[dot + 1 + static_cast<std::size_t>(decimals)] >= '5') {
            std::size_t i = keep.size() - 1;
            for (; keep[i] == '9'; --i) keep[i] = '0';
            ++keep[i];
        }
        std::size_t first = keep.find_first_not_of('0');
        std::size_t intLen = keep.size() - static_cast<std::size_t>(decimals);
        if (first == std::string::npos || first >= intLen) first = intLen - 1;
        std::string out = keep.substr(first, intLen - first);
        if (decimals) out += "." + keep.substr(intLen);
        return out;
    };
    unsigned seed = 12345;
    auto next = [&seed] { seed = seed * 1103515245u + 12345u; return (seed >> 8) & 0xFFFFFF; };
    for (int i = 0; i < 20000; ++i) {
        // Odd multiples of 2^-k are ties at the k-th binary place; texts ending
        // in 5 are decimal near-ties on either side of the half.
        double v = i % 2 ? (2.0 * next() + 1) / static_cast<double>(1u << (1 + next() % 12))
                         : CPriceFormat::ParseDecimal(std::to_wstring(next() % 100000) + L"." + std::to_wstring(next() % 1000) + L"5");
        int decimals = static_cast<int>(next() % 5);
        char buf[64];
        int n = CPriceFormat::Fixed(buf, sizeof buf, v, decimals);
        ASSERT_EQ(std::string(buf, static_cast<std::size_t>(n)), reference(v, decimals)) << v << " " << decimals;
    }
}

TEST(QueueText, columns_by_kind_and_unit)
{
    static const std::wstring huge(300, L'9');
    const wchar_t* kHuge = huge.c_str();
    struct { const wchar_t* v; int kind; bool m3; const wchar_t* want; } cases[] = {
        {L"2500", 1, false, L"2500(   )      (   ) "},
        {L"12000", 1, false, L" 12K(   )      (   ) "},
        {L"0.5", 1, false, L"0.50(   )      (   ) "},
        {L"999600", 1, false, L"1.0M(   )      (   ) "},   // not "1000K"
        {L"9960000", 1, false, L" 10M(   )      (   ) "},  // not "10.0M"
        {L"0.5", 1, true, L" 500(   )      (   ) "},
        {L"12", 1, true, L" 12K(   )      (   ) "},
        {L"0", 1, false, L"    (   )      (   ) "},
        {L"12", 2, false, L"    ( 12)      (   ) "},
        {L"1234", 2, false, L"    (1234)     (   ) "},
        {L"0", 2, false, L"    (   )      (   ) "},
        {L"12000", 3, false, L"    (   )   12K(   ) "},
        {L"1234", 4, false, L"    (   )      (1234)"},
        // Oversize values never run past the 21 characters.
        {L"99999", 4, false, L"    (   )      (****)"},
        {kHuge, 3, false, L"    (   )  ****(   ) "},
        {L"2000000000000", 1, false, L"****(   )      (   ) "},
    };
    for (auto& c : cases) {
        CFieldText t;
        CDerivedFields::FormatQueueText(L"", c.v, c.kind, c.m3, t);
        EXPECT_EQ(std::wstring(t.View()), c.want) << c.v << " kind " << c.kind;
        EXPECT_EQ(t.Length(), 21);
    }
    EXPECT_EQ(std::wstring(CDerivedFields::Token(L"  a/b c", 0)), L"a");
    EXPECT_EQ(std::wstring(CDerivedFields::Token(L"  a/b c", 2)), L"c");
    EXPECT_EQ(std::wstring(CDerivedFields::Token(L"  a/b c", 3)), L"");
}

TEST_F(Derived, bid_ask_text_keeps_three_or_five_characters_of_the_ask)
{
    Show("0005", "12", {131});
    Put("0005", '1', L"10.20");
    Put("0005", '2', L"10.30");
    EXPECT_EQ(page.Last(131), L"10.20/.30");
    Put("0005", '1', L"10.25");
    Put("0005", '2', L"11.25");
    EXPECT_EQ(page.Last(131), L"10.25/11.25");
}

TEST_F(Derived, mid_price_takes_the_bids_decimals_and_groups_thousands)
{
    Show("0005", "12", {132});
    Put("0005", '1', L"10.200");
    Put("0005", '2', L"10.300");
    EXPECT_EQ(page.Last(132), L"10.250");
    Put("0005", '1', L"1234.5");
    Put("0005", '2', L"1235.5");
    EXPECT_EQ(page.Last(132), L"1,235.0");
}

TEST_F(Derived, changes_from_previous_close_and_last)
{
    Show("0005", "30", {139, 140});
    Put("0005", '0', L"100", 0);
    Put("0005", '3', L"103.5");
    EXPECT_EQ(page.Last(139), L"+3.50");
    EXPECT_EQ(page.Last(140), L"+4");
}

// A new reference ('0', the settle, 'P') recomputes the changes only when
// there is a last price to compare with (the last trade, else the bid); an
// empty reference then empties them.
TEST_F(Derived, a_new_reference_follows_the_last_price_not_the_reference)
{
    struct Put1 { int code; const wchar_t* value; };
    struct Case {
        const char* name;
        const char* codes;
        std::vector<Put1> before;
        Put1 change;
        bool delivered;
        const wchar_t* pct;
        const wchar_t* net;
    };
    const Case cases[] = {
        {"close, no last price", "301", {}, {'0', L"100"}, false, L"", L""},
        {"close with the last trade", "301", {{'3', L"103.5"}}, {'0', L"100"}, true, L"+3.50", L"+4"},
        {"close with only a bid", "01", {{'1', L"101"}}, {'0', L"100"}, true, L"+1.00", L"+1"},
        {"empty close with a last trade", "301", {{'3', L"103.5"}}, {'0', L""}, true, L"", L""},
        {"close while the settle has text", "30\"", {{'3', L"103.5"}, {'"', L"102"}}, {'0', L"100"}, false, L"", L""},
        {"settle, no last price", "3\"", {}, {'"', L"100"}, false, L"", L""},
        {"settle with the last trade", "3\"", {{'3', L"99"}}, {'"', L"100"}, true, L"-1.00", L"-1"},
        {"empty settle with the last trade", "3\"", {{'3', L"99"}}, {'"', L""}, true, L"", L""},
        {"close pair, no last price", "3P", {}, {'P', L"100 101"}, false, L"", L""},
        {"close pair with the last trade", "3P", {{'3', L"110"}}, {'P', L"100 101"}, true, L"+10.00", L"+10"},
        {"empty close pair with the last trade", "3P", {{'3', L"110"}}, {'P', L""}, true, L"", L""},
    };
    int k = 0;
    for (const Case& c : cases) {
        char symbol[16];
        std::snprintf(symbol, sizeof symbol, "R%04d", k++);
        Show(symbol, c.codes, {139, 140, 160});  // 160 makes the settle an item
        for (const Put1& p : c.before) Put(symbol, p.code, p.value, 0);
        page.got.clear();
        Put(symbol, c.change.code, c.change.value, 2);
        EXPECT_EQ(!page.Of(139).empty(), c.delivered) << c.name;
        EXPECT_EQ(!page.Of(140).empty(), c.delivered) << c.name;
        if (c.delivered && !page.Of(139).empty() && !page.Of(140).empty()) {
            EXPECT_EQ(page.Last(139), c.pct) << c.name;
            EXPECT_EQ(page.Last(140), c.net) << c.name;
        }
    }
}

TEST_F(Derived, close_and_open_pair_and_settle)
{
    Show("HSIH5", "3P\"", {139, 153, 154, 160});
    Put("HSIH5", '3', L"21000");
    Put("HSIH5", 'P', L"20000 20100");
    EXPECT_EQ(page.Last(153), L"20000");
    EXPECT_EQ(page.Last(154), L"20100");
    EXPECT_EQ(page.Last(139), L"+5.00");
    Put("HSIH5", '"', L"20500");
    EXPECT_EQ(page.Last(160), L"20500");
    EXPECT_EQ(page.Last(139), L"+2.44");
}

TEST_F(Derived, load_sets_last_and_limits_but_not_times_or_history)
{
    Show("0005", "3", {133, 134, 162, 163, 161, 128});
    Put("0005", '3', L"50", 0);
    EXPECT_EQ(page.Last(133), L"50");
    EXPECT_EQ(page.Last(162), L"50");
    EXPECT_EQ(page.Last(163), L"50");
    EXPECT_TRUE(page.Of(134).empty());
    EXPECT_TRUE(page.Of(161).empty());
    Put("0005", '3', L"51", 2);
    EXPECT_EQ(page.Last(134), L"50");
    EXPECT_EQ(page.Last(133), L"51");
    EXPECT_EQ(page.Last(161), L"10:30");
    EXPECT_EQ(page.Last(128), L"02:30");
    EXPECT_EQ(page.Of(134)[0].flag, 2);
}

TEST_F(Derived, history_moves_nine_deep)
{
    Show("0005", "3", {134, 135, 136, 137, 170, 171, 172, 173, 174});
    for (int i = 1; i <= 11; ++i) Put("0005", '3', W(std::to_string(i).c_str()).c_str());
    const int order[9] = {134, 135, 136, 137, 170, 171, 172, 173, 174};
    for (int k = 0; k < 9; ++k) EXPECT_EQ(page.Last(order[k]), W(std::to_string(10 - k).c_str())) << order[k];
}

TEST_F(Derived, deliveries_come_base_first_then_derived_in_rule_order)
{
    Show("0005", "30", {'3', 161, 133, 139, 140});
    Put("0005", '0', L"100", 0);
    page.got.clear();
    Put("0005", '3', L"101");
    std::vector<int> order;
    for (auto& d : page.got) order.push_back(d.field);
    EXPECT_EQ(order, (std::vector<int>{'3', 161, 133, 139, 140}));
}

TEST_F(Derived, bid_and_ask_in_one_text)
{
    Show("EURUSD", "9", {129, 130, 131, 132, 134});
    Put("EURUSD", '9', L"1.1010 1.1020");
    EXPECT_EQ(page.Last(129), L"1.1010");
    EXPECT_EQ(page.Last(130), L"1.1020");
    EXPECT_EQ(page.Last(131), L"1.1010/1.1020");
    EXPECT_EQ(page.Last(132), L"1.1015");
    Put("EURUSD", '9', L"1.1030/1.1040");
    EXPECT_EQ(page.Last(134), L"1.1010");
}

TEST_F(Derived, high_low_volume_and_pairs)
{
    Show("0005", "45N|r;", {146, 147, 148, 149, 150, 177, 178, 179, 190});
    Put("0005", '4', L"12");
    Put("0005", '5', L"10");
    EXPECT_EQ(page.Last(146), L"12/10");
    Put("0005", 'N', L"1000 25000");
    EXPECT_EQ(page.Last(147), L"1000");
    EXPECT_EQ(page.Last(148), L"25000");
    Put("0005", '|', L"400/500");
    EXPECT_EQ(page.Last(149), L"400");
    EXPECT_EQ(page.Last(150), L"500");
    Put("0005", 'r', L"1.2/0.5");
    EXPECT_EQ(page.Last(179), L"1.2/0.5");
    EXPECT_EQ(page.Last(177), L"1.2");
    EXPECT_EQ(page.Last(178), L"0.5");
    Put("0005", ';', L"ABCDEF12345XYZ");
    EXPECT_EQ(page.Last(190), L"12345");
}

TEST_F(Derived, queue_columns_and_summaries)
{
    Show("0005", "()AC<>[]", {151, 152, 156, 157, 158, 159, 164, 165, 166, 167, 168});
    Put("0005", '(', L"2500 12000 0.5");
    EXPECT_EQ(page.Last(151), L"2500K");
    EXPECT_EQ(page.Last(164), L"2500(   )      (   ) ");
    EXPECT_EQ(page.Last(165), L" 12K(   )      (   ) ");
    EXPECT_EQ(page.Last(166), L"0.50(   )      (   ) ");
    EXPECT_EQ(page.Last(158), L"2500/12000/0.5//");
    Put("0005", 'A', L"12");
    EXPECT_EQ(page.Last(164), L"2500( 12)      (   ) ");
    EXPECT_EQ(page.Last(156), L"12////");
    Put("0005", '<', L"3 4 5");
    EXPECT_EQ(page.Last(156), L"12//3/4/5");
    EXPECT_EQ(page.Last(168), L"    (  5)      (   ) ");
    Put("0005", '[', L"7 8");
    EXPECT_EQ(page.Last(158), L"2500/12000/0.5/7/8");
    Put("0005", ')', L"0.25");
    EXPECT_EQ(page.Last(152), L"250");
    Put("0005", 'C', L"1234");
    EXPECT_EQ(page.Last(164), L"2500( 12)  0.25(1234)");
}

TEST_F(Derived, market_3_counts_volumes_in_thousands)
{
    Show("0700", "(", {164}, 3);
    Put("0700", '(', L"0.5 12 1");
    EXPECT_EQ(page.Last(164), L" 500(   )      (   ) ");
}

TEST_F(Derived, derived_fields_requested_later_take_values_from_existing_items)
{
    Show("0005", "30", {'3', '0'});
    Put("0005", '0', L"100", 0);
    Put("0005", '3', L"110", 2);
    rt.RequestField("0005", 139);
    rt.Watch("0005", 139, new CFieldWatcher(&page, 0, 139));
    EXPECT_EQ(page.Last(139), L"+10.00");
    EXPECT_EQ(page.Of(139).back().flag, 0);
}

// A derived field asked for while its base items already hold values takes
// its value at once (flag 0), the same text it would hold had it been
// watched from the start; fields that only move on refresh and update (the
// times, the trade history) are left out.
TEST_F(Derived, a_field_asked_for_late_gets_the_value_of_the_held_base_items_at_once)
{
    const std::pair<int, const char*> values[] = {
        {'1', "10.20"}, {'2', "10.30"}, {'3', "10.25"}, {'9', "10.20 10.30"}, {'L', "5 10.25"}, {'M', "10.25"},
        {'$', "9.9"}, {'0', "10.00"}, {'"', "10.10"}, {'P', "10.00 10.05"}, {'Y', "+1.0"}, {'Z', "+0.1"},
        {'4', "10.5"}, {'5', "9.8"}, {'O', "10.05"}, {'6', "1000"}, {'E', "25000"}, {'N', "1000 25000"},
        {'V', "1000 300"}, {'X', "10.1 300"}, {'I', "300"}, {'7', "500"}, {';', "ABCDEF12345XYZ"}, {'S', "5.5"},
        {'|', "400/500"}, {'!', "2500"}, {'@', "3000"}, {'r', "1.2/0.5"}, {'s', "3/4"}, {'a', "10.15"},
        {'(', "2500 12000 0.5"}, {')', "0.25 1 2"}, {'[', "7 8"}, {']', "9 10"}, {'A', "12"}, {'C', "14"},
        {'<', "3 4 5"}, {'>', "6 7 8"}, {'{', "1 2"}, {'}', "3 4"},
    };
    auto valueOf = [&](char c) {
        for (auto& v : values)
            if (v.first == c) return v.second;
        return "";
    };
    // Code sets as symbols offer them; every derived field each can fill.
    const char* sets[] = {"12306\"45V!@L7OE", "30456NO", "1230PMYZ", "1", "9", "L0", "0P\"3", "NV", "XI",
                          "()[]AC<>", "(){}<>", "7;", "|!@rsS$a"};
    int k = 0, checked = 0;
    for (const char* codes : sets)
        for (int n = 128; n <= 255; ++n) {
            if (n == Field::kTimeGmt || n == Field::kTimeLocal || n == 141 || n == 142 || n == 143 || n == 189 ||
                n == 175 || std::find(std::begin(kTradeHistory), std::end(kTradeHistory), n) != std::end(kTradeHistory))
                continue;
            char early[16], late[16];
            std::snprintf(early, sizeof early, "E%04d", k);
            std::snprintf(late, sizeof late, "L%04d", k++);
            securities.OnSecurityRecord(MakeSecurity(early, codes), 0);
            securities.OnSecurityRecord(MakeSecurity(late, codes), 0);
            RecordingListener first, second, other;
            rt.RequestField(early, n);
            rt.Watch(early, n, new CFieldWatcher(&first, 0, n));
            for (const char* c = codes; *c; ++c) rt.RequestField(late, *c);
            rt.RequestField(late, 133);  // a field someone else watches
            rt.Watch(late, 133, new CFieldWatcher(&other, 0, 133));
            // Through the store by request id, as the session hands them over.
            for (const char* c = codes; *c; ++c) {
                const std::string v = valueOf(*c);
                if (rt.Find(early, *c) >= 0) rt.SetValueBySlot8(rt.Find(early, *c), v, 0);
                rt.SetValueBySlot8(rt.Find(late, *c), v, 0);
            }
            const std::wstring want = first.Last(n);
            if (want.empty()) continue;  // nothing to compute from this set
            ++checked;
            const std::wstring before = other.Last(133);
            other.got.clear();
            rt.RequestField(late, n);
            rt.Watch(late, n, new CFieldWatcher(&second, 0, n));
            ASSERT_FALSE(second.Of(n).empty()) << codes << " field " << n;
            EXPECT_EQ(second.Of(n).back().value, want) << codes << " field " << n;
            EXPECT_EQ(second.Of(n).back().flag, 0) << codes << " field " << n;
            // Every derived item the held base items feed is written again,
            // as a load, with the value it held.
            for (const Delivery& d : other.got) EXPECT_EQ(d.flag, 0) << codes << " field " << n;
            if (!other.got.empty()) { EXPECT_EQ(other.Last(133), before) << codes << " field " << n; }
        }
    EXPECT_GE(checked, 20);
}

// Asking for a field runs the derived update of every held base item it
// reads, as a load with no previous value, also for a base item still
// waiting for its first value and for derived items that are not new. The
// watchers of an item the load changed are told its text once, as the load
// leaves it.
TEST_F(Derived, asking_again_runs_the_update_of_each_held_base_item_as_a_load)
{
    Show("0005", "12", {129});
    Put("0005", '1', L"10.20", 0);
    rt.RequestField("0005", 131);  // creates '2', still empty
    rt.Watch("0005", 131, new CFieldWatcher(&page, 0, 131));
    page.got.clear();
    rt.RequestField("0005", 132);  // '1' holds 10.20, '2' is empty
    rt.Watch("0005", 132, new CFieldWatcher(&page, 0, 132));
    // '1' gives 131 the bid alone (no ask text), then the empty '2' gives it
    // the bid and the ask's empty end: its watcher gets the end of that.
    ASSERT_EQ(page.Of(131).size(), 1u);
    EXPECT_EQ(page.Of(131)[0].value, L"10.20/");
    EXPECT_EQ(rt.GetValueText("0005", 131), CString(L"10.20/"));
    for (const Delivery& d : page.got) EXPECT_EQ(d.flag, 0);
    EXPECT_EQ(page.Last(132), L"10.20");
    Put("0005", '2', L"10.30", 0);
    EXPECT_EQ(page.Last(131), L"10.20/.30");
    EXPECT_EQ(page.Last(132), L"10.25");
}

// Every new watcher of a held item is given the value the load made, and the
// watchers that hold it already are not told it again: a page of n cells of
// one field costs n deliveries, not n squared.
TEST_F(Derived, a_load_that_leaves_a_text_as_it_was_tells_no_watcher_that_holds_it)
{
    Show("0005", "3", {});
    rt.RequestField("0005", 133);
    Put("0005", '3', L"72.60", 2);
    const int cells = 2000;
    for (int i = 0; i < cells; ++i) {
        rt.RequestField("0005", 133);
        rt.Watch("0005", 133, new CFieldWatcher(&page, static_cast<unsigned>(i), 0));
    }
    ASSERT_EQ(page.got.size(), static_cast<std::size_t>(cells));
    for (int i = 0; i < cells; ++i) {
        EXPECT_EQ(page.got[static_cast<std::size_t>(i)].row, i);
        EXPECT_EQ(page.got[static_cast<std::size_t>(i)].value, L"72.60");
        EXPECT_EQ(page.got[static_cast<std::size_t>(i)].flag, 0);
    }
    // A value from the server still reaches every one of them.
    page.got.clear();
    Put("0005", '3', L"72.65", 2);
    EXPECT_EQ(page.Of(133).size(), static_cast<std::size_t>(cells));
}
