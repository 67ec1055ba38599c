// The date-time picker: formats, get and set, stepping fields with the
// buttons and keys, and DTN_DATETIMECHANGE on every user change.
#include <gtest/gtest.h>

#include "ControlHost.h"
#include "platform/ui/DateTimeCtrl.h"
#include "platform/ui/TestDriver.h"

namespace {

// Only year, month and day are set; every other field, including wDayOfWeek and the time of day,
// stays zero from the value-initialisation, so tests that need a time set those fields afterwards.
SYSTEMTIME Date(int y, int m, int d) {
    SYSTEMTIME st{};
    st.wYear = static_cast<WORD>(y);
    st.wMonth = static_cast<WORD>(m);
    st.wDay = static_cast<WORD>(d);
    return st;
}

TEST(DateTimeFormat, FormatsFollowTheFrameworksLetters) {
    SYSTEMTIME st = Date(2010, 3, 5);
    st.wHour = 14;
    st.wMinute = 7;
    st.wSecond = 9;
    struct Case {
        const wchar_t* format;
        const wchar_t* text;
    } cases[] = {
        {L"dd/MM/yy", L"05/03/10"},
        {L"d/M/yyyy", L"5/3/2010"},
        {L"dddd, dd MMMM yyyy", L"Friday, 05 March 2010"},
        {L"ddd MMM", L"Fri Mar"},
        {L"HH:mm:ss", L"14:07:09"},
        {L"h:mm tt", L"2:07 PM"},
        {L"'Date:' yyyy", L"Date: 2010"},
    };
    // The format is streamed into the failure message, so a mismatch shows which case failed.
    // Every case formats 14:07:09 on Friday 5 March 2010.
    for (const auto& c : cases) EXPECT_EQ(FormatDateTime(st, CString(c.format)), CString(c.text)) << c.format;
    // 30 February is not rolled over into March; the formatter returns an empty string for it.
    EXPECT_EQ(FormatDateTime(Date(2010, 2, 30), CString(L"dd")), CString());  // no such day
}

class DateTimeCtrlTest : public ::testing::Test {
protected:
    ControlHost host;
    CDateTimeCtrl picker;
    // Every test starts from 31 January 2010 shown as dd/MM/yy. Pump lets creation and the first
    // paint finish, and host.Clear then drops the notifications they caused, so Codes counts in a
    // test see only that test's own changes.
    void SetUp() override {
        TestDriver::Reset();
        ASSERT_TRUE(host.Open());
        ASSERT_TRUE(picker.Create(WS_CHILD | WS_VISIBLE, CRect(30, 60, 126, 80), &host, 6));
        picker.SetFormat(L"dd/MM/yy");
        SYSTEMTIME st = Date(2010, 1, 31);
        ASSERT_TRUE(picker.SetTime(&st));
        TestDriver::Pump();
        host.Clear();
    }
    void TearDown() override { TestDriver::Reset(); }
    // Fails the test without stopping it unless the picker reports a valid time, then returns that
    // time.
    SYSTEMTIME Get() {
        SYSTEMTIME st{};
        EXPECT_EQ(picker.GetTime(&st), GDT_VALID);
        return st;
    }
};

// Only the date fields are compared against GetLocalTime; the time-of-day fields are not checked.
// The CTime overload of GetTime is checked against the same day.
TEST_F(DateTimeCtrlTest, StartsAtTodayOfTheProgramClock) {
    CDateTimeCtrl fresh;
    ASSERT_TRUE(fresh.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 100, 20), &host, 9));
    SYSTEMTIME now{}, st{};
    GetLocalTime(&now);
    ASSERT_EQ(fresh.GetTime(&st), GDT_VALID);
    EXPECT_EQ(st.wYear, now.wYear);
    EXPECT_EQ(st.wMonth, now.wMonth);
    EXPECT_EQ(st.wDay, now.wDay);
    CTime t;
    EXPECT_EQ(fresh.GetTime(t), GDT_VALID);
    EXPECT_EQ(t.GetDay(), now.wDay);
}

