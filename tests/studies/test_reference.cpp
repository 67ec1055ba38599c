// Studies against references written straight from their rules: each
// reference walks the bars oldest first and does its arithmetic in the order
// the rule gives it (multiply, divide, add as written), so the study must
// agree to the last bit, not only to the digits shown.
#include "StudyTestBars.h"
#include "studies/BWStudies.h"
#include "studies/Bollinger.h"
#include "studies/FixedPanels.h"
#include "studies/MomentumPanels.h"
#include "studies/MovingAverages.h"
#include "studies/StudyFactory.h"

#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <random>
#include <string>

namespace {

// The bars as plain arrays, read through the bar accessors.
struct Plain {
    std::vector<double> open, high, low, close;
    std::size_t size() const { return close.size(); }
};

Plain Read(const TestBars& bars) {
    Plain p;
    for (const auto& b : bars.owned) {
        p.open.push_back(b->GetOpen());
        p.high.push_back(b->GetHigh());
        p.low.push_back(b->GetLow());
        p.close.push_back(b->GetClose());
    }
    return p;
}

// A random walk from `start`; `zeroClose` puts a bar that closes at 0.0 (no
// part in the highest high and lowest low) at that position.
TestBars RandomWalk(unsigned seed, int n, int zeroClose = -1, double start = 40) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> step(-1.0, 1.0), wick(0.05, 0.9);
    TestBars b;
    double c = start;
    for (int i = 0; i < n; ++i) {
        double open = c;
        c += step(rng);
        double hi = std::max(open, c) + wick(rng), lo = std::min(open, c) - wick(rng);
        b.Add(open, hi, lo, i == zeroClose ? 0.0 : c);
    }
    return b;
}

// Highest high and lowest low of the bars in the window, leaving out bars
// that close at 0.0; both 0.0 when none is left.
void HighLow(const Plain& b, const std::deque<std::size_t>& window, double& hh, double& ll) {
    hh = ll = 0.0;
    bool first = true;
    for (std::size_t i : window) {
        if (b.close[i] == 0.0) continue;
        if (first) {
            hh = b.high[i];
            ll = b.low[i];
            first = false;
            continue;
        }
        if (b.high[i] > hh) hh = b.high[i];
        if (b.low[i] < ll) ll = b.low[i];
    }
}

double Sum(const std::deque<double>& q) {
    double s = 0.0;
    for (double v : q) s += v;
    return s;
}
double Mean(const std::deque<double>& q) { return Sum(q) / q.size(); }
// Drops the oldest value (none when there is none), then pushes.
void Slide(std::deque<double>& q, double v) {
    if (!q.empty()) q.pop_front();
    q.push_back(v);
}

struct Lines {
    std::vector<double> k, d;
};

// KDL and SKDL: the ordered bar-index tests, the first that matches deciding.
Lines RefStochastic(const Plain& b, int P, int K, int D, bool slow) {
    Lines out;
    long long n = static_cast<long long>(b.size());
    if (n <= P + K) return out;
    std::deque<std::size_t> window;
    std::deque<double> num, den, fast, kc;
    auto ratio = [&] {
        double sd = Sum(den);
        return sd > 0.0 ? 100.0 * Sum(num) / sd : 0.0;
    };
    for (long long bar = 0; bar < n; ++bar) {
        if (static_cast<long long>(window.size()) == P) window.pop_front();  // move the window on
        window.push_back(static_cast<std::size_t>(bar));
        if (bar < P - 1) continue;
        double hh, ll, c = b.close[static_cast<std::size_t>(bar)];
        HighLow(b, window, hh, ll);
        double nu = c - ll, de = hh - ll;
        if (bar == P - 1 || bar < P + K - 2) {
            num.push_back(nu);
            den.push_back(de);
            continue;
        }
        if (bar == P + K - 2) {
            num.push_back(nu);
            den.push_back(de);
            if (slow) {
                fast.push_back(ratio());
            } else {
                out.k.push_back(ratio());
                kc.push_back(out.k.back());
            }
            continue;
        }
        Slide(num, nu);
        Slide(den, de);
        if (!slow) {
            out.k.push_back(ratio());
            if (bar < P + K + D - 3) {
                kc.push_back(out.k.back());
                continue;
            }
            if (bar == P + K + D - 3) kc.push_back(out.k.back());
            else Slide(kc, out.k.back());
            out.d.push_back(Mean(kc));
            continue;
        }
        if (bar < P + K + D - 3) {
            fast.push_back(ratio());
        } else if (bar == P + K + D - 3) {
            fast.push_back(ratio());
            out.k.push_back(Mean(fast));
            kc.push_back(out.k.back());
        } else if (bar < P + K + 2 * D - 4) {
            Slide(fast, ratio());
            out.k.push_back(Mean(fast));
            kc.push_back(out.k.back());
        } else {
            Slide(fast, ratio());
            out.k.push_back(Mean(fast));
            if (bar == P + K + 2 * D - 4) kc.push_back(out.k.back());
            else Slide(kc, out.k.back());
            out.d.push_back(Mean(kc));
        }
    }
    return out;
}

