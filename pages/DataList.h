// The chart page's bars as a table: a grid with a frozen first column, one
// row per bar with its time, price and, where the chart has them, volume,
// turnover and open interest.
#pragma once

#include "pages/KVGrid.h"
#include "studies/ChartBar.h"

class CDataList : public CKVGrid {
public:
    CDataList() = default;
    // Pairs the bars from the newest (the end of the list) with the rows
    // from the top until either ends; -1 for volume, turnover or open
    // interest leaves that column empty. The caller repaints.
    void FillFromBars(const CChartBarList* bars, int volume, int turnover, int openInterest);
    // The texts FillFromBars puts into one row (time, price, volume, turnover, open interest).
    static void FormatRow(const CChartBar& bar, int volume, int turnover, int openInterest, CString out[5]);
};
