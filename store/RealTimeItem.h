// One cached value of the real-time store: a (symbol, field) pair or a
// record item, its current text and the watchers of it (owned).
#pragma once

#include "platform/CString.h"
#include "store/WatcherList.h"

struct CRealTimeSymbol;

class CRealTimeItem {
public:
    CRealTimeItem(int slot, const CString& symbol, int field) : m_symbol(symbol), m_field(field), m_slot(slot) {}
    CRealTimeItem(const CRealTimeItem&) = delete;
    CRealTimeItem& operator=(const CRealTimeItem&) = delete;

    CWatcherList m_watchers;
    CString m_symbol;
    int m_field;
    CString m_value;
    int m_slot;
    // The store's own bookkeeping: the symbol entry holding the item and the
    // tick generation in which it was created (an item is "fresh", and never
    // purged, until the tick after its creation has run).
    CRealTimeSymbol* m_owner = nullptr;
    unsigned m_generation = 0;
};
