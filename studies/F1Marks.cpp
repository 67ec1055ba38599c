/*
 * Marks breakout bars on the price chart: a close above the highest high of the p1 bars before it
 * gets an up mark (1), a close below the lowest low of the p2 bars before it a down mark (2).
 * Calculate runs CalcF1Marks over all bars and keeps one record per bar with its high, low, time
 * and mark, plus cached extremes and the last mark before the newest bar. UpdateNewest and
 * UpdateLast redo only the newest record on a new or changed bar. Draw paints an arrow for each
 * marked record in view.
 */
#include "studies/F1Marks.h"

#include "studies/StudyPaint.h"


// The windows hold the highs of the P1 bars and the lows of the P2 bars
// before the current one; a test runs only on a full window. A close must
// clear the extreme by more than 0.000001.
std::vector<int> CalcF1Marks(const StudyBars& bars, int p1, int p2) {
    std::vector<int> marks(bars.size(), 0);
    // The last mark given, 0 before any; an up mark needs state 0 or 2 and a down mark 0 or 1, so
    // same-direction marks alternate with the other kind.
    int state = 0;
    for (std::size_t i = 0; i < bars.size(); ++i) {
        double close = bars.close[i];
        if (p1 >= 1 && i >= static_cast<std::size_t>(p1)) {
            double h = 0.0;
            // h starts at 0, so highs at or below 0 never raise it.
            for (std::size_t j = i - static_cast<std::size_t>(p1); j < i; ++j) h = bars.high[j] > h ? bars.high[j] : h;
            if ((state == 0 || state == 2) && close - h > 0.000001) {
                marks[i] = 1;
                state = 1;
            }
        }
        if (p2 >= 1 && i >= static_cast<std::size_t>(p2)) {
            double l = 0.0;
            for (std::size_t j = i - static_cast<std::size_t>(p2); j < i; ++j)
                if (l <= 0.0 || bars.low[j] < l) l = bars.low[j];
            // Both tests run on the same bar: when a close breaks both, the down mark overwrites
            // the up mark set above.
            if ((state == 0 || state == 1) && close - l < -0.000001) {
                marks[i] = 2;
                state = 2;
            }
        }
    }
    return marks;
}

CStudyF1::CStudyF1(const CStudySettings& s) : m_p1(s.m_nF1Period1), m_p2(s.m_nF1Period2) {}

void CStudyF1::Calculate(const CChartBarList* bars) {
    if (!bars) return;
    StudyBarsReader read(bars, kBarHigh | kBarLow | kBarTime);
    const StudyBars& b = read.Get();
    std::vector<int> marks = CalcF1Marks(b, m_p1, m_p2);
    m_records.clear();
    m_records.reserve(b.size());
    std::size_t k = 0;
    for (; k < b.size(); ++k) {
        double high = b.high[k], low = b.low[k];
        if (high > m_cachedHigh) m_cachedHigh = high;
        // A cached low of 0 counts as unset.
        if (m_cachedLow == 0.0 || m_cachedLow > low) m_cachedLow = low;
        if (k + 1 == marks.size()) {
            m_highBefore = m_cachedHigh;
            m_lowBefore = m_cachedLow;
        }
        m_records.push_back({high, low, b.time[k], marks[k]});
    }
    if (!m_records.empty()) {
        // The last mark before the newest bar: the alternation the newest one follows.
        m_stateBefore = 0;
        // i-- > 0 starts at size - 2, so the newest record is skipped, and it stops after index 0.
        for (std::size_t i = m_records.size() - 1; i-- > 0;)
            if (m_records[i].mark != 0) {
                m_stateBefore = m_records[i].mark;
                break;
            }
    }
    m_bars = b.size();
    m_calculated = k == b.size();
}

