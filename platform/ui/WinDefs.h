// Window handles, messages, styles and notification codes with the names
// and values the program is written against. The window layer behind them
// is ours (WindowManager.h); the names keep their usual meanings.
#pragma once

#include "platform/Types.h"
#include "platform/ui/Geometry.h"

// HWND points to an incomplete type, so handles compare and hash as distinct pointers but can
// never be dereferenced; the window manager casts its own counter values to this type and looks
// them up in a table.
struct HWND__;
using HWND = HWND__*;
struct HMENU__;
using HMENU = HMENU__*;
using HINSTANCE = void*;
using HICON = void*;
using HCURSOR = void*;
using ATOM = WORD;

// What the queue holds; hwnd is null for thread-level messages such as a made-up WM_QUIT.
struct MSG {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time;
    POINT pt;
};
using LPMSG = MSG*;

// Header of every WM_NOTIFY.
struct NMHDR {
    // idFrom is the control's id, which the window manager also passes as the WM_NOTIFY wParam.
    HWND hwndFrom;
    UINT_PTR idFrom;
    UINT code;
};
using LPNMHDR = NMHDR*;

// The tap-and-hold notification (sent to the parent, reflected to the control).
struct NMRGINFO {
    // hdr stays first so a receiver can read the pointer as an NMHDR; ptAction is in screen
    // coordinates.
    NMHDR hdr;
    POINT ptAction;
    DWORD dwItemSpec;
};

// Fields run cy, cx, y, x, the reverse of the CreateWindowEx arguments; the window manager fills
// this by position, so reordering them swaps sizes and positions.
struct CREATESTRUCT {
    LPVOID lpCreateParams;
    HINSTANCE hInstance;
    HMENU hMenu;
    HWND hwndParent;
    int cy;
    int cx;
    int y;
    int x;
    LONG style;
    LPCWSTR lpszName;
    LPCWSTR lpszClass;
    DWORD dwExStyle;
};
using LPCREATESTRUCT = CREATESTRUCT*;

struct WINDOWPOS {
    HWND hwnd;
    HWND hwndInsertAfter;
    int x, y, cx, cy;
    UINT flags;
};

// nPage 0 means no page size; positions are kept in [nMin, nMax - nPage + 1], so range 0..99 with
// page 10 allows 0..90.
struct SCROLLINFO {
    UINT cbSize;
    UINT fMask;
    int nMin;
    int nMax;
    UINT nPage;
    int nPos;
    int nTrackPos;
};
using LPSCROLLINFO = SCROLLINFO*;

using WNDPROC = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);
using TIMERPROC = void (*)(HWND, UINT, UINT_PTR, DWORD);

// ---- messages ----
constexpr UINT WM_NULL = 0x0000;
constexpr UINT WM_CREATE = 0x0001;
constexpr UINT WM_DESTROY = 0x0002;
constexpr UINT WM_MOVE = 0x0003;
constexpr UINT WM_SIZE = 0x0005;
constexpr UINT WM_ACTIVATE = 0x0006;
constexpr UINT WM_SETFOCUS = 0x0007;
constexpr UINT WM_KILLFOCUS = 0x0008;
constexpr UINT WM_ENABLE = 0x000A;
constexpr UINT WM_SETREDRAW = 0x000B;
constexpr UINT WM_SETTEXT = 0x000C;
constexpr UINT WM_GETTEXT = 0x000D;
constexpr UINT WM_GETTEXTLENGTH = 0x000E;
constexpr UINT WM_PAINT = 0x000F;
constexpr UINT WM_CLOSE = 0x0010;
constexpr UINT WM_QUIT = 0x0012;
constexpr UINT WM_ERASEBKGND = 0x0014;
constexpr UINT WM_SHOWWINDOW = 0x0018;
constexpr UINT WM_SETTINGCHANGE = 0x001A;
// Same value as WM_SETTINGCHANGE, so one switch cannot list both as separate cases.
constexpr UINT WM_WININICHANGE = WM_SETTINGCHANGE;
constexpr UINT WM_CANCELMODE = 0x001F;
constexpr UINT WM_SETFONT = 0x0030;
constexpr UINT WM_GETFONT = 0x0031;
constexpr UINT WM_WINDOWPOSCHANGED = 0x0047;
constexpr UINT WM_NOTIFY = 0x004E;
constexpr UINT WM_NCDESTROY = 0x0082;
constexpr UINT WM_NCPAINT = 0x0085;
constexpr UINT WM_GETDLGCODE = 0x0087;
constexpr UINT WM_KEYDOWN = 0x0100;
constexpr UINT WM_KEYUP = 0x0101;
constexpr UINT WM_CHAR = 0x0102;
constexpr UINT WM_INITDIALOG = 0x0110;
constexpr UINT WM_COMMAND = 0x0111;
constexpr UINT WM_SYSCOMMAND = 0x0112;
constexpr UINT WM_TIMER = 0x0113;
constexpr UINT WM_HSCROLL = 0x0114;
constexpr UINT WM_VSCROLL = 0x0115;
constexpr UINT WM_INITMENUPOPUP = 0x0117;
constexpr UINT WM_CTLCOLORSTATIC = 0x0138;
constexpr UINT WM_MOUSEMOVE = 0x0200;
constexpr UINT WM_LBUTTONDOWN = 0x0201;
constexpr UINT WM_LBUTTONUP = 0x0202;
constexpr UINT WM_LBUTTONDBLCLK = 0x0203;
constexpr UINT WM_CAPTURECHANGED = 0x0215;
constexpr UINT WM_USER = 0x0400;
constexpr UINT WM_APP = 0x8000;

