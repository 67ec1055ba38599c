// Security records, registrations, initial values, updates and releases.
#include "LoggedOnFixture.h"

#include "server/MarketData.h"
#include "server/TextCodes.h"
#include "studies/FixedPanels.h"
#include "studies/ParabolicSar.h"

#include <gtest/gtest.h>

#include <map>

using namespace std::string_literals;

namespace {
// Appends ten blanks and keeps the first ten bytes, so a short code becomes a ten-wide field and a
// longer one is cut; "00700" gains five blanks and "HSINF1" gains four.
std::string Pad10(const std::string& s) { return (s + std::string(10, ' ')).substr(0, 10); }
}

// Reads the DQRF reply as fixed columns: code at 4, series at 14, record base at 24, English name
// at 34, Chinese name at 54, and from 74 a run of field codes that ends at the first blank.
TEST(ServerMarket, security_record_of_a_stock_by_its_fixed_columns)
{
    LoggedOnClient l;
    // The second argument is the request tag, which the reply must carry back.
    l.client.Send("RQRF" + Pad10("00700"), 300);
    RawFrame f;
    ASSERT_TRUE(l.Wait("DQRF", &f));
    EXPECT_EQ(f.tag, 300u);
    const std::string& t = f.text;
    EXPECT_EQ(t.substr(4, 10), Pad10("00700"));             // code
    EXPECT_EQ(t.substr(14, 10), Pad10("00700"));            // series code
    EXPECT_EQ(t.substr(24, 10), "    300200");              // record base of its record items
    EXPECT_EQ(t.substr(34, 20), "DRAGON NET          ");    // English name
    EXPECT_EQ(t.substr(54, 4), "\xAD\xB8\xC0\x73"s);         // 飛龍 in Big5
    // The run of field codes has no fixed length, so every later column is taken relative to the
    // blank found from 74 onwards.
    std::size_t blank = t.find(' ', 74);
    std::string codes = t.substr(74, blank - 74);
    // Only membership is checked, so the order of the offered codes may change without failing.
    EXPECT_NE(codes.find('1'), std::string::npos);
    EXPECT_NE(codes.find('('), std::string::npos);
    EXPECT_NE(codes.find('7'), std::string::npos);
    // blank, market "%03d", market text 10, type, flag, page '*' description '*' two numbers
    std::string rest = t.substr(blank + 1);
    EXPECT_EQ(rest.substr(0, 3), "001");
    EXPECT_EQ(rest.substr(3, 10), Pad10("HKSE"));
    // rest[13] is the type letter right after the ten-wide market text; rest[14] is the flag,
    // which is not checked, so the page starts at 15.
    EXPECT_EQ(rest[13], 'S');
    EXPECT_EQ(rest.substr(15, 10), "HKEXS.FPG*");
    // Only the closing '*' and the six digits after it are pinned, which leaves the description
    // between the stars free.
    EXPECT_EQ(rest.substr(rest.size() - 7), "*000000");
}

TEST(ServerMarket, option_record_lists_codes_with_their_positions)
{
    LoggedOnClient l;
    l.client.Send("RQRF" + Pad10("HSIOZ6"), 301);
    RawFrame f;
    ASSERT_TRUE(l.Wait("DQRF", &f));
    std::size_t blank = f.text.find(' ', 74);
    std::string codes = f.text.substr(74, blank - 74);
    // "12" groups: code and two-digit start in the quote record.
    ASSERT_EQ(codes.size(), 2u + 12u * 3u);
    EXPECT_EQ(codes.substr(0, 5), "12S00");
    // The second group puts 'Z' at position 08 of the quote record.
    EXPECT_EQ(codes.substr(5, 3), "Z08");
    // blank + 14 is the same type letter as rest[13] in the stock test, because rest starts at
    // blank + 1.
    EXPECT_EQ(f.text[blank + 14], 'O');
    EXPECT_EQ(f.text.substr(24, 10), "    100000");
}

