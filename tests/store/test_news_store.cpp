/*
 * Tests CNewsStore against a fake session and context in a temporary home folder. They cover day
 * keys and their Hong Kong dates, the requests a first watch sends, and how list replies and
 * pushes are delivered, archived and stamped. They also cover how archives are read back, purged
 * and kept within bounds, plus alert sounds, story requests and group names. Within a test, stores
 * share the context and the folder, so a store made after a scoped one reads the archives and
 * stamp file that store left. Each store is closed by its block before the next one is built.
 */
#include "store/NewsStore.h"

#include "NewsTestSupport.h"
#include "RefTestHome.h"
#include "net/WireRecord.h"
#include "platform/CodePage.h"
#include "store/StoreFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// 2010-11-01 00:00 UTC is 1288569600; 00:00 Hong Kong time that day is
// 8 hours earlier, 1288540800.
constexpr std::int64_t kNov1Utc = 1288569600;
constexpr std::int64_t kNov1Hk = kNov1Utc - 8 * 3600;
constexpr std::int64_t kDay = 86400;

// The fixture sets the Big5 code page before any store exists and attaches the fake session to the
// context. List passes its end flag through to StoreList, while Push always sends 'Y' to AddItem.
// Both use kind 'A', and Push uses a fixed search text.
struct NewsStoreTest : ::testing::Test {
    RefTestHome home;
    FakeNewsSession session;
    FakeNewsContext context;
    RecordingListener listener;
    NewsStoreTest() {
        SetACP(CP_BIG5);
        context.SetSession(&session);
    }
    static void List(CNewsStore& s, char flag, char lang, std::int64_t t, WORD group, const wchar_t* code,
                     const wchar_t* headline, const wchar_t* search = L"search") {
        s.StoreList(flag, lang, t, group, code, 'A', headline, search);
    }
    static void Push(CNewsStore& s, char lang, std::int64_t t, WORD group, const wchar_t* code, const wchar_t* headline) {
        s.AddItem('Y', lang, t, group, code, 'A', headline, L"pushed");
    }
};

// kNov1Hk - 1 falls on the previous key, and kNov1Hk + kDay - 1 is the last second of the same
// key. Language 'S' is filed under a 'C' key. The largest time here still maps to 99991231E; one
// second more is dropped in a later test.
TEST_F(NewsStoreTest, DayKeyIsTheHongKongDate) {
    struct Case {
        std::int64_t t;
        char lang;
        const wchar_t* key;
    } const cases[] = {
        {kNov1Utc + 23 * 3600 + 1800, 'E', L"20101102E"},  // 23:30 UTC is 07:30 the next day in Hong Kong
        {kNov1Hk, 'C', L"20101101C"},
        {kNov1Hk - 1, 'C', L"20101031C"},
        {kNov1Hk + kDay - 1, 'S', L"20101101C"},
        {0, 'E', L"19700101E"},
        {253402300799LL - 8 * 3600, 'E', L"99991231E"},
    };
    for (const Case& c : cases) EXPECT_EQ(CNewsStore::MakeDayKey(c.t, c.lang), c.key) << c.t;
    EXPECT_EQ(CNewsStore::HongKongMidnight(L"20101101E"), kNov1Hk);
    EXPECT_EQ(CNewsStore::DayNumberOf(L"20101101E"), 20101101u);
    // Each bad key gives day number 0: one with a digit missing, month 13, day 00, an unknown
    // language letter, path characters, and a dash in place of a digit.
    for (const wchar_t* bad : {L"2010110E", L"20101301E", L"20101100C", L"20101101X", L"../../etcE", L"2010-1101E"})
        EXPECT_EQ(CNewsStore::DayNumberOf(bad), 0u) << bad;
    EXPECT_EQ(CNewsStore::ArchiveName(20101101, L'C'), L"20101101C.ar");
}

// A first watch sends two records in order. The first is "RQRR" with tag 752, group 0, the key's
// language letter and the day's Hong Kong midnight as its number. The second is "RARN" with group
// 1 and the text "E000".
TEST_F(NewsStoreTest, FirstWatchAsksAfterHongKongMidnightWithRunningTags) {
    CNewsStore store(&context);
    store.Watch(L"20101101E", new CFieldWatcher(&listener, 1, 0));
    ASSERT_EQ(session.sent.size(), 2u);
    EXPECT_EQ(session.sent[0].what, "RQRR");
    EXPECT_EQ(session.sent[0].tag, 752);
    EXPECT_EQ(session.sent[0].group, 0);
    EXPECT_EQ(session.sent[0].letter, 'E');
    EXPECT_EQ(session.sent[0].number, static_cast<LONG>(kNov1Hk));
    EXPECT_EQ(session.sent[1].what, "RARN");
    EXPECT_EQ(session.sent[1].group, 1);
    EXPECT_EQ(session.sent[1].text, "E000");
    // Watching again: delivered again, nothing sent, one watcher kept.
    Push(store, 'E', kNov1Hk + 100, 5, L"A1", L"one");
    listener.got.clear();
    // A repeat watch of a held day replays its items to the new watcher, sends nothing, and still
    // counts a single watcher.
    store.Watch(L"20101101E", new CFieldWatcher(&listener, 1, 0));
    EXPECT_EQ(session.sent.size(), 2u);
    EXPECT_EQ(listener.Headlines(), std::vector<std::wstring>{L"one"});
    EXPECT_EQ(store.GetWatcherCount(L"20101101E"), 1);
    // Tags of further first watches: 753 ... 798, then 751, 752.
    std::vector<WORD> tags;
    // d runs from 2 to 49, giving 48 distinct C days. The month is 1 + (d - 1) / 28 and the day is
    // 1 + (d - 1) % 28, so d = 2 gives 20100102C and d = 29 gives 20100201C. Each tag is read from
    // the "RQRR" record, which is second from last. The tag is 753 + index up to 798 at index 45,
    // then wraps to 751 and 752.
    for (int d = 2; d <= 49; ++d) {
        CString key;
        key.Format(L"2010%02d%02dC", 1 + (d - 1) / 28, 1 + (d - 1) % 28);
        store.Watch(key, new CFieldWatcher(&listener, 1, 0));
        tags.push_back(session.sent[session.sent.size() - 2].tag);
        EXPECT_EQ(session.sent.back().text, "C000");
    }
    EXPECT_EQ(tags.front(), 753);
    EXPECT_EQ(tags[45], 798);
    EXPECT_EQ(tags[46], 751);
    EXPECT_EQ(tags[47], 752);
}

