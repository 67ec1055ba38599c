// CView: a child window of the frame that shows its document. OnPaint
// prepares a DC and calls OnDraw. The view belongs to whoever created it
// (the document template for the main view); destroying its window never
// deletes it.
#pragma once

#include "platform/ui/Wnd.h"

class CDocument;
class CDC;
class CView;
struct CPrintInfo;

// What a frame hands the view it creates.
struct CCreateContext {
    const CRuntimeClass* m_pNewViewClass = nullptr;
    CDocument* m_pCurrentDoc = nullptr;
    class CDocTemplate* m_pNewDocTemplate = nullptr;
    CView* m_pLastView = nullptr;
    class CFrameWnd* m_pCurrentFrame = nullptr;
};

class CView : public CWnd {
    DECLARE_DYNAMIC(CView)
public:
    CView() = default;
    ~CView() override;

    CDocument* GetDocument() const { return m_pDocument; }

    virtual void OnDraw(CDC* dc) {}
    virtual void OnPrepareDC(CDC* dc, CPrintInfo* info = nullptr) {}
    virtual void OnInitialUpdate();
    virtual void OnUpdate(CView* sender, LPARAM hint, CObject* hintObj);
    virtual void OnActivateView(BOOL activate, CView* activateView, CView* deactiveView) {}

    BOOL Create(LPCTSTR className, LPCTSTR windowName, DWORD style, const RECT& rect, CWnd* parent, UINT id,
                CCreateContext* context = nullptr) override;
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* info) override;

protected:
    int OnCreate(LPCREATESTRUCT cs) override;
    void OnDestroy() override;
    void OnPaint() override;
    void OnLButtonDown(UINT flags, CPoint pt) override;

    CDocument* m_pDocument = nullptr;
    friend class CDocument;
};
