/*
 * Keeps an ordered list of views that the document does not own, and links each view back to the
 * document through m_pDocument. AddView ignores null and duplicates, and removing a view or
 * destroying the document clears the link.
 */
#include "platform/ui/Document.h"

#include <algorithm>

#include "platform/ui/View.h"

IMPLEMENT_DYNCREATE(CDocument, CCmdTarget)

CDocument::~CDocument() {
    for (CView* v : m_views) v->m_pDocument = nullptr;
}

BOOL CDocument::OnNewDocument() {
    DeleteContents();
    m_bModified = FALSE;
    return TRUE;
}

void CDocument::OnCloseDocument() { DeleteContents(); }

void CDocument::AddView(CView* view) {
    if (!view || std::find(m_views.begin(), m_views.end(), view) != m_views.end()) return;
    m_views.push_back(view);
    view->m_pDocument = this;
}

void CDocument::RemoveView(CView* view) {
    auto it = std::find(m_views.begin(), m_views.end(), view);
    if (it == m_views.end()) return;
    m_views.erase(it);
    view->m_pDocument = nullptr;
}

// Positions are 1-based indices so that a null position means the end.
POSITION CDocument::GetFirstViewPosition() const {
    return m_views.empty() ? nullptr : reinterpret_cast<POSITION>(std::uintptr_t{1});
}

// With views A and B, the first position is 1; GetNextView returns A and sets the position to 2,
// then returns B and sets it to null.
CView* CDocument::GetNextView(POSITION& pos) const {
    auto i = reinterpret_cast<std::uintptr_t>(pos);
    if (i == 0 || i > m_views.size()) {
        pos = nullptr;
        return nullptr;
    }
    CView* v = m_views[i - 1];
    pos = i < m_views.size() ? reinterpret_cast<POSITION>(i + 1) : nullptr;
    return v;
}

void CDocument::UpdateAllViews(CView* sender, LPARAM hint, CObject* hintObj) {
    // Iterates a copy so that a view which adds or removes views in OnUpdate cannot invalidate the
    // loop.
    std::vector<CView*> views = m_views;
    for (CView* v : views)
        if (v != sender) v->OnUpdate(sender, hint, hintObj);
}

BOOL CDocument::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* info) {
    return CCmdTarget::OnCmdMsg(nID, nCode, pExtra, info);
}