TEST_F(NewsStoreTest, ListArchivesOnTheEndFlagAndANewStoreReadsItBack) {
    const std::wstring chinese = L"\u4e2d\u570b\u9280\u884c\u696d\u7e3e";  // six wide characters
    const std::wstring longHeadline(100, L'h');
    {
        CNewsStore store(&context);
        store.Watch(L"20101101C", new CFieldWatcher(&listener, 1, 0));
        // Newest first: the next request must still start after the newest.
        store.StoreList('N', 'C', kNov1Hk + 300, 12, L"C3", L' ', chinese.c_str(), (chinese + L" search").c_str());
        store.StoreList('N', 'C', kNov1Hk + 200, 7, L"C2", 'B', longHeadline.c_str(), L"  padded  ");
        EXPECT_FALSE(home.Exists("20101101C.ar"));  // not before the end flag
        // The end flag writes the archive and stamps the day with the context's clock. The
        // headline's CR and LF each become a space and the ends are trimmed, giving "line  break".
        store.StoreList('Y', 'C', kNov1Hk + 100, 999, L"C1", 'Z', L"  line\r\nbreak  ", L"");
        EXPECT_EQ(listener.got.size(), 3u);
        ASSERT_TRUE(home.Exists("20101101C.ar"));
        EXPECT_EQ(store.GetDayStamp(20101101), static_cast<DWORD>(context.now));
    }
    // The stamp file holds one line per archived day: the day number, a space, then the stamp.
    EXPECT_NE(home.Read("NewsHdrRef.txt").find("20101101 1288612800\n"), std::string::npos);
    session.sent.clear();
    RecordingListener again;
    CNewsStore store(&context);
    // The row 3 and column 4 given to CFieldWatcher come back in each recorded delivery.
    store.Watch(L"20101101C", new CFieldWatcher(&again, 3, 4));
    ASSERT_EQ(again.got.size(), 3u);
    const CNewsItem& a = again.got[0].item;
    EXPECT_EQ(again.got[0].row, 3);
    EXPECT_EQ(again.got[0].column, 4);
    EXPECT_EQ(a.m_headline.str(), chinese);
    EXPECT_EQ(a.m_searchText.str(), chinese + L" search");
    EXPECT_EQ(a.m_kind, ' ');
    EXPECT_EQ(a.m_language, 'C');
    EXPECT_EQ(a.m_code, L"C3");
    EXPECT_EQ(a.m_group, 12);
    EXPECT_EQ(a.m_time, kNov1Hk + 300);
    EXPECT_EQ(again.got[1].item.m_headline.str(), longHeadline);
    EXPECT_EQ(again.got[1].item.m_searchText, L"padded");
    EXPECT_EQ(again.got[2].item.m_headline, L"line  break");
    EXPECT_EQ(again.got[2].item.m_group, 999);
    // The store reloaded from the archive asks after the newest archived time, +300, even though
    // that line was written first.
    ASSERT_EQ(session.sent.size(), 2u);
    EXPECT_EQ(session.sent[0].number, static_cast<LONG>(kNov1Hk + 300));
    // The archive keeps its columns: the headline of a Chinese line starts
    // at character 128.
    std::string first = home.Read("20101101C.ar");
    first = first.substr(0, first.find('\n'));
    // Searching from position 100 skips any earlier match, so 128 confirms the fixed column of the
    // headline.
    EXPECT_EQ(StoreFiles::FromUtf8(first).find(chinese, 100), 128u);
}

