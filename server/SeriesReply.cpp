#include "server/SeriesReply.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <sstream>

namespace {
constexpr std::int64_t kHk = 8 * 3600;
constexpr std::size_t kMaxText = 7800;
// How far back minute history reaches (calendar days): more than a year of
// trading days, enough for a full 8-hour chart.
constexpr int kMinuteHistoryDays = 460;

std::tm HkFields(std::int64_t t)
{
    std::time_t tt = static_cast<std::time_t>(t + kHk);
    std::tm tm{};
    gmtime_r(&tt, &tm);
    return tm;
}

using Bar = CMarketData::Bar;

// The minute `now` falls in, when it is a minute of a session: from the
// close of the minute before it (or the previous close) to the current
// price, with a volume that grows through the minute.
bool MinuteInProgress(const CServerSymbol& s, const std::vector<Bar>& before, std::int64_t now, Bar& out)
{
    std::int64_t start = now - ((now % 60) + 60) % 60;
    int minute = static_cast<int>(((start + kHk) % 86400) / 60);
    bool session = (minute >= 9 * 60 + 30 && minute < 12 * 60) || (minute >= 13 * 60 && minute < 16 * 60);
    if (!session || s.price <= 0) return false;
    double open = before.empty() ? s.prevClose : before.back().close;
    if (open <= 0) open = s.price;
    double volume = std::floor(1e4 * static_cast<double>(now - start) / 60.0);
    out = {start, open, std::max(open, s.price), std::min(open, s.price), s.price, volume, volume * s.price, s.openInterest};
    return true;
}

// Bars of a longer period made from shorter ones; key gives each bar's group.
template <class Key>
std::vector<Bar> Group(const std::vector<Bar>& in, Key key)
{
    std::vector<Bar> out;
    long long last = -1;
    for (const Bar& b : in) {
        long long k = key(b);
        if (out.empty() || k != last) {
            out.push_back(b);
            last = k;
            continue;
        }
        Bar& g = out.back();
        g.high = std::max(g.high, b.high);
        g.low = std::min(g.low, b.low);
        g.close = b.close;
        g.volume += b.volume;
        g.turnover += b.turnover;
        g.oi = b.oi;
    }
    return out;
}
}

std::string CSeriesReply::EncodeTime(char period, std::int64_t time)
{
    std::tm tm = HkFields(time);
    std::string c;
    c.push_back(static_cast<char>(tm.tm_year + 1900 - 1915));
    c.push_back(static_cast<char>('A' + tm.tm_mon));
    c.push_back(static_cast<char>(64 + tm.tm_mday));
    char hour = static_cast<char>('C' + tm.tm_hour);
    switch (period) {
    case ';': case 'T': case 'R': {
        char sec[3];
        std::snprintf(sec, sizeof sec, "%02d", tm.tm_sec);
        c.push_back(hour);
        c.push_back(static_cast<char>('G' + tm.tm_min));
        c += sec;
        break;
    }
    case 'M': case 'V': c.push_back(hour); c.push_back(static_cast<char>('G' + tm.tm_min)); break;
    case 'Q': c.push_back(hour); c.push_back(static_cast<char>('C' + tm.tm_min / 15)); break;
    case 'F': c.push_back(hour); c.push_back(static_cast<char>('A' + tm.tm_min / 30)); break;
    case 'H': c.push_back(hour); c.push_back('*'); break;
    case 'D': case 'W': case 'O': c += "**"; break;
    default: break;
    }
    return c;
}

std::int64_t CSeriesReply::DecodeTime(const std::string& code)
{
    if (code.size() < 3) return -1;
    auto ch = [&](std::size_t i) { return i < code.size() ? static_cast<unsigned char>(code[i]) : 0u; };
    std::tm tm{};
    tm.tm_year = (ch(0) < 'A' ? 1980 : static_cast<int>(ch(0)) + 1915) - 1900;
    tm.tm_mon = ch(1) < 'A' ? 0 : static_cast<int>(ch(1)) - 65;
    tm.tm_mday = ch(2) < 'A' ? 1 : static_cast<int>(ch(2)) - 64;
    unsigned h = ch(3), m = ch(4);
    tm.tm_hour = h > 'B' ? static_cast<int>(h) - 67 : h == 'B' ? 12 : 0;
    int minute = 0;
    if (m > 'F') minute = static_cast<int>(m) - 71;
    else if (m >= 'C') minute = static_cast<int>(m - 'C') * 15;
    else if (m == 'A') minute = 30;
    else if (m == 'B') minute = 60;
    int sec = code.size() > 5 ? std::atoi(code.c_str() + 5) : 0;
    if (minute == 60) { tm.tm_min = 0; tm.tm_sec = 0; }
    else { tm.tm_min = minute; tm.tm_sec = sec; }
    std::int64_t t = static_cast<std::int64_t>(timegm(&tm)) - kHk;
    return minute == 60 ? t + 3600 : t;
}

