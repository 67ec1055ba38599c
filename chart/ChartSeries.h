// One series of bars of one symbol and period: the bars oldest first, the
// statistics over every bar added, the pages that watch it and where its
// request stands. The chart data manager owns the series it hands out;
// the chart page keeps its own series of the visible bars.
#pragma once

#include "platform/CString.h"
#include "store/FieldWatcher.h"
#include "studies/ChartBar.h"

#include <cstdint>
#include <vector>

class PageListener;

// What a series delivery tells its observers.
enum SERIES_EVENT {
    SERIES_APPENDED = 0,  // a bar was appended at the newest end
    SERIES_CHANGED = 1,   // the newest bar changed in place
    SERIES_PARTIAL = 2,   // bars are present and more have been asked for
    SERIES_COMPLETE = 3,  // nothing more is coming
};

class CChartSeries {
public:
    CChartSeries(const CString& symbol, int type, int dated);
    virtual ~CChartSeries();
    CChartSeries(const CChartSeries&) = delete;
    CChartSeries& operator=(const CChartSeries&) = delete;

    const CString& GetSymbol() const { return m_symbol; }
    int GetPeriodType() const { return m_type; }
    int IsDated() const { return m_dated; }
    int GetCount() const { return static_cast<int>(m_bars.GetCount()); }
    CChartBar* GetLastBar() const { return m_bars.IsEmpty() ? nullptr : m_bars.GetTail(); }
    CChartBar* GetFirstBar() const { return m_bars.IsEmpty() ? nullptr : m_bars.GetHead(); }
    const CChartBarList* GetBarList() const { return &m_bars; }
    std::int64_t GetLastAddedTime() const { return m_lastAdded; }

    double GetMaxClose() const { return m_maxClose; }
    double GetMinClose() const { return m_minClose; }
    double GetMaxHigh() const { return m_maxHigh; }
    double GetMinLow() const { return m_minLow; }
    double GetMaxVolume() const { return m_maxVolume; }
    double GetMinVolume() const { return m_minVolume; }
    int GetDecimals() const { return m_decimals; }
    void SetDecimals(int d) { m_decimals = d; }

    // Both take the bar, add one to the count and fold it into the statistics.
    void AppendBar(CChartBar* bar);
    void PrependBar(CChartBar* bar);
    // Recomputes the statistics from the bars held (after a bar changed in place).
    void Refold();
    // Gives the newest bar new values (a live change). The statistics are
    // gone over again only when the bar gave up an extreme it held; else
    // the new values are folded in. Nothing when there are no bars.
    void ReplaceLastBar(const CChartBar& bar);
    // Folds a bar that changed in place into the statistics.
    void FoldBar(const CChartBar* bar) { std::int64_t t = m_lastAdded; Fold(bar); m_lastAdded = t; }
    // Deletes every bar.
    void RemoveAllBars();

    // Takes the watcher: 0 (and the watcher deleted) when one with the same
    // listener, row and column is there already, else 1.
    int AddObserver(CFieldWatcher* watcher);
    // Removes and deletes every matching watcher; the number removed.
    int RemoveObserver(const PageListener* listener, unsigned row, unsigned column);
    // Hands the watchers over (the series keeps none).
    std::vector<CFieldWatcher*> TakeObservers();
    int GetObserverCount() const;
    // Calls every observer's series-data operation. An observer may remove
    // itself or others meanwhile; an observer added meanwhile is not called.
    void NotifyObservers(int code);
    // Notifies one watcher alone (it need not be an observer yet).
    void NotifyOne(CFieldWatcher* watcher, int code);

    // Request bookkeeping of the data manager.
    std::int64_t m_requestTime = 0;
    std::uint32_t m_wanted = 0;   // compared unsigned: all ones is more than any count
    int m_slot = -1;
    std::int64_t m_datedTo = 0;   // the time a dated series was asked up to

private:
    void Fold(const CChartBar* bar);
    void Purge();

    CString m_symbol;
    int m_type;
    int m_dated;
    std::int64_t m_lastAdded = 0;
    double m_maxClose = 0, m_minClose = 0, m_maxHigh = 0, m_minLow = 0, m_maxVolume = 0, m_minVolume = 0;
    double m_maxTurnover = 0, m_minTurnover = 0, m_maxOpenInterest = 0, m_minOpenInterest = 0;
    int m_decimals = 0;
    std::vector<CFieldWatcher*> m_observers;
    int m_notifying = 0;
    CChartBarList m_bars;
};
