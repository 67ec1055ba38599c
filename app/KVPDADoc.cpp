/*
 * Registers the document for dynamic creation and gives the start-up code the class records of the
 * document, frame and view.
 */
#include "app/KVPDADoc.h"

IMPLEMENT_DYNCREATE(CKVPDADoc, CDocument)

#include "app/DocTemplateClasses.h"
#include "app/KVPDAView.h"
#include "app/MainFrm.h"

const CRuntimeClass* KVPDADocClass() { return RUNTIME_CLASS(CKVPDADoc); }
const CRuntimeClass* MainFrameClass() { return RUNTIME_CLASS(CMainFrame); }
const CRuntimeClass* KVPDAViewClass() { return RUNTIME_CLASS(CKVPDAView); }
