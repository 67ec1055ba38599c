/*
 * Passes the chart series data it receives on to its page's OnSeriesData.
 */
#include "pages/ChartListenerAdapter.h"

#include "pages/KvPDAPage.h"

int CChartListenerAdapter::OnSeriesData(unsigned short row, unsigned short column, int event, void* series) {
    return m_pPage->OnSeriesData(row, column, event, series);
}
