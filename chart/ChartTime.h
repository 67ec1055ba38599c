// The compact time code of chart records and requests, the local calendar
// fields of a bar time, and the table of period types 0 to 12: the letters
// a request and the manager's keys use, the fields asked for, where the
// current period starts, when the minute pass owes a new bar and the time
// that bar gets.
#pragma once

#include "platform/CString.h"

#include <cstdint>
#include <string>

// Period types.
enum CHART_PERIOD {
    PERIOD_TRADES = 0, PERIOD_CHANGE = 1, PERIOD_TICK = 2, PERIOD_MINUTE = 3, PERIOD_5MIN = 4,
    PERIOD_15MIN = 5, PERIOD_30MIN = 6, PERIOD_HOUR = 7, PERIOD_DAY = 8, PERIOD_WEEK = 9,
    PERIOD_MONTH = 10, PERIOD_YEAR = 11, PERIOD_8HOUR = 12, PERIOD_COUNT = 13
};

// Local calendar fields of a time on the program's clock zone.
struct ChartLocalTime {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, weekday = 0;  // Sunday = 0
};
ChartLocalTime ChartLocalFields(std::int64_t t);
// The time of local calendar fields (seconds past 59 and the like roll over).
std::int64_t ChartFromLocal(int year, int month, int day, int hour, int minute, int second);
// Now, seconds since 1970 on the program's clock.
std::int64_t ChartNow();

// Decodes a time code; characters past the end of a short code count as
// below 'A' (their defaults), and the seconds are read as at most 9 digits.
std::int64_t DecodeChartTime(const char* code, std::size_t length);
inline std::int64_t DecodeChartTime(const std::string& code) { return DecodeChartTime(code.data(), code.size()); }
// The code of a request's time for a period type; raw bytes (a minute
// letter of 57 to 59 is a byte above 127).
std::string EncodeChartTime(int type, std::int64_t time);

char PeriodWireLetter(int type);
char PeriodKeyLetter(int type);
const char* PeriodFieldSet(int type);
// Start of the current period at `now`.
std::int64_t PeriodStart(int type, std::int64_t now);
// Whether the minute pass owes a new bar, `start` being the entry's period start.
bool IsNewBarDue(int type, std::int64_t start, std::int64_t now);
// The time of the flat bar the minute pass appends at `now`.
std::int64_t NextBarTime(int type, std::int64_t now);
// Whether the type's bars carry a high and a low (types 0 to 2 and 11 carry
// only the close).
bool PeriodHasHighLow(int type);

// The caption of a period type in a language (0 Traditional, 1 English, 2 Simplified).
CString GetPeriodCaption(int type, int language);