// The layer's own messages (internal to the framework layer).
constexpr UINT WM_IDLEUPDATECMDUI = 0x0363;
constexpr UINT WM_INITIALUPDATE = 0x0364;
constexpr UINT WM_KICKIDLE = 0x036A;
// Sent by a control to itself through its parent: a reflected message is the
// parent's message plus this base (WM_COMMAND -> WM_REFLECT_BASE + WM_COMMAND).
constexpr UINT WM_REFLECT_BASE = 0xBC00;

// ---- window styles ----
constexpr DWORD WS_OVERLAPPED = 0x00000000;
constexpr DWORD WS_POPUP = 0x80000000;
// Decides whether a live parent is required, whether the id is kept and whether an owner is
// recorded.
constexpr DWORD WS_CHILD = 0x40000000;
// Only ShowWindow changes this bit; SetWindowLong keeps its old value.
constexpr DWORD WS_VISIBLE = 0x10000000;
// Blocks stylus input to the window and to all its descendants.
constexpr DWORD WS_DISABLED = 0x08000000;
constexpr DWORD WS_CLIPSIBLINGS = 0x04000000;
constexpr DWORD WS_CLIPCHILDREN = 0x02000000;
// Drops the plain border and keeps a top-level window sized to the screen, even after the screen
// turns.
constexpr DWORD WS_MAXIMIZE = 0x01000000;
// Holds both WS_BORDER and WS_DLGFRAME bits; a caption bar is added only when both are set.
constexpr DWORD WS_CAPTION = 0x00C00000;
constexpr DWORD WS_BORDER = 0x00800000;
constexpr DWORD WS_DLGFRAME = 0x00400000;
constexpr DWORD WS_VSCROLL = 0x00200000;
constexpr DWORD WS_HSCROLL = 0x00100000;
constexpr DWORD WS_SYSMENU = 0x00080000;
constexpr DWORD WS_THICKFRAME = 0x00040000;
constexpr DWORD WS_GROUP = 0x00020000;
constexpr DWORD WS_TABSTOP = 0x00010000;
constexpr DWORD WS_OVERLAPPEDWINDOW = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME;
constexpr DWORD WS_EX_CLIENTEDGE = 0x00000200;
constexpr DWORD WS_EX_TOPMOST = 0x00000008;
// Shares its bit value with WS_DISABLED but lives in the extended style, so the two never mix.
constexpr DWORD WS_EX_NOACTIVATE = 0x08000000;

// Class styles: only double clicks matter; every window here gets them.
constexpr UINT CS_DBLCLKS = 0x0008;
constexpr UINT CS_VREDRAW = 0x0001;
constexpr UINT CS_HREDRAW = 0x0002;

// ---- show, position ----
constexpr int SW_HIDE = 0;
// ShowWindow handles SW_HIDE and SW_SHOWMAXIMIZED specially and skips activation for SW_SHOWNA and
// SW_SHOWNOACTIVATE; every other value simply shows.
constexpr int SW_SHOWNORMAL = 1;
constexpr int SW_NORMAL = 1;
constexpr int SW_SHOWNOACTIVATE = 4;
constexpr int SW_SHOW = 5;
constexpr int SW_MINIMIZE = 6;
constexpr int SW_SHOWNA = 8;
constexpr int SW_RESTORE = 9;
constexpr int SW_SHOWMAXIMIZED = 3;

