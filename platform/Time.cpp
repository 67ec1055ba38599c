/*
 * Keeps one process-wide program clock and builds Windows-style date, file-time, tick and
 * formatting calls on it. Every ProgramClock method locks the shared ClockState. In real mode,
 * wall time is the host UTC plus a stored offset; in manual mode, wall and monotonic time are
 * fixed values that only explicit calls move. Conversions all go through Unix milliseconds:
 * DaysFromCivil and CivilFromDays map dates to day counts, SystemTimeFromMs and MsFromSystemTime
 * split or join fields, and FILETIME is that count moved to a 1601 base in 100-ns units. Local
 * time is UTC plus the zone minutes read at each call, and CTime keeps whole UTC seconds that it
 * turns into local fields only when read.
 */
#include "platform/Time.h"

#include <chrono>
#include <cstring>
#include <mutex>
#include <string>

namespace {
constexpr int kDefaultZoneMinutes = 480;  // Hong Kong
// Added to Unix milliseconds to get milliseconds since 1601; FILETIME conversions multiply or
// divide by 10000 around it.
constexpr std::int64_t kFileTimeEpochDiffMs = 11644473600000LL;  // 1601 -> 1970

// Shared by every ProgramClock method under its mutex. Which fields matter depends on manual: real
// mode uses offsetMs and start, and manual mode uses the two manual values.
struct ClockState {
    std::mutex mutex;
    bool manual = false;
    std::int64_t offsetMs = 0;      // real mode: added to the host's UTC
    std::int64_t manualUtcMs = 0;   // manual mode: the wall time
    std::int64_t manualMonoMs = 0;  // manual mode: the monotonic time
    int zoneMinutes = kDefaultZoneMinutes;
    // Captured when the state is first built, so real-mode monotonic time counts from the first
    // ProgramClock call, not from program start.
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
};

ClockState& State() {
    // A function-local static is initialised once, even if several threads make the first call at
    // the same time.
    static ClockState& s = *new ClockState;  // never destroyed: usable at exit
    return s;
}

std::int64_t HostUtcMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

// Division that rounds toward minus infinity, unlike C++ '/' which truncates. Example:
// FloorDiv(-1, 12) gives q = 0, the remainder -1 is nonzero and the signs differ, so q becomes -1.
// Calendar and day splits rely on this for times before 1970.
std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
    std::int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return q;
}

const wchar_t* const kDayShort[] = {L"Sun", L"Mon", L"Tue", L"Wed", L"Thu", L"Fri", L"Sat"};
const wchar_t* const kDayLong[] = {L"Sunday", L"Monday", L"Tuesday", L"Wednesday", L"Thursday", L"Friday", L"Saturday"};
const wchar_t* const kMonShort[] = {L"Jan", L"Feb", L"Mar", L"Apr", L"May", L"Jun",
                                    L"Jul", L"Aug", L"Sep", L"Oct", L"Nov", L"Dec"};
const wchar_t* const kMonLong[] = {L"January", L"February", L"March",     L"April",   L"May",      L"June",
                                   L"July",    L"August",   L"September", L"October", L"November", L"December"};

// Writes exactly two digits, so values of 100 or more lose their high digits. With noPad, values
// below 10 give one digit; 7 gives "7" instead of "07".
void Put2(std::wstring& out, int v, bool noPad = false) {
    if (noPad && v < 10) {
        out += static_cast<wchar_t>(L'0' + v);
        return;
    }
    out += static_cast<wchar_t>(L'0' + (v / 10) % 10);
    out += static_cast<wchar_t>(L'0' + v % 10);
}

// Counts from 1, so January 1 gives 1 and December 31 of a leap year gives 366.
int DayOfYear(const SYSTEMTIME& st) {
    return static_cast<int>(DaysFromCivil(st.wYear, st.wMonth, st.wDay) - DaysFromCivil(st.wYear, 1, 1)) + 1;
}

