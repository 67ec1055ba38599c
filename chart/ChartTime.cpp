/*
 * Converts between seconds since 1970 and local calendar fields in the program clock's zone, packs
 * and unpacks the compact letter time code, and answers, per period type, where a bar's period
 * starts, when a new bar is due and what time that bar gets. Every local conversion adds
 * ZoneSeconds before splitting into days and subtracts it afterwards, and FloorDiv keeps times
 * before 1970 on the right day. PeriodStart, IsNewBarDue and NextBarTime all go through
 * ChartLocalFields and ChartFromLocal, so an out-of-range field they build rolls into the next
 * unit instead of failing.
 */
#include "chart/ChartTime.h"

#include "platform/TextHelpers.h"
#include "platform/Time.h"

#include <cstdio>

namespace {
constexpr std::int64_t kDay = 86400;

std::int64_t ZoneSeconds() { return static_cast<std::int64_t>(ProgramClock::ZoneMinutesEast()) * 60; }

// Division that rounds toward negative infinity: FloorDiv(-1, 86400) is -1, not 0, so the last
// second before local midnight at the 1970 start still falls on the day before.
std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
    std::int64_t q = a / b;
    return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

// Local midnight of the day of t.
std::int64_t LocalMidnight(std::int64_t t) {
    std::int64_t local = t + ZoneSeconds();
    return FloorDiv(local, kDay) * kDay - ZoneSeconds();
}
}  // namespace

ChartLocalTime ChartLocalFields(std::int64_t t) {
    ChartLocalTime f;
    std::int64_t local = t + ZoneSeconds();
    // rest always lies in 0..86399, even for negative times, which the hour, minute and second
    // split relies on; for the weekday, days % 7 can be negative, and adding 7 keeps it positive,
    // so days -1 gives (-1 + 7 + 4) % 7 = 3, a Wednesday.
    std::int64_t days = FloorDiv(local, kDay);
    std::int64_t rest = local - days * kDay;
    CivilFromDays(days, f.year, f.month, f.day);
    f.hour = static_cast<int>(rest / 3600);
    f.minute = static_cast<int>(rest / 60 % 60);
    f.second = static_cast<int>(rest % 60);
    // 1970-01-01 was a Thursday.
    f.weekday = static_cast<int>(((days % 7) + 7 + 4) % 7);
    return f;
}

std::int64_t ChartFromLocal(int year, int month, int day, int hour, int minute, int second) {
    // Months outside 1..12 roll into the year.
    int m0 = month - 1;
    // For example, month 13 gives m0 12, one more year and m0 0 (January), and month 0 gives m0
    // -1, one less year and m0 11 (December). The day is then added as an offset from the 1st, so
    // day 0 is the last day of the month before.
    year += static_cast<int>(FloorDiv(m0, 12));
    m0 -= static_cast<int>(FloorDiv(m0, 12)) * 12;
    std::int64_t days = DaysFromCivil(year, m0 + 1, 1) + (day - 1);
    return days * kDay + static_cast<std::int64_t>(hour) * 3600 + static_cast<std::int64_t>(minute) * 60 + second -
           ZoneSeconds();
}

std::int64_t ChartNow() { return FloorDiv(ProgramClock::NowUtcMs(), 1000); }

std::int64_t DecodeChartTime(const char* code, std::size_t length) {
    auto ch = [&](std::size_t i) -> unsigned { return i < length ? static_cast<unsigned char>(code[i]) : 0u; };
    unsigned y = ch(0), mo = ch(1), d = ch(2), h = ch(3), mi = ch(4);
    // Each field is one byte. A year byte of 'A' (65) gives 1980, and anything below 'A' also
    // gives 1980. Month and day are the byte minus 64, so 'A' is 1. Hour 'C' is 0 and each byte
    // above it adds one, 'B' is 12, and anything lower is 0.
    int year = y < 'A' ? 1980 : static_cast<int>(y) + 1915;
    int month = mo < 'A' ? 1 : static_cast<int>(mo) - 64;
    int day = d < 'A' ? 1 : static_cast<int>(d) - 64;
    int hour = h > 'B' ? static_cast<int>(h) - 67 : (h == 'B' ? 12 : 0);
    int minute = 0;
    // Minute bytes from 'G' up carry the minute itself ('G' is 0), 'C' to 'F' are the quarters 0,
    // 15, 30 and 45, and 'A' is 30. 'B' returns hour:00 plus an hour straight away, without
    // reading any seconds.
    if (mi > 'F') minute = static_cast<int>(mi) - 71;
    else if (mi >= 'C') minute = static_cast<int>(mi - 'C') * 15;
    else if (mi == 'A') minute = 30;
    else if (mi == 'B') minute = 60;
    if (minute == 60) return ChartFromLocal(year, month, day, hour, 0, 0) + 3600;
    // Seconds: a decimal integer from position 5 (at most 9 digits read).
    long long seconds = 0;
    bool negative = false;
    std::size_t i = 5;
    while (i < length && code[i] == ' ') ++i;
    // Leading spaces and one sign are accepted; the 9-digit cap keeps the value below 10^9, well
    // inside long long.
    if (i < length && (code[i] == '-' || code[i] == '+')) negative = code[i++] == '-';
    for (int n = 0; i < length && n < 9 && code[i] >= '0' && code[i] <= '9'; ++i, ++n) seconds = seconds * 10 + (code[i] - '0');
    if (negative) seconds = -seconds;
    return ChartFromLocal(year, month, day, hour, minute, 0) + seconds;
}

