// One watched field of one option symbol in the quote store: its last text
// and its observers (owned).
#pragma once

#include "platform/CString.h"
#include "store/WatcherList.h"

class CQuoteField {
public:
    CQuoteField() = default;
    CQuoteField(const CQuoteField&) = delete;
    CQuoteField& operator=(const CQuoteField&) = delete;

    CString m_text;
    CWatcherList m_observers;
};
