#include "chart/ChartDataManager.h"

void CChartDataManager::OnSeriesReply(const char* text, WORD tag) {}

void CChartDataManager::OnTick() {}

void CChartDataManager::OnMinuteTick() {}
