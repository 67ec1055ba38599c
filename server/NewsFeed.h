// Headlines and stories of the stand-in, in English and in Chinese (Big5):
// a few days of them made at start, and new ones pushed as time goes on.
#pragma once

#include <cstdint>
#include <deque>
#include <random>
#include <string>
#include <vector>

struct CServerHeadline {
    char language;         // 'E' or 'C'
    std::int64_t time;     // seconds since 1970, UTC
    int group;
    std::string code;      // six characters
    char kind;
    std::string search;    // symbols or keywords, no '*'
    std::string headline;  // Big5 for 'C'
    std::string story;     // LF line ends
    std::string headlineGb;  // 'C': the headline and story in simplified
    std::string storyGb;     // characters, GB2312 (what GB keywords match)
};

class CNewsFeed {
public:
    // extraPerDay more headlines on each earlier day (large days for benchmarks).
    CNewsFeed(unsigned seed, std::int64_t now, int extraPerDay = 0);
    const std::deque<CServerHeadline>& Items() const { return m_items; }
    // Adds count new headlines in each language at the given time; returns
    // the indexes added (valid until the next call). Under a flood only the
    // newest kKeptPushed pushed headlines are kept (the days made at start
    // always are), so the stand-in's memory stays small.
    static constexpr std::size_t kKeptPushed = 40000;
    std::vector<std::size_t> Publish(std::int64_t now, int count = 1);
    // Adds one Chinese headline of the given text (UTF-8, kept in Big5) with
    // no story at the given time; returns its index.
    std::size_t PublishChinese(std::int64_t now, const std::string& utf8);
    const CServerHeadline* FindStory(char language, std::int64_t time, int group, const std::string& code) const;

private:
    void Add(std::int64_t time, int story);
    std::deque<CServerHeadline> m_items;
    std::size_t m_madeAtStart = 0;
    std::mt19937 m_rng;
    int m_serial = 0;
};