// Refusals come as HKK frames whose byte 3 gives the reason: 'N' for a code the server does not
// know and 'S' for one in the barred list.
TEST(ServerMarket, unknown_and_barred_symbols_are_refused_with_the_request_tag)
{
    CServerOptions o = TestOptions();
    o.barred.push_back("00005");
    LoggedOnClient l(o);
    l.client.Send("RQRF" + Pad10("NOSUCH"), 450);
    l.client.Send("RQRF" + Pad10("00005"), 451);
    // Both requests go out before any wait, so the two refusals are told apart by their order and
    // their tags, and neither may also produce a DQRF.
    ASSERT_TRUE(l.WaitCount("HKK", 2));
    auto k = l.client.Find("HKK");
    EXPECT_EQ(k[0].text[3], 'N');
    EXPECT_EQ(k[0].tag, 450u);
    EXPECT_EQ(k[0].text.size(), 44u);
    EXPECT_EQ(k[1].text[3], 'S');
    EXPECT_EQ(k[1].tag, 451u);
    EXPECT_TRUE(l.client.Find("DQRF").empty());
}

TEST(ServerMarket, registration_gets_an_initial_value_for_every_id_then_updates_as_prices_move)
{
    LoggedOnClient l;
    // ids 10..13 for '3', '1', '2' and 'Z', which 00700 does not offer.
    l.client.Send("RARi   10" + Pad10("00700") + "312Z.");
    RawFrame f;
    ASSERT_TRUE(l.Wait("DUPLi", &f));
    // ValueItems splits the frame into (id, value) pairs in the order the ids were sent.
    auto items = ValueItems(f.text);
    ASSERT_EQ(items.size(), 4u);
    EXPECT_EQ(items[0].first, 10u);
    EXPECT_EQ(items[3].first, 13u);
    EXPECT_EQ(items[3].second, "");  // blank where the symbol has none
    double last = std::stod(items[0].second), bid = std::stod(items[1].second), ask = std::stod(items[2].second);
    EXPECT_GT(last, 0);
    EXPECT_LT(bid, ask);
    EXPECT_EQ(f.text.substr(f.text.size() - 2), "~.");
    // Prices move: updates name only the ids whose values changed.
    bool moved = false;
    // Up to 20 steps, draining after each, because a single step may leave all three prices where
    // they were.
    for (int i = 0; i < 20 && !moved; ++i) {
        l.server->StepMarket();
        l.Drain(5);
        moved = !l.client.Find("DUPUi").empty();
    }
    ASSERT_TRUE(moved);
    // Every update may name only ids 10 to 12 and never with a blank value; id 13 has no value for
    // this symbol, so it must never appear.
    for (const RawFrame& u : l.client.Find("DUPUi")) {
        for (auto& [id, v] : ValueItems(u.text)) {
            EXPECT_GE(id, 10u);
            EXPECT_LE(id, 12u);
            EXPECT_FALSE(v.empty());
        }
    }
}

// Two symbols are registered under ids 1 and 2; after id 1 is released it must never appear in an
// update while id 2 still does.
TEST(ServerMarket, release_stops_the_updates_of_those_ids)
{
    LoggedOnClient l;
    l.client.Send("RARi    1" + Pad10("00700") + "3.");
    l.client.Send("RARi    2" + Pad10("00005") + "3.");
    ASSERT_TRUE(l.WaitCount("DUPLi", 2));
    l.client.Send("RDRi    11");  // "RDR" 'i', id "%5hu" = 1, count 1
    l.Drain();
    // Frames are cleared after the release is drained, so only updates sent after it are counted.
    l.client.Frames().clear();
    // Thirty steps run with no drain between them, then one longer drain collects the updates.
    for (int i = 0; i < 30; ++i) l.server->StepMarket();
    l.Drain(50);
    std::map<unsigned, int> seen;
    for (const RawFrame& u : l.client.Find("DUPUi")) for (auto& [id, v] : ValueItems(u.text)) ++seen[id];
    EXPECT_EQ(seen.count(1), 0u);
    EXPECT_GT(seen[2], 0);
}

