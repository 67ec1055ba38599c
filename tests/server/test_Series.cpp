// Chart series: "RQRH" "DR..." answered with "DS", "DT+" records and "DT-".
#include "LoggedOnFixture.h"

#include "server/SeriesReply.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>

using namespace std::string_literals;

namespace {
struct Record {
    std::string time;
    std::map<char, std::string> tokens;
};

// Records of one "DT%02d+" text: " R<time> <tok> <tok> R<time> ...".
std::vector<Record> Records(const std::string& text)
{
    std::vector<Record> out;
    std::size_t at = 6;
    while (at < text.size() && text[at] == 'R') {
        std::size_t next = text.find(" R", at);
        std::string r = text.substr(at, next == std::string::npos ? std::string::npos : next - at);
        Record rec;
        std::size_t sp = r.find(' ');
        rec.time = r.substr(1, sp - 1);
        while (sp != std::string::npos) {
            std::size_t e = r.find(' ', sp + 1);
            std::string tok = r.substr(sp + 1, e == std::string::npos ? std::string::npos : e - sp - 1);
            if (!tok.empty()) rec.tokens[tok[0]] = tok;
            sp = e;
        }
        out.push_back(rec);
        if (next == std::string::npos) break;
        at = next + 1;
    }
    return out;
}

// Value of a token: hexadecimal between the letter and the scale digit.
double Value(const std::string& tok)
{
    long v = static_cast<long>(static_cast<int>(std::strtoul(tok.substr(1, tok.size() - 2).c_str(), nullptr, 16)));
    char scale = tok.back();
    if (scale == 'T') return v * 1000.0;
    if (scale == 'M') return v * 1e6;
    double d = static_cast<double>(v);
    for (int i = 0; i < scale - '0'; ++i) d /= 10;
    return d;
}
}

TEST(ServerSeries, time_codes_by_hand)
{
    // 2009-01-01 00:00 Hong Kong: '^' (2009 - 1915 = 94), 'A' January, 'A' day 1,
    // 'C' hour 0, 'G' minute 0, "00" seconds.
    // 2009-01-01 00:00 UTC is 1230768000; Hong Kong midnight is 8 hours earlier.
    std::int64_t t = 1230768000 - 8 * 3600;
    EXPECT_EQ(CSeriesReply::EncodeTime('T', t), "^AACG00");
    EXPECT_EQ(CSeriesReply::EncodeTime('D', t), "^AA**");
    EXPECT_EQ(CSeriesReply::DecodeTime("^AACG00"), t);
    // 'B' as the minute is the next whole hour.
    EXPECT_EQ(CSeriesReply::DecodeTime("^AAMB59"), t + 11 * 3600);
    // Close 398.20 with two decimals: 39820 = 0x9B8C.
    EXPECT_EQ(CSeriesReply::Token('C', 398.20, 2), "C9B8C2");
    // Turnover too large for 32 bits goes in thousands.
    EXPECT_EQ(CSeriesReply::Token('T', 5.0e9, 0), "T4C4B40T");
}

TEST(ServerSeries, daily_series_comes_newest_fifty_oldest_first_under_the_slot_tag)
{
    LoggedOnClient l;
    l.client.Send("RQRHDR05 00700 D #50  ***** HLCOVTI", 655);
    ASSERT_TRUE(l.Wait("DQRHDT05-"));
    std::vector<RawFrame> all = l.client.Find("DQRH");
    ASSERT_GE(all.size(), 3u);
    EXPECT_EQ(all.front().text, "DQRHDS05");
    for (const RawFrame& f : all) EXPECT_EQ(f.tag, 655u);
    std::vector<Record> recs;
    for (const RawFrame& f : l.client.Find("DQRHDT05+")) {
        auto r = Records(f.text.substr(4));
        recs.insert(recs.end(), r.begin(), r.end());
        EXPECT_LE(f.text.size(), 8000u);
    }
    ASSERT_EQ(recs.size(), 50u);
    for (std::size_t i = 1; i < recs.size(); ++i) EXPECT_LT(recs[i - 1].time, recs[i].time);
    // The last bar is today's, 14 December 2026, stamped at its end: the
    // 15th, 'o' (111 + 1915), 'L', 'O' (64 + 15).
    EXPECT_EQ(recs.back().time, "oLO**");
    for (const Record& r : recs) {
        for (char f : "HLCOVTI"s) ASSERT_TRUE(r.tokens.count(f)) << f;
        double h = Value(r.tokens.at('H')), lo = Value(r.tokens.at('L')), c = Value(r.tokens.at('C'));
        EXPECT_LE(lo, c);
        EXPECT_GE(h, c);
        EXPECT_GT(c, 0);
    }
}

