// Headline lists, pushed headlines, stories, searches and company texts.
#include "LoggedOnFixture.h"
#include "server/TextCodes.h"

#include <gtest/gtest.h>

#include <cstdio>

using namespace std::string_literals;

namespace {
// The test clock is 2026-12-14 02:00 UTC (1797213600), 10:00 in Hong Kong;
// Hong Kong midnight of that day is 2026-12-13 16:00 UTC.
constexpr long long kNow = 1797213600LL;
// Hong Kong midnight is ten hours before kNow, which falls at 10:00 local time.
constexpr long long kHkMidnight = kNow - 10 * 3600;

// One headline as the parser reads it from a list, push, search or story reply.
struct Headline {
    char end, language;
    long long time;
    int group;
    std::string code;
    char kind;
    std::string search, headline;
};

// "DQRR" / "DUP" 'N' / "DQRE" from position 4 (or 5): end flag, language,
// "%010d" time, "%03d" group, "%-6.6s" code, kind, search text '*' headline.
Headline Parse(const std::string& t, std::size_t at)
{
    Headline h;
    h.end = t[at];
    h.language = t[at + 1];
    h.time = std::stoll(t.substr(at + 2, 10));
    h.group = std::stoi(t.substr(at + 12, 3));
    h.code = t.substr(at + 15, 6);
    h.kind = t[at + 21];
    // The search text ends at the first '*' after at + 22, so a '*' inside the headline stays in
    // the headline.
    std::size_t star = t.find('*', at + 22);
    h.search = t.substr(at + 22, star - at - 22);
    h.headline = t.substr(star + 1);
    return h;
}

std::string ListRequest(long long since, char language)
{
    char b[64];
    // "RQRR", the start time as ten digits, the language letter, 'G' and the group "000" padded to
    // ten.
    std::snprintf(b, sizeof b, "RQRR%010lld%cG%-10.10s", since, language, "000");
    return b;
}
}

TEST(ServerNews, list_of_today_in_english_ends_with_Y_and_echoes_the_tag)
{
    LoggedOnClient l;
    long long midnight = kHkMidnight;
    l.client.Send(ListRequest(midnight, 'E'), 752);
    // Waits until the last DQRR frame has 'Y' at byte 4, the flag that ends the list.
    ASSERT_TRUE(l.client.WaitFor(*l.server, [&]() {
        auto r = l.client.Find("DQRR");
        return !r.empty() && r.back().text[4] == 'Y';
    }));
    auto list = l.client.Find("DQRR");
    // Today so far (up to 10:00): 00:05 and 09:15.
    ASSERT_EQ(list.size(), 2u);
    for (std::size_t i = 0; i < list.size(); ++i) {
        Headline h = Parse(list[i].text, 4);
        EXPECT_EQ(list[i].tag, 752u);
        // 'N' on every frame but the last.
        EXPECT_EQ(h.end, i + 1 == list.size() ? 'Y' : 'N');
        EXPECT_EQ(h.language, 'E');
        EXPECT_GE(h.time, midnight);
        EXPECT_LT(h.time, midnight + 86400);
        EXPECT_EQ(h.search.find('*'), std::string::npos);
        EXPECT_FALSE(h.headline.empty());
    }
    // The first headline is at 00:05, midnight + 300 seconds.
    EXPECT_EQ(Parse(list[0].text, 4).time, midnight + 5 * 60);
}

TEST(ServerNews, list_of_an_earlier_day_in_chinese_is_big5_and_stays_within_that_day)
{
    LoggedOnClient l;
    long long day = kHkMidnight - 2 * 86400;
    l.client.Send(ListRequest(day, 'C'), 760);
    ASSERT_TRUE(l.client.WaitFor(*l.server, [&]() {
        auto r = l.client.Find("DQRR");
        return !r.empty() && r.back().text[4] == 'Y';
    }));
    auto list = l.client.Find("DQRR");
    EXPECT_EQ(list.size(), 7u);
    Headline last = Parse(list.back().text, 4);
    EXPECT_EQ(last.language, 'C');
    EXPECT_EQ(last.time, day + 23 * 3600 + 58 * 60);  // two minutes before Hong Kong midnight
    bool big5 = false;
    // Any byte of 0xA1 or above counts as Big5; a headline of plain ASCII fails.
    for (unsigned char c : last.headline) big5 = big5 || c >= 0xA1;
    EXPECT_TRUE(big5);
}

TEST(ServerNews, list_after_the_newest_headline_sends_nothing)
{
    LoggedOnClient l;
    // Starting at exactly 09:15, the time of today's newest headline, lists nothing, so a headline
    // stamped at the start time is not sent again.
    l.client.Send(ListRequest(kHkMidnight + 9 * 3600 + 15 * 60, 'E'), 753);
    // An empty answer can only be checked by waiting a fixed time.
    l.Drain(50);
    EXPECT_TRUE(l.client.Find("DQRR").empty());
}

