// The data sink through which the stores call their consumers back. A page
// owns a small adapter implementing it; the quote store, the ticker and the
// chart series manager implement it themselves. Every operation a consumer
// has no use for keeps the empty default.
#pragma once

#include "platform/CString.h"
#include "store/FieldWatcher.h"

class CNewsItem;

class PageListener {
public:
    virtual ~PageListener() = default;

    // A watched field has a value. changeFlag: 0 initial load (also for a
    // value delivered at once on watching), 1 refresh, 2 update. For a record
    // item, symbol is its "#" key.
    virtual void OnFieldValue(unsigned short row, unsigned short column, const CString& symbol,
                              int field, int changeFlag, const CString& value) {}
    // The security record asked for under (row, column) is now in the
    // security store, or was refused (the record then says why).
    virtual int OnRecord(unsigned short row, unsigned short column) { return 0; }
    // Chart series data is ready; the chart series manager owns the meaning
    // of event and series and passes them through unchanged.
    virtual int OnSeriesData(unsigned short row, unsigned short column, int event, void* series) { return 0; }
    // A headline for a watched news day.
    virtual void OnNewsItem(unsigned short row, unsigned short column, CNewsItem* item) {}
    // A news story text.
    virtual void OnNewsText(const CString& text) {}
};
