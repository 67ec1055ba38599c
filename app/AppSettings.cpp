/*
 * Loads and saves the user settings record through the profile functions. Load reads the "General"
 * values with their defaults, sets the 8-bit code page, points the text conversion at this
 * record's Language, and then reads the study block. StudyFields describes the study block once,
 * as a table whose entries each point at one member of a given record. The constructor,
 * LoadStudySettings, SaveStudySettings and SetDefaults all walk that table, so each study's
 * section, key and defaults live in one place. PickServer draws among the three servers through a
 * replaceable random source.
 */
#include "app/AppSettings.h"

#include "platform/TextHelpers.h"
#include "platform/CodePage.h"
#include "platform/Registry.h"
#include "platform/SystemInfo.h"

#include <cwchar>
#include <cstdlib>
#include <vector>

namespace {
const wchar_t* const kGeneral = L"General";

// One study field: where it lives, its load default, and how SetDefaults
// and LoadStudySettings treat it.
struct StudyField {
    const wchar_t* section;
    const wchar_t* key;
    int* i;
    COLORREF* c;
    double* d;
    double def;        // load default
    bool fixed;        // LoadStudySettings sets def without reading
    bool hasReset;     // SetDefaults sets reset instead of def
    double reset;
    bool resetKeeps;   // SetDefaults leaves it unchanged
};

// Builds a new table on each call, and its pointers are valid only while s lives; the entries
// follow the order of the calls below, which is also the order of every read and write.
std::vector<StudyField> StudyFields(CAppSettings& s) {
    std::vector<StudyField> f;
    auto I = [&](const wchar_t* sec, const wchar_t* key, int& v, int def) {
        f.push_back({sec, key, &v, nullptr, nullptr, static_cast<double>(def), false, false, 0, false});
    };
    auto C = [&](const wchar_t* sec, const wchar_t* key, COLORREF& v, COLORREF def) {
        f.push_back({sec, key, nullptr, &v, nullptr, static_cast<double>(def), false, false, 0, false});
    };
    auto Fixed = [&](const wchar_t* sec, const wchar_t* key, COLORREF& v, COLORREF def) {
        f.push_back({sec, key, nullptr, &v, nullptr, static_cast<double>(def), true, false, 0, false});
    };
    C(L"Volume", L"UpColor", s.m_crVolumeUp, 0xFF0000);
    C(L"Volume", L"DownColor", s.m_crVolumeDown, 0x0000FF);
    C(L"Turnover", L"UpColor", s.m_crTurnoverUp, 0xFF0000);
    C(L"Turnover", L"DownColor", s.m_crTurnoverDown, 0x0000FF);
    C(L"OpenInterest", L"UpColor", s.m_crOpenInterestUp, 0xFF0000);
    C(L"OpenInterest", L"DownColor", s.m_crOpenInterestDown, 0x0000FF);
    struct Ma {
        const wchar_t* names[3];
        int* numRec;
        COLORREF* color;
    };
    const Ma mas[] = {{{L"SMA1", L"SMA2", L"SMA3"}, s.m_nSMANumRec, s.m_crSMA},
                      {{L"WMA1", L"WMA2", L"WMA3"}, s.m_nWMANumRec, s.m_crWMA},
                      {{L"EMA1", L"EMA2", L"EMA3"}, s.m_nEMANumRec, s.m_crEMA}};
    // For each moving-average family only the first line's colour is read from the profile; the
    // second and third line colours are fixed.
    for (const Ma& m : mas) {
        I(m.names[0], L"NumRec", m.numRec[0], 10);
        C(m.names[0], L"Color", m.color[0], 0x008000);
        I(m.names[1], L"NumRec", m.numRec[1], 100);
        Fixed(m.names[1], L"Color", m.color[1], 0x0000C8);
        I(m.names[2], L"NumRec", m.numRec[2], 250);
        Fixed(m.names[2], L"Color", m.color[2], 0x000000);
    }
    I(L"SAR", L"NumRec", s.m_nSARPeriod, 4);
    // Step and Max are kept as they are by SetDefaults (resetKeeps) and load as decimal text.
    f.push_back({L"SAR", L"Step", nullptr, nullptr, &s.m_dSARAccelerationCap, 0.2, false, false, 0, true});
    f.push_back({L"SAR", L"Max", nullptr, nullptr, &s.m_dSARAccelerationStep, 0.02, false, false, 0, true});
    // SAR Color loads with 0x009600 but SetDefaults sets 0x00FF00.
    f.push_back({L"SAR", L"Color", nullptr, &s.m_crSAR, nullptr, 0x009600, false, true, 0x00FF00, false});
    I(L"ARBR", L"Period", s.m_nARBRPeriod, 26);
    C(L"ARBR", L"ARColor", s.m_crAR, 0x0000FF);
    C(L"ARBR", L"BRColor", s.m_crBR, 0x008000);
    I(L"BOLL", L"Period", s.m_nBOLLPeriod, 100);
    f.push_back({L"BOLL", L"WARP", nullptr, nullptr, &s.m_dBOLLWarp, 2.0, false, false, 0, false});
    C(L"BOLL", L"PColor", s.m_crBOLLP, 0x408000);
    // BOLL WColor is fixed at 0x0080C8 on load and reset to 0x0080FF by SetDefaults, while
    // SaveStudySettings still writes the member.
    f.push_back({L"BOLL", L"WColor", nullptr, &s.m_crBOLLW, nullptr, 0x0080C8, true, true, 0x0080FF, false});
    I(L"DMI", L"Period", s.m_nDMIPeriod, 14);
    C(L"DMI", L"PlusColor", s.m_crDMIPlus, 0x008080);
    C(L"DMI", L"MinusColor", s.m_crDMIMinus, 0xFF0000);
    C(L"DMI", L"AdxColor", s.m_crDMIAdx, 0x008000);
    struct Kd {
        const wchar_t* name;
        int &p, &k, &d;
        COLORREF &kc, &dc;
    };
    const Kd kds[] = {
        {L"KDL", s.m_nKDLPeriod, s.m_nKDLKPeriod, s.m_nKDLDPeriod, s.m_crKDLK, s.m_crKDLD},
        {L"SKDL", s.m_nSKDLPeriod, s.m_nSKDLKPeriod, s.m_nSKDLDPeriod, s.m_crSKDLK, s.m_crSKDLD},
        {L"SKDL2", s.m_nSKDL2Period, s.m_nSKDL2KPeriod, s.m_nSKDL2DPeriod, s.m_crSKDL2K, s.m_crSKDL2D},
    };
    // The three KD studies share keys and defaults and differ only in section and members.
    for (const Kd& k : kds) {
        I(k.name, L"Period", k.p, 9);
        I(k.name, L"KPeriod", k.k, 3);
        I(k.name, L"DPeriod", k.d, 3);
        C(k.name, L"KColor", k.kc, 0x0000FF);
        C(k.name, L"DColor", k.dc, 0xFF0000);
    }
    I(L"MACD", L"Period1", s.m_nMACDPeriod1, 12);
    I(L"MACD", L"Period2", s.m_nMACDPeriod2, 26);
    I(L"MACD", L"SmoothConstant", s.m_nMACDSmooth, 12);
    C(L"MACD", L"DAVColor", s.m_crMACDDAV, 0x404080);
    C(L"MACD", L"MACDColor", s.m_crMACD, 0xFF7171);
    C(L"MACD", L"DIFColor", s.m_crMACDDIF, 0xA00000);
    I(L"PSY", L"Period", s.m_nPSYPeriod, 12);
    C(L"PSY", L"Color", s.m_crPSY, 0x0069D2);
    I(L"RSI1", L"Period", s.m_nRSIPeriod[0], 12);
    C(L"RSI1", L"Color", s.m_crRSI[0], 0x800080);
    I(L"RSI2", L"Period", s.m_nRSIPeriod[1], 14);
    C(L"RSI2", L"Color", s.m_crRSI[1], 0x00D200);
    I(L"SMI", L"Period1", s.m_nSMIPeriod1, 9);
    I(L"SMI", L"Period2", s.m_nSMIPeriod2, 3);
    I(L"SMI", L"Period3", s.m_nSMIPeriod3, 3);
    C(L"SMI", L"Color", s.m_crSMI, 0x008000);
    I(L"WILL", L"Period", s.m_nWILLPeriod, 12);
    C(L"WILL", L"Color", s.m_crWILL, 0x800000);
    I(L"BWAC", L"Period1", s.m_nBWACPeriod1, 5);
    I(L"BWAC", L"Period2", s.m_nBWACPeriod2, 34);
    C(L"BWAC", L"Color", s.m_crBWAC, 0x008080);
    I(L"BWAO", L"Period1", s.m_nBWAOPeriod1, 5);
    I(L"BWAO", L"Period2", s.m_nBWAOPeriod2, 34);
    C(L"BWAO", L"Color", s.m_crBWAO, 0x808000);
    I(L"BWAG", L"Period1", s.m_nBWAGPeriod1, 5);
    I(L"BWAG", L"Period2", s.m_nBWAGPeriod2, 8);
    I(L"BWAG", L"Period3", s.m_nBWAGPeriod3, 13);
    C(L"BWAG", L"Color1", s.m_crBWAG1, 0x00C800);
    C(L"BWAG", L"Color2", s.m_crBWAG2, 0x0000C8);
    C(L"BWAG", L"Color3", s.m_crBWAG3, 0xC80000);
    I(L"TRIX", L"Period1", s.m_nTRIXPeriod1, 12);
    I(L"TRIX", L"Period2", s.m_nTRIXPeriod2, 9);
    C(L"TRIX", L"Color1", s.m_crTRIX1, 0xFF0000);
    C(L"TRIX", L"Color2", s.m_crTRIX2, 0x4080FF);
    I(L"RSISMA", L"Period1", s.m_nRSISMAPeriod1, 12);
    C(L"RSISMA", L"Color1", s.m_crRSISMA1, 0x800080);
    I(L"RSISMA", L"Period2", s.m_nRSISMAPeriod2, 50);
    C(L"RSISMA", L"Color2", s.m_crRSISMA2, 0x0000FF);
    I(L"RSIEMA", L"Period1", s.m_nRSIEMAPeriod1, 12);
    C(L"RSIEMA", L"Color1", s.m_crRSIEMA1, 0x800080);
    I(L"RSIEMA", L"Period2", s.m_nRSIEMAPeriod2, 50);
    C(L"RSIEMA", L"Color2", s.m_crRSIEMA2, 0x000000);
    I(L"F1", L"Period1", s.m_nF1Period1, 2);
    I(L"F1", L"Period2", s.m_nF1Period2, 2);
    I(L"OSC", L"Period1", s.m_nOSCPeriod1, 10);
    return f;
}

// Converts v to the member's type, so an int setting gets the truncated value: 12.9 becomes 12.
void SetField(const StudyField& f, double v) {
    if (f.i) *f.i = static_cast<int>(v);
    else if (f.c) *f.c = static_cast<COLORREF>(v);
    else *f.d = v;
}

// A string setting whose stored text is empty counts as missing.
CString ReadString(const wchar_t* key, const wchar_t* def) {
    CString v = GetProfileString(kGeneral, key, L"");
    return v.IsEmpty() ? CString(def) : v;
}

// The record whose Language the converters follow (the last one loaded).
const CAppSettings* g_languageOwner = nullptr;

bool IsRetired(const CString& server) {
    CString s(server);
    s.Trim();
    CString retired(kRetiredQuoteServer);
    return s.CompareNoCase(retired) == 0 || (s.GetLength() > retired.GetLength() &&
                                             s.Left(retired.GetLength()).CompareNoCase(retired) == 0 &&
                                             s[retired.GetLength()] == L':');
}
}  // namespace