// Expands strftime-style '%' conversions from the fields of st. An optional '#' after '%' drops
// leading zeros for the two-digit fields. A null fmt gives an empty string.
CString FormatFields(const SYSTEMTIME& st, const wchar_t* fmt) {
    std::wstring out;
    if (!fmt) return CString();
    for (const wchar_t* p = fmt; *p; ++p) {
        if (*p != L'%') {
            out += *p;
            continue;
        }
        ++p;
        bool np = false;  // "#": no leading zeros
        if (*p == L'#') {
            np = true;
            ++p;
        }
        switch (*p) {
            // A '%' or '%#' at the end of fmt stops here and keeps the text so far. Returning
            // matters because the loop's ++p would otherwise step past the terminator.
            case L'\0': return CString(out);
            case L'Y': out += std::to_wstring(st.wYear); break;
            case L'y': Put2(out, st.wYear % 100, np); break;
            case L'm': Put2(out, st.wMonth, np); break;
            case L'd': Put2(out, st.wDay, np); break;
            case L'H': Put2(out, st.wHour, np); break;
            case L'I': Put2(out, st.wHour % 12 == 0 ? 12 : st.wHour % 12, np); break;
            case L'M': Put2(out, st.wMinute, np); break;
            case L'S': Put2(out, st.wSecond, np); break;
            case L'p': out += st.wHour < 12 ? L"AM" : L"PM"; break;
            // The % 7 keeps the index inside the seven names even if wDayOfWeek is out of range.
            case L'a': out += kDayShort[st.wDayOfWeek % 7]; break;
            case L'A': out += kDayLong[st.wDayOfWeek % 7]; break;
            // Maps month 1 to index 0 and month 12 to index 11; any month value stays within the
            // table.
            case L'b': out += kMonShort[(st.wMonth + 11) % 12]; break;
            case L'B': out += kMonLong[(st.wMonth + 11) % 12]; break;
            case L'w': out += static_cast<wchar_t>(L'0' + st.wDayOfWeek % 7); break;
            case L'j': {
                int d = DayOfYear(st);
                // Always three digits: day 45 gives '0' and then "45", so "045".
                out += static_cast<wchar_t>(L'0' + d / 100);
                Put2(out, d % 100);
                break;
            }
            case L'x':
                Put2(out, st.wMonth); out += L'/'; Put2(out, st.wDay); out += L'/'; Put2(out, st.wYear % 100);
                break;
            case L'X':
                Put2(out, st.wHour); out += L':'; Put2(out, st.wMinute); out += L':'; Put2(out, st.wSecond);
                break;
            case L'c':
                Put2(out, st.wMonth); out += L'/'; Put2(out, st.wDay); out += L'/'; Put2(out, st.wYear % 100);
                out += L' ';
                Put2(out, st.wHour); out += L':'; Put2(out, st.wMinute); out += L':'; Put2(out, st.wSecond);
                break;
            case L'%': out += L'%'; break;
            // Unknown conversions are copied through as written, for example "%Q" stays "%Q".
            default: out += L'%'; out += *p; break;
        }
    }
    return CString(out);
}
}  // namespace

// ---------------------------------------------------------------------------
std::int64_t ProgramClock::NowUtcMs() {
    ClockState& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    // In real mode the offset is added to a fresh host reading, so a stepped clock keeps running
    // at host speed.
    return s.manual ? s.manualUtcMs : HostUtcMs() + s.offsetMs;
}

std::int64_t ProgramClock::NowLocalMs() {
    // Takes the clock lock and the zone lock in two separate steps; with zone 480, a UTC reading
    // of 0 gives 28800000.
    std::int64_t utc = NowUtcMs();
    return utc + static_cast<std::int64_t>(ZoneMinutesEast()) * 60000;
}

std::int64_t ProgramClock::MonotonicMs() {
    ClockState& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    // Manual monotonic time stands still until Advance or AdvanceMonotonic moves it.
    if (s.manual) return s.manualMonoMs;
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now() - s.start).count();
}

void ProgramClock::SetUtcMs(std::int64_t utcMs) {
    ClockState& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    // Real mode stores the gap to the host clock instead of a time. Example: host reads 1000 and
    // utcMs is 5000, so offsetMs becomes 4000 and NowUtcMs keeps reading 4000 ahead.
    if (s.manual) s.manualUtcMs = utcMs;
    else s.offsetMs = utcMs - HostUtcMs();
}

void ProgramClock::SetZoneMinutesEast(int minutes) {
    ClockState& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.zoneMinutes = minutes;
}

int ProgramClock::ZoneMinutesEast() {
    ClockState& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.zoneMinutes;
}

// Leaves offsetMs and zoneMinutes as they were; only UseReal resets them.
void ProgramClock::UseManual(std::int64_t utcMs, std::int64_t monotonicMs) {
    ClockState& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.manual = true;
    s.manualUtcMs = utcMs;
    s.manualMonoMs = monotonicMs;
}