// SKDL2: rsv, k, d and j, each ((period - 1) x value + input) / period.
Lines RefSkdl2(const Plain& b, int P, int Kp, int Dp) {
    Lines out;
    long long n = static_cast<long long>(b.size());
    if (n <= P) return out;
    double K = Kp, D = Dp, rsv = 0.0, k = 0.0, d = 0.0, j = 0.0;
    std::deque<std::size_t> window;
    for (long long bar = 0; bar < n; ++bar) {
        if (static_cast<long long>(window.size()) == P) window.pop_front();
        window.push_back(static_cast<std::size_t>(bar));
        if (bar < P - 1) continue;
        double hh, ll, c = b.close[static_cast<std::size_t>(bar)];
        HighLow(b, window, hh, ll);
        if (bar == P - 1) {
            rsv = hh != ll ? (c - ll) * 100.0 / (hh - ll) : 0.0;
            k = rsv;
            continue;
        }
        if (hh != ll) rsv = (c - ll) * 100.0 / (hh - ll);
        k = ((K - 1) * k + rsv) / K;
        if (bar == P) {
            d = k;
            continue;
        }
        d = ((D - 1) * d + k) / D;
        out.k.push_back(d);
        if (bar == P + 1) {
            j = d;
            continue;
        }
        j = ((D - 1) * j + d) / D;
        out.d.push_back(j);
    }
    return out;
}

// DMI: sums over bars 1..N, then (N - 1) x S / N + term; ADX the mean of the
// first N DX values, then (DX + (N - 1) x ADX) / N.
std::vector<std::vector<double>> RefDmi(const Plain& b, int period) {
    std::vector<double> plus, minus, adx;
    std::size_t n = b.size();
    double N = period;
    if (static_cast<std::size_t>(period) >= n) return {plus, minus, adx};
    double sp = 0, sm = 0, st = 0, dxSum = 0, a = 0;
    for (std::size_t i = 1; i < n; ++i) {
        double up = b.high[i] - b.high[i - 1], down = b.low[i - 1] - b.low[i];
        if (up < 0) up = 0;
        if (down < 0) down = 0;
        double tr = std::max(b.high[i] - b.low[i],
                             std::max(std::fabs(b.high[i] - b.close[i - 1]), std::fabs(b.low[i] - b.close[i - 1])));
        long long I = static_cast<long long>(i), P = period;
        if (I <= P) {
            sp += up;
            sm += down;
            st += tr;
        } else {
            sp = (N - 1) * sp / N + up;
            sm = (N - 1) * sm / N + down;
            st = (N - 1) * st / N + tr;
        }
        if (I < P) continue;
        double k = 1 / st;
        double p = k * sp * 100, m = k * sm * 100;
        double dx = std::fabs(p - m) * 100 / (m + p);
        plus.push_back(p);
        minus.push_back(m);
        if (I < 2 * P - 1) {
            dxSum += dx;
        } else if (I == 2 * P - 1) {
            dxSum += dx;
            a = dxSum / N;
            adx.push_back(a);
        } else {
            a = (dx + (N - 1) * a) / N;
            adx.push_back(a);
        }
    }
    return {plus, minus, adx};
}

