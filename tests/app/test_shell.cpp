// The main loop of a started program: the tick, the per-second and
// per-minute work under a clock that steps, the status line, connect
// without a password and the clock pair.
#include "AppFixture.h"

#include "app/KVPDAView.h"
#include "app/MainFrm.h"
#include "platform/ui/ScreenScale.h"
#include "platform/SystemInfo.h"
#include "platform/ui/CommandBar.h"
#include "platform/ui/Screen.h"
#include "platform/Registry.h"
#include "platform/Time.h"
#include "platform/ui/DC.h"

#include <cstring>
#include "platform/ui/TestDriver.h"

namespace {

// A page whose per-tick operation runs the tick again, as a modal loop
// opened inside the tick would.
class CNestingPage : public CCountingPage {
public:
    void OnPoll() override {
        ++polls;
        theApp.OnTick();
    }
};

}  // namespace

TEST_F(AppTest, the_status_text_scrolls_two_characters_while_longer_than_100_then_one) {
    ASSERT_TRUE(Start());
    theApp.m_statusText = CString(L'x', 101);
    theApp.OnTick();
    EXPECT_EQ(theApp.m_statusText.GetLength(), 99);
    theApp.OnTick();
    EXPECT_EQ(theApp.m_statusText.GetLength(), 98);
}

TEST_F(AppTest, status_texts_join_after_ten_blanks_and_stay_bounded) {
    ASSERT_TRUE(Start());
    theApp.m_statusText.Empty();
    theApp.SetStatusText(L"one");
    theApp.SetStatusText(L"two");
    EXPECT_EQ(theApp.m_statusText, L"          one  two");
    for (int i = 0; i < 500; ++i) theApp.SetStatusText(L" Ques");
    EXPECT_LE(theApp.m_statusText.GetLength(), 300);
    EXPECT_EQ(theApp.m_statusText.Right(5), L" Ques");
}

TEST_F(AppTest, a_tick_run_again_inside_itself_does_nothing) {
    theApp.SetPageCreator(1, [](const CString&) { return new CNestingPage; });
    ASSERT_TRUE(Start());
    ASSERT_EQ(theApp.OpenMonitorPage(L"Monitor0", L""), 1);
    auto* page = dynamic_cast<CNestingPage*>(theApp.m_pCurrentPage);
    ASSERT_NE(page, nullptr);
    page->polls = 0;
    theApp.OnTick();
    EXPECT_EQ(page->polls, 1);
    EXPECT_EQ(theApp.GetTickDepth(), 0);
}

TEST_F(AppTest, the_timer_drives_ticks_seconds_and_minutes) {
    RegisterAllKinds();
    ASSERT_TRUE(Start());
    ASSERT_EQ(theApp.OpenMonitorPage(L"Monitor0", L""), 1);
    CCountingPage* page = Page(L"Monitor0");
    int polls = page->polls, seconds = page->seconds, minutes = page->minutes;
    TestDriver::Advance(60000);
    EXPECT_GE(page->polls - polls, 740);  // 12.5 a second
    EXPECT_NEAR(page->seconds - seconds, 60, 1);
    EXPECT_EQ(page->minutes - minutes, 1);
}

TEST_F(AppTest, a_clock_set_back_freezes_neither_the_second_nor_the_minute_work) {
    RegisterAllKinds();
    ASSERT_TRUE(Start());
    ASSERT_EQ(theApp.OpenMonitorPage(L"Monitor0", L""), 1);
    CCountingPage* page = Page(L"Monitor0");
    TestDriver::Advance(2000);
    // One hour back: without a guard both would stop for an hour.
    ProgramClock::SetUtcMs(ProgramClock::NowUtcMs() - 3600 * 1000);
    int seconds = page->seconds, minutes = page->minutes;
    TestDriver::Advance(10000);
    EXPECT_GE(page->seconds - seconds, 9);
    TestDriver::Advance(120000);
    EXPECT_GE(page->minutes - minutes, 1);
    EXPECT_LE(page->minutes - minutes, 3);
}

TEST_F(AppTest, skipped_minutes_across_the_hour_still_run_the_minute_work) {
    RegisterAllKinds();
    ASSERT_TRUE(Start());
    ASSERT_EQ(theApp.OpenMonitorPage(L"Monitor0", L""), 1);
    CCountingPage* page = Page(L"Monitor0");
    // From 12:58 straight to 13:02 (the 59th minute never seen).
    ProgramClock::SetUtcMs(ProgramClock::FromLocal(2026, 3, 2, 12, 58, 30));
    TestDriver::Advance(1000);
    int minutes = page->minutes;
    ProgramClock::SetUtcMs(ProgramClock::FromLocal(2026, 3, 2, 13, 2, 10));
    TestDriver::Advance(200);
    EXPECT_EQ(page->minutes - minutes, 1);
    // A small step back waits for the minute to pass the last one handled.
    ProgramClock::SetUtcMs(ProgramClock::FromLocal(2026, 3, 2, 13, 1, 30));
    minutes = page->minutes;
    TestDriver::Advance(20000);
    EXPECT_EQ(page->minutes - minutes, 0);
}

TEST_F(AppTest, without_a_password_no_logon_starts) {
    ASSERT_TRUE(Start());
    theApp.OnStart();
    EXPECT_EQ(theApp.m_pLogon, nullptr);
    EXPECT_EQ(theApp.m_bConnected, 0);
}

TEST_F(AppTest, the_clock_pair_offsets_times_both_ways) {
    EXPECT_EQ(theApp.AddClockOffset(1000), 1000);  // before the first server time
    theApp.m_clockA = 1000000 + 28800;
    theApp.m_clockB = 1000000 - 480 * 60 * -1 - 28800;
    LONGLONG t = 1700000000;
    EXPECT_EQ(theApp.AddClockOffset(t), t + (theApp.m_clockB - theApp.m_clockA));
    EXPECT_EQ(theApp.SubtractClockOffset(theApp.AddClockOffset(t)), t);
}

