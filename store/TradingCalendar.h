// Whether a market trades at a moment: per market row the day's sessions
// (hour x 100 + minute ranges, optionally named for a group of symbols) and
// the holiday dates, from "TimeTable.conf".
#pragma once

#include "platform/CString.h"
#include "platform/Types.h"

#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

class CTradingCalendar {
public:
    struct Session {
        CString name;  // empty: every symbol of the row
        LONG start = 0;
        LONG end = 0;  // below start: over midnight
    };
    struct Row {
        CString holidays;
        std::vector<Session> sessions;
    };

    static constexpr int kMaxRow = 100;
    static constexpr int kMaxSessions = 10;

    CTradingCalendar();
    ~CTradingCalendar();
    CTradingCalendar(const CTradingCalendar&) = delete;
    CTradingCalendar& operator=(const CTradingCalendar&) = delete;

    // Replaces the table from the file in the data folder; true when at
    // least one row exists afterwards.
    BOOL Load(const CString& fileName = L"TimeTable.conf");
    // The download hook: reloads when the name is "TimeTable.conf".
    BOOL ReloadIfOwnFile(const CString& baseName);

    // 0 closed, 1 trading, 2 not known. time: seconds since 1970 on the
    // program's clock; grace: added to each session's end, in the same
    // hour-and-minute units (hhmm).
    int IsTradingTime(const CString& symbol, int row, std::int64_t time, int grace) const;

    // The application's clock offset (server time back to device time);
    // identity until the application sets it.
    void SetClockOffset(std::function<std::int64_t(std::int64_t)> subtract) { m_subtractClockOffset = std::move(subtract); }
    // Breaks a time down as local time; the program clock's zone by default.
    void SetLocalBreakdown(std::function<void(std::int64_t, int& month, int& day, int& hour, int& minute)> f) {
        m_breakdown = std::move(f);
    }

    int GetRowCount() const { return static_cast<int>(m_rows.size()); }
    const Row* GetRow(int row) const;

    // One line of each section, for the loader and its tests.
    void ParseSessionLine(std::string_view line);
    void ParseHolidayLine(std::string_view line);

private:
    Row& RowAt(int row);

    std::vector<Row> m_rows;
    std::function<std::int64_t(std::int64_t)> m_subtractClockOffset;
    std::function<void(std::int64_t, int&, int&, int&, int&)> m_breakdown;
};