// The random source defaults to std::rand, and the table pass zeroes every study member, decimals
// included, so every field has a value before Load.
CAppSettings::CAppSettings() : m_random([] { return std::rand(); }) {
    // Strings start empty; numbers start at zero until the first Load.
    m_nLastServer = 0;
    m_nIsProxy = m_nLanguage = m_nNewsAlert = m_nBrokenAlert = m_nHistNumRec = m_nBufferSize = 0;
    for (const StudyField& f : StudyFields(*this)) SetField(f, 0);
}

CAppSettings::~CAppSettings() {
    // Only the record the conversion follows clears it, because the installed callback captures
    // this and would otherwise read a destroyed record.
    if (g_languageOwner == this) {
        g_languageOwner = nullptr;
        SetTextLanguageSource(nullptr);
    }
}

int CAppSettings::LanguageForLangId(WORD langId) {
    // The low ten bits are the primary language and the upper six the sublanguage; primary 0x04 is
    // Chinese, with sublanguages 2 and 4 the PRC and Singapore. So 0x0804 gives 2, 0x0404 (sub 1)
    // gives 0, and 0x0409 (primary 9) gives 1.
    int primary = langId & 0x3FF;
    int sub = langId >> 10;
    if (primary != 0x04) return 1;
    if (sub == 2 || sub == 4) return 2;
    return 0;  // Taiwan, Hong Kong, Macau, and any other Chinese
}

