// The chart data manager: every chart series of the session, their series
// requests and replies, kept live from the stores and the minute clock.
// One exists from logon (Ready) to disconnect; the application creates it
// after the real-time store and before the news store, and drives it from
// its tick and minute passes.
#pragma once

#include "platform/Types.h"

class CChartContext;

class CChartDataManager {
public:
    explicit CChartDataManager(CChartContext* context) : m_pContext(context) {}
    virtual ~CChartDataManager() = default;
    CChartDataManager(const CChartDataManager&) = delete;
    CChartDataManager& operator=(const CChartDataManager&) = delete;

    // A "DQRH" reply's text (after the class) and its request tag.
    virtual void OnSeriesReply(const char* text, WORD tag);
    // Every tick while connected: sends the series requests that are due.
    virtual void OnTick();
    // Once per local-time minute: brings the minute bars up to date.
    virtual void OnMinuteTick();

    CChartContext* GetContext() const { return m_pContext; }

private:
    CChartContext* m_pContext;
};
