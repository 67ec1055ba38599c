/*
 * Builds three SMA, WMA or EMA overlay lines over the closes, keeps each line's extremes cached,
 * and draws the lines with their legend and value texts. Calculate rebuilds every line and stores
 * the bar count. UpdateNewest then steps only the newest value when a bar is appended or changed,
 * using that count and the SMA running sum. For EMA lines the oldest value is the seed, and
 * extremes leave it out. A cachedMin of -1.0 means no minimum yet.
 */
#include "studies/MovingAverages.h"

#include "studies/StudyPaint.h"

std::vector<double> CalcSmaLine(const std::vector<double>& closes, int period) {
    return CalcSmaValues(closes, period);
}

// Weights 1 through period summed, in 64 bits so period * (period + 1) cannot overflow int; period
// 3 gives 6.
static long long WmaDivisor(int period) { return static_cast<long long>(period) * (period + 1LL) / 2; }

// window[0] is the oldest close and gets weight 1, the newest gets weight period: {1, 2, 3} with
// period 3 gives (1 + 4 + 9) / 6 = 2.333.
double WmaValue(const double* window, int period) {
    double weighted = 0.0;
    for (int k = 0; k < period; ++k) weighted += (k + 1) * window[k];
    return weighted / WmaDivisor(period);
}

std::vector<double> CalcWmaLine(const std::vector<double>& closes, int period) {
    std::vector<double> out;
    // A period equal to the number of closes also gives no values: a line needs more bars than its
    // period.
    if (period < 1 || static_cast<std::size_t>(period) >= closes.size()) return out;
    // One value per full window, oldest first: 10 closes and period 3 give 8 values, o[0] covering
    // c[0..2].
    std::size_t count = closes.size() - static_cast<std::size_t>(period) + 1;
    ReserveValues(out, count);
    out.resize(count);
    const double* c = closes.data();
    double* o = out.data();
    // Eight windows at a time, each weighed as WmaValue weighs it (the same
    // additions in the same order): eight chains of additions side by side.
    std::size_t j = 0;
    for (; j + 8 <= count; j += 8) {
        double weighted[8] = {0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0};
        for (int k = 0; k < period; ++k)
            for (int l = 0; l < 8; ++l) weighted[l] += (k + 1) * c[j + l + k];
        for (int l = 0; l < 8; ++l) o[j + l] = weighted[l] / WmaDivisor(period);
    }
    // The remaining fewer than eight windows, weighed one at a time.
    for (; j < count; ++j) o[j] = WmaValue(c + j, period);
    return out;
}

CStudyMovingAverage::CStudyMovingAverage(Kind kind, const CStudySettings& s) : m_kind(kind) {
    // The settings hold three periods and colours per kind; CapPeriod limits each period.
    const int* periods = kind == SMA ? s.m_nSMANumRec : kind == WMA ? s.m_nWMANumRec : s.m_nEMANumRec;
    const COLORREF* colors = kind == SMA ? s.m_crSMA : kind == WMA ? s.m_crWMA : s.m_crEMA;
    for (int k = 0; k < 3; ++k) {
        m_lines[k].period = s.CapPeriod(periods[k]);
        m_lines[k].color = colors[k];
    }
}

void CStudyMovingAverage::FoldExtremes(CMALine& line, bool ema) {
    line.cachedMax = line.cachedMin = -1.0;
    const std::vector<double>& v = line.values.OldestFirst();
    // For EMA the oldest value is the seed and is not counted.
    for (std::size_t i = (ema ? 1 : 0); i < v.size(); ++i) {
        if (v[i] > line.cachedMax) line.cachedMax = v[i];
        // -1.0 marks an unset minimum, so the first value always replaces it.
        if (line.cachedMin == -1.0 || v[i] < line.cachedMin) line.cachedMin = v[i];
    }
}