// The calendar's sessions are in the server's clock: a device time is
// moved back through the clock pair before it is compared.
TEST_F(AppTest, the_calendar_reads_times_through_the_clock_pair) {
    const int row = CTradingCalendar::kMaxRow;
    theApp.m_calendar.ParseSessionLine("100=0930-1200");
    const std::int64_t t = ProgramClock::FromLocal(2026, 3, 2, 12, 30) / 1000;
    theApp.m_clockA = theApp.m_clockB = 0;
    EXPECT_EQ(theApp.m_calendar.IsTradingTime(L"00005", row, t, 0), 0);  // 12:30: closed
    // The device runs an hour ahead of the server: 12:30 here is 11:30 there.
    theApp.m_clockA = 1000000;
    theApp.m_clockB = 1000000 + 3600;
    EXPECT_EQ(theApp.m_calendar.IsTradingTime(L"00005", row, t, 0), 1);
    theApp.m_clockA = theApp.m_clockB = 0;
    theApp.m_calendar.Load();
}

TEST_F(AppTest, the_view_shows_the_band_and_the_offline_icon) {
    ASSERT_TRUE(Start());
    theApp.m_statusText.Empty();
    theApp.OnSecondTick();
    TestDriver::Pump();
    TestDriver::SaveScreen("app_shell_offline");
    // Bottom right: the offline icon's grey; bottom left: the band's blue.
    EXPECT_EQ(IconPixel(), RGB(130, 130, 130));
    EXPECT_EQ(BandPixel(), static_cast<COLORREF>(0x00804000));
}

TEST_F(AppTest, turning_the_screen_moves_every_page_and_lays_it_out_on_the_next_second) {
    RegisterAllKinds();
    ASSERT_TRUE(Start());
    ASSERT_EQ(theApp.OpenMonitorPage(L"Monitor0", L""), 1);
    ASSERT_EQ(theApp.OpenMonitorPage(L"Monitor1", L""), 1);
    TestDriver::Advance(1000);
    CCountingPage* hidden = Page(L"Monitor0");
    CCountingPage* shown = Page(L"Monitor1");
    int before = hidden->layouts;
    Screen::Instance().Rotate();
    TestDriver::Pump();
    TestDriver::Advance(1000);
    EXPECT_EQ(hidden->layouts, before + 1);
    EXPECT_EQ(shown->GetLandscape(), 1);
    EXPECT_EQ(hidden->GetLandscape(), 1);
    RECT r;
    hidden->GetClientRect(&r);
    EXPECT_EQ(r.right - r.left, 320);
    TestDriver::Advance(1000);
    EXPECT_EQ(hidden->layouts, before + 1);  // once per turn
    // The statistics put the store values in a third column in landscape.
    std::vector<CKVPDAView::StatEntry> entries;
    CKVPDAView::BuildStatistics(entries, false);
    EXPECT_EQ(entries[13].rect.left, 240);
    TestDriver::SaveScreen("app_shell_landscape");
    Screen::Instance().Rotate();
    TestDriver::Pump();
}

TEST_F(AppTest, a_192_dpi_screen_gets_the_seven_button_toolbar) {
    setenv("KVPDA_DPI", "192", 1);
    ResetDeviceScreen();
    Screen::Instance().Reset();
    ResetScreenDpiCache();
    TestDriver::Reset();
    bool started = Start();
    auto* frame = dynamic_cast<CMainFrame*>(theApp.m_pMainWnd);
    int buttons = frame && frame->GetCommandBar() ? frame->GetCommandBar()->GetCount() : -1;
    Stop();
    unsetenv("KVPDA_DPI");
    ResetDeviceScreen();
    Screen::Instance().Reset();
    ResetScreenDpiCache();
    ASSERT_TRUE(started);
    EXPECT_EQ(buttons, 7);
    EXPECT_EQ(CMainFrame::ToolbarResourceFor(96), 128u);
}

TEST_F(AppTest, the_band_shows_a_traditional_status_text_in_simplified_for_language_2) {
    TestDriver::RecordDrawnTexts();
    SetProfileAppKey(L"KVPPC");
    WriteProfileInt(L"General", L"Language", 2);
    ASSERT_TRUE(Start());
    theApp.m_statusText = L"連線中斷";
    TextLog::Clear();
    theApp.m_pMainView->Invalidate(FALSE);
    TestDriver::Pump();
    auto drawn = TextLog::Find(L"连线中断");
    ASSERT_FALSE(drawn.empty());
    EXPECT_EQ(drawn.front().color, static_cast<COLORREF>(0x0000FFFF));
    TestDriver::SaveScreen("app_shell_language2");
}

TEST_F(AppTest, statistics_texts_follow_their_formats_and_cut_long_values) {
    ASSERT_TRUE(Start());
    // A hello whose host text fills its eight places and whose handler and
    // caps are cut where the formats say.
    const char hello[] = "LONGHOSTNAME";
    std::memset(theApp.m_stats, 0, sizeof(theApp.m_stats));
    std::memcpy(theApp.m_stats, hello, 8);
    std::vector<CKVPDAView::StatEntry> entries;
    CKVPDAView::BuildStatistics(entries, true);
    ASSERT_EQ(entries.size(), 19u);
    EXPECT_EQ(entries[0].text, L"Host: LONGHOST");
    EXPECT_EQ(entries[8].text, L"Send: 0         ");  // "%-10lu"
    EXPECT_EQ(entries[13].rect.top, 141);
    EXPECT_EQ(entries[18].rect.top, 201);
}
