/*
 * Maps a study id to a newly built study object. Panel ids become CPanelStudy subclasses and
 * overlay ids become COverlayStudy subclasses. Each case passes the same settings block to its
 * constructor, and each call returns a separate object owned by the caller.
 */
#include "studies/StudyFactory.h"

#include "studies/BWStudies.h"
#include "studies/Bollinger.h"
#include "studies/F1Marks.h"
#include "studies/FixedPanels.h"
#include "studies/MomentumPanels.h"
#include "studies/MovingAverages.h"
#include "studies/ParabolicSar.h"
#include "studies/VolumePanels.h"

// Only the ids listed here build a panel study. Any other id falls to the default case, so the
// caller must test the result for null before using it.
std::unique_ptr<CPanelStudy> CreatePanelStudy(int id, const CStudySettings& s) {
    switch (id) {
    case PANEL_VOLUME: return std::make_unique<CStudyVolume>(s);
    case PANEL_TURNOVER: return std::make_unique<CStudyTurnover>(s);
    case PANEL_OPEN_INTEREST: return std::make_unique<CStudyOpenInterest>(s);
    case PANEL_RSI: return std::make_unique<CStudyRSI>(s);
    case PANEL_RSI_SMA: return std::make_unique<CStudyRSISMA>(s);
    case PANEL_RSI_EMA: return std::make_unique<CStudyRSIEMA>(s);
    case PANEL_MACD: return std::make_unique<CStudyMACD>(s);
    case PANEL_KDL: return std::make_unique<CStudyKDL>(s);
    case PANEL_SKDL: return std::make_unique<CStudySKDL>(s);
    case PANEL_SKDL2: return std::make_unique<CStudySKDL2>(s);
    case PANEL_SMI: return std::make_unique<CStudySMI>(s);
    case PANEL_WILL: return std::make_unique<CStudyWILL>(s);
    case PANEL_DMI: return std::make_unique<CStudyDMI>(s);
    case PANEL_ARBR: return std::make_unique<CStudyARBR>(s);
    case PANEL_PSY: return std::make_unique<CStudyPSY>(s);
    case PANEL_BWAC: return std::make_unique<CStudyBWAC>(s);
    case PANEL_BWAO: return std::make_unique<CStudyBWAO>(s);
    case PANEL_BWAG: return std::make_unique<CStudyBWAG>(s);
    case PANEL_TRIX: return std::make_unique<CStudyTRIX>(s);
    case PANEL_OSC: return std::make_unique<CStudyOSC>(s);
    default: return nullptr;
    }
}

// Overlay ids are resolved only here, separately from panel ids. An id missing from this switch
// yields null.
std::unique_ptr<COverlayStudy> CreateOverlayStudy(int id, const CStudySettings& s) {
    switch (id) {
    case OVERLAY_SMA: return std::make_unique<CStudySMA>(s);
    case OVERLAY_WMA: return std::make_unique<CStudyWMA>(s);
    case OVERLAY_EMA: return std::make_unique<CStudyEMA>(s);
    case OVERLAY_BOLL: return std::make_unique<CStudyBOLL>(s);
    case OVERLAY_SAR: return std::make_unique<CStudySAR>(s);
    case OVERLAY_F1: return std::make_unique<CStudyF1>(s);
    default: return nullptr;
    }
}