TEST(ServerNews, headlines_are_pushed_once_the_language_is_registered)
{
    LoggedOnClient l;
    // A push before any news registration must deliver nothing.
    l.server->PushNewsNow();
    l.Drain();
    EXPECT_TRUE(l.client.Find("DUP").empty());
    // Registers pushed headlines in English only.
    l.client.Send("RARN001E000");
    l.Drain();
    l.server->PushNewsNow();
    RawFrame f;
    ASSERT_TRUE(l.Wait("DUP", &f));
    EXPECT_EQ(f.text.substr(4, 2), "NE");
    Headline h = Parse(f.text, 4);
    EXPECT_EQ(h.time, kNow);  // the server clock
    l.Drain();
    EXPECT_EQ(l.client.Find("DUP").size(), 1u);  // no Chinese: not registered
}

TEST(ServerNews, story_and_search_and_company_text)
{
    LoggedOnClient l;
    long long midnight = kHkMidnight;
    l.client.Send(ListRequest(midnight, 'C'), 754);
    ASSERT_TRUE(l.Wait("DQRR"));
    Headline h = Parse(l.client.Find("DQRR")[0].text, 4);
    char req[64];
    // The story request repeats the headline's language, time, group and code, and the reply
    // echoes those 20 bytes after "DQRM".
    std::snprintf(req, sizeof req, "RQRM%c%010lld%03d%-6.6s", 'C', h.time, h.group, h.code.c_str());
    l.client.Send(req, 755);
    RawFrame story;
    ASSERT_TRUE(l.Wait("DQRM", &story));
    EXPECT_EQ(story.tag, 755u);
    EXPECT_EQ(story.text.substr(4, 1 + 10 + 3 + 6), std::string(req).substr(4, 20));
    EXPECT_NE(story.text.find('\n'), std::string::npos);

    // From, to, language, "%3.3hd" count, logic, target, keywords.
    l.client.Send("RQRE0         2000000000E  5AHpearl bank", 800);
    // Waits for the first match, then drains to collect the rest.
    ASSERT_TRUE(l.Wait("DQRE"));
    l.Drain();
    auto found = l.client.Find("DQRE");
    ASSERT_FALSE(found.empty());
    EXPECT_LE(found.size(), 5u);
    for (const RawFrame& f : found) {
        EXPECT_EQ(f.tag, 800u);
        // The keywords are lower case and the headline holds "Pearl Bank", so the search ignores
        // case.
        EXPECT_NE(Parse(f.text, 4).headline.find("Pearl Bank"), std::string::npos);
    }

    // Company text comes in DQRC frames with the end flag at byte 4, the ten-wide code at 5 and
    // text from 15, joined here in arrival order.
    l.client.Send("RQRCE" "00700     ");
    ASSERT_TRUE(l.client.WaitFor(*l.server, [&]() {
        auto c = l.client.Find("DQRC");
        return !c.empty() && c.back().text[4] == 'Y';
    }));
    std::string text;
    for (const RawFrame& f : l.client.Find("DQRC")) {
        EXPECT_EQ(f.text.substr(5, 10), "00700     ");
        text += f.text.substr(15);
    }
    EXPECT_NE(text.find("DRAGON NET"), std::string::npos);
}

TEST(ServerNews, large_days_and_newest_first_lists)
{
    CServerOptions o = TestOptions();
    // With 2000 headlines a day, yesterday's list runs to 2007 frames; newsNewestFirst puts the
    // latest first.
    o.newsPerDay = 2000;
    o.newsNewestFirst = true;
    LoggedOnClient l(o);
    long long day = kHkMidnight - 86400;
    l.client.Send(ListRequest(day, 'E'), 770);
    ASSERT_TRUE(l.client.WaitFor(*l.server, [&]() {
        auto r = l.client.Find("DQRR");
        return !r.empty() && r.back().text[4] == 'Y';
    }, 10000));
    auto list = l.client.Find("DQRR");
    EXPECT_EQ(list.size(), 2007u);
    EXPECT_GT(Parse(list.front().text, 4).time, Parse(list.back().text, 4).time);
    for (const RawFrame& f : list) {
        long long t = Parse(f.text, 4).time;
        ASSERT_GE(t, day);
        ASSERT_LT(t, day + 86400);
    }
}

// A story asked in 'S' comes back marked 'C' and holds the Big5 headline.
TEST(ServerNews, simplified_story_comes_in_big5_for_the_client_to_convert)
{
    LoggedOnClient l;
    l.client.Send(ListRequest(kHkMidnight, 'C'), 754);
    ASSERT_TRUE(l.Wait("DQRR"));
    Headline h = Parse(l.client.Find("DQRR")[0].text, 4);
    char req[64];
    std::snprintf(req, sizeof req, "RQRM%c%010lld%03d%-6.6s", 'S', h.time, h.group, h.code.c_str());
    l.client.Send(req, 756);
    RawFrame story;
    ASSERT_TRUE(l.Wait("DQRM", &story));
    EXPECT_EQ(story.text[4], 'C');
    EXPECT_NE(story.text.find(h.headline), std::string::npos);
}

