/*
 * Holds the routines shared by studies: reading bars into arrays, recycling value arrays per
 * thread, tail reads for live updates, the axis step, window extremes, the moving averages, and
 * visible extremes. Bar arrays come from StudyBarsReader, which takes a StudyBars from a
 * thread-local pool and gives it back on destruction. Value and scratch arrays go through
 * RecycleValueStorage and ReserveValues, another thread-local pool, so a calculation on a thread
 * reuses the capacity of arrays dropped earlier on that thread.
 */
#include "studies/Study.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

// Indexed by PANEL_STUDY_ID and OVERLAY_ID, so the order of the names must follow the enums.
const wchar_t* const kPanelStudyNames[PANEL_STUDY_COUNT] = {
    L"None", L"Volume", L"Turnover", L"O.Int", L"RSI", L"RSI_SMA", L"RSI_EMA", L"MACD", L"KDL", L"SKDL",
    L"SKDL2", L"SMI", L"WILL", L"DMI", L"ARBR", L"PSY", L"BW.AC", L"BW.AO", L"BW.AG", L"TRIX", L"OSC"};
const wchar_t* const kOverlayNames[OVERLAY_COUNT] = {L"None", L"SMA", L"WMA", L"EMA", L"BOLL", L"SAR", L"F1"};

StudyBars StudyBars::From(const CChartBarList* bars, unsigned fields) {
    StudyBars b;
    b.Read(bars, fields);
    return b;
}

void StudyBars::Read(const CChartBarList* bars, unsigned fields) {
    // The close is forced in because out[3] is written unguarded below and close gives the size.
    fields |= kBarClose;
    std::vector<double>* arrays[] = {&open, &high, &low, &close, &volume, &turnover, &openInterest};
    const std::size_t n = bars ? static_cast<std::size_t>(bars->GetCount()) : 0;
    // Resizing to the size a series had last time costs nothing; the arrays
    // are cut to the bars actually read at the end (null entries are left out).
    double* out[7];
    for (int f = 0; f < 7; ++f) {
        // Bit f of the field mask matches arrays[f], from kBarOpen (bit 0, open) to
        // kBarOpenInterest (bit 6, openInterest). kBarTime (bit 7) is handled apart because its
        // array holds int64.
        bool wanted = (fields & (1u << f)) != 0;
        arrays[f]->resize(wanted ? n : 0);
        out[f] = wanted ? arrays[f]->data() : nullptr;
    }
    time.resize(fields & kBarTime ? n : 0);
    std::int64_t* times = (fields & kBarTime) ? time.data() : nullptr;
    std::size_t k = 0;
    if (bars) {
        for (POSITION pos = bars->GetHeadPosition(); pos;) {
            const CChartBar* bar = bars->GetNext(pos);
            // Skipping a null leaves k behind the list position, so k ends at or below n and the
            // arrays are cut to k after the loop.
            if (!bar) continue;
            if (out[0]) out[0][k] = bar->GetOpen();
            if (out[1]) out[1][k] = bar->GetHigh();
            if (out[2]) out[2][k] = bar->GetLow();
            out[3][k] = bar->GetClose();
            if (out[4]) out[4][k] = bar->GetVolume();
            if (out[5]) out[5][k] = bar->GetTurnover();
            if (out[6]) out[6][k] = bar->GetOpenInterest();
            if (times) times[k] = bar->GetTime();
            ++k;
        }
    }
    for (int f = 0; f < 7; ++f)
        if (fields & (1u << f)) arrays[f]->resize(k);
    if (times) time.resize(k);
}

