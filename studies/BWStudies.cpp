#include "studies/BWStudies.h"


static double Median(const StudyBars& b, std::size_t i) { return (b.high[i] + b.low[i]) * 0.5; }

namespace {
// The N-bar average of the medians at bar i from its running sum: the mark
// in the warm-up, else the average.
double MedianSmaStep(const StudyBars& bars, std::size_t i, std::size_t N, double& sum) {
    double m = Median(bars, i);
    if (i + 1 < N) {
        sum += m;
        return kNoValue;
    }
    if (i >= N) sum -= Median(bars, i - N);
    sum += m;
    return sum / static_cast<double>(N);
}

// CalcBwaoList with both median averages run side by side in one pass; the
// running sums of the two averages before and after the newest bar go to
// sums->before[0..1] and sums->after[0..1] when asked for. With `ac`, AC
// (AO less the p1-entry average of the AO list, from bar p1 + p2 - 1) is
// built in the same pass, its average's running sums in before[2], after[2].
struct BwSums {
    double before[3] = {0.0, 0.0, 0.0}, after[3] = {0.0, 0.0, 0.0};
};
bool BwaoPass(const StudyBars& bars, int p1, int p2, std::vector<double>& out, BwSums* sums,
              std::vector<double>* ac = nullptr) {
    if (p1 < 0 || p2 < 0 || static_cast<std::size_t>(p1) >= bars.size() || static_cast<std::size_t>(p2) >= bars.size())
        return false;
    int M = p1 > p2 ? p1 : p2;
    if (M == 0) return true;
    std::size_t N1 = static_cast<std::size_t>(p1), N2 = static_cast<std::size_t>(p2);
    std::size_t base = out.size();  // AO of bar i is out[base + i]
    ReserveValues(out, base + bars.size());
    // AC needs an average of AO, so a period of at least 1.
    if (ac && p1 < 1) ac = nullptr;
    std::size_t acFrom = N1 + N2 - 1;  // M >= 1: not below 0
    if (ac && acFrom < bars.size()) ReserveValues(*ac, ac->size() + bars.size() - acFrom);
    double sum1 = 0.0, sum2 = 0.0, sumAo = 0.0;
    for (std::size_t i = 0; i < bars.size(); ++i) {
        if (sums && i + 1 == bars.size()) {
            sums->before[0] = sum1;
            sums->before[1] = sum2;
            sums->before[2] = sumAo;
        }
        // A period of 0 has no average list: its term counts as 0.0.
        double x = N1 ? MedianSmaStep(bars, i, N1, sum1) : 0.0;
        double y = N2 ? MedianSmaStep(bars, i, N2, sum2) : 0.0;
        double ao = i + 1 < static_cast<std::size_t>(M) ? kNoValue : (x == kNoValue || y == kNoValue ? kNoValue : x - y);
        out.push_back(ao);
        if (!ac) continue;
        // CalcListSma's step over the AO list, marks included.
        double avg;
        if (i + 1 < N1) {
            sumAo += ao;
            avg = kNoValue;
        } else {
            if (i >= N1) sumAo -= out[base + i - N1];
            sumAo += ao;
            avg = sumAo / p1;
        }
        if (i >= acFrom) ac->push_back(ao == kNoValue || avg == kNoValue ? kNoValue : ao - avg);
    }
    if (sums) {
        sums->after[0] = sum1;
        sums->after[1] = sum2;
        sums->after[2] = sumAo;
    }
    return true;
}
}  // namespace

bool CalcBwaoList(const StudyBars& bars, int p1, int p2, std::vector<double>& out) {
    return BwaoPass(bars, p1, p2, out, nullptr);
}

// AO less the p1-bar average of AO, from bar p1 + p2 - 1.
std::vector<double> CalcBwac(const StudyBars& bars, int p1, int p2) {
    ScratchValues ao;
    std::vector<double> out;
    BwaoPass(bars, p1, p2, *ao, nullptr, &out);
    return out;
}