namespace {
// "RQRE" with the first day of the stand-in's history to today, a count,
// logic and target, and the keyword bytes.
std::string SearchRequest(char language, int count, char logic, char target, const std::string& keyword)
{
    char b[64];
    // From three days before today's midnight to kNow, each ten wide and left-justified, then
    // language, three-digit count, logic, target, and the keyword bytes appended unpadded.
    std::snprintf(b, sizeof b, "RQRE%-10.10lld%-10.10lld%c%3.3d%c%c", kHkMidnight - 3 * 86400, kNow, language, count,
                  logic, target);
    return b + keyword;
}

std::vector<Headline> Search(LoggedOnClient& l, const std::string& request)
{
    // Frames are cleared so Find sees only this search, and a fixed drain lets an empty result be
    // checked, since it sends nothing.
    l.client.Frames().clear();
    l.client.Send(request, 800);
    l.Drain(60);
    std::vector<Headline> out;
    for (const RawFrame& f : l.client.Find("DQRE")) {
        EXPECT_EQ(f.tag, 800u);
        out.push_back(Parse(f.text, 4));
    }
    return out;
}

std::string Big5(const char* utf8) { return ToBig5(utf8); }
std::string Gb(const char* utf8) { return ToGb2312(utf8); }
}

TEST(ServerNewsSearch, several_none_and_many_matches_newest_first_within_the_count)
{
    CServerOptions o = TestOptions();
    o.newsPerDay = 120;  // 360 more headlines on the three earlier days
    LoggedOnClient l(o);
    auto several = Search(l, SearchRequest('E', 50, 'A', 'H', "bank"));
    ASSERT_GE(several.size(), 2u);
    // Times never rise down the list: newest first.
    for (std::size_t i = 1; i < several.size(); ++i) EXPECT_LE(several[i].time, several[i - 1].time);
    EXPECT_TRUE(Search(l, SearchRequest('E', 50, 'A', 'H', "nothing-like-this")).empty());
    // An empty keyword matches every headline, so the count of 200 caps the reply.
    auto many = Search(l, SearchRequest('E', 200, 'A', 'H', ""));
    EXPECT_EQ(many.size(), 200u);
    // Logic 'O' accepts either word, and the count of 5 caps the reply.
    EXPECT_EQ(Search(l, SearchRequest('E', 5, 'O', 'H', "gold euro")).size(), 5u);
}

TEST(ServerNewsSearch, exact_match_takes_the_phrase_and_the_target_chooses_where_to_look)
{
    LoggedOnClient l;
    // "bank gains" is in one headline; "gains bank" only as separate words.
    EXPECT_FALSE(Search(l, SearchRequest('E', 50, 'E', 'H', "bank gains")).empty());
    EXPECT_TRUE(Search(l, SearchRequest('E', 50, 'E', 'H', "gains bank")).empty());
    EXPECT_FALSE(Search(l, SearchRequest('E', 50, 'A', 'H', "gains bank")).empty());
    // "Turnover" only in a story; "00700" only among the symbols.
    EXPECT_TRUE(Search(l, SearchRequest('E', 50, 'E', 'H', "turnover")).empty());
    // Target 'B' looks in the stories as well, where "turnover" is found.
    EXPECT_FALSE(Search(l, SearchRequest('E', 50, 'E', 'B', "turnover")).empty());
    // Target 'S' matches the symbols, and the match carries the code as its search text.
    auto symbols = Search(l, SearchRequest('E', 50, 'E', 'S', "00700"));
    ASSERT_FALSE(symbols.empty());
    EXPECT_EQ(symbols[0].search, "00700");
}

TEST(ServerNewsSearch, a_chinese_keyword_in_big5_or_gb2312_finds_the_big5_headlines)
{
    LoggedOnClient l;
    auto big5 = Search(l, SearchRequest('C', 50, 'E', 'H', Big5("銀行")));
    ASSERT_FALSE(big5.empty());
    auto gb = Search(l, SearchRequest('C', 50, 'E', 'H', Gb("银行")));
    // A keyword in GB2312 finds the same headlines as in Big5.
    ASSERT_EQ(gb.size(), big5.size());
    for (const Headline& h : gb) {
        EXPECT_EQ(h.language, 'C');
        EXPECT_NE(h.headline.find(Big5("銀行")), std::string::npos);
    }
    // 50 Chinese characters, 100 bytes: taken whole, matching nothing.
    std::string longest;
    for (int i = 0; i < 50; ++i) longest += Big5("銀");
    ASSERT_EQ(longest.size(), 100u);
    EXPECT_TRUE(Search(l, SearchRequest('C', 50, 'E', 'H', longest)).empty());
}