// RSI: the first P - 1 differences seed U and F (the window moving on while
// either is 0), AU = (1/P) U and AF = (1/P) F at the seed, then
// ((P - 1) x AU + diff) / P and its like.
std::vector<double> RefRsi(const Plain& b, int period) {
    std::vector<double> out;
    const std::vector<double>& c = b.close;
    std::size_t n = c.size();
    if (n <= static_cast<std::size_t>(period) || n < 2) return out;
    double P = period, U = 0, F = 0, AU = 0, AF = 0;
    bool seeded = false;
    auto add = [&](double diff) {
        if (diff > 0) U += diff;
        else F += -diff;
    };
    for (std::size_t i = 0; i + 1 < n; ++i) {
        double diff = c[i + 1] - c[i];
        if (i + 1 < static_cast<std::size_t>(period)) {
            add(diff);
            continue;
        }
        if (!seeded && (U == 0.0 || F == 0.0)) {
            double old = c[i + 2 - period] - c[i + 1 - period];
            if (old > 0) U -= old;
            else F -= -old;
            add(diff);
            continue;
        }
        if (!seeded) {
            AU = (1.0 / P) * U;
            AF = (1.0 / P) * F;
            seeded = true;
        } else if (diff > 0) {
            AU = ((P - 1) * AU + diff) / P;
            AF = ((P - 1) * AF) / P;
        } else {
            AU = ((P - 1) * AU) / P;
            AF = ((P - 1) * AF - diff) / P;
        }
        out.push_back(100.0 - 100.0 / (AU / AF + 1.0));
    }
    return out;
}

std::vector<double> RefEma(const std::vector<double>& c, int period) {
    std::vector<double> out;
    if (static_cast<std::size_t>(period) >= c.size()) return out;
    double k = 2.0 / (period + 1), e = c[0];
    out.push_back(e);
    for (std::size_t i = 1; i < c.size(); ++i) {
        e = (1.0 - k) * e + c[i] * k;
        out.push_back(e);
    }
    return out;
}

// MACD: S = S + (a - S) x 2 / (smoothing constant + 1).
std::vector<std::vector<double>> RefMacd(const Plain& b, int fast, int slow, int smooth) {
    std::vector<double> dav, sig, dif;
    std::vector<double> e1 = RefEma(b.close, fast), e2 = RefEma(b.close, slow);
    std::size_t N = e2.size();
    if (N > 0 && static_cast<std::size_t>(fast) < N && static_cast<std::size_t>(slow) < N) {
        double S = 0.0;
        for (std::size_t i = 1; i < N; ++i) {
            double a = e1[i] - e2[i];
            S = S + (a - S) * 2 / (smooth + 1);
            dav.push_back(a);
            sig.push_back(S);
            dif.push_back(a - S);
        }
    }
    return {dav, sig, dif};
}

// One BW.AG line: marks, the seed sum / a, then (close - value) / a + value.
std::vector<double> RefBwag(const Plain& b, int a, int s) {
    std::vector<double> out;
    double sum = 0, value = 0;
    for (long long i = 0; i < static_cast<long long>(b.size()); ++i) {
        if (i < a + s - 1) {
            if (i >= s - 1) sum += (b.high[i - s + 1] + b.low[i - s + 1]) * 0.5;
            out.push_back(kNoValue);
        } else if (i == a + s - 1) {
            value = sum / a;
            out.push_back(value);
        } else {
            value = (b.close[i - s + 1] - value) / a + value;
            out.push_back(value);
        }
    }
    return out;
}