TEST_F(DateTimeCtrlTest, ShowsTheDateInItsFormat) {
    // The picker's first drawing is recorded from here.
    TestDriver::RecordDrawnTexts();
    picker.Invalidate();
    TestDriver::Pump();
    // "31" and "10" are the day and the two-digit year of 31/01/10 in the dd/MM/yy format.
    EXPECT_FALSE(TextLog::Find(CString(L"31")).empty());
    EXPECT_FALSE(TextLog::Find(CString(L"10")).empty());
    picker.SetFormat(nullptr);  // back to the default
    TextLog::Clear();
    TestDriver::Pump();
    // With the default format, only the four-digit year is looked for in the redrawn text.
    EXPECT_FALSE(TextLog::Find(CString(L"2010")).empty());
}

TEST_F(DateTimeCtrlTest, ButtonsStepTheChosenFieldAndReportIt) {
    TestDriver::RecordDrawnTexts();
    // The picker spans x 30..126 and y 60..80, so both points are 4 pixels inside its right edge,
    // one near the top and one near the bottom.
    CPoint up(126 - 4, 62), down(126 - 4, 78);
    TestDriver::Tap(up);  // the day field is chosen first: 31 -> 1 (wraps in January)
    EXPECT_EQ(Get().wDay, 1);
    // The day wraps within the month and does not carry into February, so wMonth stays 1.
    EXPECT_EQ(Get().wMonth, 1);
    auto changes = host.Codes(DTN_DATETIMECHANGE);
    // A single tap yields exactly one DTN_DATETIMECHANGE.
    ASSERT_EQ(changes.size(), 1u);
    TestDriver::Tap(down);
    EXPECT_EQ(Get().wDay, 31);
    // Choose the month by tapping it, then step: 31 January -> 28 February 2010.
    TestDriver::Pump();
    // After stepping back down the text is 31/01/10, so the only "01" drawn is the month field.
    auto month = TextLog::Find(CString(L"01"));
    ASSERT_FALSE(month.empty());
    TestDriver::Tap(month.back().rect.CenterPoint());
    TestDriver::Tap(up);
    SYSTEMTIME st = Get();
    EXPECT_EQ(st.wMonth, 2);
    // Stepping the month keeps day 31 only where it exists; February 2010 has 28 days, so the day
    // is clamped to 28.
    EXPECT_EQ(st.wDay, 28);
    // wDayOfWeek is recomputed by the picker and not carried over from the earlier value.
    EXPECT_EQ(st.wDayOfWeek, 0);  // 28 February 2010 was a Sunday
}

// Keys reach the picker only after SetFocus. Left and right only move between the day, month and
// year fields, and up and down step the chosen field.
TEST_F(DateTimeCtrlTest, KeysStepAndMoveBetweenFields) {
    picker.SetFocus();
    TestDriver::Key(VK_RIGHT);  // month
    TestDriver::Key(VK_RIGHT);  // year
    TestDriver::Key(VK_UP);
    EXPECT_EQ(Get().wYear, 2011);
    TestDriver::Key(VK_LEFT);   // month
    TestDriver::Key(VK_DOWN);
    // Stepping January down wraps to 12.
    EXPECT_EQ(Get().wMonth, 12);
    // Two, one for each up or down step; moving between fields reports no change.
    EXPECT_EQ(host.Codes(DTN_DATETIMECHANGE).size(), 2u);
}

TEST_F(DateTimeCtrlTest, ImpossibleDatesAreRefused) {
    SYSTEMTIME bad = Date(2010, 2, 30);
    EXPECT_FALSE(picker.SetTime(&bad));
    bad = Date(2010, 13, 1);
    EXPECT_FALSE(picker.SetTime(&bad));
    // Both refused SetTime calls leave the earlier value of 31 January in place.
    EXPECT_EQ(Get().wDay, 31);
    EXPECT_FALSE(picker.SetTime(static_cast<const SYSTEMTIME*>(nullptr)));  // no "none" without DTS_SHOWNONE
    CTime t(2011, 6, 15, 0, 0, 0);
    // The CTime overload of SetTime is accepted when it holds a real date.
    EXPECT_TRUE(picker.SetTime(&t));
    EXPECT_EQ(Get().wMonth, 6);
}

}  // namespace