// The first block leaves an archive holding E1 and E2. The second store starts without any watch.
TEST_F(NewsStoreTest, PushBeforeTheFirstWatchDoesNotStopTheHistory) {
    // Yesterday's archive holds two headlines.
    {
        CNewsStore store(&context);
        store.Watch(L"20101101E", nullptr);
        List(store, 'N', 'E', kNov1Hk + 10, 1, L"E1", L"first");
        List(store, 'Y', 'E', kNov1Hk + 20, 1, L"E2", L"second");
    }
    session.sent.clear();
    CNewsStore store(&context);
    // A headline pushed for the day before anyone watches it: it goes to the
    // day's archive at once.
    context.now += 5;
    Push(store, 'E', kNov1Hk + 900, 2, L"E9", L"pushed");
    EXPECT_TRUE(session.sent.empty());
    EXPECT_NE(home.Read("20101101E.ar").find("pushed"), std::string::npos);
    EXPECT_EQ(store.GetDayStamp(20101101), static_cast<DWORD>(context.now));
    // The watch replays the archive in file order. Its single request starts at E2's time, +20,
    // because the pushed item does not count as history.
    store.Watch(L"20101101E", new CFieldWatcher(&listener, 1, 0));
    EXPECT_EQ(listener.Headlines(), (std::vector<std::wstring>{L"first", L"second", L"pushed"}));
    ASSERT_EQ(session.Count("RQRR"), 1);
    // Asked after the newest archived headline, not the pushed one.
    EXPECT_EQ(session.sent[0].number, static_cast<LONG>(kNov1Hk + 20));
    // The reply repeats what is known: nothing is listed or archived twice.
    listener.got.clear();
    // The repeats E2 and E9 are matched and dropped, so only "gap" is delivered. The day ends with
    // four items and four archive lines.
    List(store, 'N', 'E', kNov1Hk + 20, 1, L"E2", L"second");
    List(store, 'N', 'E', kNov1Hk + 500, 3, L"E5", L"gap");
    List(store, 'Y', 'E', kNov1Hk + 900, 2, L"E9", L"pushed");
    EXPECT_EQ(listener.Headlines(), std::vector<std::wstring>{L"gap"});
    EXPECT_EQ(store.GetItemCount(L"20101101E"), 4);
    std::string archive = home.Read("20101101E.ar");
    EXPECT_EQ(std::count(archive.begin(), archive.end(), '\n'), 4);
    // A push now is appended once; its repeat is dropped.
    Push(store, 'E', kNov1Hk + 1000, 2, L"E10", L"live");
    Push(store, 'E', kNov1Hk + 1000, 2, L"E10", L"live");
    archive = home.Read("20101101E.ar");
    EXPECT_EQ(std::count(archive.begin(), archive.end(), '\n'), 5);
}

// A list for 20101101E whose end-flag record falls on the next Hong Kong day adds to the next
// day's existing archive. It also archives the listed day, which never got an end flag of its own.
TEST_F(NewsStoreTest, AListReachingIntoAnotherDayKeepsThatDaysArchive) {
    {
        CNewsStore store(&context);
        store.Watch(L"20101102E", nullptr);
        List(store, 'Y', 'E', kNov1Hk + kDay + 50, 1, L"T1", L"today early");
    }
    CNewsStore store(&context);
    store.Watch(L"20101101E", nullptr);
    List(store, 'N', 'E', kNov1Hk + 60, 1, L"Y1", L"yesterday");
    List(store, 'Y', 'E', kNov1Hk + kDay + 70, 1, L"T2", L"today later");
    std::string today = home.Read("20101102E.ar");
    EXPECT_NE(today.find("today early"), std::string::npos);
    EXPECT_NE(today.find("today later"), std::string::npos);
    // The day that got no end flag of its own is archived too.
    EXPECT_NE(home.Read("20101101E.ar").find("yesterday"), std::string::npos);
}

// Without an end flag the item is delivered but no archive is written and no stamp is set.
TEST_F(NewsStoreTest, RecordWithoutEndFlagIsDeliveredButNotArchived) {
    CNewsStore store(&context);
    store.Watch(L"20101101E", new CFieldWatcher(&listener, 1, 0));
    List(store, 'N', 'E', kNov1Hk + 10, 1, L"E1", L"first");
    EXPECT_EQ(listener.got.size(), 1u);
    EXPECT_FALSE(home.Exists("20101101E.ar"));
    EXPECT_FALSE(store.HasDayStamp(20101101));
}

// The stamps are 8 and 6 days older than the clock. The construction alone purges the older day's
// archives in both languages. The stamp file is rewritten with only the fresh line; the junk line,
// the overlong day number and month 13 are all dropped.
TEST_F(NewsStoreTest, OldArchivesArePurgedWithTheirTwin) {
    const DWORD old = static_cast<DWORD>(context.now - 8 * kDay);
    const DWORD fresh = static_cast<DWORD>(context.now - 6 * kDay);
    home.Write("NewsHdrRef.txt", "20101024 " + std::to_string(old) + "\n20101026 " + std::to_string(fresh) +
                                     "\njunk line\n99999999999 5\n20101301 5\n");
    for (const char* f : {"20101024E.ar", "20101024C.ar", "20101026E.ar", "20101026C.ar"}) home.Write(f, "x\n");
    CNewsStore store(&context);
    EXPECT_FALSE(home.Exists("20101024E.ar"));
    EXPECT_FALSE(home.Exists("20101024C.ar"));
    EXPECT_TRUE(home.Exists("20101026E.ar"));
    EXPECT_TRUE(home.Exists("20101026C.ar"));
    EXPECT_EQ(home.Read("NewsHdrRef.txt"), "20101026 " + std::to_string(fresh) + "\n");
}

