// One news headline. The store owns the items of its day lists; pages and
// the ticker copy what they keep.
#pragma once

#include "platform/CString.h"
#include "platform/Types.h"

#include <cstdint>

class CNewsItem {
public:
    CNewsItem() = default;
    CNewsItem(const CNewsItem&) = default;
    CNewsItem& operator=(const CNewsItem&) = default;
    virtual ~CNewsItem() = default;

    // True when both name the same story: time, group, code and language.
    bool IsSameStory(const CNewsItem& o) const {
        return m_time == o.m_time && m_group == o.m_group && m_language == o.m_language && m_code == o.m_code;
    }

    char m_kind = ' ';         // the record's kind character
    char m_language = 'E';     // 'E' English, 'C' Chinese (Big5), 'S' GB2312
    CString m_headline;        // after the record's '*'; what lists show
    std::int64_t m_time = 0;   // seconds since 1970 UTC, as the server sent it
    CString m_code;            // story code, up to 6 characters
    WORD m_group = 0;          // news group, 0 to 999
    CString m_searchText;      // before the record's '*'; searched by the news page
};