// Two CMarketData objects built from seed 42 and the same start time must agree after the same 50
// steps; seed 43 must give a different sum for the two symbols.
TEST(ServerMarket, same_seed_gives_the_same_walk)
{
    CMarketData a(42, 1796868000), b(42, 1796868000), c(43, 1796868000);
    for (int i = 0; i < 50; ++i) { a.Step(); b.Step(); c.Step(); }
    EXPECT_EQ(a.Value("00700", '3'), b.Value("00700", '3'));
    EXPECT_EQ(a.Value("HSI", '3'), b.Value("HSI", '3'));
    EXPECT_NE(a.Value("HSI", '3') + a.Value("00700", '3'), c.Value("HSI", '3') + c.Value("00700", '3'));
    // A year of weekday bars, the same for the same seed, ending where the day opened.
    const auto& bars = a.DailyBars("00700");
    ASSERT_GE(bars.size(), 250u);
    ASSERT_EQ(bars.size(), b.DailyBars("00700").size());
    EXPECT_EQ(bars.front().close, b.DailyBars("00700").front().close);
    // The last daily bar must close within 1e-6 of field '0' of the same symbol.
    EXPECT_NEAR(bars.back().close, std::stod(a.Value("00700", '0')), 1e-6);
    // An unknown code yields an empty bar list rather than an error.
    EXPECT_TRUE(a.DailyBars("NOSUCH").empty());
}

// Here items are addressed by record rather than by symbol, and the two items from record 100012
// land on ids 100 and 101.
TEST(ServerMarket, option_record_items_carry_the_series_records_at_the_announced_positions)
{
    LoggedOnClient l;
    // Record key "#%09d" of the first record id, then " %06lu" consecutive items.
    l.client.Send("RARi  100#000100012 000002.");
    RawFrame f;
    ASSERT_TRUE(l.Wait("DUPLi", &f));
    auto items = ValueItems(f.text);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].first, 100u);
    EXPECT_EQ(items[1].first, 101u);
    const std::string& call = items[0].second;
    // Each option record item is 96 characters wide.
    ASSERT_EQ(call.size(), 96u);
    // 'S' at 0..7 is the strike with C or P; the series code holds the strike.
    EXPECT_EQ(call.substr(0, 8), "  22000C");
    // The next record, 100013, holds the put of the same strike.
    EXPECT_EQ(items[1].second.substr(0, 8), "  22000P");
    // Bytes 88 to 95 must hold at least one non-blank character.
    EXPECT_EQ(call.substr(88, 8).find_first_not_of(' ') != std::string::npos, true);  // 'I' open interest
}

TEST(ServerMarket, file_fields_and_rank_rows)
{
    LoggedOnClient l;
    // "RAR" 'x': three-digit numbers from id 1536.
    l.client.Send("RARx 1536" + Pad10("13456") + "256264265.");
    // Three rank rows from record 200000 land on ids 1600 to 1602.
    l.client.Send("RARi 1600#000200000 000003.");
    ASSERT_TRUE(l.WaitCount("DUPLi", 2));
    // The first DUPLi is taken as the file-field reply, so the test expects the replies in the
    // order the requests were sent.
    auto files = ValueItems(l.client.Find("DUPLi")[0].text);
    ASSERT_EQ(files.size(), 3u);
    EXPECT_EQ(files[0], (std::pair<unsigned, std::string>(1536, "DRAGON NET CALL W")));
    EXPECT_EQ(files[1].second, "00700");
    EXPECT_EQ(files[2].second, "420.000");
    auto ranks = ValueItems(l.client.Find("DUPLi")[1].text);
    ASSERT_EQ(ranks.size(), 3u);
    // Five '|' in each rank row, so six columns.
    for (auto& [id, row] : ranks) EXPECT_EQ(std::count(row.begin(), row.end(), '|'), 5) << row;
}

TEST(ServerMarket, every_default_ticker_symbol_and_field_is_served)
{
    LoggedOnClient l;
    l.client.Send("RQRF" + Pad10("HSI"), 300);
    l.client.Send("RQRF" + Pad10("HSINF1"), 301);
    // Both records must be answered before the fields of HSINF1 are registered.
    ASSERT_TRUE(l.WaitCount("DQRF", 2));
    // "HSINF1=133,118,147,155": 118 is the base field 'v'.
    l.client.Send("RARi    1" + Pad10("HSINF1") + "3v6V.");
    RawFrame f;
    ASSERT_TRUE(l.Wait("DUPLi", &f));
    for (auto& [id, v] : ValueItems(f.text)) EXPECT_FALSE(v.empty()) << id;
}