std::string CSeriesReply::Token(char field, double value, int decimals)
{
    // A value that does not fit 32 bits goes in thousands ('T') or millions ('M').
    double scaled = std::round(value * std::pow(10.0, decimals));
    char scale = static_cast<char>('0' + decimals);
    if (std::fabs(scaled) > 2.0e9) { scaled = std::round(value / 1000.0); scale = 'T'; }
    if (std::fabs(scaled) > 2.0e9) { scaled = std::round(value / 1.0e6); scale = 'M'; }
    char b[32];
    std::snprintf(b, sizeof b, "%c%X%c", field, static_cast<unsigned>(static_cast<std::int32_t>(scaled)), scale);
    return b;
}

std::vector<std::string> CSeriesReply::Build(const CMarketData& market, const std::string& request, std::int64_t now, int& slot,
                                             bool tradePairs)
{
    std::vector<std::string> out;
    // "DR%02d %s %c %s %s"
    if (request.size() < 4 || request.compare(0, 2, "DR") != 0) return out;
    slot = std::atoi(request.c_str() + 2);
    if (slot < 0 || slot > 99) return out;
    std::istringstream in(request.substr(4));
    std::string series, period, bars, fields;
    in >> series >> period >> bars;
    std::string timeCode;
    if (bars == "#50" || (bars.size() > 1 && bars[0] == '#')) {
        // "#n  *****" for the newest bars, "#50 " and a time code for older ones.
        std::string rest;
        std::getline(in, rest);
        std::size_t b = rest.find_first_not_of(' ');
        rest = b == std::string::npos ? std::string() : rest.substr(b);
        std::size_t sp = rest.rfind(' ');
        std::string first = sp == std::string::npos ? rest : rest.substr(0, sp);
        fields = sp == std::string::npos ? std::string() : rest.substr(sp + 1);
        if (first != "*****") timeCode = first;
        if (fields.empty()) { fields = first; timeCode.clear(); }
    }
    long wanted = bars.size() > 1 ? std::atol(bars.c_str() + 1) : 50;
    wanted = std::clamp(wanted, 1L, 50L);
    char p = period.empty() ? 'D' : period[0];
    char head[16];
    std::snprintf(head, sizeof head, "DS%02d", slot);
    out.push_back(head);

    const CServerSymbol* s = market.FindSeries(series);
    std::vector<Bar> all;
    std::vector<char> sides;  // of trades the steps made
    int decimals = 2;
    bool minuteBased = p == 'M' || p == 'V' || p == 'Q' || p == 'F' || p == 'H';
    std::int64_t to = timeCode.empty() ? now : DecodeTime(timeCode);
    if (s && minuteBased) {
        decimals = s->decimals;
        // A bar is stamped at the end of its period, as the client stamps the
        // bar it adds when a period begins; today's newest bar is the period
        // in progress, so the live prices that follow go into the period
        // they belong to, and the bar the client adds next is the next one.
        const std::int64_t length = p == 'V' ? 300 : p == 'Q' ? 900 : p == 'F' ? 1800 : p == 'H' ? 3600 : 60;
        auto key = [length](const Bar& b) -> long long { return (b.time + kHk) / length; };
        const std::int64_t today = CMarketData::HkMidnight(now);
        // Trading days back from the day asked for until the bars wanted
        // are there (one more for the overlap the client matches on).
        std::int64_t day = CMarketData::HkMidnight(std::min(to, now));
        std::size_t have = 0;
        for (int back = 0; back < kMinuteHistoryDays && have <= static_cast<std::size_t>(wanted); ++back, day -= 86400) {
            std::vector<Bar> minutes = market.DayMinutes(s->code, day, now);
            if (day == today) {
                Bar current;
                if (MinuteInProgress(*s, minutes, now, current)) minutes.push_back(current);
            }
            std::vector<Bar> g = Group(minutes, key);
            for (Bar& b : g) {
                b.time = static_cast<std::int64_t>(key(b)) * length - kHk + length;
                have += b.time <= to ? 1 : 0;
            }
            all.insert(all.begin(), g.begin(), g.end());
        }
    } else if (s) {
        decimals = s->decimals;
        std::vector<Bar> days = market.DailyBars(s->code);
        // Today's bar from the current values.
        std::int64_t today = (now + kHk) / 86400 * 86400 - kHk;
        days.push_back({today, s->open, s->high, s->low, s->price, s->volume, s->turnover, s->openInterest});
        // Sunday's day number of the week of a day.
        auto week = [](const Bar& b) { std::tm t = HkFields(b.time); return (b.time + kHk) / 86400 - t.tm_wday; };
        // A day's and a week's bars are stamped at their end (the next
        // midnight, the next Sunday), as the client stamps the bar it adds
        // when a day or a week begins; a month's and a year's at their
        // first day of trading, where the client's bar of a new month or
        // year falls.
        switch (p) {
        case 'D':
            all = std::move(days);
            for (Bar& b : all) b.time += 86400;
            break;
        case 'W':
            all = Group(days, week);
            for (Bar& b : all) b.time = (week(b) + 7) * 86400 - kHk;
            break;
        case 'O': all = Group(days, [](const Bar& b) { std::tm t = HkFields(b.time); return t.tm_year * 12LL + t.tm_mon; }); break;
        case '?': all = Group(days, [](const Bar& b) { return static_cast<long long>(HkFields(b.time).tm_year); }); break;
        case 'T': case 'R': all = market.MinuteBars(s->code, now); break;
        case ';': {
            // The day's trades, of the day a dated request names; a symbol
            // whose day started without trades has those its steps made.
            std::int64_t day = CMarketData::HkMidnight(std::min(to, now));
            const std::vector<CMarketData::Trade>* made = market.MadeTrades(s->code);
            if (made && day == CMarketData::HkMidnight(now)) {
                for (const CMarketData::Trade& t : *made) {
                    if (CMarketData::HkMidnight(t.time) != day) continue;
                    all.push_back({t.time, t.price, t.price, t.price, t.price, t.volume, t.volume * t.price, 0});
                    sides.push_back(t.side);
                }
            } else {
                all = market.DayMinutes(s->code, day, now);
            }
            break;
        }
        default: all = std::move(days); break;
        }
    }
    std::size_t end = all.size();
    if (!timeCode.empty()) {
        bool daily = p == 'D' || p == 'W' || p == 'O' || p == '?';
        end = 0;
        for (std::size_t i = 0; i < all.size(); ++i) {
            std::int64_t t = daily ? (all[i].time + kHk) / 86400 : all[i].time;
            std::int64_t limit = daily ? (to + kHk) / 86400 : to;
            if (t <= limit) end = i + 1;
        }
    }
    std::size_t begin = end > static_cast<std::size_t>(wanted) ? end - static_cast<std::size_t>(wanted) : 0;

    std::snprintf(head, sizeof head, "DT%02d+", slot);
    std::string text = head;
    for (std::size_t i = begin; i < end; ++i) {
        const Bar& b = all[i];
        // A half hour's letter reads 'A' as :30 and 'B' as the next hour:
        // the letter of the half hour before the stamp names the stamp.
        std::string r = "R" + EncodeTime(p, p == 'F' ? b.time - 1800 : b.time);
        for (char f : fields) {
            switch (f) {
            case 'C': r += " " + Token('C', b.close, decimals); break;
            case 'H': r += " " + Token('H', b.high, decimals); break;
            case 'L': r += " " + Token('L', b.low, decimals); break;
            case 'O': r += " " + Token('O', b.open, decimals); break;
            case 'V': r += " " + Token('V', b.volume, 0); break;
            case 'T': r += " " + Token('T', b.turnover, 0); break;
            case 'I': r += " " + Token('I', b.oi, 0); break;
            case 'F': r += (i % 2) ? " FA" : " FB"; break;
            default: break;
            }
        }
        // The day's trades carry their side.
        if (p == ';' && !sides.empty()) r += std::string(" F") + sides[i];
        else if (p == ';') r += (i % 3 == 0) ? " FA" : (i % 3 == 1) ? " FB" : " FX";
        for (int copy = 0; copy < (p == ';' && tradePairs ? 2 : 1); ++copy) {
            if (text.size() + 1 + r.size() > kMaxText) {
                out.push_back(text);
                text = head;
            }
            text += " " + r;
        }
    }
    if (text.size() > 5) out.push_back(text);
    std::snprintf(head, sizeof head, "DT%02d-", slot);
    out.push_back(head);
    return out;
}
