// The main frame: the screen-filling window with the command bar and the
// 80 ms timer that drives the whole program (per tick, per second, per
// local-time minute).
#pragma once

#include "platform/ui/FrameWnd.h"

#include <cstdint>
#include <memory>


class CCommandBar;

class CMainFrame : public CFrameWnd {
    DECLARE_DYNCREATE(CMainFrame)
public:
    CMainFrame();
    ~CMainFrame() override;

    // The time (seconds) at which the next per-second work is due, and the
    // local-time minute (0..59) last handled, or -1.
    std::int64_t m_nextSecond = 0;
    int m_lastMinute = -1;

    // The timer's work, also called by tests and the benchmark.
    void OnTimer(UINT_PTR id) override;

    // The command bar's toolbar resource: 144 at 192 dots per inch, else 128.
    static UINT ToolbarResourceFor(int dpi) { return dpi == 192 ? 144 : 128; }
    CCommandBar* GetCommandBar() const { return m_pCommandBar.get(); }

protected:
    int OnCreate(LPCREATESTRUCT cs) override;
    // Closing the window is the Exit command: pages released and saved.
    void OnClose() override;
    BOOL OnCommand(WPARAM wp, LPARAM lp) override;

private:
    void OnPageCommand(UINT id);
    std::unique_ptr<CCommandBar> m_pCommandBar;
    // Minutes since 1970 of the local time last handled, and the
    // monotonic time of the last per-second and per-minute work: a clock
    // stepped back freezes neither.
    std::int64_t m_lastMinuteIndex = -1;
    std::int64_t m_lastSecondMono = 0;
    std::int64_t m_lastMinuteMono = 0;
    bool m_bClosing = false;
};
