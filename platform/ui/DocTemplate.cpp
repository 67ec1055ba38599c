/*
 * Builds the single document and its frame from their class records; the frame builds the view
 * through the create context, and later all three are torn down. OpenDocumentFile creates them
 * once, and on later calls only resets the existing document. CloseAllDocuments destroys the frame
 * window before deleting the frame and the document, and the destructor runs it.
 */
#include "platform/ui/DocTemplate.h"

#include "platform/ui/Document.h"
#include "platform/ui/FrameWnd.h"
#include "platform/ui/WinApp.h"

IMPLEMENT_DYNAMIC(CDocTemplate, CCmdTarget)
IMPLEMENT_DYNAMIC(CSingleDocTemplate, CDocTemplate)

CDocTemplate::CDocTemplate(UINT idResource, const CRuntimeClass* docClass, const CRuntimeClass* frameClass,
                           const CRuntimeClass* viewClass)
    : m_nIDResource(idResource), m_pDocClass(docClass), m_pFrameClass(frameClass), m_pViewClass(viewClass) {}

CDocTemplate::~CDocTemplate() = default;

void CDocTemplate::CloseAllDocuments(BOOL) {}

CSingleDocTemplate::~CSingleDocTemplate() { CloseAllDocuments(TRUE); }

CDocument* CSingleDocTemplate::OpenDocumentFile(LPCTSTR, BOOL makeVisible) {
    // A second open reuses the document and only resets it through OnNewDocument; the path
    // argument is never read.
    if (m_pOnlyDoc) {
        m_pOnlyDoc->OnNewDocument();
        return m_pOnlyDoc;
    }
    CObject* docObj = m_pDocClass ? m_pDocClass->CreateObject() : nullptr;
    auto* doc = dynamic_cast<CDocument*>(docObj);
    if (!doc) {
        delete docObj;
        return nullptr;
    }
    doc->m_pDocTemplate = this;
    CObject* frameObj = m_pFrameClass ? m_pFrameClass->CreateObject() : nullptr;
    auto* frame = dynamic_cast<CFrameWnd*>(frameObj);
    if (!frame) {
        delete frameObj;
        delete doc;
        return nullptr;
    }
    // Both are stored before LoadFrame so that CloseAllDocuments can delete both when loading the
    // frame or initialising the document fails below.
    m_pOnlyDoc = doc;
    m_pFrame = frame;
    CCreateContext ctx;
    ctx.m_pNewViewClass = m_pViewClass;
    ctx.m_pCurrentDoc = doc;
    ctx.m_pNewDocTemplate = this;
    CWinApp* app = AfxGetApp();
    // The first frame becomes the app's main window before it loads, so code run during its
    // creation already sees it; a failed load undoes this.
    if (app && !app->m_pMainWnd) app->m_pMainWnd = frame;
    if (!frame->LoadFrame(m_nIDResource, WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE, nullptr, &ctx)) {
        if (app && app->m_pMainWnd == frame) app->m_pMainWnd = nullptr;
        CloseAllDocuments(TRUE);
        return nullptr;
    }
    if (!doc->OnNewDocument()) {
        CloseAllDocuments(TRUE);
        return nullptr;
    }
    frame->InitialUpdateFrame(doc, makeVisible);
    return doc;
}

void CSingleDocTemplate::CloseAllDocuments(BOOL) {
    CWinApp* app = AfxGetApp();
    if (m_pFrame) {
        if (m_pFrame->m_hWnd) m_pFrame->DestroyWindow();
        if (app && app->m_pMainWnd == m_pFrame) app->m_pMainWnd = nullptr;
        delete m_pFrame;
        m_pFrame = nullptr;
    }
    if (m_pOnlyDoc) {
        m_pOnlyDoc->OnCloseDocument();
        delete m_pOnlyDoc;
        m_pOnlyDoc = nullptr;
    }
}