void CStudyMovingAverage::CalcLine(CMALine& line, const std::vector<double>& closes) {
    std::vector<double> v;
    if (m_kind == SMA) {
        // With the window sum after the bar before the newest, as the running sum has it.
        double sumBefore = 0.0;
        v = CalcSmaValues(closes, line.period, &sumBefore);
        // sumBefore is kept only when the line has values; UpdateNewest steps it from here.
        if (!v.empty()) line.sumBefore = sumBefore;
    } else if (m_kind == WMA) {
        v = CalcWmaLine(closes, line.period);
    } else {
        v = CalcEmaList(closes, line.period);
    }
    line.values = CValueList(std::move(v));
    FoldExtremes(line, m_kind == EMA);
}

void CStudyMovingAverage::Calculate(const CChartBarList* bars) {
    if (!bars) return;
    StudyBarsReader read(bars, kBarClose);
    const StudyBars& b = read.Get();
    // The bar count lets IsNewestUpdate tell a changed newest bar from an appended one.
    m_bars = b.size();
    for (CMALine& line : m_lines) CalcLine(line, b.close);
}

bool CStudyMovingAverage::UpdateNewest(const CChartBarList* bars, int kind) {
    if (!IsNewestUpdate(bars, m_bars, kind)) return false;
    std::size_t n = static_cast<std::size_t>(bars->GetCount());
    double close;
    if (!TailClose(bars, 0, close)) return false;
    // Lines still without values, or that would gain their first now, are
    // left to a full calculation.
    for (const CMALine& line : m_lines)
        if (line.period >= 1 && static_cast<std::size_t>(line.period) < n && line.values.IsEmpty()) return false;
    for (CMALine& line : m_lines) {
        if (line.values.IsEmpty()) continue;
        std::size_t p = static_cast<std::size_t>(line.period);
        double v;
        if (m_kind == EMA) {
            double k = EmaWeight(line.period);
            // On an append the old newest value is the one before; on a change that value is
            // replaced, so the step starts from the one behind it.
            double prev = kind == kUpdateAppended ? line.values.Newest() : line.values.At(1);
            v = (1.0 - k) * prev + close * k;
        } else if (m_kind == WMA) {
            // The newest window, weighed afresh as the full pass does.
            StudyBars tail;
            if (!TailBars(bars, p, tail)) return false;
            v = WmaValue(tail.close.data(), line.period);
        } else {
            if (kind == kUpdateAppended) {
                // The sum after the old newest bar becomes the sum before:
                // the same operations, in the same order, as the full pass.
                double oldNewest, dropped;
                // sumBefore covers tail closes 1..p. After an append it must cover the old tail
                // 0..p-1, which is now 1..p: add tail 1, drop tail p + 1. With p = 3 it moves from
                // tail 2..4 to tail 1..3.
                if (!TailClose(bars, 1, oldNewest) || !TailClose(bars, p + 1, dropped)) return false;
                line.sumBefore += oldNewest;
                line.sumBefore -= dropped;
            }
            double dropped;
            if (!TailClose(bars, p, dropped)) return false;
            double sum = line.sumBefore + close;
            sum -= dropped;
            v = sum / line.period;
        }
        double old = line.values.Newest();
        if (kind == kUpdateChanged) line.values.RemoveHead();
        line.values.AddHead(v);
        bool first = m_kind == EMA && line.values.GetCount() == 1;
        // A replaced value that was an extreme may leave the line with a different extreme, so the
        // whole line is folded again; otherwise the new value is merged.
        if (kind == kUpdateChanged && (old == line.cachedMax || old == line.cachedMin) && v != old) {
            FoldExtremes(line, m_kind == EMA);
        } else if (!first) {
            if (v > line.cachedMax) line.cachedMax = v;
            if (line.cachedMin == -1.0 || v < line.cachedMin) line.cachedMin = v;
        }
    }
    m_bars = n;
    return true;
}

