// CScrollBar: a scroll-bar control. A tap on an arrow, on the track or a
// drag of the thumb sends WM_VSCROLL / WM_HSCROLL (lParam: the control) to
// the parent, which moves the position itself, as with the framework's.
#pragma once

#include "platform/ui/CommonControls.h"
#include "platform/ui/Wnd.h"

constexpr DWORD SBS_HORZ = 0x0000;
constexpr DWORD SBS_VERT = 0x0001;
constexpr UINT SBM_SETPOS = 0x00E0;
constexpr UINT SBM_GETPOS = 0x00E1;
constexpr UINT SBM_SETRANGE = 0x00E2;
constexpr UINT SBM_GETRANGE = 0x00E3;
constexpr UINT SBM_ENABLE_ARROWS = 0x00E4;
constexpr UINT SBM_SETRANGEREDRAW = 0x00E6;
constexpr UINT SBM_SETSCROLLINFO = 0x00E9;
constexpr UINT SBM_GETSCROLLINFO = 0x00EA;
constexpr UINT ESB_ENABLE_BOTH = 0x0000;
constexpr UINT ESB_DISABLE_BOTH = 0x0003;

class CScrollBar : public CWnd {
public:
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
    int GetScrollPos() const { return static_cast<int>(SendMessage(SBM_GETPOS)); }
    int SetScrollPos(int pos, BOOL redraw = TRUE) {
        return static_cast<int>(SendMessage(SBM_SETPOS, static_cast<WPARAM>(pos), redraw));
    }
    void GetScrollRange(LPINT minPos, LPINT maxPos) const {
        SendMessage(SBM_GETRANGE, reinterpret_cast<WPARAM>(minPos), reinterpret_cast<LPARAM>(maxPos));
    }
    void SetScrollRange(int minPos, int maxPos, BOOL redraw = TRUE) {
        SendMessage(redraw ? SBM_SETRANGEREDRAW : SBM_SETRANGE, static_cast<WPARAM>(minPos), maxPos);
    }
    BOOL SetScrollInfo(LPSCROLLINFO si, BOOL redraw = TRUE) {
        if (!si) return FALSE;
        SendMessage(SBM_SETSCROLLINFO, redraw, reinterpret_cast<LPARAM>(si));
        return TRUE;
    }
    BOOL GetScrollInfo(LPSCROLLINFO si, UINT mask = SIF_ALL) const;
    int GetScrollLimit() const;
    void ShowScrollBar(BOOL show = TRUE) { ShowWindow(show ? SW_SHOW : SW_HIDE); }
    BOOL EnableScrollBar(UINT arrows = ESB_ENABLE_BOTH) {
        return SendMessage(SBM_ENABLE_ARROWS, arrows) != 0;
    }
};

void RegisterScrollBarClass();
