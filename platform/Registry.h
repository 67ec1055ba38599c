// The registry: settings under the application key ("KVPPC"), kept as a
// text file in the data folder and read through the profile functions.
//
// File "kvpda-registry.txt", UTF-8, mode 0600, rewritten whole through a
// temporary and a rename on every write:
//   KVPDA registry 1                 first line, always
//   [KVPPC\General]                  a key: application key, "\", section
//   Server1=sz:127.0.0.1:4200        a string; "\\" "\n" "\r" "\t" escaped
//   Language=dword:2                 a 32-bit number, decimal
//   Password=secret:BASE64           a protected string (platform/Secret.h)
// Names compare without regard to case. A
// file without the first line is not ours: it reads as empty and is never
// overwritten. A value of another type than asked for gives the default.
// Entries named "Password" are always stored protected, never in clear.
#pragma once

#include "platform/CString.h"
#include "platform/Types.h"

#include <vector>

CString RegistryFilePath();
// The application key the profile functions use ("KVPPC" unless set).
void SetProfileAppKey(LPCTSTR appKey);
CString GetProfileAppKey();

CString GetProfileString(LPCTSTR section, LPCTSTR entry, LPCTSTR defaultValue = nullptr);
UINT GetProfileInt(LPCTSTR section, LPCTSTR entry, int defaultValue);
// A null value removes the entry; a null entry removes the section.
BOOL WriteProfileString(LPCTSTR section, LPCTSTR entry, LPCTSTR value);
BOOL WriteProfileInt(LPCTSTR section, LPCTSTR entry, int value);

// Gathers the profile reads and writes made while it lives into one read
// and (when something changed) one write of the file: loading or saving
// every study parameter touches over a hundred values. Commit (or the
// destructor) writes; false when that failed. Batches nest.
class CProfileWriteBatch {
public:
    CProfileWriteBatch();
    ~CProfileWriteBatch();
    CProfileWriteBatch(const CProfileWriteBatch&) = delete;
    CProfileWriteBatch& operator=(const CProfileWriteBatch&) = delete;
    bool Commit();

private:
    bool m_done = false;
    bool m_ok = false;
};

// True for the entries that hold a secret ("Password").
bool IsSecretProfileEntry(LPCTSTR entry);

enum class RegValueType { None, String, Dword, Secret };
struct RegValue {
    CString section;  // without the application key
    CString name;
    RegValueType type;
    CString text;  // String: the text; Dword: decimal; Secret: always empty
    DWORD number;
};
enum class RegFileState { Missing, Ours, NotOurs, Unreadable };
// The state of the registry file and every value under the application key.
RegFileState ListProfileValues(std::vector<RegValue>& out);
// The type of one stored value (None when absent or the file is not ours).
RegValueType GetProfileValueType(LPCTSTR section, LPCTSTR entry);
