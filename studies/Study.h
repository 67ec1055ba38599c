// The two study interfaces the chart page calls, the study ids, the value
// lists studies keep, and the bars as arrays of doubles.
//
// Conventions every study keeps:
// - A value list is indexed from the newest bar: index 0 is the newest bar,
//   index i the bar i places before it. A list may be shorter than the bar
//   list; its oldest entry is then the oldest bar that has a value.
// - The visible bars are the indices first..last (first <= last), first the
//   newest visible bar (drawn rightmost).
// - Values stay doubles until they are drawn.
#pragma once

#include "platform/Types.h"
#include "platform/CString.h"
#include "studies/ChartBar.h"

#include <climits>
#include <memory>
#include <vector>

class CDC;

// Positions in the chart page's two study lists (0 = "None").
enum PANEL_STUDY_ID {
    PANEL_NONE = 0, PANEL_VOLUME, PANEL_TURNOVER, PANEL_OPEN_INTEREST, PANEL_RSI, PANEL_RSI_SMA,
    PANEL_RSI_EMA, PANEL_MACD, PANEL_KDL, PANEL_SKDL, PANEL_SKDL2, PANEL_SMI, PANEL_WILL, PANEL_DMI,
    PANEL_ARBR, PANEL_PSY, PANEL_BWAC, PANEL_BWAO, PANEL_BWAG, PANEL_TRIX, PANEL_OSC, PANEL_STUDY_COUNT
};
enum OVERLAY_ID {
    OVERLAY_NONE = 0, OVERLAY_SMA, OVERLAY_WMA, OVERLAY_EMA, OVERLAY_BOLL, OVERLAY_SAR, OVERLAY_F1,
    OVERLAY_COUNT
};
// The names the chart page lists, by id.
extern const wchar_t* const kPanelStudyNames[PANEL_STUDY_COUNT];
extern const wchar_t* const kOverlayNames[OVERLAY_COUNT];

// The mark for "no value" in the BW family and the RSI averages.
constexpr double kNoValue = -100000.0;
// The mark CalcListEma passes through untouched.
constexpr double kListEmaSkip = 1000000.0;

// One value line of a lower-pane study at one bar (for the detail window).
struct StudyValueText {
    COLORREF color;
    CString text;
};
using StudyValueTextList = std::vector<StudyValueText>;

// The arrays of dropped value lists are kept (a few per thread, with their
// capacity) for the next lists built on the same thread: a study made anew
// over a long series reuses the memory of the one it replaces instead of
// faulting fresh pages in. RecycleValueStorage takes a dropped array (never
// allocates, never throws); ReserveValues gives `v` such an array when it has
// no storage yet, then reserves n entries.
void RecycleValueStorage(std::vector<double>&& v) noexcept;
void ReserveValues(std::vector<double>& v, std::size_t n);

// A value list: index 0 = newest bar. Stored oldest first, so adding the
// value of a newer bar is a push at the end.
class CValueList {
public:
    CValueList() = default;
    explicit CValueList(std::vector<double> oldestFirst) : m_v(std::move(oldestFirst)) {}
    CValueList(const CValueList&) = default;
    CValueList& operator=(const CValueList&) = default;
    CValueList(CValueList&& o) noexcept : m_v(std::move(o.m_v)) {}
    CValueList& operator=(CValueList&& o) noexcept {
        if (this != &o) {
            RecycleValueStorage(std::move(m_v));
            m_v = std::move(o.m_v);
        }
        return *this;
    }
    ~CValueList() { RecycleValueStorage(std::move(m_v)); }
    int GetCount() const { return static_cast<int>(m_v.size()); }
    bool IsEmpty() const { return m_v.empty(); }
    bool Has(long long i) const { return i >= 0 && i < static_cast<long long>(m_v.size()); }
    // The value i bars back from the newest (i must exist).
    double At(long long i) const { return m_v[m_v.size() - 1 - static_cast<std::size_t>(i)]; }
    double Newest() const { return m_v.back(); }
    void AddHead(double v) { m_v.push_back(v); }   // the value of a newer bar
    void RemoveHead() { if (!m_v.empty()) m_v.pop_back(); }
    void RemoveAll() { m_v.clear(); }
    const std::vector<double>& OldestFirst() const { return m_v; }

private:
    std::vector<double> m_v;
};

// The fields of a bar a calculation reads.
enum : unsigned {
    kBarOpen = 1u, kBarHigh = 2u, kBarLow = 4u, kBarClose = 8u, kBarVolume = 16u, kBarTurnover = 32u,
    kBarOpenInterest = 64u, kBarTime = 128u, kBarAll = 255u
};

