/*
 * Builds the calendar from two sections of a section file and answers trading queries from it.
 * Load clears the rows, then passes each "Session Time" line to ParseSessionLine and each
 * "Holidays" line to ParseHolidayLine. Both parsers take the row number before '=' and store into
 * m_rows, which grows to the highest row named. IsTradingTime shifts the time through the
 * clock-offset hook and breaks it into month, day, hour and minute. It then checks the row's
 * holidays, its sessions named for the symbol and finally its unnamed sessions.
 */
#include "store/TradingCalendar.h"

#include "platform/CodePage.h"
#include "platform/TextHelpers.h"
#include "platform/Time.h"
#include "store/StoreFiles.h"


namespace {

// Cap on the text read from each section; lines beyond it are left out.
constexpr std::size_t kSectionBytes = 16384;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The leading row number of "n=..." (blanks allowed around n); -1 when the
// line has no '=' or no number before it.
int RowNumber(std::string_view line, std::string_view& after) {
    std::size_t eq = line.find('=');
    if (eq == std::string_view::npos) return -1;
    std::size_t i = 0;
    while (i < eq && line[i] == ' ') ++i;
    if (i == eq || !IsDigit(line[i])) return -1;
    long v = 0;
    while (i < eq && IsDigit(line[i])) {
        v = v * 10 + (line[i] - '0');
        // An overlong number refuses the line instead of overflowing; rows above kMaxRow are
        // dropped by the callers anyway.
        if (v > 100000) return -1;
        ++i;
    }
    after = line.substr(eq + 1);
    return static_cast<int>(v);
}

// A decimal after any blanks; no digits read as 0.
long ReadDecimal(std::string_view s, std::size_t& i) {
    while (i < s.size() && s[i] == ' ') ++i;
    long v = 0;
    while (i < s.size() && IsDigit(s[i])) {
        // Once the value reaches 100000, further digits are consumed but ignored, so an overlong
        // number cannot overflow and parsing continues after it.
        if (v < 100000) v = v * 10 + (s[i] - '0');
        ++i;
    }
    return v;
}

}  // namespace

CTradingCalendar::CTradingCalendar() = default;
CTradingCalendar::~CTradingCalendar() = default;

CTradingCalendar::Row& CTradingCalendar::RowAt(int row) {
    // Rows are created on demand, so writing row 5 into an empty table makes rows 0 to 5, with
    // rows 0 to 4 empty.
    if (static_cast<int>(m_rows.size()) <= row) m_rows.resize(static_cast<std::size_t>(row) + 1);
    return m_rows[static_cast<std::size_t>(row)];
}

const CTradingCalendar::Row* CTradingCalendar::GetRow(int row) const {
    if (row < 0 || row >= static_cast<int>(m_rows.size())) return nullptr;
    return &m_rows[static_cast<std::size_t>(row)];
}

void CTradingCalendar::ParseSessionLine(std::string_view line) {
    std::string_view s;
    int n = RowNumber(line, s);
    // For example, "3=0845-1345 TX, 1500-0500" gives row 3 a session named TX from 845 to 1345. It
    // also gives row 3 an unnamed session from 1500 to 500, which runs over midnight.
    if (n < 1 || n > kMaxRow) return;
    std::size_t i = 0;
    for (int k = 0; k < kMaxSessions && i < s.size(); ++k) {
        // Start, on to the '-', end, past digits and blanks, the name up to
        // the ',', past it. Sessions are kept as they stand.
        const long start = ReadDecimal(s, i);
        while (i < s.size() && s[i] != '-') ++i;
        if (i < s.size()) ++i;
        const long end = ReadDecimal(s, i);
        while (i < s.size() && (IsDigit(s[i]) || s[i] == ' ')) ++i;
        std::size_t nameStart = i;
        while (i < s.size() && s[i] != ',') ++i;
        std::string_view name = s.substr(nameStart, i - nameStart);
        while (!name.empty() && (name.back() == ' ' || name.back() == '\t')) name.remove_suffix(1);
        if (i < s.size()) ++i;
        // A session with equal start and end is skipped. A row is created only by a session that
        // is kept, so a line whose sessions are all skipped adds no row.
        if (start < 0 || end < 0 || start == end) continue;
        Row& r = RowAt(n);
        // Row n may already hold sessions from an earlier line with the same number; new sessions
        // are appended, up to kMaxSessions in all.
        if (static_cast<int>(r.sessions.size()) >= kMaxSessions) return;
        Session ses;
        ses.name = ServerTextToCString(name.data(), name.size());
        ses.start = start;
        ses.end = end;
        r.sessions.push_back(ses);
    }
}

