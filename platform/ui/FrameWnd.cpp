/*
 * Implements the main frame window. Create fills the screen when given an empty rectangle, and
 * OnCreate builds the view described by the create context. RecalcLayout stacks every visible
 * child with the toolbar id up from the bottom edge and gives the view the height left above them;
 * GetViewArea computes the same area without moving anything. Commands are offered to the active
 * view, then to the frame's own handlers, then to the application. The frame deletes the view it
 * created after destroying its own window, and destroying the application's main frame ends the
 * message loop.
 */
#include "platform/ui/FrameWnd.h"

#include "platform/StringTable.h"
#include "platform/ui/CommandBar.h"
#include "platform/ui/Menu.h"
#include "platform/ui/Document.h"
#include "platform/ui/WinApp.h"

// A CWnd member, kept with the frame so that a window alone does not link
// the frame (and its command bar and menus) in.
CFrameWnd* CWnd::GetParentFrame() const {
    // Walks up the parent chain and returns the nearest ancestor that is a frame, or null when no
    // ancestor is one.
    for (CWnd* p = GetParent(); p; p = p->GetParent())
        if (p->IsKindOf(RUNTIME_CLASS(CFrameWnd))) return static_cast<CFrameWnd*>(p);
    return nullptr;
}

IMPLEMENT_DYNCREATE(CFrameWnd, CWnd)

CFrameWnd::~CFrameWnd() {
    // The window is destroyed first and the view object deleted after, so the view object still
    // exists while the window is torn down.
    if (m_hWnd) DestroyWindow();
    delete m_pCreatedView;
}

BOOL CFrameWnd::Create(LPCTSTR className, LPCTSTR windowName, DWORD style, const RECT& rect, CWnd* parent,
                       LPCTSTR, DWORD exStyle, CCreateContext* context) {
    CRect r(rect);
    if (r.IsRectEmpty()) {
        // The main frame covers the screen.
        CSize s = wm::ScreenSize();
        r = CRect(0, 0, s.cx, s.cy);
        style |= WS_MAXIMIZE;
    }
    // WS_CHILD is stripped even when a parent is given, so a frame is never created as a child;
    // the parent's handle is still passed to CreateEx.
    return CreateEx(exStyle, className, windowName, style & ~WS_CHILD, r.left, r.top, r.Width(), r.Height(),
                    parent ? parent->m_hWnd : nullptr, 0, context);
}

BOOL CFrameWnd::LoadFrame(UINT idResource, DWORD style, CWnd* parent, CCreateContext* context) {
    CString title;
    // Only the text before the first newline becomes the title: a resource string "Notes\nNote"
    // gives "Notes". With no string, or an empty first line, the application's name is used.
    if (const wchar_t* s = LookupStringResource(idResource)) {
        title = s;
        int nl = title.Find(L'\n');
        if (nl >= 0) title = title.Left(nl);
    }
    if (title.IsEmpty() && AfxGetApp()) title = AfxGetApp()->m_strAppName;
    // The top bar: a caption across the screen.
    DWORD st = (style & ~(WS_THICKFRAME | WS_SYSMENU | FWS_ADDTOTITLE | WS_VISIBLE)) | WS_CAPTION;
    // The zero rectangle makes Create cover the screen and add WS_MAXIMIZE.
    return Create(nullptr, title, st, RECT{0, 0, 0, 0}, parent, nullptr, 0, context);
}

int CFrameWnd::OnCreate(LPCREATESTRUCT cs) {
    if (CWnd::OnCreate(cs) == -1) return -1;
    // The create context travels in lpCreateParams from CreateEx; with no create struct there is
    // no context, and no view is made.
    auto* ctx = cs ? static_cast<CCreateContext*>(cs->lpCreateParams) : nullptr;
    if (!OnCreateClient(cs, ctx)) return -1;
    return 0;
}

BOOL CFrameWnd::OnCreateClient(LPCREATESTRUCT, CCreateContext* context) {
    // A context without a view class is not a failure: the frame is simply created without a view.
    if (context && context->m_pNewViewClass) {
        if (!CreateView(context, AFX_IDW_PANE_FIRST)) return FALSE;
    }
    return TRUE;
}

CWnd* CFrameWnd::CreateView(CCreateContext* context, UINT id) {
    if (!context || !context->m_pNewViewClass) return nullptr;
    // An object made from the class that is not a CView is deleted and null is returned, as is a
    // view whose window fails to create.
    CObject* obj = context->m_pNewViewClass->CreateObject();
    auto* view = dynamic_cast<CView*>(obj);
    if (!view) {
        delete obj;
        return nullptr;
    }
    context->m_pCurrentFrame = this;
    if (!view->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 0, 0), this, id, context)) {
        delete view;
        return nullptr;
    }
    // A new view replaces and deletes any view made earlier. It becomes the active view only if
    // none is active, and RecalcLayout then sizes it into the frame.
    delete m_pCreatedView;
    m_pCreatedView = view;
    if (!m_pActiveView) m_pActiveView = view;
    RecalcLayout();
    return view;
}