// Bollinger: the running-sum average, then the squared deviations of the
// window added oldest first, divided by n, the root taken.
std::vector<std::vector<double>> RefBoll(const Plain& b, int n, double w) {
    std::vector<double> upper, middle, lower;
    const std::vector<double>& c = b.close;
    if (static_cast<std::size_t>(n) >= c.size()) return {upper, middle, lower};
    double sum = 0;
    for (std::size_t i = 0; i < c.size(); ++i) {
        sum += c[i];
        if (i >= static_cast<std::size_t>(n)) sum -= c[i - n];
        if (i + 1 < static_cast<std::size_t>(n)) continue;
        double m = sum / n, sq = 0;
        for (std::size_t j = i + 1 - n; j <= i; ++j) sq += (c[j] - m) * (c[j] - m);
        double d = std::sqrt(sq / n), u = m + w * d, l = m - w * d;
        upper.push_back(u <= 0.0 ? 0.0 : u);
        middle.push_back(m);
        lower.push_back(l <= 0.0 ? 0.0 : l);
    }
    return {upper, middle, lower};
}

// WMA: the weighted sum of each window taken afresh, the divisor in integers.
std::vector<double> RefWma(const Plain& b, int n) {
    std::vector<double> out;
    const std::vector<double>& c = b.close;
    if (static_cast<std::size_t>(n) >= c.size()) return out;
    for (std::size_t i = n - 1; i < c.size(); ++i) {
        double weighted = 0;
        for (int pos = 1; pos <= n; ++pos) weighted += pos * c[i + 1 - n + pos - 1];
        out.push_back(weighted / (n * (n + 1) / 2));
    }
    return out;
}

}  // namespace

// KDL and SKDL with every KPeriod and DPeriod the dialog allows down to 1:
// the ordered tests decide which collections grow; a collection slid before
// it was ever filled takes its first value and removes nothing. The counts
// are worked out by hand for P = 5 and 20 bars (K line, D line).
TEST(StudyReference, StochasticsFollowTheOrderedBarTests) {
    struct Case { int id, k, d; std::size_t kCount, dCount; };
    const Case cases[] = {
        // KDL: K from bar P (K = 1) or P + K - 2; D from the bar after the first
        // K value when D = 1, else from P + K + D - 3, averaging D - 1 K values when K = 1.
        {PANEL_KDL, 1, 1, 15, 15}, {PANEL_KDL, 1, 2, 15, 15}, {PANEL_KDL, 1, 3, 15, 14},
        {PANEL_KDL, 1, 4, 15, 13}, {PANEL_KDL, 2, 1, 15, 14}, {PANEL_KDL, 2, 2, 15, 14},
        {PANEL_KDL, 3, 1, 14, 13}, {PANEL_KDL, 3, 3, 14, 12},
        // SKDL: K from P + K + D - 3 (P + K - 1 when D = 1, P when both are 1),
        // D from P + K + 2D - 4 (with the K line when D = 1).
        {PANEL_SKDL, 1, 1, 15, 15}, {PANEL_SKDL, 1, 2, 15, 14}, {PANEL_SKDL, 1, 3, 14, 12},
        {PANEL_SKDL, 2, 1, 14, 14}, {PANEL_SKDL, 2, 2, 14, 13}, {PANEL_SKDL, 3, 1, 13, 13},
        {PANEL_SKDL, 3, 2, 13, 12}, {PANEL_SKDL, 3, 3, 12, 10},
    };
    for (const Case& c : cases) {
        for (int zero : {-1, 7}) {
            CStudySettings s;
            s.m_nKDLPeriod = s.m_nSKDLPeriod = 5;
            s.m_nKDLKPeriod = s.m_nSKDLKPeriod = c.k;
            s.m_nKDLDPeriod = s.m_nSKDLDPeriod = c.d;
            TestBars bars = RandomWalk(5 + c.k * 7 + c.d, 20, zero);
            auto st = CreatePanelStudy(c.id, s);
            st->Calculate(&bars.list);
            auto* stoch = dynamic_cast<CStudyStochastic*>(st.get());
            ASSERT_NE(stoch, nullptr);
            std::string what = std::string(c.id == PANEL_KDL ? "KDL" : "SKDL") + "(5," + std::to_string(c.k) + "," +
                               std::to_string(c.d) + ") zero close at " + std::to_string(zero);
            Lines ref = RefStochastic(Read(bars), 5, c.k, c.d, c.id == PANEL_SKDL);
            EXPECT_EQ(ref.k.size(), c.kCount) << what;
            EXPECT_EQ(ref.d.size(), c.dCount) << what;
            EXPECT_EQ(stoch->K().OldestFirst(), ref.k) << what;
            EXPECT_EQ(stoch->D().OldestFirst(), ref.d) << what;
        }
    }
}