void CAppSettings::Load() {
    CProfileWriteBatch batch;  // reads the file once for all the values
    m_strPassword = GetProfileString(kGeneral, L"Password", L"");
    m_strServer[0] = GetProfileString(kGeneral, L"Server1", L"");
    // An empty or retired Server1 falls back to server A; Server2 and Server3 fall back only when
    // empty.
    if (m_strServer[0].IsEmpty() || IsRetired(m_strServer[0])) m_strServer[0] = kDefaultQuoteServerA;
    m_strServer[1] = ReadString(L"Server2", kDefaultQuoteServerB);
    m_strServer[2] = ReadString(L"Server3", kDefaultQuoteServerA);
    // Password and Proxy are read without ReadString, so an empty stored text stays empty.
    m_strProxy = GetProfileString(kGeneral, L"Proxy", L"");
    m_nIsProxy = static_cast<int>(GetProfileInt(kGeneral, L"IsProxy", 0));
    // A missing Language comes from the device's language; a stored one is
    // taken as it is (every use reads 1 as English, 2 as Simplified and any
    // other value as Traditional).
    m_nLanguage = GetProfileValueType(kGeneral, L"Language") == RegValueType::Dword
                      ? static_cast<int>(GetProfileInt(kGeneral, L"Language", 0))
                      : LanguageForLangId(GetSystemDefaultLangID());
    m_strTimeZone = ReadString(L"TimeZone", L"+8");
    m_strQuestion = ReadString(L"Question", L"SELECT");
    m_strAnswer = ReadString(L"Answer", L"IZNG^K");
    m_nNewsAlert = static_cast<int>(GetProfileInt(kGeneral, L"NewAlert", 0));
    m_nBrokenAlert = static_cast<int>(GetProfileInt(kGeneral, L"BrokenAlert", 0));
    // Numbers load as stored; the places that use them take any value.
    m_nHistNumRec = static_cast<int>(GetProfileInt(kGeneral, L"HistNumRec", 300));
    m_nBufferSize = static_cast<int>(GetProfileInt(kGeneral, L"BufferSize", 500));
    m_strGridSize = ReadString(L"GridSize", L"SMALL");
    // 8-bit text follows the language: Big5 for 0 and 1, GB2312 for 2.
    SetACP(CodePageForLanguage(m_nLanguage));
    // The Big5-to-GB conversion follows this record's Language from now on.
    g_languageOwner = this;
    SetTextLanguageSource([this] { return m_nLanguage; });
    LoadStudySettings();
}

