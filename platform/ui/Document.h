// CDocument: the document of the single-document template. It keeps the
// list of its views; the program's data lives elsewhere.
#pragma once

#include <vector>

#include "platform/CString.h"
#include "platform/ui/CmdTarget.h"

class CView;
class CDocTemplate;
using POSITION = void*;

class CDocument : public CCmdTarget {
    DECLARE_DYNCREATE(CDocument)
public:
    CDocument() = default;
    ~CDocument() override;

    CDocTemplate* m_pDocTemplate = nullptr;

    virtual BOOL OnNewDocument();
    virtual void OnCloseDocument();
    virtual void DeleteContents() {}
    const CString& GetTitle() const { return m_strTitle; }
    virtual void SetTitle(LPCTSTR title) { m_strTitle = title ? title : L""; }
    CDocTemplate* GetDocTemplate() const { return m_pDocTemplate; }
    BOOL IsModified() const { return m_bModified; }
    void SetModifiedFlag(BOOL modified = TRUE) { m_bModified = modified; }

    void AddView(CView* view);
    void RemoveView(CView* view);
    POSITION GetFirstViewPosition() const;
    CView* GetNextView(POSITION& pos) const;
    // Calls OnUpdate on every view but sender.
    void UpdateAllViews(CView* sender, LPARAM hint = 0, CObject* hintObj = nullptr);

    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* info) override;

private:
    std::vector<CView*> m_views;
    CString m_strTitle;
    BOOL m_bModified = FALSE;
};