TEST(ServerSeries, older_bars_end_at_the_time_asked_for)
{
    LoggedOnClient l;
    // "#50 " and the time code of 1 June 2026: 'o', 'F' June, 'A' day 1, "**".
    l.client.Send("RQRHDR07 00005 D #50 oFA** HLCOVT", 657);
    ASSERT_TRUE(l.Wait("DQRHDT07-"));
    std::vector<Record> recs;
    for (const RawFrame& f : l.client.Find("DQRHDT07+")) {
        auto r = Records(f.text.substr(4));
        recs.insert(recs.end(), r.begin(), r.end());
    }
    ASSERT_EQ(recs.size(), 50u);
    // 1 June 2026 is a Monday: the newest bar is Friday's, stamped Saturday
    // 30 May ('^' = 64 + 30).
    EXPECT_EQ(recs.back().time, "oE^**");
    EXPECT_EQ(recs.back().tokens.count('I'), 0u);
}

TEST(ServerSeries, minute_and_tick_series_of_today)
{
    LoggedOnClient l;
    l.client.Send("RQRHDR01 HSI M #30  ***** HLCOVT", 651);
    l.client.Send("RQRHDR02 00700 R #10  ***** CVTF", 652);
    ASSERT_TRUE(l.Wait("DQRHDT01-"));
    ASSERT_TRUE(l.Wait("DQRHDT02-"));
    auto m = Records(l.client.Find("DQRHDT01+")[0].text.substr(4));
    EXPECT_EQ(m.size(), 30u);
    // 10:00 Hong Kong: the newest bar is the minute in progress, 10:00,
    // stamped at its end 10:01: 'M' (hour 10 + 'C'), 'G' + 1; the one before
    // it 10:00, 'G' + 0.
    EXPECT_EQ(m.back().time, "oLNMH");
    EXPECT_EQ(m[m.size() - 2].time, "oLNMG");
    auto t = Records(l.client.Find("DQRHDT02+")[0].text.substr(4));
    EXPECT_EQ(t.size(), 10u);
    EXPECT_EQ(t.back().time.size(), 7u);  // with seconds
    EXPECT_TRUE(t.back().tokens.count('F'));
}

TEST(ServerSeries, unknown_series_gets_an_empty_reply)
{
    LoggedOnClient l;
    l.client.Send("RQRHDR09 NOSUCH D #50  ***** HLCOVT", 659);
    ASSERT_TRUE(l.Wait("DQRHDT09-"));
    EXPECT_TRUE(l.client.Find("DQRHDT09+").empty());
}

namespace {
// Records of every "DT+" text of a reply built directly.
std::vector<Record> Built(const CMarketData& m, const std::string& request, std::int64_t now)
{
    int slot = -1;
    std::vector<Record> out;
    for (const std::string& t : CSeriesReply::Build(m, request, now, slot)) {
        if (t.size() < 6 || t[4] != '+') continue;
        auto r = Records(t);
        out.insert(out.end(), r.begin(), r.end());
    }
    return out;
}
// Hong Kong minutes after midnight of a moment.
int HkMinuteOfDay(std::int64_t t) { return static_cast<int>(((t + 8 * 3600) % 86400) / 60); }
}

