// A news story, read only, in a modal dialog with OK: what opening a
// headline from the ticker band shows, and a company's information.
#pragma once

#include "platform/CString.h"
#include "platform/ui/Dialog.h"

class CStoryViewerDlg : public CDialog {
    DECLARE_DYNAMIC(CStoryViewerDlg)
public:
    CStoryViewerDlg();
    ~CStoryViewerDlg() override;

    CString m_strText;
    // The caption; empty: "News" in the user's language.
    CString m_strCaption;

    // Every line end (LF, CR LF or a lone CR) as CR LF, the way the
    // multi-line box breaks lines.
    static CString WithCrLf(const CString& text);

    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
};
