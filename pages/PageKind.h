// The page kinds, as written in "cache.conf" and in the page-menu entries.
// Kind 10 is not used.
#pragma once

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