TEST(ServerSeries, past_days_have_minutes_inside_their_daily_bar)
{
    const std::int64_t now = 1797213600;  // Monday 14 December 2026, 10:00 in Hong Kong
    CMarketData a(7, now), b(7, now), c(8, now);
    const auto& days = a.DailyBars("00005");
    ASSERT_FALSE(days.empty());
    const CMarketData::Bar& d = days.back();  // Friday 11 December
    auto minutes = a.DayMinutes("00005", d.time, now);
    // 09:30 to 12:00 and 13:00 to 16:00.
    ASSERT_EQ(minutes.size(), 330u);
    EXPECT_EQ(HkMinuteOfDay(minutes.front().time), 9 * 60 + 30);
    EXPECT_EQ(HkMinuteOfDay(minutes[149].time), 11 * 60 + 59);
    EXPECT_EQ(HkMinuteOfDay(minutes[150].time), 13 * 60);
    EXPECT_EQ(HkMinuteOfDay(minutes.back().time), 15 * 60 + 59);
    EXPECT_DOUBLE_EQ(minutes.front().open, d.open);
    EXPECT_DOUBLE_EQ(minutes.back().close, d.close);
    for (const auto& m : minutes) {
        EXPECT_GE(m.low, d.low - 1e-9);
        EXPECT_LE(m.high, d.high + 1e-9);
        EXPECT_LE(m.low, std::min(m.open, m.close) + 1e-9);
        EXPECT_GE(m.high, std::max(m.open, m.close) - 1e-9);
        EXPECT_GT(m.volume, 0);
    }
    // The same seed draws the same day; another seed another.
    auto again = b.DayMinutes("00005", d.time, now);
    ASSERT_EQ(again.size(), minutes.size());
    EXPECT_EQ(again[100].close, minutes[100].close);
    auto other = c.DayMinutes("00005", c.DailyBars("00005").back().time, now);
    bool differs = false;
    for (std::size_t i = 0; i < other.size() && i < minutes.size(); ++i) differs |= other[i].close != minutes[i].close;
    EXPECT_TRUE(differs);
    // A Sunday, a day before the history and tomorrow have none.
    EXPECT_TRUE(a.DayMinutes("00005", d.time + 2 * 86400, now).empty());
    EXPECT_TRUE(a.DayMinutes("00005", days.front().time - 7 * 86400, now).empty());
    EXPECT_TRUE(a.DayMinutes("00005", d.time + 4 * 86400, now).empty());
}

// The day's trades of a past day: a dated request gets that day's trades up
// to the time it names, the newest 50 of them.
TEST(ServerSeries, a_dated_trades_request_gets_that_days_trades)
{
    const std::int64_t now = 1797213600;  // Monday 14 December 2026, 10:00 in Hong Kong
    CMarketData m(7, now);
    const std::int64_t friday = CMarketData::HkMidnight(now) - 3 * 86400;
    auto minutes = m.DayMinutes("00005", friday, now);
    ASSERT_EQ(minutes.size(), 330u);
    struct Case { int hour, minute; std::size_t count; int newestMinuteOfDay; } cases[] = {
        {23, 59, 50, 15 * 60 + 59}, {10, 15, 46, 10 * 60 + 15}};  // 09:30 to 10:15: 46 trades
    for (const Case& c : cases) {
        std::int64_t to = friday + c.hour * 3600 + c.minute * 60 + 59;
        auto r = Built(m, "DR04 00005 ; #50 " + CSeriesReply::EncodeTime(';', to) + " CVT", now);
        ASSERT_EQ(r.size(), c.count) << c.hour;
        std::int64_t newest = CSeriesReply::DecodeTime(r.back().time);
        EXPECT_EQ(HkMinuteOfDay(newest), c.newestMinuteOfDay) << c.hour;
        EXPECT_EQ(CMarketData::HkMidnight(newest), friday) << c.hour;
    }
    // Without a time: today's trades.
    auto today = Built(m, "DR05 00005 ; #50  ***** CVT", now);
    ASSERT_FALSE(today.empty());
    EXPECT_EQ(CMarketData::HkMidnight(CSeriesReply::DecodeTime(today.back().time)), CMarketData::HkMidnight(now));
}

