// The chart pages' listener: a page listener that also forwards series data.
#pragma once

#include "pages/PageListenerAdapter.h"

class CChartListenerAdapter : public CPageListenerAdapter {
public:
    explicit CChartListenerAdapter(CKvPDAPage* page) : CPageListenerAdapter(page) {}

    int OnSeriesData(unsigned short row, unsigned short column, int event, void* series) override;
};
