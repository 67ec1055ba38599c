// The window manager's own state, shared by its parts and by nothing else:
// the window tree (WindowTree.cpp), the message queue and timers
// (MessageQueue.cpp), painting and invalidation (Paint.cpp), and input,
// focus and capture (Input.cpp).
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/ui/WindowManager.h"

namespace wm::detail {

struct Timer {
    HWND h;
    UINT_PTR id;
    UINT interval;
    std::int64_t due;
    TIMERPROC proc;
};

struct State {
    std::unordered_map<HWND, std::unique_ptr<WndRec>> live;
    std::vector<std::unique_ptr<WndRec>> dead;
    std::vector<CWnd*> deadWrappers;
    std::map<std::wstring, WndClassInfo> classes;
    WndRec* desktop = nullptr;
    std::uintptr_t next = 0x10000;
    HWND focus = nullptr;
    HWND capture = nullptr;
    HWND active = nullptr;
    std::deque<MSG> queue;
    bool quit = false;
    int quitCode = 0;
    std::vector<Timer> timers;
    UINT_PTR nextTimerId = 0x7000;
    int dispatchDepth = 0;
    int modalDepth = 0;
    // stylus
    HWND pressed = nullptr;
    POINT downPt{0, 0};
    std::int64_t downTime = 0;
    bool holdArmed = false;
    HWND lastTapWnd = nullptr;
    POINT lastTapPt{0, 0};
    std::int64_t lastTapTime = -1000000;
    bool lastWasDouble = false;
    // window scroll bar being dragged
    HWND sbWnd = nullptr;
    int sbBar = SB_VERT;
    int sbGrabOffset = 0;
    bool sbThumb = false;
    std::vector<wm::ModalHook> hooks;
    DWORD msgTime = 0;
    POINT msgPt{0, 0};
};

// The one state, made with the desktop window on first use.
State& S();
// The monotonic clock timers and gestures run on, in milliseconds.
std::int64_t Now();

bool IsDescendantOrSelf(const WndRec* r, const WndRec* ancestor);
// Calls the window's object; the outermost return collects what was destroyed.
LRESULT Dispatch(WndRec* r, UINT msg, WPARAM wp, LPARAM lp);
// WM_SIZE (client size) and WM_MOVE (client origin), as asked.
void SendSizeMove(WndRec* r, bool sized, bool moved);

// Visible windows in drawing order (pre-order: parent, then children bottom to top).
void Preorder(WndRec* r, std::vector<WndRec*>& out);
// Adds a part of the client area (client coordinates) to the window's update rectangle.
void InvalidateClient(WndRec* r, const CRect& clientArea, bool erase);
// Marks every visible window that overlaps the screen area for repainting.
void InvalidateScreenArea(const CRect& area, const WndRec* except = nullptr);
// The window, its frame and every child.
void InvalidateWhole(WndRec* r, bool erase);
// The first window in drawing order with something to paint (within and below `within`).
WndRec* FirstDirty(WndRec* within);

}  // namespace wm::detail
