// The backend with no window: the screen lives in memory, sounds are only
// recorded, and tests put stylus and key events in its queue.
#pragma once

#include <deque>
#include <vector>

#include "platform/ui/Backend.h"

class HeadlessBackend : public Backend {
public:
    // The run's backend when it is headless, else null.
    static HeadlessBackend* Current();

    const char* Name() const override { return "headless"; }
    bool IsHeadless() const override { return true; }
    void Present(const Surface& screen) override;
    bool PollEvent(InputEvent& ev) override;
    void PlaySound(const CString& name) override { m_sounds.push_back(name); }

    // --- for tests ---
    void Inject(const InputEvent& ev) { m_events.push_back(ev); }
    void InjectStylusDown(POINT pt);
    void InjectStylusMove(POINT pt);
    void InjectStylusUp(POINT pt);
    void InjectTap(POINT pt);              // down and up at one point
    void InjectKey(UINT vk, wchar_t ch = 0);  // down and up
    void InjectText(const CString& text);  // one Char event per character
    void InjectRotate();
    void InjectQuit();
    std::size_t PendingEvents() const { return m_events.size(); }
    void ClearEvents() { m_events.clear(); }

    const std::vector<CString>& SoundsPlayed() const { return m_sounds; }
    void ClearSounds() { m_sounds.clear(); }
    int PresentCount() const { return m_presents; }

private:
    std::deque<InputEvent> m_events;
    std::vector<CString> m_sounds;
    int m_presents = 0;
    std::uint64_t m_lastGeneration = ~0ull;
};
