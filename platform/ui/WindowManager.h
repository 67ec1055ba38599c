// The window tree, the message queue, timers, focus, capture, invalidation
// and the stylus gestures, behind the OS's window calls.
//
// One thread. A handle is never reused: a message posted to a window that is
// destroyed before it is read is dropped. A window destroyed while a call on
// it is still on the stack stays readable (but dead) until the outermost
// dispatch returns, and a wrapper object the layer made for it is deleted
// only then.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/CString.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/Gdi.h"
#include "platform/ui/WinDefs.h"

class CWnd;
class Surface;
struct InputEvent;

// Per-window state of a control class (edit text caret, list items, ...).
struct WndExtra {
    virtual ~WndExtra() = default;
};

// What the layer knows about one window.
struct WndRec {
    HWND h = nullptr;
    std::wstring cls;
    WNDPROC proc = nullptr;      // the class's default procedure
    CWnd* wnd = nullptr;         // the object messages go to (never null once created)
    bool ownsWnd = false;        // the layer made wnd and deletes it after destruction
    WndRec* parent = nullptr;    // the desktop for top-level windows
    HWND owner = nullptr;        // top-level windows: the window that owns them
    std::vector<WndRec*> children;  // bottom of the z-order first
    CRect rect;                  // window rectangle in the parent's client coordinates
    DWORD style = 0;
    DWORD exStyle = 0;
    UINT id = 0;
    std::wstring text;
    HFONT font = nullptr;
    CRect invalid;               // client coordinates; empty when nothing to paint
    bool erase = false;
    bool ncDirty = false;
    SCROLLINFO vscroll{sizeof(SCROLLINFO), SIF_ALL, 0, 100, 0, 0, 0};
    SCROLLINFO hscroll{sizeof(SCROLLINFO), SIF_ALL, 0, 100, 0, 0, 0};
    std::unique_ptr<WndExtra> extra;
    LPARAM userData = 0;
    bool alive = true;
    bool destroying = false;
    bool created = false;        // WM_CREATE has returned
};

// ---- class registry --------------------------------------------------------
// A class: its default procedure, the wrapper object the layer makes for a
// window created without one (so GetDlgItem hands back a CEdit for an edit),
// and the background its erase paints.
struct WndClassInfo {
    WNDPROC proc = nullptr;
    std::function<CWnd*()> makeWrapper;
    COLORREF background = 0x00FFFFFF;
    bool eraseBackground = true;
};
void RegisterWindowClass(const wchar_t* name, WndClassInfo info);
const WndClassInfo* FindWindowClass(const wchar_t* name);

// ---- the OS calls ------------------------------------------------------------
HWND CreateWindowEx(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y, int cx, int cy,
                    HWND parent, HMENU menuOrId, HINSTANCE instance, LPVOID param);
