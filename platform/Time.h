// The one program clock and the time types built on it.
//
// Wall time is UTC milliseconds; local time is wall time plus the device's
// zone bias (Hong Kong, UTC+8 with no daylight saving, unless a test sets
// another). SetLocalTime and SetSystemTime move an offset kept by the
// program, never the host's clock. The monotonic side (GetTickCount, and
// every watch that measures elapsed time) does not follow those steps.
//
// Tests switch the clock to manual mode and drive both sides:
//   ProgramClock::UseManual(ProgramClock::FromLocal(2026, 3, 2, 9, 30, 0));
//   ProgramClock::Advance(1500);  // wall and monotonic move 1.5 s
#pragma once

#include "platform/CString.h"
#include "platform/Types.h"

#include <cstdint>
#include <ctime>

struct SYSTEMTIME {
    WORD wYear;
    WORD wMonth;
    WORD wDayOfWeek;  // 0 = Sunday
    WORD wDay;
    WORD wHour;
    WORD wMinute;
    WORD wSecond;
    WORD wMilliseconds;
};
using LPSYSTEMTIME = SYSTEMTIME*;

// 100-nanosecond intervals since 1601-01-01 UTC.
struct FILETIME {
    DWORD dwLowDateTime;
    DWORD dwHighDateTime;
};
using LPFILETIME = FILETIME*;

struct TIME_ZONE_INFORMATION {
    LONG Bias;  // minutes, UTC = local + Bias (Hong Kong: -480)
    WCHAR StandardName[32];
    SYSTEMTIME StandardDate;
    LONG StandardBias;
    WCHAR DaylightName[32];
    SYSTEMTIME DaylightDate;
    LONG DaylightBias;
};
constexpr DWORD TIME_ZONE_ID_UNKNOWN = 0;
constexpr DWORD TIME_ZONE_ID_STANDARD = 1;

class ProgramClock {
public:
    // Wall time, UTC milliseconds since 1970-01-01 (offset applied).
    static std::int64_t NowUtcMs();
    // Local time of the device zone, milliseconds since 1970-01-01.
    static std::int64_t NowLocalMs();
    // Monotonic milliseconds since the clock started; never steps back.
    static std::int64_t MonotonicMs();

    // Steps the wall time so that it reads utcMs now (monotonic untouched).
    static void SetUtcMs(std::int64_t utcMs);
    // The device zone: minutes east of UTC (Hong Kong: 480).
    static void SetZoneMinutesEast(int minutes);
    static int ZoneMinutesEast();

    // Test controls. Manual mode: the clock stands still until Advance.
    static void UseManual(std::int64_t utcMs, std::int64_t monotonicMs = 1000000);
    static void UseReal();  // back to the host clock (offset cleared, zone reset)
    static bool IsManual();
    // Moves wall and monotonic time forward together (manual mode only).
    static void Advance(std::int64_t ms);
    // Moves only the monotonic side (manual mode only).
    static void AdvanceMonotonic(std::int64_t ms);

    // Milliseconds since 1970 UTC of a local date and time in the device zone.
    static std::int64_t FromLocal(int year, int month, int day, int hour = 0, int minute = 0, int second = 0);
    static std::int64_t FromUtc(int year, int month, int day, int hour = 0, int minute = 0, int second = 0);
};

// Date helpers on a proleptic Gregorian calendar (no host time zone involved).
std::int64_t DaysFromCivil(int year, int month, int day);
void CivilFromDays(std::int64_t days, int& year, int& month, int& day);
SYSTEMTIME SystemTimeFromMs(std::int64_t ms);
std::int64_t MsFromSystemTime(const SYSTEMTIME& st);  // wDayOfWeek ignored