// A line's value after its seed: (C - v) / period + v, divided, then added.
double BwagStep(double value, double close, int a) { return (close - value) / a + value; }

// The first period + shift - 1 positions hold the mark; the seed at that
// position is the mean median of bars 0..period-1; later positions i follow
// the close of bar i - shift + 1: v = (C - v) / period + v.
bool CalcBwagLine(const StudyBars& bars, int a, int s, std::vector<double>& out) {
    long long seed = static_cast<long long>(a) + s - 1;
    if (seed < 0) return false;
    double sum = 0.0, value = 0.0;
    ReserveValues(out, out.size() + bars.size());
    for (std::size_t ui = 0; ui < bars.size(); ++ui) {
        long long i = static_cast<long long>(ui);
        // A period below 1 has no average: the line holds marks only.
        if (a < 1 || i < s - 1) {
            out.push_back(kNoValue);
        } else if (i < seed) {
            out.push_back(kNoValue);
            sum += Median(bars, static_cast<std::size_t>(i - s + 1));
        } else if (i == seed) {
            value = sum / a;
            out.push_back(value);
        } else {
            value = BwagStep(value, bars.close[static_cast<std::size_t>(i - s + 1)], a);
            out.push_back(value);
        }
    }
    return true;
}

// --- BW.AC and BW.AO -------------------------------------------------------------------

CStudyBWAC::CStudyBWAC(Kind kind, const CStudySettings& s) : m_kind(kind) {
    m_period1 = s.CapPeriod(kind == AC ? s.m_nBWACPeriod1 : s.m_nBWAOPeriod1);
    m_period2 = s.CapPeriod(kind == AC ? s.m_nBWACPeriod2 : s.m_nBWAOPeriod2);
    m_color = kind == AC ? s.m_crBWAC : s.m_crBWAO;
}

int CStudyBWAC::WarmUp() const {
    if (m_kind == AC) return ClampToInt(static_cast<long long>(m_period1) + m_period2 - 1);
    int m = m_period1 > m_period2 ? m_period1 : m_period2;
    return m > 0 ? m - 1 : 0;
}

void CStudyBWAC::Calculate(const CChartBarList* bars) {
    if (!bars) return;
    StudyBarsReader read(bars, kBarHigh | kBarLow);
    const StudyBars& b = read.Get();
    std::vector<double> v;
    // AC keeps its AO list for a live update; AO's average runs once and
    // leaves its running sums for the same.
    m_ao.clear();
    ReserveValues(m_ao, b.size());
    BwSums sums;
    if (m_kind == AC) BwaoPass(b, m_period1, m_period2, m_ao, &sums, &v);
    else BwaoPass(b, m_period1, m_period2, v, &sums);
    m_values = CValueList(std::move(v));
    m_bars = b.size();
    m_calculated = true;
    m_steady = false;
    // The running sums for a live update, as the median averages and CalcListSma run them.
    if (m_period1 < 1 || m_period2 < 1 || b.size() <= static_cast<std::size_t>(m_period1) ||
        b.size() <= static_cast<std::size_t>(m_period2) || m_values.IsEmpty()) {
        m_ao.clear();
        return;
    }
    for (int k = 0; k < (m_kind == AC ? 3 : 2); ++k) {
        m_sumBefore[k] = sums.before[k];
        m_sumAfter[k] = sums.after[k];
    }
    m_steady = true;
}

namespace {
// SmaListStep with the entry leaving the window given (i >= period).
double SmaStep(double x, double leaving, std::size_t i, int period, double& sum) {
    std::size_t n = static_cast<std::size_t>(period);
    if (i + 1 < n) {
        sum += x;
        return kNoValue;
    }
    if (i >= n) sum -= leaving;
    sum += x;
    return sum / period;
}
}  // namespace