// Writes only the "General" values, in one batch; the study block goes through SaveStudySettings,
// and m_nLastServer is not stored.
void CAppSettings::Save() {
    CProfileWriteBatch batch;
    WriteProfileString(kGeneral, L"Password", m_strPassword);
    WriteProfileString(kGeneral, L"Server1", m_strServer[0]);
    WriteProfileString(kGeneral, L"Server2", m_strServer[1]);
    WriteProfileString(kGeneral, L"Server3", m_strServer[2]);
    WriteProfileString(kGeneral, L"Proxy", m_strProxy);
    WriteProfileInt(kGeneral, L"IsProxy", m_nIsProxy);
    WriteProfileInt(kGeneral, L"Language", m_nLanguage);
    WriteProfileString(kGeneral, L"TimeZone", m_strTimeZone);
    WriteProfileInt(kGeneral, L"NewAlert", m_nNewsAlert);
    WriteProfileInt(kGeneral, L"BrokenAlert", m_nBrokenAlert);
    WriteProfileInt(kGeneral, L"HistNumRec", m_nHistNumRec);
    WriteProfileInt(kGeneral, L"BufferSize", m_nBufferSize);
    WriteProfileString(kGeneral, L"GridSize", m_strGridSize);
}

void CAppSettings::LoadStudySettings() {
    for (const StudyField& f : StudyFields(*this)) {
        // A fixed entry always takes its default, whatever is stored.
        if (f.fixed) {
            SetField(f, f.def);
        } else if (f.d) {
            // Text through the decimal parser; an empty text is the default.
            CString text = GetProfileString(f.section, f.key, L"");
            *f.d = text.IsEmpty() ? f.def : ParseDecimal(text);
        } else {
            // Ints and colours are both read as profile integers, with the table default when the
            // key is missing.
            UINT raw = GetProfileInt(f.section, f.key, static_cast<int>(static_cast<COLORREF>(f.def)));
            if (f.i) *f.i = static_cast<int>(raw);
            else *f.c = static_cast<COLORREF>(raw);
        }
    }
}

