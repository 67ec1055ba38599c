// Bar lists for the study tests.
#pragma once

#include "studies/ChartBar.h"

#include <cmath>
#include <memory>
#include <vector>

struct TestBars {
    std::vector<std::unique_ptr<CChartBar>> owned;
    CChartBarList list;
    TestBars() = default;
    // The list holds raw pointers into `owned`. Moving the unique_ptrs keeps each bar's address,
    // so the list is rebuilt from them, and the source list is emptied so that it no longer points
    // at bars it has given away.
    TestBars(TestBars&& o) noexcept : owned(std::move(o.owned)) {
        for (auto& b : owned) list.AddTail(b.get());
        o.list.RemoveAll();
    }
    void Add(double open, double high, double low, double close, double volume = 0, double turnover = 0,
             double oi = 0) {
        // Times step by 60 from 1000 (the third bar is at 1120). The constructor takes open,
        // close, high, low, which is not the order that Add takes.
        owned.push_back(std::make_unique<CChartBar>(1000 + static_cast<long long>(owned.size()) * 60, open, close,
                                                    high, low, volume, turnover, oi));
        list.AddTail(owned.back().get());
    }
    // Bars with open = close = c, high = c + 1, low = c - 1.
    static TestBars FromCloses(const std::vector<double>& closes) {
        TestBars b;
        for (double c : closes) b.Add(c, c + 1, c - 1, c);
        return b;
    }
    // A deterministic walk: c(i) = 50 + 10 sin(i / 5) + 3 sin(i * 1.7).
    static TestBars Walk(int n);
};

inline TestBars TestBars::Walk(int n) {
    TestBars b;
    double prev = 50;
    for (int i = 0; i < n; ++i) {
        double c = 50 + 10 * std::sin(i / 5.0) + 3 * std::sin(i * 1.7);
        double hi = (c > prev ? c : prev) + 0.8, lo = (c < prev ? c : prev) - 0.6;
        // `%` binds before `+`: at i = 14 the volume is 1000 + 518 % 500 = 1018.
        b.Add(prev, hi, lo, c, 1000 + i * 37 % 500, 50000 + i * 911 % 20000, 300 + i);
        prev = c;
    }
    return b;
}
