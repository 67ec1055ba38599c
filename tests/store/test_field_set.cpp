// Field sets: which derived fields a symbol offers, which base fields feed
// each derived field, and the field names both ways.
#include "StoreTestSupport.h"

#include "store/FieldSet.h"
#include "store/SecurityStore.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace {

// Each character of `codes` becomes one base field, numbered by its character code, so "123"
// offers the fields '1', '2' and '3'; the result is whatever FillDerivedFields lists for the
// symbol.
std::vector<int> Derived(const char* symbol, const char* codes)
{
    std::vector<int> base, out;
    for (const char* p = codes; *p; ++p) base.push_back(*p);
    FillDerivedFields(symbol, base, out);
    return out;
}

bool Has(const std::vector<int>& v, int n) { return std::find(v.begin(), v.end(), n) != v.end(); }

// Builds a mask of the offered codes, asks which base codes feed derived field `n`, and returns
// them as a string of characters, so a case can expect "P12" instead of a vector of numbers;
// `quote` chooses the quote variant of the rules.
std::string Sources(int n, const char* offered, bool quote = false)
{
    CCodeMask m;
    for (const char* p = offered; *p; ++p) m.Set(*p);
    std::vector<int> out;
    GetSourceFieldsFor(n, m, out, quote);
    return std::string(out.begin(), out.end());
}

} // namespace

TEST(FieldSet, every_symbol_offers_time_market_name_and_type_first)
{
    std::vector<int> d = Derived("0005", "");
    // The whole list is compared, so a symbol with no codes offers these five fields and nothing
    // more, in this order.
    EXPECT_EQ(d, (std::vector<int>{128, 161, 141, 142, 189}));
}

TEST(FieldSet, bid_ask_text_offers_everything_but_last_trade)
{
    std::vector<int> d = Derived("EURUSD", "9");
    for (int n : {129, 130, 131, 132, 134, 135, 136, 137, 170, 171, 172, 173, 174}) EXPECT_TRUE(Has(d, n)) << n;
    EXPECT_FALSE(Has(d, 133));
    EXPECT_EQ(Sources(133, "9"), "");
}

TEST(FieldSet, futures_month_symbols_get_the_contract_month)
{
    // Only a month letter followed by one digit counts, trailing blanks allowed; two digits, two
    // letters, a symbol too short to hold a root, and 'A', which is no month letter, all fail, and
    // 175 appears exactly when the check passes.
    struct { const char* symbol; bool month; } cases[] = {
        {"HSIH5", true}, {"HSIZ3   ", true}, {"HSI25", false}, {"HSIHK", false}, {"5", false}, {"HSIA5", false},
    };
    for (auto& c : cases) {
        EXPECT_EQ(IsFuturesMonthSymbol(c.symbol), c.month) << c.symbol;
        EXPECT_EQ(Has(Derived(c.symbol, ""), 175), c.month) << c.symbol;
    }
}

TEST(FieldSet, each_derived_number_is_added_once_in_code_order)
{
    std::vector<int> d = Derived("0005", "123");
    // '1', '2' and '3' can each lead to 131, yet it is listed only once.
    EXPECT_EQ(std::count(d.begin(), d.end(), 131), 1);
    // '1' adds 129 before '2' adds 130.
    EXPECT_LT(std::find(d.begin(), d.end(), 129) - d.begin(), std::find(d.begin(), d.end(), 130) - d.begin());
}

TEST(FieldSet, source_chains_take_the_first_offered_code)
{
    // For 133, "H1" gives "H" although '1' is offered too, and for 131 "912" gives "9" while "12"
    // gives the pair; 142 and 175 have no base source at all.
    struct { int n; const char* offered; const char* want; } cases[] = {
        {133, "L", "L"},        {133, "H1", "H"},     {134, "LH", "H"},     {129, "19", "1"},
        {129, "9", "9"},        {131, "12", "12"},    {131, "912", "9"},    {132, "M9", "M"},
        {139, "P12", "P12"},    {139, "Y0", "Y"},     {139, "03", "03"},    {140, "P1", "P12"},
        {146, "4", "4"},        {146, "5", "5"},      {146, "45", "45"},    {156, "AB<", "AB<"},
        {156, "{A<", "{<"},     {164, "(A", "(A"},    {164, "()AC", "()AC"}, {190, ";", ";"},
        {155, "XI", "X"},       {209, "=", "="},      {142, "123", ""},     {175, "1", ""},
    };
    for (auto& c : cases) EXPECT_EQ(Sources(c.n, c.offered), c.want) << c.n << " " << c.offered;
}

TEST(FieldSet, bid_with_ask_requires_the_bid_and_adds_the_ask_untested)
{
    // Where '9' (131, 132) or '3' (139, 140) is missing, '1' is required and
    // '2' follows it whether offered or not; without '1' nothing follows.
    struct { int n; const char* offered; const char* want; } cases[] = {
        {131, "1", "12"}, {132, "1", "12"}, {139, "P1", "P12"}, {140, "01", "012"},
        {131, "2", ""},   {139, "P2", "P"}, {139, "P3", "P3"},  {132, "9", "9"},
    };
    for (auto& c : cases) EXPECT_EQ(Sources(c.n, c.offered), c.want) << c.n << " " << c.offered;
    // The quote variant keeps this rule.
    EXPECT_EQ(Sources(131, "1", true), "12");
}