// With valuesBySymbol, a registration by symbol is answered with a DUPLI frame naming the symbol
// once, while a registration by record key still gets DUPLi.
TEST(ServerMarket, values_by_symbol_carry_code_spare_and_twenty_characters)
{
    CServerOptions o = TestOptions();
    o.valuesBySymbol = true;
    LoggedOnClient l(o);
    l.client.Send("RARi    5" + Pad10("00700") + "30.");
    l.client.Send("RARi   20#000100012 000001.");
    RawFrame f, r;
    ASSERT_TRUE(l.Wait("DUPLI", &f));
    ASSERT_TRUE(l.Wait("DUPLi", &r));  // record items stay by id
    // "DUP", 'L', 'I', symbol in 10, then 22-character items, then '.'.
    EXPECT_EQ(f.text.substr(5, 10), Pad10("00700"));
    // 15 header bytes, two 22-byte items and the '.', 60 bytes in all; the second item's code
    // therefore sits at 15 + 22 = 37.
    ASSERT_EQ(f.text.size(), 15u + 2u * 22u + 1u);
    EXPECT_EQ(f.text[15], '3');
    EXPECT_EQ(f.text[37], '0');
    EXPECT_EQ(f.text.back(), '.');
    // The value of field '3' fills bytes 17 to 36, after its code and the spare byte.
    EXPECT_GT(std::stod(f.text.substr(17, 20)), 0);
    // Up to 20 steps until an update by symbol, DUPUI, arrives.
    for (int i = 0; i < 20 && l.client.Find("DUPUI").empty(); ++i) {
        l.server->StepMarket();
        l.Drain(5);
    }
    EXPECT_FALSE(l.client.Find("DUPUI").empty());
}

// Page forms are echoed as the code in column 4, while column 14 names the series the record is
// filed under, and the type letter at blank + 14 is 'S' for the stock pages and 'C' for the
// contracts.
TEST(ServerMarket, pages_ask_by_their_own_forms_and_get_records_filed_under_those_codes)
{
    LoggedOnClient l;
    struct Case { const char* asked; const char* series; char type; };
    const Case cases[] = {
        {"H700", "00700", 'S'},       // stock page: "H" and the number
        {"H00005", "00005", 'S'},
        {"H5.", "00005", 'S'},        // count lists
        {".HSINF1", "HSIZ6", 'C'},    // market depth: "." and the contract
        {".HHI", "HHI", 'C'},
        {".HHIC2", "HHIC2", 'C'},
    };
    // Tags run from 300 to 305, one per case.
    unsigned tag = 300;
    for (const Case& c : cases) l.client.Send("RQRF" + Pad10(c.asked), tag++);
    ASSERT_TRUE(l.WaitCount("DQRF", 6));
    auto r = l.client.Find("DQRF");
    for (std::size_t i = 0; i < 6; ++i) {
        // Replies are matched to cases by index, so they must come in the order sent.
        EXPECT_EQ(r[i].text.substr(4, 10), Pad10(cases[i].asked));
        EXPECT_EQ(r[i].text.substr(14, 10), Pad10(cases[i].series)) << cases[i].asked;
        std::size_t blank = r[i].text.find(' ', 74);
        EXPECT_EQ(r[i].text[blank + 14], cases[i].type) << cases[i].asked;
    }
    // A page number the server does not know and a page with no number are both refused with
    // reason 'N'.
    l.client.Send("RQRF" + Pad10("H123456"), 320);
    l.client.Send("RQRF" + Pad10("Hx"), 321);
    EXPECT_TRUE(l.WaitCount("HKKN", 2));
}

