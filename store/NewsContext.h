// What the news store needs of the application: the session, the clock,
// the Language and NewAlert settings and the sound call. The application
// wires it to its own objects; tests set the values and drive the clock.
#pragma once

#include "platform/CString.h"

#include <cstdint>
#include <functional>

class CNewsSession;

class CNewsContext {
public:
    virtual ~CNewsContext() = default;

    // The session's senders; null while there is none (nothing is sent).
    virtual CNewsSession* GetSession() { return m_session; }
    void SetSession(CNewsSession* session) { m_session = session; }

    // Current time in seconds since 1970 UTC (the program clock).
    virtual std::int64_t GetTime();

    // Language setting: 0 Traditional Chinese, 1 English, 2 Simplified.
    virtual int GetLanguage() { return m_language; }
    void SetLanguage(int language) { m_language = language; }

    // The "NewAlert" setting: a sound on a new headline of an alert group.
    virtual bool IsNewAlertOn() { return m_newAlert; }
    void SetNewAlert(bool on) { m_newAlert = on; }

    // Plays a named sound (the platform's sound call, no flags).
    virtual void PlaySound(const wchar_t* name) {
        if (m_playSound) m_playSound(name);
    }
    void SetSoundPlayer(std::function<void(const wchar_t*)> f) { m_playSound = std::move(f); }

private:
    CNewsSession* m_session = nullptr;
    int m_language = 1;
    bool m_newAlert = false;
    std::function<void(const wchar_t*)> m_playSound;
};