bool CStudyBWAC::UpdateNewest(const CChartBarList* bars, int kind) {
    if (!m_calculated || !m_steady || !IsNewestUpdate(bars, m_bars, kind)) return false;
    std::size_t n = static_cast<std::size_t>(bars->GetCount());
    std::size_t p1 = static_cast<std::size_t>(m_period1), p2 = static_cast<std::size_t>(m_period2);
    std::size_t M = p1 > p2 ? p1 : p2;
    std::size_t count = n < M + 1 ? n : M + 1;
    StudyBars t;
    if (!TailBars(bars, count, t)) return false;
    std::size_t i = n - 1, j = count - 1;  // the newest bar: position i of the list, j of t
    if (kind == kUpdateAppended) {
        for (int k = 0; k < 3; ++k) m_sumBefore[k] = m_sumAfter[k];
    } else {
        m_values.RemoveHead();
        if (m_kind == AC) m_ao.pop_back();
    }
    double sma[2];
    std::size_t periods[2] = {p1, p2};
    for (int k = 0; k < 2; ++k) {
        m_sumAfter[k] = m_sumBefore[k];
        double leaving = i >= periods[k] ? Median(t, j - periods[k]) : 0.0;
        sma[k] = SmaStep(Median(t, j), leaving, i, static_cast<int>(periods[k]), m_sumAfter[k]);
    }
    double ao = i + 1 < M ? kNoValue : sma[0] == kNoValue || sma[1] == kNoValue ? kNoValue : sma[0] - sma[1];
    if (m_kind == AO) {
        m_values.AddHead(ao);
    } else {
        m_sumAfter[2] = m_sumBefore[2];
        double avg = SmaStep(ao, i >= p1 ? m_ao[i - p1] : 0.0, i, m_period1, m_sumAfter[2]);
        m_ao.push_back(ao);
        m_values.AddHead(ao == kNoValue || avg == kNoValue ? kNoValue : ao - avg);
    }
    m_bars = n;
    return true;
}

void CStudyBWAC::DrawLines(CDC* dc, const Mapping& m, unsigned last, unsigned first) {
    DrawValuePolyline(dc, m_values, last, first, m_color, m.Points(m_kind == AO));
}

void CStudyBWAC::DrawTitle(CDC* dc, int left, int top, int right, int bottom) {
    if (!dc) return;
    StudyTextScope scope(dc);
    StudyDpi dpi(dc);
    CString s;
    const wchar_t* name = m_kind == AC ? L"BWAC" : L"BWAO";
    // A newest entry without a value shows the short form.
    if (m_values.IsEmpty() || m_values.Newest() == kNoValue) s.Format(L"%s(%d,%d)", name, m_period1, m_period2);
    else s.Format(L"%s(%d,%d) %.3f", name, m_period1, m_period2, m_values.Newest());
    DrawLegendItem(dc, left, top, bottom, s, m_color, m_kind == AC ? dpi.X(5) : 5);
}

std::unique_ptr<StudyValueTextList> CStudyBWAC::GetValueTexts(int index) const {
    if (index < 0) return nullptr;
    auto list = std::make_unique<StudyValueTextList>();
    AddValueText(*list, m_values, index, m_color, m_kind == AC ? L"BWAC %.2lf" : L"BWAO %.2lf", true);
    return list;
}

// --- BW.AG ---------------------------------------------------------------------------

static const int kBwagShift[3] = {3, 5, 8};

CStudyBWAG::CStudyBWAG(const CStudySettings& s) {
    m_period[0] = s.CapPeriod(s.m_nBWAGPeriod1);
    m_period[1] = s.CapPeriod(s.m_nBWAGPeriod2);
    m_period[2] = s.CapPeriod(s.m_nBWAGPeriod3);
    m_color[0] = s.m_crBWAG1;
    m_color[1] = s.m_crBWAG2;
    m_color[2] = s.m_crBWAG3;
}