// Bars just enough and one short: P + K bars give nothing, P + K + 1 the
// first values, for the short periods too.
TEST(StudyReference, StochasticsNeedMoreThanPeriodAndKPeriodBars) {
    for (int id : {PANEL_KDL, PANEL_SKDL}) {
        for (int k : {1, 2, 3}) {
            for (int d : {1, 2, 3}) {
                CStudySettings s;
                s.m_nKDLPeriod = s.m_nSKDLPeriod = 4;
                s.m_nKDLKPeriod = s.m_nSKDLKPeriod = k;
                s.m_nKDLDPeriod = s.m_nSKDLDPeriod = d;
                for (int n : {4 + k, 4 + k + 1, 4 + k + 2 * d + 1}) {
                    TestBars bars = RandomWalk(90 + n, n);
                    auto st = CreatePanelStudy(id, s);
                    st->Calculate(&bars.list);
                    auto* stoch = dynamic_cast<CStudyStochastic*>(st.get());
                    Lines ref = RefStochastic(Read(bars), 4, k, d, id == PANEL_SKDL);
                    EXPECT_EQ(stoch->K().OldestFirst(), ref.k) << id << " k=" << k << " d=" << d << " n=" << n;
                    EXPECT_EQ(stoch->D().OldestFirst(), ref.d) << id << " k=" << k << " d=" << d << " n=" << n;
                }
            }
        }
    }
}