TEST(ServerSeries, minute_periods_reach_back_over_past_days)
{
    const std::int64_t now = 1797213600;
    CMarketData m(7, now);
    // Hourly: seven bars a past day, stamped at their ends 10:00 to 16:00;
    // today's 10:00 (09:30 to 09:59) and 11:00 (the hour in progress).
    auto h = Built(m, "DR03 00005 H #50  ***** HLCOVT", now);
    ASSERT_EQ(h.size(), 50u);
    EXPECT_EQ(h.back().time, "oLNN*");
    EXPECT_EQ(h[h.size() - 2].time, "oLNM*");
    std::int64_t prev = 0;
    std::set<std::int64_t> days;
    for (const Record& r : h) {
        std::int64_t t = CSeriesReply::DecodeTime(r.time);
        EXPECT_GT(t, prev) << r.time;
        prev = t;
        int minute = HkMinuteOfDay(t);
        EXPECT_GE(minute, 10 * 60);
        EXPECT_LE(minute, 16 * 60);
        days.insert(CMarketData::HkMidnight(t));
    }
    EXPECT_GE(days.size(), 8u);
    // Older hours end at the hour asked for.
    auto older = Built(m, "DR03 00005 H #50 " + h.front().time + " HLCOVT", now);
    ASSERT_EQ(older.size(), 50u);
    EXPECT_EQ(older.back().time, h.front().time);
    // Minutes before today's open end at the last minute of Friday, 15:59,
    // stamped 16:00 ('S' = hour 16 + 'C').
    auto mins = Built(m, "DR04 HSI M #50 oLNLd HLCOVT", now);  // 09:29 today
    ASSERT_EQ(mins.size(), 50u);
    EXPECT_EQ(mins.back().time, "oLKSG");
    // A year back still has hours; thirty-minute bars, several a day.
    auto far = Built(m, "DR05 00005 H #50 nLN** HLCOVT", now);  // 14 December 2025
    EXPECT_EQ(far.size(), 50u);
    auto halves = Built(m, "DR06 00005 F #50  ***** HLCOVT", now);
    EXPECT_EQ(halves.size(), 50u);
}

TEST(ServerSeries, decades_of_daily_history_make_full_monthly_and_yearly_charts)
{
    const std::int64_t now = 1797213600;
    CMarketData m(7, now);
    EXPECT_GE(m.DailyBars("00700").size(), static_cast<std::size_t>(CMarketData::kHistoryYears) * 250);
    auto years = Built(m, "DR07 00700 ? #50  ***** HLCOVT", now);
    EXPECT_GE(years.size(), static_cast<std::size_t>(CMarketData::kHistoryYears));
    EXPECT_EQ(years.back().time.substr(0, 2), "oA");  // 2026, from its first January bar
    // Monthly: fifty, then fifty more before them, all with a sound range.
    auto months = Built(m, "DR08 00700 O #50  ***** HLCOVT", now);
    ASSERT_EQ(months.size(), 50u);
    auto before = Built(m, "DR08 00700 O #50 " + months.front().time + " HLCOVT", now);
    EXPECT_EQ(before.size(), 50u);
    for (const auto* list : {&years, &months, &before})
        for (const Record& r : *list) {
            double c = Value(r.tokens.at('C')), hi = Value(r.tokens.at('H')), lo = Value(r.tokens.at('L'));
            EXPECT_GT(lo, 0) << r.time;
            EXPECT_LE(lo, c);
            EXPECT_GE(hi, c);
        }
}

// With --trade-pairs every trade of the day comes twice in the same second:
// in the series reply as the same record twice, and live as the last-trade
// value sent once more as an update (also on demand, the "pair" command).
TEST(ServerSeries, trade_pairs_come_twice_in_one_second_in_replies_and_live)
{
    CServerOptions o = TestOptions();
    o.tradePairs = true;
    LoggedOnClient l(o);
    l.client.Send("RQRHDR03 00941 ; #10  ***** CVT", 653);
    l.client.Send("RQRHDR04 00941 D #10  ***** HLCOVTI", 654);
    ASSERT_TRUE(l.Wait("DQRHDT03-"));
    ASSERT_TRUE(l.Wait("DQRHDT04-"));
    auto trades = Records(l.client.Find("DQRHDT03+")[0].text.substr(4));
    ASSERT_EQ(trades.size(), 20u);
    for (std::size_t i = 0; i < trades.size(); i += 2) {
        EXPECT_EQ(trades[i].time, trades[i + 1].time) << i;
        EXPECT_EQ(trades[i].time.size(), 7u);  // to the second
        EXPECT_EQ(trades[i].tokens, trades[i + 1].tokens) << i;
    }
    EXPECT_NE(trades[0].time, trades[2].time);
    // Other periods are not doubled.
    EXPECT_EQ(Records(l.client.Find("DQRHDT04+")[0].text.substr(4)).size(), 10u);

    // Live: the last trade (';') of 00941 at id 20, its price ('3') at id 21.
    l.client.Send("RARi   2000941     ;3.");
    ASSERT_TRUE(l.Wait("DUPLi"));
    l.client.Frames().clear();
    l.server->StepMarket();
    l.Drain(30);
    std::vector<std::string> trade, price;
    for (const RawFrame& u : l.client.Find("DUPUi"))
        for (auto& [id, v] : ValueItems(u.text)) (id == 20 ? trade : price).push_back(v);
    ASSERT_EQ(trade.size(), 2u);
    EXPECT_EQ(trade[0], trade[1]);
    EXPECT_EQ(trade[0].size(), 19u);
    EXPECT_LE(price.size(), 1u);
    // On demand, once more.
    l.client.Frames().clear();
    l.server->RepeatTradeNow();
    l.Drain(30);
    auto again = l.client.Find("DUPUi");
    ASSERT_EQ(again.size(), 1u);
    auto items = ValueItems(again[0].text);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].first, 20u);
    EXPECT_EQ(items[0].second, trade[0]);
}

