// The parameters and colours of every chart study, and the history length
// that caps their periods. The application owns one block (it loads and
// saves it with the rest of its settings) and hands it to the chart page;
// the block must outlive every study made from it, because the RSI-average
// studies read their average period and colour from it at every use.
// Members carry the settings record's names; the comments give the
// registry section and keys.
#pragma once

#include "platform/Types.h"

struct CStudySettings {
    CStudySettings() { SetDefaults(); m_nHistNumRec = 300; }

    // Every study field to its default ("HistNumRec" is left alone). These are
    // the values a first start loads; the application's reset differs in two
    // colours (SAR 0x00FF00, BOLL middle 0x0080FF) and keeps the SAR doubles.
    void SetDefaults() {
        m_crVolumeUp = m_crTurnoverUp = m_crOpenInterestUp = 0xFF0000;
        m_crVolumeDown = m_crTurnoverDown = m_crOpenInterestDown = 0x0000FF;
        const int maPeriods[3] = {10, 100, 250};
        const COLORREF maColors[3] = {0x008000, 0x0000C8, 0x000000};
        for (int k = 0; k < 3; ++k) {
            m_nSMANumRec[k] = m_nWMANumRec[k] = m_nEMANumRec[k] = maPeriods[k];
            m_crSMA[k] = m_crWMA[k] = m_crEMA[k] = maColors[k];
        }
        m_nSARPeriod = 4; m_dSARAccelerationCap = 0.2; m_dSARAccelerationStep = 0.02; m_crSAR = 0x009600;
        m_nARBRPeriod = 26; m_crAR = 0x0000FF; m_crBR = 0x008000;
        m_nBOLLPeriod = 100; m_dBOLLWarp = 2.0; m_crBOLLP = 0x408000; m_crBOLLW = 0x0080C8;
        m_nDMIPeriod = 14; m_crDMIPlus = 0x008080; m_crDMIMinus = 0xFF0000; m_crDMIAdx = 0x008000;
        m_nKDLPeriod = m_nSKDLPeriod = m_nSKDL2Period = 9;
        m_nKDLKPeriod = m_nSKDLKPeriod = m_nSKDL2KPeriod = 3;
        m_nKDLDPeriod = m_nSKDLDPeriod = m_nSKDL2DPeriod = 3;
        m_crKDLK = m_crSKDLK = m_crSKDL2K = 0x0000FF;
        m_crKDLD = m_crSKDLD = m_crSKDL2D = 0xFF0000;
        m_nMACDPeriod1 = 12; m_nMACDPeriod2 = 26; m_nMACDSmooth = 12;
        m_crMACDDAV = 0x404080; m_crMACD = 0xFF7171; m_crMACDDIF = 0xA00000;
        m_nPSYPeriod = 12; m_crPSY = 0x0069D2;
        m_nRSIPeriod[0] = 12; m_crRSI[0] = 0x800080;
        m_nRSIPeriod[1] = 14; m_crRSI[1] = 0x00D200;
        m_nSMIPeriod1 = 9; m_nSMIPeriod2 = 3; m_nSMIPeriod3 = 3; m_crSMI = 0x008000;
        m_nWILLPeriod = 12; m_crWILL = 0x800000;
        m_nBWACPeriod1 = 5; m_nBWACPeriod2 = 34; m_crBWAC = 0x008080;
        m_nBWAOPeriod1 = 5; m_nBWAOPeriod2 = 34; m_crBWAO = 0x808000;
        m_nBWAGPeriod1 = 5; m_nBWAGPeriod2 = 8; m_nBWAGPeriod3 = 13;
        m_crBWAG1 = 0x00C800; m_crBWAG2 = 0x0000C8; m_crBWAG3 = 0xC80000;
        m_nTRIXPeriod1 = 12; m_nTRIXPeriod2 = 9; m_crTRIX1 = 0xFF0000; m_crTRIX2 = 0x4080FF;
        m_nRSISMAPeriod1 = 12; m_crRSISMA1 = 0x800080; m_nRSISMAPeriod2 = 50; m_crRSISMA2 = 0x0000FF;
        m_nRSIEMAPeriod1 = 12; m_crRSIEMA1 = 0x800080; m_nRSIEMAPeriod2 = 50; m_crRSIEMA2 = 0x000000;
        m_nF1Period1 = 2; m_nF1Period2 = 2;
        m_nOSCPeriod1 = 10;
    }

    int m_nHistNumRec;                                  // "General": HistNumRec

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
    double m_dSARAccelerationCap;   // under "Step": the cap of the acceleration factor
    double m_dSARAccelerationStep;   // under "Max": its start and increment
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

    // A period as the studies take it: the smaller of the setting and
    // "HistNumRec", compared unsigned (so a negative setting becomes the
    // history length).
    int CapPeriod(int period) const {
        unsigned p = static_cast<unsigned>(period), h = static_cast<unsigned>(m_nHistNumRec);
        return static_cast<int>(p < h ? p : h);
    }
};
