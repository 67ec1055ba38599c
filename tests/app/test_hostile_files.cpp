// The program on a hostile data folder: pipes in place of its files, files
// far larger than anything it writes, page-cache entries it cannot open and
// partial copies left by an earlier run.
#include "AppFixture.h"
#include "tests/HostileFolder.h"

#include "app/PageCache.h"
#include "app/Ticker.h"

#include <sys/stat.h>
#include <unistd.h>

#include <string>

namespace {

// Opening a pipe with no writer for reading would wait for ever: the alarm
// ends the test process if anything still blocks; a start and exit of the
// whole program get longer.
constexpr unsigned kHangSeconds = 30;

}  // namespace

TEST_F(AppTest, named_pipes_in_place_of_its_files_hold_neither_the_start_nor_the_exit) {
    HangGuard guard(kHangSeconds);
    RegisterAllKinds();
    const char* names[] = {"cache.conf",        "ticker.conf",       "MonitorDBItem.cfg", "Main.rk",
                           "HKEXS.fpg",         "kvpda-registry.txt", "kvpda-registry.key", "TimeTable.conf",
                           "Broker_C.Txt",      "Broker_E.Txt",      "newsgroupname.txt", "NewsHdrRef.txt"};
    for (const char* n : names) ASSERT_EQ(::mkfifo((m_home + "/" + n).c_str(), 0600), 0) << n;
    ASSERT_TRUE(Start());
    EXPECT_EQ(theApp.GetPageCount(), 1);  // the alert page
    Stop();
    for (const char* n : names) EXPECT_TRUE(IsFifo(m_home + "/" + n)) << n << " was replaced";
}

TEST_F(AppTest, an_oversized_cache_conf_or_ticker_conf_is_refused_and_left_as_it_is) {
    RegisterAllKinds();
    std::string cache = "[CACHE]\n0=Monitor1,1\n";
    while (cache.size() <= CPageCache::kMaxFileBytes) cache += "# padding padding padding padding padding\n";
    std::string ticker = "[Record]\nHSI=133,140,148\n";
    while (ticker.size() <= CTicker::kMaxFileBytes) ticker += "NEWS\n";
    WriteData("cache.conf", cache);
    WriteData("ticker.conf", ticker);
    ASSERT_TRUE(Start());
    EXPECT_EQ(Page(L"Monitor1"), nullptr);
    EXPECT_NE(theApp.m_statusText.Find(L"cache.conf is too large"), -1) << theApp.m_statusText.GetString();
    CTicker band;  // made at logon; loaded here as the logon does
    band.Load();
    EXPECT_TRUE(band.GetItem(2).IsEmpty());
    EXPECT_NE(theApp.m_statusText.Find(L"ticker.conf is too large"), -1) << theApp.m_statusText.GetString();
    theApp.OpenMonitorPage(L"Monitor2", L"");
    Stop();
    EXPECT_EQ(ReadData("cache.conf"), cache);
    EXPECT_EQ(ReadData("ticker.conf"), ticker);
}

TEST_F(AppTest, cache_entries_whose_page_cannot_be_opened_are_written_back) {
    // Rank pages cannot be made in this run: their entry waits for a later one.
    for (int kind : {0, 1, 2, 3, 4, 5, 6, 8, 9, 11, 12})
        theApp.SetPageCreator(kind, [](const CString&) { return new CCountingPage; });
    theApp.SetPageCreator(7, nullptr);
    WriteData("cache.conf", "[CACHE]\n0=Alert,6\n1=Rank4,7\n2=Monitor1,1\n[OTHERS]\ncurrent=Monitor1,1\n");
    ASSERT_TRUE(Start());
    EXPECT_NE(Page(L"Monitor1"), nullptr);
    Stop();
    EXPECT_EQ(ReadData("cache.conf"), "[CACHE]\n0=Alert,6\n1=Monitor1,1\n2=Rank4,7\n[OTHERS]\ncurrent=Monitor1,1\n");
}

TEST_F(AppTest, partial_copies_of_an_earlier_run_are_removed_at_start) {
    RegisterAllKinds();
    WriteData("Main.rk~", "half a download");
    WriteData("Main.rk", "the whole file");
    ASSERT_TRUE(Start());
    Stop();
    struct stat st;
    EXPECT_NE(::lstat((m_home + "/Main.rk~").c_str(), &st), 0);
    EXPECT_EQ(ReadData("Main.rk"), "the whole file");
}
