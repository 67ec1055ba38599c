// The security record of one symbol: its codes, names, market, product type,
// the base field codes the server offers for it (for options also where each
// field starts in the quote record text) and the record base of its quote
// record item. A refused symbol is kept as a record that is not available,
// with the reason (1 not available to this user, 2 not found).
#pragma once

#include "platform/CString.h"

#include <cstddef>
#include <vector>

class CStoreContext;

class CSecurity {
public:
    // A placeholder: the code, availability and reason, everything else empty.
    CSecurity(const CString& code, int available, int reason);
    virtual ~CSecurity() = default;
    CSecurity(const CSecurity&) = default;
    CSecurity& operator=(const CSecurity&) = default;

    // Builds a record from a "DQRF" message text (the whole text, class
    // first). Codes lose their trailing blanks, as the session's codec
    // gives them (and as "DUP" 'I' replies carry symbols). Bounds are checked everywhere: a text too short for the fixed
    // fields gives null; a broken field-code list keeps the complete groups.
    static CSecurity* FromReplyText(const char* text, std::size_t length);
    // Builds a record from the reply body the session parsed.
    static CSecurity* FromWire(const struct WireDQRF& body);

    const CString& GetCode() const { return m_code; }
    int IsAvailable() const { return m_available; }
    int GetReason() const { return m_reason; }
    const CString& GetSeriesCode() const { return m_seriesCode; }
    const CString& GetDescription() const { return m_description; }
    // The English name for language 1, the Chinese name otherwise.
    const CString& GetName(int language) const { return language == 1 ? m_englishName : m_chineseName; }
    CString GetName(CStoreContext* ctx) const;
    const CString& GetEnglishName() const { return m_englishName; }
    const CString& GetChineseName() const { return m_chineseName; }
    int GetCodeGroupCount() const { return m_codeGroupCount; }
    const std::vector<int>& GetFieldCodes() const { return m_fieldCodes; }
    const std::vector<int>& GetCodeGroupNumbers() const { return m_fieldPositions; }
    const CString& GetShortName() const { return m_marketText; }
    long GetRecordBase() const { return m_recordBase; }
    unsigned short GetMarket() const { return m_market; }
    const CString& GetExtraText() const { return m_pageName; }
    wchar_t GetFlag() const { return m_flag; }
    wchar_t GetTypeLetter() const { return m_type; }
    // "Bond", "Commodity", "Fund", "Index", "Option", "Stock", "Warrant",
    // "Forex", else "Unknow", in every language.
    CString GetTypeName() const;
    // Index of an offered code in GetFieldCodes, or -1 (constant time).
    int IndexOfCode(int code) const { return code >= 0 && code < 128 ? m_codeIndex[code] : -1; }
    bool OffersCode(int code) const { return IndexOfCode(code) >= 0; }

    // Plain setters, for the stand-in server's catalogue and for tests.
    void SetFields(const CString& series, long recordBase, const CString& english, const CString& chinese,
                   unsigned short market, const CString& marketText, wchar_t type, wchar_t flag,
                   const CString& pageName, const CString& description);
    // Non-option: every character one code. Option: "NN" then groups of a
    // code and a two-digit position.
    void SetFieldCodeText(const char* text, std::size_t length);

private:
    void IndexCodes();

    CString m_code;
    int m_available = 1;
    int m_reason = 0;
    CString m_seriesCode;
    CString m_description;
    CString m_englishName;
    CString m_chineseName;
    int m_codeGroupCount = 0;
    std::vector<int> m_fieldCodes;
    std::vector<int> m_fieldPositions;
    CString m_marketText;
    long m_recordBase = 0;
    wchar_t m_flag = 0;
    wchar_t m_type = 0;
    unsigned short m_market = 0;
    CString m_pageName;
    signed char m_codeIndex[128];
};