TEST(ServerMarket, stock_record_items_carry_lot_broker_queues_and_figures)
{
    LoggedOnClient l;
    l.client.Send("RQRF" + Pad10("H700"), 300);
    RawFrame f;
    ASSERT_TRUE(l.Wait("DQRF", &f));
    // The record base from column 24 is the anchor for the item offsets below.
    long base = std::stol(f.text.substr(24, 10));
    ASSERT_GT(base, 0);
    char key[32];
    // Base + 20 as '#' and nine zero-padded digits; base 300200 would give "#000300220".
    std::snprintf(key, sizeof key, "#%09ld", base + 20);
    // Items +20 to +53: lot, lot words, four text lines, broker queues, figures.
    l.client.Send("RARi   40" + std::string(key) + " 000034.");
    RawFrame v;
    ASSERT_TRUE(l.Wait("DUPLi", &v));
    auto items = ValueItems(v.text);
    ASSERT_EQ(items.size(), 34u);
    EXPECT_EQ(items[0].second, "500");                 // +20 lot
    EXPECT_NE(items[1].second.find(' '), std::string::npos);  // +21 two words
    // Offsets +30 to +49 sit at index k - 20, so +30 is items[10] and +49 is items[29].
    for (int k = 30; k <= 49; ++k) {
        const std::string& q = items[static_cast<std::size_t>(k - 20)].second;
        ASSERT_EQ(q.size(), 20u) << k;               // four entries of five characters
        EXPECT_TRUE(q[0] >= '0' && q[0] <= '9');
    }
    // items[31] is offset +51.
    EXPECT_NE(items[31].second.find('/'), std::string::npos);  // +51 EPS/DPS
}

TEST(ServerMarket, count_list_rows_hold_three_spans)
{
    LoggedOnClient l;
    l.client.Send("RQRF" + Pad10("H5."), 300);
    RawFrame f;
    ASSERT_TRUE(l.Wait("DQRF", &f));
    long base = std::stol(f.text.substr(24, 10));
    char key[32];
    // The count list's title sits at the record base itself, followed by twenty rows.
    std::snprintf(key, sizeof key, "#%09ld", base);
    l.client.Send("RARi    1" + std::string(key) + " 000021.");
    RawFrame v;
    ASSERT_TRUE(l.Wait("DUPLi", &v));
    auto items = ValueItems(v.text);
    ASSERT_EQ(items.size(), 21u);
    // The title row fits the day's span (bytes 0-26), so no list cuts it.
    EXPECT_EQ(items[0].second, "00005 " + ToBig5("明珠銀行 頭牌經紀次數"));
    for (std::size_t r = 1; r <= 20; ++r) {
        const std::string& t = items[r].second;
        // Each row joins three spans, and each span starts with the same four characters.
        ASSERT_EQ(t.size(), 78u) << r;  // bytes 0-26, 27-52, 53-77
        EXPECT_EQ(t.substr(0, 4), t.substr(27, 4));
        EXPECT_EQ(t.substr(0, 4), t.substr(53, 4));
    }
}

// Every symbol whose code starts with "CL" is a count list; its title at the record base must fit
// 27 bytes, start with its series and a blank, and hold the Big5 title words.
TEST(ServerMarket, every_count_list_title_fits_the_span_of_the_days_list)
{
    CMarketData m(7, 1797213600);
    int lists = 0;
    for (const CServerSymbol& s : m.Symbols()) {
        // compare(0, 2, "CL") also skips codes shorter than two characters.
        if (s.code.compare(0, 2, "CL") != 0) continue;
        ++lists;
        const std::string title = m.RecordText(s.recordBase);
        EXPECT_LE(title.size(), 27u) << s.code;
        EXPECT_EQ(title.compare(0, s.series.size() + 1, s.series + " "), 0) << s.code;
        EXPECT_NE(title.find(ToBig5("頭牌經紀次數")), std::string::npos) << s.code;
    }
    EXPECT_EQ(lists, 5);  // one a stock
}

TEST(ServerMarket, market_depth_contract_offers_premium_and_five_levels)
{
    LoggedOnClient l;
    // The seven field letters take ids 1 to 7, and every one must get a value.
    l.client.Send("RARi    1" + Pad10(".HSINF1") + "vwaehp7.");
    RawFrame f;
    ASSERT_TRUE(l.Wait("DUPLi", &f));
    for (auto& [id, v] : ValueItems(f.text)) EXPECT_FALSE(v.empty()) << id;
}