// SWP_NOACTIVATE only changes how SWP_SHOWWINDOW shows the window (as SW_SHOWNA).
constexpr UINT SWP_NOSIZE = 0x0001;
constexpr UINT SWP_NOMOVE = 0x0002;
constexpr UINT SWP_NOZORDER = 0x0004;
constexpr UINT SWP_NOREDRAW = 0x0008;
constexpr UINT SWP_NOACTIVATE = 0x0010;
constexpr UINT SWP_FRAMECHANGED = 0x0020;
constexpr UINT SWP_SHOWWINDOW = 0x0040;
constexpr UINT SWP_HIDEWINDOW = 0x0080;
// HWND_TOP is a null pointer, so a null insertAfter without SWP_NOZORDER raises the window to the
// top.
inline const HWND HWND_TOP = reinterpret_cast<HWND>(0);
inline const HWND HWND_BOTTOM = reinterpret_cast<HWND>(1);
inline const HWND HWND_TOPMOST = reinterpret_cast<HWND>(-1);
inline const HWND HWND_NOTOPMOST = reinterpret_cast<HWND>(-2);

// The window manager sends WM_SIZE with SIZE_RESTORED even for maximised windows.
constexpr UINT SIZE_RESTORED = 0;
constexpr UINT SIZE_MAXIMIZED = 2;

// InvalidateRect / RedrawWindow
constexpr UINT RDW_INVALIDATE = 0x0001;
// RDW_ALLCHILDREN turns the invalidation into one of the whole window and its subtree, and the
// rectangle is then not used.
constexpr UINT RDW_ERASE = 0x0004;
constexpr UINT RDW_ALLCHILDREN = 0x0080;
constexpr UINT RDW_UPDATENOW = 0x0100;

// ScrollWindowEx
constexpr UINT SW_SCROLLCHILDREN = 0x0001;
// These UINT flags share values with the int show commands (SW_SCROLLCHILDREN and SW_SHOWNORMAL
// are both 1); only the function they are passed to tells them apart.
constexpr UINT SW_INVALIDATE = 0x0002;
constexpr UINT SW_ERASE = 0x0004;

// GetWindow
constexpr UINT GW_HWNDFIRST = 0;
// GetWindow counts from the top of the z-order: GW_HWNDFIRST is the topmost sibling and
// GW_HWNDNEXT the one below.
constexpr UINT GW_HWNDLAST = 1;
constexpr UINT GW_HWNDNEXT = 2;
constexpr UINT GW_HWNDPREV = 3;
constexpr UINT GW_OWNER = 4;
constexpr UINT GW_CHILD = 5;

// GetWindowLong
constexpr int GWL_STYLE = -16;
// Only these three indices are stored; any other reads as 0 and is ignored on write.
constexpr int GWL_EXSTYLE = -20;
constexpr int GWL_ID = -12;

// ---- mouse and keys ----
constexpr WPARAM MK_LBUTTON = 0x0001;
// Key codes arrive as the wParam of WM_KEYDOWN and WM_KEYUP; a typed character follows separately
// as WM_CHAR.
constexpr UINT VK_BACK = 0x08;
constexpr UINT VK_TAB = 0x09;
constexpr UINT VK_RETURN = 0x0D;
constexpr UINT VK_SHIFT = 0x10;
constexpr UINT VK_CONTROL = 0x11;
constexpr UINT VK_ESCAPE = 0x1B;
constexpr UINT VK_SPACE = 0x20;
constexpr UINT VK_PRIOR = 0x21;
constexpr UINT VK_NEXT = 0x22;
constexpr UINT VK_END = 0x23;
constexpr UINT VK_HOME = 0x24;
constexpr UINT VK_LEFT = 0x25;
constexpr UINT VK_UP = 0x26;
constexpr UINT VK_RIGHT = 0x27;
constexpr UINT VK_DOWN = 0x28;
constexpr UINT VK_DELETE = 0x2E;
constexpr UINT VK_F1 = 0x70;
constexpr UINT VK_F4 = 0x73;
constexpr UINT VK_F9 = 0x78;

// Sign-extends the 16-bit halves so points left of or above the client origin stay negative:
// MAKELPARAM(-5, 7) is 0x0007FFFB, whose low word 0xFFFB reads back as -5.
inline int GET_X_LPARAM(LPARAM lp) { return static_cast<SHORT>(LOWORD(static_cast<std::uintptr_t>(lp))); }
inline int GET_Y_LPARAM(LPARAM lp) { return static_cast<SHORT>(HIWORD(static_cast<std::uintptr_t>(lp))); }
// Each half keeps only its low 16 bits.
inline LPARAM MAKELPARAM(int lo, int hi) {
    return static_cast<LPARAM>(MAKELONG(static_cast<WORD>(lo), static_cast<WORD>(hi)));
}
inline WPARAM MAKEWPARAM(int lo, int hi) {
    return static_cast<WPARAM>(MAKELONG(static_cast<WORD>(lo), static_cast<WORD>(hi)));
}

