// One bar of a chart series and the bar list that pages and studies share.
// The chart page and the data manager build and own the bars; studies only
// read them through the accessors.
#pragma once

#include "platform/Collections.h"
#include "platform/Types.h"

#include <cmath>
#include <cstdint>
#include <ctime>

class CChartBar {
public:
    // The empty bar: every value 0.0, the time now, both flags a space.
    CChartBar() : m_time(static_cast<std::int64_t>(std::time(nullptr))) {}
    // A flag given as 0 is stored as a space.
    CChartBar(std::int64_t time, double open, double close, double high, double low, double volume,
              double turnover, double openInterest, char tFlag = ' ', wchar_t fFlag = L' ')
        : m_time(time), m_open(open), m_close(close), m_high(high), m_low(low), m_volume(volume),
          m_turnover(turnover), m_openInterest(openInterest), m_tFlag(tFlag ? tFlag : ' '),
          m_fFlag(fFlag ? fFlag : L' ') {}

    std::int64_t GetTime() const { return m_time; }
    double GetOpen() const { return m_open; }
    double GetClose() const { return m_close; }
    double GetHigh() const { return m_high; }
    double GetLow() const { return m_low; }
    double GetVolume() const { return m_volume; }
    double GetTurnover() const { return m_turnover; }
    double GetOpenInterest() const { return m_openInterest; }
    signed char GetTFlag() const { return static_cast<signed char>(m_tFlag); }
    wchar_t GetFFlag() const { return m_fFlag; }

    void SetTime(std::int64_t v) { m_time = v; }
    void SetOpen(double v) { m_open = v; }
    void SetClose(double v) { m_close = v; }
    void SetHigh(double v) { m_high = v; }
    void SetLow(double v) { m_low = v; }
    void SetVolume(double v) { m_volume = v; }
    void SetTurnover(double v) { m_turnover = v; }
    void SetOpenInterest(double v) { m_openInterest = v; }
    void SetTFlag(char v) { m_tFlag = v; }
    void SetFFlag(wchar_t v) { m_fFlag = v; }

    // Same time and flags, and every value within 0.00001.
    static bool IsSame(const CChartBar& a, const CChartBar& b) {
        auto near = [](double x, double y) { return std::fabs(x - y) < 0.00001; };
        return a.m_time == b.m_time && near(a.m_open, b.m_open) && near(a.m_close, b.m_close) &&
               near(a.m_high, b.m_high) && near(a.m_low, b.m_low) && near(a.m_volume, b.m_volume) &&
               near(a.m_turnover, b.m_turnover) && near(a.m_openInterest, b.m_openInterest) &&
               a.m_tFlag == b.m_tFlag && a.m_fFlag == b.m_fFlag;
    }

private:
    std::int64_t m_time = 0;
    double m_open = 0.0;
    double m_close = 0.0;
    double m_high = 0.0;
    double m_low = 0.0;
    double m_volume = 0.0;
    double m_turnover = 0.0;
    double m_openInterest = 0.0;
    char m_tFlag = ' ';
    wchar_t m_fFlag = L' ';
};

// A series' bars, oldest first (head = oldest, tail = newest). The list does
// not own the bars; whoever fills it does.
using CChartBarList = CList<CChartBar*, CChartBar*>;