// The archive holds, in order: a line too short for its columns, 700 bytes of junk, one good line,
// a line with a letter in its time, a line written with Big5 bytes, and 130 NUL bytes. Only the
// good line and the Big5 line are read, the Big5 line being decoded through the fixture's code
// page.
TEST_F(NewsStoreTest, DamagedAndForeignArchiveLinesAreSkippedAndNeverReplacedByNothing) {
    CNewsItem good;
    good.m_time = kNov1Hk + 40;
    good.m_group = 3;
    good.m_kind = 'K';
    good.m_language = 'C';
    good.m_code = L"G1";
    good.m_searchText = L"s";
    good.m_headline = L"kept";
    std::string junk;
    for (int i = 0; i < 700; ++i) junk += static_cast<char>((i * 37) & 0xFF);
    // A line of an 8-bit version: Big5 text cut by byte columns.
    std::string big5 = "1288540850 004 K C     G2 ";
    big5 += std::string("\xa4\xa4\xb0\xea") + std::string(97, ' ') + " \xa4\xa4\xb0\xea\r\n";
    home.Write("20101101C.ar", "1288540800 003 K C\n" + junk + "\n" + CNewsStore::FormatArchiveLine(good) +
                                   "12885408x0 003 K C     G3 " + std::string(101, ' ') + " bad time\n" + big5 +
                                   std::string(130, '\0') + "\n");
    CNewsStore store(&context);
    store.Watch(L"20101101C", new CFieldWatcher(&listener, 1, 0));
    ASSERT_EQ(listener.got.size(), 2u);
    EXPECT_EQ(listener.got[0].item.m_headline, L"kept");
    EXPECT_EQ(listener.got[1].item.m_headline, L"\u4e2d\u570b");
    EXPECT_EQ(listener.got[1].item.m_searchText, L"\u4e2d\u570b");
    // The request starts after the Big5 line's time, the newest readable one.
    EXPECT_EQ(session.sent[0].number, static_cast<LONG>(kNov1Hk + 50));
    // The end-flag rewrite keeps both readable lines, adds the new one, and drops the damaged
    // lines, for three lines in all.
    List(store, 'Y', 'C', kNov1Hk + 60, 1, L"N1", L"new");
    std::string archive = home.Read("20101101C.ar");
    EXPECT_NE(archive.find("kept"), std::string::npos);
    EXPECT_NE(archive.find("new"), std::string::npos);
    EXPECT_EQ(std::count(archive.begin(), archive.end(), '\n'), 3);
}

// A bad key gives no watch, no request, and its watcher is already freed. A negative time, one
// second past the largest key, and group 1000 are each dropped before they are stored.
TEST_F(NewsStoreTest, TimesAndGroupsOutOfRangeAndBadKeysAreDropped) {
    CNewsStore store(&context);
    const int before = CountedWatcher::alive;
    store.Watch(L"../x/E", new CountedWatcher(&listener, 1, 0));
    EXPECT_EQ(CountedWatcher::alive, before);
    EXPECT_TRUE(session.sent.empty());
    List(store, 'Y', 'E', -5, 1, L"X", L"negative");
    List(store, 'Y', 'E', 253402300799LL - 8 * 3600 + 1, 1, L"X", L"too late");
    Push(store, 'E', kNov1Hk, 1000, L"X", L"group");
    EXPECT_EQ(store.GetItemCount(L"20101101E"), 0);
    EXPECT_EQ(store.GetItemCount(L"19691231E"), 0);
}

// Three sounds are expected: "english" with language 1, "chinese for language 2", and "group 7
// alerts". Nothing sounds while the alert groups are empty, while alerts are off, for a repeated
// story, for a language that does not match, for a group removed from the set, or for list
// records.
TEST_F(NewsStoreTest, NotifySoundForNewHeadlinesOfTheAlertGroupsInTheUsersLanguage) {
    CNewsStore store(&context);
    context.SetNewAlert(true);
    context.SetLanguage(1);
    Push(store, 'E', kNov1Hk + 1, 1, L"A", L"the alert groups are empty");
    EXPECT_TRUE(context.sounds.empty());
    store.SetAlertGroups({1, 7});
    context.SetNewAlert(false);
    Push(store, 'E', kNov1Hk + 2, 1, L"B", L"news alert off");
    context.SetNewAlert(true);
    Push(store, 'E', kNov1Hk + 3, 1, L"A", L"english");
    Push(store, 'E', kNov1Hk + 3, 1, L"A", L"english again");  // the same story
    Push(store, 'C', kNov1Hk + 4, 1, L"A", L"chinese");
    context.SetLanguage(2);
    Push(store, 'C', kNov1Hk + 5, 1, L"A", L"chinese for language 2");
    store.SetAlertGroups({7});
    Push(store, 'C', kNov1Hk + 6, 1, L"A", L"group 1 no longer alerts");
    Push(store, 'C', kNov1Hk + 7, 7, L"A", L"group 7 alerts");
    List(store, 'Y', 'C', kNov1Hk + 8, 7, L"A", L"lists never sound");
    store.SetAlertGroups({});
    Push(store, 'C', kNov1Hk + 9, 7, L"A", L"empty again");
    EXPECT_EQ(context.sounds, (std::vector<std::wstring>{L"Notify", L"Notify", L"Notify"}));
}