// ---- scroll bars ----
constexpr int SB_HORZ = 0;
// Scroll functions accept only SB_VERT and SB_HORZ; ShowScrollBar treats any other value as both
// bars.
constexpr int SB_VERT = 1;
constexpr int SB_CTL = 2;
constexpr int SB_BOTH = 3;
// Paired names share values so one handler serves both bars; the code is the low word of the
// scroll wParam, and for the thumb codes the high word carries the position.
constexpr UINT SB_LINEUP = 0;
constexpr UINT SB_LINELEFT = 0;
constexpr UINT SB_LINEDOWN = 1;
constexpr UINT SB_LINERIGHT = 1;
constexpr UINT SB_PAGEUP = 2;
constexpr UINT SB_PAGELEFT = 2;
constexpr UINT SB_PAGEDOWN = 3;
constexpr UINT SB_PAGERIGHT = 3;
constexpr UINT SB_THUMBPOSITION = 4;
constexpr UINT SB_THUMBTRACK = 5;
constexpr UINT SB_TOP = 6;
constexpr UINT SB_LEFT = 6;
constexpr UINT SB_BOTTOM = 7;
constexpr UINT SB_RIGHT = 7;
constexpr UINT SB_ENDSCROLL = 8;
constexpr UINT SIF_RANGE = 0x0001;
constexpr UINT SIF_PAGE = 0x0002;
constexpr UINT SIF_POS = 0x0004;
// Not a field selector: with it, SetScrollInfo leaves the bar's visibility alone.
constexpr UINT SIF_DISABLENOSCROLL = 0x0008;
constexpr UINT SIF_TRACKPOS = 0x0010;
// Leaves out SIF_DISABLENOSCROLL, so asking for everything never freezes the bar's visibility.
constexpr UINT SIF_ALL = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_TRACKPOS;

// ---- system metrics ----
constexpr int SM_CXSCREEN = 0;
constexpr int SM_CYSCREEN = 1;
// Scroll bar, caption, border and edge sizes are given at 96 dpi and scaled to the screen's dpi,
// rounding half up.
constexpr int SM_CXVSCROLL = 2;
constexpr int SM_CYHSCROLL = 3;
constexpr int SM_CYCAPTION = 4;
constexpr int SM_CXBORDER = 5;
constexpr int SM_CYBORDER = 6;
constexpr int SM_CXDLGFRAME = 7;
constexpr int SM_CYDLGFRAME = 8;
constexpr int SM_CXHSCROLL = 21;
constexpr int SM_CYVSCROLL = 20;
constexpr int SM_CXDOUBLECLK = 36;
constexpr int SM_CYDOUBLECLK = 37;
constexpr int SM_CXEDGE = 45;
constexpr int SM_CYEDGE = 46;

// ---- notifications ----
constexpr UINT NM_FIRST = 0;
// Notification codes count down from zero and wrap as UINT: NM_CLICK is 0xFFFFFFFE.
constexpr UINT NM_CLICK = static_cast<UINT>(NM_FIRST - 2);
constexpr UINT NM_DBLCLK = static_cast<UINT>(NM_FIRST - 3);
constexpr UINT NM_RETURN = static_cast<UINT>(NM_FIRST - 4);
constexpr UINT NM_SETFOCUS = static_cast<UINT>(NM_FIRST - 7);
constexpr UINT NM_KILLFOCUS = static_cast<UINT>(NM_FIRST - 8);
// Tap-and-hold: the shell's context-menu gesture notification.
constexpr UINT GN_CONTEXTMENU = 1000;

// Dialog and message box results.
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDABORT = 3;
constexpr int IDRETRY = 4;
constexpr int IDIGNORE = 5;
constexpr int IDYES = 6;
constexpr int IDNO = 7;
constexpr int IDC_STATIC = -1;

// Framework ids
constexpr UINT AFX_IDW_TOOLBAR = 0xE800;
constexpr UINT AFX_IDW_PANE_FIRST = 0xE900;

// GetDlgCode
constexpr UINT DLGC_WANTARROWS = 0x0001;
// Bits to OR together in a WM_GETDLGCODE reply.
constexpr UINT DLGC_WANTTAB = 0x0002;
constexpr UINT DLGC_WANTALLKEYS = 0x0004;
constexpr UINT DLGC_WANTCHARS = 0x0080;
constexpr UINT DLGC_BUTTON = 0x2000;
constexpr UINT DLGC_DEFPUSHBUTTON = 0x0010;
constexpr UINT DLGC_UNDEFPUSHBUTTON = 0x0020;
constexpr UINT DLGC_RADIOBUTTON = 0x0040;
constexpr UINT DLGC_STATIC = 0x0100;
constexpr UINT DLGC_HASSETSEL = 0x0008;
