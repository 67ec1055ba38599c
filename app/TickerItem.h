// One entry of the ticker band: a symbol with the fields it shows (142, the
// name, first) and their latest texts, or a news slot ("NEWS") holding a
// copy of the headline it shows; an empty symbol marks a free entry.
#pragma once

#include "platform/CString.h"
#include "store/NewsItem.h"

#include <vector>

class CTickerItem {
public:
    CString m_symbol;
    std::vector<int> m_fields;
    std::vector<CString> m_values;
    CNewsItem m_news;
    CString m_newsText;  // the headline as shown (converted for the language)

    bool IsEmpty() const { return m_symbol.IsEmpty(); }
    bool IsNews() const { return m_symbol == L"NEWS"; }
    void Clear() {
        m_symbol.Empty();
        m_fields.clear();
        m_values.clear();
        m_news = CNewsItem();
        m_newsText.Empty();
    }
};
