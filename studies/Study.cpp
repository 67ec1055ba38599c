#include "studies/Study.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <deque>

const wchar_t* const kPanelStudyNames[PANEL_STUDY_COUNT] = {
    L"None", L"Volume", L"Turnover", L"O.Int", L"RSI", L"RSI_SMA", L"RSI_EMA", L"MACD", L"KDL", L"SKDL",
    L"SKDL2", L"SMI", L"WILL", L"DMI", L"ARBR", L"PSY", L"BW.AC", L"BW.AO", L"BW.AG", L"TRIX", L"OSC"};
const wchar_t* const kOverlayNames[OVERLAY_COUNT] = {L"None", L"SMA", L"WMA", L"EMA", L"BOLL", L"SAR", L"F1"};

StudyBars StudyBars::From(const CChartBarList* bars) {
    StudyBars b;
    if (!bars) return b;
    const std::size_t n = static_cast<std::size_t>(bars->GetCount());
    for (auto* v : {&b.open, &b.high, &b.low, &b.close, &b.volume, &b.turnover, &b.openInterest}) v->reserve(n);
    for (POSITION pos = bars->GetHeadPosition(); pos;) {
        const CChartBar* bar = bars->GetNext(pos);
        if (!bar) continue;
        b.open.push_back(bar->GetOpen());
        b.high.push_back(bar->GetHigh());
        b.low.push_back(bar->GetLow());
        b.close.push_back(bar->GetClose());
        b.volume.push_back(bar->GetVolume());
        b.turnover.push_back(bar->GetTurnover());
        b.openInterest.push_back(bar->GetOpenInterest());
    }
    return b;
}

bool TailClose(const CChartBarList* bars, std::size_t back, double& close) {
    if (!bars) return false;
    POSITION pos = bars->GetTailPosition();
    for (std::size_t i = 0; pos; ++i) {
        const CChartBar* bar = bars->GetPrev(pos);
        if (!bar) return false;
        if (i == back) {
            close = bar->GetClose();
            return true;
        }
    }
    return false;
}

bool TailBars(const CChartBarList* bars, std::size_t count, StudyBars& out) {
    out = StudyBars();
    if (!bars || static_cast<std::size_t>(bars->GetCount()) < count) return false;
    for (auto* v : {&out.open, &out.high, &out.low, &out.close, &out.volume, &out.turnover, &out.openInterest})
        v->resize(count);
    POSITION pos = bars->GetTailPosition();
    for (std::size_t i = count; i-- > 0;) {
        const CChartBar* bar = bars->GetPrev(pos);
        if (!bar) return false;
        out.open[i] = bar->GetOpen();
        out.high[i] = bar->GetHigh();
        out.low[i] = bar->GetLow();
        out.close[i] = bar->GetClose();
        out.volume[i] = bar->GetVolume();
        out.turnover[i] = bar->GetTurnover();
        out.openInterest[i] = bar->GetOpenInterest();
    }
    return true;
}

bool IsNewestUpdate(const CChartBarList* bars, std::size_t before, int kind) {
    if (!bars || (kind != kUpdateAppended && kind != kUpdateChanged)) return false;
    return static_cast<std::size_t>(bars->GetCount()) == before + (kind == kUpdateAppended ? 1 : 0);
}

// r = (max - min) / ticks is written with six decimals. Below 1 the step is
// taken at the decimal place g of the first significant digit (0.0123: g = 2,
// scaled 1.23); from 1 up at the number of integer digits less one (e).
// The scaled value picks the multiplier: up to 2 -> 2, up to 7 -> 5, else 10.
double CalcAxisStep(double max, double min, int ticks) {
    if (ticks <= 0) return 0.0;
    double r = (max - min) / ticks;
    if (!std::isfinite(r)) return 0.0;
    char text[400];
    std::snprintf(text, sizeof text, "%lf", r);
    const char* dot = std::strchr(text, '.');
    int p = dot ? static_cast<int>(dot - text) : -1;
    double s, unit;
    if (p == 1 && text[0] == '0') {
        int len = static_cast<int>(std::strlen(text)), d = 2;
        while (d < len && text[d] == '0') ++d;
        int g = d - 1;
        s = r * std::pow(10.0, g);
        unit = std::pow(0.1, g);
    } else {
        int e = p - 1;
        s = r * std::pow(0.1, e);
        unit = std::pow(10.0, e);
    }
    double m = s <= 2.0 ? 2.0 : (s <= 7.0 ? 5.0 : 10.0);
    return m * unit;
}

void CalcHighLow(const StudyBars& bars, std::size_t from, std::size_t to, double& high, double& low) {
    high = low = 0.0;
    bool seen = false;
    for (std::size_t i = from; i <= to && i < bars.size(); ++i) {
        if (bars.close[i] == 0.0) continue;
        if (!seen) {
            high = bars.high[i];
            low = bars.low[i];
            seen = true;
            continue;
        }
        if (bars.high[i] > high) high = bars.high[i];
        if (bars.low[i] < low) low = bars.low[i];
    }
}

