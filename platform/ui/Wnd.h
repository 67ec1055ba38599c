// CWnd: the object side of a window. Messages arrive in WindowProc and are
// dispatched to virtual handlers (OnCreate, OnPaint, OnLButtonDown, ...);
// a derived class overrides the handlers it needs. A handler's base version
// does the default processing of the message (Default()), which for a
// control is the control's own behaviour: a derived edit that overrides
// OnChar and calls CEdit::OnChar types the character as usual.
//
// Destroying a window never deletes its object: pages and views belong to
// their owners. Deleting an object whose window still exists destroys the
// window first.
#pragma once

#include "platform/CString.h"
#include "platform/ui/CmdTarget.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/WinDefs.h"
#include "platform/ui/WindowManager.h"

using LPINT = int*;

class CDC;
class CFont;
class CMenu;
class CScrollBar;
class CFrameWnd;
struct CCreateContext;

class CWnd : public CCmdTarget {
    DECLARE_DYNCREATE(CWnd)
public:
    CWnd() = default;
    ~CWnd() override;
    CWnd(const CWnd&) = delete;
    CWnd& operator=(const CWnd&) = delete;

    HWND m_hWnd = nullptr;

    // Z-order places for SetWindowPos.
    static const CWnd wndTop;
    static const CWnd wndBottom;
    static const CWnd wndTopMost;
    static const CWnd wndNoTopMost;

    operator HWND() const { return m_hWnd; }
    HWND GetSafeHwnd() const { return m_hWnd; }
    // The object of a window: its own, or one the layer makes and keeps
    // until the window is destroyed. nullptr for a dead handle.
    static CWnd* FromHandle(HWND h);
    static CWnd* FromHandlePermanent(HWND h);

    // ---- creation and destruction ----
    // className nullptr: a plain window of the layer's own class.
    virtual BOOL Create(LPCTSTR className, LPCTSTR windowName, DWORD style, const RECT& rect, CWnd* parent,
                        UINT id, CCreateContext* context = nullptr);
    BOOL CreateEx(DWORD exStyle, LPCTSTR className, LPCTSTR windowName, DWORD style, int x, int y, int cx, int cy,
                  HWND parent, UINT id, LPVOID param = nullptr);
    BOOL CreateEx(DWORD exStyle, LPCTSTR className, LPCTSTR windowName, DWORD style, const RECT& rect,
                  CWnd* parent, UINT id, LPVOID param = nullptr);
    virtual BOOL DestroyWindow();
    BOOL Attach(HWND h);
    HWND Detach();
    BOOL SubclassWindow(HWND h);
    BOOL SubclassDlgItem(UINT id, CWnd* parent);
    HWND UnsubclassWindow();

    // ---- tree ----
    CWnd* GetParent() const;
    CWnd* SetParent(CWnd* newParent);
    CWnd* GetOwner() const;
    CFrameWnd* GetParentFrame() const;
    CWnd* GetTopLevelParent() const;
    CWnd* GetDlgItem(int id) const;
    int GetDlgCtrlID() const;
    int SetDlgCtrlID(int id);
    CWnd* GetWindow(UINT cmd) const;
    CWnd* GetTopWindow() const;
    CWnd* GetNextWindow(UINT flag = GW_HWNDNEXT) const;
    BOOL IsChild(const CWnd* wnd) const;

    // ---- state ----
    DWORD GetStyle() const;
    DWORD GetExStyle() const;
    // Changes style bits; flags (SWP_FRAMECHANGED, ...) recompute the frame.
    BOOL ModifyStyle(DWORD remove, DWORD add, UINT flags = 0);
    BOOL ModifyStyleEx(DWORD remove, DWORD add, UINT flags = 0);
    BOOL ShowWindow(int cmd);
    BOOL IsWindowVisible() const;
    BOOL EnableWindow(BOOL enable = TRUE);
    BOOL IsWindowEnabled() const;
    void SetWindowText(LPCTSTR text);
    int GetWindowText(LPTSTR buf, int max) const;
    void GetWindowText(CString& out) const;
    int GetWindowTextLength() const;
    void SetFont(CFont* font, BOOL redraw = TRUE);
    CFont* GetFont() const;