inline HWND CreateWindow(LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y, int cx, int cy,
                         HWND parent, HMENU menuOrId, HINSTANCE instance, LPVOID param) {
    return CreateWindowEx(0, className, windowName, style, x, y, cx, cy, parent, menuOrId, instance, param);
}
BOOL DestroyWindow(HWND h);
BOOL IsWindow(HWND h);
BOOL IsWindowVisible(HWND h);  // it and every ancestor are visible
BOOL IsWindowEnabled(HWND h);
BOOL EnableWindow(HWND h, BOOL enable);  // returns whether it was disabled before
BOOL ShowWindow(HWND h, int cmd);        // returns whether it was visible before
BOOL MoveWindow(HWND h, int x, int y, int cx, int cy, BOOL repaint);
BOOL SetWindowPos(HWND h, HWND insertAfter, int x, int y, int cx, int cy, UINT flags);
BOOL GetWindowRect(HWND h, LPRECT r);  // screen coordinates
BOOL GetClientRect(HWND h, LPRECT r);
BOOL ClientToScreen(HWND h, LPPOINT p);
BOOL ScreenToClient(HWND h, LPPOINT p);
int MapWindowPoints(HWND from, HWND to, LPPOINT pts, UINT count);
HWND GetParent(HWND h);
HWND SetParent(HWND child, HWND newParent);
HWND GetWindow(HWND h, UINT cmd);
HWND GetDesktopWindow();
HWND GetDlgItem(HWND dlg, int id);
int GetDlgCtrlID(HWND h);
BOOL IsChild(HWND parent, HWND h);
LONG GetWindowLong(HWND h, int index);
LONG SetWindowLong(HWND h, int index, LONG value);
int GetWindowText(HWND h, LPWSTR buf, int max);
int GetWindowTextLength(HWND h);
BOOL SetWindowText(HWND h, LPCWSTR text);
HWND SetFocus(HWND h);
HWND GetFocus();
HWND SetCapture(HWND h);
BOOL ReleaseCapture();
HWND GetCapture();
HWND GetActiveWindow();
HWND SetActiveWindow(HWND h);
HWND WindowFromPoint(POINT screenPt);
HWND ChildWindowFromPoint(HWND parent, POINT clientPt);
BOOL BringWindowToTop(HWND h);

BOOL InvalidateRect(HWND h, const RECT* r, BOOL erase);
BOOL ValidateRect(HWND h, const RECT* r);
BOOL GetUpdateRect(HWND h, LPRECT r, BOOL erase);
BOOL UpdateWindow(HWND h);
BOOL RedrawWindow(HWND h, const RECT* r, void* rgn, UINT flags);
int ScrollWindowEx(HWND h, int dx, int dy, const RECT* scroll, const RECT* clip, void* rgnUpdate, LPRECT update,
                   UINT flags);

LRESULT SendMessage(HWND h, UINT msg, WPARAM wp = 0, LPARAM lp = 0);
BOOL PostMessage(HWND h, UINT msg, WPARAM wp = 0, LPARAM lp = 0);
void PostQuitMessage(int exitCode);
// Takes the next message, waiting (driving the clock headless) when none is
// ready. FALSE for WM_QUIT.
BOOL GetMessage(LPMSG msg, HWND h, UINT min, UINT max);
constexpr UINT PM_NOREMOVE = 0;
constexpr UINT PM_REMOVE = 1;
BOOL PeekMessage(LPMSG msg, HWND h, UINT min, UINT max, UINT remove);
BOOL TranslateMessage(const MSG* msg);
LRESULT DispatchMessage(const MSG* msg);
LRESULT DefWindowProc(HWND h, UINT msg, WPARAM wp, LPARAM lp);
LRESULT CallWindowProc(WNDPROC proc, HWND h, UINT msg, WPARAM wp, LPARAM lp);

UINT_PTR SetTimer(HWND h, UINT_PTR id, UINT elapse, TIMERPROC proc);
BOOL KillTimer(HWND h, UINT_PTR id);

int SetScrollInfo(HWND h, int bar, const SCROLLINFO* si, BOOL redraw);
BOOL GetScrollInfo(HWND h, int bar, LPSCROLLINFO si);
int SetScrollPos(HWND h, int bar, int pos, BOOL redraw);
int GetScrollPos(HWND h, int bar);
BOOL SetScrollRange(HWND h, int bar, int minPos, int maxPos, BOOL redraw);
BOOL GetScrollRange(HWND h, int bar, int* minPos, int* maxPos);
BOOL ShowScrollBar(HWND h, int bar, BOOL show);

int GetSystemMetrics(int index);
DWORD GetMessageTime();
DWORD GetMessagePos();
void MessageBeep(UINT type);

