// The one record of user settings, kept in the registry under "KVPPC":
// connection and display settings in "General", the parameters and colours
// of the chart studies in one section per study.
#pragma once

#include "platform/CString.h"
#include "platform/Types.h"

#include <functional>

// Deployment values: the stand-in quote server listens on 127.0.0.1:4200.
constexpr const wchar_t* kDefaultQuoteServerA = L"127.0.0.1:4200";
constexpr const wchar_t* kDefaultQuoteServerB = L"127.0.0.1:4200";
// A server no longer in service; a Server1 holding it loads as server A.
constexpr const wchar_t* kRetiredQuoteServer = L"192.0.2.10";

class CAppSettings {
public:
    CAppSettings();
    virtual ~CAppSettings();

    // Reads "General" with the defaults, then the study sections. Also sets
    // the ANSI code page from Language, and makes the Big5-to-GB conversion
    // follow this record's Language (until the record is destroyed).
    void Load();
    // Writes "General" (never Question and Answer: they are provisioned).
    void Save();
    void LoadStudySettings();
    void SaveStudySettings();
    // Sets the study block (only) to its defaults, with the reset colours.
    void SetDefaults();
    // The server to dial: a random one of the three, not the last one picked
    // when the draw repeats it, skipping empty ones.
    void PickServer(CString& server);

    // The random draw PickServer uses (tests replace it).
    void SetRandomSource(std::function<int()> random) { m_random = std::move(random); }
    // The Language a device language id gives (1 English, 0 Traditional,
    // 2 Simplified).
    static int LanguageForLangId(WORD langId);

    // --- General ------------------------------------------------------------
    int m_nLastServer;
    CString m_strPassword;
    CString m_strServer[3];
    CString m_strProxy;
    CString m_strQuestion;
    CString m_strAnswer;
    int m_nIsProxy;
    int m_nLanguage;
    CString m_strTimeZone;
    int m_nNewsAlert;
    int m_nBrokenAlert;
    int m_nHistNumRec;
    int m_nBufferSize;
    CString m_strGridSize;

    // --- Study block (sections and keys in the comments) ----------------------
    COLORREF m_crVolumeUp, m_crVolumeDown;              // "Volume": UpColor, DownColor
    COLORREF m_crTurnoverUp, m_crTurnoverDown;          // "Turnover"
    COLORREF m_crOpenInterestUp, m_crOpenInterestDown;  // "OpenInterest"
    int m_nSMANumRec[3];                                // "SMA1".."SMA3": NumRec, Color
    COLORREF m_crSMA[3];
    int m_nWMANumRec[3];                                // "WMA1".."WMA3"
    COLORREF m_crWMA[3];
    int m_nEMANumRec[3];                                // "EMA1".."EMA3"
    COLORREF m_crEMA[3];
    int m_nSARPeriod;                                   // "SAR": NumRec, Step, Max, Color
    // The stored key names are kept: "Step" holds the cap of the
    // acceleration factor, "Max" its start and increment.
    double m_dSARAccelerationCap;                       // under "Step"
    double m_dSARAccelerationStep;                      // under "Max"
    COLORREF m_crSAR;
    int m_nARBRPeriod;                                  // "ARBR": Period, ARColor, BRColor
    COLORREF m_crAR, m_crBR;
    int m_nBOLLPeriod;                                  // "BOLL": Period, WARP, PColor, WColor
    double m_dBOLLWarp;
    COLORREF m_crBOLLP, m_crBOLLW;
    int m_nDMIPeriod;                                   // "DMI": Period, PlusColor, MinusColor, AdxColor
    COLORREF m_crDMIPlus, m_crDMIMinus, m_crDMIAdx;
    int m_nKDLPeriod, m_nKDLKPeriod, m_nKDLDPeriod;     // "KDL": Period, KPeriod, DPeriod, KColor, DColor
    COLORREF m_crKDLK, m_crKDLD;
    int m_nSKDLPeriod, m_nSKDLKPeriod, m_nSKDLDPeriod;  // "SKDL"
    COLORREF m_crSKDLK, m_crSKDLD;
    int m_nSKDL2Period, m_nSKDL2KPeriod, m_nSKDL2DPeriod;  // "SKDL2"
    COLORREF m_crSKDL2K, m_crSKDL2D;
    int m_nMACDPeriod1, m_nMACDPeriod2, m_nMACDSmooth;  // "MACD": Period1, Period2, SmoothConstant,
    COLORREF m_crMACDDAV, m_crMACD, m_crMACDDIF;        //   DAVColor, MACDColor, DIFColor
    int m_nPSYPeriod;                                   // "PSY": Period, Color
    COLORREF m_crPSY;
    int m_nRSIPeriod[2];                                // "RSI1", "RSI2": Period, Color
    COLORREF m_crRSI[2];
    int m_nSMIPeriod1, m_nSMIPeriod2, m_nSMIPeriod3;    // "SMI": Period1..3, Color
    COLORREF m_crSMI;
    int m_nWILLPeriod;                                  // "WILL": Period, Color
    COLORREF m_crWILL;
    int m_nBWACPeriod1, m_nBWACPeriod2;                 // "BWAC": Period1, Period2, Color
    COLORREF m_crBWAC;
    int m_nBWAOPeriod1, m_nBWAOPeriod2;                 // "BWAO"
    COLORREF m_crBWAO;
    int m_nBWAGPeriod1, m_nBWAGPeriod2, m_nBWAGPeriod3;  // "BWAG": Period1..3, Color1..3
    COLORREF m_crBWAG1, m_crBWAG2, m_crBWAG3;
    int m_nTRIXPeriod1, m_nTRIXPeriod2;                 // "TRIX": Period1, Period2, Color1, Color2
    COLORREF m_crTRIX1, m_crTRIX2;
    int m_nRSISMAPeriod1;                               // "RSISMA": Period1, Color1, Period2, Color2
    COLORREF m_crRSISMA1;
    int m_nRSISMAPeriod2;
    COLORREF m_crRSISMA2;
    int m_nRSIEMAPeriod1;                               // "RSIEMA"
    COLORREF m_crRSIEMA1;
    int m_nRSIEMAPeriod2;
    COLORREF m_crRSIEMA2;
    int m_nF1Period1, m_nF1Period2;                     // "F1": Period1, Period2
    int m_nOSCPeriod1;                                  // "OSC": Period1

private:
    std::function<int()> m_random;
};
