/*
 * Sets the session's request tag before sending, then flushes the send ring and returns the
 * session's result.
 */
#include "chart/ChartContext.h"

#include "net/SessionBase.h"

int CChartContext::SendHistoryRequest(WORD tag, const char* text) {
    CSessionBase* session = GetSession();
    if (!session) return 0;
    session->SetRequestTag(tag);
    int r = session->SendHistoryRequest(text);
    FlushSendRing();
    return r;
}