// The OS names.
void GetLocalTime(LPSYSTEMTIME st);
void GetSystemTime(LPSYSTEMTIME st);
BOOL SetLocalTime(const SYSTEMTIME* st);
BOOL SetSystemTime(const SYSTEMTIME* st);
DWORD GetTickCount();
DWORD GetTimeZoneInformation(TIME_ZONE_INFORMATION* tzi);
BOOL SystemTimeToFileTime(const SYSTEMTIME* st, LPFILETIME ft);
BOOL FileTimeToSystemTime(const FILETIME* ft, LPSYSTEMTIME st);
BOOL FileTimeToLocalFileTime(const FILETIME* ft, LPFILETIME local);
BOOL LocalFileTimeToFileTime(const FILETIME* local, LPFILETIME ft);
LONG CompareFileTime(const FILETIME* a, const FILETIME* b);
FILETIME FileTimeFromUnixMs(std::int64_t ms);
std::int64_t UnixMsFromFileTime(const FILETIME& ft);

class CTimeSpan {
public:
    CTimeSpan() = default;
    CTimeSpan(std::int64_t seconds) : m_span(seconds) {}
    CTimeSpan(LONG days, int hours, int minutes, int seconds)
        : m_span(((static_cast<std::int64_t>(days) * 24 + hours) * 60 + minutes) * 60 + seconds) {}

    std::int64_t GetDays() const { return m_span / 86400; }
    std::int64_t GetTotalHours() const { return m_span / 3600; }
    int GetHours() const { return static_cast<int>(GetTotalHours() - GetDays() * 24); }
    std::int64_t GetTotalMinutes() const { return m_span / 60; }
    int GetMinutes() const { return static_cast<int>(GetTotalMinutes() - GetTotalHours() * 60); }
    std::int64_t GetTotalSeconds() const { return m_span; }
    int GetSeconds() const { return static_cast<int>(m_span - GetTotalMinutes() * 60); }
    std::int64_t GetTimeSpan() const { return m_span; }

    CTimeSpan operator+(CTimeSpan o) const { return CTimeSpan(m_span + o.m_span); }
    CTimeSpan operator-(CTimeSpan o) const { return CTimeSpan(m_span - o.m_span); }
    CTimeSpan& operator+=(CTimeSpan o) { m_span += o.m_span; return *this; }
    CTimeSpan& operator-=(CTimeSpan o) { m_span -= o.m_span; return *this; }
    auto operator<=>(const CTimeSpan&) const = default;

private:
    std::int64_t m_span = 0;
};

// Seconds since 1970 UTC; the calendar fields read in the device zone.
class CTime {
public:
    CTime() = default;
    CTime(std::int64_t t) : m_time(t) {}
    // A local date and time of the device zone (nDST ignored: no daylight).
    CTime(int year, int month, int day, int hour, int minute, int second, int nDST = -1);
    CTime(const SYSTEMTIME& st, int nDST = -1);
    CTime(const FILETIME& ft, int nDST = -1);

    static CTime GetCurrentTime();
    static bool IsValidFILETIME(const FILETIME& ft);

    std::int64_t GetTime() const { return m_time; }
    int GetYear() const;
    int GetMonth() const;
    int GetDay() const;
    int GetHour() const;
    int GetMinute() const;
    int GetSecond() const;
    int GetDayOfWeek() const;  // 1 = Sunday ... 7 = Saturday
    BOOL GetAsSystemTime(SYSTEMTIME& st) const;
    // Local calendar fields (tm_year from 1900, tm_mon from 0).
    struct tm* GetLocalTm(struct tm* out) const;
    struct tm* GetGmtTm(struct tm* out) const;

    // strftime's conversions, English names, the device zone.
    CString Format(const wchar_t* fmt) const;
    CString FormatGmt(const wchar_t* fmt) const;

    CTime operator+(CTimeSpan s) const { return CTime(m_time + s.GetTimeSpan()); }
    CTime operator-(CTimeSpan s) const { return CTime(m_time - s.GetTimeSpan()); }
    CTimeSpan operator-(CTime o) const { return CTimeSpan(m_time - o.m_time); }
    CTime& operator+=(CTimeSpan s) { m_time += s.GetTimeSpan(); return *this; }
    CTime& operator-=(CTimeSpan s) { m_time -= s.GetTimeSpan(); return *this; }
    auto operator<=>(const CTime&) const = default;

private:
    SYSTEMTIME Local() const;
    std::int64_t m_time = 0;
};
