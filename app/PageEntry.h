// One open page of the page manager: the page, copies of its name and
// kind, and the slot (0 to 14) it holds while open.
#pragma once

#include "platform/CString.h"

class CKvPDAPage;

class CPageEntry {
public:
    CPageEntry(CKvPDAPage* page, const CString& name, int kind, int slot)
        : m_pPage(page), m_name(name), m_kind(kind), m_slot(slot) {}

    CKvPDAPage* m_pPage;
    CString m_name;
    int m_kind;
    int m_slot;
};

// The page kinds, as written in "cache.conf" and in the page-menu entries.
enum PAGE_KIND {
    PAGE_FULLPAGE = 0,
    PAGE_MONITOR = 1,
    PAGE_CHART = 2,
    PAGE_NEWS = 3,
    PAGE_FUTURES = 4,
    PAGE_SEARCH = 5,
    PAGE_ALERT = 6,
    PAGE_RANK = 7,
    PAGE_OPTION = 8,
    PAGE_NEWSSEARCH = 9,
    PAGE_INTRADAY = 11,
    PAGE_PORTFOLIO = 12,
};

constexpr int MAX_OPEN_PAGES = 15;
