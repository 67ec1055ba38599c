// A news story, read only, in a modal dialog with OK: what opening a
// headline from the ticker band shows.
#pragma once

#include "platform/CString.h"
#include "platform/ui/Dialog.h"

class CStoryViewerDlg : public CDialog {
    DECLARE_DYNAMIC(CStoryViewerDlg)
public:
    CStoryViewerDlg();
    ~CStoryViewerDlg() override;

    CString m_strText;

    // Every line end (LF, CR LF or a lone CR) as CR LF, the way the
    // multi-line box breaks lines.
    static CString WithCrLf(const CString& text);

    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
};
