// A top-level window that hosts controls in tests and records what they
// tell it: notifications (code, item), commands and scroll messages.
#pragma once

#include <functional>
#include <vector>

#include "platform/ui/Wnd.h"

struct HostEvent {
    UINT message;   // WM_NOTIFY, WM_COMMAND, WM_VSCROLL, WM_HSCROLL
    UINT code;      // notification code or scroll code
    int item;       // item / column index (notifications), position (scroll)
    int sub;        // sub-item or width, where it applies
    UINT newState;
    UINT oldState;
    LPARAM param = 0;  // the list view's lParam
};

class ControlHost : public CWnd {
public:
    std::vector<HostEvent> events;
    // Optional reaction to a notification (called after recording it).
    std::function<void(NMHDR*)> onNotify;

    bool Open();  // a 240 x 320 window at the top left of the screen
    std::vector<HostEvent> Codes(UINT code) const;
    void Clear() { events.clear(); }

    BOOL OnNotify(WPARAM wp, LPARAM lp, LRESULT* result) override;
    BOOL OnCommand(WPARAM wp, LPARAM lp) override;
    void OnVScroll(UINT code, UINT pos, CScrollBar* bar) override;
    void OnHScroll(UINT code, UINT pos, CScrollBar* bar) override;
};