std::string EncodeChartTime(int type, std::int64_t time) {
    ChartLocalTime f = ChartLocalFields(time);
    std::string c;
    // Each field inverts DecodeChartTime's reading: the year minus 1915 (1980 gives 'A'), 64 plus
    // the month or the day, and 'C' plus the hour.
    c.push_back(static_cast<char>(f.year - 1915));
    c.push_back(static_cast<char>('A' + f.month - 1));
    c.push_back(static_cast<char>(64 + f.day));
    char hour = static_cast<char>('C' + f.hour);
    switch (type) {
    // Types 0 to 2 append the minute byte and two decimal seconds, which DecodeChartTime reads
    // from position 5.
    case 0: case 1: case 2: {
        char sec[8];
        std::snprintf(sec, sizeof sec, "%02d", f.second);
        c.push_back(hour);
        c.push_back(static_cast<char>('G' + f.minute));
        c += sec;
        break;
    }
    case 3: case 4: c.push_back(hour); c.push_back(static_cast<char>('G' + f.minute)); break;
    // Type 5 sends the quarter ('C' + minute / 15) and type 6 'A' or 'B' by half hour. Types 7 and
    // 12 send a '*' minute, which decodes as minute 0. Types 8 to 10 send "**", which decodes as
    // hour 0, minute 0. Type 11 and unknown types stop after the day.
    case 5: c.push_back(hour); c.push_back(static_cast<char>('C' + f.minute / 15)); break;
    case 6: c.push_back(hour); c.push_back(static_cast<char>('A' + f.minute / 30)); break;
    case 7: case 12: c.push_back(hour); c.push_back('*'); break;
    case 8: case 9: case 10: c += "**"; break;
    default: break;
    }
    return c;
}

char PeriodWireLetter(int type) {
    static const char k[] = {';', 'T', 'R', 'M', 'V', 'Q', 'F', 'H', 'D', 'W', 'O', '?', 'H'};
    // Out-of-range types give '?'; the two tables hold one entry for each type from 0 to 12 and
    // differ only at type 12.
    return type >= 0 && type < PERIOD_COUNT ? k[type] : '?';
}

char PeriodKeyLetter(int type) {
    static const char k[] = {';', 'T', 'R', 'M', 'V', 'Q', 'F', 'H', 'D', 'W', 'O', '?', '8'};
    return type >= 0 && type < PERIOD_COUNT ? k[type] : '?';
}

const char* PeriodFieldSet(int type) {
    switch (type) {
    // Types 0, 1, 11 and unknown types share one set, type 2 adds one letter, the bar types 3 to 7
    // and 12 share another, and day, week and month add one letter to that.
    case 0: case 1: return "CVT";
    case 2: return "CVTF";
    case 3: case 4: case 5: case 6: case 7: case 12: return "HLCOVT";
    case 8: case 9: case 10: return "HLCOVTI";
    default: return "CVT";
    }
}

bool PeriodHasHighLow(int type) { return type >= 3 && type <= 12 && type != 11; }

