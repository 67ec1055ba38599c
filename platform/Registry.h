// The registry: settings under the application key ("KVPPC"), kept as a
// text file in the data folder and read through the profile functions.
//
// File "kvpda-registry.txt", UTF-8, mode 0600 (an existing file keeps its
// mode, never wider than 0600), rewritten whole through a temporary and a
// rename on every write:
//   KVPDA registry 1                 first line, always
//   [KVPPC\General]                  a key: application key, "\", section
//   Server1=sz:127.0.0.1:4200        a string; "\\" "\n" "\r" "\t" escaped
//   Language=dword:2                 a 32-bit number, decimal
//   Password=secret:BASE64           a protected string (platform/Secret.h)
// Names compare without regard to case. A
// file without the first line is not ours: it reads as empty and is never
// overwritten. A value of another type than asked for gives the default.
// Entries named "Password" are always stored protected, never in clear.
// A write that leaves every value as it was leaves the file as it is. A
// file whose bytes are not exactly what this layer writes for what it read
// (a comment or blank line of the user's, line ends or escapes of another
// form) is kept beside (KeepCopyBeside, platform/Files.h) before a write
// replaces it; so is one whose bytes changed since they were read (the
// user or another program wrote it meanwhile: a batch reads the file at
// its start), unless it is no longer ours, when the write fails. Where no
// copy can be made the write fails.
#pragma once

#include "platform/CString.h"
#include "platform/Types.h"

#include <functional>
#include <vector>

CString RegistryFilePath();
// Called when a write was to replace a file that is not the registry's
// own: copy is the path of the copy kept beside it, or empty when none
// could be made and the write failed (the program says so on its status
// line). It runs under the registry's lock: it must not use the profile
// functions.
void SetRegistryCopyNotice(std::function<void(const CString& path, const CString& copy)> notice);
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