// Resets the zone as well as the offset, so a test's SetZoneMinutesEast does not outlive the
// switch back.
void ProgramClock::UseReal() {
    ClockState& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.manual = false;
    s.offsetMs = 0;
    s.zoneMinutes = kDefaultZoneMinutes;
}

bool ProgramClock::IsManual() {
    ClockState& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.manual;
}

void ProgramClock::Advance(std::int64_t ms) {
    ClockState& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    // Negative steps are ignored, so Advance never moves manual time backward.
    if (!s.manual || ms < 0) return;
    s.manualUtcMs += ms;
    s.manualMonoMs += ms;
}

void ProgramClock::AdvanceMonotonic(std::int64_t ms) {
    ClockState& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    // Moves elapsed time without moving the wall clock.
    if (!s.manual || ms < 0) return;
    s.manualMonoMs += ms;
}

std::int64_t ProgramClock::FromLocal(int year, int month, int day, int hour, int minute, int second) {
    // Reads the zone at call time. With zone 480, FromLocal(1970, 1, 1, 8) is 0.
    return FromUtc(year, month, day, hour, minute, second) - static_cast<std::int64_t>(ZoneMinutesEast()) * 60000;
}

std::int64_t ProgramClock::FromUtc(int year, int month, int day, int hour, int minute, int second) {
    // Fields are not range-checked, and out-of-range values carry over: FromUtc(1970, 1, 1, 24)
    // equals FromUtc(1970, 1, 2), which is 86400000.
    return ((DaysFromCivil(year, month, day) * 24 + hour) * 60 + minute) * 60000LL + second * 1000LL;
}

// ---------------------------------------------------------------------------
std::int64_t DaysFromCivil(int year, int month, int day) {
    // Normalise the month first so callers may pass 13 or 0.
    std::int64_t y = year + FloorDiv(month - 1, 12);
    // Example: month 0 gives FloorDiv(-1, 12) = -1, so the year drops by one and m becomes 12.
    std::int64_t m = month - 12 * FloorDiv(month - 1, 12);
    // Counts years from March, so a leap day falls at the end of its year.
    y -= m <= 2;
    // Years are grouped in 400-year cycles of 146097 days each.
    const std::int64_t era = FloorDiv(y, 400);
    const std::int64_t yoe = y - era * 400;
    // Day within the March-based year: March gives 0 and the months follow at fixed
    // 153-days-per-5-months steps.
    const std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // The constant makes 1970-01-01 day 0: that date gives y = 1969, era 4, yoe 369, doy 306 and
    // doe 135080, and 4 * 146097 + 135080 is exactly 719468.
    return era * 146097 + doe - 719468;
}

// Inverse of DaysFromCivil; days may be negative, and FloorDiv keeps doe within one 400-year
// cycle.
void CivilFromDays(std::int64_t z, int& year, int& month, int& day) {
    z += 719468;
    const std::int64_t era = FloorDiv(z, 146097);
    const std::int64_t doe = z - era * 146097;
    // Turns the day of the cycle into the year of the cycle by correcting for leap days at 4, 100
    // and 400 years.
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t y = yoe + era * 400;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    // Goes from March-based months back to 1–12, and then moves January and February into the next
    // year.
    month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    year = static_cast<int>(y + (month <= 2));
}

SYSTEMTIME SystemTimeFromMs(std::int64_t ms) {
    SYSTEMTIME st{};
    // Floor division keeps rem in [0, 86400000). Example: ms = -1 gives days = -1 and rem =
    // 86399999, which is 1969-12-31 23:59:59.999.
    std::int64_t days = FloorDiv(ms, 86400000LL);
    std::int64_t rem = ms - days * 86400000LL;
    int y, m, d;
    CivilFromDays(days, y, m, d);
    st.wYear = static_cast<WORD>(y);
    st.wMonth = static_cast<WORD>(m);
    st.wDay = static_cast<WORD>(d);
    // Adding 11 makes the C++ remainder, which is -6..0 for negative days, nonnegative: day -1
    // gives 10 % 7 = 3, Wednesday.
    st.wDayOfWeek = static_cast<WORD>(((days % 7) + 11) % 7);  // 1970-01-01 was a Thursday
    st.wHour = static_cast<WORD>(rem / 3600000);
    st.wMinute = static_cast<WORD>(rem / 60000 % 60);
    st.wSecond = static_cast<WORD>(rem / 1000 % 60);
    st.wMilliseconds = static_cast<WORD>(rem % 1000);
    return st;
}

