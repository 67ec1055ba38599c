// One caller waiting for one symbol's security record. Owns its watcher.
#pragma once

#include "platform/CString.h"
#include "store/FieldWatcher.h"
#include "store/PageListener.h"

#include <ctime>

class CSubscription {
public:
    CSubscription(CFieldWatcher* watcher, int tag, const CString& symbol)
        : m_watcher(watcher), m_tag(tag), m_symbol(symbol) {}
    ~CSubscription() { delete m_watcher; }
    // Copying is removed because each copy would delete the same watcher in its destructor.
    CSubscription(const CSubscription&) = delete;
    CSubscription& operator=(const CSubscription&) = delete;

    void Notify() const
    {
        // Nothing is delivered when the watcher or its listener is missing; otherwise the listener
        // gets the watcher's own row and column.
        if (m_watcher && m_watcher->GetListener())
            m_watcher->GetListener()->OnRecord(m_watcher->GetRow(), m_watcher->GetColumn());
    }

    CFieldWatcher* m_watcher;
    int m_tag;
    CString m_symbol;
    std::time_t m_expiry = 0;
};
