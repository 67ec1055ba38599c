// Studies by their id in the chart page's lists (null for 0 "None" or an
// unknown id). The settings block must outlive the study.
#pragma once

#include "studies/Study.h"
#include "studies/StudySettings.h"

#include <memory>

std::unique_ptr<CPanelStudy> CreatePanelStudy(int id, const CStudySettings& settings);
std::unique_ptr<COverlayStudy> CreateOverlayStudy(int id, const CStudySettings& settings);