void CFrameWnd::SetActiveView(CView* view, BOOL notify) {
    CView* old = m_pActiveView;
    // Setting the view that is already active sends no notifications.
    if (old == view) return;
    m_pActiveView = view;
    if (notify) {
        // The old view hears of its deactivation before the new one hears of its activation; both
        // calls get the same (new, old) pair.
        if (old) old->OnActivateView(FALSE, view, old);
        if (view) view->OnActivateView(TRUE, view, old);
    }
}

CDocument* CFrameWnd::GetActiveDocument() { return m_pActiveView ? m_pActiveView->GetDocument() : nullptr; }

CRect CFrameWnd::GetViewArea() const {
    CRect c;
    GetClientRect(&c);
    // Bars along the bottom take their own height.
    for (CWnd* w = GetTopWindow(); w; w = w->GetNextWindow()) {
        if (static_cast<UINT>(w->GetDlgCtrlID()) != AFX_IDW_TOOLBAR || !w->IsWindowVisible()) continue;
        CRect b;
        w->GetWindowRect(&b);
        c.bottom -= b.Height();
    }
    // Bars taller than the client area would leave a negative height, so the area is clamped to
    // zero height.
    if (c.bottom < c.top) c.bottom = c.top;
    return c;
}

void CFrameWnd::RecalcLayout(BOOL) {
    if (!m_hWnd) return;
    CRect c;
    GetClientRect(&c);
    int bottom = c.bottom;
    // The first visible bar in child order sits at the very bottom and each later one above it:
    // with a client height of 300 and bars of 24 and 30, the first goes at y 276, the second at y
    // 246, and the view gets 246.
    for (CWnd* w = GetTopWindow(); w; w = w->GetNextWindow()) {
        if (static_cast<UINT>(w->GetDlgCtrlID()) != AFX_IDW_TOOLBAR || !w->IsWindowVisible()) continue;
        CRect b;
        w->GetWindowRect(&b);
        bottom -= b.Height();
        w->MoveWindow(0, bottom, c.Width(), b.Height(), TRUE);
    }
    // The view is sized even when the bars fill the whole client area, to a height of zero rather
    // than a negative one.
    if (CWnd* view = GetDlgItem(AFX_IDW_PANE_FIRST)) view->MoveWindow(0, 0, c.Width(), std::max(0, bottom), TRUE);
}

void CFrameWnd::InitialUpdateFrame(CDocument*, BOOL makeVisible) {
    // Layout comes before showing, and OnInitialUpdate runs last, after the window is shown and
    // the view has focus.
    RecalcLayout();
    if (makeVisible) {
        ShowWindow(SW_SHOW);
        if (m_pActiveView) m_pActiveView->SetFocus();
    }
    if (m_pActiveView) m_pActiveView->OnInitialUpdate();
}

void CFrameWnd::OnSize(UINT type, int cx, int cy) {
    CWnd::OnSize(type, cx, cy);
    RecalcLayout();
}

void CFrameWnd::OnClose() { DestroyWindow(); }

void CFrameWnd::OnDestroy() {
    CWnd::OnDestroy();
    CWinApp* app = AfxGetApp();
    // Only the application's main frame ends the message loop; other frames just close.
    if (app && app->m_pMainWnd == this) PostQuitMessage(0);
}

void CFrameWnd::OnSetFocus(CWnd* oldWnd) {
    // Focus given to the frame is passed on to the active view while that view has a window.
    if (m_pActiveView && m_pActiveView->m_hWnd)
        m_pActiveView->SetFocus();
    else
        CWnd::OnSetFocus(oldWnd);
}

BOOL CFrameWnd::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* info) {
    // The active view (which may route to its document) gets the first chance, then the frame's
    // own handlers, then the application; the first that handles the command stops the search.
    if (m_pActiveView && m_pActiveView->m_hWnd && m_pActiveView->OnCmdMsg(nID, nCode, pExtra, info)) return TRUE;
    if (CWnd::OnCmdMsg(nID, nCode, pExtra, info)) return TRUE;
    if (CWinApp* app = AfxGetApp(); app && app->OnCmdMsg(nID, nCode, pExtra, info)) return TRUE;
    return FALSE;
}

BOOL CFrameWnd::OnCommand(WPARAM wp, LPARAM lp) { return CWnd::OnCommand(wp, lp); }

BOOL CFrameWnd::OnWndMsg(UINT msg, WPARAM wp, LPARAM lp, LRESULT* result) {
    if (msg == WM_INITMENUPOPUP) {
        // wParam carries the popup's menu handle; the message is reported as handled with a result
        // of 0.
        UpdateMenuCmdUI(reinterpret_cast<HMENU>(wp), this);
        if (result) *result = 0;
        return TRUE;
    }
    if (msg == WM_IDLEUPDATECMDUI) {
        // Only children that are command bars are asked to update; other children are skipped.
        for (CWnd* w = GetTopWindow(); w; w = w->GetNextWindow())
            if (auto* bar = dynamic_cast<CCommandBar*>(w)) bar->OnUpdateCmdUI(this);
        if (result) *result = 0;
        return TRUE;
    }
    return CWnd::OnWndMsg(msg, wp, lp, result);
}
