/*
 * Keeps a growing list of news items made from a fixed table of stories. The constructor fills the
 * three days before the clock and today up to it, at set Hong Kong times, and marks where those
 * end. Publish later appends randomly chosen stories and trims older pushed items, and
 * PublishChinese appends a single Chinese headline. Add turns one table story into an adjacent
 * English and Chinese item under one six-digit serial code, and FindStory searches the items
 * oldest first.
 */
#include "server/NewsFeed.h"

#include "server/TextCodes.h"

#include <algorithm>
#include <cstdio>

namespace {
// English, Traditional Chinese (sent in Big5) and the same Chinese in
// simplified characters (what a GB2312 keyword is matched against).
struct Story {
    int group; const char* search; const char* e; const char* c; const char* bodyE; const char* bodyC;
    const char* s; const char* bodyS;
};
const Story kStories[] = {
    {1, "HSI", "Hang Seng Index opens higher on bank gains", "恆指高開 銀行股造好",
     "The index opened higher, led by banks.\nTurnover was steady in the first hour.", "恆指今早高開，銀行股領漲。\n首小時成交平穩。",
     "恒指高开 银行股造好", "恒指今早高开，银行股领涨。\n首小时成交平稳。"},
    {2, "00700", "Dragon Net announces interim results", "飛龍網絡公布中期業績",
     "Dragon Net reported interim profit up 12 per cent.\nAn interim dividend of 1.10 was declared.", "飛龍網絡中期盈利上升百分之十二。\n派中期息一元一角。",
     "飞龙网络公布中期业绩", "飞龙网络中期盈利上升百分之十二。\n派中期息一元一角。"},
    {2, "00005", "Pearl Bank to buy back shares", "明珠銀行回購股份",
     "Pearl Bank will buy back up to 2 per cent of its shares.", "明珠銀行將回購最多百分之二股份。",
     "明珠银行回购股份", "明珠银行将回购最多百分之二股份。"},
    {3, "ECONOMY", "Retail sales rise for third month", "零售銷售連升三個月",
     "Retail sales rose 4.2 per cent year on year.\nVisitor spending helped.", "零售銷售按年上升百分之四點二。\n旅客消費帶動。",
     "零售销售连升三个月", "零售销售按年上升百分之四点二。\n旅客消费带动。"},
    {4, "XAUUSD", "Gold steadies near record", "金價於高位企穩",
     "Gold held steady near its record in Asian trade.", "金價於亞洲時段在高位企穩。",
     "金价于高位企稳", "金价于亚洲时段在高位企稳。"},
    {4, "EURUSD", "Euro edges up against the dollar", "歐元兌美元輕微上升",
     "The euro rose slightly against the US dollar.", "歐元兌美元輕微上升。",
     "欧元兑美元轻微上升", "欧元兑美元轻微上升。"},
    {1, "HSIF", "Index futures trade at a premium", "期指高水成交",
     "Index futures traded at a premium of 15 points to spot.", "期指較現貨高水十五點成交。",
     "期指高水成交", "期指较现货高水十五点成交。"},
    {2, "00941", "South Mobile adds subscribers", "南方流動用戶增加",
     "South Mobile added 1.2 million subscribers last month.", "南方流動上月新增一百二十萬用戶。",
     "南方流动用户增加", "南方流动上月新增一百二十万用户。"},
    {2, "00001", "Harbour Holdings sells port stake", "港灣控股出售港口權益",
     "Harbour Holdings agreed to sell a port stake.", "港灣控股同意出售港口權益。",
     "港湾控股出售港口权益", "港湾控股同意出售港口权益。"},
    {3, "RATE", "Interbank rates ease", "銀行同業拆息回落",
     "One-month interbank rates eased to 4.1 per cent.", "一個月同業拆息回落至百分之四點一。",
     "银行同业拆息回落", "一个月同业拆息回落至百分之四点一。"},
};
// Every story index is taken modulo this count, so a running counter or a random number cycles
// through the table.
constexpr int kStoryCount = sizeof kStories / sizeof kStories[0];
}