void CTradingCalendar::ParseHolidayLine(std::string_view line) {
    std::string_view s;
    int n = RowNumber(line, s);
    if (n < 1 || n > kMaxRow || s.empty()) return;
    // A later holiday line for the same row replaces the earlier text rather than adding to it.
    RowAt(n).holidays = ServerTextToCString(s.data(), s.size());
}

BOOL CTradingCalendar::Load(const CString& fileName) {
    m_rows.clear();
    std::vector<std::string> lines;
    if (StoreFiles::ReadSection8(fileName, "Session Time", lines, kSectionBytes))
        for (const auto& l : lines) ParseSessionLine(l);
    if (StoreFiles::ReadSection8(fileName, "Holidays", lines, kSectionBytes))
        for (const auto& l : lines) ParseHolidayLine(l);
    // Row 0 is never written, but any kept line grows m_rows past it, so an empty table means no
    // line was kept.
    return m_rows.empty() ? FALSE : TRUE;
}

BOOL CTradingCalendar::ReloadIfOwnFile(const CString& baseName) {
    // Any other name leaves the table as it is.
    if (baseName != L"TimeTable.conf") return FALSE;
    Load();
    return TRUE;
}

int CTradingCalendar::IsTradingTime(const CString& symbol, int row, std::int64_t time, int grace) const {
    if (m_subtractClockOffset) time = m_subtractClockOffset(time);
    int month = 0, day = 0, hour = 0, minute = 0;
    if (m_breakdown) {
        m_breakdown(time, month, day, hour, minute);
    } else {
        std::tm tm{};
        // A time the platform cannot break down answers 2, not known.
        if (!CTime(time).GetLocalTm(&tm)) return 2;
        month = tm.tm_mon + 1;
        day = tm.tm_mday;
        hour = tm.tm_hour;
        minute = tm.tm_min;
    }
    const Row* r = GetRow(row);
    if (!r) return 2;
    CString date;
    date.Format(L"%02d%02d", month, day);
    // Holidays match as a substring of the row's text, so 5 January looks for "0105" anywhere in
    // it. A holiday wins over every session.
    if (r->holidays.Find(date) >= 0) return 0;
    if (r->sessions.empty()) return 2;
    // Hour and minute as hhmm, like the sessions and the grace.
    const long m = hour * 100 + minute;
    auto contains = [&](const Session& s) {
        if (m >= s.start && m < s.end + grace) return true;
        // For example, m = 930 lies in session 900-1330 with grace 5, because 900 <= 930 < 1335.
        // For a 2100-0500 session, 2330 is past the start and 300 is before the end, so both count
        // as inside.
        return s.end < s.start && (m < s.end || m > s.start);  // over midnight
    };
    bool anyNamed = false;
    for (const Session& s : r->sessions) {
        if (s.name.IsEmpty()) continue;
        // A named session applies to symbols that begin with its name, ignoring case; a symbol
        // shorter than the name never matches.
        if (symbol.Left(s.name.GetLength()).CompareNoCase(s.name) != 0 || symbol.GetLength() < s.name.GetLength())
            continue;
        anyNamed = true;
        if (contains(s)) return 1;
    }
    // Once a named session fits the symbol, only named sessions decide. The row's unnamed sessions
    // are then ignored, and any time outside the named sessions is closed.
    if (anyNamed) return 0;
    bool anyUnnamed = false;
    for (const Session& s : r->sessions) {
        if (!s.name.IsEmpty()) continue;
        anyUnnamed = true;
        if (contains(s)) return 1;
    }
    // 2 here means the row has only named sessions and none of them fits the symbol.
    return anyUnnamed ? 0 : 2;
}
