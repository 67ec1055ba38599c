// The reload of the reference tables when the session reports a reference
// file current or newly downloaded: the application forwards its sink's
// OnReferenceFile here. Tables the application does not hold stay null.
#pragma once

#include "net/SessionSink.h"
#include "platform/Types.h"

#include <functional>

class CBrokerNameTable;
class CTradingCalendar;
class CProductList;
class CNewsStore;

class CReferenceTables {
public:
    CBrokerNameTable* m_pBrokerNames = nullptr;
    CTradingCalendar* m_pCalendar = nullptr;
    CProductList* m_pProducts = nullptr;
    // The news store of the session, when there is one.
    std::function<CNewsStore*()> m_getNewsStore;

    // Broker names, the calendar and the product list reload only a file
    // just downloaded; the news group names also a current one. True when
    // a table took the file.
    BOOL OnReferenceFile(EReferenceFile kind, const char* baseName, BOOL downloaded);
};
