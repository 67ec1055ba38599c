// What the chart data manager needs of the program around it: the trading
// calendar, the clock offset to the server, the stores whose fields keep a
// series live, the session that carries series requests, and the history
// length. The application implements it; tests give their own.
#pragma once

#include "platform/Types.h"

class CTradingCalendar;
class CRealTimeStore;
class CSecurityStore;
class CSessionBase;

class CChartContext {
public:
    virtual ~CChartContext() = default;
    virtual const CTradingCalendar* GetCalendar() const = 0;
    // Local time moved by the offset to the server's clock.
    virtual LONGLONG AddClockOffset(LONGLONG t) const = 0;
    virtual CSecurityStore* GetSecurityStore() = 0;
    virtual CRealTimeStore* GetRealTimeStore() = 0;
    // Null while there is no session; after sending, FlushSendRing.
    virtual CSessionBase* GetSession() = 0;
    virtual void FlushSendRing() = 0;
    // How many bars a series keeps.
    virtual int GetHistoryLength() const = 0;
    // Sends a history request under a tag through the session and flushes;
    // 0 when there is no session.
    virtual int SendHistoryRequest(WORD tag, const char* text);
};