void CAppSettings::SaveStudySettings() {
    // One batch covers all the writes, and every entry is written, fixed ones included.
    CProfileWriteBatch batch;
    for (const StudyField& f : StudyFields(*this)) {
        if (f.d) {
            // "%lf": six decimals, with a "." whatever the C locale says.
            WriteProfileString(f.section, f.key, FormatFixed(*f.d, 6));
        } else {
            WriteProfileInt(f.section, f.key, f.i ? *f.i : static_cast<int>(*f.c));
        }
    }
}

void CAppSettings::SetDefaults() {
    for (const StudyField& f : StudyFields(*this)) {
        // Step and Max stay as they are; entries with a reset value take it, and the rest take
        // their load default.
        if (f.resetKeeps) continue;
        SetField(f, f.hasReset ? f.reset : f.def);
    }
}

void CAppSettings::PickServer(CString& server) {
    // An empty random source draws 0.
    int r = m_random ? m_random() : 0;
    // Here -(r + 1) cannot overflow: INT_MIN maps to INT_MAX and -1 maps to 0.
    if (r < 0) r = -(r + 1);  // a non-negative draw whatever the source gives
    int i = r % 3;
    // A draw that repeats the last pick moves on by one, so r = 7 with a last pick of 1 gives
    // index 1 and then 2.
    if (i == m_nLastServer) i = (i + 1) % 3;
    // Empty servers are skipped going forward; when all three are empty the loop returns to where
    // it started and server is set empty.
    for (int tries = 0; tries < 3; ++tries) {
        if (!m_strServer[i].IsEmpty()) break;
        i = (i + 1) % 3;
    }
    m_nLastServer = i;
    server = m_strServer[i];
}