// The request is "RQRM" and carries the session's tag, the language, the time, the group, and the
// code padded with NUL bytes to six. The counted watcher is already freed when RequestStory
// returns. After the listener is removed, no story watchers remain.
TEST_F(NewsStoreTest, StoryRequestSendsTheCodeAndFreesItsWatcher) {
    CNewsStore store(&context);
    session.SetRequestTag(777);
    const int before = CountedWatcher::alive;
    store.RequestStory(L"20101101 090000E", L"AB12", 'E', kNov1Hk + 5, 42, new CountedWatcher(&listener, 2, 0));
    EXPECT_EQ(CountedWatcher::alive, before);
    ASSERT_EQ(session.sent.size(), 1u);
    EXPECT_EQ(session.sent[0].what, "RQRM");
    EXPECT_EQ(session.sent[0].tag, 777);
    EXPECT_EQ(session.sent[0].letter, 'E');
    EXPECT_EQ(session.sent[0].number, static_cast<LONG>(kNov1Hk + 5));
    EXPECT_EQ(session.sent[0].group, 42);
    EXPECT_EQ(session.sent[0].text, std::string("AB12\0\0", 6));
    store.RemoveListener(&listener, 2, 0);
    EXPECT_EQ(store.GetStoryWatcherCount(), 0);
    // Without a session nothing is sent, and nothing leaks either.
    context.SetSession(nullptr);
    store.RequestStory(L"k", L"AB12", 'E', 1, 1, new CountedWatcher(&listener, 2, 0));
    EXPECT_EQ(CountedWatcher::alive, before);
}

// During the first push, the listener's callback unwatches its own day and watches another. The
// other watcher still gets both headlines. Removing a watcher twice, or from a day never held,
// changes nothing and does not fail.
TEST_F(NewsStoreTest, WatchersAreRemovedOneByOneAndMayUnwatchFromTheCallback) {
    CNewsStore store(&context);
    RecordingListener other;
    store.Watch(L"20101101E", new CFieldWatcher(&listener, 1, 0));
    store.Watch(L"20101101E", new CFieldWatcher(&other, 1, 0));
    listener.onItem = [&](const CNewsItem&) {
        store.RemoveWatcher(L"20101101E", &listener, 1, 0);
        store.Watch(L"20101102E", new CFieldWatcher(&listener, 1, 0));
    };
    Push(store, 'E', kNov1Hk + 1, 1, L"A", L"one");
    listener.onItem = nullptr;
    Push(store, 'E', kNov1Hk + 2, 1, L"B", L"two");
    EXPECT_EQ(listener.Headlines(), std::vector<std::wstring>{L"one"});
    EXPECT_EQ(other.Headlines(), (std::vector<std::wstring>{L"one", L"two"}));
    EXPECT_EQ(store.GetWatcherCount(L"20101101E"), 1);
    store.RemoveWatcher(L"20101101E", &other, 1, 0);
    store.RemoveWatcher(L"20101101E", &other, 1, 0);
    EXPECT_EQ(store.GetWatcherCount(L"20101101E"), 0);
    EXPECT_EQ(store.GetItemCount(L"20101101E"), 2);
    store.RemoveWatcher(L"20991101E", &other, 1, 0);
}

// Each value runs up to the first comma, or to the end of the line if there is none. A line
// without '=' or without a number is ignored.
TEST_F(NewsStoreTest, GroupNamesFromBothSectionsAndReload) {
    std::string english = "[English]\n";
    for (int i = 0; i < 60; ++i) english += std::to_string(i) + "=Group number " + std::to_string(i) + ",x\n";
    home.Write("newsgroupname.txt", "# names\n" + english + "100=No comma\nbad\n=5,\n[Chinese]\n1=\xa4\xa4\xb0\xea,\n");
    CNewsStore store(&context);
    CString name;
    ASSERT_TRUE(store.GetGroupName(TRUE, 59, name));  // far beyond 256 bytes of section
    EXPECT_EQ(name, L"Group number 59");
    ASSERT_TRUE(store.GetGroupName(TRUE, 100, name));
    EXPECT_EQ(name, L"No comma");
    ASSERT_TRUE(store.GetGroupName(FALSE, 1, name));
    EXPECT_EQ(name, L"\u4e2d\u570b");
    EXPECT_FALSE(store.GetGroupName(FALSE, 2, name));
    // After a reload from a file that names only Chinese group 2, the Chinese group 1 loaded
    // earlier is still found. ReloadIfOwnFile returns false for a file that is not its own.
    home.Write("newsgroupname.txt", "[Chinese]\n2=Two,\n");
    EXPECT_TRUE(store.ReloadIfOwnFile(L"newsgroupname.txt"));
    EXPECT_FALSE(store.ReloadIfOwnFile(L"Broker_C.Txt"));
    EXPECT_TRUE(store.GetGroupName(FALSE, 2, name));
    EXPECT_TRUE(store.GetGroupName(FALSE, 1, name));
}

// Wire bytes are decoded by the record's language: 'C' through Big5, with the leading space
// trimmed, and 'S' as GB2312. Both are filed under the 20101101C key.
TEST_F(NewsStoreTest, WireRecordsAreDecodedByTheirLanguage) {
    CNewsStore store(&context);
    WireNews e{};
    e.endFlag = 'N';
    e.lang = 'C';
    e.time = static_cast<LONG>(kNov1Hk + 5);
    e.group = 9;
    std::strcpy(e.code, "Z9");
    e.kind = 'K';
    std::strcpy(e.search, "\xa4\xa4");
    std::strcpy(e.headline, " \xb0\xea");
    store.StoreList(e);
    ASSERT_EQ(store.GetItemCount(L"20101101C"), 1);
    EXPECT_EQ(store.GetItem(L"20101101C", 0)->m_headline, L"\u570b");
    e.lang = 'S';
    e.time += 1;
    std::strcpy(e.headline, "\xd6\xd0");  // GB2312 for U+4E2D
    store.AddItem(e);
    ASSERT_EQ(store.GetItemCount(L"20101101C"), 2);
    EXPECT_EQ(store.GetItem(L"20101101C", 1)->m_headline, L"\u4e2d");
}

