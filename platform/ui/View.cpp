/*
 * Links a view window to its CDocument. OnCreate adds the view to the document named in the create
 * context, and the destructor removes it. OnDestroy and the destructor both clear the frame's
 * active view when it is this view. Paint runs OnPrepareDC and then OnDraw, and commands the
 * window leaves unhandled go on to the document.
 */
#include "platform/ui/View.h"

#include "platform/ui/Document.h"
#include "platform/ui/FrameWnd.h"
#include "platform/ui/WindowDC.h"

IMPLEMENT_DYNAMIC(CView, CWnd)

CView::~CView() {
    if (m_pDocument) m_pDocument->RemoveView(this);
    // Repeats the OnDestroy check for a view deleted while its frame still points at it.
    if (CFrameWnd* f = GetParentFrame(); f && f->GetActiveView() == this) f->SetActiveView(nullptr, FALSE);
}

BOOL CView::Create(LPCTSTR className, LPCTSTR windowName, DWORD style, const RECT& rect, CWnd* parent, UINT id,
                   CCreateContext* context) {
    return CWnd::Create(className, windowName, style, rect, parent, id, context);
}

int CView::OnCreate(LPCREATESTRUCT cs) {
    if (CWnd::OnCreate(cs) == -1) return -1;
    auto* ctx = cs ? static_cast<CCreateContext*>(cs->lpCreateParams) : nullptr;
    if (ctx && ctx->m_pCurrentDoc) ctx->m_pCurrentDoc->AddView(this);
    return 0;
}

void CView::OnDestroy() {
    if (CFrameWnd* f = GetParentFrame(); f && f->GetActiveView() == this) f->SetActiveView(nullptr, FALSE);
    CWnd::OnDestroy();
}

void CView::OnPaint() {
    CPaintDC dc(this);
    OnPrepareDC(&dc);
    OnDraw(&dc);
}

void CView::OnLButtonDown(UINT flags, CPoint pt) {
    // A press in the view makes it the frame's active view before the normal handling runs.
    if (CFrameWnd* f = GetParentFrame(); f && f->GetActiveView() != this) f->SetActiveView(this);
    CWnd::OnLButtonDown(flags, pt);
}

// The default first update repaints the whole view through OnUpdate.
void CView::OnInitialUpdate() { OnUpdate(nullptr, 0, nullptr); }

void CView::OnUpdate(CView*, LPARAM, CObject*) { Invalidate(TRUE); }

BOOL CView::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* info) {
    if (CWnd::OnCmdMsg(nID, nCode, pExtra, info)) return TRUE;
    return m_pDocument ? m_pDocument->OnCmdMsg(nID, nCode, pExtra, info) : FALSE;
}