namespace {
// Storage handed back is kept here, a few per thread with its capacity, for
// the next calculation on this thread; nested users each get their own.
constexpr std::size_t kPooled = 16;
// Arrays grown past this many entries are let go rather than kept.
constexpr std::size_t kPooledCap = 1u << 20;
// Arrays smaller than this are cheap to allocate and not worth keeping.
constexpr std::size_t kRecycledMin = 1024;

std::vector<std::unique_ptr<StudyBars>>& ReaderPool() {
    thread_local std::vector<std::unique_ptr<StudyBars>> pool = [] {
        std::vector<std::unique_ptr<StudyBars>> p;
        p.reserve(kPooled);  // handing storage back never allocates
        return p;
    }();
    return pool;
}

std::vector<std::vector<double>>& RecycledValues() {
    thread_local std::vector<std::vector<double>> pool = [] {
        std::vector<std::vector<double>> p;
        p.reserve(kPooled);
        return p;
    }();
    return pool;
}
}  // namespace

StudyBarsReader::StudyBarsReader(const CChartBarList* bars, unsigned fields) {
    auto& pool = ReaderPool();
    // An empty pool makes a new StudyBars; otherwise the last pooled one is reused, and Read keeps
    // its capacity.
    if (pool.empty()) {
        m_bars = std::make_unique<StudyBars>();
    } else {
        m_bars = std::move(pool.back());
        pool.pop_back();
    }
    m_bars->Read(bars, fields);
}

StudyBarsReader::~StudyBarsReader() {
    auto& pool = ReaderPool();
    // The arrays go back only while the pool holds fewer than 16 and the close capacity is at most
    // 2^20 entries. Otherwise the unique_ptr frees them here.
    if (pool.size() < kPooled && m_bars->close.capacity() <= kPooledCap) pool.push_back(std::move(m_bars));
}

void RecycleValueStorage(std::vector<double>&& v) noexcept {
    std::size_t capacity = v.capacity();
    // An array under 1024 entries or over 2^20 is let go, as is any array once 16 are pooled.
    // clear keeps the capacity for the next user.
    if (capacity < kRecycledMin || capacity > kPooledCap) return;
    auto& pool = RecycledValues();
    if (pool.size() >= kPooled) return;
    v.clear();
    pool.push_back(std::move(v));  // within the reserved capacity: no allocation
}

void ReserveValues(std::vector<double>& v, std::size_t n) {
    // A pooled array is taken only when v has no storage, so v's own buffer is never swapped out.
    // The reserve may still grow a pooled array past its size.
    if (v.capacity() == 0) {
        auto& pool = RecycledValues();
        if (!pool.empty()) {
            v = std::move(pool.back());
            pool.pop_back();
        }
    }
    v.reserve(n);
}

// Scratch arrays come from, and go back to, the same store as value lists.
ScratchValues::ScratchValues() { ReserveValues(m_v, 0); }

ScratchValues::~ScratchValues() { RecycleValueStorage(std::move(m_v)); }

