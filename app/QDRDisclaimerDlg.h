// The "Disclaimer" dialog: the text of "HKDisclaimer.txt" (or
// "Disclaimer.txt") from the data folder in a read-only box, and OK.
#pragma once

#include "platform/CString.h"
#include "platform/ui/Dialog.h"

#include <string>

class CQDRDisclaimerDlg : public CDialog {
    DECLARE_DYNAMIC(CQDRDisclaimerDlg)
public:
    CQDRDisclaimerDlg();
    ~CQDRDisclaimerDlg() override;

    CString m_strText;  // control 1042

    // The file's bytes as shown: converted whole through the ANSI code page,
    // every line ending as CR LF.
    static CString TextFromFileBytes(const std::string& bytes);

    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
};