// The line is cut to every length from 0 to its full size. Any cut that parses gives exact fixed
// fields and a headline that is a prefix of the original.
TEST_F(NewsStoreTest, ArchiveLineCutAtEveryLengthNeverMisparses) {
    CNewsItem item;
    item.m_time = kNov1Hk + 77;
    item.m_group = 45;
    item.m_kind = 'Q';
    item.m_language = 'C';
    item.m_code = L"XY9";
    item.m_searchText = L"\u4e2d search";
    item.m_headline = L"\u570b headline";
    const std::string line = CNewsStore::FormatArchiveLine(item);
    for (std::size_t n = 0; n <= line.size(); ++n) {
        CNewsItem got;
        const bool ok = CNewsStore::ParseArchiveLine(std::string_view(line).substr(0, n), got);
        if (!ok) continue;
        // Once the fixed columns are whole, the fields are right; the
        // headline may be cut short but never holds anything else.
        EXPECT_EQ(got.m_time, item.m_time) << n;
        EXPECT_EQ(got.m_group, 45) << n;
        EXPECT_EQ(got.m_code, L"XY9") << n;
        EXPECT_EQ(got.m_searchText, item.m_searchText) << n;
        EXPECT_EQ(item.m_headline.Find(got.m_headline), 0) << n;
    }
    CNewsItem whole;
    ASSERT_TRUE(CNewsStore::ParseArchiveLine(line, whole));
    EXPECT_EQ(whole.m_headline, item.m_headline);
    // An archive whose last write stopped short: that line is left for the
    // history request to bring again.
    CNewsItem earlier = item;
    earlier.m_time -= 10;
    earlier.m_code = L"XY8";
    // The second line is left four bytes short. Only the whole line is read, and the request
    // starts after its time.
    home.Write("20101101C.ar", CNewsStore::FormatArchiveLine(earlier) + line.substr(0, line.size() - 4));
    {
        CNewsStore store(&context);
        store.Watch(L"20101101C", new CFieldWatcher(&listener, 1, 0));
        EXPECT_EQ(store.GetItemCount(L"20101101C"), 1);
        EXPECT_EQ(session.sent[0].number, static_cast<LONG>(earlier.m_time));
        // A pushed headline is not glued to the line cut short.
        Push(store, 'C', item.m_time + 5, 45, L"XZ1", L"after the cut");
    }
    // The push went to a new line, so the next store reads two items: the earlier one and "after
    // the cut". The cut line is gone.
    CNewsStore store(&context);
    store.Watch(L"20101101C", nullptr);
    ASSERT_EQ(store.GetItemCount(L"20101101C"), 2);
    EXPECT_EQ(store.GetItem(L"20101101C", 1)->m_headline, L"after the cut");
}

// A flood of distinct headlines for one day: the day holds and archives
// at most its bound, and the archive reads back whole at the next start.
TEST_F(NewsStoreTest, AFloodOfHeadlinesStaysWithinTheDaysBoundAndItsArchiveReadsBack) {
    // There are 500 more pushes than a day holds. Times cycle through 40000 seconds, while the
    // codes keep every item distinct.
    const std::size_t pushed = CNewsStore::kMaxDayItems + 500;
    // The longest lines the wire allows: Chinese search texts and headlines
    // of 100 characters (three UTF-8 bytes each).
    const std::wstring search(100, L'\u4e2d'), headline(100, L'\u570b');
    {
        CNewsStore store(&context);
        store.Watch(L"20101101C", new CFieldWatcher(&listener, 1, 0));
        for (std::size_t i = 0; i < pushed; ++i) {
            wchar_t code[8];
            std::swprintf(code, 8, L"%06zu", i);
            store.AddItem('Y', 'C', kNov1Hk + 3600 + static_cast<std::int64_t>(i % 40000), 1, code, 'A',
                          headline.c_str(), search.c_str());
        }
        // Both the held count and the deliveries stop at kMaxDayItems, so the extra pushes are
        // refused, not rotated in.
        EXPECT_EQ(static_cast<std::size_t>(store.GetItemCount(L"20101101C")), CNewsStore::kMaxDayItems);
        EXPECT_EQ(listener.got.size(), CNewsStore::kMaxDayItems);
        // A list reply for the full day rewrites what it holds.
        List(store, 'Y', 'C', kNov1Hk + 100, 1, L"LATE", L"one more");
        EXPECT_EQ(static_cast<std::size_t>(store.GetItemCount(L"20101101C")), CNewsStore::kMaxDayItems);
    }
    const std::string archive = home.Read("20101101C.ar");
    EXPECT_LT(archive.size(), CNewsStore::kMaxArchiveBytes);
    EXPECT_EQ(static_cast<std::size_t>(std::count(archive.begin(), archive.end(), '\n')), CNewsStore::kMaxDayItems);
    // The next start reads the whole archive back; its last item has code 019999.
    CNewsStore store(&context);
    RecordingListener next;
    store.Watch(L"20101101C", new CFieldWatcher(&next, 1, 0));
    ASSERT_EQ(next.got.size(), CNewsStore::kMaxDayItems);
    EXPECT_EQ(next.got.back().item.m_headline.str(), headline);
    EXPECT_EQ(next.got.back().item.m_code, L"019999");
}

