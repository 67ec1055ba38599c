// A chart data manager on real security and real-time stores, with a
// context that records the history requests and a manual program clock.
#pragma once

#include "chart/ChartContext.h"
#include "chart/ChartDataManager.h"
#include "chart/ChartTime.h"
#include "platform/Time.h"
#include "store/RealTimeStore.h"
#include "store/SecurityStore.h"
#include "store/TradingCalendar.h"
#include "tests/store/StoreTestSupport.h"

#include <memory>
#include <string>
#include <vector>

// One history request captured by ChartTestContext: the tag it was sent under and its text.
struct SentRequest {
    int tag;
    std::string text;
};

// Chart context for tests: no calendar and no session. Each history request is recorded in sent
// and reported as accepted with 1, and nothing goes out.
class ChartTestContext : public CChartContext {
public:
    // Members are built in declaration order, store, security, realtime. That order gives the
    // security store a built store, and the real-time store both.
    ChartTestContext() : security(&store), realtime(1536, &store, &security) {}
    const CTradingCalendar* GetCalendar() const override { return nullptr; }
    // Tests set offset to shift every time passed through AddClockOffset.
    LONGLONG AddClockOffset(LONGLONG t) const override { return t + offset; }
    CSecurityStore* GetSecurityStore() override { return &security; }
    CRealTimeStore* GetRealTimeStore() override { return &realtime; }
    CSessionBase* GetSession() override { return nullptr; }
    void FlushSendRing() override {}
    int GetHistoryLength() const override { return 300; }
    int SendHistoryRequest(WORD tag, const char* text) override {
        sent.push_back({tag, text});
        return 1;
    }
    // Puts a security record into the store.
    void AddSymbol(const char* code, const char* fields = "!\"#$%&'()*+,-./0123456789:;", char type = 'S') {
        RecordingListener l;
        security.Subscribe(CString(code), new CFieldWatcher(&l, 0, 0));
        security.OnSecurityRecord(MakeSecurity(code, fields, type), store.session.tag);
    }

    TestContext store;
    CSecurityStore security;
    CRealTimeStore realtime;
    std::vector<SentRequest> sent;
    LONGLONG offset = 0;
};

struct SeriesEvent {
    unsigned row, column;
    int code;
    CChartSeries* series;
};

class SeriesListener : public PageListener {
public:
    // Records each delivery with its series pointer and always returns 0.
    int OnSeriesData(unsigned short row, unsigned short column, int event, void* series) override {
        events.push_back({row, column, event, static_cast<CChartSeries*>(series)});
        return 0;
    }
    std::vector<SeriesEvent> events;
};

// A record "R<code> tokens" with the close, high, low, open in thousandths.
inline std::string Rec(const std::string& code, int close, int high = 0, int low = 0, int open = 0, int volume = 0) {
    char b[160];
    std::snprintf(b, sizeof b, "R%s C%X3", code.c_str(), static_cast<unsigned>(close));
    std::string r = b;
    if (high) { std::snprintf(b, sizeof b, " H%X3", static_cast<unsigned>(high)); r += b; }
    if (low) { std::snprintf(b, sizeof b, " L%X3", static_cast<unsigned>(low)); r += b; }
    if (open) { std::snprintf(b, sizeof b, " O%X3", static_cast<unsigned>(open)); r += b; }
    if (volume) { std::snprintf(b, sizeof b, " V%X0", static_cast<unsigned>(volume)); r += b; }
    return r;
}