// The studies whose rules state their arithmetic, against the references
// above, over random series and several periods, bit for bit.
TEST(StudyReference, StatedOrderOfOperationsHoldsToTheBit) {
    // Low prices make the smoothing terms as large as the values they move,
    // where a rounding of a term shows in the sum.
    struct Case { int period; unsigned seed; int bars; double start; };
    const Case cases[] = {{3, 1, 60, 40},  {7, 2, 90, 40},  {14, 3, 120, 40}, {10, 4, 200, 40},
                          {13, 5, 150, 40}, {3, 6, 300, 1.5}, {6, 7, 300, 0.8}, {11, 8, 400, 2.5}};
    for (const Case& c : cases) {
        TestBars bars = RandomWalk(c.seed, c.bars, -1, c.start);
        Plain plain = Read(bars);
        std::string what = "period " + std::to_string(c.period) + " seed " + std::to_string(c.seed);
        CStudySettings s;
        s.m_nHistNumRec = 1000;
        s.m_nDMIPeriod = c.period;
        s.m_nRSIPeriod[0] = c.period;
        s.m_nRSIPeriod[1] = c.period + 4;
        s.m_nSKDL2Period = c.period;
        s.m_nSKDL2KPeriod = 3;
        s.m_nSKDL2DPeriod = c.period % 5 + 2;
        s.m_nMACDPeriod1 = c.period;
        s.m_nMACDPeriod2 = 2 * c.period + 1;
        s.m_nMACDSmooth = c.period - 1;
        s.m_nBWAGPeriod1 = c.period;
        s.m_nBWAGPeriod2 = c.period + 3;
        s.m_nBWAGPeriod3 = c.period + 6;
        s.m_nBOLLPeriod = c.period + 10;
        s.m_dBOLLWarp = 2.1;
        s.m_nWMANumRec[0] = c.period;
        s.m_nWMANumRec[1] = c.period + 5;
        s.m_nWMANumRec[2] = 2 * c.period + 3;

        CStudyDMI dmi(s);
        dmi.Calculate(&bars.list);
        std::vector<std::vector<double>> dmiRef = RefDmi(plain, c.period);
        EXPECT_FALSE(dmiRef[2].empty()) << what;
        EXPECT_EQ(dmi.PlusDi().OldestFirst(), dmiRef[0]) << "DMI +DI " << what;
        EXPECT_EQ(dmi.MinusDi().OldestFirst(), dmiRef[1]) << "DMI -DI " << what;
        EXPECT_EQ(dmi.Adx().OldestFirst(), dmiRef[2]) << "DMI ADX " << what;

        CStudyRSI rsi(s);
        rsi.Calculate(&bars.list);
        for (int k = 0; k < 2; ++k) {
            std::vector<double> ref = RefRsi(plain, s.m_nRSIPeriod[k]);
            EXPECT_FALSE(ref.empty()) << what;
            EXPECT_EQ(rsi.Line(k).values.OldestFirst(), ref) << "RSI line " << k + 1 << " " << what;
        }

        CStudySKDL2 skdl2(s);
        skdl2.Calculate(&bars.list);
        Lines skdl2Ref = RefSkdl2(plain, c.period, 3, s.m_nSKDL2DPeriod);
        EXPECT_EQ(skdl2.K().OldestFirst(), skdl2Ref.k) << "SKDL2 K " << what;
        EXPECT_EQ(skdl2.D().OldestFirst(), skdl2Ref.d) << "SKDL2 D " << what;

        CStudyMACD macd(s);
        macd.Calculate(&bars.list);
        std::vector<std::vector<double>> macdRef = RefMacd(plain, s.m_nMACDPeriod1, s.m_nMACDPeriod2, s.m_nMACDSmooth);
        EXPECT_FALSE(macdRef[0].empty()) << what;
        EXPECT_EQ(macd.Dav().OldestFirst(), macdRef[0]) << "MACD DAV " << what;
        EXPECT_EQ(macd.Signal().OldestFirst(), macdRef[1]) << "MACD signal " << what;
        EXPECT_EQ(macd.Dif().OldestFirst(), macdRef[2]) << "MACD DIF " << what;

        CStudyBWAG bwag(s);
        bwag.Calculate(&bars.list);
        const int periods[3] = {s.m_nBWAGPeriod1, s.m_nBWAGPeriod2, s.m_nBWAGPeriod3}, shifts[3] = {3, 5, 8};
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(bwag.Line(k).OldestFirst(), RefBwag(plain, periods[k], shifts[k])) << "BW.AG " << k + 1 << " " << what;

        CStudyBOLL boll(s);
        boll.Calculate(&bars.list);
        std::vector<std::vector<double>> bollRef = RefBoll(plain, s.m_nBOLLPeriod, s.m_dBOLLWarp);
        EXPECT_FALSE(bollRef[0].empty()) << what;
        EXPECT_EQ(boll.Upper().OldestFirst(), bollRef[0]) << "BOLL upper " << what;
        EXPECT_EQ(boll.Middle().OldestFirst(), bollRef[1]) << "BOLL middle " << what;
        EXPECT_EQ(boll.Lower().OldestFirst(), bollRef[2]) << "BOLL lower " << what;

        auto wma = CreateOverlayStudy(OVERLAY_WMA, s);
        wma->Calculate(&bars.list);
        auto* lines = dynamic_cast<CStudyMovingAverage*>(wma.get());
        ASSERT_NE(lines, nullptr);
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(lines->Line(k).values.OldestFirst(), RefWma(plain, s.m_nWMANumRec[k])) << "WMA " << k + 1 << " " << what;
    }
}
