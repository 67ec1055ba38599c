// The chart data manager: every chart series of the session, their series
// requests and replies, kept live from the stores and the minute clock.
// One exists from logon (Ready) to disconnect; the application creates it
// after the real-time store and before the news store, and drives it from
// its tick and minute passes.
//
// A page asks for a series of one symbol and period type; the manager keeps
// one entry per symbol and period (a live series and at most one dated
// series), sends "DR" requests under the tag 650 + slot, parses the "DS" and
// "DT" replies into bars, keeps the newest bar current from the live fields,
// appends a flat bar when a new period begins and tells every watching page
// what changed (SERIES_EVENT).
#pragma once

#include "chart/ChartSeries.h"
#include "platform/CString.h"
#include "platform/Types.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class CChartContext;
class CFieldWatcher;
class PageListener;
class CChartSymbolEntry;
struct CChartRequest;

class CChartDataManager {
public:
    static constexpr int kSlots = 100;        // slots 0..99 in flight at once
    static constexpr int kTagBase = 650;      // request tag = 650 + slot
    static constexpr int kBatch = 50;         // bars asked for per request
    static constexpr int kRefreshSeconds = 120;
    // Bars one reply may bring; the rest is dropped.
    static constexpr int kMaxReplyBars = 20000;

    explicit CChartDataManager(CChartContext* context);
    virtual ~CChartDataManager();
    CChartDataManager(const CChartDataManager&) = delete;
    CChartDataManager& operator=(const CChartDataManager&) = delete;

    // A "DQRH" reply's text (after the class) and its request tag.
    virtual void OnSeriesReply(const char* text, WORD tag);
    // Every tick while connected: sends again the requests that are due.
    virtual void OnTick();
    // Once per local-time minute: brings the minute bars up to date.
    virtual void OnMinuteTick();

    // Asks for the newest `bars` bars; takes the watcher. 1 done, 0 failed
    // (no slot free, the symbol's record not held: the watcher is deleted).
    int RequestSeries(const CString& symbol, int type, CFieldWatcher* watcher, int bars);
    // Asks for the bars up to a time (program clock); the day's trades of a
    // past date for type 0.
    int RequestSeriesAt(const CString& symbol, int type, CFieldWatcher* watcher, std::int64_t time, int bars);
    // Drops the live series and asks again for at least as many bars; its
    // observers move to the new series.
    int ReloadSeries(const CString& symbol, int type, int bars);
    // Removes every matching watcher from every series.
    void RemoveObserver(const PageListener* listener, unsigned row, unsigned column);
    // A live field value under the key letter `row`.
    void ApplyFieldValue(int row, const CString& symbol, int field, int change, const CString& value);
    // The lowest slot not in use, -1 when all are taken.
    int AllocSlotId();

    CChartContext* GetContext() const { return m_pContext; }
    PageListener* GetListener() const { return m_pListener.get(); }
    // The series of a symbol and type (live or dated), null when none.
    CChartSeries* FindSeries(const CString& symbol, int type, int dated) const;
    int GetOutstandingCount() const { return static_cast<int>(m_requests.size()); }
    bool HasRequest(int slot) const { return m_requests.count(slot) != 0; }
    int GetCurrentSlot() const { return m_currentSlot; }

    // Used by the entries.
    std::int64_t Now() const;
    std::int64_t NowMonotonic() const;
    void Retire(CChartSeries* series);
    void DropRequest(int slot);
    // Builds, records and sends a request for a series; false when no slot
    // is free or the symbol cannot be asked for.
    bool SendNewRequest(CChartSymbolEntry* entry, CChartSeries* series, int bars, bool latest, std::int64_t to);

private:
    friend class CChartSymbolEntry;
    void FinishSlot(int slot);
    // `again`: the refresh of a request that had no answer.
    bool SendRequestText(const CChartRequest& req, bool again = false);
    CChartSymbolEntry* FindEntry(const CString& symbol, int type) const;
    CChartSymbolEntry* GetEntry(const CString& symbol, int type);
    void ParseRecords(const char* text, std::size_t length, std::size_t from);

    CChartContext* m_pContext;
    std::unique_ptr<PageListener> m_pListener;
    std::map<std::wstring, std::unique_ptr<CChartSymbolEntry>> m_entries;
    std::map<int, std::unique_ptr<CChartRequest>> m_requests;
    std::vector<std::unique_ptr<CChartSeries>> m_retired;
    int m_currentSlot = -1;
};
