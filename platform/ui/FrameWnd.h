// CFrameWnd: the main window. It fills the screen, carries its control bars
// (a child with id AFX_IDW_TOOLBAR sits along the bottom edge) and the view
// (id AFX_IDW_PANE_FIRST) in the rest, and routes commands: active view (and
// its document) first, then the frame, then the application.
#pragma once

#include "platform/ui/View.h"
#include "platform/ui/Wnd.h"

constexpr DWORD FWS_ADDTOTITLE = 0x00008000;

class CFrameWnd : public CWnd {
    DECLARE_DYNCREATE(CFrameWnd)
public:
    CFrameWnd() = default;
    ~CFrameWnd() override;

    BOOL Create(LPCTSTR className, LPCTSTR windowName, DWORD style = WS_OVERLAPPEDWINDOW,
                const RECT& rect = RECT{0, 0, 0, 0}, CWnd* parent = nullptr, LPCTSTR menuName = nullptr,
                DWORD exStyle = 0, CCreateContext* context = nullptr);
    // idResource names the title (the string table's first line for it).
    virtual BOOL LoadFrame(UINT idResource, DWORD style = WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE,
                           CWnd* parent = nullptr, CCreateContext* context = nullptr);

    CView* GetActiveView() const { return m_pActiveView; }
    void SetActiveView(CView* view, BOOL notify = TRUE);
    CDocument* GetActiveDocument();
    // Places bars and view in the client area.
    virtual void RecalcLayout(BOOL notify = TRUE);
    void InitialUpdateFrame(CDocument* doc, BOOL makeVisible);
    // The client area left for the view once the bars are placed.
    CRect GetViewArea() const;

    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* info) override;
    BOOL OnCommand(WPARAM wp, LPARAM lp) override;
    // WM_INITMENUPOPUP: the popup's items ask the update handlers;
    // WM_IDLEUPDATECMDUI (sent by the application when idle): so do the
    // command bar's buttons.
    BOOL OnWndMsg(UINT msg, WPARAM wp, LPARAM lp, LRESULT* result) override;

protected:
    int OnCreate(LPCREATESTRUCT cs) override;
    void OnSize(UINT type, int cx, int cy) override;
    void OnClose() override;
    void OnDestroy() override;
    void OnSetFocus(CWnd* oldWnd) override;
    BOOL OnEraseBkgnd(CDC* dc) override { return TRUE; }
    virtual BOOL OnCreateClient(LPCREATESTRUCT cs, CCreateContext* context);
    CWnd* CreateView(CCreateContext* context, UINT id = AFX_IDW_PANE_FIRST);

    CView* m_pActiveView = nullptr;
    CView* m_pCreatedView = nullptr;  // made here from the context; deleted with the frame
};