// Walks back from the tail: i is 0 at the newest bar, so back = 2 reads the third newest. A null
// on the way, or a list of back bars or fewer, gives false.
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
    // Resetting first means no field keeps values from an earlier call. time is never filled here.
    out = StudyBars();
    if (!bars || static_cast<std::size_t>(bars->GetCount()) < count) return false;
    for (auto* v : {&out.open, &out.high, &out.low, &out.close, &out.volume, &out.turnover, &out.openInterest})
        v->resize(count);
    POSITION pos = bars->GetTailPosition();
    // Filling from index count - 1 down while walking back from the tail leaves the arrays oldest
    // first. A count of 0 returns true with empty arrays.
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
    // An appended update needs exactly one bar more than before, and a change needs the same
    // count. For example, before = 100 accepts 101 appended or 100 changed.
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
    // %lf prints every integer digit of a large finite double, which can run past 300 characters.
    char text[400];
    std::snprintf(text, sizeof text, "%lf", r);
    const char* dot = std::strchr(text, '.');
    // p is the count of characters before the dot. For a positive r this is the integer digits;
    // for r = 2.5 ("2.500000"), p = 1, e = 0, s = 2.5 and the step is 5.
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
    // to is inclusive and clipped to the bar count. The first bar with a non-zero close seeds both
    // extremes.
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
    // Filled with 0.0 first, so positions before period - 1, and a period of 0 or above the bar
    // count, read 0.0.
    high.assign(n, 0.0);
    low.assign(n, 0.0);
    if (period < 1 || static_cast<std::size_t>(period) > n) return;
    std::size_t p = static_cast<std::size_t>(period);
    // Blocks of p bars: the running extremes from each block's start (pre)
    // and from each bar to its block's end (suf). A window of p bars covers
    // the end of one block and the start of the next (or one whole block),
    // so its extreme is that of suf at its first bar and pre at its last.
    // A bar closing at 0.0 takes part as an infinitely low high and an
    // infinitely high low; a window of such bars only has no extremes.
    const double none = std::numeric_limits<double>::infinity();
    ScratchValues preHiStore, sufHiStore, preLoStore, sufLoStore;
    for (std::vector<double>* v : {&*preHiStore, &*sufHiStore, &*preLoStore, &*sufLoStore}) v->resize(n);
    double* preHi = preHiStore->data();
    double* sufHi = sufHiStore->data();
    double* preLo = preLoStore->data();
    double* sufLo = sufLoStore->data();
    const double* H = bars.high.data();
    const double* L = bars.low.data();
    const double* C = bars.close.data();
    // Example with p = 3 and n = 7: blocks [0,3), [3,6) and [6,7). The window ending at 4 joins
    // sufHi[2] (bar 2) with preHi[4] (bars 3 to 4). The window ending at 5 is block [3,6) whole.
    for (std::size_t start = 0; start < n; start += p) {
        std::size_t end = start + p < n ? start + p : n;
        double mh = -none, ml = none;
        for (std::size_t i = start; i < end; ++i) {
            double h = C[i] != 0.0 ? H[i] : -none, l = C[i] != 0.0 ? L[i] : none;
            mh = h > mh ? h : mh;
            ml = l < ml ? l : ml;
            preHi[i] = mh;
            preLo[i] = ml;
        }
        mh = -none;
        ml = none;
        for (std::size_t i = end; i-- > start;) {
            double h = C[i] != 0.0 ? H[i] : -none, l = C[i] != 0.0 ? L[i] : none;
            mh = h > mh ? h : mh;
            ml = l < ml ? l : ml;
            sufHi[i] = mh;
            sufLo[i] = ml;
        }
    }
    double* outHi = high.data();
    double* outLo = low.data();
    for (std::size_t i = p - 1; i < n; ++i) {
        std::size_t from = i + 1 - p;
        double h = sufHi[from] > preHi[i] ? sufHi[from] : preHi[i];
        double l = sufLo[from] < preLo[i] ? sufLo[from] : preLo[i];
        // A window of only zero closes has h = -inf and l = +inf, so both outputs keep 0.0, as
        // CalcHighLow gives.
        if (h != -none) {
            outHi[i] = h;
            outLo[i] = l;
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
    CalcEmaListInto(in, period, out);
    return out;
}

void CalcEmaListInto(const std::vector<double>& in, int period, std::vector<double>& out) {
    out.clear();
    // With period 3, k = 0.5, so inputs 10, 20, 40 give 10, 15, 27.5. An input no longer than the
    // period gives nothing.
    if (period < 1 || static_cast<std::size_t>(period) >= in.size()) return;
    double k = EmaWeight(period);
    ReserveValues(out, in.size());
    out.resize(in.size());
    double* o = out.data();
    double e = in[0];
    o[0] = e;
    for (std::size_t i = 1; i < in.size(); ++i) {
        e = (1.0 - k) * e + in[i] * k;
        o[i] = e;
    }
}

std::vector<double> CalcListEma(const std::vector<double>& in, int period, double* max, double* min) {
    std::vector<double> out;
    CalcListEmaInto(in, period, out, max, min);
    return out;
}

void CalcListEmaInto(const std::vector<double>& in, int period, std::vector<double>& out, double* max, double* min) {
    out.clear();
    if (period < 1 || static_cast<std::size_t>(period) >= in.size()) return;
    ReserveValues(out, in.size());
    out.resize(in.size());
    double* o = out.data();
    ListEmaStep step(period);
    for (std::size_t i = 0; i < in.size(); ++i) {
        double x = in[i];
        // Noted before the step, because the step sets seeded. This keeps the seed value itself
        // out of the running max and min.
        bool seed = x != kListEmaSkip && !step.seeded;
        double v = step(x);
        o[i] = v;
        if (x == kListEmaSkip || seed) continue;
        // Compared against what *max and *min held on entry, so the caller's starting values bound
        // the result.
        if (max && v > *max) *max = v;
        if (min && v < *min) *min = v;
    }
}

double SmaListStep(const std::vector<double>& in, std::size_t i, int period, double& sum) {
    std::size_t n = static_cast<std::size_t>(period);
    // With period 3, entries 0 and 1 only add to the sum. Entry 2 returns the first average, and
    // entry 3 drops in[0] before adding in[3].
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
    CalcListSmaInto(in, period, out, sumBefore, sumAfter);
    return out;
}

void CalcListSmaInto(const std::vector<double>& in, int period, std::vector<double>& out, double* sumBefore,
                     double* sumAfter) {
    out.clear();
    double sum = 0.0;
    if (sumBefore) *sumBefore = 0.0;
    if (period >= 1) {
        ReserveValues(out, in.size());
        out.resize(in.size());
        for (std::size_t i = 0; i < in.size(); ++i) {
            // Captured before the last step, so a live change of the newest entry can rerun
            // SmaListStep from it. A period above the input size still fills every entry with
            // kNoValue.
            if (i + 1 == in.size() && sumBefore) *sumBefore = sum;
            out[i] = SmaListStep(in, i, period, sum);
        }
    }
    if (sumAfter) *sumAfter = sum;
}

std::vector<double> CalcSmaValues(const std::vector<double>& in, int period, double* sumBefore) {
    std::vector<double> out;
    if (period < 1 || static_cast<std::size_t>(period) >= in.size()) return out;
    double sum = 0.0;
    std::size_t n = static_cast<std::size_t>(period);
    ReserveValues(out, in.size() - n + 1);
    for (std::size_t i = 0; i < in.size(); ++i) {
        // Taken before the newest value is added and the oldest dropped, so it is the sum of the
        // window ending at the entry before. For inputs 1, 2, 3, 4 with period 2, it is 5, and the
        // outputs are 1.5, 2.5, 3.5.
        if (sumBefore && i + 1 == in.size()) *sumBefore = sum;
        sum += in[i];
        if (i >= n) sum -= in[i - n];
        if (i + 1 >= n) out.push_back(sum / period);
    }
    return out;
}

double VisibleMax(const CValueList& list, unsigned last, unsigned first, double start) {
    double m = start;
    // The walk stops at the first index the list lacks, so a list shorter than the visible range
    // is read only as far as it goes.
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
    // Only when the newest bar is visible and the list ends exactly at last is the cache used. A
    // walk result of 0.0 means nothing visible rose above zero and also falls back to the cache.
    if (first == 0 && list.GetCount() == static_cast<long long>(last) + 1) return cachedMax;
    double m = VisibleMax(list, last, first, 0.0);
    return m == 0.0 ? cachedMax : m;
}

double VisibleMinB(const CValueList& list, unsigned last, unsigned first, double cachedMin) {
    if (first == 0 && list.GetCount() == static_cast<long long>(last) + 1) return cachedMin;
    double m = 0.0;
    // m stays 0.0 when nothing is visible. That case, or a true minimum of exactly 0.0, returns
    // the cached minimum.
    VisibleMin(list, last, first, m);
    return m == 0.0 ? cachedMin : m;
}