TEST(ServerMarket, stock_page_data_links_studies_items_warrants_and_company_texts)
{
    CMarketData m(7, 1797213600);
    // Link codes: a stock's warrants, then "<=" and the other stocks; a
    // warrant's underlying; nothing for a warrant without one.
    EXPECT_EQ(m.Value("00700", '='), "13456<=00001,00005,00941,02800");
    EXPECT_EQ(m.Value("13456", '='), "00700");
    EXPECT_EQ(m.Value("19999", '='), "");
    // Warrants name the warrant page.
    for (const char* w : {"13456", "14567", "19999"}) {
        const CServerSymbol* s = m.Find(w);
        ASSERT_NE(s, nullptr) << w;
        // Every warrant, including 19999 with no underlying, names the warrant page in its
        // security record.
        EXPECT_NE(m.SecurityRecord(*s).find("HKEXW.FPG*"), std::string::npos) << w;
    }
    // File fields 258 to 263: the daily studies of the bars the chart data
    // manager is sent, as the studies compute them; 264 and 265 underlying
    // and strike.
    const auto& bars = m.DailyBars("00700");
    ASSERT_GE(bars.size(), 60u);
    // Each expected value is recomputed with the study functions from the same daily bars, so the
    // server's field must equal their result printed in the same format.
    StudyBars b;
    for (const auto& bar : bars) {
        b.open.push_back(bar.open);
        b.high.push_back(bar.high);
        b.low.push_back(bar.low);
        b.close.push_back(bar.close);
    }
    double sum = 0;
    // Field 258 is the mean of the last ten closes, printed with two decimals.
    for (std::size_t i = bars.size() - 10; i < bars.size(); ++i) sum += bars[i].close;
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", sum / 10);
    EXPECT_EQ(m.FileValue("00700", 258), text);
    // Field 260 is the last value of CalcRsi over the closes with period 9, printed with two
    // decimals.
    std::snprintf(text, sizeof text, "%.2f", CalcRsi(b.close, 9).back());
    EXPECT_EQ(m.FileValue("00700", 260), text);
    const StochLines kd = CalcKdl(b, 9, 5, 5);
    // Field 262 is the last K and D of CalcKdl with 9, 5 and 5, printed as "K/D" with one decimal
    // each.
    std::snprintf(text, sizeof text, "%.1f/%.1f", kd.k.back(), kd.d.back());
    EXPECT_EQ(m.FileValue("00700", 262), text);
    // Field 263 is the last level of CalcSarLevels with 14, 0.02 and 0.2, printed with two
    // decimals.
    std::snprintf(text, sizeof text, "%.2f", CalcSarLevels(b, 14, 0.02, 0.2).back());
    EXPECT_EQ(m.FileValue("00700", 263), text);
    for (int n : {259, 261}) EXPECT_FALSE(m.FileValue("00700", n).empty()) << n;
    // Fields 260 and 261 must both parse as numbers from 0 to 100.
    for (int n : {260, 261}) {
        const double rsi = std::stod(m.FileValue("00700", n));
        EXPECT_GE(rsi, 0.0);
        EXPECT_LE(rsi, 100.0);
    }
    EXPECT_EQ(m.FileValue("13456", 264), "00700");
    EXPECT_EQ(m.FileValue("13456", 265), "420.000");
    // Record items of the studies section; a warrant without underlying
    // has no warrant figures.
    const long stock = m.Find("00700")->recordBase;
    for (int item : {26, 27, 50, 61, 62}) EXPECT_FALSE(m.RecordText(stock + item).empty()) << item;
    // Item +50 is an exact text with thousands separators.
    EXPECT_EQ(m.RecordText(stock + 50), "12,345,678,901");
    const long orphan = m.Find("19999")->recordBase;
    // The warrant with no underlying leaves items +51 and +52 blank but still fills +30.
    EXPECT_EQ(m.RecordText(orphan + 51), "");
    EXPECT_EQ(m.RecordText(orphan + 52), "");
    EXPECT_FALSE(m.RecordText(orphan + 30).empty());
    // Company information for every kind of security.
    EXPECT_NE(m.CompanyText("13456", 'E').find("Underlying: 00700"), std::string::npos);
    // Each kind of security must have company text in both 'E' and 'C'.
    for (const char* code : {"00700", "HSI", "EURUSD", "19999"}) {
        EXPECT_FALSE(m.CompanyText(code, 'E').empty()) << code;
        EXPECT_FALSE(m.CompanyText(code, 'C').empty()) << code;
    }
}