bool CStudyF1::UpdateNewest(const CChartBarList* bars, int kind) {
    if (!m_calculated || !IsNewestUpdate(bars, m_bars, kind) || bars->IsEmpty()) return false;
    if (kind == kUpdateChanged && m_records.empty()) return false;
    std::size_t n = static_cast<std::size_t>(bars->GetCount());
    std::size_t p1 = m_p1 > 0 ? static_cast<std::size_t>(m_p1) : 0, p2 = m_p2 > 0 ? static_cast<std::size_t>(m_p2) : 0;
    std::size_t w = p1 > p2 ? p1 : p2;
    // The newest bar and up to w bars before it. Example: n = 3, p1 = 5, p2 = 2 gives count 3 and
    // j = 2; the p1 test is skipped (i = 2 < 5) and the p2 window is t[0..1].
    std::size_t count = n < w + 1 ? n : w + 1;
    StudyBars t;
    if (!TailBars(bars, count, t)) return false;
    const CChartBar* bar = bars->GetTail();
    if (!bar) return false;
    // On a new bar the former newest bar's mark, if any, becomes the state to follow, and the
    // current extremes the base; on a changed bar the stale newest record is dropped, so repeated
    // changes start from the same state and extremes.
    if (kind == kUpdateAppended) {
        int last = m_records.empty() ? 0 : m_records.back().mark;
        if (last != 0) m_stateBefore = last;
        m_highBefore = m_cachedHigh;
        m_lowBefore = m_cachedLow;
    } else {
        m_records.pop_back();
    }
    // As CalcF1Marks at the newest bar i = n - 1, its windows the bars before it.
    std::size_t i = n - 1, j = count - 1;
    double close = t.close[j];
    int state = m_stateBefore, mark = 0;
    if (p1 >= 1 && i >= p1) {
        double h = 0.0;
        for (std::size_t k = j - p1; k < j; ++k) h = t.high[k] > h ? t.high[k] : h;
        if ((state == 0 || state == 2) && close - h > 0.000001) {
            mark = 1;
            state = 1;
        }
    }
    if (p2 >= 1 && i >= p2) {
        double l = 0.0;
        for (std::size_t k = j - p2; k < j; ++k)
            if (l <= 0.0 || t.low[k] < l) l = t.low[k];
        // The state is not stored here: the record's mark carries it to the next appended bar.
        if ((state == 0 || state == 1) && close - l < -0.000001) mark = 2;
    }
    m_cachedHigh = m_highBefore;
    m_cachedLow = m_lowBefore;
    if (bar->GetHigh() > m_cachedHigh) m_cachedHigh = bar->GetHigh();
    if (m_cachedLow == 0.0 || m_cachedLow > bar->GetLow()) m_cachedLow = bar->GetLow();
    m_records.push_back({bar->GetHigh(), bar->GetLow(), bar->GetTime(), mark});
    m_bars = n;
    return true;
}

void CStudyF1::UpdateLast(const CChartBarList* bars, int kind) {
    if (!bars || bars->IsEmpty()) return;
    const CChartBar* bar = bars->GetTail();
    if (!bar) return;
    if (kind == 0) {
        m_records.push_back({bar->GetHigh(), bar->GetLow(), bar->GetTime(), 0});
    } else {
        if (m_records.empty()) return;
        m_records.back() = {bar->GetHigh(), bar->GetLow(), bar->GetTime(), 0};
    }
    // The newest record was just reset to 0, so k is the last mark of an earlier bar.
    int k = 0;
    for (auto it = m_records.rbegin(); it != m_records.rend(); ++it)
        if (it->mark != 0) {
            k = it->mark;
            break;
        }
    // One window of max(p1, p2) records, Record(1) through Record(m), serves both tests; with m
    // below 1 or too few records the newest record keeps mark 0.
    int m = m_p1 > m_p2 ? m_p1 : m_p2;
    if (m < 1 || m >= GetCount()) return;
    double h = 0.0, l = 0.0;
    for (int i = m; i >= 1; --i) {
        const F1Mark& r = Record(i);
        if (r.high > h) h = r.high;
        if (i == m || r.low < l) l = r.low;
    }
    double close = bar->GetClose();
    F1Mark& head = m_records.back();
    // The up break is tested first, so it wins when a close breaks both.
    if (close - h > 0.000001 && (k == 0 || k == 2)) head.mark = 1;
    else if (close - l < -0.000001 && (k == 0 || k == 1)) head.mark = 2;
}