// Hong Kong midnight is found in UTC seconds by shifting to Hong Kong time, rounding down to a
// whole day and shifting back: at 02:00 UTC (10:00 in Hong Kong) it is 16:00 UTC of the day
// before.
CNewsFeed::CNewsFeed(unsigned seed, std::int64_t now, int extraPerDay) : m_rng(seed)
{
    // Today so far and the three days before, at fixed Hong Kong hours,
    // some close to midnight Hong Kong time (16:00 UTC).
    std::int64_t hkMidnight = (now + 8 * 3600) / 86400 * 86400 - 8 * 3600;
    static const int hours[] = {0 * 60 + 5, 9 * 60 + 15, 10 * 60 + 40, 12 * 60 + 5, 14 * 60 + 30, 16 * 60 + 45, 23 * 60 + 58};
    int story = 0;
    // Days run from the earliest to today and each day's times are sorted, so items go in in time
    // order, while the story counter carries on across days.
    for (int d = 3; d >= 0; --d) {
        std::int64_t day = hkMidnight - static_cast<std::int64_t>(d) * 86400;
        std::vector<std::int64_t> times;
        for (int h : hours) times.push_back(day + h * 60);
        // Extra headlines spread over the day between 00:10 and 23:50.
        for (int k = 0; d > 0 && k < extraPerDay; ++k) times.push_back(day + 600 + (static_cast<std::int64_t>(k) * 84000) / extraPerDay);
        std::sort(times.begin(), times.end());
        for (std::int64_t t : times) {
            // Only today can hold times past now, and since the times are sorted the first such
            // time ends the day.
            if (t > now) break;
            Add(t, story++ % kStoryCount);
        }
    }
    m_madeAtStart = m_items.size();
}

// The serial is raised before use, so the first code is 000001, and it wraps to 000000 after
// 999999; both items of a pair share it, and the English one leaves its GB2312 fields empty.
void CNewsFeed::Add(std::int64_t time, int index)
{
    const Story& s = kStories[index % kStoryCount];
    ++m_serial;
    char code[16];
    std::snprintf(code, sizeof code, "%06d", m_serial % 1000000);
    CServerHeadline e{'E', time, s.group, code, 'N', s.search, s.e, s.bodyE, "", ""};
    CServerHeadline c{'C', time, s.group, code, 'N', s.search, ToBig5(s.c), ToBig5(s.bodyC), ToGb2312(s.s),
                      ToGb2312(s.bodyS)};
    m_items.push_back(e);
    m_items.push_back(c);
}

// When pushed items plus the ones about to be added would pass kKeptPushed, the oldest pushed
// items are cut to half plus room for the new: with 39999 pushed and two to add, 20001 go, leaving
// 19998 before the two are added.
std::vector<std::size_t> CNewsFeed::Publish(std::int64_t now, int count)
{
    const std::size_t adding = 2 * static_cast<std::size_t>(count < 1 ? 1 : count);
    if (m_items.size() - m_madeAtStart + adding > kKeptPushed) {
        // Drop the older half of the pushed headlines at once, so a flood
        // costs no more per headline than a trickle.
        const std::size_t pushed = m_items.size() - m_madeAtStart;
        const auto from = m_items.begin() + static_cast<std::ptrdiff_t>(m_madeAtStart);
        m_items.erase(from, from + static_cast<std::ptrdiff_t>(std::min(pushed, pushed / 2 + adding)));
    }
    std::size_t first = m_items.size();
    // A count below one still adds one story, matching the floor used for adding.
    for (int k = 0; k < count || k == 0; ++k) Add(now, static_cast<int>(m_rng() % kStoryCount));
    std::vector<std::size_t> added;
    for (std::size_t i = first; i < m_items.size(); ++i) added.push_back(i);
    return added;
}

// Draws from the same serial as Add; the item has group 3, no story and no GB2312 text, and counts
// as pushed for Publish's trimming.
std::size_t CNewsFeed::PublishChinese(std::int64_t now, const std::string& utf8)
{
    ++m_serial;
    char code[16];
    std::snprintf(code, sizeof code, "%06d", m_serial % 1000000);
    m_items.push_back(CServerHeadline{'C', now, 3, code, 'N', "", ToBig5(utf8), "", "", ""});
    return m_items.size() - 1;
}

// The first pass needs an exact match and lets a simplified 'S' request take a Chinese item; the
// second matches code alone, letting any language but 'E' take a Chinese item. Both scan oldest
// first, so after codes wrap the oldest match wins.
const CServerHeadline* CNewsFeed::FindStory(char language, std::int64_t time, int group, const std::string& code) const
{
    for (const CServerHeadline& h : m_items) {
        bool lang = h.language == language || (language == 'S' && h.language == 'C');
        if (lang && h.time == time && h.group == group && h.code == code) return &h;
    }
    // A story asked for by code alone still finds its text.
    for (const CServerHeadline& h : m_items) {
        if ((h.language == language || (language != 'E' && h.language == 'C')) && h.code == code) return &h;
    }
    return nullptr;
}