double CStudyMovingAverage::GetMax(unsigned last, unsigned first) const {
    double m = -1.0;
    for (const CMALine& line : m_lines) {
        // An empty line still gives its cached maximum, which folding leaves at -1.0; the largest
        // over all lines wins, -1.0 when there is none.
        double v = line.values.IsEmpty() ? line.cachedMax : VisibleMaxA(line.values, last, first, line.cachedMax);
        if (v > m) m = v;
    }
    return m;
}

// The smallest of the three lines' visible minima. An SMA or WMA line with
// no visible value gives 0.0; an EMA line falls back to its cached minimum,
// so an empty EMA line gives -1.0 (none).
double CStudyMovingAverage::GetMin(unsigned last, unsigned first) const {
    double m = 0.0;
    for (int k = 0; k < 3; ++k) {
        const CMALine& line = m_lines[k];
        double v;
        if (m_kind == EMA) {
            v = VisibleMinB(line.values, last, first, line.cachedMin);
        } else if (first == 0 && line.values.GetCount() == static_cast<long long>(last) + 1) {
            v = line.cachedMin;
        } else if (!VisibleMin(line.values, last, first, v)) {
            v = 0.0;
        }
        if (k == 0 || v < m) m = v;
    }
    return m;
}

void CStudyMovingAverage::Draw(CDC* dc, int left, int top, int right, int bottom, unsigned last,
                               unsigned first, double priceAtBottom, double spacing, double pixelsPerUnit) {
    if (!dc) return;
    for (const CMALine& line : m_lines) {
        DrawValuePolyline(dc, line.values, last, first, line.color, [&](long long i, double v, int& x, int& y) {
            // Index first sits one spacing left of the right edge, each older index one spacing
            // further left; prices map linearly up from priceAtBottom at the bottom edge.
            x = ToPixel(right - (static_cast<double>(i) - first + 1) * spacing);
            y = ToPixel(bottom - (v - priceAtBottom) * pixelsPerUnit);
            return true;
        });
    }
}

void CStudyMovingAverage::DrawTitle(CDC* dc, int x, int top, int right, int bottom) {
    if (!dc) return;
    StudyTextScope scope(dc);
    StudyDpi dpi(dc);
    const wchar_t* name = m_kind == SMA ? L"SMA %d" : m_kind == WMA ? L"WMA %d" : L"EMA %d";
    for (int k = 0; k < 3; ++k) {
        CString s;
        // Only the first item carries the kind's name ("SMA 5"); the other two show their period
        // alone, each placed after the one before it.
        s.Format(k == 0 ? name : L"%d", m_lines[k].period);
        x = DrawLegendItem(dc, x, top, bottom, s, m_lines[k].color, dpi.X(5));
    }
}

int CStudyMovingAverage::GetStudyId() const {
    return m_kind == SMA ? OVERLAY_SMA : m_kind == WMA ? OVERLAY_WMA : OVERLAY_EMA;
}

int CStudyMovingAverage::DrawValueText(CDC* dc, int index, int y) {
    if (!dc) return y;
    StudyTextScope scope(dc);
    const wchar_t* fmt = m_kind == SMA ? L"SMA:%.4lf" : m_kind == WMA ? L"WMA:%.4lf" : L"EMA:%.4lf";
    for (const CMALine& line : m_lines) {
        // Lines with no value at this index print nothing, so y advances only for printed lines.
        if (!line.values.Has(index)) continue;
        CString s;
        s.Format(fmt, line.values.At(index));
        y = DrawOverlayValueLine(dc, y, s, line.color);
    }
    return y;
}

int CStudyMovingAverage::WarmUp() const {
    if (m_kind == EMA) return 0;
    int w = m_lines[0].period;
    for (const CMALine& line : m_lines) w = line.period < w ? line.period : w;
    // The shortest period decides; periods 5, 10 and 20 give 4, the position of the first SMA
    // value.
    return w > 0 ? w - 1 : 0;
}
