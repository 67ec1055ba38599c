/*
 * Tests the program clock behind the Windows-style time calls. In manual mode the fixture fixes
 * the wall clock at Hong Kong 2026-03-02 09:30:15 and the tick count at 5000 ms, and each test
 * reads them back through GetLocalTime, GetTickCount, CTime and the file-time helpers. Advance
 * moves both clocks together, while SetLocalTime moves only the wall clock. TearDown returns to
 * the real clock so later tests see host time again.
 */
#include "platform/Time.h"

#include <gtest/gtest.h>

namespace {
struct ManualClock : ::testing::Test {
    // The second argument is the starting tick count, which is why GetTickCount reads 5000 before
    // any Advance.
    void SetUp() override { ProgramClock::UseManual(ProgramClock::FromLocal(2026, 3, 2, 9, 30, 15), 5000); }
    void TearDown() override { ProgramClock::UseReal(); }
};
}  // namespace

TEST_F(ManualClock, LocalTimeIsHongKongTimeOfTheWallClock) {
    SYSTEMTIME local, utc;
    GetLocalTime(&local);
    GetSystemTime(&utc);
    EXPECT_EQ(local.wYear, 2026);
    EXPECT_EQ(local.wMonth, 3);
    EXPECT_EQ(local.wDay, 2);
    EXPECT_EQ(local.wDayOfWeek, 1);  // 2026-03-02 is a Monday
    EXPECT_EQ(local.wHour, 9);
    EXPECT_EQ(local.wMinute, 30);
    EXPECT_EQ(local.wSecond, 15);
    // 09:30 local less eight hours is 01:30 UTC; Bias counts minutes west of UTC, so eight hours
    // east is -480.
    EXPECT_EQ(utc.wHour, 1);  // UTC+8
    TIME_ZONE_INFORMATION tzi;
    GetTimeZoneInformation(&tzi);
    EXPECT_EQ(tzi.Bias, -480);
}

TEST_F(ManualClock, AdvanceMovesWallAndMonotonicTogether) {
    EXPECT_EQ(GetTickCount(), 5000u);
    // 61500 ms from 09:30:15.000 lands on 09:31:16.500, and the ticks go from 5000 to 66500.
    ProgramClock::Advance(61500);
    EXPECT_EQ(GetTickCount(), 66500u);
    SYSTEMTIME st;
    GetLocalTime(&st);
    EXPECT_EQ(st.wMinute, 31);
    EXPECT_EQ(st.wSecond, 16);
    EXPECT_EQ(st.wMilliseconds, 500);
}

TEST_F(ManualClock, SetLocalTimeStepsTheWallClockButNotTheTicks) {
    SYSTEMTIME st{};
    st.wYear = 2025;
    st.wMonth = 12;
    st.wDay = 31;
    st.wHour = 23;
    st.wMinute = 59;
    st.wSecond = 58;
    ASSERT_TRUE(SetLocalTime(&st));
    EXPECT_EQ(GetTickCount(), 5000u);
    // 23:59:58 plus 3 s crosses into 2026-01-01 00:00:01, while the ticks go only from 5000 to
    // 8000 because SetLocalTime left them alone.
    ProgramClock::Advance(3000);
    CTime now = CTime::GetCurrentTime();
    EXPECT_EQ(now.GetYear(), 2026);
    EXPECT_EQ(now.GetMonth(), 1);
    EXPECT_EQ(now.GetDay(), 1);
    EXPECT_EQ(now.GetSecond(), 1);
    EXPECT_EQ(GetTickCount(), 8000u);
    st.wMonth = 2;
    st.wDay = 30;  // no such day
    EXPECT_FALSE(SetLocalTime(&st));
}

TEST_F(ManualClock, SetLocalTimeInRealModeLeavesTheHostClockAlone) {
    // After UseReal, SetLocalTime still succeeds and CTime then reports the set date, yet the
    // monotonic count keeps rising; the second UseReal is expected to bring the year back to host
    // time.
    ProgramClock::UseReal();
    std::int64_t before = ProgramClock::MonotonicMs();
    SYSTEMTIME st{};
    st.wYear = 2001;
    st.wMonth = 9;
    st.wDay = 10;
    st.wHour = 8;
    ASSERT_TRUE(SetLocalTime(&st));
    CTime now = CTime::GetCurrentTime();
    EXPECT_EQ(now.GetYear(), 2001);
    EXPECT_EQ(now.GetHour(), 8);
    EXPECT_GE(ProgramClock::MonotonicMs(), before);
    ProgramClock::UseReal();
    EXPECT_GE(CTime::GetCurrentTime().GetYear(), 2024);
}

TEST(TimeTest, CTimeFieldsFormatAndArithmetic) {
    CTime t(2026, 2, 28, 23, 5, 9);
    EXPECT_EQ(t.GetDayOfWeek(), 7);  // Saturday
    EXPECT_EQ(t.Format(L"%Y-%m-%d %H:%M:%S %a %b %y %j %%"), L"2026-02-28 23:05:09 Sat Feb 26 059 %");
    EXPECT_EQ(CTime(2026, 3, 2, 9, 5, 0).Format(L"%#d/%#m %#H:%M %I%p"), L"2/3 9:05 09AM");
    CTime u = t + CTimeSpan(0, 1, 0, 0);
    EXPECT_EQ(u.GetMonth(), 3);
    EXPECT_EQ(u.GetDay(), 1);
    EXPECT_EQ(u.GetHour(), 0);
    CTimeSpan d = u - t;
    EXPECT_EQ(d.GetTotalSeconds(), 3600);
    EXPECT_EQ(d.GetHours(), 1);
    EXPECT_LT(t, u);
    // Hong Kong local 2026-02-28 23:05:09 is 15:05:09 UTC.
    EXPECT_EQ(t.GetTime(), 1772291109);
    EXPECT_EQ(t.FormatGmt(L"%H:%M"), L"15:05");
    CTimeSpan s(1, 2, 3, 4);
    EXPECT_EQ(s.GetDays(), 1);
    EXPECT_EQ(s.GetMinutes(), 3);
    EXPECT_EQ(s.GetSeconds(), 4);
}

TEST(TimeTest, FileTimeRoundTripsThroughSystemTime) {
    SYSTEMTIME st{2000, 1, 0, 1, 0, 0, 0, 0};
    FILETIME ft;
    ASSERT_TRUE(SystemTimeToFileTime(&st, &ft));
    // 1601 -> 2000: 145,731 days * 86400 s * 10^7 = 125,911,584,000,000,000.
    std::uint64_t v = (static_cast<std::uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
    EXPECT_EQ(v, 125911584000000000ULL);
    SYSTEMTIME back;
    ASSERT_TRUE(FileTimeToSystemTime(&ft, &back));
    EXPECT_EQ(back.wYear, 2000);
    EXPECT_EQ(back.wDayOfWeek, 6);  // a Saturday
    FILETIME local;
    FileTimeToLocalFileTime(&ft, &local);
    // The local file time is eight hours ahead of the UTC one, so it compares greater (1), and a
    // CTime built from UTC midnight reads hour 8 local.
    EXPECT_EQ(CompareFileTime(&local, &ft), 1);
    EXPECT_EQ(CTime(ft).GetHour(), 8);
}