double CStudyF1::GetMax(unsigned last, unsigned first) const {
    if (m_records.empty()) return 0.0;
    double m = 0.0;
    for (long long i = first; i <= static_cast<long long>(last) && i < GetCount(); ++i)
        if (Record(static_cast<int>(i)).high > m) m = Record(static_cast<int>(i)).high;
    // With nothing above 0 in view the cached high stands in.
    return m == 0.0 ? m_cachedHigh : m;
}

double CStudyF1::GetMin(unsigned last, unsigned first) const {
    if (m_records.empty()) return 0.0;
    double m = 0.0;
    bool seen = false;
    for (long long i = first; i <= static_cast<long long>(last) && i < GetCount(); ++i) {
        double v = Record(static_cast<int>(i)).low;
        if (!seen || v < m) m = v;
        seen = true;
    }
    // A minimum of exactly 0, or no record in view, falls back to the cached low.
    return m == 0.0 ? m_cachedLow : m;
}

void CStudyF1::Draw(CDC* dc, int left, int top, int right, int bottom, unsigned last, unsigned first,
                    double priceAtBottom, double spacing, double pixelsPerUnit) {
    if (!dc || m_records.empty()) return;
    // A tenth of the visible price span in pixels: the up arrow goes that far below the low, the
    // down arrow that far above the high, screen y growing downward.
    double offset = (GetMax(last, first) - GetMin(last, first)) * pixelsPerUnit * 0.1;
    for (long long i = first; i <= static_cast<long long>(last) && i < GetCount(); ++i) {
        const F1Mark& r = Record(static_cast<int>(i));
        if (r.mark == 0) continue;
        int x = ToPixel(right - (static_cast<double>(i) - first + 1) * spacing);
        if (r.mark == 1) {
            int yLow = ToPixel(bottom - (r.low - priceAtBottom) * pixelsPerUnit);
            DrawUpMark(dc, x, ToPixel(yLow + offset));
        } else {
            int yHigh = ToPixel(bottom - (r.high - priceAtBottom) * pixelsPerUnit);
            DrawDownMark(dc, x, ToPixel(yHigh - offset));
        }
    }
}

// A seven-point arrow with its tip at (x, y): head wings 4 units either side at depth 3, shaft 1
// unit either side down to 6, scaled by StudyDpi; dir 1 builds it below the tip so it points up,
// -1 points down.
static void DrawArrow(CDC* dc, int x, int y, int dir, COLORREF outline, COLORREF fill) {
    StudyDpi dpi(dc);
    int a = dpi.X(4), b = dpi.X(1), c = dir * dpi.Y(3), d = dir * dpi.Y(6);
    POINT pts[7] = {{x, y}, {x - a, y + c}, {x - b, y + c}, {x - b, y + d},
                    {x + b, y + d}, {x + b, y + c}, {x + a, y + c}};
    CPen pen(PS_SOLID, 1, outline);
    CBrush brush(fill);
    CPen* oldPen = dc->SelectObject(&pen);
    CBrush* oldBrush = dc->SelectObject(&brush);
    dc->Polygon(pts, 7);
    // The old pen and brush go back into the DC before the local ones are destroyed on return.
    dc->SelectObject(oldBrush);
    dc->SelectObject(oldPen);
}

void CStudyF1::DrawUpMark(CDC* dc, int x, int y) { DrawArrow(dc, x, y, 1, RGB(255, 100, 100), RGB(255, 0, 0)); }
void CStudyF1::DrawDownMark(CDC* dc, int x, int y) { DrawArrow(dc, x, y, -1, RGB(100, 100, 255), RGB(0, 0, 255)); }
