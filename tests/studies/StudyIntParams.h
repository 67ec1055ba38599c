// Every integer a study reads from the study settings, with the study that
// reads it: for tests that try each with any value.
#pragma once

#include "studies/Study.h"
#include "studies/StudySettings.h"

// Names the study that reads a parameter. overlay says whether id is from the overlay ids or the
// panel ids.
struct StudyRef {
    bool overlay;
    int id;
};
// Constexpr helpers, so table rows read as Overlay(x) or Panel(x) and need no runtime setup.
inline constexpr StudyRef Overlay(int id) { return {true, id}; }
inline constexpr StudyRef Panel(int id) { return {false, id}; }

// One study integer: its label, its study, and an accessor that returns a reference, so a test can
// both read and write the field on any settings object.
struct IntParam {
    const char* name;
    StudyRef study;  // the study that reads it
    // A plain function pointer: the table's captureless lambdas convert to it. The reference it
    // returns lives only as long as the settings object passed in.
    int& (*field)(CStudySettings&);
};

// As an inline variable, this is one array shared by every file that includes the header. A study
// with several integers has one row each, and array fields such as the SMA record counts have one
// row per element, [0] to [2].
inline const IntParam kIntParams[] = {
    {"SMA1", Overlay(OVERLAY_SMA), [](CStudySettings& s) -> int& { return s.m_nSMANumRec[0]; }},
    {"SMA2", Overlay(OVERLAY_SMA), [](CStudySettings& s) -> int& { return s.m_nSMANumRec[1]; }},
    {"SMA3", Overlay(OVERLAY_SMA), [](CStudySettings& s) -> int& { return s.m_nSMANumRec[2]; }},
    {"WMA1", Overlay(OVERLAY_WMA), [](CStudySettings& s) -> int& { return s.m_nWMANumRec[0]; }},
    {"WMA2", Overlay(OVERLAY_WMA), [](CStudySettings& s) -> int& { return s.m_nWMANumRec[1]; }},
    {"WMA3", Overlay(OVERLAY_WMA), [](CStudySettings& s) -> int& { return s.m_nWMANumRec[2]; }},
    {"EMA1", Overlay(OVERLAY_EMA), [](CStudySettings& s) -> int& { return s.m_nEMANumRec[0]; }},
    {"EMA2", Overlay(OVERLAY_EMA), [](CStudySettings& s) -> int& { return s.m_nEMANumRec[1]; }},
    {"EMA3", Overlay(OVERLAY_EMA), [](CStudySettings& s) -> int& { return s.m_nEMANumRec[2]; }},
    {"BOLL Period", Overlay(OVERLAY_BOLL), [](CStudySettings& s) -> int& { return s.m_nBOLLPeriod; }},
    {"SAR NumRec", Overlay(OVERLAY_SAR), [](CStudySettings& s) -> int& { return s.m_nSARPeriod; }},
    {"F1 Period1", Overlay(OVERLAY_F1), [](CStudySettings& s) -> int& { return s.m_nF1Period1; }},
    {"F1 Period2", Overlay(OVERLAY_F1), [](CStudySettings& s) -> int& { return s.m_nF1Period2; }},
    {"RSI1", Panel(PANEL_RSI), [](CStudySettings& s) -> int& { return s.m_nRSIPeriod[0]; }},
    {"RSI2", Panel(PANEL_RSI), [](CStudySettings& s) -> int& { return s.m_nRSIPeriod[1]; }},
    {"RSISMA Period1", Panel(PANEL_RSI_SMA), [](CStudySettings& s) -> int& { return s.m_nRSISMAPeriod1; }},
    {"RSISMA Period2", Panel(PANEL_RSI_SMA), [](CStudySettings& s) -> int& { return s.m_nRSISMAPeriod2; }},
    {"RSIEMA Period1", Panel(PANEL_RSI_EMA), [](CStudySettings& s) -> int& { return s.m_nRSIEMAPeriod1; }},
    {"RSIEMA Period2", Panel(PANEL_RSI_EMA), [](CStudySettings& s) -> int& { return s.m_nRSIEMAPeriod2; }},
    {"MACD Period1", Panel(PANEL_MACD), [](CStudySettings& s) -> int& { return s.m_nMACDPeriod1; }},
    {"MACD Period2", Panel(PANEL_MACD), [](CStudySettings& s) -> int& { return s.m_nMACDPeriod2; }},
    {"MACD SmoothConstant", Panel(PANEL_MACD), [](CStudySettings& s) -> int& { return s.m_nMACDSmooth; }},
    {"KDL Period", Panel(PANEL_KDL), [](CStudySettings& s) -> int& { return s.m_nKDLPeriod; }},
    {"KDL KPeriod", Panel(PANEL_KDL), [](CStudySettings& s) -> int& { return s.m_nKDLKPeriod; }},
    {"KDL DPeriod", Panel(PANEL_KDL), [](CStudySettings& s) -> int& { return s.m_nKDLDPeriod; }},
    {"SKDL Period", Panel(PANEL_SKDL), [](CStudySettings& s) -> int& { return s.m_nSKDLPeriod; }},
    {"SKDL KPeriod", Panel(PANEL_SKDL), [](CStudySettings& s) -> int& { return s.m_nSKDLKPeriod; }},
    {"SKDL DPeriod", Panel(PANEL_SKDL), [](CStudySettings& s) -> int& { return s.m_nSKDLDPeriod; }},
    {"SKDL2 Period", Panel(PANEL_SKDL2), [](CStudySettings& s) -> int& { return s.m_nSKDL2Period; }},
    {"SKDL2 KPeriod", Panel(PANEL_SKDL2), [](CStudySettings& s) -> int& { return s.m_nSKDL2KPeriod; }},
    {"SKDL2 DPeriod", Panel(PANEL_SKDL2), [](CStudySettings& s) -> int& { return s.m_nSKDL2DPeriod; }},
    {"SMI Period1", Panel(PANEL_SMI), [](CStudySettings& s) -> int& { return s.m_nSMIPeriod1; }},
    {"SMI Period2", Panel(PANEL_SMI), [](CStudySettings& s) -> int& { return s.m_nSMIPeriod2; }},
    {"SMI Period3", Panel(PANEL_SMI), [](CStudySettings& s) -> int& { return s.m_nSMIPeriod3; }},
    {"WILL Period", Panel(PANEL_WILL), [](CStudySettings& s) -> int& { return s.m_nWILLPeriod; }},
    {"DMI Period", Panel(PANEL_DMI), [](CStudySettings& s) -> int& { return s.m_nDMIPeriod; }},
    {"ARBR Period", Panel(PANEL_ARBR), [](CStudySettings& s) -> int& { return s.m_nARBRPeriod; }},
    {"PSY Period", Panel(PANEL_PSY), [](CStudySettings& s) -> int& { return s.m_nPSYPeriod; }},
    {"BWAC Period1", Panel(PANEL_BWAC), [](CStudySettings& s) -> int& { return s.m_nBWACPeriod1; }},
    {"BWAC Period2", Panel(PANEL_BWAC), [](CStudySettings& s) -> int& { return s.m_nBWACPeriod2; }},
    {"BWAO Period1", Panel(PANEL_BWAO), [](CStudySettings& s) -> int& { return s.m_nBWAOPeriod1; }},
    {"BWAO Period2", Panel(PANEL_BWAO), [](CStudySettings& s) -> int& { return s.m_nBWAOPeriod2; }},
    {"BWAG Period1", Panel(PANEL_BWAG), [](CStudySettings& s) -> int& { return s.m_nBWAGPeriod1; }},
    {"BWAG Period2", Panel(PANEL_BWAG), [](CStudySettings& s) -> int& { return s.m_nBWAGPeriod2; }},
    {"BWAG Period3", Panel(PANEL_BWAG), [](CStudySettings& s) -> int& { return s.m_nBWAGPeriod3; }},
    {"TRIX Period1", Panel(PANEL_TRIX), [](CStudySettings& s) -> int& { return s.m_nTRIXPeriod1; }},
    {"TRIX Period2", Panel(PANEL_TRIX), [](CStudySettings& s) -> int& { return s.m_nTRIXPeriod2; }},
    {"OSC Period1", Panel(PANEL_OSC), [](CStudySettings& s) -> int& { return s.m_nOSCPeriod1; }},
};

// Every study period and count set to v (the history length is left alone).
inline void SetEveryStudyInt(CStudySettings& s, int v) {
    // Writes v through each row's accessor. Fields not in the table keep their values, so
    // SetEveryStudyInt(s, 0) zeroes every listed period and count but not the history length.
    for (const IntParam& p : kIntParams) p.field(s) = v;
}