std::int64_t MsFromSystemTime(const SYSTEMTIME& st) {
    return ((DaysFromCivil(st.wYear, st.wMonth, st.wDay) * 24 + st.wHour) * 60 + st.wMinute) * 60000LL +
           st.wSecond * 1000LL + st.wMilliseconds;
}

namespace {
// The round trip rejects days the month does not have. For 2025-02-30, the ms value lands on March
// 2, whose wDay 2 differs from 30, so the time is refused.
bool ValidSystemTime(const SYSTEMTIME* st) {
    return st && st->wYear >= 1601 && st->wYear <= 30827 && st->wMonth >= 1 && st->wMonth <= 12 && st->wDay >= 1 &&
           st->wDay <= 31 && st->wHour < 24 && st->wMinute < 60 && st->wSecond < 60 && st->wMilliseconds < 1000 &&
           SystemTimeFromMs(MsFromSystemTime(*st)).wDay == st->wDay;
}
}  // namespace

void GetLocalTime(LPSYSTEMTIME st) {
    // A null pointer is ignored; there is no error path.
    if (st) *st = SystemTimeFromMs(ProgramClock::NowLocalMs());
}

void GetSystemTime(LPSYSTEMTIME st) {
    if (st) *st = SystemTimeFromMs(ProgramClock::NowUtcMs());
}

BOOL SetLocalTime(const SYSTEMTIME* st) {
    if (!ValidSystemTime(st)) return FALSE;
    // The local fields are made UTC by subtracting the zone before the clock is stepped.
    ProgramClock::SetUtcMs(MsFromSystemTime(*st) - static_cast<std::int64_t>(ProgramClock::ZoneMinutesEast()) * 60000);
    return TRUE;
}

BOOL SetSystemTime(const SYSTEMTIME* st) {
    if (!ValidSystemTime(st)) return FALSE;
    ProgramClock::SetUtcMs(MsFromSystemTime(*st));
    return TRUE;
}

// The cast keeps the low 32 bits, so the tick count wraps about every 49.7 days.
DWORD GetTickCount() { return static_cast<DWORD>(ProgramClock::MonotonicMs()); }

DWORD GetTimeZoneInformation(TIME_ZONE_INFORMATION* tzi) {
    if (!tzi) return TIME_ZONE_ID_UNKNOWN;
    // Zeroing leaves the daylight dates and biases at 0, and it gives both names a terminator at
    // index 31, past the 31 copied characters.
    std::memset(tzi, 0, sizeof(*tzi));
    // Bias is minutes west, so zone 480 gives -480.
    tzi->Bias = -ProgramClock::ZoneMinutesEast();
    const wchar_t* name = L"China Standard Time";
    std::wcsncpy(tzi->StandardName, name, 31);
    std::wcsncpy(tzi->DaylightName, name, 31);
    return TIME_ZONE_ID_UNKNOWN;
}

FILETIME FileTimeFromUnixMs(std::int64_t ms) {
    // Shifts to the 1601 base and scales milliseconds to 100-ns units, then splits the value into
    // its low and high 32-bit halves.
    std::uint64_t v = static_cast<std::uint64_t>(ms + kFileTimeEpochDiffMs) * 10000ULL;
    return FILETIME{static_cast<DWORD>(v & 0xFFFFFFFFu), static_cast<DWORD>(v >> 32)};
}

