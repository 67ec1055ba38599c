// The document of the single-document template. It holds nothing: every
// datum of the program lives in the application object.
#pragma once

#include "platform/ui/Document.h"

// The class records of the template's three classes, for the start-up code
// (which does not include the document's header).

class CKVPDADoc : public CDocument {
    DECLARE_DYNCREATE(CKVPDADoc)
public:
    CKVPDADoc() = default;
    ~CKVPDADoc() override = default;
};