    // ---- geometry ----
    void MoveWindow(int x, int y, int cx, int cy, BOOL repaint = TRUE);
    void MoveWindow(LPCRECT r, BOOL repaint = TRUE);
    BOOL SetWindowPos(const CWnd* insertAfter, int x, int y, int cx, int cy, UINT flags);
    void GetWindowRect(LPRECT r) const;
    void GetClientRect(LPRECT r) const;
    void ClientToScreen(LPPOINT p) const;
    void ClientToScreen(LPRECT r) const;
    void ScreenToClient(LPPOINT p) const;
    void ScreenToClient(LPRECT r) const;
    void MapWindowPoints(CWnd* to, LPRECT r) const;
    void MapWindowPoints(CWnd* to, LPPOINT pts, UINT count) const;
    // Centres on the owner (or alternate), kept on the screen.
    void CenterWindow(CWnd* alternate = nullptr);
    void BringWindowToTop();

    // ---- painting ----
    // Invalidate: repaint soon; UpdateWindow: now.
    void Invalidate(BOOL erase = TRUE);
    void InvalidateRect(LPCRECT r, BOOL erase = TRUE);
    void ValidateRect(LPCRECT r);
    void UpdateWindow();
    BOOL RedrawWindow(LPCRECT r = nullptr, void* rgn = nullptr, UINT flags = RDW_INVALIDATE | RDW_ERASE);
    BOOL GetUpdateRect(LPRECT r, BOOL erase = FALSE);
    // WM_SETREDRAW: a control that honours it holds its layout and painting
    // while redraw is off.
    void SetRedraw(BOOL redraw = TRUE);
    // A device context on the client area until ReleaseDC.
    CDC* GetDC();
    CDC* GetWindowDC();
    int ReleaseDC(CDC* dc);

    // ---- focus, capture ----
    CWnd* SetFocus();
    static CWnd* GetFocus();
    CWnd* SetCapture();
    static CWnd* GetCapture();
    static CWnd* GetActiveWindow();
    CWnd* SetActiveWindow();

    // ---- messages ----
    LRESULT SendMessage(UINT msg, WPARAM wp = 0, LPARAM lp = 0) const;
    BOOL PostMessage(UINT msg, WPARAM wp = 0, LPARAM lp = 0) const;
    LRESULT SendDlgItemMessage(int id, UINT msg, WPARAM wp = 0, LPARAM lp = 0) const;
    void SetDlgItemText(int id, LPCTSTR text);
    int GetDlgItemText(int id, CString& out) const;
    int GetDlgItemText(int id, LPTSTR buf, int max) const;
    void SetDlgItemInt(int id, UINT value, BOOL isSigned = TRUE);
    UINT GetDlgItemInt(int id, BOOL* translated = nullptr, BOOL isSigned = TRUE) const;
    // A message box owned by this window (MessageBox.h has the types).
    int MessageBox(LPCTSTR text, LPCTSTR caption = nullptr, UINT type = 0);
    void CheckDlgButton(int id, UINT check);
    UINT IsDlgButtonChecked(int id) const;
    void CheckRadioButton(int firstId, int lastId, int checkId);
    int GetCheckedRadioButton(int firstId, int lastId);

    // ---- timers ----
    UINT_PTR SetTimer(UINT_PTR id, UINT elapse, TIMERPROC proc = nullptr);
    BOOL KillTimer(UINT_PTR id);

    // ---- window scroll bars (WS_VSCROLL / WS_HSCROLL) ----
    BOOL SetScrollInfo(int bar, LPSCROLLINFO si, BOOL redraw = TRUE);
    BOOL GetScrollInfo(int bar, LPSCROLLINFO si, UINT mask = SIF_ALL) const;
    int SetScrollPos(int bar, int pos, BOOL redraw = TRUE);
    int GetScrollPos(int bar) const;
    void SetScrollRange(int bar, int minPos, int maxPos, BOOL redraw = TRUE);
    void GetScrollRange(int bar, LPINT minPos, LPINT maxPos) const;
    int GetScrollLimit(int bar) const;
    void ShowScrollBar(UINT bar, BOOL show = TRUE);
    // Moves the client contents (and children) by dx, dy; the uncovered part
    // is invalidated.
    void ScrollWindow(int dx, int dy, LPCRECT scroll = nullptr, LPCRECT clip = nullptr);

