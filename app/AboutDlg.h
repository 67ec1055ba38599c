// The About box: product line, year line, the build date text and the
// account number (masked but for its last three digits), in the chosen
// language; it lays itself out again when the screen turns.
#pragma once

#include "platform/CString.h"
#include "platform/ui/Dialog.h"

class CAboutDlg : public CDialog {
    DECLARE_DYNAMIC(CAboutDlg)
public:
    CAboutDlg();
    ~CAboutDlg() override;

    CString m_account;  // control 1021
    CString m_date;     // control 1019

    // The account number as shown: its digits masked with '*' but for the
    // last three (all of them when it has three or fewer).
    static CString MaskAccount(int account);
    // The template of the screen's orientation: 100 portrait, 200 landscape.
    static UINT LayoutForScreen();

    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;

protected:
    void OnSize(UINT type, int cx, int cy) override;
};