void CalcWindowHighLow(const StudyBars& bars, int period, std::vector<double>& high, std::vector<double>& low) {
    std::size_t n = bars.size();
    high.assign(n, 0.0);
    low.assign(n, 0.0);
    if (period < 1) return;
    std::size_t p = static_cast<std::size_t>(period);
    // Indices of bars that take part (close not 0.0), highs falling and lows
    // rising from front to back; the front is the window's extreme.
    std::deque<std::size_t> hi, lo;
    for (std::size_t i = 0; i < n; ++i) {
        if (bars.close[i] != 0.0) {
            while (!hi.empty() && bars.high[hi.back()] <= bars.high[i]) hi.pop_back();
            hi.push_back(i);
            while (!lo.empty() && bars.low[lo.back()] >= bars.low[i]) lo.pop_back();
            lo.push_back(i);
        }
        if (i + 1 < p) continue;
        std::size_t from = i + 1 - p;
        while (!hi.empty() && hi.front() < from) hi.pop_front();
        while (!lo.empty() && lo.front() < from) lo.pop_front();
        if (!hi.empty()) {
            high[i] = bars.high[hi.front()];
            low[i] = bars.low[lo.front()];
        }
    }
}

double SumValues(const std::vector<double>& values) {
    double s = 0.0;
    for (double v : values) s += v;
    return s;
}

std::vector<double> CalcEmaList(const std::vector<double>& in, int period) {
    std::vector<double> out;
    if (period < 1 || static_cast<std::size_t>(period) >= in.size()) return out;
    double k = 2.0 / (period + 1);
    out.reserve(in.size());
    double e = in[0];
    out.push_back(e);
    for (std::size_t i = 1; i < in.size(); ++i) {
        e = (1.0 - k) * e + in[i] * k;
        out.push_back(e);
    }
    return out;
}

std::vector<double> CalcListEma(const std::vector<double>& in, int period, double* max, double* min) {
    std::vector<double> out;
    if (period < 1 || static_cast<std::size_t>(period) >= in.size()) return out;
    out.reserve(in.size());
    double k = 2.0 / (period + 1);
    bool seeded = false;
    double prev = 0.0;
    for (double x : in) {
        if (x == kListEmaSkip) {
            out.push_back(x);
            continue;
        }
        if (!seeded) {
            seeded = true;
            prev = x;
            out.push_back(x);
            continue;
        }
        double v = (1.0 - k) * prev + x * k;
        out.push_back(v);
        if (max && v > *max) *max = v;
        if (min && v < *min) *min = v;
        prev = v;
    }
    return out;
}

double SmaListStep(const std::vector<double>& in, std::size_t i, int period, double& sum) {
    std::size_t n = static_cast<std::size_t>(period);
    if (i + 1 < n) {
        sum += in[i];
        return kNoValue;
    }
    if (i >= n) sum -= in[i - n];
    sum += in[i];
    return sum / period;
}

std::vector<double> CalcListSma(const std::vector<double>& in, int period, double* sumBefore, double* sumAfter) {
    std::vector<double> out;
    double sum = 0.0;
    if (sumBefore) *sumBefore = 0.0;
    if (period >= 1) {
        out.reserve(in.size());
        for (std::size_t i = 0; i < in.size(); ++i) {
            if (i + 1 == in.size() && sumBefore) *sumBefore = sum;
            out.push_back(SmaListStep(in, i, period, sum));
        }
    }
    if (sumAfter) *sumAfter = sum;
    return out;
}

std::vector<double> CalcSmaValues(const std::vector<double>& in, int period) {
    std::vector<double> out;
    if (period < 1 || static_cast<std::size_t>(period) >= in.size()) return out;
    double sum = 0.0;
    std::size_t n = static_cast<std::size_t>(period);
    out.reserve(in.size() - n + 1);
    for (std::size_t i = 0; i < in.size(); ++i) {
        sum += in[i];
        if (i >= n) sum -= in[i - n];
        if (i + 1 >= n) out.push_back(sum / period);
    }
    return out;
}

double VisibleMax(const CValueList& list, unsigned last, unsigned first, double start) {
    double m = start;
    for (long long i = first; i <= static_cast<long long>(last) && list.Has(i); ++i)
        if (list.At(i) > m) m = list.At(i);
    return m;
}

bool VisibleMin(const CValueList& list, unsigned last, unsigned first, double& min, bool skipMarks) {
    bool found = false;
    for (long long i = first; i <= static_cast<long long>(last) && list.Has(i); ++i) {
        double v = list.At(i);
        if (skipMarks && v == kNoValue) continue;
        if (!found || v < min) min = v;
        found = true;
    }
    return found;
}

double VisibleMaxA(const CValueList& list, unsigned last, unsigned first, double cachedMax) {
    if (first == 0 && list.GetCount() == static_cast<long long>(last) + 1) return cachedMax;
    double m = VisibleMax(list, last, first, 0.0);
    return m == 0.0 ? cachedMax : m;
}

double VisibleMinB(const CValueList& list, unsigned last, unsigned first, double cachedMin) {
    if (first == 0 && list.GetCount() == static_cast<long long>(last) + 1) return cachedMin;
    double m = 0.0;
    VisibleMin(list, last, first, m);
    return m == 0.0 ? cachedMin : m;
}