// Every bar of 1 to 30 minutes, of an hour, a day and a week is stamped at
// the end of its period, the way the client stamps the bar it adds when a
// period begins; the newest bar of a series of minutes or hours is the
// period in progress and closes at the current price.
TEST(ServerSeries, bars_are_stamped_at_their_end_and_the_newest_is_the_period_in_progress)
{
    const std::int64_t midnight = 1797177600;         // Monday 14 December 2026, 00:00 in Hong Kong
    const std::int64_t now = midnight + 10 * 3600 + 12 * 60 + 35;  // 10:12:35
    CMarketData m(7, now);
    const double price = m.Find("00005")->price;
    struct Case { char period; std::int64_t length, newest; } cases[] = {
        {'M', 60, midnight + 10 * 3600 + 13 * 60},  {'V', 300, midnight + 10 * 3600 + 15 * 60},
        {'Q', 900, midnight + 10 * 3600 + 15 * 60}, {'F', 1800, midnight + 10 * 3600 + 30 * 60},
        {'H', 3600, midnight + 11 * 3600},
    };
    for (const Case& c : cases) {
        auto r = Built(m, std::string("DR01 00005 ") + c.period + " #50  ***** HLCOVT", now);
        ASSERT_EQ(r.size(), 50u) << c.period;
        EXPECT_EQ(CSeriesReply::DecodeTime(r.back().time), c.newest) << c.period;
        EXPECT_DOUBLE_EQ(Value(r.back().tokens.at('C')), price) << c.period;
        // Within today's morning the stamps follow one another period by period.
        for (std::size_t i = r.size() - 1; i > 0; --i) {
            std::int64_t a = CSeriesReply::DecodeTime(r[i - 1].time), b = CSeriesReply::DecodeTime(r[i].time);
            if (a <= midnight + 9 * 3600 + 30 * 60) break;
            EXPECT_EQ(b - a, c.length) << c.period << " " << r[i].time;
        }
        // Every stamp is a whole period end.
        for (const Record& rec : r) EXPECT_EQ(CSeriesReply::DecodeTime(rec.time) % c.length, 0) << c.period << " " << rec.time;
    }
    // Thirty minutes: 10:30 is 'A' of hour 10 and 10:00 'B' of hour 9.
    auto halves = Built(m, "DR01 00005 F #50  ***** HLCOVT", now);
    EXPECT_EQ(halves.back().time, "oLNMA");
    EXPECT_EQ(halves[halves.size() - 2].time, "oLNLB");
    // Today's bar carries tomorrow's date; this week's the Sunday after it.
    auto days = Built(m, "DR02 00005 D #50  ***** HLCOVTI", now);
    EXPECT_EQ(CSeriesReply::DecodeTime(days.back().time), midnight + 86400);
    EXPECT_EQ(CSeriesReply::DecodeTime(days[days.size() - 2].time), midnight - 2 * 86400);  // Friday's: Saturday
    auto weeks = Built(m, "DR03 00005 W #50  ***** HLCOVTI", now);
    EXPECT_EQ(CSeriesReply::DecodeTime(weeks.back().time), midnight + 6 * 86400);  // Sunday the 20th
    EXPECT_EQ(CSeriesReply::DecodeTime(weeks[weeks.size() - 2].time), midnight - 86400);  // Sunday the 13th
    // Before the open and at lunch nothing is in progress: the newest is the
    // last minute of the session before, stamped at its end.
    for (auto [at, newest] : {std::pair<std::int64_t, std::int64_t>{midnight + 9 * 3600, midnight - 3 * 86400 + 16 * 3600},
                              {midnight + 12 * 3600 + 30 * 60, midnight + 12 * 3600}}) {
        auto r = Built(m, "DR04 00005 M #50  ***** HLCOVT", at);
        ASSERT_FALSE(r.empty());
        EXPECT_EQ(CSeriesReply::DecodeTime(r.back().time), newest);
    }
}