std::int64_t UnixMsFromFileTime(const FILETIME& ft) {
    std::uint64_t v = (static_cast<std::uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
    // Integer division drops any part below one millisecond.
    return static_cast<std::int64_t>(v / 10000ULL) - kFileTimeEpochDiffMs;
}

BOOL SystemTimeToFileTime(const SYSTEMTIME* st, LPFILETIME ft) {
    if (!ft || !ValidSystemTime(st)) return FALSE;
    *ft = FileTimeFromUnixMs(MsFromSystemTime(*st));
    return TRUE;
}

BOOL FileTimeToSystemTime(const FILETIME* ft, LPSYSTEMTIME st) {
    // A set top bit would turn negative when cast to int64_t in UnixMsFromFileTime, so such values
    // are refused.
    if (!ft || !st || (ft->dwHighDateTime & 0x80000000u)) return FALSE;
    *st = SystemTimeFromMs(UnixMsFromFileTime(*ft));
    return TRUE;
}

BOOL FileTimeToLocalFileTime(const FILETIME* ft, LPFILETIME local) {
    if (!ft || !local) return FALSE;
    *local = FileTimeFromUnixMs(UnixMsFromFileTime(*ft) + ProgramClock::ZoneMinutesEast() * 60000LL);
    return TRUE;
}

BOOL LocalFileTimeToFileTime(const FILETIME* local, LPFILETIME ft) {
    if (!ft || !local) return FALSE;
    *ft = FileTimeFromUnixMs(UnixMsFromFileTime(*local) - ProgramClock::ZoneMinutesEast() * 60000LL);
    return TRUE;
}

LONG CompareFileTime(const FILETIME* a, const FILETIME* b) {
    std::uint64_t x = (static_cast<std::uint64_t>(a->dwHighDateTime) << 32) | a->dwLowDateTime;
    std::uint64_t y = (static_cast<std::uint64_t>(b->dwHighDateTime) << 32) | b->dwLowDateTime;
    // Compares the joined 64-bit values and returns -1, 0 or 1.
    return x < y ? -1 : (x > y ? 1 : 0);
}

// ---------------------------------------------------------------------------
CTime::CTime(int year, int month, int day, int hour, int minute, int second, int)
    : m_time(FloorDiv(ProgramClock::FromLocal(year, month, day, hour, minute, second), 1000)) {}

// The nDST argument is ignored, like the sixth argument of the delegated constructor.
CTime::CTime(const SYSTEMTIME& st, int)
    : CTime(st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond) {}

CTime::CTime(const FILETIME& ft, int) {
    // A FILETIME given to CTime is UTC; the fields then read in local time.
    m_time = FloorDiv(UnixMsFromFileTime(ft), 1000);
}

// Rounds down to whole seconds, also for times before 1970.
CTime CTime::GetCurrentTime() { return CTime(FloorDiv(ProgramClock::NowUtcMs(), 1000)); }

// Uses the same top-bit rule as FileTimeToSystemTime.
bool CTime::IsValidFILETIME(const FILETIME& ft) { return (ft.dwHighDateTime & 0x80000000u) == 0; }

SYSTEMTIME CTime::Local() const {
    // m_time holds whole seconds, so wMilliseconds of the result is always 0.
    return SystemTimeFromMs(m_time * 1000 + static_cast<std::int64_t>(ProgramClock::ZoneMinutesEast()) * 60000);
}

int CTime::GetYear() const { return Local().wYear; }
int CTime::GetMonth() const { return Local().wMonth; }
int CTime::GetDay() const { return Local().wDay; }
int CTime::GetHour() const { return Local().wHour; }
int CTime::GetMinute() const { return Local().wMinute; }
int CTime::GetSecond() const { return Local().wSecond; }
// Shifts 0 = Sunday to 1 = Sunday.
int CTime::GetDayOfWeek() const { return Local().wDayOfWeek + 1; }

// The result is always TRUE.
BOOL CTime::GetAsSystemTime(SYSTEMTIME& st) const {
    st = Local();
    return TRUE;
}

namespace {
// The memset leaves tm_isdst and any extra tm fields at 0. A null out gives nullptr with nothing
// written.
struct tm* FillTm(const SYSTEMTIME& st, struct tm* out) {
    if (!out) return nullptr;
    std::memset(out, 0, sizeof(*out));
    out->tm_year = st.wYear - 1900;
    out->tm_mon = st.wMonth - 1;
    out->tm_mday = st.wDay;
    out->tm_hour = st.wHour;
    out->tm_min = st.wMinute;
    out->tm_sec = st.wSecond;
    out->tm_wday = st.wDayOfWeek;
    out->tm_yday = DayOfYear(st) - 1;
    return out;
}
}  // namespace

struct tm* CTime::GetLocalTm(struct tm* out) const { return FillTm(Local(), out); }
// Uses UTC fields, without the zone shift that Local applies.
struct tm* CTime::GetGmtTm(struct tm* out) const { return FillTm(SystemTimeFromMs(m_time * 1000), out); }

CString CTime::Format(const wchar_t* fmt) const { return FormatFields(Local(), fmt); }
// Formats the UTC fields with the same conversions as Format.
CString CTime::FormatGmt(const wchar_t* fmt) const { return FormatFields(SystemTimeFromMs(m_time * 1000), fmt); }