TEST(FieldSet, quote_variant_differs_in_four_rules)
{
    // Differences from the plain rules: 133 takes no '1', 151 takes no '(' yet does take '!', and
    // 152 and 209 lose their only source.
    EXPECT_EQ(Sources(133, "1", true), "");
    EXPECT_EQ(Sources(133, "H1", true), "H");
    EXPECT_EQ(Sources(151, "(", true), "");
    EXPECT_EQ(Sources(152, ")", true), "");
    EXPECT_EQ(Sources(209, "=", true), "");
    EXPECT_EQ(Sources(151, "!(", true), "!");
}

TEST(FieldSet, set_from_the_security_store_copies_offered_codes)
{
    TestContext ctx;
    CSecurityStore store(&ctx);
    // The security offers the codes "123P".
    store.OnSecurityRecord(MakeSecurity("0005", "123P"), 300);
    CFieldSet fs("0005", &store);
    // The base fields are the offered codes in their given order, and the extra fields are derived
    // from them: 139 comes from 'P'.
    EXPECT_EQ(fs.GetBaseFields(), (std::vector<int>{'1', '2', '3', 'P'}));
    EXPECT_TRUE(Has(fs.GetExtraFields(), 139));
    // A symbol the store has never seen gives two empty lists.
    CFieldSet unknown("9999", &store);
    EXPECT_TRUE(unknown.GetBaseFields().empty());
    EXPECT_TRUE(unknown.GetExtraFields().empty());
}

TEST(FieldSet, fill_all_lists_what_hangs_on_one_code)
{
    // The list starts with 1 to show that the call appends rather than clears; 175 comes from the
    // month symbol, and 143, 144 and 146 are the fields that hang on '4'.
    std::vector<int> out = {1};
    FillDerivedFieldsAll("HSIH5", out, '4');
    EXPECT_EQ(out, (std::vector<int>{1, 128, 161, 141, 142, 143, 189, 175, 144, 146}));
}

TEST(FieldNames, names_and_labels_in_each_language)
{
    CString s;
    GetFieldName(s, 209, 1);
    EXPECT_EQ(s.str(), L"Link Stock");
    GetFieldLabel(s, 169, 1);
    EXPECT_EQ(s.str(), L"Strick Price");
    // The Chinese label of 199 differs from its name.
    GetFieldLabel(s, 199, 0);
    EXPECT_EQ(s.str(), L"買入量一");
    GetFieldName(s, 199, 0);
    EXPECT_EQ(s.str(), L"買入量二");
    for (int lang : {0, 1, 2}) {
        // 230 has no name in any of the three languages.
        GetFieldName(s, 230, lang);
        EXPECT_TRUE(s.IsEmpty());
    }
}

TEST(FieldNames, label_lookup_round_trips_every_named_field)
{
    CString s;
    for (int lang : {0, 1, 2})
        for (int n = 128; n <= 209; ++n) {
            GetFieldLabel(s, n, lang);
            int found = FindFieldByLabel(s, lang);
            // A few Chinese labels repeat; the first equal row is returned.
            CString again;
            GetFieldLabel(again, found, lang);
            EXPECT_EQ(again.str(), s.str()) << n << " lang " << lang;
            // Only English labels are unique, so only there must the lookup give back the number
            // itself; in languages 0 and 2 only the label is required to match.
            if (lang == 1) { EXPECT_EQ(found, n); }
        }
    EXPECT_EQ(FindFieldByLabel(L"Bid Price", 1), 129);
    // The label lookup is case-sensitive and returns 0 for no match.
    EXPECT_EQ(FindFieldByLabel(L"bid price", 1), 0);
    EXPECT_EQ(FindFieldByLabel(L"No such label", 1), 0);
}

namespace {
// Gives text only for field 300, choosing one of four strings by `which`; the test below reads
// entry 2 as the name in language 1, entry 1 as the label in language 0 and entry 3 as the label
// in language 1.
class MonitorContext : public TestContext {
public:
    bool GetMonitorItemText(int field, int which, CString& out) override
    {
        if (field != 300) return false;
        static const wchar_t* t[4] = {L"成交", L"成交量", L"Vol", L"Volume"};
        out = t[which];
        return true;
    }
    // Only index 0 yields a number, 300; every other index gives -1.
    int GetMonitorItemNumber(int k) override { return k == 0 ? 300 : -1; }
};
} // namespace

TEST(FieldNames, numbers_outside_the_table_come_from_the_monitor_items)
{
    MonitorContext ctx;
    CString s;
    GetFieldName(s, 300, 1, &ctx);
    EXPECT_EQ(s.str(), L"Vol");
    GetFieldLabel(s, 300, 0, &ctx);
    EXPECT_EQ(s.str(), L"成交量");
    // 301 is neither in the table nor known to the context, so its label is empty.
    GetFieldLabel(s, 301, 1, &ctx);
    EXPECT_TRUE(s.IsEmpty());
    EXPECT_EQ(FindFieldByLabel(L"Volume", 1, &ctx), 300);
}