// ---- the layer's own entry points ---------------------------------------------
namespace wm {

WndRec* Lookup(HWND h);          // live windows only
WndRec* LookupAny(HWND h);       // also windows destroyed while still in use
WndRec* Desktop();

// Creates a window for an existing object (CWnd::CreateEx). The object gets
// its handle before WM_CREATE is sent.
HWND CreateFor(CWnd* obj, DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y, int cx,
               int cy, HWND parent, UINT id, LPVOID param);
// Puts obj in place of the window's current object (subclassing). The layer's
// own wrapper, if any, is released once no call on it remains.
bool Attach(HWND h, CWnd* obj);
// The window's object is going away without destroying the window.
void Detach(HWND h, CWnd* obj);

// Non-client layout: the client rectangle inside the window rectangle.
CRect NonClientInsets(const WndRec* r);
CRect ClientRectInScreen(const WndRec* r);
CRect WindowRectInScreen(const WndRec* r);
// The part of the screen the window's client area may draw on (empty when
// the window or an ancestor is hidden).
CRect VisibleClientClip(const WndRec* r);
CRect VisibleWindowClip(const WndRec* r);

// The framebuffer windows are drawn into, and the desktop's size.
Surface& ScreenSurface();
void SetScreenSize(int width, int height);
CSize ScreenSize();
int ScreenDpi();
// Portrait <-> landscape: resizes the desktop, maximised top-level windows
// follow (WM_SIZE), and every top-level window gets WM_SETTINGCHANGE.
void RotateScreen();

// Nesting: modal loops currently running, and message dispatches on the stack.
int ModalDepth();
int DispatchDepth();
struct ModalScope {
    ModalScope();
    ~ModalScope();
};

// One pass of the queue: dispatches every ready posted message, fires due
// timers and gestures, paints. Returns whether anything was done. Stops at
// WM_QUIT (left in the queue; see QuitRequested).
bool PumpOnce();
// Pumps until nothing is left to do now.
void PumpUntilIdle(int maxRounds = 10000);
bool QuitRequested();
int QuitCode();
void ClearQuit();
// Milliseconds until the next timer or gesture is due (-1: none).
std::int64_t NextDueIn();
// Paints every window with something invalid, parents before children.
void PaintAll();

// Stylus and keys as they come from the screen (screen coordinates).
void StylusDown(POINT screenPt);
void StylusMove(POINT screenPt);
void StylusUp(POINT screenPt);
// ch: the character the key types (Enter 13, Backspace 8, Escape 27), else 0.
void KeyDown(UINT vk, wchar_t ch = 0);
void KeyUp(UINT vk);
void Char(wchar_t ch);
// While set (a popup menu tracking), keys go to this window, not the focus.
void SetKeyRedirect(HWND h);
// One event from the backend; PollInput takes every waiting one.
void FeedEvent(const InputEvent& ev);
bool PollInput();
// Shows the screen through the backend.
void Present();

// Runs a modal loop for the window until done() says so. Timers and every
// other window's messages keep running inside it. False when it ended
// otherwise: the window went away, the program is quitting, the run's
// deadline passed, or (manual clock, tests) nothing was left to answer it.
bool RunModalLoop(HWND modal, const std::function<bool()>& done);
// The end of the run (KVPDA_RUN_SECONDS), on the monotonic clock; -1: none.
void SetRunDeadline(std::int64_t monotonicMs);
std::int64_t RunDeadline();
bool RunDeadlinePassed();

// Hooks run whenever a modal loop goes idle (test scripts answering dialogs).
using ModalHook = std::function<void(HWND modalWindow)>;
void PushModalHook(ModalHook hook);
bool RunModalHook(HWND modalWindow);
void ClearModalHooks();

// Called when the last dispatch unwinds: deletes what waited for it.
void CollectGarbage();

// Resets everything (tests): destroys all windows, empties the queue.
void ResetForTest();

// Half a second held still is tap-and-hold; two taps within 500 ms and 4
// pixels are a double tap.
constexpr int kHoldMs = 500;
constexpr int kDoubleTapMs = 500;
constexpr int kDoubleTapDistance = 4;

}  // namespace wm