    // ---- dispatch ----
    virtual LRESULT WindowProc(UINT msg, WPARAM wp, LPARAM lp);
    virtual BOOL OnWndMsg(UINT msg, WPARAM wp, LPARAM lp, LRESULT* result);
    virtual LRESULT DefWindowProc(UINT msg, WPARAM wp, LPARAM lp);
    // The default processing of the message being handled.
    LRESULT Default();
    virtual BOOL PreCreateWindow(CREATESTRUCT& cs);
    virtual void PostNcDestroy() {}
    virtual BOOL PreTranslateMessage(MSG* msg);
    virtual void CalcWindowRect(LPRECT clientRect, UINT adjustType = 0);

    // Commands: WM_COMMAND from a control (lp its handle) is first offered
    // to the control (reflection), then goes through OnCmdMsg.
    virtual BOOL OnCommand(WPARAM wp, LPARAM lp);
    // WM_NOTIFY: offered to the control first, then OnCmdMsg-free: FALSE when unhandled.
    virtual BOOL OnNotify(WPARAM wp, LPARAM lp, LRESULT* result);
    // A message the parent reflects back to this control; TRUE when handled.
    virtual BOOL OnChildNotify(UINT msg, WPARAM wp, LPARAM lp, LRESULT* result);
    static BOOL ReflectChildNotify(HWND child, UINT msg, WPARAM wp, LPARAM lp, LRESULT* result);

    // ---- handlers (the base versions run the default processing) ----
    virtual int OnCreate(LPCREATESTRUCT cs);
    virtual void OnDestroy();
    virtual void OnNcDestroy();
    virtual void OnClose();
    virtual void OnSize(UINT type, int cx, int cy);
    virtual void OnMove(int x, int y);
    virtual void OnPaint();
    virtual BOOL OnEraseBkgnd(CDC* dc);
    virtual void OnTimer(UINT_PTR id);
    virtual void OnShowWindow(BOOL show, UINT status);
    virtual void OnEnable(BOOL enable);
    virtual void OnLButtonDown(UINT flags, CPoint pt);
    virtual void OnLButtonUp(UINT flags, CPoint pt);
    virtual void OnLButtonDblClk(UINT flags, CPoint pt);
    virtual void OnMouseMove(UINT flags, CPoint pt);
    virtual void OnKeyDown(UINT ch, UINT repeat, UINT flags);
    virtual void OnKeyUp(UINT ch, UINT repeat, UINT flags);
    virtual void OnChar(UINT ch, UINT repeat, UINT flags);
    virtual void OnSetFocus(CWnd* oldWnd);
    virtual void OnKillFocus(CWnd* newWnd);
    virtual void OnCancelMode();
    virtual void OnCaptureChanged(CWnd* wnd);
    virtual UINT OnGetDlgCode();
    virtual void OnVScroll(UINT code, UINT pos, CScrollBar* bar);
    virtual void OnHScroll(UINT code, UINT pos, CScrollBar* bar);
    virtual void OnSettingChange(UINT flags, LPCTSTR section);

    // The message currently being handled by this object.
    const MSG* GetCurrentMessage() const;

protected:
    // The layer calls these while attaching and detaching.
    friend struct WndAccess;

private:
    struct PlaceTag {};
    CWnd(PlaceTag, HWND place) : m_hWnd(place) {}
};

// Internal: lets the layer set the handle of an object.
struct WndAccess {
    static void SetHandle(CWnd* w, HWND h) { w->m_hWnd = h; }
};

// The layer's plain window class (views, pages, frames).
extern const wchar_t* const kPlainWindowClass;

// A registered class name with a background; the name is stable.
LPCTSTR AfxRegisterWndClass(UINT classStyle, HCURSOR cursor = nullptr, void* background = nullptr,
                            HICON icon = nullptr);

