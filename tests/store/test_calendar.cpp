#include "store/TradingCalendar.h"

#include "RefTestHome.h"
#include "platform/Time.h"

#include <gtest/gtest.h>

#include <ctime>

namespace {

// Times in these tests are UTC instants read back as UTC, so the host's zone
// plays no part.
std::int64_t At(int year, int month, int day, int hour, int minute) {
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    return static_cast<std::int64_t>(timegm(&tm));
}

void UseUtc(CTradingCalendar& c) {
    c.SetLocalBreakdown([](std::int64_t t, int& mo, int& d, int& h, int& mi) {
        std::time_t tt = static_cast<std::time_t>(t);
        std::tm tm{};
        gmtime_r(&tt, &tm);
        mo = tm.tm_mon + 1;
        d = tm.tm_mday;
        h = tm.tm_hour;
        mi = tm.tm_min;
    });
}

const char kTable[] =
    "# trading sessions of every market\n"
    "[Session Time]\n"
    "1=0930-1200,1300-1600\n"
    "#2=0000-2359\n"
    "2=2300-0100\n"
    "3=0900-1000 HSI ,1000-1100,1400-1500 MHI\n"
    "4=1000-1000,1158-1300\n"
    "5=0900-1000 ABC\n"
    "0=0900-1000\n"
    "101=0900-1000\n"
    "bad line\n"
    "6=0930-\n"
    "7=2500-2600,0961-1000,0900-0930\n"
    "[Holidays]\n"
    "1=0101,1225,1226\n"
    "9=\n"
    "[Other]\n"
    "8=0900-1000\n";

TEST(TradingCalendar, LoadsSessionsAndHolidaysAndSkipsBadLines) {
    RefTestHome home;
    home.Write("TimeTable.conf", kTable);
    CTradingCalendar c;
    ASSERT_TRUE(c.Load());
    ASSERT_NE(c.GetRow(1), nullptr);
    EXPECT_EQ(c.GetRow(1)->sessions.size(), 2u);
    EXPECT_EQ(c.GetRow(1)->holidays, L"0101,1225,1226");
    EXPECT_EQ(c.GetRow(3)->sessions[0].name, L"HSI");
    EXPECT_EQ(c.GetRow(3)->sessions[1].name, L"");
    // A start equal to its end is not stored.
    EXPECT_EQ(c.GetRow(4)->sessions.size(), 1u);
    // Sessions are kept as they stand: a missing end reads 0, and values no
    // clock shows are kept too.
    ASSERT_NE(c.GetRow(6), nullptr);
    ASSERT_EQ(c.GetRow(6)->sessions.size(), 1u);
    EXPECT_EQ(c.GetRow(6)->sessions[0].start, 930);
    EXPECT_EQ(c.GetRow(6)->sessions[0].end, 0);
    ASSERT_NE(c.GetRow(7), nullptr);
    ASSERT_EQ(c.GetRow(7)->sessions.size(), 3u);
    EXPECT_EQ(c.GetRow(7)->sessions[0].start, 2500);
    EXPECT_EQ(c.GetRow(7)->sessions[1].start, 961);
    EXPECT_TRUE(c.GetRow(8) == nullptr || c.GetRow(8)->sessions.empty());
    EXPECT_LE(c.GetRowCount(), 101);
    EXPECT_TRUE(c.GetRow(0) == nullptr || c.GetRow(0)->sessions.empty());
}

TEST(TradingCalendar, AnswersSessionsHolidaysAndUnknowns) {
    RefTestHome home;
    home.Write("TimeTable.conf", kTable);
    CTradingCalendar c;
    ASSERT_TRUE(c.Load());
    UseUtc(c);
    struct Case {
        const wchar_t* symbol;
        int row;
        int h, m, grace;
        int expected;
    } const cases[] = {
        {L"00005", 1, 11, 59, 0, 1},
        {L"00005", 1, 12, 0, 0, 0},
        {L"00005", 1, 12, 0, 1, 1},
        {L"00005", 1, 9, 30, 0, 1},
        {L"00005", 1, 9, 29, 0, 0},
        {L"00005", 2, 23, 30, 0, 1},
        {L"00005", 2, 0, 30, 0, 1},
        {L"00005", 2, 23, 0, 0, 0},   // over midnight: after its start ...
        {L"00005", 2, 23, 1, 0, 1},
        {L"00005", 2, 0, 59, 0, 1},   // ... or before its end
        {L"00005", 2, 1, 0, 0, 0},
        {L"00005", 2, 1, 4, 5, 0},    // no grace over midnight
        {L"00005", 4, 13, 4, 5, 1},   // 1300 plus 5
        {L"00005", 4, 13, 5, 5, 0},
        {L"HSIZ6", 3, 9, 30, 0, 1},   // named session
        {L"hsiz6", 3, 10, 30, 0, 0},  // judged only by its named sessions
        {L"MHIZ6", 3, 14, 30, 0, 1},
        {L"00700", 3, 10, 30, 0, 1},  // unnamed
        {L"00700", 3, 9, 30, 0, 0},
        {L"XYZ", 5, 9, 30, 0, 2},     // only sessions named for others
        {L"AB", 5, 9, 30, 0, 2},      // shorter than the name
        {L"00005", 9, 10, 0, 0, 2},   // no sessions
        {L"00005", 50, 10, 0, 0, 2},  // beyond the table
        {L"00005", -1, 10, 0, 0, 2},
        {L"00005", 0, 10, 0, 0, 2},
    };
    for (const Case& k : cases)
        EXPECT_EQ(c.IsTradingTime(k.symbol, k.row, At(2026, 3, 2, k.h, k.m), k.grace), k.expected)
            << k.row << " " << k.h << ":" << k.m << " grace " << k.grace;
    // The grace is in hhmm units too: 1158 plus 5 is 1163, which no minute
    // of the next hour reaches.
    home.Write("TimeTable.conf", "[Session Time]\n1=0930-1158\n");
    ASSERT_TRUE(c.Load());
    EXPECT_EQ(c.IsTradingTime(L"1", 1, At(2026, 3, 2, 11, 59), 5), 1);
    EXPECT_EQ(c.IsTradingTime(L"1", 1, At(2026, 3, 2, 12, 0), 5), 0);
    EXPECT_EQ(c.IsTradingTime(L"1", 1, At(2026, 3, 2, 12, 3), 5), 0);
}

TEST(TradingCalendar, HolidayClosesTheWholeDay) {
    RefTestHome home;
    home.Write("TimeTable.conf", kTable);
    CTradingCalendar c;
    c.Load();
    UseUtc(c);
    EXPECT_EQ(c.IsTradingTime(L"1", 1, At(2026, 12, 25, 10, 0), 0), 0);
    EXPECT_EQ(c.IsTradingTime(L"1", 1, At(2027, 12, 24, 10, 0), 0), 1);
}

TEST(TradingCalendar, ClockOffsetShiftsTheTimeBack) {
    RefTestHome home;
    home.Write("TimeTable.conf", kTable);
    CTradingCalendar c;
    c.Load();
    UseUtc(c);
    c.SetClockOffset([](std::int64_t t) { return t - 3600; });
    EXPECT_EQ(c.IsTradingTime(L"1", 1, At(2026, 3, 2, 13, 0), 0), 0);  // read as 12:00
}

TEST(TradingCalendar, ReloadReplacesAndMissingOrBinaryFileLeavesNothing) {
    RefTestHome home;
    home.Write("TimeTable.conf", kTable);
    CTradingCalendar c;
    ASSERT_TRUE(c.Load());
    home.Write("TimeTable.conf", "[Session Time]\n2=0900-1000\n");
    EXPECT_TRUE(c.ReloadIfOwnFile(L"TimeTable.conf"));
    EXPECT_FALSE(c.ReloadIfOwnFile(L"LME.conf"));
    EXPECT_TRUE(c.GetRow(1) == nullptr || c.GetRow(1)->sessions.empty());
    EXPECT_EQ(c.GetRow(2)->sessions.size(), 1u);
    std::string junk = "[Session Time]\n1=0930-1200";
    for (int i = 0; i < 20000; ++i) junk += static_cast<char>((i * 131) & 0xFF);
    home.Write("TimeTable.conf", junk);
    c.Load();  // whatever it finds, no crash
    std::remove(home.Path("TimeTable.conf").c_str());
    EXPECT_FALSE(c.Load());
    EXPECT_EQ(c.IsTradingTime(L"1", 1, At(2026, 3, 2, 10, 0), 0), 2);
}

TEST(TradingCalendar, ReadsTheTimeInTheProgramClocksZone) {
    RefTestHome home;
    home.Write("TimeTable.conf", kTable);
    CTradingCalendar c;
    c.Load();
    ProgramClock::SetZoneMinutesEast(480);
    // 02:00 UTC is 10:00 in Hong Kong; 04:30 UTC is 12:30, the lunch break.
    EXPECT_EQ(c.IsTradingTime(L"1", 1, At(2026, 3, 2, 2, 0), 0), 1);
    EXPECT_EQ(c.IsTradingTime(L"1", 1, At(2026, 3, 2, 4, 30), 0), 0);
    // 10:00 on a Hong Kong holiday, and the same hour the day before.
    EXPECT_EQ(c.IsTradingTime(L"1", 1, At(2026, 12, 25, 2, 0), 0), 0);
    EXPECT_EQ(c.IsTradingTime(L"1", 1, At(2026, 12, 24, 2, 0), 0), 1);
    ProgramClock::UseReal();
}

TEST(TradingCalendar, AtMostTenSessionsARow) {
    RefTestHome home;
    home.Write("TimeTable.conf",
               "[Session Time]\n1=0100-0101,0200-0201,0300-0301,0400-0401,0500-0501,0600-0601,0700-0701,"
               "0800-0801,0900-0901,1000-1001,1100-1101\n1=1200-1201\n");
    CTradingCalendar c;
    c.Load();
    EXPECT_EQ(c.GetRow(1)->sessions.size(), 10u);
}

TEST(TradingCalendar, ShippedFileOfTheStandInServer) {
    RefTestHome home;
    home.Write("TimeTable.conf", ShippedFile("TimeTable.conf"));
    CTradingCalendar c;
    ASSERT_TRUE(c.Load());
    UseUtc(c);
    EXPECT_EQ(c.IsTradingTime(L"00005", 1, At(2026, 12, 14, 10, 0), 0), 1);
    EXPECT_EQ(c.IsTradingTime(L"00005", 1, At(2026, 12, 25, 10, 0), 0), 0);
    // The futures night session is named for its symbols and runs over midnight.
    EXPECT_EQ(c.IsTradingTime(L"HSIZ6", 2, At(2026, 12, 14, 23, 0), 0), 1);
    EXPECT_EQ(c.IsTradingTime(L"HSIZ6", 2, At(2026, 12, 14, 10, 0), 0), 0);
    EXPECT_EQ(c.IsTradingTime(L"MHIZ6", 2, At(2026, 12, 14, 10, 0), 0), 1);
}

}  // namespace
