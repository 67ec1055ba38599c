// Broker numbers of the Hong Kong queues turned into names, Chinese and
// English, from the reference files "Broker_C.Txt" and "Broker_E.Txt".
#pragma once

#include "platform/CString.h"
#include "platform/Types.h"

#include <cstdint>
#include <string_view>
#include <unordered_map>

class CBrokerNameTable {
public:
    CBrokerNameTable();
    ~CBrokerNameTable();
    CBrokerNameTable(const CBrokerNameTable&) = delete;
    CBrokerNameTable& operator=(const CBrokerNameTable&) = delete;

    // Reads both files from the data folder. A missing file leaves its names
    // as they were; names are added or replaced, never removed.
    void Load();

    // The download hook: reloads when name is one of the two files.
    BOOL ReloadIfOwnFile(const CString& baseName);

    // Language 1: English, cut or padded to 19 characters ("%hu" and 15
    // blanks when unknown). Otherwise Chinese, padded to 8 ("%hu" and 4
    // blanks when unknown).
    CString GetBrokerName(WORD number, int language) const;
    int GetCount(int language) const;

    DWORD GetChineseFileTime() const { return m_chineseTime; }
    DWORD GetEnglishFileTime() const { return m_englishTime; }

    // One line of each file, for the loader and its tests.
    void ParseChineseLine(std::string_view line);
    void ParseEnglishLine(std::string_view line);

private:
    using NameMap = std::unordered_map<WORD, CString>;
    static void EnterRun(NameMap& map, std::string_view numberText, const CString& name);

    DWORD m_chineseTime = 0;
    DWORD m_englishTime = 0;
    NameMap m_chinese;
    NameMap m_english;
};
