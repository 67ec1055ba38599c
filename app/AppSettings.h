// The one record of user settings, kept in the registry under "KVPPC":
// connection and display settings in "General", the parameters and colours
// of the chart studies in one section per study (the study block, which the
// chart page and its studies read through the page host).
#pragma once

#include "platform/CString.h"
#include "studies/StudySettings.h"
#include "platform/Types.h"

#include <functional>

// Deployment values: the stand-in quote server listens on 127.0.0.1:4200.
constexpr const wchar_t* kDefaultQuoteServerA = L"127.0.0.1:4200";
constexpr const wchar_t* kDefaultQuoteServerB = L"127.0.0.1:4200";
// A server no longer in service; a Server1 holding it loads as server A.
constexpr const wchar_t* kRetiredQuoteServer = L"192.0.2.10";

class CAppSettings : public CStudySettings {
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
    int m_nBufferSize;
    CString m_strGridSize;

    // The study block (CStudySettings) and "HistNumRec" come from the base.

private:
    std::function<int()> m_random;
};