// The bars as arrays, oldest first. Null entries of the bar list are left
// out: the series never holds them, and a study counts positions over the
// bars it can read.
struct StudyBars {
    std::vector<double> open, high, low, close, volume, turnover, openInterest;
    std::vector<std::int64_t> time;
    std::size_t size() const { return close.size(); }
    static StudyBars From(const CChartBarList* bars, unsigned fields = kBarAll);
    // Reads the bars again into these arrays, keeping their capacity. The
    // close is always read (it gives the size); fields not asked for are
    // left empty.
    void Read(const CChartBarList* bars, unsigned fields);
};

// The bars of one calculation, read into arrays that a small per-thread
// pool keeps between calculations: a full calculation over a long series
// then neither allocates its input nor touches fresh pages for it.
class StudyBarsReader {
public:
    StudyBarsReader(const CChartBarList* bars, unsigned fields);
    ~StudyBarsReader();
    StudyBarsReader(const StudyBarsReader&) = delete;
    StudyBarsReader& operator=(const StudyBarsReader&) = delete;
    const StudyBars& Get() const { return *m_bars; }

private:
    std::unique_ptr<StudyBars> m_bars;
};

// A working array of one calculation, from the same per-thread store as
// the value lists' arrays: the temporaries of a full calculation over a long
// series then neither allocate nor touch fresh pages. Handed out empty.
class ScratchValues {
public:
    ScratchValues();
    ~ScratchValues();
    ScratchValues(const ScratchValues&) = delete;
    ScratchValues& operator=(const ScratchValues&) = delete;
    std::vector<double>& operator*() { return m_v; }
    std::vector<double>* operator->() { return &m_v; }

private:
    std::vector<double> m_v;
};

// The close `back` bars before the newest (0 = the newest), read from the
// tail of the list; false when the list is shorter or holds a null entry
// on the way. A live update reads only the bars it needs this way.
bool TailClose(const CChartBarList* bars, std::size_t back, double& close);
// The newest `count` bars as arrays, oldest first; false as for TailClose.
bool TailBars(const CChartBarList* bars, std::size_t count, StudyBars& out);
// Whether a live update of `kind` turns a list of `before` bars into `bars`.
bool IsNewestUpdate(const CChartBarList* bars, std::size_t before, int kind);

// The kinds of a live update of the bars: a newest bar was appended, or the
// newest bar changed in place (the series' observer codes 0 and 1).
constexpr int kUpdateAppended = 0;
constexpr int kUpdateChanged = 1;

// Lower-pane study.
class CPanelStudy {
public:
    virtual ~CPanelStudy() = default;
    // Called only by the study's own Draw; what `scale` means is the study's.
    virtual void DrawAxis(CDC* dc, int left, int top, int right, int bottom, double max, double min,
                          double scale) = 0;
    virtual void DrawTitle(CDC* dc, int left, int top, int right, int bottom) = 0;
    virtual void Calculate(const CChartBarList* bars) = 0;
    virtual void Draw(CDC* dc, int left, int top, int right, int bottom, unsigned last, unsigned first,
                      double spacing) = 0;
    virtual int GetStudyId() const = 0;
    // The value lines at a bar index; null for a negative index, an empty
    // list where the study has no value.
    virtual std::unique_ptr<StudyValueTextList> GetValueTexts(int index) const = 0;
    // Bars before the first value (oldest-first position of the first bar
    // that gets a value).
    virtual int WarmUp() const = 0;
    // Brings the values up to date after a live update of the newest bar
    // (kUpdateAppended or kUpdateChanged) to the bars last calculated; the
    // result equals a fresh Calculate over the new bars. False when the
    // study cannot do that (the caller then makes and calculates it anew).
    virtual bool UpdateNewest(const CChartBarList* bars, int kind) { (void)bars; (void)kind; return false; }
};

// Price-pane overlay.
class COverlayStudy {
public:
    virtual ~COverlayStudy() = default;
    virtual void Calculate(const CChartBarList* bars) = 0;
    // Highest value over the visible range (raises the price maximum).
    virtual double GetMax(unsigned last, unsigned first) const = 0;
    // Lowest value over the visible range; -1.0 means none.
    virtual double GetMin(unsigned last, unsigned first) const = 0;
    virtual void Draw(CDC* dc, int left, int top, int right, int bottom, unsigned last, unsigned first,
                      double priceAtBottom, double spacing, double pixelsPerUnit) = 0;
    virtual void DrawTitle(CDC* dc, int x, int top, int right, int bottom) = 0;
    virtual int GetStudyId() const = 0;
    // Draws the value lines at a bar index from y down; returns the y below them.
    virtual int DrawValueText(CDC* dc, int index, int y) = 0;
    virtual int WarmUp() const = 0;
    // Brings the values up to date after a live update of the newest bar
    // (kUpdateAppended or kUpdateChanged) to the bars last calculated; the
    // result equals a fresh Calculate over the new bars. False when the
    // study cannot do that (the caller then makes and calculates it anew).
    virtual bool UpdateNewest(const CChartBarList* bars, int kind) { (void)bars; (void)kind; return false; }
};

