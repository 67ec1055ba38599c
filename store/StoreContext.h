// What the stores need of the application: the session, the clock, the
// settings they read and the status line. The application object gives its
// stores one of these; tests give them their own with a clock they drive.
#pragma once

#include "platform/CString.h"

#include <cstdint>
#include <ctime>

class CStoreSession;

class CStoreContext {
public:
    virtual ~CStoreContext() = default;

    // The session's senders; null while there is no session (nothing sent).
    virtual CStoreSession* GetSession() { return m_session; }
    void SetSession(CStoreSession* session) { m_session = session; }

    // Current time in whole seconds (the program clock).
    virtual std::time_t GetTime();
    // The current local time broken down.
    virtual void GetLocalTime(std::tm& out);
    // Language setting: 0 Traditional Chinese, 1 English, 2 Simplified.
    virtual int GetLanguage() { return m_language; }
    void SetLanguage(int language) { m_language = language; }
    // The "TimeZone" setting, parsed as a decimal and truncated ("+8" -> 8).
    virtual int GetTimeZoneHours() { return m_timeZoneHours; }
    void SetTimeZoneHours(int hours) { m_timeZoneHours = hours; }
    // Adds a text to the status line.
    virtual void SetStatusText(const CString& text) { m_lastStatus = text; }
    // Big5-to-GB conversion of a text held in Traditional Chinese, used for
    // language 2; the application supplies its table.
    virtual CString ConvertBig5ToGb(const CString& text) { return text; }
    // Names of a field number outside 128..255 from the monitor item set:
    // which 0 Chinese name, 1 Chinese label, 2 English name, 3 English
    // label. False when the set has no such number.
    virtual bool GetMonitorItemText(int field, int which, CString& out) { return false; }
    // Walks the monitor item set in its own order: the k-th number, or -1
    // past the end.
    virtual int GetMonitorItemNumber(int k) { return -1; }

    CString m_lastStatus;

private:
    CStoreSession* m_session = nullptr;
    std::tm m_local{};                 // the last breakdown and its second
    std::int64_t m_localSecond = 0;
    bool m_localValid = false;
    int m_language = 1;
    int m_timeZoneHours = 8;
};