void CStudyBWAG::Calculate(const CChartBarList* bars) {
    if (!bars) return;
    StudyBarsReader read(bars, kBarHigh | kBarLow);
    const StudyBars& b = read.Get();
    for (int k = 0; k < 3; ++k) {
        std::vector<double> v;
        CalcBwagLine(b, m_period[k], kBwagShift[k], v);
        m_lines[k] = CValueList(std::move(v));
    }
    m_bars = b.size();
    m_calculated = true;
}

// A line's value at position i follows the close of bar i - shift + 1, and
// its seed only the medians of the first `period` bars: past the seed, a
// changed newest bar moves no value, and a new bar adds one step.
bool CStudyBWAG::UpdateNewest(const CChartBarList* bars, int kind) {
    if (!m_calculated || !IsNewestUpdate(bars, m_bars, kind)) return false;
    std::size_t n = static_cast<std::size_t>(bars->GetCount());
    long long i = static_cast<long long>(n) - 1;
    double next[3];
    bool listed[3];
    for (int k = 0; k < 3; ++k) {
        int a = m_period[k], s = kBwagShift[k];
        // A period below 1 has no average: marks only, and no list at all
        // where the full pass makes none.
        listed[k] = static_cast<long long>(a) + s >= 1;
        if (a < 1) {
            next[k] = kNoValue;
            continue;
        }
        if (i <= static_cast<long long>(a) + s - 1 || m_lines[k].IsEmpty()) return false;
        double close;
        if (!TailClose(bars, static_cast<std::size_t>(s - 1), close)) return false;
        double value = kind == kUpdateAppended ? m_lines[k].Newest() : m_lines[k].At(1);
        next[k] = BwagStep(value, close, a);
    }
    for (int k = 0; k < 3; ++k) {
        if (!listed[k]) continue;
        if (kind == kUpdateChanged) m_lines[k].RemoveHead();
        m_lines[k].AddHead(next[k]);
    }
    m_bars = n;
    return true;
}

double CStudyBWAG::GetVisibleMax(unsigned last, unsigned first) const {
    double m = 0.0;
    for (const CValueList& l : m_lines) m = VisibleMax(l, last, first, m);
    return m;
}

double CStudyBWAG::GetVisibleMin(unsigned last, unsigned first) const {
    double m = 0.0, v;
    if (!VisibleMin(m_lines[0], last, first, m, true)) m = 0.0;
    for (const CValueList& l : m_lines)
        if (VisibleMin(l, last, first, v, true) && v < m) m = v;
    return m;
}

void CStudyBWAG::DrawLines(CDC* dc, const Mapping& m, unsigned last, unsigned first) {
    for (int k = 0; k < 3; ++k) DrawValuePolyline(dc, m_lines[k], last, first, m_color[k], m.Points(true));
}

void CStudyBWAG::DrawTitle(CDC* dc, int left, int top, int right, int bottom) {
    if (!dc) return;
    StudyTextScope scope(dc);
    int x = left;
    for (int k = 0; k < 3; ++k) {
        const CValueList& l = m_lines[k];
        bool has = !l.IsEmpty() && l.Newest() != kNoValue;
        CString s;
        if (k == 0) has ? s.Format(L"BWAG(%d) %.3f", m_period[k], l.Newest()) : s.Format(L"BWAG(%d)", m_period[k]);
        else has ? s.Format(L"(%d) %.3f", m_period[k], l.Newest()) : s.Format(L"(%d)", m_period[k]);
        x = DrawLegendItem(dc, x, top, bottom, s, m_color[k], 5);
    }
}

std::unique_ptr<StudyValueTextList> CStudyBWAG::GetValueTexts(int index) const {
    if (index < 0) return nullptr;
    auto list = std::make_unique<StudyValueTextList>();
    for (int k = 0; k < 3; ++k) AddValueText(*list, m_lines[k], index, m_color[k], L"BWAG %.5lf", true);
    return list;
}