// --- shared routines -----------------------------------------------------------

// Periods come from the settings as stored, any int at all: arithmetic on
// them that can leave the int range is done in double or 64 bits.
// The weight of an exponential average: k = 2 / (period + 1).
inline double EmaWeight(int period) { return 2.0 / (static_cast<double>(period) + 1.0); }
// A bar position worked out in 64 bits, as an int: a position past the int
// range is never reached, as the range's end is not.
inline int ClampToInt(long long v) { return v > INT_MAX ? INT_MAX : v < INT_MIN ? INT_MIN : static_cast<int>(v); }

// The step of a value axis over max - min in about `ticks` steps: 2, 5 or 10
// times a power of ten. A non-finite range gives 0.
double CalcAxisStep(double max, double min, int ticks);
// Highest high and lowest low of the bars [from, to] (oldest-first positions),
// leaving out bars whose close is 0.0; both 0.0 when none is left.
void CalcHighLow(const StudyBars& bars, std::size_t from, std::size_t to, double& high, double& low);
// CalcHighLow of the `period`-bar window ending at every bar, in a few
// branch-free passes: high[i] and low[i] for the window [i + 1 - period, i]
// from i = period - 1 on, 0.0 before. Equal to CalcHighLow window by window.
void CalcWindowHighLow(const StudyBars& bars, int period, std::vector<double>& high, std::vector<double>& low);
double SumValues(const std::vector<double>& values);
// Exponential average seeded with the first value: one value per input,
// k = 2 / (period + 1). Empty when period < 1 or period >= the input size.
std::vector<double> CalcEmaList(const std::vector<double>& in, int period);
// The same into `out` (replacing what it held; its capacity is kept).
void CalcEmaListInto(const std::vector<double>& in, int period, std::vector<double>& out);
// As CalcEmaList, but entries equal to kListEmaSkip pass through untouched
// and do not take part; the running max and min follow every value after
// the seed.
std::vector<double> CalcListEma(const std::vector<double>& in, int period, double* max = nullptr,
                                double* min = nullptr);
void CalcListEmaInto(const std::vector<double>& in, int period, std::vector<double>& out, double* max = nullptr,
                     double* min = nullptr);
// CalcListEma's step, one entry at a time (for lists smoothed side by side
// in one pass): skip marks pass through and do not take part; the first
// other entry seeds the average.
struct ListEmaStep {
    double k;
    bool seeded = false;
    double prev = 0.0;
    explicit ListEmaStep(int period) : k(EmaWeight(period)) {}
    double operator()(double x) {
        if (x == kListEmaSkip) return x;
        if (!seeded) {
            seeded = true;
            prev = x;
            return x;
        }
        prev = (1.0 - k) * prev + x * k;
        return prev;
    }
};
// Simple average of a list of values: one entry per input, the first
// period - 1 entries kNoValue. Empty when period < 1.
// The running sum before the newest entry and after it go to *sumBefore and
// *sumAfter (for a live update of the newest entry with SmaListStep).
std::vector<double> CalcListSma(const std::vector<double>& in, int period, double* sumBefore = nullptr,
                                double* sumAfter = nullptr);
void CalcListSmaInto(const std::vector<double>& in, int period, std::vector<double>& out,
                     double* sumBefore = nullptr, double* sumAfter = nullptr);
// CalcListSma's step at entry i of `in` (in[i] the new entry) from the
// running sum before it; returns the entry's average (kNoValue in the warm-up).
double SmaListStep(const std::vector<double>& in, std::size_t i, int period, double& sum);
// Simple moving average of every `period` consecutive values: size - period + 1
// values, the first for input position period - 1. Empty unless 1 <= period < size.
// The running sum after the entry before the last goes to *sumBefore (for a
// live update of the newest entry).
std::vector<double> CalcSmaValues(const std::vector<double>& in, int period, double* sumBefore = nullptr);

// Visible extremes of a value list. Variant A: with first 0 and the whole
// list visible, the cached maximum; otherwise the largest visible value
// starting from 0.0, the cached maximum when that is 0.0.
double VisibleMaxA(const CValueList& list, unsigned last, unsigned first, double cachedMax);
// Variant B: as A for the minimum; the first visible value starts the search.
double VisibleMinB(const CValueList& list, unsigned last, unsigned first, double cachedMin);
// Plain walks: the largest visible value from 0.0; the smallest visible value
// from the first visible one (`none` when nothing is visible). Entries equal
// to `skip` take no part in the minimum when skipMarks is set.
double VisibleMax(const CValueList& list, unsigned last, unsigned first, double start = 0.0);
bool VisibleMin(const CValueList& list, unsigned last, unsigned first, double& min, bool skipMarks = false);