// With --no-trades the symbol's day starts empty: no last trade and no
// trades in a series reply, until price steps make them; each is then a
// trade of the reply, at the second it was made, with the price, volume
// and side its last-trade text names. Other symbols keep their day.
TEST(ServerSeries, a_symbol_started_without_trades_lists_the_trades_its_steps_make)
{
    const char* argv[] = {"kvpda-server", "--no-trades", "00941", "--no-trades", "00005"};
    CServerOptions parsed;
    std::string error;
    ASSERT_TRUE(parsed.Parse(5, const_cast<char**>(argv), error)) << error;
    EXPECT_EQ(parsed.noTrades, (std::vector<std::string>{"00941", "00005"}));

    CServerOptions o = TestOptions();
    o.noTrades = {"00941"};
    LoggedOnClient l(o);
    l.client.Send("RQRHDR03 00941 ; #50  ***** CVT", 653);
    l.client.Send("RQRHDR04 00700 ; #50  ***** CVT", 654);
    ASSERT_TRUE(l.Wait("DQRHDT03-"));
    ASSERT_TRUE(l.Wait("DQRHDT04-"));
    EXPECT_TRUE(l.client.Find("DQRHDT03+").empty());
    EXPECT_FALSE(l.client.Find("DQRHDT04+").empty());
    // The last trade (';') of 00941 at id 20: empty.
    l.client.Send("RARi   2000941     ;.");
    RawFrame first;
    ASSERT_TRUE(l.Wait("DUPLi", &first));
    auto items = ValueItems(first.text);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].second, "");
    std::vector<std::string> texts;
    for (int k = 0; k < 3; ++k) {
        l.client.Frames().clear();
        l.server->SendTimeNow();
        l.server->StepMarket();
        ASSERT_TRUE(l.Wait("DUPUi")) << k;
        for (auto& [id, v] : ValueItems(l.client.Find("DUPUi")[0].text)) texts.push_back(v);
    }
    ASSERT_EQ(texts.size(), 3u);
    l.client.Frames().clear();
    l.client.Send("RQRHDR05 00941 ; #50  ***** CVT", 655);
    ASSERT_TRUE(l.Wait("DQRHDT05-"));
    auto trades = Records(l.client.Find("DQRHDT05+")[0].text.substr(4));
    ASSERT_EQ(trades.size(), 3u);
    for (std::size_t i = 0; i < trades.size(); ++i) {
        const std::string& text = texts[i];
        ASSERT_EQ(text.size(), 19u);
        std::int64_t t = CSeriesReply::DecodeTime(trades[i].time) + 8 * 3600;
        char hm[8];
        std::snprintf(hm, sizeof hm, "%02d:%02d", static_cast<int>(t / 3600 % 24), static_cast<int>(t / 60 % 60));
        EXPECT_EQ(text.substr(0, 5), hm) << i;
        EXPECT_DOUBLE_EQ(Value(trades[i].tokens.at('C')), std::atof(text.substr(11, 7).c_str())) << i;
        EXPECT_DOUBLE_EQ(Value(trades[i].tokens.at('V')), std::atof(text.substr(6, 5).c_str())) << i;
        EXPECT_EQ(trades[i].tokens.at('F'), std::string("F") + text[18]) << i;
        if (i > 0) EXPECT_GT(trades[i].time, trades[i - 1].time) << i;  // a second apart, in order
    }
}