// Lines longer than the wire gives (an archive's headline is read to the
// end of its line) still never make an archive the next start refuses.
TEST_F(NewsStoreTest, AnArchiveNeverGrowsPastWhatTheNextStartReads) {
    // Lines with 5000-character headlines are added until fewer than 6000 bytes remain below
    // kMaxArchiveBytes.
    CNewsItem item;
    item.m_language = 'E';
    item.m_headline = std::wstring(5000, L'w').c_str();
    std::string big;
    for (int i = 0; big.size() + 6000 < CNewsStore::kMaxArchiveBytes; ++i) {
        item.m_time = kNov1Hk + i;
        item.m_code.Format(L"%06d", i);
        big += CNewsStore::FormatArchiveLine(item);
    }
    home.Write("20101101E.ar", big);
    const std::wstring headline(100, L'p');
    {
        CNewsStore store(&context);
        // Some fit below the limit; the rest are held but not archived.
        for (int i = 0; i < 40; ++i) {
            Push(store, 'E', kNov1Hk + 70000 + i, 1, std::to_wstring(i).c_str(), headline.c_str());
            EXPECT_LT(home.Read("20101101E.ar").size(), CNewsStore::kMaxArchiveBytes) << i;
        }
        EXPECT_GT(home.Read("20101101E.ar").size(), big.size());
        EXPECT_EQ(static_cast<std::size_t>(store.GetItemCount(L"20101101E")), std::count(big.begin(), big.end(), '\n') + 40);
        // A list's end rewrites the day: what fits.
        store.Watch(L"20101101E", nullptr);
        for (int i = 0; i < 3; ++i) List(store, i == 2 ? 'Y' : 'N', 'E', kNov1Hk + 80000 + i, 1, L"L", L"listed");
    }
    const std::string archive = home.Read("20101101E.ar");
    EXPECT_LT(archive.size(), CNewsStore::kMaxArchiveBytes);
    CNewsStore store(&context);
    store.Watch(L"20101101E", nullptr);
    EXPECT_EQ(static_cast<std::size_t>(store.GetItemCount(L"20101101E")),
              static_cast<std::size_t>(std::count(archive.begin(), archive.end(), '\n')));
}

// Days nobody watches hold at most the store's bound together; a watched day
// still takes its headlines.
TEST_F(NewsStoreTest, UnwatchedDaysShareTheStoresBoundAndAWatchedDayStillTakesMore) {
    // Each long-past day gets kMaxDayItems items, for as many days as kMaxStoreItems allows. The
    // total then equals the bound and the next unwatched day is refused. A watched day still takes
    // its push, leaving the total one over the bound.
    CNewsStore store(&context);
    // Days long past: kept in memory only.
    const std::int64_t day1990 = CNewsStore::HongKongMidnight(L"19900101E");
    const std::size_t perDay = CNewsStore::kMaxDayItems;
    const std::size_t days = CNewsStore::kMaxStoreItems / perDay;
    for (std::size_t d = 0; d < days; ++d)
        for (std::size_t i = 0; i < perDay; ++i)
            Push(store, 'E', day1990 + static_cast<std::int64_t>(d) * kDay + static_cast<std::int64_t>(i % 80000), 1,
                 std::to_wstring(i).c_str(), L"old");
    EXPECT_EQ(store.GetItemTotal(), CNewsStore::kMaxStoreItems);
    const CString unwatched = CNewsStore::MakeDayKey(day1990 + static_cast<std::int64_t>(days) * kDay, 'E');
    Push(store, 'E', CNewsStore::HongKongMidnight(unwatched) + 5, 1, L"U", L"refused");
    EXPECT_EQ(store.GetItemCount(unwatched), 0);
    store.Watch(L"19891231E", new CFieldWatcher(&listener, 1, 0));
    Push(store, 'E', CNewsStore::HongKongMidnight(L"19891231E") + 5, 1, L"W", L"taken");
    EXPECT_EQ(listener.Headlines(), std::vector<std::wstring>{L"taken"});
    EXPECT_EQ(store.GetItemTotal(), CNewsStore::kMaxStoreItems + 1);
}

TEST_F(NewsStoreTest, HeadlineLateInTheUtcDayFilesUnderTheNextHongKongDay) {
    CNewsStore store(&context);
    store.Watch(L"20101102E", new CFieldWatcher(&listener, 1, 0));
    Push(store, 'E', kNov1Utc + 23 * 3600 + 1800, 1, L"L1", L"late");
    EXPECT_EQ(listener.Headlines(), std::vector<std::wstring>{L"late"});
    EXPECT_EQ(store.GetItemCount(L"20101101E"), 0);
}