std::int64_t PeriodStart(int type, std::int64_t now) {
    ChartLocalTime f = ChartLocalFields(now);
    switch (type) {
    // Types 0 to 2 have no period, so the start is now itself. The week goes back f.weekday days
    // to Sunday, and ChartFromLocal rolls that across a month start: day 2 on a Tuesday gives day
    // 0, the previous month's last day.
    case 0: case 1: case 2: return now;
    case 3: return ChartFromLocal(f.year, f.month, f.day, f.hour, f.minute, 0);
    case 4: return ChartFromLocal(f.year, f.month, f.day, f.hour, f.minute - f.minute % 5, 0);
    case 5: return ChartFromLocal(f.year, f.month, f.day, f.hour, f.minute - f.minute % 15, 0);
    // The first half hour runs to minute 30 inclusive.
    case 6: return ChartFromLocal(f.year, f.month, f.day, f.hour, f.minute <= 30 ? 0 : 30, 0);
    case 7: return ChartFromLocal(f.year, f.month, f.day, f.hour, 0, 0);
    case 8: return ChartFromLocal(f.year, f.month, f.day, 0, 0, 0);
    case 9: return ChartFromLocal(f.year, f.month, f.day - f.weekday, 0, 0, 0);
    case 10: return ChartFromLocal(f.year, f.month, 1, 0, 0, 0);
    case 11: return ChartFromLocal(f.year, 1, 1, 0, 0, 0);
    case 12: return ChartFromLocal(f.year, f.month, f.day, f.hour - f.hour % 8, 0, 0);
    default: return 0;
    }
}

bool IsNewBarDue(int type, std::int64_t start, std::int64_t now) {
    std::int64_t elapsed = now - start;
    switch (type) {
    // Thresholds use whole units by integer division: for type 4, a start of 10:00:00 is due at
    // 10:05:00 (300 / 60 = 5) but not at 10:04:59 (299 / 60 = 4). Month and year compare calendar
    // fields instead of lengths.
    case 3: return elapsed > 54;
    case 4: return elapsed / 60 >= 5;
    case 5: return elapsed / 60 >= 15;
    case 6: return elapsed / 60 >= 30;
    case 7: return elapsed / 3600 >= 1;
    case 8: return elapsed / kDay >= 1;
    case 9: return elapsed / kDay >= 7;
    case 10: {
        ChartLocalTime a = ChartLocalFields(start), b = ChartLocalFields(now);
        return a.month != b.month || a.year != b.year;
    }
    case 11: return ChartLocalFields(start).year != ChartLocalFields(now).year;
    case 12: return elapsed / 3600 >= 8;
    default: return false;
    }
}

std::int64_t NextBarTime(int type, std::int64_t now) {
    ChartLocalTime f = ChartLocalFields(now);
    switch (type) {
    case 3: return ChartFromLocal(f.year, f.month, f.day, f.hour, f.minute + 1, 0);
    case 4: case 5: case 7: case 12: {
        // Type 12 adds 8 hours to its start; types 4, 5 and 7 add 5, 15 or 60 minutes.
        if (type == 12) return PeriodStart(12, now) + 28800;
        return PeriodStart(type, now) + (type == 4 ? 300 : type == 5 ? 900 : 3600);
    }
    // The half hour the minute falls in, whatever the period start says of minute 30.
    case 6: return ChartFromLocal(f.year, f.month, f.day, f.hour, f.minute - f.minute % 30, 0) + 1800;
    // Day gives the next local midnight. Week moves forward 7 - weekday days to the next Sunday,
    // for example 4 days from a Wednesday. Other types return now unchanged.
    case 8: return LocalMidnight(now) + kDay;
    case 9: return LocalMidnight(now) + static_cast<std::int64_t>(7 - f.weekday) * kDay;
    default: return now;
    }
}

CString GetPeriodCaption(int type, int language) {
    static const wchar_t* const en[] = {L"Intraday", L"Change", L"Tick", L"Minute", L"5Min", L"15Min", L"30Min",
                                        L"Hourly", L"Daily", L"Weekly", L"Monthly", L"Yearly", L"8-HR"};
    static const wchar_t* const tc[] = {L"當天", L"變動", L"即市", L"分鐘", L"五分", L"15分", L"30分",
                                        L"小時", L"日線", L"週線", L"月線", L"年線", L"8-hr"};
    static const wchar_t* const sc[] = {L"当天", L"变动", L"即市", L"分钟", L"五分", L"15分", L"30分",
                                        L"小时", L"日线", L"周线", L"月线", L"年线", L"8-hr"};
    // Language 1 is English, 2 is Simplified and any other value is Traditional; out-of-range
    // types give an empty string.
    if (type < 0 || type >= PERIOD_COUNT) return CString();
    if (language == 1) return en[type];
    return language == 2 ? sc[type] : tc[type];
}
