/*
 * Keeps one symbol's bars in a list that the series owns and deletes, and keeps running extremes
 * that are folded in as each bar is added or changed. Observers are watcher pointers the series
 * owns. Removing one only marks it detached; Purge deletes detached watchers later, but not while
 * a notification is running (m_notifying above zero). This lets a listener remove watchers from
 * inside OnSeriesData without the vector changing under the notification loop.
 */
#include "chart/ChartSeries.h"

#include "store/PageListener.h"

#include <algorithm>

CChartSeries::CChartSeries(const CString& symbol, int type, int dated) : m_symbol(symbol), m_type(type), m_dated(dated) {}

// Deletes every watcher, detached or not, so watchers handed out by TakeObservers must already be
// gone from m_observers.
CChartSeries::~CChartSeries() {
    RemoveAllBars();
    for (CFieldWatcher* w : m_observers) delete w;
}

void CChartSeries::RemoveAllBars() {
    while (!m_bars.IsEmpty()) delete m_bars.RemoveHead();
}

namespace {
void FoldMax(double& m, double v) { if (v > m) m = v; }
// A minimum of 0 counts as not yet set, so the next value takes its place: fed 0, then 3, then 2,
// m ends at 2.
void FoldMin(double& m, double v) { if (m == 0.0 || v < m) m = v; }
}  // namespace

// Adding a bar also moves m_lastAdded to that bar's time, whether it went at the head or the tail.
void CChartSeries::Fold(const CChartBar* b) {
    FoldMax(m_maxClose, b->GetClose()); FoldMin(m_minClose, b->GetClose());
    FoldMax(m_maxHigh, b->GetHigh()); FoldMin(m_minLow, b->GetLow());
    FoldMax(m_maxVolume, b->GetVolume()); FoldMin(m_minVolume, b->GetVolume());
    FoldMax(m_maxTurnover, b->GetTurnover()); FoldMin(m_minTurnover, b->GetTurnover());
    FoldMax(m_maxOpenInterest, b->GetOpenInterest()); FoldMin(m_minOpenInterest, b->GetOpenInterest());
    m_lastAdded = b->GetTime();
}

void CChartSeries::AppendBar(CChartBar* bar) {
    m_bars.AddTail(bar);
    Fold(bar);
}

void CChartSeries::PrependBar(CChartBar* bar) {
    m_bars.AddHead(bar);
    Fold(bar);
}

// Starts from zero and folds every bar again, then puts m_lastAdded back, because folding in list
// order would leave it at the newest bar's time.
void CChartSeries::Refold() {
    std::int64_t last = m_lastAdded;
    m_maxClose = m_minClose = m_maxHigh = m_minLow = m_maxVolume = m_minVolume = 0;
    m_maxTurnover = m_minTurnover = m_maxOpenInterest = m_minOpenInterest = 0;
    for (POSITION pos = m_bars.GetHeadPosition(); pos;) Fold(m_bars.GetNext(pos));
    m_lastAdded = last;
}

void CChartSeries::ReplaceLastBar(const CChartBar& bar) {
    CChartBar* n = GetLastBar();
    if (!n) return;
    // An old value that was the maximum (minimum) and moves down (up).
    auto gaveUp = [](double old, double now, double max, double min) {
        return (old == max && now < old) || (old == min && now > old);
    };
    bool refold = gaveUp(n->GetClose(), bar.GetClose(), m_maxClose, m_minClose) ||
                  gaveUp(n->GetHigh(), bar.GetHigh(), m_maxHigh, -1.0) ||
                  gaveUp(n->GetLow(), bar.GetLow(), -1.0, m_minLow) ||
                  gaveUp(n->GetVolume(), bar.GetVolume(), m_maxVolume, m_minVolume) ||
                  gaveUp(n->GetTurnover(), bar.GetTurnover(), m_maxTurnover, m_minTurnover) ||
                  gaveUp(n->GetOpenInterest(), bar.GetOpenInterest(), m_maxOpenInterest, m_minOpenInterest);
    *n = bar;
    if (refold) Refold();
    else FoldBar(n);
}

int CChartSeries::AddObserver(CFieldWatcher* watcher) {
    if (!watcher) return 0;
    for (CFieldWatcher* w : m_observers)
        if (!w->IsDetached() && w->Matches(watcher->GetListener(), watcher->GetRow(), watcher->GetColumn())) {
            delete watcher;
            return 0;
        }
    m_observers.push_back(watcher);
    return 1;
}

int CChartSeries::RemoveObserver(const PageListener* listener, unsigned row, unsigned column) {
    int n = 0;
    for (CFieldWatcher* w : m_observers)
        if (!w->IsDetached() && w->Matches(listener, row, column)) {
            // The watcher is only marked detached here; Purge deletes it now, or after the
            // notification that is running ends.
            w->Detach();
            ++n;
        }
    Purge();
    return n;
}

std::vector<CFieldWatcher*> CChartSeries::TakeObservers() {
    std::vector<CFieldWatcher*> out;
    // The caller owns the returned watchers. Their slots are nulled and erased, and the detached
    // ones left behind are purged.
    for (CFieldWatcher*& w : m_observers)
        if (!w->IsDetached()) {
            out.push_back(w);
            w = nullptr;
        }
    m_observers.erase(std::remove(m_observers.begin(), m_observers.end(), nullptr), m_observers.end());
    Purge();
    return out;
}

int CChartSeries::GetObserverCount() const {
    int n = 0;
    for (CFieldWatcher* w : m_observers) n += w->IsDetached() ? 0 : 1;
    return n;
}

void CChartSeries::Purge() {
    if (m_notifying) return;
    auto it = std::remove_if(m_observers.begin(), m_observers.end(), [](CFieldWatcher* w) {
        if (!w->IsDetached()) return false;
        delete w;
        return true;
    });
    m_observers.erase(it, m_observers.end());
}

void CChartSeries::NotifyObservers(int code) {
    ++m_notifying;
    // The size is read once, so a watcher appended during a callback is not called. The loop also
    // checks the current size in case the vector shrinks.
    std::size_t n = m_observers.size();
    for (std::size_t i = 0; i < n && i < m_observers.size(); ++i) {
        CFieldWatcher* w = m_observers[i];
        if (w && !w->IsDetached() && w->GetListener())
            w->GetListener()->OnSeriesData(w->GetRow(), w->GetColumn(), code, this);
    }
    --m_notifying;
    Purge();
}

void CChartSeries::NotifyOne(CFieldWatcher* watcher, int code) {
    if (!watcher || !watcher->GetListener()) return;
    ++m_notifying;
    watcher->GetListener()->OnSeriesData(watcher->GetRow(), watcher->GetColumn(), code, this);
    --m_notifying;
    Purge();
}