TEST_F(NewsStoreTest, AnArchiveTooBigToReadIsNeverReplaced) {
    CNewsItem item;
    item.m_time = kNov1Hk + 1;
    item.m_headline = L"old";
    const std::string line = CNewsStore::FormatArchiveLine(item);
    std::string big;
    while (big.size() <= (16u << 20)) big += line;
    home.Write("20101101E.ar", big);
    CNewsStore store(&context);
    store.Watch(L"20101101E", new CFieldWatcher(&listener, 1, 0));
    List(store, 'Y', 'E', kNov1Hk + 50, 1, L"N1", L"new");
    Push(store, 'E', kNov1Hk + 60, 1, L"N2", L"pushed");
    EXPECT_EQ(listener.Headlines(), (std::vector<std::wstring>{L"new", L"pushed"}));
    EXPECT_EQ(home.Read("20101101E.ar").size(), big.size());
}

// A watched day long past keeps its item and gets no archive. The 300 replies span both languages.
TEST_F(NewsStoreTest, HeadlinesOfDaysOutsideTheArchivesLifeAreDeliveredButNeverArchivedAndDaysAreBounded) {
    CNewsStore store(&context);
    // A page watches a day long past: its headlines reach it, its day stays.
    store.Watch(L"19900505E", new CFieldWatcher(&listener, 1, 0));
    List(store, 'Y', 'E', CNewsStore::HongKongMidnight(L"19900505E") + 60, 1, L"OLD", L"long past");
    EXPECT_EQ(listener.Headlines(), std::vector<std::wstring>{L"long past"});
    EXPECT_FALSE(home.Exists("19900505E.ar"));
    // 300 replies on 300 days: most from 1970 to 2038, the rest around the
    // clock (twelve days back to seven ahead), both languages.
    std::vector<std::int64_t> times;
    for (int i = 0; i < 280; ++i) times.push_back(static_cast<std::int64_t>(i) * 7668000 + 4000);
    for (int i = -12; i < 8; ++i) times.push_back(context.now + i * kDay);
    ASSERT_EQ(times.size(), 300u);
    for (std::size_t i = 0; i < times.size(); ++i)
        List(store, 'Y', i % 2 ? 'C' : 'E', times[i], 1, L"C1", L"headline");
    for (std::size_t i = 0; i < times.size(); ++i) Push(store, i % 2 ? 'E' : 'C', times[i] + 5, 2, L"P1", L"pushed");

    // Whatever is evicted to stay within kMaxDays, the watched day is never among them.
    EXPECT_LE(store.GetDayCount(), CNewsStore::kMaxDays);
    EXPECT_EQ(store.GetItemCount(L"19900505E"), 1);  // watched: never dropped
    std::size_t archives = 0;
    // Each archive file must have a valid key, count as archived, and start before one day past
    // the clock. Its day must also end after the clock minus kKeepSeconds.
    for (const auto& e : std::filesystem::directory_iterator(home.Dir())) {
        const std::string name = e.path().filename().string();
        if (name.size() < 3 || name.compare(name.size() - 3, 3, ".ar") != 0) continue;
        ++archives;
        const CString key(name.substr(0, 9).c_str());
        EXPECT_NE(CNewsStore::DayNumberOf(key), 0u) << name;
        EXPECT_TRUE(store.IsArchivedDay(key)) << name;
        const std::int64_t start = CNewsStore::HongKongMidnight(key);
        EXPECT_GT(start + kDay, context.now - CNewsStore::kKeepSeconds) << name;
        EXPECT_LE(start, context.now + kDay) << name;
    }
    EXPECT_GT(archives, 0u);
    EXPECT_LE(archives, CNewsStore::kMaxDays);
    // The stamps name archived days only.
    const std::string stamps = home.Read("NewsHdrRef.txt");
    EXPECT_LE(static_cast<std::size_t>(std::count(stamps.begin(), stamps.end(), '\n')), archives) << stamps;
    // Today and tomorrow are archived; the day after tomorrow is not.
    EXPECT_TRUE(home.Exists("20101101E.ar") || home.Exists("20101101C.ar"));
    EXPECT_TRUE(store.IsArchivedDay(L"20101102E"));
    EXPECT_FALSE(store.IsArchivedDay(L"20101103E"));
    EXPECT_TRUE(store.IsArchivedDay(L"20101025E"));
    EXPECT_FALSE(store.IsArchivedDay(L"20101024E"));
    EXPECT_FALSE(home.Exists("20101103E.ar") || home.Exists("20101103C.ar"));
    EXPECT_FALSE(home.Exists("20101024E.ar") || home.Exists("20101024C.ar"));
}

// A watched day three days ahead still sends its request and delivers both the push and the list.
// It gets no archive and no stamp.
TEST_F(NewsStoreTest, AWatchedDayOutsideTheArchivesLifeGetsPushedHeadlinesWithoutAnArchive) {
    CNewsStore store(&context);
    const std::int64_t ahead = context.now + 3 * kDay;
    const CString key = CNewsStore::MakeDayKey(ahead, 'E');
    store.Watch(key, new CFieldWatcher(&listener, 1, 0));
    ASSERT_EQ(session.Count("RQRR"), 1);
    Push(store, 'E', ahead, 1, L"F1", L"from the future");
    List(store, 'Y', 'E', ahead + 1, 1, L"F2", L"listed");
    EXPECT_EQ(listener.Headlines(), (std::vector<std::wstring>{L"from the future", L"listed"}));
    EXPECT_FALSE(home.Exists(std::to_string(CNewsStore::DayNumberOf(key)) + "E.ar"));
    EXPECT_FALSE(store.HasDayStamp(CNewsStore::DayNumberOf(key)));
}

}  // namespace
